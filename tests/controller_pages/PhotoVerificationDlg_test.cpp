// The photo-verification window in the running main window over a real database, against the device
// emulator on a pseudo-terminal recording an event every 200 ms (key openings at the entry by the keys
// of cells 0 to 3 of bank 0, and passages): with "Auto show" of the main tool bar's menu on, a key
// opening opens the window with the holder's photo (a PNG, an animated GIF, a missing and a broken
// file); "Block" and "Unblock" write the key's cell into the emulator's memory; "Let" opens the door
// in the emulator; "Auto hide" closes the window after the set time; with "Auto show" off no window
// opens. A panel set to exit events passes over the entry key openings; the filter dialog refuses an
// empty filter; with "File photo" hidden and the header on the table shows nine rows.

#include "CtrMonitorTestUtil.h"

#include "app/uApp.h"
#include "controller_pages/PVPanelDlg.h"
#include "controller_pages/PhotoVerificationDlg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uMainMenus.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesFacPeople.h"
#include "ui_kit/uEvTypesList.h"

#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// A GIF of two 1 x 1 frames, looping.
QByteArray TwoFrameGif()
{
    const uint8_t aHead[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF,
                             0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    const uint8_t aFrame[] = {0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0};
    QByteArray a(reinterpret_cast<const char*>(aHead), sizeof(aHead));
    for (int i = 0; i < 2; ++i)
        a.append(reinterpret_cast<const char*>(aFrame), sizeof(aFrame));
    a.append(char(0x3B));
    return a;
}

class PhotoVerificationDlg : public CtrMonitorFixture
{
protected:
    // The controller of the fixture, its key holders with photos: key 0 a PNG, key 1 an animated GIF,
    // key 2 a missing file, key 3 a broken one.
    TCtrInfo* StartWithPhotos()
    {
        TCtrInfo* pCtrI = StartWithEmulator();
        QImage img(120, 160, QImage::Format_RGB32);
        img.fill(QColor(0x40, 0x90, 0xC0));
        EXPECT_TRUE(img.save(g_pApp->GetFullPhotoPath(QStringLiteral("ann.png"), true)));
        QFile gif(g_pApp->GetFullPhotoPath(QStringLiteral("bob.gif"), true));
        EXPECT_TRUE(gif.open(QIODevice::WriteOnly));
        gif.write(TwoFrameGif());
        gif.close();
        QFile broken(g_pApp->GetFullPhotoPath(QStringLiteral("dee.jpg"), true));
        EXPECT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("no picture here");
        broken.close();
        const char* const aPhotos[4] = {"ann.png", "bob.gif", "cid.png", "dee.jpg"};
        for (int k = 0; k < 4; ++k)
            m_aHolders[size_t(k)]->SetPhotoField(QString::fromLatin1(aPhotos[k]));
        return pCtrI;
    }
    QAction* PVMenuItem(const char* AName) const
    {
        QMenu* pMenu = m_pForm->Menus()->ToolMenu(TMyToolType::mtPhotoVerif);
        EXPECT_NE(pMenu, nullptr);
        if (pMenu == nullptr)
            return nullptr;
        pMenu->aboutToShow();
        return pMenu->findChild<QAction*>(QString::fromLatin1(AName));
    }
    // The key (0 to 3) of the entry the panel shows, -1 for none.
    static int ShownKey(const TfmPhotoVerificationDlg& AWnd)
    {
        if (!AWnd.Panel().HasEvent())
            return -1;
        return int(AWnd.Panel().Event().m_rKey.m_rKeyNum.GetAsUInt64() - 0x5A0000);
    }
    // Steps Back (or, at the oldest match, Next) until the panel shows an entry with key AKey that is not
    // the newest match, so that the panel keeps it while new entries arrive.
    static bool GoBackTo(TfmPhotoVerificationDlg& AWnd, int AKey)
    {
        const auto there = [&] { return ShownKey(AWnd) == AKey && AWnd.btnNext1->isEnabled(); };
        for (int i = 0; i < 200 && !there() && AWnd.btnBack1->isEnabled(); ++i)
            AWnd.DoBack();
        for (int i = 0; i < 200 && !there() && AWnd.btnNext1->isEnabled(); ++i)
            AWnd.DoNext();
        return there();
    }
    static int KeyOpenings(TfmCtrMonitorPg* APage) { return CtrEntries(APage, TCtrEventType::ceKeyOpen); }
    uint8_t EmuCellAccess(int ACell)
    {
        const QByteArray a = m_oEmu.Memory(0, 0xA0, 192 + 8 * ACell, 8);
        EXPECT_EQ(a.size(), 8) << m_oEmu.Log().toStdString();
        return a.size() == 8 ? uint8_t(a[7]) : 0xEE;
    }

};

TEST_F(PhotoVerificationDlg, AutoShowPhotosBlockUnblockLetAndAutoHide)
{
    TCtrInfo* pCtrI = StartWithPhotos();
    QAction* pAutoShow = PVMenuItem("miPVAutoShow");
    ASSERT_NE(pAutoShow, nullptr);
    EXPECT_FALSE(pAutoShow->isChecked());
    pAutoShow->trigger();
    ASSERT_TRUE(g_pAppSettings->m_fPVAutoShow);
    EXPECT_TRUE(PVMenuItem("miPVAutoShow")->isChecked());
    TfmCtrMonitorPg* pMon = OpenMonitor(pCtrI);
    ASSERT_NE(pMon, nullptr);

    // A key opening opens the window on its own, showing the newest key opening.
    ASSERT_TRUE(WaitIdle([&] { return pMon->PVWindow() != nullptr && pMon->PVWindow()->Panel().HasEvent(); }))
        << m_oEmu.Log().toStdString();
    TfmPhotoVerificationDlg& w = *pMon->PVWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Photo verification"));
    ASSERT_TRUE(WaitIdle([&] { return KeyOpenings(pMon) >= 9; })) << "every key twice";

    // Back to each holder: the photo or the text in its place, the holder in the table.
    w.DoBack();
    ASSERT_TRUE(w.btnNext1->isEnabled()) << "the panel now stays on its entry";
    struct Photo
    {
        int key;
        bool shown;
        bool animated;
        QString text;
    };
    const Photo photos[] = {{3, false, false, QString()},
                            {2, false, false, QStringLiteral("Photo file not found.")},
                            {1, true, true, QString()},
                            {0, true, false, QString()}};
    for (const Photo& p : photos) {
        SCOPED_TRACE(p.key);
        ASSERT_TRUE(GoBackTo(w, p.key));
        EXPECT_EQ(w.PhotoShown(), p.shown);
        EXPECT_EQ(w.PhotoAnimated(), p.animated);
        if (!p.shown) {
            EXPECT_FALSE(w.PhotoText().isEmpty());
        }
        if (!p.text.isEmpty()) {
            EXPECT_EQ(w.PhotoText(), p.text);
        }
        EXPECT_TRUE(w.TableRows().join(QLatin1Char('\n')).contains(QStringLiteral("Stone")))
            << w.TableRows().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_NE(w.PhotoText(), QStringLiteral("Photo file not found."));
    KeepScreenshot(&w, QStringLiteral("photo_verification"));

    // Back to key 1: "Block" writes its cell with access 0, then only "Unblock" is offered.
    ASSERT_TRUE(GoBackTo(w, 1));
    ASSERT_TRUE(w.btnBlock1->isEnabled());
    QTest::mouseClick(w.btnBlock1, Qt::LeftButton);
    EXPECT_TRUE(pCtrI->m_oCardsDump->m_oKeys[1]->m_aBanks[0].m_fBlocked);
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->GetKeyCellSyncFlag(0, 1); })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(EmuCellAccess(1), 0);
    ASSERT_TRUE(WaitIdle([&] { return !w.btnBlock1->isEnabled() && w.btnUnblock1->isEnabled(); }));
    QTest::mouseClick(w.btnUnblock1, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->GetKeyCellSyncFlag(0, 1); })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(EmuCellAccess(1), 0xFF);
    ASSERT_TRUE(WaitIdle([&] { return w.btnBlock1->isEnabled() && !w.btnUnblock1->isEnabled(); }));

    // "Let" opens the door (command 7) for the entry.
    ASSERT_TRUE(w.btnOpen1->isEnabled());
    const qsizetype nOpens = m_oEmu.Log().count(QStringLiteral("ctr-cmd 7 "));
    QTest::mouseClick(w.btnOpen1, Qt::LeftButton);
    ASSERT_TRUE(WaitIdle([&] { return m_oEmu.Log().count(QStringLiteral("ctr-cmd 7 ")) > nOpens; }))
        << m_oEmu.Log().toStdString();

    // "Auto hide" from the menu: once the events stop the window closes after the set time.
    g_pAppSettings->m_nPvHideTO = 300;
    QAction* pAutoHide = PVMenuItem("miPVAutoHide");
    ASSERT_NE(pAutoHide, nullptr);
    pAutoHide->trigger();
    ASSERT_TRUE(g_pAppSettings->m_fPvAutoHide);
    ASSERT_TRUE(m_oEmu.Command("mute"));
    ASSERT_TRUE(WaitIdle([&] { return pMon->PVWindow() == nullptr; })) << m_oEmu.Log().toStdString();

    // "Auto show" off: key openings come again and no window opens; on: the next one opens it.
    PVMenuItem("miPVAutoShow")->trigger();
    ASSERT_FALSE(g_pAppSettings->m_fPVAutoShow);
    ASSERT_TRUE(m_oEmu.Command("unmute"));
    const int nBefore = KeyOpenings(pMon);
    ASSERT_TRUE(WaitIdle([&] { return KeyOpenings(pMon) >= nBefore + 2; })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(pMon->PVWindow(), nullptr);
    PVMenuItem("miPVAutoShow")->trigger();
    ASSERT_TRUE(WaitIdle([&] { return pMon->PVWindow() != nullptr; }));
}

