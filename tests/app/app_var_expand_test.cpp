// The template language: every quirk of the reader in one table, the operators, and the errors that
// pass out.

#include "app/uAppVars.h"

#include "foundation/uDateTime.h"
#include "foundation/uException.h"
#include "model/uDbTypesFacPeople.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

namespace {

// Fixes all that a template can draw on, the clock, the environment, an employee and a key, so
// that the expected texts can be written out literally.
class AppVarExpand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oOldNow = SetNowProvider([] { return EncodeDateTime(2026, 3, 20, 14, 5, 9, 0); });
        qputenv("BrelvExpandTest", "from env");
        qputenv("ProgramFiles(x86)", "/opt/x86");
        qputenv("Day", "env day");
        qputenv("USERNAME", "operator");
        // This and the next variable differ after the underscore: a reader ending the name there
        // would give "first part" instead of "underscored".
        qputenv("Brelv_Expand", "underscored");
        qputenv("Brelv", "first part");
        m_oEmp.SetNamesField(QStringLiteral("Anna"), QStringLiteral("Berg"), QStringLiteral("Carl"));
        m_oKey.nLen = 3;
        // The bytes run from the lowest up: 0x40 + 0xE2 * 256 + 0x01 * 65536 = 123456, the text
        // expected for %Keynum%.
        m_oKey.aDallas[0] = 0x40;
        m_oKey.aDallas[1] = 0xE2;
        m_oKey.aDallas[2] = 0x01;
    }
    // The clock provider and the environment belong to the whole process, so they must not outlive
    // the test.
    void TearDown() override
    {
        SetNowProvider(m_oOldNow);
        qunsetenv("BrelvExpandTest");
        qunsetenv("ProgramFiles(x86)");
        qunsetenv("Day");
        qunsetenv("USERNAME");
        qunsetenv("Brelv_Expand");
        qunsetenv("Brelv");
    }

    // The values a controller-event task would give: an entry through the door, a key, its holder.
    TAppVarMngr::TAppVarCallback Callback()
    {
        // Returning false hands the kind back to the manager, which is how Day or Year still get
        // their values from the clock. The fixture's members are read when a term is evaluated, so
        // a test may change m_nDirect between expansions.
        return [this](TAppVarMngr*, TAppVarKind AVar, TAppVarValue& VValue) {
            switch (AVar) {
            case TAppVarKind::avEventDirect:
                VValue.SetPassDirection(AVar, m_nDirect);
                return true;
            case TAppVarKind::avKeyNum:
                VValue.SetKeyNum(AVar, m_oKey, nullptr);
                return true;
            case TAppVarKind::avEmployee:
                VValue.SetEmployee(AVar, &m_oEmp);
                return true;
            case TAppVarKind::avPhone:
                VValue.SetStr(AVar, m_sPhone);
                return true;
            default:
                return false;
            }
        };
    }

    QString Expand(const QString& s) { return m_oMngr.ExpandAppVariables(s, Callback()); }

    TAppVarMngr m_oMngr;
    TNowProvider m_oOldNow;
    TEmployee m_oEmp;
    TKeyNum m_oKey;
    TPassageDirection m_nDirect = TPassageDirection::pdIn;
    QString m_sPhone;
};

