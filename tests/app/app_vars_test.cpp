// Application variables: the name table, the typed values, the values of objects, and the template
// language with its quirks.

#include "app/uAppVars.h"

#include "foundation/uBKey.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uException.h"
#include "foundation/uStrUtils.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

namespace {

// A fixed clock: 2026-03-20 14:05:09.
class FixedClock
{
public:
    // SetNowProvider hands back the provider it replaces, and keeping that is what lets the
    // destructor undo the change, also when an ASSERT leaves the test early.
    FixedClock() : m_oOld(SetNowProvider([] { return EncodeDateTime(2026, 3, 20, 14, 5, 9, 0); })) {}
    ~FixedClock() { SetNowProvider(m_oOld); }

private:
    TNowProvider m_oOld;
};

TEST(AppVarNames, TheTableIsSortedAndEveryNameFindsItsKind)
{
    EXPECT_EQ(AppVarNameCount, 97);
    // The walk starts at 2, past the values without a name; avAppVarUndef and avServiceVar are
    // checked for empty titles at the end.
    for (int i = 2; i < AppVarKindCount; ++i) {
        const auto nKind = TAppVarKind(i);
        const QString sName = TAppVarMngr::GetAppVarName(nKind);
        ASSERT_FALSE(sName.isEmpty()) << i;
        if (i > 2) {
            // Each name must be strictly greater than the one before, ignoring case. That proves
            // both the order and that no name occurs twice, and it ties the order of the
            // enumeration to the alphabet: a new kind has to be inserted at its sorted place.
            EXPECT_LT(CompareText(TAppVarMngr::GetAppVarName(TAppVarKind(i - 1)), sName), 0) << sName.toStdString();
        }
        // Reset on each pass, so that a lookup which left its output alone could not pass with the
        // result of the previous name.
        TAppVarKind nFound = TAppVarKind::avAppVarUndef;
        ASSERT_TRUE(TAppVarMngr::TryAppVarNameToKind(sName.toLower(), nFound)) << sName.toStdString();
        EXPECT_EQ(nFound, nKind);
    }
    EXPECT_TRUE(TAppVarMngr::GetAppVarTitle(TAppVarKind::avAppVarUndef).isEmpty());
    EXPECT_TRUE(TAppVarMngr::GetAppVarTitle(TAppVarKind::avServiceVar).isEmpty());
}

TEST(AppVarNames, SpellingsAndCaseFolding)
{
    for (const char* s : {"keynum", "KEYNUM", "Keynum"}) {
        TAppVarKind n = TAppVarKind::avAppVarUndef;
        ASSERT_TRUE(TAppVarMngr::TryAppVarNameToKind(QString::fromLatin1(s), n)) << s;
        EXPECT_EQ(n, TAppVarKind::avKeyNum);
    }
    EXPECT_EQ(TAppVarMngr::GetAppVarTitle(TAppVarKind::avKeyNum), QStringLiteral("%Keynum%"));
    // A title is the table's spelling between percent signs, and that spelling may differ from the
    // enumerator: Subtype here, SubType there.
    EXPECT_EQ(TAppVarMngr::GetAppVarTitle(TAppVarKind::avEventSubType), QStringLiteral("%EventSubtype%"));
    EXPECT_EQ(TAppVarMngr::GetAppVarTitle(TAppVarKind::avCtrSn), QStringLiteral("%CtrSn%"));
    TAppVarKind n = TAppVarKind::avAppVarUndef;
    // Only a whole name matches: a shorter one, a longer one and one with an underscore fail. The
    // last begins with a full-width K, which case folding must not turn into the plain letter.
    for (const char* s : {"", "Key", "Keynums", "Key_num", "Ｋeynum"})
        EXPECT_FALSE(TAppVarMngr::TryAppVarNameToKind(QString::fromUtf8(s), n)) << s;
}

TEST(AppVarValue, TextIntegerTruthAndEmptinessByType)
{
    struct Case
    {
        // Fills a fresh value; the first case leaves it untouched to show what an unset value
        // answers.
        std::function<void(TAppVarValue&)> set;
        QString text;
        int64_t asInt;
        bool empty;
        bool isInt;
    };
    // The kind is the same throughout, so the differences between the rows come from the setter
    // used and not from the kind.
    constexpr auto K = TAppVarKind::avServiceVar;
    const uint8_t aBytes[] = {0x0A, 0xFF, 0x01};
    // Emptiness and the number are separate answers: an undefined direction is empty yet reads as
    // 3, and inactive mode reads as 0 without being empty. A version keeps its first part in the
    // low byte, so 1 | 2 << 8 is 0x201 and prints as 1.2. Being readable as a number does not make
    // an integer type either: a Boolean and a converter mode both give 1, but IsIntType is false
    // for them and true for a controller mode. A time has a text but reads as 0.
    const std::vector<Case> cases = {
        {[](TAppVarValue&) {}, QString(), 0, true, false},
        {[](TAppVarValue& v) { v.SetInt(K, -42); }, QStringLiteral("-42"), -42, false, true},
        {[](TAppVarValue& v) { v.SetStr(K, QString()); }, QString(), 0, true, false},
        {[&aBytes](TAppVarValue& v) { v.SetBin(K, aBytes, 3); }, QStringLiteral("0AFF01"), 0, false, false},
        {[](TAppVarValue& v) { v.SetBool(K, true); }, QStringLiteral("True"), 1, false, false},
        {[](TAppVarValue& v) { v.SetVersion(K, 1 | 2 << 8); }, QStringLiteral("1.2"), 0x201, false, true},
        {[](TAppVarValue& v) { v.SetVersion(K, 0); }, QString(), 0, true, true},
        {[](TAppVarValue& v) { v.SetCvtMode(K, TCvtMode::CvtModeAdvanced); }, QStringLiteral("1"), 1, false, false},
        {[](TAppVarValue& v) { v.SetCtrMode(K, TCtrMode::cmInactive); }, QStringLiteral("0"), 0, false, true},
        {[](TAppVarValue& v) { v.SetCtrModel(K, TCtrModel::ctrModelUndef); }, QString(), 0, true, true},
        {[](TAppVarValue& v) { v.SetPassDirection(K, TPassageDirection::pdIn); }, QStringLiteral("1"), 1, false,
         true},
        {[](TAppVarValue& v) { v.SetPassDirection(K, TPassageDirection::pdOut); }, QStringLiteral("0"), 0, false,
         true},
        {[](TAppVarValue& v) { v.SetPassDirection(K, TPassageDirection::pdUndef); }, QString(), 3, true, true},
        {[](TAppVarValue& v) { v.SetDateTime(K, 0); }, QString(), 0, true, false},
        {[](TAppVarValue& v) { v.SetTime(K, EncodeTime(7, 8, 9, 0)); }, QStringLiteral("07:08:09"), 0, false, false},
        {[](TAppVarValue& v) { v.SetEmployee(K, nullptr); }, QString(), 0, true, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TAppVarValue v;
        cases[i].set(v);
        EXPECT_EQ(v.AsString(), cases[i].text) << i;
        EXPECT_EQ(v.AsInt(), cases[i].asInt) << i;
        EXPECT_EQ(v.IsEmpty(), cases[i].empty) << i;
        EXPECT_EQ(v.IsIntType(), cases[i].isInt) << i;
    }
}

TEST(AppVarValue, TruthOfTexts)
{
    // A text is false when it is empty, spells false in any case or is a number equal to zero, so
    // 0.0 is false; other words, such as maybe, are true.
    const std::vector<std::pair<QString, bool>> cases = {
        {QString(), false},          {QStringLiteral("0"), false},    {QStringLiteral("false"), false},
        {QStringLiteral("FALSE"), false}, {QStringLiteral("1"), true},  {QStringLiteral("-7"), true},
        {QStringLiteral("True"), true}, {QStringLiteral("maybe"), true}, {QStringLiteral("0.0"), false}};
    for (const auto& [sText, fBool] : cases) {
        TAppVarValue v;
        v.SetStr(TAppVarKind::avServiceVar, sText);
        EXPECT_EQ(v.AsBool(), fBool) << sText.toStdString();
    }
    TAppVarValue v;
    v.SetVersion(TAppVarKind::avServiceVar, 5);
    EXPECT_FALSE(v.AsBool()); // only integers, texts and Booleans have a truth
}

TEST(AppVarObjects, EmployeeAgeCountsWholeYearsOfDays)
{
    // Age depends on today's date, so the expected years hold only with the clock fixed.
    FixedClock clock;
    TAppVarMngr mngr;
    TEmployee emp;
    TAppVarValue v;
    // Without a birth date the call still succeeds: true says that the kind belongs to an
    // employee, and the empty value, marked with its kind, says that nothing is known.
    ASSERT_TRUE(mngr.TryGetAppVarValueForEmployee(TAppVarKind::avEmpAge, &emp, v));
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_EQ(v.m_nVar, TAppVarKind::avEmpAge);
    // The fortieth birthday is today and already counts; with a birth date one day later the age
    // is still 39.
    emp.m_dtBirthDate = EncodeDate(1986, 3, 20);
    ASSERT_TRUE(mngr.TryGetAppVarValueForEmployee(TAppVarKind::avEmpAge, &emp, v));
    EXPECT_EQ(v.AsInt(), 40);
    emp.m_dtBirthDate = EncodeDate(1986, 3, 21);
    ASSERT_TRUE(mngr.TryGetAppVarValueForEmployee(TAppVarKind::avEmpAge, &emp, v));
    EXPECT_EQ(v.AsInt(), 39);
    // A controller's kind is refused, and a refusal must not touch the output.
    EXPECT_FALSE(mngr.TryGetAppVarValueForEmployee(TAppVarKind::avCtrSn, &emp, v));
    EXPECT_EQ(v.AsInt(), 39); // left alone
}

TEST(AppVarObjects, AControllerPassesOnlyToAConverterOfAKnownModel)
{
    TAppVarMngr mngr;
    TCvtInfo cvt;
    cvt.m_nSn = 4711;
    // The controller reaches its converter through the port, by the pointers given here. The order
    // of declaration makes the objects go away from the controller up, so none outlives what it
    // points to.
    TCvtPortInfo port(&cvt);
    TCtrInfo ctr(&port);
    ctr.m_nSn = 12;
    TAppVarValue v;
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtr(TAppVarKind::avCtrSn, &ctr, v));
    EXPECT_EQ(v.AsString(), QStringLiteral("12"));
    // The converter already has a serial number, but with its model unknown its kinds are refused;
    // setting the model on the next line is all that changes the answer.
    EXPECT_FALSE(mngr.TryGetAppVarValueForCtr(TAppVarKind::avCvtSn, &ctr, v));
    cvt.m_nModel = TCvtModel::CvtModelQ814;
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtr(TAppVarKind::avCvtSn, &ctr, v));
    EXPECT_EQ(v.AsString(), QStringLiteral("4711"));
    // A known converter answers for its kinds even when it has no value to give: true with an
    // empty value, unlike the refusal above.
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtr(TAppVarKind::avCvtAuthKey, &ctr, v));
    EXPECT_TRUE(v.IsEmpty()); // no key
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtr(TAppVarKind::avCvtPortName, &ctr, v));
    EXPECT_TRUE(v.IsEmpty()); // no port in use
}

