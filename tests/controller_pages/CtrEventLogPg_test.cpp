// The event-log page in the running main window over a real database, against the device emulator on a
// pseudo-terminal recording an event every 200 ms into the tab's event log: "Current" chosen before
// "ZOZI.csv" exists shows the events once the log is written and as they arrive; a day archive made by
// the test is listed after "&Refresh", shown, and remembered when the tab opens again; the workbook
// exports, converted by LibreOffice, carry the shown columns in their order; "Open in the text editor" hands a
// recording editor registered in the test's mimeapps.list the file's path; "Event log settings..."
// moves logging to a new folder on OK; the event-log switch of the window's primary checkbox.

#include "main_window/MainWndTestUtil.h"

#include "app/uAppMsgBox.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/CtrEventLogPg.h"
#include "controller_pages/uEventLogParamDlg.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"
#include "support/OfficeTestUtil.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

using EvCol = TEventsColumnId;

const QStringList kEventEvery200Ms{QStringLiteral("--bank-size"), QStringLiteral("8192"),
                                   QStringLiteral("--event-period"), QStringLiteral("200")};

class CtrEventLogPg : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallControllerPages();
    }
    void TearDown() override
    {
        MainWndFixture::TearDown();
        m_oEmu.Stop();
        for (int i = 0; i < kCtrPageCount; ++i)
            TfmControllerPg::SetSubPageMaker(i, {});
    }
    // The emulator's controller, its tab open on the event-log page; the log switched on once the page
    // shows the current log ("Current" remembered), so that the page is there before the file.
    TfmCtrEventLogPg* OpenLogPage()
    {
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), kEventEvery200Ms)) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        g_pAppSettings->m_nSaveParams.Include(THistoryFlag::hfEventLogView);
        m_pCtrI = NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint(), 8192);
        m_pCtrI->SetEvLogShow(true, 0);
        TfmCtrEventLogPg* pPage = OpenTab();
        EXPECT_FALSE(QFile::exists(LogDir() + QStringLiteral("/ZOZI.csv")));
        m_pCtrI->EnableEventLog(true);
        return pPage;
    }
    TfmCtrEventLogPg* OpenTab()
    {
        m_pForm->resize(1000, 600);
        m_pForm->ConnectPage()->DevWork().OpenCtr(m_pCtrI, false, true, false);
        TDocTabData* pTab = m_pForm->DocTabs()->CurrTabData();
        m_pTab = pTab != nullptr ? qobject_cast<TfmControllerPg*>(pTab->GetView()) : nullptr;
        EXPECT_NE(m_pTab, nullptr);
        if (m_pTab == nullptr)
            return nullptr;
        m_pTab->SelectPage(int(TCtrPageN::cpEventLog));
        return qobject_cast<TfmCtrEventLogPg*>(m_pTab->Pages().Page(int(TCtrPageN::cpEventLog)).m_pPage);
    }
    QString LogDir() const { return m_pCtrI->GetRealLogDirPath(false); }

    TEmuProcess m_oEmu;
    TCtrInfo* m_pCtrI = nullptr;
    TfmControllerPg* m_pTab = nullptr;
};

