// The keys page of a controller tab in the running main window over a real database, offscreen,
// against the device emulator on a pseudo-terminal: "Write all" of 2,000 keys and "Read all" after the
// key memory was emptied bring back the same cells, "Read changed" then asks for nothing, and "Write
// changed" after one change sends only its cell (the emulator's log); a write cut midway leaves only
// the verified rows plain; the bank tabs by mode; Ctrl+A marks every listed key for its bank; CSV
// files made by the record's exporter dropped on the table replace the keys, with Shift add to them;
// the header sorts the key list but not the cells; both quick-search panels stay equal. Key editing
// as a new user meets it: "New..." on a free cell and "Write changed" put the key into the emulator,
// three keys changed at once keep what was not set, "Undo all changes" brings back the saved keys,
// Delete on the "Out" tab frees only exit cells (written empty), keys copied in one controller tab
// paste into another once, and cards from the emulated desk reader become keys in reader mode. Qt's model checker watches the table's model throughout.

#include "main_window/MainWndTestUtil.h"

#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrKeysPg.h"
#include "controller_pages/uCtrKeyDlg.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "main_window/uReaderModeLogic.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/CtrKeyCells.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uUnRadioGroup.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QMimeData>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QUrl>

#include <set>

namespace {

using KeyCol = TCtrKeyColumnId;
using K = TMyActionKind;

class CtrKeysPgTest : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallControllerPages();
    }
    void TearDown() override
    {
        m_pTester.reset();
        SetAppMsgBoxHandler({});
        MainWndFixture::TearDown();
        m_oEmu.Stop();
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
    }
    // The window, the emulator's controller opened in its tab on the keys page, connected (ABeforeConnect
    // runs just before).
    TfmCtrKeysPg* StartOnKeys(const QStringList& AArgs, uint8_t AModelCode = 0x24,
                              const std::function<void()>& ABeforeConnect = {})
    {
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"),
                                 AArgs + QStringList{QStringLiteral("--model-code"), QString::number(AModelCode)}))
            << m_oEmu.Error().toStdString();
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        m_pForm->resize(1000, 600);
        m_pCtrI = NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint(), 16384, AModelCode);
        m_pCtrI->SetCurrPageN(uint8_t(TCtrPageN::cpKeys));
        m_pForm->ConnectPage()->DevWork().OpenCtr(m_pCtrI, false, true, false);
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        m_pTab = tab != nullptr ? qobject_cast<TfmControllerPg*>(tab->GetView()) : nullptr;
        if (m_pTab == nullptr)
            return nullptr;
        if (ABeforeConnect)
            ABeforeConnect();
        m_pTab->DoCtrConnect();
        EXPECT_TRUE(WaitIdle([&] { return m_pTab->IsCtrConnected() && m_pTab->Work().CmdCount() == 0; }))
            << m_oEmu.Log().toStdString();
        auto* page = qobject_cast<TfmCtrKeysPg*>(m_pTab->Pages().Page(int(TCtrPageN::cpKeys)).m_pPage);
        if (page != nullptr)
            m_pTester = std::make_unique<QAbstractItemModelTester>(
                page->List()->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        return page;
    }
    QAction* Action(K AKind) const
    {
        m_pForm->Actions()->UpdateAll();
        return m_pForm->Actions()->Action(AKind);
    }
    // Triggers a window action and waits until the tab's commands are done.
    void Run(K AKind)
    {
        QAction* a = Action(AKind);
        ASSERT_TRUE(a->isEnabled()) << int(AKind);
        a->trigger();
        ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; })) << m_oEmu.Log().toStdString();
    }
    void AddKeys(int ACount, uint64_t AFirst)
    {
        TCtrUpdateGuard upd(*m_pCtrI);
        for (int k = 0; k < ACount; ++k) {
            TDKey* p = m_pCtrI->m_oCardsDump
                           ->m_oKeys[m_pCtrI->AddKey(TKeyNum(AFirst + uint64_t(k) * 7), TKeyType::ktSimple, 0, 1)];
            const bool fBlocked = k % 7 == 3;
            m_pCtrI->SetKeyBankParams(p, 0, ckmBlocked | ckmAccess, -1, fBlocked, fBlocked || k % 2 ? 255 : 0x0F);
        }
    }
    // Key-bank writes and key-cell reads (bank 0 or 1, from offset 192 on) the emulator has answered.
    qsizetype BankWrites() const
    {
        return m_oEmu.Log().count(QRegularExpression(QStringLiteral("ctr-cmd [35] 0[01]a0")));
    }
    qsizetype KeyReads() const
    {
        return m_oEmu.Log().count(QRegularExpression(QStringLiteral(
            "ctr-cmd [24] 0[01]a0[0-9a-f]{2}(00c[0-9a-f]|00[d-f][0-9a-f]|0[1-9a-f][0-9a-f]{2}|[1-9a-f])")));
    }
    static std::set<uint64_t> Numbers(const TCtrInfo& ACtrI)
    {
        std::set<uint64_t> a;
        for (const auto& p : ACtrI.m_oCardsDump->m_oKeys)
            a.insert(p->m_rKeyNum.GetAsUInt64());
        return a;
    }
    // Drops AFile on the table as a file manager does, holding AModifiers.
    static void DropFile(TListView* AList, const QString& AFile, Qt::KeyboardModifiers AModifiers)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(AFile)});
        const QPointF pt(AList->viewport()->rect().center());
        QDragEnterEvent enter(pt.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, AModifiers);
        QCoreApplication::sendEvent(AList->viewport(), &enter);
        QDropEvent drop(pt, Qt::CopyAction, &data, Qt::LeftButton, AModifiers);
        QCoreApplication::sendEvent(AList->viewport(), &drop);
    }

    // Selects the rows ARows of the table alone.
    static void SelectRows(TListView* AList, std::initializer_list<int> ARows)
    {
        AList->clearSelection();
        for (int n : ARows)
            AList->selectionModel()->select(AList->model()->index(n, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    int MessagesWith(const QString& AText) const
    {
        int n = 0;
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            n += m.m_sText == AText ? 1 : 0;
        return n;
    }
    // The emulator's write of one cell of a bank (its offset in the bank).
    bool CellWritten(int ABank, int ACell) const
    {
        return m_oEmu.Log().contains(
            QStringLiteral("0%1a008%2").arg(ABank).arg(192 + 8 * ACell, 4, 16, QLatin1Char('0')));
    }

    TEmuProcess m_oEmu;
    TCtrInfo* m_pCtrI = nullptr;
    TfmControllerPg* m_pTab = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

TEST_F(CtrKeysPgTest, TwoThousandKeysWrittenReadBackAndOnlyWhatChangedTravels)
{
    TfmCtrKeysPg* page = StartOnKeys({});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_pTab->CurrPageN(), int(TCtrPageN::cpKeys));
    AddKeys(2000, 0x300000);
    EXPECT_EQ(page->List()->GetItemCount(), 2000);

    // "Write all" gives every key a cell and writes it.
    Run(K::maCtrWrite);
    EXPECT_TRUE(m_pCtrI->m_fCardsSync) << m_oEmu.Log().toStdString();
    const TCellMap mWritten = CellKeys(*m_pCtrI);
    ASSERT_EQ(mWritten.size(), 2000u);
    EXPECT_FALSE(page->KeyViewData().Item(1999).m_fChanged);
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_keys_page"));

    // Emptied and read back: the same numbers, cells, access and blocking.
    m_pCtrI->ClearKeys();
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    Run(K::maCtrRead);
    EXPECT_EQ(CellKeys(*m_pCtrI), mWritten);
    EXPECT_EQ(page->List()->GetItemCount(), 2000);
    EXPECT_TRUE(m_pCtrI->m_fCardsSync);

    // Everything in step: "Read changed" asks for no cell.
    const qsizetype nReads = KeyReads();
    Action(K::maCtrReadChanges)->trigger();
    EXPECT_EQ(m_pTab->Work().CmdCount(), 0);
    // A read would have started at once; a moment of the event loop lets anything queued reach the emulator
    // (waiting out the whole wait budget here held a loaded machine's shard for two minutes).
    QTest::qWait(500);
    EXPECT_EQ(KeyReads(), nReads);

    // One key changes: its row turns bold, and "Write changed" sends its cell alone.
    TDKey* pKey = m_pCtrI->GetKeyByNum(TKeyNum(0x300000ull + 7 * 1234), true, 0);
    ASSERT_NE(pKey, nullptr);
    const int nCell = pKey->m_aBanks[0].m_nCell;
    m_pCtrI->SetKeyBankParams(pKey, 0, ckmAccess, nCell, false, 0x03);
    const int nRow = page->KeyViewData().FindItemByKey(pKey);
    ASSERT_GE(nRow, 0);
    EXPECT_TRUE(page->KeyViewData().Item(nRow).m_fChanged);
    const qsizetype nWrites = BankWrites();
    Run(K::maCtrWriteChanges);
    EXPECT_EQ(BankWrites(), nWrites + 1) << m_oEmu.Log().toStdString();
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("00a008%1").arg(192 + 8 * nCell, 4, 16, QLatin1Char('0'))));
    EXPECT_FALSE(page->KeyViewData().Item(page->KeyViewData().FindItemByKey(pKey)).m_fChanged);
}

