// The schedule page (sub-page 3 of a controller tab) in the running main window over a real database:
// against the device emulator on a pseudo-terminal the controller's clock ticks beside the PC's and a
// zone edited in its cell is written and read back in step; one schedule shows one list; exports to
// CSV, XLSX and ODS (opened by LibreOffice) import back, a broken file is told and changes nothing;
// zones copied in one tab paste into another through the clipboard; rows dragged onto an overlapping
// row and files dropped on a list; the Enabled box clicked; the date and time settings started by a
// double click on the PC's time.

#include "CtrEmuTabFixture.h"

#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrSchedulePg.h"
#include "devices/uCtrRecords.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTzExchange.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/OfficeTestUtil.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QUrl>

namespace {

constexpr TTzListId kIn = TTzListId::TzListIdInOut;
constexpr TTzListId kOut = TTzListId::TzListIdOut;

class CtrSchedulePgTest : public CtrEmuTabFixture
{
protected:
    // The window with a controller's tab on its schedule page.
    TfmCtrSchedulePg* OpenSchedule(TCtrInfo* ACtrI)
    {
        InstallControllerPages();
        if (OpenCtrTab(ACtrI) == nullptr)
            return nullptr;
        return ShowPage<TfmCtrSchedulePg>(int(TCtrPageN::cpSchedule));
    }
    TfmCtrSchedulePg* OpenConnected()
    {
        StartEmuCtr();
        TfmCtrSchedulePg* page = OpenSchedule(m_pCtrI);
        if (page == nullptr)
            return nullptr;
        ConnectTab();
        return page;
    }
    TfmCtrSchedulePg* OpenOffline()
    {
        StartAndOpen();
        m_pCtrI = NewEmulatorCtrRecord(*g_pDbDoc, QStringLiteral("/dev/null"));
        return OpenSchedule(m_pCtrI);
    }
    // The controller's features changed as a connect reports them.
    void SetFlags(TCtrFlags AFlags)
    {
        TCtrUpdateGuard upd(*m_pCtrI);
        m_pCtrI->SetBankSizeAndFlags(m_pCtrI->m_nBankSize, AFlags);
        m_pCtrI->AddUpdateFlag(TCtrIUFlag::ciufCtrFlags);
    }
    static QByteArray ZoneBytes(const TDbTimeZone& AZone)
    {
        TCtrTimeZone t;
        AZone.CopyTo(t);
        QByteArray a(8, '\0');
        EncodeTimeZone(t, reinterpret_cast<uint8_t*>(a.data()));
        return a;
    }
    // The collection index of the column AColId of a list; -1 when it is not shown.
    static int ColumnOf(const TListView* AList, TCtrTzColumnId AColId)
    {
        for (int c = 0; c < AList->ColumnCount(); ++c)
            if (ColumnTagAt(*AList, c) == int(AColId))
                return c;
        return -1;
    }
    // Zone i of the first door from i:00 to 1i:00 on day i, in step, without description.
    static void FillZones(TCtrInfo* ACtrI, uint8_t ABank)
    {
        for (int i = 0; i < 7; ++i)
            ACtrI->SetTz(ABank, i, true, uint8_t(i), 0, uint8_t(10 + i), 0, uint8_t(1u << i), false, true);
    }
    static std::vector<int> BeginHours(const TCtrInfo* ACtrI, uint8_t ABank)
    {
        std::vector<int> a;
        for (const TDbTimeZone& z : ACtrI->m_aIOs[ABank]->m_aTimeZones)
            a.push_back(z.m_nBeginHour);
        return a;
    }
    static void Drop(TListView* AList, int ARow, QMimeData* AData, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        const QPoint pt = AList->RowRect(ARow).center();
        QDragEnterEvent enter(pt, Qt::CopyAction, AData, Qt::LeftButton, AMods);
        QCoreApplication::sendEvent(AList->viewport(), &enter);
        QDropEvent drop(pt, Qt::CopyAction, AData, Qt::LeftButton, AMods);
        QCoreApplication::sendEvent(AList->viewport(), &drop);
    }
};

TEST_F(CtrSchedulePgTest, TheClockTicksAndAZoneEditedInItsCellIsWrittenInStep)
{
    TfmCtrSchedulePg* page = OpenConnected();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->timerClock->isActive());
    const QRegularExpression reTime(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));
    ASSERT_TRUE(WaitIdle([&] { return reTime.match(page->labCtrTimeVal->text()).hasMatch(); }))
        << page->labCtrTimeVal->text().toStdString();
    const QString sFirst = page->labCtrTimeVal->text();
    EXPECT_TRUE(WaitIdle([&] { return page->labCtrTimeVal->text() != sFirst; })) << "the controller's time ticks";
    EXPECT_TRUE(reTime.match(page->labPcTimeVal->text()).hasMatch());
    EXPECT_TRUE(page->actTzWriteAll->isEnabled());

    // "From" of zone 3 typed in its cell: the row is bold until written.
    TListView* list = page->GetListViewById(kIn);
    const int nFrom = ColumnOf(list, TCtrTzColumnId::ctzciFrom);
    ASSERT_GE(nFrom, 0);
    page->SelectTzView(kIn);
    ASSERT_TRUE(page->Editor().TryStartCellEdit(2, nFrom));
    ASSERT_NE(page->Editor().TimeCtrl(), nullptr);
    EXPECT_EQ(page->Editor().TimeCtrl()->displayFormat(), QStringLiteral("HH:mm"));
    page->Editor().TimeCtrl()->setTime(QTime(6, 45));
    page->Editor().StopCellEdit(true);
    const TDbTimeZone& z = m_pCtrI->m_aIOs[0]->m_aTimeZones[2];
    EXPECT_EQ(TCtrInfo::TzTimeToStr(z.m_nBeginHour, z.m_nBeginMinute), QStringLiteral("06:45"));
    EXPECT_FALSE(ScheduleTzInSync(*m_pCtrI, kIn, 2));
    TListCanvas canvas;
    list->OnDrawItem(list, list->FetchRow(2), QRect(), {}, canvas);
    EXPECT_TRUE(canvas.Font.bold());

    page->actTzWriteAll->trigger();
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0 && ScheduleTzInSync(*m_pCtrI, kIn, 2); }))
        << m_oEmu.Log().right(3000).toStdString();
    EXPECT_EQ(m_oEmu.Memory(0, 0xA0, 120 + 8 * 2, 8).toHex(), ZoneBytes(z).toHex());
    canvas = {};
    list->OnDrawItem(list, list->FetchRow(2), QRect(), {}, canvas);
    EXPECT_FALSE(canvas.Font.bold());

    // Read back: the zone the controller holds is the one written, in step.
    page->actTzReadAll->trigger();
    ASSERT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; }));
    EXPECT_EQ(TCtrInfo::TzTimeToStr(z.m_nBeginHour, z.m_nBeginMinute), QStringLiteral("06:45"));
    EXPECT_TRUE(ScheduleTzInSync(*m_pCtrI, kIn, 2));

    // Setting the clock goes to the controller.
    page->actClockSync->trigger();
    EXPECT_TRUE(WaitIdle([&] { return m_pTab->Work().CmdCount() == 0; }));
    EXPECT_FALSE(page->labCtrTimeVal->font().bold());
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_schedule_page"));

    // Disconnected, the controller's time is dashes.
    m_pTab->DoCtrDisconnect();
    ASSERT_TRUE(WaitIdle([&] { return !m_pTab->IsCtrConnected(); }));
    EXPECT_TRUE(WaitIdle([&] { return page->labCtrTimeVal->text() == QStringLiteral("--.--.---- --:--:-- --"); }));
    EXPECT_FALSE(page->actTzWriteAll->isEnabled());
}

