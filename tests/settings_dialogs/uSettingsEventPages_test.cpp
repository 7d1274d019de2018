// The events, event-log and photo-verification pages in the settings dialog of the real main window
// (offscreen, temporary XDG folders, a real database): the events list follows the filter and Space
// inverts a row's bit; a key format, a moved and an unticked value reach the live settings and the
// document on Apply, and an event-log file opened with them writes its header in that order; the
// photo table's order and visibility reach the settings file. The tests keep PNGs of the pages.

#include "main_window/MainWndTestUtil.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uJson.h"
#include "foundation/uKeyFormat.h"
#include "settings_dialogs/uSEventLogPg.h"
#include "settings_dialogs/uSEventsPg.h"
#include "settings_dialogs/uSPhotoVerificationPg.h"
#include "settings_dialogs/uSettingsCheckList.h"
#include "settings_dialogs/uSettingsDlg.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uListItem.h"
#include "ui_kit/uSpinEditDouble.h"
#include "ui_kit/uTableCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SettingsEventPages : public MainWndFixture
{
protected:
    // The built-in key formats in the document's database, "Dallas" its event-log format.
    static void AddBuiltInKeyFormats()
    {
        TKeyFormatList l;
        l.LoadDefaultFormats();
        for (int i = 0; i < l.Count(); ++i) {
            const TKeyFormat& f = *l[i];
            g_pDbDoc->AddKeyFormat(f.m_sName, f.m_sFPattern6, f.m_sFParams6, f.m_sFPattern3, f.m_sFParams3,
                                   f.m_sPPattern6, f.m_sPParams6, f.m_sPPattern3, f.m_sPParams3, f.m_sValidChars);
        }
        TKeyFormat* p = nullptr;
        ASSERT_TRUE(g_pDbDoc->SearchKeyFormatByName(QStringLiteral("Dallas"), p));
        g_pDbDoc->SetEvLogKeyFmt(p);
    }
    // Opens the dialog at APage and runs AAction on it; the dialog is closed with OK afterwards.
    void OnPage(int APage, const std::function<void(TfmSettingsDlg*)>& AAction)
    {
        WhenModalShown([&](QWidget* AModal) {
            auto* dlg = qobject_cast<TfmSettingsDlg*>(AModal);
            ASSERT_NE(dlg, nullptr);
            AAction(dlg);
            dlg->btnOk->click();
        });
        ExecSettingsDlg(APage, 0, m_pForm.get());
    }
};

TEST_F(SettingsEventPages, TheEventsListFollowsTheFilterAndSpaceInvertsARow)
{
    StartAndOpen();
    OnPage(9, [](TfmSettingsDlg* dlg) {
        auto* page = qobject_cast<TfmSEventsPg*>(dlg->PageFrame(TSettingPageId::spEvents));
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->chkEventFilter->isChecked());
        EXPECT_FALSE(page->lvEvents->isEnabled());
        EXPECT_EQ(page->lvEvents->GetItemCount(), 31);
        EXPECT_EQ(page->lvEvents->FetchRow(11).CellState(0).m_nStateImage, c_nCheckSet);
        EXPECT_FALSE(dlg->btnApply->isEnabled());
        KeepScreenshot(dlg, QStringLiteral("settings_events"));
        page->chkEventFilter->click();
        EXPECT_TRUE(page->lvEvents->isEnabled());
        EXPECT_TRUE(dlg->btnApply->isEnabled());
        page->lvEvents->setFocus();
        page->lvEvents->SelectRows({11}, 11);
        QTest::keyClick(page->lvEvents, Qt::Key_Space);
        EXPECT_EQ(page->lvEvents->FetchRow(11).CellState(0).m_nStateImage, c_nCheckClear);
        // A click on a row's box ticks it again.
        QRect rc;
        ASSERT_TRUE(page->lvEvents->GetSubItemRect(11, 0, TDisplayCode::drBounds, rc));
        QPoint pt(-1, rc.center().y());
        for (int x = rc.left(); x < rc.left() + 40 && pt.x() < 0; ++x) {
            int nItem = -1, nOrder = -1;
            if (page->lvEvents->HitTest(x, pt.y(), nItem, nOrder, false).Contains(THitTest::htOnStateIcon))
                pt.setX(x + 2);
        }
        ASSERT_GE(pt.x(), 0) << "no check box in the row";
        QTest::mouseClick(page->lvEvents->viewport(), Qt::LeftButton, {}, pt);
        EXPECT_EQ(page->lvEvents->FetchRow(11).CellState(0).m_nStateImage, c_nCheckSet);
        QTest::mouseClick(page->lvEvents->viewport(), Qt::LeftButton, {}, pt);
        KeepScreenshot(dlg, QStringLiteral("settings_events_filter_on"));
    });
    EXPECT_TRUE(g_pAppSettings->m_fCtrEventFilter);
    EXPECT_EQ(g_pAppSettings->m_nCtrEventMask, ~(uint64_t(1) << 13));
}

