// The floating-point spin edit, the validating mask edit and the key-number edit binding.
#include "foundation/uKeyFormat.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKeyNumEditHlpr.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uSpinEditDouble.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with the edit under test and another edit to move the focus to.
class KitEditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook counts beeps in this fixture and captures this, so TearDown has to remove it.
        SetKitBeepHook([this] { ++beeps; });
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&other);
    }
    void TearDown() override { SetKitBeepHook(nullptr); }

    void Show(QWidget* AEdit)
    {
        // The layout makes the window the parent of the edit, which is why tests create edits with
        // new and do not delete them.
        window.layout()->addWidget(AEdit);
        window.show();
        window.activateWindow();
        // Widgets get the keyboard focus only in an active window, so the key presses that follow
        // depend on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Focus(QWidget* AWidget)
    {
        AWidget->setFocus();
        ASSERT_TRUE(WaitFor([&] { return AWidget->hasFocus(); }));
    }

    // Declared before the other edit on purpose of destruction order: members are destroyed in
    // reverse, so the child leaves the window before the window deletes its remaining children.
    QWidget window;
    QLineEdit other;
    int beeps = 0;
};

TEST_F(KitEditsTest, SpinEditHoldsItsValueToTheBoundsAndReadsBadTextAsTheMinimum)
{
    auto* spin = new TSpinEditDouble;
    spin->SetMinValue(0);
    spin->SetMaxValue(25.5);
    Show(spin);
    EXPECT_EQ(spin->text(), QStringLiteral("0"));
    Focus(spin);
    // The selection makes the typed 30 replace the 0 instead of extending it.
    spin->Edit()->selectAll();
    QTest::keyClicks(spin, QStringLiteral("30"));
    EXPECT_EQ(spin->text(), QStringLiteral("30"));
    // Read while the text still stands beyond the bound (Apply pressed by a shortcut): held to it.
    EXPECT_EQ(spin->Value(), 25.5);
    Focus(&other);
    // Leaving the edit writes the bounded value back into the text; until then the text stays as
    // typed.
    EXPECT_EQ(spin->text(), QStringLiteral("25.5"));

    spin->Edit()->setText(QStringLiteral("1.2.3"));
    EXPECT_EQ(spin->Value(), 0.0);
    // Equal bounds: no bounds.
    spin->SetMaxValue(0);
    spin->SetValue(1e6);
    EXPECT_EQ(spin->Value(), 1e6);
    spin->SetValue(-7.25);
    EXPECT_EQ(spin->text(), QStringLiteral("-7.25"));
}

TEST_F(KitEditsTest, SpinEditStepsByTheIncrementAndBeepsWhenReadOnly)
{
    auto* spin = new TSpinEditDouble;
    spin->SetIncrement(0.1);
    Show(spin);
    spin->SetValue(1);
    spin->UpClick();
    // The text shows 1.1 and later 1 again, with no trailing digits from the binary form of 0.1.
    EXPECT_EQ(spin->text(), QStringLiteral("1.1"));
    Focus(spin);
    QTest::keyClick(spin, Qt::Key_Down);
    EXPECT_EQ(spin->text(), QStringLiteral("1"));
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("1.1"));
    EXPECT_EQ(beeps, 0);

    spin->setReadOnly(true);
    spin->UpClick();
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("1.1"));
    // One beep for the button and one for the key; neither changes the value.
    EXPECT_EQ(beeps, 2);
}

TEST_F(KitEditsTest, SpinEditWithoutEditorTakesOnlyTheButtons)
{
    auto* spin = new TSpinEditDouble;
    Show(spin);
    spin->SetValue(5);
    spin->SetEditorEnabled(false);
    Focus(spin);
    // With the cursor behind the 5, Backspace would delete it if the editor took keys. The arrow
    // key still steps, here by 1.
    spin->Edit()->setCursorPosition(1);
    QTest::keyClick(spin, Qt::Key_7);
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(spin, Qt::Key_Backspace);
    EXPECT_EQ(spin->text(), QStringLiteral("5"));
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->text(), QStringLiteral("6"));

    // With the editor: digits, signs and the decimal separator pass; letters beep.
    spin->SetEditorEnabled(true);
    beeps = 0;
    spin->Edit()->selectAll();
    // The x is refused with a beep, and typing carries on with the characters after it, which
    // leaves -2.5.
    QTest::keyClicks(spin, QStringLiteral("-2x.5"));
    EXPECT_EQ(spin->text(), QStringLiteral("-2.5"));
    EXPECT_EQ(beeps, 1);
}