TEST_F(CtrSchedulePgTest, OneScheduleShowsOneListAndTwoShowTwo)
{
    TfmCtrSchedulePg* page = OpenOffline();
    ASSERT_NE(page, nullptr);
    SetFlags({});
    QGroupBox* grIn = page->m_aGroups[size_t(kIn)];
    QGroupBox* grOut = page->m_aGroups[size_t(kOut)];
    EXPECT_FALSE(grOut->isVisibleTo(page));
    EXPECT_EQ(grIn->title(), QStringLiteral("In && Out"));
    EXPECT_FALSE(page->miTzInCopyToOut->isVisible());
    EXPECT_EQ(page->GetListViewById(kOut)->GetItemCount(), 0);
    EXPECT_FALSE(page->m_aGroups[size_t(TTzListId::TzListIdMode)]->isVisibleTo(page));

    SetFlags({TCtrFlag::ctrfDualZone, TCtrFlag::ctrfModes});
    EXPECT_TRUE(grOut->isVisibleTo(page));
    EXPECT_EQ(grIn->title(), QStringLiteral("In"));
    EXPECT_EQ(grOut->title(), QStringLiteral("Out"));
    EXPECT_TRUE(page->miTzInCopyToOut->isVisible());
    EXPECT_EQ(page->GetListViewById(kOut)->GetItemCount(), 7);
    EXPECT_TRUE(page->m_aGroups[size_t(TTzListId::TzListIdMode)]->isVisibleTo(page));
    EXPECT_EQ(page->GetListViewById(TTzListId::TzListIdMode)->GetItemCount(), 2);
    // Not connected: the controller's clock is dashes, reading and writing are off.
    EXPECT_EQ(page->labCtrTimeVal->text(), QStringLiteral("--.--.---- --:--:-- --"));
    EXPECT_FALSE(page->actTzReadAll->isEnabled());
    EXPECT_FALSE(page->actClockSync->isEnabled());
}

