// The connection page: in the running main window on a document of three converters, five ports and
// two thousand controllers in groups (the first tab, both tables, column layouts across a restart),
// and on its own over a document file (the controller table's states, the current table, sorting by
// a header click, settings changes, application variables of the focused row).

#include "main_window/connection_page/ConnectPg.h"

#include "ConnDocTestUtil.h"
#include "MainWndTestUtil.h"
#include "app/uAppVars.h"
#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "main_window/uDocTabHost.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uTableCtrl.h"

#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives null both when the form has no connection tab and when the tab's view is of another class,
// so callers assert the result before using it.
TfmConnectPg* ConnectPage(TfmMain* AForm)
{
    TDocTabData* pTab = AForm->ConnTab();
    return pTab ? dynamic_cast<TfmConnectPg*>(pTab->GetView()) : nullptr;
}

// 3 converters with 5 ports; 400 controllers a port; 10 groups of 20 members.
void FillLargeDocument()
{
    TDbDoc& doc = *g_pDbDoc;
    // Declared before the transaction and released when the function returns, so the guard spans
    // every addition and also the end of the transaction.
    TDocUpdateGuard upd;
    TDbTransactionPtr pTrans = doc.Db().BeginTransaction();
    std::vector<TCvtPortInfo*> aPorts;
    // Two network converters with two ports each fill aPorts[0] to aPorts[3] in order; the serial
    // port added after the loop becomes aPorts[4].
    for (int c = 0; c < 2; ++c) {
        TCvtInfo* pCvt = doc.Devs().NewCvtInfo(TCvtModel::CvtModelQ814IP, 100 + c, QStringLiteral("Building %1").arg(c + 1),
                                               QString(), false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                               TCvtMode::CvtModeUndef, {TCvtScanDevice::csdNetController},
                                               TCtrScanMethod::ctrsmAuto);
        for (int p = 0; p < 2; ++p)
            aPorts.push_back(doc.Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.%1.%2:1000").arg(c).arg(p),
                                                    -1, false, false, false, -1, pCvt));
    }
    aPorts.push_back(doc.AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyUSB0"), TCvtModel::CvtModelQ814,
                                        -1, false, TCvtFwType::cvtfwUnknown, -1, false));
    std::vector<TCtrInfo*> aCtrs;
    // The index i / 400 runs from 0 to 4, so aPorts must hold all five ports by now. The number i
    // % 250 + 1 stays within 1 to 250 and repeats inside a port: controllers 0 and 250 both get 1.
    // Names are padded to four digits, from "Ctr 0000" to "Ctr 1999", so each is unique.
    for (int i = 0; i < 2000; ++i)
        aCtrs.push_back(doc.NewCtrInfo(MakeCtrId(0x25, 1000 + i, 0), i % 250 + 1, 1024, {}, 0, 0,
                                       TPassPointType::pptUndef, false, aPorts[size_t(i / 400)],
                                       QStringLiteral("Ctr %1").arg(i, 4, 10, QLatin1Char('0')), QString()));
    // Group g takes controllers g * 20 to g * 20 + 19. Together the groups cover controllers 0 to
    // 199, all on the first port, and no controller is in two groups.
    for (int g = 0; g < 10; ++g) {
        TCtrGroup* pGroup = doc.Devs().NewCtrGroup(QStringLiteral("Group %1").arg(g), QString(), false, nullptr, -1);
        for (int k = 0; k < 20; ++k)
            pGroup->AddCtr(aCtrs[size_t(g * 20 + k)]);
    }
    doc.Db().EndTransaction(pTrans, true);
}

} // namespace

