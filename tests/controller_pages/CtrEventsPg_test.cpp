// The events page in the running main window over a real database, against the device emulator on a
// pseudo-terminal whose 1024-slot event ring holds 1000 unread events (write index 1000, read index
// 0): "Read all" lists slots 1000 ... 1023, 0 ... 999 with the write-index row red and the read-index
// row green, "Go to write index" selects the red row, "Read new" reads the unread events and then
// shows "Read new (0)"; the global event filter hides the filtered types and the quick search finds a
// date by its "15-Mar 10:20:30" form; the XLSX and ODS exports, converted by LibreOffice, carry the
// shown columns in their order and the two coloured rows; unknown ring indexes are told.

#include "main_window/MainWndTestUtil.h"

#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrEventsPg.h"
#include "controller_pages/uCtrEventTexts.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"
#include "support/OfficeTestUtil.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using EvCol = TEventsColumnId;

// The 8192 here matches the bank size OpenEventsPage gives the controller record, so the two have
// to change together. The counts in the tests below (1000 unread, row 24, 1025 exported rows)
// follow from this ring.
const QStringList kRingOf1000Unread{QStringLiteral("--bank-size"), QStringLiteral("8192"),
                                    QStringLiteral("--events"),    QStringLiteral("1000"),
                                    QStringLiteral("--events-at"), QStringLiteral("0")};

// SetUp only installs the pages and the message handler. The emulator, the window and the
// connection come with OpenEventsPage, which a test calls first; m_pCtrI and m_pTab are null until
// then.
class CtrEventsPg : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallControllerPages();
        // The handler answers OK at once, so no box waits for a user, and keeps the text for the
        // test to compare. It captures this, so TearDown has to put the old handler back before
        // the fixture goes.
        m_fnOldMsgBox = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aMessages << AText;
            return TMsgBoxResult::Ok;
        });
    }
    void TearDown() override
    {
        // The base teardown runs first, while the message handler and the emulator are still in
        // place for whatever the closing needs.
        MainWndFixture::TearDown();
        SetAppMsgBoxHandler(m_fnOldMsgBox);
        m_oEmu.Stop();
        // The page makers are set on the class, not on an object, so they would outlive this test;
        // an empty maker for each index clears them.
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
    }
    // The emulator's controller in its tab, connected, the events page shown.
    TfmCtrEventsPg* OpenEventsPage(const QStringList& AArgs = kRingOf1000Unread)
    {
        // ASSERT_* can't be used in a function that returns a value, so failures are noted with
        // EXPECT_* and the function goes on or returns null. Callers must check the pointer before
        // using it.
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), AArgs)) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        // The record needs the emulator's endpoint and the open database document, so it is made
        // after both are up.
        m_pCtrI = NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint(), 8192);
        m_pForm->resize(1000, 600);
        m_pForm->ConnectPage()->DevWork().OpenCtr(m_pCtrI, false, true, false);
        TDocTabData* pTab = m_pForm->DocTabs()->CurrTabData();
        // No current tab and a tab with another kind of view both end as null here.
        m_pTab = pTab != nullptr ? qobject_cast<TfmControllerPg*>(pTab->GetView()) : nullptr;
        EXPECT_NE(m_pTab, nullptr);
        if (m_pTab == nullptr)
            return nullptr;
        m_pTab->SelectPage(int(TCtrPageN::cpEvents));
        m_pTab->DoCtrConnect();
        auto* pPage = qobject_cast<TfmCtrEventsPg*>(m_pTab->Pages().Page(int(TCtrPageN::cpEvents)).m_pPage);
        EXPECT_NE(pPage, nullptr);
        if (pPage != nullptr) {
            // The caption shows 1000 once the page knows both ring indexes (1000 - 0). Without
            // this wait the tests would race the connection. The expected number is fixed,
            // whatever AArgs holds.
            EXPECT_TRUE(WaitIdle([&] { return pPage->actEventsReadNew->text() == QStringLiteral("Read new (1000)"); }))
                << pPage->actEventsReadNew->text().toStdString() << m_oEmu.Log().toStdString();
        }
        return pPage;
    }
    QAction* MainAction(TMyActionKind AKind) const { return m_pForm->Actions()->Action(AKind); }
    // The window enables its actions from the page's state when it next updates them, as it has before
    // the operator can click one: a disabled action ignores trigger().
    void TriggerMainAction(TMyActionKind AKind) const
    {
        QAction* pAction = MainAction(AKind);
        // ASSERT_TRUE leaves only this helper: after a timeout the action isn't triggered, yet the
        // calling test goes on to its next line.
        ASSERT_TRUE(WaitIdle([&] { return pAction->isEnabled(); })) << pAction->text().toStdString();
        pAction->trigger();
    }
    // The ring index each row shows.
    static std::vector<int> RowSlots(TfmCtrEventsPg* APage)
    {
        std::vector<int> a;
        for (int r = 0; r < APage->EventViewData().GetCount(); ++r)
            a.push_back(APage->EventViewData().GetEventIdx(r));
        return a;
    }
    static QColor RowBrush(TfmCtrEventsPg* APage, int ARow)
    {
        // The list's draw handler is called directly, with just a row index and an empty
        // rectangle, so the colour is read without painting. A row the handler doesn't colour
        // gives back an invalid QColor.
        TListItem item;
        item.Index = ARow;
        TListCanvas canvas;
        APage->List()->OnDrawItem(APage->List(), item, QRect(), {}, canvas);
        return canvas.BrushColor;
    }
    static bool ReadAllAndWait(TfmCtrEventsPg* APage, int ARows)
    {
        // ARows is the number of rows shown after the event filter, not the number of slots read.
        // If the read doesn't start, the wait is skipped and the result is false.
        return APage->DoReadAllEvents() && WaitIdle([&] { return APage->EventViewData().GetCount() == ARows; });
    }

    TEmuProcess m_oEmu;
    TCtrInfo* m_pCtrI = nullptr;
    TfmControllerPg* m_pTab = nullptr;
    TMsgBoxHandler m_fnOldMsgBox;
    QStringList m_aMessages;
};