TEST_F(CtrKeysPgTest, AWriteCutMidwayLeavesOnlyTheVerifiedRowsPlain)
{
    TfmCtrKeysPg* page = StartOnKeys(
        {QStringLiteral("--keys"), QStringLiteral("20"), QStringLiteral("--cut-after-writes"), QStringLiteral("2")});
    ASSERT_NE(page, nullptr);
    page->PageAction(TCtrKeysPgAction::ckaReadAll)->trigger();
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0 && m_pCtrI->m_fCardsSync; }))
        << m_oEmu.Log().toStdString();
    ASSERT_EQ(page->List()->GetItemCount(), 20);
    AddKeys(200, 0x610000);
    ASSERT_TRUE(page->PageAction(TCtrKeysPgAction::ckaWriteChanged)->isEnabled());
    page->PageAction(TCtrKeysPgAction::ckaWriteChanged)->trigger();
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; })) << m_oEmu.Log().toStdString();
    ASSERT_TRUE(m_oEmu.Log().contains(QStringLiteral("line cut after bank write")));

    // Each row is drawn bold exactly while its key's cell is not verified.
    TListView* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 220);
    int nPlain = 0;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        TDKey* pKey = page->KeyViewData().GetKey(i);
        const int32_t nCell = pKey->m_aBanks[0].m_nCell;
        const bool fVerified = nCell >= 0 && m_pCtrI->GetKeyCellSyncFlag(0, nCell);
        TListCanvas canvas;
        canvas.Font = list->font();
        list->OnDrawItem(list, list->FetchRow(i), QRect(), {}, canvas);
        EXPECT_EQ(canvas.Font.bold(), !fVerified) << i;
        nPlain += fVerified ? 1 : 0;
    }
    EXPECT_EQ(nPlain, 20) << "the keys read before stay in step, none of the cut write counts as written";
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_keys_write_cut_rows"));
}