TEST_F(CtrEventLogPg, TheCurrentLogGrowsArchivesAreShownAndTheChoiceIsKept)
{
    TfmCtrEventLogPg* pPage = OpenLogPage();
    ASSERT_NE(pPage, nullptr);
    // "Current" shown before the controller has logged anything; the drop-down over the title selects it.
    EXPECT_EQ(pPage->panTitle->text(), QStringLiteral("Current"));
    EXPECT_EQ(pPage->LogViewData().GetCount(), 0);
    pPage->panTitle->click();
    ASSERT_TRUE(pPage->cbLogShow->isVisible());
    EXPECT_EQ(pPage->cbLogShow->count(), 2);
    EXPECT_EQ(pPage->cbLogShow->currentIndex(), kLogShowCurrent);
    pPage->panTitle->click();
    EXPECT_FALSE(pPage->cbLogShow->isVisible());

    // The tab connects: the events arrive in the log and on the page.
    m_pTab->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return pPage->LogViewData().GetCount() >= 3; })) << m_oEmu.Log().toStdString();
    const int nFirst = pPage->LogViewData().GetCount();
    ASSERT_TRUE(WaitIdle([&] { return pPage->LogViewData().GetCount() > nFirst; })) << "as they arrive";
    const QString sFirst = pPage->LogViewData().Item(0).m_aText[size_t(EvCol::EventsColEvent)];
    EXPECT_FALSE(sFirst.isEmpty()) << "a logged event has its text";
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_event_log"));

    // A day archive appears in the folder: listed after "&Refresh", shown when chosen.
    const TDateTime dtDay = EncodeDate(2024, 3, 5);
    {
        TEvLogFile w;
        w.SetFileName(LogDir() + QStringLiteral("/VN05032024.csv"));
        w.SetEvLogSValues(g_pAppSettings->m_nEvLogSValues);
        w.SetParsOrder(g_pAppSettings->m_aEvLogOrder);
        w.OpenToWrite(false);
        TEvLogRec r;
        r.m_nTypeId = CtrEventTypeToCode(TCtrEventType::ceReboot);
        r.m_dtDate = EncodeDateTime(2024, 3, 5, 8, 0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            r.m_nEvPos = 500 + i;
            w.AddEvent(r);
        }
    }
    pPage->miShowRefresh->trigger();
    ASSERT_EQ(pPage->Archives().size(), 1u);
    pPage->LogShowChosen(kLogShowFirstArchive);
    EXPECT_EQ(pPage->panTitle->text(), DateToStr(dtDay));
    ASSERT_EQ(pPage->LogViewData().GetCount(), 3);
    EXPECT_EQ(pPage->LogViewData().Item(2).m_aText[size_t(EvCol::EventsColIdx)], QStringLiteral("502"));
    EXPECT_EQ(pPage->LogViewData().Item(0).m_aText[size_t(EvCol::EventsColEvent)], QStringLiteral("Restart controller"));
    EXPECT_EQ(m_pCtrI->m_dtEvLogShow, dtDay);

    // The tab opens again on the archive, then back to the current log.
    ASSERT_TRUE(m_pForm->DocTabs()->CloseTab(m_pForm->FindCtrTab(m_pCtrI), false, true, false));
    ASSERT_TRUE(WaitIdle([&] { return m_pForm->FindCtrTab(m_pCtrI) < 0; }));
    pPage = OpenTab();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->panTitle->text(), DateToStr(dtDay));
    EXPECT_EQ(pPage->LogViewData().GetCount(), 3);
    pPage->LogShowChosen(kLogShowCurrent);
    EXPECT_GT(pPage->LogViewData().GetCount(), nFirst);

    // The window's primary checkbox switches the log off and on.
    QAction* pPrimary = m_pForm->Actions()->Action(TMyActionKind::maPrimaryCheckbox);
    m_pForm->Actions()->UpdateAll();
    EXPECT_EQ(pPrimary->text(), QStringLiteral("Enabled"));
    pPrimary->trigger();
    EXPECT_FALSE(m_pCtrI->EventLog());
    pPrimary->trigger();
    EXPECT_TRUE(m_pCtrI->EventLog());
}

