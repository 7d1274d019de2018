// The controller key dialog offscreen over a controller tab on a real database: a new key in a free
// cell, a second apply editing the key the first one added, the rewrite question answered Yes, No and
// Cancel, three keys edited at once (only the attributes set are written, differing types stay), the
// in and out entries of entry/exit mode (a preset exit cell, an entry given up), "on schedule" without
// zones, short and dual never both on, a desk-reader card of 4 bytes taken as 6, and the format the
// controller remembers for its next entry.

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrKeysPg.h"
#include "controller_pages/uCtrKeyDlg.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/gui/ConfirmingHost.h"
#include "support/gui/ShowProgramDoc.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uUnRadioGroup.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the controller key dialog, and the cell editor of the keys page, over a tab on an
// emulated controller record. A test calls Ctr() first, since Key(), Select() and Open() work on
// the record and tab it makes; then it sets the widgets, applies, and reads the result from the
// record's key list. Questions are answered in two ways: the message box takes queued answers, and
// the tab's host has its own answer list. The two flags joined here mark a key as selected for
// entry and for exit.
constexpr uint32_t kBoth = dkmSelected | dkmSelectedOut;

// A desk reader whose last card is the one the test sets.
class TestReader : public IDeskRdHost
{
public:
    // Reports a working, open reader, so the dialog can be tested with no device attached.
    bool UpdateReaderMode(QString*) override { return true; }
    bool UsbReaderOpened() const override { return true; }
    const TCardNum& LastCard() const override { return m_rCard; }
    TCardNum m_rCard;
};

class CtrKeyDlgTest : public ::testing::Test
{
protected:
    // The document comes first, since the records made later by Ctr() live in it.
    void SetUp() override
    {
        m_pShow = std::make_unique<TShowProgramDoc>(m_oDir.path());
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        InstallControllerPages();
    }
    // Takes things down in the reverse order of building: the dialog is made over the tab and the
    // tab over a record of the document, so each goes before what it uses.
    void TearDown() override
    {
        m_pDlg.reset();
        if (m_pTab) {
            m_pTab->OnTabClose(false, false);
            m_pTab.reset();
        }
        // Answers still queued after a failed test must not reach the next one.
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
        m_pShow.reset();
    }
    // A controller of ACells cells per bank with AFlags, open in a tab (on its keys page when asked).
    TCtrInfo& Ctr(TCtrFlags AFlags = {}, int ACells = 8, bool AKeysPage = false)
    {
        // The size grows by 8 bytes per cell: the default of 8 cells gives 192 + 64 = 256.
        m_pCtrI = NewEmulatorCtrRecord(m_pShow->Doc(), QStringLiteral("/dev/null"), 192 + 8 * uint32_t(ACells), 0x2F);
        m_pCtrI->SetBankSizeAndFlags(m_pCtrI->m_nBankSize, AFlags);
        // Set ahead of Init and OnTabOpen, so that the tab comes up on the keys page.
        if (AKeysPage)
            m_pCtrI->SetCurrPageN(uint8_t(TCtrPageN::cpKeys));
        m_pTab = std::make_unique<TfmControllerPg>(m_oHost);
        m_pTab->Init(TDocTabParam(m_pCtrI));
        m_pTab->OnTabOpen(false);
        return *m_pCtrI;
    }
    // Adds a key and places it. ACell0 is its entry cell and ACell1 its exit cell, where -2 means
    // that the key has no exit entry. Access 255 stands for "ever".
    TDKey* Key(uint64_t ANum, int32_t ACell0, int32_t ACell1 = -2, TKeyType AType = TKeyType::ktSimple)
    {
        TDKey* p = m_pCtrI->m_oCardsDump->m_oKeys[m_pCtrI->AddKey(TKeyNum(ANum), AType, 0, 1)];
        m_pCtrI->SetKeyBankParams(p, 0, ckmCell, ACell0, false, 255);
        // With one bank there is no exit entry to set, and ACell1 has no effect.
        if (m_pCtrI->KeyBankCount() > 1)
            m_pCtrI->SetKeyBankParams(p, 1, ckmCellOut, ACell1, false, 255);
        return p;
    }
    // APreset runs on the dialog's data after construction but before the dialog is shown, the way
    // a page passes on a cell the user has chosen.
    TfmCtrKeyDlg& Open(bool ACreate, IDeskRdHost* AReader = nullptr,
                       const std::function<void(TCtrKeyDlgData&)>& APreset = {})
    {
        // The new dialog is built before the assignment destroys the one held so far. Tests that
        // open a second dialog therefore reset m_pDlg first.
        m_pDlg = std::make_unique<TfmCtrKeyDlg>(*m_pTab, ACreate, AReader);
        if (APreset)
            APreset(m_pDlg->Data());
        m_pDlg->show();
        return *m_pDlg;
    }
    void Select(std::initializer_list<TDKey*> AKeys)
    {
        // Clears the selection of all keys first, so that exactly the keys given end up selected.
        m_pCtrI->m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, kBoth);
        for (TDKey* p : AKeys)
            p->m_nFlags |= kBoth;
    }
    int KeyCount() const { return m_pCtrI->m_oCardsDump->m_oKeys.Count(); }
    TDKey* At(int AIdx) const { return m_pCtrI->m_oCardsDump->m_oKeys[AIdx]; }

    QTemporaryDir m_oDir;
    std::unique_ptr<TShowProgramDoc> m_pShow;
    ConfirmingHost m_oHost;
    std::unique_ptr<TfmControllerPg> m_pTab;
    std::unique_ptr<TfmCtrKeyDlg> m_pDlg;
    TCtrInfo* m_pCtrI = nullptr;
};