TEST_F(CtrKeysPgTest, BankTabsAndCtrlAMarksEveryListedKeyForItsBank)
{
    TfmCtrKeysPg* page = StartOnKeys({QStringLiteral("--two-banks")}, 0x2F);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(m_pCtrI->OutKeyMode());
    QTabBar* tabs = page->BankTabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("In && Out"));
    {
        TCtrUpdateGuard upd(*m_pCtrI);
        for (int k = 0; k < 5; ++k) {
            TDKey* p =
                m_pCtrI->m_oCardsDump->m_oKeys[m_pCtrI->AddKey(TKeyNum(0x700 + uint64_t(k)), TKeyType::ktSimple, 0, 1)];
            m_pCtrI->SetKeyBankParams(p, 0, ckmCell, k, false, 255);
            m_pCtrI->SetKeyBankParams(p, 1, ckmCellOut, k < 2 ? k : -2, false, 255);
        }
    }
    const auto marks = [&] {
        std::vector<uint32_t> a;
        for (const auto& p : m_pCtrI->m_oCardsDump->m_oKeys)
            a.push_back(p->m_nFlags & (dkmSelected | dkmSelectedOut));
        return a;
    };
    const uint32_t both = dkmSelected | dkmSelectedOut;
    TListView* list = page->List();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(marks(), (std::vector<uint32_t>{both, both, both, both, both})) << "both banks' list";
    EXPECT_EQ(Action(K::maEditChange)->isEnabled(), true) << "keys are selected";

    // "Out": only the keys with an exit cell are listed, and they take the exit mark.
    list->clearSelection();
    tabs->setCurrentIndex(2);
    EXPECT_EQ(page->KeyViewData().Bank(), 1);
    EXPECT_EQ(list->GetItemCount(), 2);
    Action(K::maSelectAll)->trigger();
    EXPECT_EQ(marks(), (std::vector<uint32_t>{dkmSelectedOut, dkmSelectedOut, 0, 0, 0}));
    const auto available = [](KeyCol ACol) {
        return g_pAppSettings->m_aTables[TMyTableId::mtiCtrKeys].m_aColumns[size_t(ACol) - 1].GetAvailable();
    };
    EXPECT_TRUE(available(KeyCol::ckciCellOut));
    EXPECT_FALSE(available(KeyCol::ckciCell)) << "the entry bank's cell is not the exit tab's";

    // The controller turns joined: the exit tabs go and both banks show.
    m_pCtrI->SetDeviceInfo(3, {TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin}, 0, 0, m_pCtrI->m_nBankSize,
                           TPassPointType::pptUndef, TCtrMode::cmNormal, nullptr);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(page->KeyViewData().Bank(), -1);
    EXPECT_FALSE(available(KeyCol::ckciCellOut));
    EXPECT_TRUE(available(KeyCol::ckciBank));
}