TEST_F(MainWndFixture, TheConnectionPageListsALargeDocumentAndKeepsItsLayoutsAcrossARestart)
{
    StartAndOpen();
    g_pAppSettings->m_nCtrTableState = TCtrTableState::ctsNormal;
    TfmConnectPg* pPage = ConnectPage(m_pForm.get());
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabConnect), 0);
    EXPECT_TRUE(m_pForm->TabBar()->TabPinned(0));
    EXPECT_EQ(m_pForm->ConnTab()->m_pTab->Hint(), QStringLiteral("Connection"));
    pPage->UpdateTableState();
    FillLargeDocument();
    // The default device filter hides the ports of converters in the advanced mode: 3 converters and
    // their 2,000 controllers; the controller table lists the 10 groups with their 200 members, then all.
    ASSERT_TRUE(WaitIdle([&] { return pPage->lvDevices()->GetItemCount() == 2003; }));
    // A grouped controller is listed twice, once under its group and once in the full list, which
    // makes 2210 rows.
    EXPECT_EQ(pPage->lvCtrs()->GetItemCount(), 10 + 200 + 2000);
    EXPECT_EQ(pPage->lvDevices()->FetchRow(0).Caption, QStringLiteral("Building 1"));
    EXPECT_EQ(pPage->lvCtrs()->FetchRow(0).Caption, QStringLiteral("Group 0"));
    // Typing in the main window's quick-search panel narrows both tables.
    TQuickSearchPanel* pSearch = m_pForm->MainToolBarHlpr()->SearchPanel();
    ASSERT_NE(pSearch, nullptr);
    // The typed text is in lower case while the name is "Ctr 1999", so the match has to ignore
    // case. Controller 1999 hangs on aPorts[4], as 1999 / 400 is 4; the device tree keeps it
    // together with its converter, hence two rows.
    QTest::keyClicks(pSearch->Edit(), QStringLiteral("ctr 1999"));
    ASSERT_TRUE(WaitIdle([&] { return pPage->lvDevices()->GetItemCount() == 2; }));
    // The group rows stay although none of their members match; controller 1999 is in no group, so
    // it adds a single row.
    EXPECT_EQ(pPage->lvCtrs()->GetItemCount(), 10 + 1);
    EXPECT_EQ(pPage->CtrViewData().SearchText(), QStringLiteral("ctr 1999"));
    pPage->DevViewData().SetSearchText(QString());
    pPage->CtrViewData().SetSearchText(QString());
    ASSERT_TRUE(WaitIdle([&] { return pPage->isVisible(); }));
    KeepScreenshot(m_pForm.get(), QStringLiteral("connection_page"));

    // The two widths differ from each other so that a layout restored to the wrong table would
    // show up. They must be set before the window closes.
    pPage->lvDevices()->SetColumnWidth(0, 333);
    pPage->lvCtrs()->SetColumnWidth(0, 222);
    ASSERT_TRUE(m_pForm->close());
    // The form goes before AppExitProc, and pPage dangles from here until it is fetched again from
    // the new form.
    m_pForm.reset();
    AppExitProc();

    StartAndOpen();
    pPage = ConnectPage(m_pForm.get());
    ASSERT_NE(pPage, nullptr);
    // FillLargeDocument is not called again, so these rows can only come from what the first run
    // stored.
    ASSERT_TRUE(WaitIdle([&] { return pPage->lvDevices()->GetItemCount() == 2003; }));
    EXPECT_EQ(pPage->lvCtrs()->GetItemCount(), 2210);
    EXPECT_EQ(pPage->lvDevices()->ColumnWidth(0), 333);
    EXPECT_EQ(pPage->lvCtrs()->ColumnWidth(0), 222);
}

namespace {

// Runs the page without a main window, on a small document of one converter, two ports and two
// controllers. Document notifications reach the page through m_oForward, which holds a plain
// pointer to it.
class ConnectPgAlone : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        // Filters are cleared before the page is built so that port rows are listed too. The
        // device rows then start with the converter at 0, "Port #1" at 1 and "Gate" at 2, and the
        // tests rely on these indexes.
        m_oSettings.m_nDevFilterFlags = {};
        m_oSettings.m_nCtrFilterFlags = {};
        m_pNet = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7,
                        {QStringLiteral("10.0.0.1:1000"), QStringLiteral("10.0.0.2:1000")});
        // "Gate" is created before "Annex" so that creation order differs from alphabetical order,
        // which the sorting test needs.
        m_pGate = NewCtr(Port(m_pNet, 0), 1, QStringLiteral("Gate"));
        NewCtr(Port(m_pNet, 1), 2, QStringLiteral("Annex"));
        m_pPage = std::make_unique<TfmConnectPg>();
        m_pPage->resize(600, 400);
        m_pPage->Init({});
        m_pPage->OnTabOpen(false);
        m_oForward.pPage = m_pPage.get();
        // Registered only after the document is filled and the page opened, so the handler
        // forwards just the changes made by the tests.
        m_pDoc->AddNotifyHandler<&TDocToPage<TfmConnectPg>::OnDoc>(&m_oForward);
    }
    void TearDown() override
    {
        // The handler must be removed before the page is destroyed, or a later document
        // notification would go through a dangling pPage.
        m_pDoc->RemoveNotifyHandler(&m_oForward);
        m_pPage.reset();
        ConnDocTest::TearDown();
    }
    // Captions in the order shown; the fixture creates no groups, so each row is a controller.
    QStringList CtrNames()
    {
        QStringList a;
        for (int i = 0; i < m_pPage->lvCtrs()->GetItemCount(); ++i)
            a << m_pPage->lvCtrs()->FetchRow(i).Caption;
        return a;
    }

    TCvtInfo* m_pNet = nullptr;
    TCtrInfo* m_pGate = nullptr;
    std::unique_ptr<TfmConnectPg> m_pPage;
    TDocToPage<TfmConnectPg> m_oForward;
};