TEST_F(CtrKeyDlgTest, ANewKeyTakesAFreeCellAndTheNextApplyEditsIt)
{
    Ctr();
    TDKey* pOld = Key(0x111111, 0);
    // Selected beforehand, so the test can see that applying moves the selection to the new key.
    pOld->m_nFlags |= kBoth;
    TfmCtrKeyDlg& dlg = Open(true);
    // Each button must lie inside the group and be no lower than its size hint, or its text would
    // be cut.
    for (int i = 0; i < dlg.rgKeyType->ButtonCount(); ++i) {
        const QWidget* pButton = dlg.rgKeyType->Buttons(i);
        EXPECT_TRUE(dlg.rgKeyType->contentsRect().contains(pButton->geometry())) << "key type button " << i;
        EXPECT_GE(pButton->height(), pButton->sizeHint().height()) << "key type button " << i;
    }
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Key properties"));
    EXPECT_GE(dlg.minimumWidth(), 685);
    EXPECT_GE(dlg.minimumHeight(), 595);
    EXPECT_EQ(dlg.edtCell->value(), 1) << "the first free cell";
    EXPECT_TRUE(dlg.roAccessEver->isChecked());
    EXPECT_FALSE(dlg.chkWriteNow->isVisibleTo(&dlg)) << "no controller handle";
    dlg.NumEntry().Hlpr().SetNum(TKeyNum(0xA1B2C3D4E5F6ull));
    dlg.edtLastName->setText(QStringLiteral("Smith"));
    dlg.edtFirstName->setText(QStringLiteral("Anna"));
    QTest::keyClicks(dlg.edtComment, QStringLiteral("night shift"));
    ASSERT_TRUE(dlg.Apply());
    ASSERT_EQ(KeyCount(), 2);
    // After the first apply the dialog holds the key it added. That is what makes the second apply
    // an edit rather than another new key.
    TDKey* pNew = dlg.Data().m_pNewKey;
    ASSERT_EQ(pNew, At(1));
    EXPECT_EQ(pNew->m_aBanks[0].m_nCell, 1);
    EXPECT_EQ(pNew->m_aBanks[0].m_nAccess, 255);
    EXPECT_FALSE(m_pCtrI->GetKeyCellSyncFlag(0, 1)) << "to be written";
    EXPECT_EQ(pNew->m_nFlags & kBoth, kBoth);
    EXPECT_EQ(pOld->m_nFlags & kBoth, 0u) << "the new key alone is selected";
    ASSERT_NE(m_pCtrI->GetEmployee(pNew), nullptr);
    EXPECT_EQ(m_pCtrI->GetEmployee(pNew)->LastName(), QStringLiteral("Smith"));
    EXPECT_EQ(m_pCtrI->GetFacKey(pNew)->Description(), QStringLiteral("night shift"));
    EXPECT_FALSE(dlg.btnApply->isEnabled());

    // Applied again: the same key changes, none is added.
    dlg.rgKeyType->SetItemIndex(2);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(KeyCount(), 2);
    EXPECT_EQ(pNew->m_nKeyType, TKeyType::ktMaster);

    // Stored: the tab saves the key memory.
    m_pCtrI->SaveCardsDump();
    m_pCtrI->ReloadCardsDump();
    EXPECT_EQ(KeyCount(), 2);
    EXPECT_EQ(At(1)->m_nKeyType, TKeyType::ktMaster);
}