TEST_F(CtrKeysPgTest, DroppedCsvFilesReplaceTheKeysAndWithShiftAddToThem)
{
    TfmCtrKeysPg* page = StartOnKeys({});
    ASSERT_NE(page, nullptr);
    QTemporaryDir files;
    const std::vector<KeyCol> aCols{KeyCol::ckciNumber, KeyCol::ckciAccess};
    const auto exported = [&](const QString& AName, std::initializer_list<uint64_t> ANums) {
        m_pCtrI->ClearKeys();
        for (uint64_t n : ANums)
            m_pCtrI->AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 1);
        m_pCtrI->ExportKeysToCsv(files.filePath(AName), aCols);
        return files.filePath(AName);
    };
    const QString first = exported(QStringLiteral("first.csv"), {0x801, 0x802});
    const QString second = exported(QStringLiteral("second.csv"), {0x901});
    m_pCtrI->ClearKeys();
    m_pCtrI->AddKey(TKeyNum(0x999), TKeyType::ktSimple, 0, 1);

    DropFile(page->List(), first, Qt::NoModifier);
    EXPECT_EQ(Numbers(*m_pCtrI), (std::set<uint64_t>{0x801, 0x802}));
    DropFile(page->List(), second, Qt::ShiftModifier);
    EXPECT_EQ(Numbers(*m_pCtrI), (std::set<uint64_t>{0x801, 0x802, 0x901}));
    EXPECT_EQ(page->List()->GetItemCount(), 3);

    // A file no importer reads is skipped and told.
    SetNextAnswer(TMsgBoxResult::Ok);
    const QString notes = files.filePath(QStringLiteral("notes.txt"));
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("notes");
    f.close();
    DropFile(page->List(), notes, Qt::NoModifier);
    ASSERT_FALSE(AskedTexts().isEmpty());
    EXPECT_TRUE(AskedTexts().last().contains(QStringLiteral("notes.txt"))) << AskedTexts().last().toStdString();
    EXPECT_EQ(Numbers(*m_pCtrI).size(), 3u);
}

