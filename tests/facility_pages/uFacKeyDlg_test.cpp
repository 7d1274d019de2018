// The facility key dialog on a real database, offscreen: a new key, the rewrite question (Yes, No and
// Cancel), one key given another's number, three keys edited at once keeping their numbers, the
// short-number question, a keypad-code part remembered in the number flags, the question on an
// invalid number, and the access right of keys that differ.

#include "FacKeyTestUtil.h"
#include "FacTreeRulesTestUtil.h"

#include "facility_pages/uFacKeyDlg.h"
#include "facility_pages/uFacKeyViewData.h"
#include "storage/uDbDoc.h"
#include "support/gui/ConfirmingHost.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uUnRadioGroup.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using KeyParam = TFacKeyDlgData::TParamId;

// Runs the key dialog over the facility m_pFac: a test prepares keys, opens the dialog to create
// or edit, drives its widgets, calls Apply and compares the keys left in the facility. Questions
// reach the tests by two separate ways. The rewrite and invalid-number questions take answers
// queued with SetNextAnswer, and the short-number questions take theirs from m_oHost. An answer
// has to be in place before the call that asks, because the question comes up inside that call.
class FacKeyDlgTest : public FacKeyDocTest
{
protected:
    void SetUp() override
    {
        FacKeyDocTest::SetUp();
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        // The dialog was built on *m_pFac, so it is destroyed before the base TearDown can take
        // the facility away.
        m_pDlg.reset();
        // The answer queue and the message box handler are not members of the fixture. An answer
        // left unused here could be taken by a question of the next test.
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
        FacKeyDocTest::TearDown();
    }
    // The new dialog is constructed before the assignment deletes the old one, and a reference
    // from an earlier call then dangles. Tests that open a second dialog therefore reset m_pDlg
    // first.
    TfmFacKeyDlg& Open(bool ACreate)
    {
        m_pDlg = std::make_unique<TfmFacKeyDlg>(m_oHost, *m_pFac, ACreate);
        m_pDlg->show();
        return *m_pDlg;
    }
    // All flags are cleared first, because a dialog opened with ACreate false edits whatever keys
    // are selected.
    void SelectOnly(std::initializer_list<TFacKey*> AKeys)
    {
        m_pFac->SetAllKeySelectFlag(false);
        for (TFacKey* p : AKeys)
            p->SetSelected(true);
    }

    ConfirmingHost m_oHost;
    // Declared after m_oHost and so destroyed before it, since the dialog is given the host in its
    // constructor.
    std::unique_ptr<TfmFacKeyDlg> m_pDlg;
};

TEST_F(FacKeyDlgTest, ANewKeyIsCreatedSelectedAndAFurtherApplyEditsIt)
{
    // This key is selected beforehand, so that finding it unselected after Apply shows that the
    // selection moved to the new key.
    AddKey(Num("010101010101"))->SetSelected(true);
    TfmFacKeyDlg& dlg = Open(true);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Key properties"));
    // Each button has to lie wholly inside the group's contents and be at least as high as its
    // size hint, or its caption would be cut. The geometry can be measured because Open has
    // already shown the dialog.
    for (int i = 0; i < dlg.rgKeyType->ButtonCount(); ++i) {
        const QWidget* pButton = dlg.rgKeyType->Buttons(i);
        EXPECT_TRUE(dlg.rgKeyType->contentsRect().contains(pButton->geometry())) << "key type button " << i;
        EXPECT_GE(pButton->height(), pButton->sizeHint().height()) << "key type button " << i;
    }
    EXPECT_FALSE(dlg.btnApply->isEnabled());
    dlg.NumEntry().Hlpr().SetNum(Num("A1B2C3D4E5F6"));
    dlg.chkFunctional->click();
    EXPECT_TRUE(dlg.btnApply->isEnabled());
    ASSERT_TRUE(dlg.Apply());
    ASSERT_NE(dlg.Data().m_pNewKey, nullptr);
    EXPECT_EQ(Numbers(), (QStringList{"010101010101", "a1b2c3d4e5f6"}));
    EXPECT_TRUE(dlg.Data().m_pNewKey->m_fFunctional);
    EXPECT_FALSE(m_pFac->m_oKeys[0]->Selected()) << "the new key alone is selected";
    EXPECT_TRUE(dlg.Data().m_pNewKey->Selected());
    EXPECT_FALSE(dlg.btnApply->isEnabled());
    // Applied again: the created key is edited, no second one made.
    dlg.chkFunctional->click();
    // The click before this turned Functional off again. The value false on key 1 shows that the
    // change reached the created key, and the count of 2 that nothing was added.
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(m_pFac->m_oKeys.Count(), 2);
    EXPECT_FALSE(m_pFac->m_oKeys[1]->m_fFunctional);
    Reopen();
    // The facility is fetched afresh from m_pDoc, and none of the key pointers taken before Reopen
    // is used after it.
    EXPECT_EQ(m_pDoc->m_oFacs.front()->m_oKeys.Count(), 2);
}