TEST_F(ConnectPgAlone, TheControllerTableStates)
{
    // Qt reports a child widget as visible only when its ancestors are shown, so the visibility
    // checks below need the page itself on screen.
    m_pPage->show();
    ASSERT_TRUE(WaitFor([&] { return m_pPage->isVisible(); }));
    struct Case
    {
        TCtrTableState nState;
        bool fDevicesShown;
        bool fCtrListShown;
    };
    for (const Case& c : {Case{TCtrTableState::ctsNormal, true, true}, Case{TCtrTableState::ctsMinimized, true, false},
                          Case{TCtrTableState::ctsMaximized, false, true}}) {
        m_pPage->SetCtrTableState(c.nState);
        ProcessQueued();
        EXPECT_EQ(m_pPage->DevicesPanel()->isVisible(), c.fDevicesShown) << int(c.nState);
        EXPECT_EQ(m_pPage->lvCtrs()->isVisible(), c.fCtrListShown) << int(c.nState);
    }
    // Back to normal: the device panel takes its share of the height again, also after a resize.
    m_oSettings.m_dConnPanRatio = 30;
    m_pPage->SetCtrTableState(TCtrTableState::ctsNormal);
    const int h = m_pPage->DevicesPanel()->parentWidget()->height();
    EXPECT_EQ(m_pPage->DevicesPanel()->height(), int(0.3 * h));
    m_pPage->resize(600, 600);
    ProcessQueued();
    EXPECT_EQ(m_pPage->DevicesPanel()->height(), int(0.3 * m_pPage->DevicesPanel()->parentWidget()->height()));
    // The controller panel starts right where the device panel ends, with no gap between them.
    EXPECT_EQ(m_pPage->CtrsPanel()->geometry().top(), m_pPage->DevicesPanel()->height());
    // Minimized, only the caption bar of the controller table stays at the bottom.
    m_pPage->SetCtrTableState(TCtrTableState::ctsMinimized);
    EXPECT_LT(m_pPage->CtrsPanel()->height(), 30);
    // QRect::bottom() is top + height - 1, hence the - 1 for a panel that ends flush with its
    // parent.
    EXPECT_EQ(m_pPage->CtrsPanel()->geometry().bottom(), m_pPage->DevicesPanel()->parentWidget()->height() - 1);
    EXPECT_TRUE(m_oSettings.Modified());
}

TEST_F(ConnectPgAlone, TheCurrentTableDecidesTheHighlightAndTheVariables)
{
    EXPECT_EQ(m_pPage->CurrTableId(), TfmConnectPg::TTableId::tiDevs);
    // Selecting the converter in the device tree paints its controllers in the controller table.
    m_pPage->lvDevices()->SelectRows({0}, 0);
    m_pPage->RedrawCtrTable();
    TCtrViewData& rCtrs = m_pPage->CtrViewData();
    ASSERT_GT(rCtrs.GetCount(), 0);
    // Row 0 is "Gate", which belongs to the selected converter.
    EXPECT_EQ(rCtrs.RetrieveItem(0).m_nBkColor, kSelectedBkColor);
    // The highlight shows only while the device table is current; making the controller table
    // current clears it.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    EXPECT_TRUE(rCtrs.m_fActiveTable);
    EXPECT_EQ(rCtrs.RetrieveItem(0).m_nBkColor, clNone);

    // Variables of the focused row: a port row names its port, a controller its converter's values.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiDevs, false);
    ASSERT_EQ(m_pPage->lvDevices()->FetchRow(1).Caption, QStringLiteral("Port #1"));
    m_pPage->lvDevices()->SelectRows({1}, 1);
    TCtrInfo* pCtr = nullptr;
    TCvtPortInfo* pPort = nullptr;
    TCvtInfo* pCvt = nullptr;
    // For a port row the converter is filled in as well, while the controller stays null.
    m_pPage->FocusedObjects(pCtr, pPort, pCvt);
    EXPECT_EQ(pCtr, nullptr);
    EXPECT_EQ(pPort, Port(m_pNet, 0));
    EXPECT_EQ(pCvt, m_pNet);
    TAppVarMngr oMngr;
    TAppVarMngr* pOldMngr = g_pAppVarMngr;
    // The global manager is replaced by a local one until the end of the test. Only EXPECT checks
    // stand in between, because a failing ASSERT would return early and leave the global pointing
    // at a destroyed object.
    g_pAppVarMngr = &oMngr;
    TAppVarValue v;
    EXPECT_TRUE(m_pPage->TryGetMainVarValue(TAppVarKind::avName, v));
    // The name of a port is its connection address, not the row caption "Port #1".
    EXPECT_EQ(v.AsString(), QStringLiteral("10.0.0.1:1000"));
    m_pPage->lvDevices()->SelectRows({2}, 2);
    TAppVarValue v2;
    EXPECT_TRUE(m_pPage->TryGetMainVarValue(TAppVarKind::avName, v2));
    EXPECT_EQ(v2.AsString(), QStringLiteral("Gate"));
    g_pAppVarMngr = pOldMngr;
}