TEST_F(SettingsEventPages, EventLogChoicesReachTheSettingsTheDocumentAndTheFileHeader)
{
    StartAndOpen();
    AddBuiltInKeyFormats();
    OnPage(10, [](TfmSettingsDlg* dlg) {
        auto* page = qobject_cast<TfmSEventLogPg*>(dlg->PageFrame(TSettingPageId::spEventLog));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->cbSplit->currentIndex(), 1);
        EXPECT_EQ(page->cbNumFmt->currentText(), QStringLiteral("Dallas"));
        ASSERT_EQ(page->lbEvLogSVals->count(), 16);
        EXPECT_FALSE(page->lbEvLogSVals->item(0)->flags().testFlag(Qt::ItemIsEnabled));
        KeepScreenshot(dlg, QStringLiteral("settings_event_log"));
        page->cbNumFmt->setCurrentText(QStringLiteral("Em-Marine"));
        page->cbSplit->setCurrentIndex(2);
        // "Key number" dropped on the first row goes second; "Direction" unticked.
        page->lbEvLogSVals->setCurrentRow(4);
        page->lbEvLogSVals->OnDrop(4, 0);
        EXPECT_EQ(page->lbEvLogSVals->item(1)->text(), QStringLiteral("Key number"));
        EXPECT_EQ(page->lbEvLogSVals->currentRow(), 1);
        page->lbEvLogSVals->item(4)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(dlg->btnApply->isEnabled());
    });
    const TAppSettings& s = *g_pAppSettings;
    EXPECT_EQ(s.m_sEvLogKeyFmt, QStringLiteral("Em-Marine"));
    EXPECT_EQ(s.m_nEvLogSplit, TEvLogSplitMode::elsByMonth);
    ASSERT_NE(g_pDbDoc->m_pEvLogKeyFmt, nullptr);
    EXPECT_EQ(g_pDbDoc->m_pEvLogKeyFmt->m_sName, QStringLiteral("Em-Marine"));

    TCurrEvLogFile log;
    log.SetCsvSep(g_pApp->GetCsvDelimiter());
    log.SetEvLogSValues(s.m_nEvLogSValues);
    log.SetParsOrder(s.m_aEvLogOrder);
    log.SetFileName(Path(QStringLiteral("ZOZI.csv")));
    log.Open(false);
    log.Close();
    QFile f(Path(QStringLiteral("ZOZI.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sSep(g_pApp->GetCsvDelimiter());
    QString sHeader = QString::fromLatin1(f.readLine()).trimmed();
    if (sHeader.endsWith(sSep))
        sHeader.chop(1);
    EXPECT_EQ(sHeader, QStringList({"Position", "Key number", "Event", "Date", "Username"}).join(sSep));
}

TEST_F(SettingsEventPages, ThePhotoTableOrderAndVisibilityReachTheSettingsFile)
{
    StartAndOpen();
    OnPage(11, [](TfmSettingsDlg* dlg) {
        auto* page = qobject_cast<TfmSPhotoVerificationPg*>(dlg->PageFrame(TSettingPageId::spPV));
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->edtAutoHideTO->isEnabled());
        KeepScreenshot(dlg, QStringLiteral("settings_photo_verification"));
        page->chkAutoHide->click();
        EXPECT_TRUE(page->edtAutoHideTO->isEnabled());
        page->edtAutoHideTO->SetValue(2.0007);
        page->chkAuto->setChecked(true);
        // "File photo" (hidden) dragged to the top stays hidden; "Controller" unticked.
        page->lbTblParams->setCurrentRow(5);
        page->lbTblParams->OnDrop(5, 0);
        EXPECT_EQ(page->lbTblParams->item(0)->text(), QStringLiteral("File photo"));
        page->lbTblParams->item(8)->setCheckState(Qt::Unchecked);
    });
    const TAppSettings& s = *g_pAppSettings;
    EXPECT_TRUE(s.m_fPVAutoShow);
    EXPECT_TRUE(s.m_fPvAutoHide);
    EXPECT_EQ(s.m_nPvHideTO, 2001u);
    SaveAppSettings(*g_pAppSettings);
    const std::optional<TJSONValue> o = JsonLoadFromFile(g_pAppSettings->FileName());
    ASSERT_TRUE(o.has_value());
    const TJSONValue& params = (*o)["photoVerification"]["table"]["params"];
    ASSERT_EQ(params.size(), 9u);
    EXPECT_EQ(params[0], JsonParse(R"({"id":6,"visible":false})").value());
    EXPECT_EQ(params[8], JsonParse(R"({"id":9,"visible":false})").value());
    EXPECT_EQ(params[1], JsonParse(R"({"id":1,"visible":true})").value());
}

// Opening the page with auto-hide on leaves Apply as it was; Reset brings the defaults back.
TEST_F(SettingsEventPages, LoadingChangesNothingAndResetRestoresTheDefaults)
{
    StartAndOpen();
    g_pAppSettings->SetPvAutoHide(true);
    OnPage(11, [](TfmSettingsDlg* dlg) {
        auto* page = qobject_cast<TfmSPhotoVerificationPg*>(dlg->PageFrame(TSettingPageId::spPV));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->chkAutoHide->isChecked());
        EXPECT_FALSE(dlg->btnApply->isEnabled());
        ASSERT_TRUE(dlg->Data().DoResetPageDefault(false));
        EXPECT_FALSE(page->chkAutoHide->isChecked());
        EXPECT_TRUE(dlg->btnApply->isEnabled());
    });
    EXPECT_FALSE(g_pAppSettings->m_fPvAutoHide);
}

} // namespace