TEST_F(CtrKeysPgTest, HeaderSortsTheKeyListButNotTheCellsAndSearchPanelsStayEqual)
{
    // The key tool bar gets a quick-search panel of its own.
    TMyTool search;
    search.m_nType = TMyToolType::mtQuickSearch;
    TfmCtrKeysPg* page = StartOnKeys({});
    ASSERT_NE(page, nullptr);
    TMyToolbarSettings s = g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiCtrKeys];
    s.m_aItems.push_back(search);
    s.m_nSearchPanMin = 120;
    s.m_nSearchPanMax = 300;
    g_pAppSettings->SetToolbarSettings(TMyToolbarId::mtbiCtrKeys, s);
    AddKeys(3, 0x1000);
    TListView* list = page->List();
    TAppVarValue value;
    EXPECT_FALSE(page->TryGetMainVarValue(TAppVarKind{}, value)) << "no focused row";

    // Header clicks: ascending, then descending.
    int nKeyCol = -1;
    for (int n = 0; n < list->ColumnCount(); ++n)
        if (list->Column(list->GetColumnOrder(n)).m_nTag == int(KeyCol::ckciNumber))
            nKeyCol = n;
    ASSERT_GE(nKeyCol, 0);
    ASSERT_TRUE(list->OnColumnClick);
    list->OnColumnClick(list, nKeyCol);
    EXPECT_EQ(m_pCtrI->m_oCardsDump->m_nKeySort, int(KeyCol::ckciNumber));
    list->OnColumnClick(list, nKeyCol);
    EXPECT_EQ(m_pCtrI->m_oCardsDump->m_nKeySort, -int(KeyCol::ckciNumber));
    EXPECT_EQ(page->KeyViewData().GetKey(0)->m_rKeyNum.GetAsUInt64(), 0x1000u + 14);
    // The cell view takes header clicks away; the key list gives them back.
    Action(K::maKeyCells)->trigger();
    EXPECT_TRUE(m_pCtrI->ShowCells());
    EXPECT_TRUE(Action(K::maKeyCells)->isChecked());
    EXPECT_FALSE(list->OnColumnClick);
    EXPECT_EQ(list->GetItemCount(), m_pCtrI->MaxBankKeys());
    page->PageAction(TCtrKeysPgAction::ckaShowCells)->trigger();
    EXPECT_FALSE(m_pCtrI->ShowCells());
    EXPECT_TRUE(list->OnColumnClick);

    // The page's panel and the window's: a text typed in one shows in the other and filters the rows.
    TQuickSearchPanel* own = page->ToolBarHlpr().SearchPanel();
    TQuickSearchPanel* main = m_pForm->PageHost().MainSearchPanel();
    ASSERT_NE(own, nullptr);
    const QString sNum = TKeyNum(0x1000u + 7).FormatNumDef(m_pCtrI->m_pKeyViewFmt, QString());
    own->SetSearchText(sNum);
    own->OnEditChange(own);
    EXPECT_EQ(page->KeyViewData().SearchText(), sNum);
    EXPECT_EQ(list->GetItemCount(), 1);
    if (main != nullptr) {
        EXPECT_EQ(main->SearchText(), sNum);
        main->SetSearchText(QString());
        main->OnEditChange(main);
        EXPECT_EQ(own->SearchText(), QString());
        EXPECT_EQ(list->GetItemCount(), 3);
    }
}