TEST_F(CtrEventsPg, ReadAllMarksTheIndexesAndReadNewReadsTheUnreadEvents)
{
    TfmCtrEventsPg* pPage = OpenEventsPage();
    ASSERT_NE(pPage, nullptr);
    EXPECT_TRUE(pPage->actEventsReadNew->isEnabled());
    EXPECT_FALSE(pPage->actEventsWrIdx->isEnabled()) << "nothing read yet";

    // "Read all" through the window's action: the ring from the write index on.
    TriggerMainAction(TMyActionKind::maCtrRead);
    ASSERT_TRUE(WaitIdle([&] { return pPage->EventViewData().GetCount() == 1024; }))
        << pPage->EventViewData().GetCount() << " rows; messages: " << m_aMessages.join(QLatin1Char('\n')).toStdString()
        << "\n"
        << m_oEmu.Log().toStdString();
    // The ring wraps in the expected order: k = 0 gives slot 1000, k = 23 gives 1023, k = 24 gives
    // 1024 % 1024 = 0 and k = 1023 gives 999. Slot 0, the read index, is therefore in row 24.
    std::vector<int> expected;
    for (int k = 0; k < 1024; ++k)
        expected.push_back((1000 + k) % 1024);
    EXPECT_EQ(RowSlots(pPage), expected);
    EXPECT_EQ(pPage->CurrWrEvIdx(), 1000);
    EXPECT_EQ(pPage->CurrRdEvIdx(), 0);
    EXPECT_EQ(pPage->WriteIdxRow(), 0);
    EXPECT_EQ(pPage->ReadIdxRow(), 24);
    EXPECT_EQ(RowBrush(pPage, 0), QColor(255, 192, 192));
    EXPECT_EQ(RowBrush(pPage, 24), QColor(192, 255, 192));
    // Row 1 holds slot 1001, which is neither index, so it gets no colour.
    EXPECT_FALSE(RowBrush(pPage, 1).isValid());
    TCtrEventViewData& vd = pPage->EventViewData();
    EXPECT_EQ(pPage->EventViewData().Item(24).m_aText[size_t(EvCol::EventsColEvent)],
              QStringLiteral("The key is found, the door is open"))
        << "slot 0 holds the first event, a key opening";
    EXPECT_EQ(pPage->actEventsReadNew->text(), QStringLiteral("Read new (1000)")) << "reading all moves nothing";

    // "Go to write index" selects the red row alone.
    pPage->List()->selectAll();
    ASSERT_TRUE(pPage->actEventsWrIdx->isEnabled());
    pPage->actEventsWrIdx->trigger();
    // All rows were selected beforehand, so a single selected row proves that the action replaces
    // the selection instead of adding to it.
    QModelIndexList sel = pPage->List()->selectionModel()->selectedRows();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(sel[0].row(), 0);
    TriggerMainAction(TMyActionKind::maCtrPosRead);
    sel = pPage->List()->selectionModel()->selectedRows();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(sel[0].row(), 24);
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_events"));

    // "Clear list" keeps the indexes; "Read new" reads slots 0 ... 999 and moves the read index.
    pPage->actEventsClear->trigger();
    EXPECT_EQ(vd.GetCount(), 0);
    EXPECT_EQ(pPage->CurrWrEvIdx(), 1000);
    EXPECT_EQ(pPage->CurrRdEvIdx(), 0);
    TriggerMainAction(TMyActionKind::maCtrReadNewEvents);
    ASSERT_TRUE(WaitIdle([&] { return vd.GetCount() == 1000; })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(RowSlots(pPage).front(), 0);
    EXPECT_EQ(RowSlots(pPage).back(), 999);
    // The 1000 rows can be there before the read index has moved, so the caption is waited for
    // separately before the index is checked.
    ASSERT_TRUE(WaitIdle([&] { return pPage->actEventsReadNew->text() == QStringLiteral("Read new (0)"); }))
        << pPage->actEventsReadNew->text().toStdString();
    EXPECT_FALSE(pPage->actEventsReadNew->isEnabled()) << "nothing left unread";
    EXPECT_EQ(pPage->CurrRdEvIdx(), 1000);
    EXPECT_EQ(pPage->ReadIdxRow(), -1) << "slot 1000 is not among the rows";
    EXPECT_FALSE(pPage->actEventsRdIdx->isEnabled());
    // With nothing unread the call returns false silently, as the empty message list below
    // confirms; unknown indexes also return false but show a box.
    EXPECT_FALSE(pPage->DoReadNewEvents()) << "no unread events: nothing is started";
    EXPECT_TRUE(m_aMessages.isEmpty()) << m_aMessages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CtrEventsPg, TheEventFilterAndADateSearch)
{
    TfmCtrEventsPg* pPage = OpenEventsPage();
    ASSERT_NE(pPage, nullptr);
    g_pAppSettings->m_fCtrEventFilter = true;
    g_pAppSettings->m_nCtrEventMask = CtrEventTypeToBit(TCtrEventType::ceKeyOpen);
    // Of the 1000 events 500 are key openings, so with the filter set beforehand the wait ends at
    // 500 rows instead of 1024.
    ASSERT_TRUE(ReadAllAndWait(pPage, 500)) << pPage->EventViewData().GetCount();
    TCtrEventViewData& vd = pPage->EventViewData();
    for (int r = 0; r < vd.GetCount(); ++r)
        ASSERT_EQ(vd.GetEventInfo(r).m_nEvType, TCtrEventType::ceKeyOpen) << r;
    EXPECT_EQ(pPage->WriteIdxRow(), -1) << "the never-written slot at the write index is filtered out";
    EXPECT_FALSE(pPage->actEventsWrIdx->isEnabled());

    // The search finds the date as its search text writes it, in the Date column and in all columns.
    const TDateTime dt = vd.GetEventInfo(7).m_dtDateTime;
    const QString sDate = GetSearchDateText(dt);
    // The day may have one or two digits, so "5-Mar 10:20:30" fits as well.
    ASSERT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{1,2}-[A-Z][a-z]{2} \\d\\d:\\d\\d:\\d\\d$")).match(sDate).hasMatch())
        << sDate.toStdString();
    // Several events can share one second, so the matches are counted rather than taken as one.
    // This must happen before the search is set, since GetCount then covers the found rows only.
    int nSameDate = 0;
    for (int r = 0; r < vd.GetCount(); ++r)
        nSameDate += GetSearchDateText(vd.GetEventInfo(r).m_dtDateTime) == sDate ? 1 : 0;
    for (EvCol col : {EvCol::EventsColDate, EvCol::EventsColUndef}) {
        vd.SetSearchColId(col);
        vd.SetSearchText(sDate);
        ASSERT_EQ(vd.GetCount(), nSameDate) << int(col);
        for (int r = 0; r < vd.GetCount(); ++r)
            EXPECT_EQ(GetSearchDateText(vd.GetEventInfo(r).m_dtDateTime), sDate);
    }
    vd.SetSearchText(QString());
    g_pAppSettings->m_fCtrEventFilter = false;
    // The filter flag is a plain field, so the rows change only when the page is refreshed. The
    // hidden events come back without another read from the controller.
    pPage->RefreshRows();
    EXPECT_EQ(vd.GetCount(), 1024) << "the filter off: every slot again";
}

TEST_F(CtrEventsPg, WorkbookExportsCarryTheShownColumnsAndTheColouredRows)
{
    TfmCtrEventsPg* pPage = OpenEventsPage();
    ASSERT_NE(pPage, nullptr);
    ASSERT_TRUE(ReadAllAndWait(pPage, 1024));
    // The user hides the Direct column and drags "Event" to the front.
    TMyTableSettings& rTable = g_pAppSettings->m_aTables[TMyTableId::mtiEvents];
    // A column's id is one above its place in m_aColumns, hence the - 1.
    rTable.m_aColumns[size_t(EvCol::EventsColDirect) - 1].SetVisible(false);
    pPage->EventViewData().UpdateColumnState(pPage->List(), false);
    ASSERT_EQ(pPage->List()->ColumnCount(), 5);
    // moveSection takes visual positions, while FindColumnByTag's result is a logical index that
    // visualIndex has to translate. Only the visual order changes, and the export is expected to
    // follow it.
    pPage->List()->header()->moveSection(
        pPage->List()->header()->visualIndex(FindColumnByTag(pPage->List(), int(EvCol::EventsColEvent))), 0);
    QTemporaryDir dir;
    // The base names differ because both files are converted into the same folder, where equal
    // names would make one result overwrite the other.
    const QString sXlsx = dir.filePath(QStringLiteral("events.xlsx")),
                  sOds = dir.filePath(QStringLiteral("events_ods.ods"));
    pPage->DoExportToSheet(true, sXlsx);
    pPage->DoExportToSheet(false, sOds);
    ASSERT_TRUE(QFile::exists(sXlsx));
    ASSERT_TRUE(QFile::exists(sOds));
    const QString sCsv = dir.filePath(QStringLiteral("csv")), sHtml = dir.filePath(QStringLiteral("html"));
    QDir().mkpath(sCsv);
    QDir().mkpath(sHtml);
    // ConvertAll returns an error text, so an empty string means success.
    ASSERT_EQ(OfficeTest::ConvertAll({sXlsx, sOds}, OfficeTest::CsvUtf8Filter(), sCsv), QString());
    ASSERT_EQ(OfficeTest::ConvertAll({sXlsx, sOds}, QStringLiteral("html"), sHtml), QString());

    const QStringList aCaptions = {QStringLiteral("Event"), QStringLiteral("#"), QStringLiteral("Date"),
                                   QStringLiteral("Key"), QStringLiteral("Employee")};
    TCtrEventViewData& vd = pPage->EventViewData();
    for (const QString& sFile : {sXlsx, sOds}) {
        SCOPED_TRACE(sFile.toStdString());
        const QList<QStringList> rows =
            OfficeTest::ReadCsvRows(OfficeTest::Converted(sFile, sCsv, QStringLiteral("csv")));
        // One title row and 1024 slots make 1025, so table row r is rows[r + 1]: rows[1] is slot
        // 1000 and rows[25] is slot 0.
        ASSERT_EQ(rows.size(), 1025);
        EXPECT_EQ(rows[0], aCaptions) << rows[0].join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows[1][1], QStringLiteral("1000"));
        EXPECT_EQ(rows[25][1], QStringLiteral("0"));
        EXPECT_EQ(rows[25][0], QStringLiteral("The key is found, the door is open"));
        EXPECT_EQ(rows[25][2], vd.Item(24).m_aText[size_t(EvCol::EventsColDate)]);
        EXPECT_EQ(rows[26][0], QStringLiteral("Passage was"));

        // The table rows as LibreOffice shows them in HTML: the cells' background colours.
        QFile f(OfficeTest::Converted(sFile, sHtml, QStringLiteral("html")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList trs =
            QString::fromUtf8(f.readAll()).split(QStringLiteral("<tr"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
        // The piece before the first "<tr" is trs[0], so sheet row n is trs[n + 1] and i - 1 is
        // stored. The colours are those drawn on screen: 192 is C0 in hex, so (255, 192, 192) is
        // #FFC0C0.
        std::vector<int> aRed, aGreen;
        for (int i = 1; i < trs.size(); ++i) {
            if (trs[i].contains(QStringLiteral("#FFC0C0"), Qt::CaseInsensitive))
                aRed.push_back(i - 1);
            if (trs[i].contains(QStringLiteral("#C0FFC0"), Qt::CaseInsensitive))
                aGreen.push_back(i - 1);
        }
        // Comparing whole vectors also proves that no other row has the colour.
        EXPECT_EQ(aRed, std::vector<int>{1}) << "the write-index row, under the title row";
        EXPECT_EQ(aGreen, std::vector<int>{25}) << "the read-index row";
    }
}

TEST_F(CtrEventsPg, UnknownRingIndexesAreTold)
{
    TfmCtrEventsPg* pPage = OpenEventsPage();
    ASSERT_NE(pPage, nullptr);
    {
        // The index is changed under the converter's lock, and the block ends before
        // DoReadNewEvents so that the test no longer holds it.
        TCSLock oLock(m_pTab->Work().CtrH()->m_pCvt->m_oCS);
        // Only the read index becomes unknown; the write index stays, so one missing index is
        // enough for the refusal.
        m_pTab->GetCtr()->m_nEvRdIdx = -1;
    }
    EXPECT_FALSE(pPage->DoReadNewEvents());
    EXPECT_EQ(m_aMessages, QStringList{QStringLiteral("Incorrect event pointers")});
    EXPECT_EQ(m_pTab->Work().FindCmdByKind(TController::TCmdKind::cReadEvents), -1) << "no read was started";
}

} // namespace