TEST_F(CtrSchedulePgTest, ExportsOfEachKindImportBackAndABrokenFileChangesNothing)
{
    TfmCtrSchedulePg* page = OpenOffline();
    ASSERT_NE(page, nullptr);
    SetFlags({TCtrFlag::ctrfTwoBanks});
    FillZones(m_pCtrI, 1);
    m_pCtrI->SetTzDescription(1, 4, QStringLiteral("Night shift"));
    page->SelectTzView(kOut);
    const QString sDir = Path("out");
    ASSERT_TRUE(QDir().mkpath(sDir));
    SetNextFileName(sDir + QStringLiteral("/zones.csv"));
    ASSERT_TRUE(page->DoExportToCsv());
    page->DoExportToSheet(TTzFileKind::tfkExcel, sDir + QStringLiteral("/zones.xlsx"));
    page->DoExportToSheet(TTzFileKind::tfkCalc, sDir + QStringLiteral("/zones.ods"));
    EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join(u'\n').toStdString();

    // LibreOffice opens both workbooks: their first sheets as CSV hold the seventh zone.
    const QString sConv = Path("conv");
    ASSERT_TRUE(QDir().mkpath(sConv));
    ASSERT_EQ(OfficeTest::ConvertAll({sDir + QStringLiteral("/zones.xlsx")}, QStringLiteral("csv"), sConv), QString());
    QFile xlsxCsv(sConv + QStringLiteral("/zones.csv"));
    ASSERT_TRUE(xlsxCsv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xlsxCsv.readAll().contains("Night shift"));
    ASSERT_TRUE(QFile::remove(sConv + QStringLiteral("/zones.csv")));
    ASSERT_EQ(OfficeTest::ConvertAll({sDir + QStringLiteral("/zones.ods")}, QStringLiteral("csv"), sConv), QString());
    QFile odsCsv(sConv + QStringLiteral("/zones.csv"));
    ASSERT_TRUE(odsCsv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(odsCsv.readAll().contains("16:00"));

    const std::vector<int> expected = BeginHours(m_pCtrI, 1);
    struct Case
    {
        TTzFileKind kind;
        const char* file;
    };
    for (const Case& c : {Case{TTzFileKind::tfkCsv, "zones.csv"}, Case{TTzFileKind::tfkExcel, "zones.xlsx"},
                          Case{TTzFileKind::tfkCalc, "zones.ods"}}) {
        page->GetListViewById(kOut)->selectAll();
        page->ResetTz(kOut);
        ASSERT_FALSE(m_pCtrI->m_aIOs[1]->m_aTimeZones[3].m_fEnabled);
        SetNextFileName(sDir + QLatin1Char('/') + QLatin1String(c.file));
        ASSERT_TRUE(page->DoImport(c.kind)) << c.file;
        EXPECT_EQ(BeginHours(m_pCtrI, 1), expected) << c.file;
        EXPECT_EQ(m_pCtrI->m_aIOs[1]->m_aTimeZones[6].m_nDows, 64) << c.file;
        EXPECT_EQ(m_pCtrI->m_aIOs[1]->m_aTimeZones[4].m_sDescription, QStringLiteral("Night shift")) << c.file;
        EXPECT_TRUE(m_pCtrI->m_aIOs[1]->m_aTimeZones[3].m_fEnabled) << c.file;
    }
    EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join(u'\n').toStdString();

    // A workbook that is none: told, no zone changed. A cancelled dialog does nothing.
    QFile bad(sDir + QStringLiteral("/broken.xlsx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("just text");
    bad.close();
    SetNextFileName(bad.fileName());
    EXPECT_TRUE(page->DoImport(TTzFileKind::tfkExcel));
    EXPECT_EQ(AskedTexts().size(), 1);
    EXPECT_EQ(BeginHours(m_pCtrI, 1), expected);
    EXPECT_TRUE(m_pCtrI->m_aIOs[1]->m_aTimeZones[6].m_fEnabled);
    SetNextFileName(QString());
    EXPECT_FALSE(page->DoImport(TTzFileKind::tfkCsv));
}

TEST_F(CtrSchedulePgTest, ZonesCopiedInOneTabPasteIntoAnother)
{
    TfmCtrSchedulePg* first = OpenOffline();
    ASSERT_NE(first, nullptr);
    TCtrInfo* pFirst = m_pCtrI;
    FillZones(pFirst, 0);
    // A second controller on the same bus, in a tab of its own.
    m_pCtrI = g_pDbDoc->NewCtrInfo(MakeCtrId(0x24, 0x5678, 4), 4, 16384, {}, 0, 0, TPassPointType::pptUndef, false,
                                   pFirst->m_pPort, QStringLiteral("Hall"), QString());
    TfmCtrSchedulePg* second = OpenSchedule(m_pCtrI);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    TCtrInfo* pSecond = m_pCtrI;

    first->SelectTzView(kIn);
    first->GetListViewById(kIn)->SelectRows({1, 2, 3}, 1);
    EXPECT_TRUE(first->MyActionExecute(TMyActionKind::maEditCopy));
    EXPECT_EQ(m_pForm->ClpbrdDataType(), TClpbrdDataType::cdtTimeZones);
    QAction paste;
    EXPECT_TRUE(second->MyActionUpdate(TMyActionKind::maEditPaste, &paste));
    EXPECT_TRUE(paste.isEnabled());

    second->SelectTzView(kIn);
    second->GetListViewById(kIn)->SelectRows({4}, 4);
    EXPECT_TRUE(second->MyActionExecute(TMyActionKind::maEditPaste));
    EXPECT_EQ(BeginHours(pSecond, 0), (std::vector<int>{0, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(pSecond->m_aIOs[0]->m_aTimeZones[6].m_nDows, 8);
    EXPECT_FALSE(ScheduleTzInSync(*pSecond, kIn, 5));
    // "Cut" copies too and leaves the zones in place.
    EXPECT_TRUE(first->MyActionExecute(TMyActionKind::maEditCut));
    EXPECT_EQ(BeginHours(pFirst, 0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(CtrSchedulePgTest, RowsDraggedOntoAnOverlappingRowAndFilesDroppedOnAList)
{
    TfmCtrSchedulePg* page = OpenOffline();
    ASSERT_NE(page, nullptr);
    SetFlags({TCtrFlag::ctrfTwoBanks});
    FillZones(m_pCtrI, 0);
    FillZones(m_pCtrI, 1);
    TListView* in = page->GetListViewById(kIn);
    TListView* out = page->GetListViewById(kOut);
    m_pForm->show();
    ASSERT_TRUE(WaitIdle([&] { return in->isVisible() && in->RowRect(6).isValid(); }));

    // Rows 1-3 dragged onto row 2 give zones 1, 2, 3 on rows 2, 3, 4.
    in->SelectRows({0, 1, 2}, 0);
    auto* rows = new QMimeData;
    rows->setData(QLatin1String(TfmCtrSchedulePg::c_sDragMimeType), page->DragPayload(kIn));
    Drop(in, 1, rows);
    EXPECT_EQ(BeginHours(m_pCtrI, 0), (std::vector<int>{0, 0, 1, 2, 4, 5, 6}));
    // From the first door onto the second (a change of the zones reloads the tables without their
    // selection); a payload of another page is refused.
    in->SelectRows({0, 1, 2}, 0);
    Drop(out, 5, rows);
    EXPECT_EQ(BeginHours(m_pCtrI, 1), (std::vector<int>{0, 1, 2, 3, 4, 0, 0}));
    auto* foreign = new QMimeData;
    foreign->setData(QLatin1String(TfmCtrSchedulePg::c_sDragMimeType), "1:0");
    Drop(out, 0, foreign);
    EXPECT_EQ(BeginHours(m_pCtrI, 1), (std::vector<int>{0, 1, 2, 3, 4, 0, 0}));
    delete rows;
    delete foreign;

    // A CSV of two zones dropped with Shift keeps the zones after them; without Shift it resets them.
    const QString sAll = Path("all.csv");
    m_pCtrI->ExportTZsToCsv(kIn, sAll, {TCtrTzColumnId::ctzciEnabled, TCtrTzColumnId::ctzciDayOfWeeks,
                                        TCtrTzColumnId::ctzciFrom, TCtrTzColumnId::ctzciTo});
    QFile all(sAll);
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = all.readAll().split('\n');
    const QString sCsv = Path("two.csv");
    QFile two(sCsv);
    ASSERT_TRUE(two.open(QIODevice::WriteOnly));
    two.write(lines[0] + '\n' + lines[3] + '\n' + lines[4] + '\n');
    two.close();
    FillZones(m_pCtrI, 1);
    auto* files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(sCsv)});
    Drop(out, 0, files, Qt::ShiftModifier);
    EXPECT_EQ(BeginHours(m_pCtrI, 1), (std::vector<int>{1, 2, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(m_pCtrI->m_aIOs[1]->m_aTimeZones[6].m_fEnabled);
    Drop(out, 0, files);
    EXPECT_FALSE(m_pCtrI->m_aIOs[1]->m_aTimeZones[6].m_fEnabled);
    delete files;
}

TEST_F(CtrSchedulePgTest, TheEnabledBoxTogglesAndTheDoubleClickOnThePcTimeStartsTheSettings)
{
    TfmCtrSchedulePg* page = OpenOffline();
    ASSERT_NE(page, nullptr);
    FillZones(m_pCtrI, 0);
    TListView* in = page->GetListViewById(kIn);
    m_pForm->show();
    ASSERT_TRUE(WaitIdle([&] { return in->isVisible() && in->RowRect(3).isValid(); }));

    // A click on the box of the "Enabled" cell of row 4.
    const QRect row = in->RowRect(3);
    QPoint ptBox;
    for (int x = row.left(); x < row.right() && ptBox.isNull(); ++x) {
        int nRow = -1, nCol = -1;
        if (in->HitTest(x, row.center().y(), nRow, nCol, false).Contains(THitTest::htOnStateIcon))
            ptBox = QPoint(x + 2, row.center().y());
    }
    ASSERT_FALSE(ptBox.isNull());
    QMouseEvent press(QEvent::MouseButtonPress, ptBox, in->viewport()->mapToGlobal(ptBox), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(in->viewport(), &press);
    EXPECT_FALSE(m_pCtrI->m_aIOs[0]->m_aTimeZones[3].m_fEnabled);
    EXPECT_FALSE(ScheduleTzInSync(*m_pCtrI, kIn, 3));
    TListCanvas canvas;
    in->OnDrawItem(in, in->FetchRow(3), QRect(), {}, canvas);
    EXPECT_EQ(canvas.TextColor, QColor(0x80, 0x80, 0x80));

    // A recording program in the place of the desktop's date and time settings.
    const QString sBin = Path("fakebin");
    ASSERT_TRUE(QDir().mkpath(sBin));
    const QString sRecord = Path("args.txt");
    QFile script(sBin + QStringLiteral("/gnome-control-center"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$@\" > \"" + sRecord.toUtf8() + ".part\" && mv \"" + sRecord.toUtf8() + ".part\" \"" +
                 sRecord.toUtf8() + "\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", sBin.toUtf8() + ':' + oldPath);
    const QPoint pt = page->labPcTimeVal->rect().center();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, pt, page->labPcTimeVal->mapToGlobal(pt), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page->labPcTimeVal, &dbl);
    qputenv("PATH", oldPath);
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(sRecord); }));
    QFile rec(sRecord);
    ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
    EXPECT_EQ(rec.readAll().trimmed(), QByteArray("datetime"));
    EXPECT_TRUE(AskedTexts().isEmpty());
}

} // namespace