TEST_F(CtrKeysPgTest, ANewKeyInAFreeCellIsWrittenAndThreeKeysChangeAtOnce)
{
    TfmCtrKeysPg* page = StartOnKeys({});
    ASSERT_NE(page, nullptr);
    {
        TCtrUpdateGuard upd(*m_pCtrI);
        const TKeyType aTypes[] = {TKeyType::ktSimple, TKeyType::ktBlocking, TKeyType::ktMaster};
        for (int k = 0; k < 3; ++k)
            m_pCtrI->AddKey(TKeyNum(0x510000ull + uint64_t(k)), aTypes[k], 0, 1);
    }
    Run(K::maCtrWrite);
    ASSERT_TRUE(m_pCtrI->m_fCardsSync) << m_oEmu.Log().toStdString();
    m_pCtrI->SaveCardsDump();

    // The cell view: "New..." on the free cell 7 makes the key there.
    Action(K::maKeyCells)->trigger();
    TListView* list = page->List();
    list->setFocus();
    list->SetItemIndex(7);
    ASSERT_EQ(page->KeyViewData().GetKey(7), nullptr);
    QString sCaption;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmCtrKeyDlg&>(AForm);
        sCaption = dlg.windowTitle();
        dlg.NumEntry().Hlpr().SetNum(TKeyNum(0xABCDEF012345ull));
        dlg.edtLastName->setText(QStringLiteral("Novak"));
        KeepScreenshot(&dlg, QStringLiteral("controller_key_dialog_new"));
        dlg.btnOk->click();
        return dlg.result();
    });
    ASSERT_TRUE(page->PageAction(TCtrKeysPgAction::ckaNew)->isEnabled());
    page->PageAction(TCtrKeysPgAction::ckaNew)->trigger();
    EXPECT_EQ(sCaption, QStringLiteral("Key properties"));
    TDKey* pNew = m_pCtrI->GetKeyByNum(TKeyNum(0xABCDEF012345ull), true, 0);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->m_aBanks[0].m_nCell, 7) << "the cell chosen in the table";
    EXPECT_TRUE(page->KeyViewData().Item(7).m_fChanged);
    const qsizetype nWrites = BankWrites();
    Run(K::maCtrWriteChanges);
    EXPECT_EQ(BankWrites(), nWrites + 1) << m_oEmu.Log().toStdString();
    EXPECT_TRUE(CellWritten(0, 7)) << m_oEmu.Log().toStdString();
    EXPECT_FALSE(page->KeyViewData().Item(7).m_fChanged);
    m_pCtrI->SaveCardsDump();

    // Back to the key list: the first three keys changed at once.
    Action(K::maKeyCells)->trigger();
    m_pCtrI->m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, dkmSelected | dkmSelectedOut);
    SelectRows(list, {0, 1, 2});
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = static_cast<TfmCtrKeyDlg&>(AForm);
        sCaption = dlg.windowTitle();
        EXPECT_EQ(dlg.rgKeyType->ItemIndex(), -1);
        dlg.chkFunctional->click();
        KeepScreenshot(&dlg, QStringLiteral("controller_key_dialog_three_keys"));
        dlg.btnOk->click();
        return dlg.result();
    });
    page->PageAction(TCtrKeysPgAction::ckaChange)->trigger();
    EXPECT_EQ(sCaption, QStringLiteral("Key properties (3 pcs.)"));
    const TKeyType aTypes[] = {TKeyType::ktSimple, TKeyType::ktBlocking, TKeyType::ktMaster};
    for (int k = 0; k < 3; ++k) {
        TDKey* p = m_pCtrI->GetKeyByNum(TKeyNum(0x510000ull + uint64_t(k)), true, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->Functional()) << k;
        EXPECT_EQ(p->m_nKeyType, aTypes[k]) << "differing types stay";
    }
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_keys_three_changed"));

    // "Undo all changes" brings back the keys as saved.
    ASSERT_TRUE(page->PageAction(TCtrKeysPgAction::ckaUndoAll)->isEnabled());
    page->PageAction(TCtrKeysPgAction::ckaUndoAll)->trigger();
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE(m_pCtrI->GetKeyByNum(TKeyNum(0x510000ull + uint64_t(k)), true, 0)->Functional()) << k;
    EXPECT_NE(m_pCtrI->GetKeyByNum(TKeyNum(0xABCDEF012345ull), true, 0), nullptr) << "saved after its write";
    EXPECT_FALSE(page->PageAction(TCtrKeysPgAction::ckaUndoAll)->isEnabled());
}

TEST_F(CtrKeysPgTest, DeleteOnTheOutTabFreesOnlyExitCellsWhichAreWrittenEmpty)
{
    TfmCtrKeysPg* page = StartOnKeys({QStringLiteral("--two-banks")}, 0x2F);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(m_pCtrI->OutKeyMode());
    {
        TCtrUpdateGuard upd(*m_pCtrI);
        for (int k = 0; k < 3; ++k) {
            TDKey* p =
                m_pCtrI->m_oCardsDump->m_oKeys[m_pCtrI->AddKey(TKeyNum(0x620 + uint64_t(k)), TKeyType::ktSimple, 0, 1)];
            m_pCtrI->SetKeyBankParams(p, 0, ckmCell, k, false, 255);
            m_pCtrI->SetKeyBankParams(p, 1, ckmCellOut, k, false, 255);
        }
    }
    Run(K::maCtrWrite);
    ASSERT_TRUE(m_pCtrI->m_fCardsSync) << m_oEmu.Log().toStdString();
    page->BankTabs()->setCurrentIndex(2);
    SelectRows(page->List(), {1});
    EXPECT_TRUE(page->DoDeleteItem(true));
    TDKey* p = m_pCtrI->GetKeyByNum(TKeyNum(0x621), true, 0);
    ASSERT_NE(p, nullptr) << "the key stays";
    EXPECT_EQ(p->m_aBanks[0].m_nCell, 1);
    EXPECT_EQ(p->m_aBanks[1].m_nCell, -2);
    EXPECT_EQ(page->List()->GetItemCount(), 2);
    const qsizetype nWrites = BankWrites();
    Run(K::maCtrWriteChanges);
    EXPECT_EQ(BankWrites(), nWrites + 1) << m_oEmu.Log().toStdString();
    EXPECT_TRUE(CellWritten(1, 1)) << m_oEmu.Log().toStdString();
    // Read back: the controller's exit cell 1 is empty, its entry cell still holds the key.
    Run(K::maCtrRead);
    EXPECT_EQ(m_pCtrI->GetKeyByCell(1, 1), nullptr);
    ASSERT_NE(m_pCtrI->GetKeyByCell(0, 1), nullptr);
    EXPECT_EQ(m_pCtrI->GetKeyByCell(0, 1)->m_rKeyNum.GetAsUInt64(), 0x621u);
}