TEST_F(AppVarExpand, EdgeCasesOfTheReader)
{
    // A negative start in SubStr counts from the end and a negative length leaves characters off
    // the end: in 'abcdef', (1, -2) starts at b and drops ef, giving bcd. Cmp gives -1, 0 or 1 for
    // texts but the difference for numbers, 7 - 9 = -2. Greater compares texts by character, so
    // '10' is not above '9', while 10 is above 9. A leading 0 means octal, so 017 is 15 and 09
    // stops at 0; the prefix 0x must be in lower case. Day('x') writes 20 in hexadecimal, 14.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"100%% done", "100% done"},
        {"50% off", "50 off"},
        {"trailing %", "trailing "},
        {"no terms at all", "no terms at all"},
        {"%Keynum%|%keynum%|%KEYNUM%", "123456|123456|123456"},
        {"[%NoSuchVariableAnywhere%]", "[]"},
        {"%BrelvExpandTest%", "from env"},
        {"%ProgramFiles(x86)%", "/opt/x86"},
        // Environment names take underscores (as the variable editors list and insert them); the names
        // of kinds have none.
        {"%Brelv_Expand%", "underscored"},
        {"%Day_%", ""},
        {"%Day%", "20"}, // a kind wins over the environment variable of its name
        {"%'It''s'%", "It's"},
        {"%'say \"hi\" now'% end", "say \"hi\" now end"},
        {"%\"a 'b' c\"%", "a 'b' c"},
        {"%'unterminated", "unterminated"},
        {"%0x1F%", "31"},
        {"%017%", "15"},
        {"%0b101%", "5"},
        {"%-12%", "-12"},
        {"%+7%", "7"},
        {"%0X1F%", "0"},
        {"%09%", "0"},
        {"%0%", "0"},
        {"%-%", "0"},
        {"%9223372036854775807%", "9223372036854775807"},
        {"%9223372036854775808%", "-1"},
        {"%Now('yyyy-mm-dd hh:nn:ss')%", "2026-03-20 14:05:09"},
        {"%Now('hh:mm')%", "14:05"},
        {"%Date.Year%-%Month%", "2026-3"},
        {"%Day.Greater(15)%/%Day.Less(15)%", "True/False"},
        {"%If(EventDirect.Equal(1), 'in', 'out')%", "in"},
        {"%'abcdef'.SubStr(-3)%", "def"},
        {"%'abcdef'.SubStr(1, -2)%", "bcd"},
        {"%'abcdef'.SubStr(2, 2)%|%'abcdef'.SubStr(-2, -1)%|%'abc'.SubStr(5)%", "cd|e|"},
        {"%Employee('L f.s.')%", "Berg A.C."},
        {"%Employee('F  Lx')%", "Anna  Berg"},
        {"%Employee%", "Berg Anna Carl"},
        {"%Employee.Name.Upper%", "BERG ANNA CARL"},
        {"%Phone.IsEmpty%", "True"},
        {"%Phone.Default(%USERNAME%)%", "operator"},
        {"%Phone.Default('none')%", "none"},
        {"%'abc'.Contains('B')%|%'abc'.Contains('B', 1)%", "False|True"},
        {"%'Abc'.Equali('aBC')%|%'Abd'.Equali('aBC', 2)%|%'x'.Equali('y', 0)%", "True|True|True"},
        {"%'abc'.Cmp('abd')%|%'abc'.Cmp('ab')%|%'abc'.CmpI('ABC')%|%7.Cmp(9)%", "-1|1|0|-2"},
        {"%'xyz'.Cmp('abz', -1)%|%'a'.Cmp('b', 0, 0)%", "0|0"},
        {"%1.And(0)%|%1.Or(0)%|%0.Not%", "False|True|True"},
        {"%'10'.Greater('9')%|%10.Greater(9)%", "False|True"},
        {"%Day('x')%|%Day('.3d')%|%255('x')%", "14|020|255"},
        {"%If(0, 'a')%", ""},
        {"%Day.Greater(15%", "20"}, // a malformed argument list leaves the value before it
        {"%Day ; junk%after", "20after"},
        {"%Phone.Default(USERNAME)%", ""}, // the environment name takes the ")" in
        {"%Upper%", ""},
    };
    // The template itself is printed on failure, since the row has no other name.
    for (const auto& [sIn, sOut] : cases)
        EXPECT_EQ(Expand(QString::fromUtf8(sIn)), QString::fromUtf8(sOut)) << sIn;
}

TEST_F(AppVarExpand, WithoutACallbackOnlyProgramValuesAnswer)
{
    // The key number needs a callback and comes out empty; the year is answered by the manager
    // from the fixed clock.
    EXPECT_EQ(m_oMngr.ExpandAppVariables(QStringLiteral("[%Keynum%][%Year%]")), QStringLiteral("[][2026]"));
    // The direction compares as a number, 1 for in and 0 for out, so Equal(1) is now false and If
    // takes its last argument.
    m_nDirect = TPassageDirection::pdOut;
    EXPECT_EQ(Expand(QStringLiteral("%If(EventDirect.Equal(1), 'in', 'out')%")), QStringLiteral("out"));
}

TEST_F(AppVarExpand, AFormatNotSuitingItsNumberRaises)
{
    // Unlike the malformed terms in the table, which yield some text, a bad number format must
    // reach the caller as an exception.
    for (const char* s : {"%Day('s')%", "%Day('d and %%d')%", "%Day('*d')%"})
        EXPECT_THROW(Expand(QString::fromLatin1(s)), EConvertError) << s;
}

TEST_F(AppVarExpand, DeepNestingEndsWithoutExhaustingTheStack)
{
    QString s = QStringLiteral("%");
    // No bracket is ever closed, so a reader that went one call deeper for each If( without a
    // limit would overflow the stack.
    for (int i = 0; i < 100000; ++i)
        s += QStringLiteral("If(");
    // What the reader could not take is copied as text, as after any unclosed term.
    EXPECT_LE(Expand(s).size(), s.size());
    // Inside a quoted text two quotes stand for one, so this run keeps the reader within a single
    // literal for a long way. Only the absence of an exception is checked, not the text.
    QString q(200000, QLatin1Char('\''));
    q.prepend(QLatin1Char('%'));
    EXPECT_NO_THROW(Expand(q));
}

} // namespace