// A description typed on two lines is stored with the line break of every other dialog (CR LF), and the
// keys table shows its first line with the comment mark, as it does for a break of either kind.
TEST_F(FacKeyDlgTest, ADescriptionOfTwoLinesIsStoredAsEveryDialogStoresIt)
{
    TfmFacKeyDlg& dlg = Open(true);
    dlg.NumEntry().Hlpr().SetNum(Num("A1B2C3D4E5F6"));
    QTest::keyClicks(dlg.edtDescription, QStringLiteral("Visitor card"));
    QTest::keyClick(dlg.edtDescription, Qt::Key_Return);
    QTest::keyClicks(dlg.edtDescription, QStringLiteral("second line"));
    ASSERT_TRUE(dlg.Apply());
    ASSERT_NE(dlg.Data().m_pNewKey, nullptr);
    EXPECT_EQ(dlg.Data().m_pNewKey->Description(), QStringLiteral("Visitor card\r\nsecond line"));
    // One key for each kind of text: CR LF as typed in the dialog, a bare line feed, and a single
    // line. The first two must show the comment image 0, the last has no image (-1).
    const TFacKey* keys[] = {dlg.Data().m_pNewKey,
                             AddKey(Num("010101010101"), QStringLiteral("stored elsewhere\nwith a line feed")),
                             AddKey(Num("020202020202"), QStringLiteral("one line"))};

    TFacTreeTables<TFacKeyViewData> tables;
    TFacKeyViewData& data = tables.Table(*m_pFac);
    ASSERT_EQ(data.GetCount(), 3);
    const size_t nCol = size_t(TFacKeyColumnId::fkciDescription);
    const char* const firstLines[] = {"Visitor card", "stored elsewhere", "one line"};
    for (int i = 0; i < 3; ++i) {
        // The row is looked up by key, because the order of the table need not be that of the
        // array.
        const int nRow = data.FindItemByKey(keys[i]);
        EXPECT_EQ(data.Item(nRow).m_aText[nCol], QString::fromLatin1(firstLines[i])) << i;
        EXPECT_EQ(data.Item(nRow).m_aImg[nCol], i < 2 ? 0 : -1) << i;
    }
    // Read from the database file itself: char(13, 10) is CR LF, so a description stored with a
    // line feed alone would give a count of 0.
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM card WHERE description = 'Visitor card' || "
                                             "char(13, 10) || 'second line'")),
              QStringLiteral("1"));
}

// Every round starts from the single key 112233445566 and creates another whose number collides
// with it. Yes and No both let Apply succeed, with one key or two afterwards; Cancel makes it
// return false and leaves the list as it was.
TEST_F(FacKeyDlgTest, ANumberThatExistsAsksToRewrite)
{
    const struct
    {
        const char* m_sNew;
        TMsgBoxResult m_nAnswer;
        bool m_fApplied;
        QStringList m_aAfter;
    } cases[] = {
        {"112233445566", TMsgBoxResult::Yes, true, {"112233445566"}},             // the existing key takes the values
        {"112233445566", TMsgBoxResult::No, true, {"112233445566", "112233445566"}}, // a second key
        {"112233445566", TMsgBoxResult::Cancel, false, {"112233445566"}},
        {"112233", TMsgBoxResult::Yes, true, {"112233"}},                        // its first three bytes
    };
    for (const auto& c : cases) {
        m_pFac->ClearKeys();
        AddKey(Num("112233445566"));
        TfmFacKeyDlg& dlg = Open(true);
        TKeyNum num = Num(c.m_sNew);
        dlg.NumEntry().Hlpr().SetNum(num);
        // The Short box has to agree with the number: "112233" is six hex digits, thus three
        // bytes, and needs the tick, while the six-byte cases leave the box alone.
        if (num.GetLength() == 3)
            dlg.chkShort->click();
        QTest::keyClicks(dlg.edtDescription, QStringLiteral("new"));
        SetNextAnswer(c.m_nAnswer);
        EXPECT_EQ(dlg.Apply(), c.m_fApplied) << c.m_sNew << " " << int(c.m_nAnswer);
        // An empty queue shows that the question was really asked and took the answer.
        EXPECT_EQ(PendingAnswers(), 0);
        EXPECT_TRUE(AskedTexts().last().startsWith(QStringLiteral("The key \""))) << AskedTexts().last().toStdString();
        EXPECT_EQ(Numbers(), c.m_aAfter) << c.m_sNew << " " << int(c.m_nAnswer);
        // Both sides are conditions: key 0 carries the new description exactly when the answer was
        // Yes. After No it is still the old key, with the new one behind it.
        EXPECT_EQ(m_pFac->m_oKeys[0]->Description() == QStringLiteral("new"), c.m_nAnswer == TMsgBoxResult::Yes);
        // Dropped before the next round's ClearKeys, which removes keys this dialog may still
        // point to, such as m_pNewKey.
        m_pDlg.reset();
    }
}