TEST_F(CtrEventLogPg, ExportsNotepadAndTheSettingsDialog)
{
    TfmCtrEventLogPg* pPage = OpenLogPage();
    ASSERT_NE(pPage, nullptr);
    m_pTab->DoCtrConnect();
    ASSERT_TRUE(WaitIdle([&] { return pPage->LogViewData().GetCount() >= 4; })) << m_oEmu.Log().toStdString();
    // The controller stops recording: the exports compare with a table that stays.
    ASSERT_TRUE(m_oEmu.Command("mute"));
    m_pTab->DoCtrDisconnect();

    // The user hides the Direct column and drags "Event" to the front.
    g_pAppSettings->m_aTables[TMyTableId::mtiEvLog].m_aColumns[size_t(EvCol::EventsColDirect) - 1].SetVisible(false);
    pPage->LogViewData().UpdateColumnState(pPage->List(), false);
    pPage->List()->header()->moveSection(
        pPage->List()->header()->visualIndex(FindColumnByTag(pPage->List(), int(EvCol::EventsColEvent))), 0);
    const int nRows = pPage->LogViewData().GetCount();
    QTemporaryDir dir;
    const QString sXlsx = dir.filePath(QStringLiteral("log.xlsx")), sOds = dir.filePath(QStringLiteral("log_ods.ods"));
    pPage->DoExportToSheet(true, sXlsx);
    pPage->DoExportToSheet(false, sOds);
    const QString sCsv = dir.filePath(QStringLiteral("csv"));
    QDir().mkpath(sCsv);
    ASSERT_EQ(OfficeTest::ConvertAll({sXlsx, sOds}, OfficeTest::CsvUtf8Filter(), sCsv), QString());
    for (const QString& sFile : {sXlsx, sOds}) {
        SCOPED_TRACE(sFile.toStdString());
        const QList<QStringList> rows =
            OfficeTest::ReadCsvRows(OfficeTest::Converted(sFile, sCsv, QStringLiteral("csv")));
        ASSERT_EQ(rows.size(), nRows + 1);
        EXPECT_EQ(rows[0], (QStringList{"Event", "#", "Date", "Key", "Employee"}));
        for (int r = 0; r < nRows; ++r) {
            const TCtrEventViewItem& item = pPage->LogViewData().Item(r);
            EXPECT_EQ(rows[r + 1][0], item.m_aText[size_t(EvCol::EventsColEvent)]) << r;
            EXPECT_EQ(rows[r + 1][1], item.m_aText[size_t(EvCol::EventsColIdx)]) << r;
            EXPECT_EQ(rows[r + 1][3], item.m_aText[size_t(EvCol::EventsColKeyNumber)]) << r;
        }
    }

    // "Open in the text editor": the editor registered for text files gets the file's path as one argument.
    const QString sRecord = Path("editor-args.txt");
    {
        QFile sh(Path("bin/recording-editor"));
        ASSERT_TRUE(sh.open(QIODevice::WriteOnly));
        sh.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + sRecord.toLocal8Bit() + ".tmp\" && mv \"" +
                 sRecord.toLocal8Bit() + ".tmp\" \"" + sRecord.toLocal8Bit() + "\"\n");
        sh.close();
        sh.setPermissions(sh.permissions() | QFile::ExeOwner);
        QDir().mkpath(Path("data/applications"));
        QFile entry(Path("data/applications/recording-editor.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" +
                    Path("bin/recording-editor").toLocal8Bit() + " %F\n");
        QFile list(Path("config/mimeapps.list"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\ntext/plain=recording-editor.desktop\n");
    }
    ASSERT_TRUE(pPage->actLogEvOpenNotepad->isEnabled());
    pPage->actLogEvOpenNotepad->trigger();
    ASSERT_TRUE(WaitIdle([&] { return QFile::exists(sRecord); }));
    QFile rec(sRecord);
    ASSERT_TRUE(rec.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(rec.readAll()), pPage->ViewLogPath() + QLatin1Char('\n'));
    EXPECT_EQ(pPage->ViewLogPath(), LogDir() + QStringLiteral("/ZOZI.csv"));

    // "Event log settings...": OK with a new common folder moves logging there.
    QTemporaryDir target;
    bool fShown = false;
    SetNextFormAnswer([&](QDialog& AForm) {
        auto& dlg = dynamic_cast<TfmEventLogParamDlg&>(AForm);
        fShown = true;
        KeepScreenshot(&dlg, QStringLiteral("controller_event_log_settings"));
        SetNextFileName(target.path());
        dlg.edtLogDir->ShowDialog();
        dlg.btnOk->click();
        return dlg.result();
    });
    pPage->miEvLogSettings->trigger();
    ASSERT_TRUE(fShown);
    EXPECT_EQ(g_pAppSettings->m_sEvLogDir, target.path());
    EXPECT_EQ(LogDir(), target.path() + QLatin1Char('/') + CtrIdToStr(m_pCtrI->m_nId));
    ASSERT_TRUE(m_oEmu.Command("unmute"));
    m_pTab->DoCtrConnect();
    // The next events are logged in the new folder: a header line and event lines.
    const auto lines = [&] {
        QFile f(LogDir() + QStringLiteral("/ZOZI.csv"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    };
    ASSERT_TRUE(WaitIdle([&] { return lines() >= 3; })) << m_oEmu.Log().toStdString();
}

} // namespace