TEST_F(CtrKeyDlgTest, ANumberAnotherKeyHasAsksToRewrite)
{
    Ctr();
    // Yes overwrites the key that has the number, No adds a second key with the same number, and
    // Cancel fails the apply and changes nothing.
    const struct
    {
        TMsgBoxResult nAnswer;
        bool fApplied;
        int nKeys;
    } cases[] = {{TMsgBoxResult::Yes, true, 1}, {TMsgBoxResult::No, true, 2}, {TMsgBoxResult::Cancel, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.nAnswer));
        // Each case starts again from one simple key in cell 0.
        m_pCtrI->ClearKeys();
        Key(0x112233445566ull, 0);
        TfmCtrKeyDlg& dlg = Open(true);
        dlg.NumEntry().Hlpr().SetNum(TKeyNum(0x112233445566ull));
        // A type other than the old key's, so that a rewritten key can be told from an untouched
        // one.
        dlg.rgKeyType->SetItemIndex(1);
        SetNextAnswer(c.nAnswer);
        EXPECT_EQ(dlg.Apply(), c.fApplied);
        // No answer is left over, so the question was really asked.
        EXPECT_EQ(PendingAnswers(), 0);
        EXPECT_TRUE(AskedTexts().last().contains(QStringLiteral("already exists. Rewrite?")))
            << AskedTexts().last().toStdString();
        EXPECT_EQ(KeyCount(), c.nKeys);
        EXPECT_EQ(At(0)->m_nKeyType, c.nAnswer == TMsgBoxResult::Yes ? TKeyType::ktBlocking : TKeyType::ktSimple);
        // The dialog goes before the next round clears the keys it was opened over.
        m_pDlg.reset();
    }
}