TEST_F(FacKeyDlgTest, EditingOneKeyWithAnothersNumberYesDeletesTheOther)
{
    TFacKey* a = AddKey(Num("010101010101"));
    AddKey(Num("020202020202"));
    SelectOnly({a});
    TfmFacKeyDlg& dlg = Open(false);
    dlg.NumEntry().Hlpr().SetNum(Num("020202020202"));
    SetNextAnswer(TMsgBoxResult::Yes);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(Numbers(), QStringList{"020202020202"});
    // Comparing the pointer tells which object survived: the edited key took over the number and
    // the other one was deleted, not the reverse.
    EXPECT_EQ(m_pFac->m_oKeys[0], a);
}

// FindConflict is called directly, so no question comes up and no answer is queued. The number
// 112233445566 splits into 112233 and 445566, and the second half equals the stored short key;
// 778899 matches nothing.
TEST_F(FacKeyDlgTest, ADualNumberWhoseSecondPartIsAnotherKeyIsAConflict)
{
    AddKey(Num("445566"));
    TfmFacKeyDlg& dlg = Open(true);
    EXPECT_TRUE(dlg.Data().FindConflict(Num("112233445566", 1)) != nullptr);
    EXPECT_TRUE(dlg.Data().FindConflict(Num("112233778899", 1)) == nullptr);
}