TEST(ValidateMaskEdit, DelphiMasksBecomeQtMasks)
{
    // A Delphi mask has three fields: the mask, a save-literals flag and the blank character; Qt
    // keeps the first and the last. The digits swap roles, since 0 is a required digit in Delphi
    // and an optional one in Qt, and 9 the reverse, so 990,99990 becomes 009,00009. A leading ! is
    // dropped, while <> becomes Qt's ! for no case conversion. A mask without further fields gets
    // the blank _.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"990,99990;1;_", "009,00009;_"},
        {"aA aA;1;_", "nN nN;_"},
        {"LlCc#;0; ", "AaXx#; "},
        {"!>LL<ll<>A;1;*", ">AA<aa!N;*"},
        // Literals that Qt reads as mask characters are escaped; Delphi's escapes stay escapes.
        {"[H]-{d}\\0\\;x;1;_", "\\[\\H\\]-\\{\\d\\}\\0\\;\\x;_"},
        {"00:00", "99:99;_"},
    };
    for (const auto& [delphi, qt] : cases)
        EXPECT_EQ(DelphiEditMaskToQt(QString::fromUtf8(delphi)), QString::fromUtf8(qt)) << delphi;
}

TEST_F(KitEditsTest, MaskEditShowsTheErrorColourOnlyWithoutTheFocus)
{
    auto* edit = new TValidateMaskEdit;
    bool acceptable = false;
    edit->OnValidateEdit = [&](TValidateMaskEdit*) { return acceptable; };
    Show(edit);
    // Taken before the first check, so the later comparisons can tell the normal colour from the
    // error colour.
    const QColor normal = edit->palette().color(QPalette::Base);
    Focus(edit);
    // Validation runs when the focus leaves, and entering the edit again brings back the normal
    // colour. The new verdict set below therefore counts only at the next leave.
    Focus(&other);
    EXPECT_TRUE(edit->ErrorMode());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(0xFF, 0xB6, 0xC1));
    Focus(edit);
    EXPECT_EQ(edit->palette().color(QPalette::Base), normal);
    acceptable = true;
    Focus(&other);
    EXPECT_FALSE(edit->ErrorMode());
    EXPECT_EQ(edit->palette().color(QPalette::Base), normal);
}