TEST(AppVarObjects, EventValues)
{
    TAppVarMngr mngr;
    TCtrEvent ev;
    ev.m_nEvType = TCtrEventType::ceKeyOpen;
    ev.SetDirect(TPassageDirection::pdOut);
    // Eight bytes, printed as sixteen hexadecimal digits; the third, 7, is the one expected as the
    // event's subtype.
    ev.m_aRaw = {4, 0x21, 7, 0, 0, 0, 0, 0};
    ev.m_rKey.m_rKeyNum.nLen = 3;
    // Lowest byte first: 0x39 + 0x30 * 256 = 0x3039, which prints as 12345.
    ev.m_rKey.m_rKeyNum.aDallas[0] = 0x39;
    ev.m_rKey.m_rKeyNum.aDallas[1] = 0x30;
    TAppVarValue v;
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avEventDirect, nullptr, ev, 5, v));
    EXPECT_EQ(v.AsString(), QStringLiteral("0"));
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avEventRaw, nullptr, ev, 5, v));
    EXPECT_EQ(v.AsString(), QStringLiteral("0421070000000000"));
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avEventSubType, nullptr, ev, 5, v));
    EXPECT_EQ(v.AsInt(), 7);
    // The position is the number passed in by the caller, not something kept in the event.
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avEventPos, nullptr, ev, 5, v));
    EXPECT_EQ(v.AsInt(), 5);
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avKeyNum, nullptr, ev, 5, v));
    EXPECT_EQ(v.AsString(), QString::number(0x3039));
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avKeyShort, nullptr, ev, 5, v));
    EXPECT_EQ(v.AsString(), QStringLiteral("True"));
    // A comment is a kind that events answer for, here with nothing in it, while the holder's
    // first name below is refused.
    ASSERT_TRUE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avComment, nullptr, ev, 5, v));
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_FALSE(mngr.TryGetAppVarValueForCtrEvent(TAppVarKind::avFirstName, nullptr, ev, 5, v));
}

} // namespace