TEST_F(ConnectPgAlone, AHeaderClickSortsAndASecondReversesUnlessSortingIsOff)
{
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, false);
    ASSERT_EQ(CtrNames(), (QStringList{"Gate", "Annex"}));
    TListView* pList = m_pPage->lvCtrs();
    ASSERT_EQ(pList->Column(0).m_nTag, int(TCtrColumnId::cciName));
    // Calls the header handler directly with column 0 instead of simulating a mouse click, so the
    // handler is checked to be set before the first call.
    auto click = [&] { pList->OnColumnClick(pList, 0); };
    ASSERT_TRUE(bool(pList->OnColumnClick));
    click();
    // The sign of the stored column id carries the direction: positive is ascending, negative
    // descending. It changes at once, whereas the rows are waited for.
    EXPECT_EQ(m_pDoc->GetCtrSort(), int(TCtrColumnId::cciName));
    ASSERT_TRUE(WaitFor([&] { return CtrNames() == QStringList{"Annex", "Gate"}; }));
    click();
    EXPECT_EQ(m_pDoc->GetCtrSort(), -int(TCtrColumnId::cciName));
    ASSERT_TRUE(WaitFor([&] { return CtrNames() == QStringList{"Gate", "Annex"}; }));
    // A third click returns to ascending order, not to the unsorted creation order.
    click();
    EXPECT_EQ(m_pDoc->GetCtrSort(), int(TCtrColumnId::cciName));
    m_oSettings.m_fNoSortHeader = true;
    m_pPage->UpdateNoSortHeader();
    // With header sorting off the handler itself is taken away, so a click has nothing to call.
    EXPECT_FALSE(bool(pList->OnColumnClick));
}

TEST_F(ConnectPgAlone, SettingsChangesRebuildOnlyWhatTheyTouch)
{
    int nDevBuilds = 0, nCtrBuilds = 0;
    // Wraps the view's rebuild callback with a counter. The old callback is copied first and still
    // called, so the table keeps rebuilding as usual.
    auto count = [](TVirtualListViewData& AData, TListView* AList, int& VCount) {
        auto old = AData.OnUpdateAllView;
        AData.OnUpdateAllView = [old, &VCount](TVirtualListViewData* ASender) {
            ++VCount;
            old(ASender);
        };
        (void)AList;
    };
    count(m_pPage->DevViewData(), m_pPage->lvDevices(), nDevBuilds);
    count(m_pPage->CtrViewData(), m_pPage->lvCtrs(), nCtrBuilds);
    struct TForward
    {
        TfmConnectPg* p;
        void OnSettings(TSimpleNotifier*) { p->OnAppSettingsChange(); }
    } fwd{m_pPage.get()};
    m_oSettings.AddNotifyHandler<&TForward::OnSettings>(&fwd);
    m_pPage->CtrViewData().SetSearchText(QStringLiteral("gate"));
    // Setting the search text can itself cause a rebuild, so the counters restart from zero here.
    nDevBuilds = nCtrBuilds = 0;
    // The quick-search settings rebuild only the table that has a search text.
    m_oSettings.BeginUpdate();
    m_oSettings.AddUpdateFlag(TAppSetUFlag::asufQSPanel);
    // The counters are read right after EndUpdate with no waiting, so the notification and the
    // rebuild must both happen inside this call.
    m_oSettings.EndUpdate();
    EXPECT_EQ(nDevBuilds, 0);
    EXPECT_EQ(nCtrBuilds, 1);
    // The table hint setting rebuilds both.
    m_oSettings.BeginUpdate();
    m_oSettings.AddUpdateFlag(TAppSetUFlag::asufTableHint);
    m_oSettings.EndUpdate();
    EXPECT_EQ(nDevBuilds, 1);
    // The counters are not reset between the two steps: the controller table has one rebuild from
    // the quick-search change and one from this change.
    EXPECT_EQ(nCtrBuilds, 2);
    // fwd is a local object, so it must be unregistered before the test returns.
    m_oSettings.RemoveNotifyHandler(&fwd);
}

} // namespace