// The steps build on one another: each Apply starts from the numbers the previous one left, so
// their order cannot be changed without changing the expected lists.
TEST_F(FacKeyDlgTest, ThreeKeysEditedAtOnceKeepTheirNumbersAndUnsharedValues)
{
    TEmployee* holder = m_pFac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), 0, nullptr,
                                            nullptr, nullptr, false, QString(), QString(), QString(), QString());
    TFacKey* keys[] = {AddKey(Num("010101010101")), AddKey(Num("020202")), AddKey(Num("030303000000"))};
    // The types differ while the holder is shared, so one dialog shows both an undefined value and
    // a common one.
    const TKeyType types[] = {TKeyType::ktSimple, TKeyType::ktBlocking, TKeyType::ktMaster};
    for (int i = 0; i < 3; ++i)
        keys[i]->SetProperties(keys[i]->m_rKeyNum, false, types[i], holder, nullptr, false, QString());
    SelectOnly({keys[0], keys[1], keys[2]});
    TfmFacKeyDlg& dlg = Open(false);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Key properties (3 pcs.)"));
    EXPECT_TRUE(dlg.edtNum->isReadOnly());
    EXPECT_FALSE(dlg.chkEmployee->isVisibleTo(&dlg)) << "the holder is shared: no box";
    EXPECT_EQ(dlg.rgKeyType->ItemIndex(), -1) << "the types differ: no item";
    // The numbers are 6, 3 and 6 bytes long, so Short is neither on nor off.
    EXPECT_EQ(dlg.chkShort->checkState(), Qt::PartiallyChecked);
    dlg.chkFunctional->click();
    ASSERT_EQ(dlg.chkFunctional->checkState(), Qt::Checked);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(Numbers(), (QStringList{"010101010101", "020202", "030303000000"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(keys[i]->m_fFunctional);
        EXPECT_EQ(keys[i]->m_nKeyType, types[i]) << "left alone";
        EXPECT_EQ(keys[i]->m_pEmployee, holder);
    }
    // "Short" ticked: every long single key becomes 3 bytes; then unticked: every short one 6 bytes.
    dlg.chkShort->setCheckState(Qt::Checked);
    // setCheckState does not emit clicked, so the signal is emitted by hand to run what a user's
    // click would run. Calling click instead would step on from the current state rather than set
    // a chosen one.
    dlg.chkShort->clicked(true);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(Numbers(), (QStringList{"010101", "020202", "030303"}));
    dlg.chkShort->setCheckState(Qt::Unchecked);
    dlg.chkShort->clicked(false);
    ASSERT_TRUE(dlg.Apply());
    // Bytes once cut do not come back: 010101010101 became 010101 and now grows to 010101000000.
    // Only the third key returns to its first number, as its last three bytes were zero from the
    // start.
    EXPECT_EQ(Numbers(), (QStringList{"010101000000", "020202000000", "030303000000"}));
    // "Dual" ticked: each key dual with the dialog's flag byte.
    dlg.chkDual->setCheckState(Qt::Checked);
    dlg.chkDual->clicked(true);
    ASSERT_TRUE(dlg.Apply());
    for (TFacKey* p : keys)
        EXPECT_TRUE(p->m_rKeyNum.IsDual());
}

TEST_F(FacKeyDlgTest, TheShortNumberQuestions)
{
    // m_fAnswer is the host's reply and plays no part in the rows where m_nAsked is 0. An answer
    // of false makes Apply return false and leaves the facility empty.
    const struct
    {
        const char* m_sNum;
        bool m_fShort;
        bool m_fAnswer;
        bool m_fApplied;
        int m_nAsked;
        const char* m_sStored;
    } cases[] = {
        {"112233000000", true, true, true, 0, "112233"},          // high part zero: cut without asking
        {"112233445566", true, false, false, 1, ""},              // declined: nothing written
        {"112233445566", true, true, true, 1, "112233"},
        {"112233000000", false, false, false, 1, ""},             // "perhaps the number is short"
        {"112233000000", false, true, true, 1, "112233000000"},
        {"112233445566", false, true, true, 0, "112233445566"},
    };
    for (const auto& c : cases) {
        m_pFac->ClearKeys();
        // The host lives through all rounds. Its record is cleared so that the count is this
        // round's alone, and its answers are replaced so that one left unused by a round without a
        // question is not carried on.
        m_oHost.m_aAsked.clear();
        m_oHost.m_aAnswers = {c.m_fAnswer};
        TfmFacKeyDlg& dlg = Open(true);
        dlg.NumEntry().Hlpr().SetNum(Num(c.m_sNum));
        if (c.m_fShort)
            dlg.chkShort->click();
        EXPECT_EQ(dlg.Apply(), c.m_fApplied) << c.m_sNum << " " << c.m_fShort;
        EXPECT_EQ(int(m_oHost.m_aAsked.size()), c.m_nAsked) << c.m_sNum << " " << c.m_fShort;
        if (c.m_nAsked > 0) {
            // The flag tells the two questions apart: one confirms cutting a number whose last
            // bytes are not zero, the other confirms keeping six bytes when the last three are
            // zero.
            EXPECT_EQ(m_oHost.m_aAsked[0].second,
                      c.m_fShort ? TConfirmFlag::cfShortenKeyNum : TConfirmFlag::cfNotShortenKeyNum);
        }
        EXPECT_EQ(Numbers(), c.m_fApplied ? QStringList{QString::fromLatin1(c.m_sStored)} : QStringList{});
        m_pDlg.reset();
    }
}

TEST_F(FacKeyDlgTest, AKeypadCodeFirstPartIsRememberedInTheNumberFlags)
{
    TfmFacKeyDlg& dlg = Open(true);
    dlg.chkDual->click();
    ASSERT_TRUE(dlg.edtNum2->isVisibleTo(&dlg));
    dlg.cbNumFmt->setCurrentIndex(0); // "Keypad code"
    // setCurrentIndex does not emit activated, which a combo box sends only for a user's choice,
    // so it is emitted here.
    dlg.cbNumFmt->activated(0);
    EXPECT_EQ(dlg.cbNumFmt->currentText(), QStringLiteral("Keypad code"));
    dlg.NumEntry().Hlpr().SetNum1(Num("123456"));
    dlg.NumEntry().Hlpr().SetNum2(Num("ABCDEF"));
    ASSERT_TRUE(dlg.Apply());
    ASSERT_EQ(m_pFac->m_oKeys.Count(), 1);
    EXPECT_TRUE(m_pFac->m_oKeys[0]->m_rKeyNum.IsDual());
    EXPECT_TRUE(m_pFac->m_oKeys[0]->m_rKeyNum.IsFirstKeybCode());
    dlg.close();
    m_pDlg.reset();
    // The settings are looked at only after the dialog is both closed and destroyed; the test does
    // not pin down which of the two steps writes the flags.
    EXPECT_TRUE(m_oSettings.m_nKeyNumFlags.Contains(TKeyNumFlag::knfDual));
    EXPECT_TRUE(m_oSettings.m_nKeyNumFlags.Contains(TKeyNumFlag::knfKeybCode1));
    // The next new key starts as a dual number with a keypad-code first part.
    TfmFacKeyDlg& next = Open(true);
    EXPECT_EQ(next.chkDual->checkState(), Qt::Checked);
    EXPECT_TRUE(next.edtNum2->isVisibleTo(&next));
    EXPECT_EQ(next.cbNumFmt->currentText(), QStringLiteral("Keypad code"));
}

TEST_F(FacKeyDlgTest, CancelOnAnInvalidNumberPutsShortBack)
{
    TfmFacKeyDlg& dlg = Open(true);
    dlg.edtNum->setText(QStringLiteral("not a number #"));
    // Setting text from code resets the modified mark of a Qt line edit, so it is set again to
    // make the text count as typed.
    dlg.edtNum->setModified(true);
    // If the format accepts the text there is no invalid number and no question, and the rest
    // would check nothing.
    if (dlg.NumEntry().Parses(0))
        GTEST_SKIP() << "the edit format takes any text";
    SetNextAnswer(TMsgBoxResult::Cancel);
    dlg.chkShort->click();
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Incorrect input value. Continue without saving the value changes?"));
    EXPECT_EQ(dlg.chkShort->checkState(), Qt::Unchecked) << "put back";
    EXPECT_FALSE(dlg.Data().m_fShort);
    // Ok goes on without the bad text, so this time the tick stays. In both outcomes the box and
    // m_fShort have to agree.
    SetNextAnswer(TMsgBoxResult::Ok);
    dlg.chkShort->click();
    EXPECT_EQ(dlg.chkShort->checkState(), Qt::Checked);
    EXPECT_TRUE(dlg.Data().m_fShort);
}

TEST_F(FacKeyDlgTest, KeysWithDifferentAccessRightsGetTheChosenOneOnlyWhenTicked)
{
    // Guests is created after Staff yet listed before it, and Night, created with Staff as its
    // parent, stands below Staff with an indent of three spaces.
    TAccessRight* staff = m_pFac->NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
    TAccessRight* guests = m_pFac->NewAccessRight(QStringLiteral("Guests"), QString(), false, nullptr, -1);
    m_pFac->NewAccessRight(QStringLiteral("Night"), QString(), false, staff, -1);
    TFacKey* a = AddKey(Num("010101010101"));
    TFacKey* b = AddKey(Num("020202020202"));
    // One key has a right and the other none, which is enough for the values to differ and for the
    // tick box to appear.
    a->SetAccessRight(staff, true);
    SelectOnly({a, b});
    TfmFacKeyDlg& dlg = Open(false);
    EXPECT_TRUE(dlg.chkAccessRight->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.chkAccessRight->isChecked());
    EXPECT_FALSE(dlg.cbAccessRight->isEnabled());
    QStringList items;
    for (int i = 0; i < dlg.cbAccessRight->count(); ++i)
        items << dlg.cbAccessRight->itemText(i);
    EXPECT_EQ(items, (QStringList{"<None>", "Guests", "Staff", "   Night"}));
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(a->m_pAccessRight, staff) << "unticked: each keeps its own";
    EXPECT_EQ(b->m_pAccessRight, nullptr);
    dlg.chkAccessRight->click();
    EXPECT_TRUE(dlg.cbAccessRight->isEnabled());
    // Index 1 is "Guests", after "<None>" at 0. Neither key had this right, so finding it on both
    // proves that Apply wrote it to each.
    dlg.cbAccessRight->setCurrentIndex(1);
    dlg.cbAccessRight->activated(1);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(a->m_pAccessRight, guests);
    EXPECT_EQ(b->m_pAccessRight, guests);
}

} // namespace