TEST_F(CtrKeyDlgTest, ThreeKeysAtOnceGetOnlyTheAttributesSet)
{
    Ctr({TCtrFlag::ctrfTwoBanks});
    // Three types and three entry cells; a and c also have exit cells, b has none. Each difference
    // should show in the dialog as a mixed state.
    TDKey* a = Key(0x101, 0, 0, TKeyType::ktSimple);
    TDKey* b = Key(0x102, 1, -2, TKeyType::ktBlocking);
    TDKey* c = Key(0x103, 2, 2, TKeyType::ktMaster);
    // Only the access is named in the mask, so b stays in its cell. 0x05 allows two of the seven
    // time zones, where a and c have "ever".
    m_pCtrI->SetKeyBankParams(b, 0, ckmAccess, 1, false, 0x05);
    Select({a, b, c});
    TfmCtrKeyDlg& dlg = Open(false);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Key properties (3 pcs.)"));
    EXPECT_EQ(dlg.rgKeyType->ItemIndex(), -1) << "the types differ";
    EXPECT_TRUE(dlg.edtNum->isReadOnly());
    EXPECT_EQ(dlg.chkOutEnabled->checkState(), Qt::PartiallyChecked) << "b has no exit entry";
    EXPECT_FALSE(dlg.roAccessEver->isChecked() || dlg.roAccessSchedule->isChecked()) << "the access differs";
    EXPECT_TRUE(dlg.chkName->isVisibleTo(&dlg) == false) << "all three have no holder";
    // A three-state box goes from clear to partly checked to checked, so one or two clicks are
    // needed, depending on where it starts.
    dlg.chkFunctional->click();
    if (dlg.chkFunctional->checkState() == Qt::PartiallyChecked)
        dlg.chkFunctional->click();
    ASSERT_EQ(dlg.chkFunctional->checkState(), Qt::Checked);
    // The exit entry ticked: only the key without one gets a waiting cell.
    dlg.chkOutEnabled->setCheckState(Qt::Checked);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(a->m_nKeyType, TKeyType::ktSimple);
    EXPECT_EQ(b->m_nKeyType, TKeyType::ktBlocking);
    EXPECT_EQ(c->m_nKeyType, TKeyType::ktMaster);
    for (TDKey* p : {a, b, c}) {
        EXPECT_TRUE(p->Functional());
        EXPECT_EQ(p->m_rKeyNum.GetLength(), 6) << "numbers kept";
    }
    // The number box cannot be edited for several keys, and the apply must not write one number
    // into all of them.
    EXPECT_EQ(a->m_rKeyNum.GetAsUInt64(), 0x101u);
    EXPECT_EQ(b->m_aBanks[0].m_nAccess, 0x05) << "access left alone";
    EXPECT_EQ(a->m_aBanks[1].m_nCell, 0);
    EXPECT_EQ(c->m_aBanks[1].m_nCell, 2);
    // A cell of -1 means waiting for a free one and -2 means no exit entry, so either -1 or a real
    // cell is right here.
    EXPECT_GE(b->m_aBanks[1].m_nCell, -1) << "b waits for (or got) an exit cell";
    EXPECT_NE(b->m_aBanks[1].m_nCell, -2);
}

TEST_F(CtrKeyDlgTest, EntryAndExitCellsAndAccess)
{
    Ctr({TCtrFlag::ctrfTwoBanks});
    // Takes cell 0 in both banks. The first free exit cell would be 1, so a 5 in the dialog can
    // only come from the preset.
    Key(0x201, 0, 0);
    // A free exit cell chosen on the page: the entry cell is the first free one.
    TfmCtrKeyDlg& dlg = Open(true, nullptr, [](TCtrKeyDlgData& AData) { AData.PresetCellOut(5); });
    EXPECT_EQ(dlg.grInOut->title(), QStringLiteral("In"));
    EXPECT_TRUE(dlg.grOut->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.edtCell->value(), 1);
    EXPECT_EQ(dlg.edtCellOut->value(), 5);
    dlg.NumEntry().Hlpr().SetNum(TKeyNum(0x202));
    // "on schedule" with no zone ticked allows all seven.
    dlg.roAccessSchedule->click();
    for (int i = 0; i < dlg.cbTZs->count(); ++i)
        dlg.cbTZs->item(i)->setCheckState(Qt::Unchecked);
    // The exit entry given up.
    dlg.chkOutEnabled->setCheckState(Qt::Unchecked);
    dlg.chkBlocked->click();
    ASSERT_TRUE(dlg.Apply());
    TDKey* p = dlg.Data().m_pNewKey;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_aBanks[0].m_nCell, 1);
    // 127 is 0x7F, one bit for each of the seven zones. It differs from 255, which means "ever"
    // without a schedule.
    EXPECT_EQ(p->m_aBanks[0].m_nAccess, 127);
    EXPECT_TRUE(p->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(p->m_aBanks[1].m_nCell, -2);
    EXPECT_EQ(dlg.cbTZs->count(), 7);
    EXPECT_TRUE(dlg.cbTZs->item(0)->text().startsWith(QStringLiteral("1  "))) << dlg.cbTZs->item(0)->text().toStdString();
}