TEST_F(PhotoVerificationDlg, ExitPanelPassesOverEntriesAndTheTableRows)
{
    InstallAppMsgBoxUi();
    SetShowUnanswered(false);
    TCtrInfo* pCtrI = StartWithEmulator();
    TfmCtrMonitorPg* pMon = OpenMonitor(pCtrI);
    ASSERT_NE(pMon, nullptr);
    // Opened from the window's action, as the tool bar's "Photo verification" does.
    ASSERT_TRUE(m_pTab->MyActionExecute(TMyActionKind::maPhotoVerif));
    ASSERT_NE(pMon->PVWindow(), nullptr);
    EXPECT_TRUE(pMon->PVWindow()->isVisible());
    EXPECT_FALSE(pMon->PVWindow()->Panel().HasEvent()) << "no entries yet";
    TfmPhotoVerificationDlg& w = *pMon->PVWindow();

    // The filter dialog refuses an empty filter, then takes exit events only.
    SetNextFormAnswer([](QDialog& AForm) {
        auto& dlg = static_cast<TfmPVPanelDlg&>(AForm);
        EXPECT_TRUE(dlg.rbAny->isChecked());
        dlg.lvEvents->miUncheckAll->trigger();
        SetNextAnswer(TMsgBoxResult::Ok);
        dlg.btnOkClick();
        EXPECT_TRUE(dlg.isVisible()) << "an empty filter keeps the dialog open";
        EXPECT_TRUE(AskedTexts().contains(QStringLiteral("Need to select the events."))) << "shown as an error";
        dlg.lvEvents->miCheckAll->trigger();
        dlg.rbExit->setChecked(true);
        dlg.btnOkClick();
        return dlg.result();
    });
    ASSERT_TRUE(w.DoPanelSettings());
    EXPECT_EQ(g_pAppSettings->m_aPVPanels[0].m_nDirectMask, 2u);
    EXPECT_EQ(g_pAppSettings->m_aPVPanels[0].m_nEventMask, ~uint64_t(0));

    // Entry key openings and passages without a direction come: passages pass, key openings do not.
    ASSERT_TRUE(WaitIdle([&] { return KeyOpenings(pMon) >= 3; })) << m_oEmu.Log().toStdString();
    const auto noKeyOpening = [&w] {
        return !w.Panel().HasEvent() || w.Panel().Event().m_nEvType != TCtrEventType::ceKeyOpen;
    };
    EXPECT_TRUE(noKeyOpening());
    for (int i = 0; i < 20 && w.btnBack1->isEnabled(); ++i) {
        w.DoBack();
        EXPECT_TRUE(noKeyOpening());
    }
    EXPECT_TRUE(noKeyOpening());

    // "File photo" hidden with the header on: the header and eight parameters.
    g_pAppSettings->m_nPVTblHidePars = {};
    w.ToggleTableHeader();
    ASSERT_TRUE(g_pAppSettings->m_fPVTblHeader);
    w.ToggleParam(int(TPVTblParam::pvtpPhoto));
    const QStringList rows = w.TableRows();
    ASSERT_EQ(rows.size(), 9) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("Parameter Value"));
    EXPECT_FALSE(rows.join(QLatin1Char('\n')).contains(QStringLiteral("File photo:")));
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("Controller: "))) << rows.last().toStdString();
    EXPECT_EQ(w.grid1->rowCount(), 9);
    w.ToggleParam(int(TPVTblParam::pvtpPhoto));
    EXPECT_EQ(w.TableRows().size(), 10);

    // Moved near the left edge of the work area with snapping on, the window goes onto it.
    g_pAppSettings->m_fSnapToEdges = true;
    ASSERT_NE(w.screen(), nullptr);
    const QRect area = w.screen()->availableGeometry();
    w.move(area.left() + 6, area.top() + 80);
    EXPECT_TRUE(WaitIdle([&] { return w.frameGeometry().topLeft() == area.topLeft() + QPoint(0, 80); }));
}

} // namespace