TEST_F(CtrKeysPgTest, KeysCopiedInOneTabPasteIntoAnotherOnce)
{
    TfmCtrKeysPg* page = StartOnKeys({});
    ASSERT_NE(page, nullptr);
    AddKeys(4, 0x730000);
    page->List()->setFocus();
    Action(K::maSelectAll)->trigger();
    ASSERT_TRUE(Action(K::maEditCopy)->isEnabled());
    Action(K::maEditCopy)->trigger();

    // A second controller on the same bus, in a tab of its own, on its keys page.
    TCtrInfo* second = g_pDbDoc->NewCtrInfo(MakeCtrId(0x24, 0x4321, 4), 4, 16384, {}, 0, 0, TPassPointType::pptUndef,
                                            false, m_pCtrI->m_pPort, QStringLiteral("Back door"), QString());
    second->SetCurrPageN(uint8_t(TCtrPageN::cpKeys));
    m_pForm->ConnectPage()->DevWork().OpenCtr(second, false, true, false);
    auto* tab2 = qobject_cast<TfmControllerPg*>(m_pForm->DocTabs()->CurrTabData()->GetView());
    ASSERT_NE(tab2, nullptr);
    ASSERT_NE(tab2, m_pTab);
    auto* page2 = qobject_cast<TfmCtrKeysPg*>(tab2->Pages().Page(int(TCtrPageN::cpKeys)).m_pPage);
    ASSERT_NE(page2, nullptr);
    ASSERT_TRUE(Action(K::maEditPaste)->isEnabled());
    Action(K::maEditPaste)->trigger();
    EXPECT_EQ(Numbers(*second), Numbers(*m_pCtrI));
    EXPECT_EQ(page2->List()->GetItemCount(), 4);
    Action(K::maEditPaste)->trigger();
    EXPECT_EQ(second->m_oCardsDump->m_oKeys.Count(), 4) << "pasted again: nothing added";
}

TEST_F(CtrKeysPgTest, CardsOfTheDeskReaderBecomeKeys)
{
    TEmuProcess reader;
    ASSERT_TRUE(reader.Start(QStringLiteral("deskreader"),
                             {QStringLiteral("--rd-code"), QStringLiteral("0x811"), QStringLiteral("--rd-proto"),
                              QStringLiteral("mif"), QStringLiteral("--rd-uid"), QStringLiteral("04A1B2C3")}))
        << reader.Error().toStdString();
    TfmCtrKeysPg* page = StartOnKeys({});
    ASSERT_NE(page, nullptr);

    // The desk reader: a 4-byte card is stored as 6 bytes.
    TAppSettings& s = *g_pAppSettings;
    s.m_fReaderModeOn = false;
    s.SetKeySource(TKeySourceType::ksAuto);
    ChooseDeskReader(s, TPortType::ptComPort, reader.Endpoint());
    m_pForm->Actions()->Action(TMyActionKind::maRdModeAdd)->trigger();
    ASSERT_TRUE(s.m_fReaderModeOn);
    ASSERT_TRUE(WaitIdle([&] { return m_pCtrI->m_oCardsDump->m_oKeys.Count() == 1; })) << reader.Log().toStdString();
    TDKey* key = m_pCtrI->m_oCardsDump->m_oKeys[0];
    EXPECT_EQ(key->m_rKeyNum.GetLength(), 6);
    EXPECT_EQ(key->m_rKeyNum.ToHexHL(), QStringLiteral("0000C3B2A104"));
    const QString sNum = key->m_rKeyNum.FormatNumDef(m_pCtrI->m_pKeyViewFmt, QString());
    EXPECT_EQ(MessagesWith(QStringLiteral("The key \"%1\" has been added.").arg(sNum)), 1);
    EXPECT_EQ(page->FocusKey(), key);
    s.m_fReaderModeOn = false;
}

} // namespace