TEST_F(CtrKeyDlgTest, ShortAndDualAreNeverBothOn)
{
    Ctr();
    TfmCtrKeyDlg& dlg = Open(true);
    // Each box is ticked while the other is on, to see the other go off. The second number box
    // comes and goes with the dual one.
    dlg.chkShortNumber->click();
    ASSERT_TRUE(dlg.chkShortNumber->isChecked());
    dlg.chkDual->click();
    EXPECT_TRUE(dlg.chkDual->isChecked());
    EXPECT_FALSE(dlg.chkShortNumber->isChecked());
    EXPECT_TRUE(dlg.edtNum2->isVisibleTo(&dlg));
    dlg.chkShortNumber->click();
    EXPECT_TRUE(dlg.chkShortNumber->isChecked());
    EXPECT_FALSE(dlg.chkDual->isChecked());
    EXPECT_FALSE(dlg.edtNum2->isVisibleTo(&dlg));
    // A number with a high part while short is on: the question, declined, fails the apply.
    dlg.NumEntry().Hlpr().SetNum(TKeyNum(0x123456ABCDEFull));
    // A short number keeps the low three bytes, ABCDEF, and would lose 123456; that loss is what
    // the host is asked about.
    m_oHost.m_aAnswers = {false};
    EXPECT_FALSE(dlg.Apply());
    ASSERT_EQ(m_oHost.m_aAsked.size(), 1u);
    EXPECT_EQ(m_oHost.m_aAsked[0].second, TConfirmFlag::cfShortenKeyNum);
    EXPECT_EQ(KeyCount(), 0);
    // Applied again with no new answer set, it goes through, and the key is stored with three
    // bytes. The declined attempt had added nothing.
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(At(0)->m_rKeyNum.GetLength(), 3);
    EXPECT_EQ(At(0)->m_rKeyNum.GetAsUInt64(), 0xABCDEFu);
}

TEST_F(CtrKeyDlgTest, ADeskReaderCardOfFourBytesIsTakenAsSix)
{
    Ctr();
    TestReader reader;
    const uint8_t uid[] = {0x04, 0xA1, 0xB2, 0xC3};
    reader.m_rCard.SetUID(uid, 4);
    g_pAppSettings->m_sDeskReader = QStringLiteral("<auto>");
    TfmCtrKeyDlg& dlg = Open(true, &reader);
    EXPECT_FALSE(dlg.PmInsertCard(reader.m_rCard)) << "not while the box is clear";
    // Ticking the box takes the reader's last card at once, without waiting for a new one, and its
    // 4 bytes become a number of 6.
    dlg.chkQ5USB->click();
    ASSERT_TRUE(dlg.chkQ5USB->isChecked());
    EXPECT_EQ(g_pAppSettings->m_nDeskRdInput, 1);
    EXPECT_EQ(dlg.NumEntry().Hlpr().GetNum().GetLength(), 6);
    // A different card of 5 bytes, so the stored number cannot be the one left from the first
    // card.
    const uint8_t other[] = {0x04, 0xA1, 0xB2, 0xC4, 0x05};
    TCardNum card;
    card.SetUID(other, 5);
    EXPECT_TRUE(dlg.PmInsertCard(card));
    ASSERT_TRUE(dlg.Apply());
    // The expected number is built from the card in the same way, by setting its length to 6.
    TKeyNum expected(card);
    expected.SetLength(6);
    EXPECT_EQ(At(0)->m_rKeyNum, expected);
    dlg.reject();
    EXPECT_EQ(g_pAppSettings->m_nDeskRdInput, 0) << "the wish ends with the dialog";
}