TEST_F(KitEditsTest, MaskEditValidatesTheMaskAndTakesOnlyValidChars)
{
    auto* edit = new TValidateMaskEdit;
    edit->SetEditMask(QStringLiteral("990,99990;1;_"));
    Show(edit);
    Focus(edit);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, QStringLiteral("12"));
    // Enter validates as well, without a change of focus. After 12 the cursor stands at position
    // 2, the first required digit still blank, so typing can go on from there.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->ErrorMode()) << "the mask needs a digit after the comma";
    EXPECT_EQ(edit->cursorPosition(), 2);
    QTest::keyClicks(edit, QStringLiteral("3,4"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(edit->ErrorMode()) << "the last digit is required";
    QTest::keyClicks(edit, QStringLiteral("5678"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->ErrorMode());
    EXPECT_EQ(edit->text(), QStringLiteral("123,45678"));

    auto* hex = new TValidateMaskEdit;
    hex->SetValidChars(QStringLiteral("0123456789ABCDEF"));
    window.layout()->addWidget(hex);
    Focus(hex);
    QTest::keyClicks(hex, QStringLiteral("1Ga2F"));
    // The allowed set is case-sensitive: both G and the lowercase a are dropped, which leaves 12F.
    EXPECT_EQ(hex->text(), QStringLiteral("12F"));
    // Esc restores the text the edit had when it was entered.
    Focus(&other);
    Focus(hex);
    QTest::keyClicks(hex, QStringLiteral("AB"));
    QTest::keyClick(hex, Qt::Key_Escape);
    EXPECT_EQ(hex->text(), QStringLiteral("12F"));
}

const TKeyFormat* Builtin(const QString& ATitle)
{
    // The formats are loaded at the first call and kept for the rest of the run, so the returned
    // pointers outlive the tests. An unknown title gives null.
    static TKeyFormatList* list = [] {
        auto* p = new TKeyFormatList;
        p->LoadDefaultFormats();
        return p;
    }();
    int index = 0;
    return list->SearchName(ATitle, index) ? list->Items(index) : nullptr;
}

class KeyNumEditTest : public KitEditsTest
{
protected:
    void SetUp() override
    {
        KitEditsTest::SetUp();
        // What an earlier test asked is not this test's.
        ResetNextAnswers();
        // A box nobody answers would otherwise block the run, since these tests provoke errors
        // without queueing answers.
        SetShowUnanswered(false);
        edit1 = new TValidateMaskEdit;
        edit2 = new TValidateMaskEdit;
        // Added before Show so that both boxes are in the window when it appears. The window owns
        // them; the helper is only given pointers.
        window.layout()->addWidget(edit2);
        helper.Num1Edit = edit1;
        helper.Num2Edit = edit2;
        Show(edit1);
    }
    void TearDown() override
    {
        ResetNextAnswers();
        KitEditsTest::TearDown();
    }
    void Type(TValidateMaskEdit* AEdit, const QString& AText)
    {
        Focus(AEdit);
        AEdit->clear();
        AEdit->setCursorPosition(0);
        // Real key presses pass the edit's character filter and set the modified flag that
        // Validate(-1) goes by; setText would clear that flag.
        QTest::keyClicks(AEdit, AText);
    }

    TValidateMaskEdit* edit1 = nullptr;
    TValidateMaskEdit* edit2 = nullptr;
    TKeyNumEditHlpr helper;
    // The error boxes shown, each answered OK by the kit.
    const QStringList& messages = AskedTexts();
};

TEST_F(KeyNumEditTest, ATypedNumberReadsBackAsTheSameKeyNum)
{
    const TKeyFormat* em = Builtin(QStringLiteral("Em-Marine"));
    ASSERT_NE(em, nullptr);
    int changes = 0;
    QObject::connect(edit1, &QLineEdit::textChanged, [&] {
        // Changes made under the lock are the helper's own and are not counted.
        if (g_nLockCtrlEvents == 0)
            ++changes;
    });
    helper.SetNumFmt(false, em, em);
    EXPECT_EQ(edit1->inputMask(), QStringLiteral("009,00009;_"));
    EXPECT_EQ(edit1->maxLength(), 9);
    EXPECT_FALSE(edit2->isVisible());
    EXPECT_EQ(changes, 0) << "the helper fills the boxes with change events locked";

    TKeyNum typed;
    typed.SetAsEmMarine(123, 45678, 0);
    Type(edit1, QStringLiteral("123,45678"));
    EXPECT_TRUE(edit1->isModified());
    // With -1 the helper checks the box the user has modified, and only then does GetNum return
    // the typed number.
    EXPECT_TRUE(helper.Validate(-1, true));
    EXPECT_TRUE(messages.isEmpty());
    const TKeyNum read = helper.GetNum();
    EXPECT_EQ(read.GetLength(), 6);
    EXPECT_EQ(read.GetEmSeries(), 123);
    EXPECT_EQ(read.GetEmNumber(), 45678);

    // Shown again in the format's text.
    helper.SetNum(read);
    EXPECT_EQ(edit1->text(), QStringLiteral("123,45678"));
}

TEST_F(KeyNumEditTest, AWrongNumberShowsTheParsersMessageAndKeepsTheLastGoodOne)
{
    const TKeyFormat* em = Builtin(QStringLiteral("Em-Marine"));
    helper.SetNumFmt(false, em, em);
    TKeyNum good;
    good.SetAsEmMarine(1, 2, 0);
    helper.SetNum(good);
    Type(edit1, QStringLiteral("12"));
    EXPECT_FALSE(helper.Validate(0, true)) << "the reading pattern does not match \"12,\"";
    ASSERT_EQ(messages.size(), 1);
    QString expected;
    TKeyNum probe;
    // The same text is parsed directly to obtain the expected message, so the test does not depend
    // on its wording.
    EXPECT_FALSE(probe.TryParseStr1(edit1->text(), em, false, &expected));
    EXPECT_EQ(messages[0], expected);
    EXPECT_TRUE(edit1->hasFocus());
    // The refused text does not reach the stored number: series 1 and number 2 are still there.
    const TKeyNum kept = helper.GetNum();
    EXPECT_EQ(kept.GetEmSeries(), 1);
    EXPECT_EQ(kept.GetEmNumber(), 2);

    // Once the box has left its error state the mask's own check answers: "Invalid value."
    ResetNextAnswers();
    SetShowUnanswered(false);
    Focus(&other);
    EXPECT_TRUE(edit1->ErrorMode());
    EXPECT_FALSE(helper.Validate(0, true));
    EXPECT_EQ(messages, QStringList({"Invalid value."}));
    // The second argument decides whether the error is shown. With false the verdict is the same,
    // but the message count stays at 1.
    EXPECT_FALSE(helper.Validate(0, false));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(KeyNumEditTest, AParserErrorPutsTheCursorAtItsPosition)
{
    TKeyFormat broken;
    broken.m_sFPattern6 = QStringLiteral("%u");
    broken.m_sFParams6 = QStringLiteral("m012345");
    broken.m_sPPattern6 = QStringLiteral("(\\d+)");
    // The reading pattern matches 12345, but this parameter expression is malformed. The failure
    // therefore comes from evaluating the expression, and it carries a position.
    broken.m_sPParams6 = QStringLiteral("d[0] + + )");
    helper.SetNumFmt(false, &broken, &broken);
    Type(edit1, QStringLiteral("12345"));
    QString text;
    int position = -1;
    TKeyNum probe;
    ASSERT_FALSE(probe.TryParseStr1(edit1->text(), &broken, false, &text, &position));
    ASSERT_GE(position, 0);
    // Moved to the start so that the cursor position checked below must have been set by Validate.
    edit1->setCursorPosition(0);
    EXPECT_FALSE(helper.Validate(-1, true));
    EXPECT_EQ(messages, QStringList({text}));
    // The position counts in the parameter expression; the cursor stops at the end of a shorter text.
    EXPECT_EQ(edit1->cursorPosition(), std::min(position, int(edit1->text().size())));
}

TEST_F(KeyNumEditTest, SwitchingToDualSplitsTheNumberIntoTwoBoxes)
{
    helper.SetNumFmt(false, nullptr, nullptr);
    // The value is 0x20 shifted left by 24 bits plus 0x10. Splitting gives the low 24 bits to the
    // first box, 16 in decimal, and the part above them to the second, 32.
    helper.SetNum(TKeyNum(0x0000020000010ULL));
    EXPECT_FALSE(edit2->isVisible());
    helper.SetDual(true);
    EXPECT_TRUE(edit2->isVisible());
    EXPECT_EQ(helper.Num1().GetLength(), 3);
    EXPECT_EQ(helper.Num1().GetAsUInt64(), 0x10u);
    EXPECT_EQ(helper.Num2().GetAsUInt64(), 0x20u);
    EXPECT_EQ(edit1->text(), QStringLiteral("16"));
    EXPECT_EQ(edit2->text(), QStringLiteral("32"));
    EXPECT_EQ(edit2->maxLength(), 6);

    // Only the second box changed: -1 checks it, 0 checks nothing.
    Type(edit2, QStringLiteral("x4"));
    EXPECT_EQ(edit2->text(), QStringLiteral("4")) << "x is no allowed character";
    EXPECT_TRUE(helper.Validate(0, true));
    // The flag is still set because index 0 looked only at the first box. The -1 call accepts the
    // 4, stores it and clears the flag.
    EXPECT_TRUE(edit2->isModified());
    EXPECT_TRUE(helper.Validate(-1, true));
    EXPECT_FALSE(edit2->isModified());
    EXPECT_EQ(helper.Num2().GetAsUInt64(), 4u);

    const TKeyNum dual = helper.GetNum();
    EXPECT_TRUE(dual.IsDual());
    helper.SetDual(false);
    EXPECT_FALSE(edit2->isVisible());
    EXPECT_EQ(helper.Num1().GetLength(), 6);
    // Joining reverses the split: 4 goes back above the low 24 bits, so the number is 0x04000010
    // with its full length of 6.
    EXPECT_EQ(helper.Num1().GetAsUInt64(), 0x10u | (uint64_t(4) << 24));
}

} // namespace