TEST_F(CtrKeyDlgTest, TheControllerRemembersTheFormatOfItsLastEntry)
{
    Ctr();
    TfmCtrKeyDlg& dlg = Open(true);
    dlg.chkDual->click();
    ASSERT_TRUE(dlg.NumEntry().Dual());
    // The format is remembered when the dialog closes, even though no key was applied.
    dlg.reject();
    EXPECT_TRUE(m_pCtrI->m_nKeyNumFlags.Contains(TKeyNumFlag::knfDual));
    // A single entry keeps the parts' keypad-code choice for the next dual one.
    m_pDlg.reset();
    TfmCtrKeyDlg& again = Open(true);
    // Closed untouched, this dialog held a single number, which clears the dual flag in the
    // record.
    again.reject();
    EXPECT_FALSE(m_pCtrI->m_nKeyNumFlags.Contains(TKeyNumFlag::knfDual));
    // The keypad-code flag of the first part is set exactly when that part has no format object.
    EXPECT_EQ(m_pCtrI->m_nKeyNumFlags.Contains(TKeyNumFlag::knfKeybCode1), again.NumEntry().DualFmt1() == nullptr);
}

TEST_F(CtrKeyDlgTest, TheKeysPageEditsDescriptionsAndFlagsInCellsButNotEmptyCells)
{
    Ctr({}, 8, true);
    TDKey* key = Key(0xABCDEF, 0);
    // The tab is given a size and shown, because cell editing and the click below work on the
    // laid-out list.
    m_pTab->resize(900, 400);
    m_pTab->show();
    auto* page = qobject_cast<TfmCtrKeysPg*>(m_pTab->Pages().Page(int(TCtrPageN::cpKeys)).m_pPage);
    ASSERT_NE(page, nullptr);
    TListView* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 1);
    // Finds a column by its tag, as its position in the list need not match the tag; -1 means it
    // is not in the list.
    const auto column = [&](TCtrKeyColumnId ATag) {
        for (int n = 0; n < list->ColumnCount(); ++n)
            if (list->Column(n).m_nTag == int(ATag))
                return n;
        return -1;
    };
    const int nDesc = column(TCtrKeyColumnId::ckciDescription);
    const int nShort = column(TCtrKeyColumnId::ckciShort);
    ASSERT_GE(nDesc, 0);
    ASSERT_GE(nShort, 0);

    // The description edited in its cell reaches the key's facility key.
    TMyListViewEditor& editor = page->Editor();
    ASSERT_TRUE(editor.TryStartCellEdit(0, nDesc));
    // The value is put in and marked as modified, and then StopCellEdit(true) stores it; further
    // down, false ends an edit without storing.
    editor.SetCellEditValue(QStringLiteral("by the gate"));
    editor.SetEditModified(true);
    editor.StopCellEdit(true);
    ASSERT_NE(m_pCtrI->GetFacKey(key), nullptr);
    EXPECT_EQ(m_pCtrI->GetFacKey(key)->Description(), QStringLiteral("by the gate"));

    // A click on "S" of a 6-byte key whose high part is zero shortens it without a question.
    QRect cell;
    // The number 0xABCDEF fits in three bytes, so shortening loses nothing. That is why the host's
    // list of questions stays empty.
    ASSERT_TRUE(list->GetSubItemRect(0, nShort, TDisplayCode::drBounds, cell));
    EXPECT_TRUE(page->CellClicked(cell.center(), Qt::NoModifier));
    EXPECT_EQ(key->m_rKeyNum.GetLength(), 3);
    EXPECT_TRUE(m_oHost.m_aAsked.empty());

    // The cell view: an empty cell has no key whose description could change.
    m_pCtrI->EnableShowCells(true);
    ASSERT_EQ(list->GetItemCount(), 8);
    EXPECT_FALSE(editor.TryStartCellEdit(3, nDesc));
    EXPECT_TRUE(editor.TryStartCellEdit(0, nDesc));
    editor.StopCellEdit(false);
    m_pTab->hide();
}

} // namespace
