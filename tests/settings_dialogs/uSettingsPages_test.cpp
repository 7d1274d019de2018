// The general, data, converter and controller pages of the settings dialog on the real main window
// (offscreen, temporary XDG folders, a real database): the autostart entry written and removed by
// Apply, the reader port list from the document's readers, refilled while it is dropped down, the
// documents folder announced before the backup settings are stored, folders chosen in the dialog,
// Reset Page on pages at their defaults, the listen list's deletions, and a controller-search time-out
// in the settings file after exit; the fonts page editing two elements at once; a language built with
// lrelease whose handbooks the pages show and the restart question when the language changes; the
// notifications page (its secrets in the desktop's keyring on a private session bus, never in the
// settings file or the log) and the hot-keys page with a global key pressed by another X client. The
// tests keep PNGs of the pages.

#include "main_window/MainWndTestUtil.h"

#include "app/uAppLanguages.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uFileUtils.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uMainActions.h"
#include "platform/uAutoStart.h"
#include "platform/uGlobalHotKeys.h"
#include "platform/uSecretStore.h"
#include "settings_dialogs/uSConfirmPg.h"
#include "settings_dialogs/uSControllerPg.h"
#include "settings_dialogs/uSConverterPg.h"
#include "settings_dialogs/uSDataPg.h"
#include "settings_dialogs/uSFontsPg.h"
#include "settings_dialogs/uSGeneralPg.h"
#include "settings_dialogs/uSHistoryPg.h"
#include "settings_dialogs/uSHotkeysPg.h"
#include "settings_dialogs/uSInterfacePg.h"
#include "settings_dialogs/uSNotificationsPg.h"
#include "settings_dialogs/uSettingsDlg.h"
#include "storage/uDbDoc.h"
#include "support/PrivateKeyring.h"
#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uDropDownComboBox.h"
#include "ui_kit/uElidedCheckBox.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uSpinEditDouble.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequenceEdit>
#include <QStandardPaths>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using P = TSettingPageId;

// Records every notification of the live settings: its flags and the backup mode stored by then.
struct TNotifyLog
{
    // The handler is registered with this object's address, so a log has to stay where it was
    // built. The destructor removes it, so the settings cannot call a log that has gone out of
    // scope.
    explicit TNotifyLog(TAppSettings& s) : m_s(s) { s.AddNotifyHandler<&TNotifyLog::OnChange>(this); }
    ~TNotifyLog() { m_s.RemoveNotifyHandler(this); }
    // Both vectors grow by one in the same call, so index i of m_aFlags and of m_aModes describes
    // the same notification. The mode is read here, during the notification, which is what lets a
    // test see the order in which Apply stores things.
    void OnChange(TSimpleNotifier*)
    {
        m_aFlags.push_back(m_s.U().m_nFlags);
        m_aModes.push_back(m_s.m_nBakStorMode);
    }
    // A reference, not a copy: the settings must outlive the log, and the destructor still uses
    // them.
    TAppSettings& m_s;
    std::vector<TAppSettings::TAppSetUFlags> m_aFlags;
    std::vector<TBackupStorageMode> m_aModes;
};

// Keeps the dialog open without a modal loop, so a test body can click, type and check between
// steps. Tests that need the program to open the dialog itself go through WhenModalShown and leave
// m_pDlg empty.
class SettingsPagesWnd : public MainWndFixture
{
protected:
    void TearDown() override
    {
        // The dialog was built on the main window, so it goes first, while that window and the
        // rest of the base fixture's state still exist.
        m_pDlg.reset();
        MainWndFixture::TearDown();
    }

    // The dialog over the live settings, shown (not modal) at APage.
    TfmSettingsDlg& OpenDlg(P APage = P::spGeneral)
    {
        // As the main window opens it: its shortcuts off while the dialog is open.
        m_pForm->SetShortcutsActive(false);
        // On a second call in one test the new dialog is built before the old one is destroyed,
        // since the assignment frees the old object last. Page pointers taken from the earlier
        // dialog are invalid after this line.
        m_pDlg = std::make_unique<TfmSettingsDlg>(*g_pAppSettings, false, m_pForm.get());
        // The page is chosen before the dialog is shown, and the wait below confirms that it
        // became the current one.
        m_pDlg->Data().SetActivePageId(APage);
        m_pDlg->resize(760, 520);
        m_pDlg->show();
        m_pDlg->activateWindow();
        // The window has to be active before tests send it keys or look at its focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_pDlg.get()));
        EXPECT_TRUE(WaitFor([this, APage] { return m_pDlg->Data().CurrPageId() == APage; }));
        return *m_pDlg;
    }
    // Selects the page before asking for its frame, so the page is also the one in view for clicks
    // and screenshots. A frame of another class makes the dynamic_cast give null. The expectation
    // here records the failure but does not stop the test, so callers follow up with ASSERT_NE
    // before they use the pointer.
    template <class TPage> TPage* Page(P AId)
    {
        EXPECT_TRUE(m_pDlg->Data().SelectPage(AId, true));
        auto* page = dynamic_cast<TPage*>(m_pDlg->PageFrame(AId));
        EXPECT_NE(page, nullptr);
        return page;
    }

    std::unique_ptr<TfmSettingsDlg> m_pDlg;
};

// Gives the item texts in list order, so one comparison checks the number of rows, their captions
// and their sequence.
QStringList ComboItems(const QComboBox* ACombo)
{
    QStringList items;
    for (int i = 0; i < ACombo->count(); ++i)
        items << ACombo->itemText(i);
    return items;
}

} // namespace

// Follows one entry file through a full cycle: absent, written by the first Apply, gone after the
// second. The checkbox alone changes nothing on disk; the work is done by Apply.
TEST_F(SettingsPagesWnd, AutorunWithOSWritesTheEntryOnApplyAndUntickingRemovesIt)
{
    StartAndOpen();
    const QString entry = XdgAutoStartFile(QStringLiteral("Brelvapp"));
    // Without this check a leftover file could pass for the one Apply is expected to write.
    ASSERT_FALSE(QFile::exists(entry));
    OpenDlg();
    auto* page = Page<TfmSGeneralPg>(P::spGeneral);
    ASSERT_NE(page, nullptr);
    // The log's real path, not a reference to an environment variable.
    EXPECT_EQ(page->chkDebugLog->FullText(),
              QStringLiteral("Write debug log (%1)").arg(g_pApp->GetFullDebugLogPath(false)));
    EXPECT_FALSE(page->chkDebugLog->FullText().contains(QLatin1Char('$')));
    KeepScreenshot(m_pDlg.get(), QStringLiteral("settings_page_general"));

    page->chkAutorunWithOS->click();
    ASSERT_TRUE(m_pDlg->btnApply->isEnabled());
    m_pDlg->btnApply->click();
    // Apply goes back to disabled once the change is stored, so the dialog sees no difference left
    // between its working set and the live settings.
    EXPECT_FALSE(m_pDlg->btnApply->isEnabled());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    // The entry must name the program in the test's own bin folder and pass /autorun.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=") + Path("bin/Brelvapp") + QStringLiteral(" /autorun")))
        << text.toStdString();
    file.close();

    // A second click on the same box unticks it, making the page differ from the stored settings
    // again.
    page->chkAutorunWithOS->click();
    m_pDlg->btnApply->click();
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(SettingsPagesWnd, ThePortListShowsTheReadersFoundAndIsRefilledWhileDroppedDown)
{
    StartAndOpen();
    // The live settings are changed before the dialog opens, because the dialog edits a working
    // set of its own and writes it back only on Apply or OK.
    g_pAppSettings->m_nScanReaders = {TReaderType::rUsbReader};
    g_pDbDoc->AddOrUpdateRdInfo(TPortType::ptComPort, QStringLiteral("/dev/pts/41"));
    // The serial number and the firmware version given here come back in the expected caption:
    // 4321 as "s/n:4321" and 0x01020000 as the text VersionToStr makes of it.
    ASSERT_TRUE(g_pDbDoc->SetReaderInfo(TPortType::ptComPort, QStringLiteral("/dev/pts/41"), TRdModel::rmQ5Usb, 4321,
                                        0x01020000, 0));
    OpenDlg();
    auto* page = Page<TfmSGeneralPg>(P::spGeneral);
    ASSERT_NE(page, nullptr);
    const QString model = RdModelToStr(TRdModel::rmQ5Usb);
    const QString first = QStringLiteral("/dev/pts/41 | %1 s/n:4321 FW:%2").arg(model, VersionToStr(0x01020000));
    EXPECT_EQ(ComboItems(page->cbUsbReader), (QStringList{QStringLiteral("<Auto>"), first}));
    EXPECT_EQ(page->cbUsbReader->currentIndex(), 0);

    page->cbUsbReader->showPopup();
    ASSERT_TRUE(WaitFor([page] { return page->cbUsbReader->view()->isVisible(); }));
    g_pDbDoc->AddOrUpdateRdInfo(TPortType::ptComPort, QStringLiteral("/dev/pts/42"));
    ASSERT_TRUE(g_pDbDoc->SetReaderInfo(TPortType::ptComPort, QStringLiteral("/dev/pts/42"), TRdModel::rmQ5Usb, 99, 0, 0));
    // Three rows are <Auto> and the two ports. No events are processed between SetReaderInfo and
    // this line, so the refill has to happen inside the document's own notification, not on a
    // later timer or queued call.
    EXPECT_EQ(ComboItems(page->cbUsbReader).size(), 3) << "refilled at once while dropped down";
    page->cbUsbReader->hidePopup();

    // QComboBox emits activated only for a choice by the user, so the test emits it itself. Row 0
    // is <Auto>, which makes row 1 the first reader, /dev/pts/41.
    Q_EMIT page->cbUsbReader->activated(1);
    EXPECT_EQ(m_pDlg->Data().WorkSet().m_sDeskReader, QStringLiteral("/dev/pts/41"));
    EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
    m_pDlg->btnApply->click();
    EXPECT_EQ(g_pAppSettings->m_sDeskReader, QStringLiteral("/dev/pts/41"));
    // The port type is stored together with the name, although the page shows both as a single
    // choice.
    EXPECT_EQ(g_pAppSettings->m_nRdPortType, TPortType::ptComPort);
}

// Goes through the ways a documents folder can be shown and stored, then checks the order of a
// single Apply: the folder change is announced while the old backup mode is still in the live
// settings.
TEST_F(SettingsPagesWnd, TheDocumentsFolderIsAnnouncedBeforeTheBackupSettingsAreStored)
{
    StartAndOpen();
    const QString base = DocDir();
    // Creates Docs and its Photo folder up front, so that both the choice of Docs and the photo
    // folder below it refer to folders that exist.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/Docs/Photo")));
    const QString other = Path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(other));
    OpenDlg(P::spData);
    auto* page = Page<TfmSDataPg>(P::spData);
    ASSERT_NE(page, nullptr);
    KeepScreenshot(m_pDlg.get(), QStringLiteral("settings_page_data"));
    // Where the data is: the empty documents folder shows the base folder it stands for, the others
    // their folders below it, and the database file in use is named in full.
    EXPECT_TRUE(page->edtDocDir->text().isEmpty());
    EXPECT_EQ(page->edtDocDir->placeholderText(), base);
    EXPECT_TRUE(page->edtPhotoDir->toolTip().endsWith(base + QStringLiteral("/Photo")))
        << page->edtPhotoDir->toolTip().toStdString();
    EXPECT_TRUE(page->labDbFile->text().contains(g_pDbDoc->FileName())) << page->labDbFile->text().toStdString();
    EXPECT_TRUE(page->labDbFile->text().contains(base)) << page->labDbFile->text().toStdString();

    // Chosen in the folder dialog: below the base relative, the base empty, another tree in full.
    const struct
    {
        // The absolute path handed back by the folder dialog, and below it the text expected both
        // in the edit box and in the working set.
        QString m_sChosen;
        QString m_sShown;
    } choices[] = {{other, other}, {base, QString()}, {base + QStringLiteral("/Docs"), QStringLiteral("Docs")}};
    // The order matters at the end: the last choice leaves "Docs" in the working set, and the
    // checks after the loop and the later Apply build on that.
    for (const auto& c : choices) {
        // The answer is queued before the click, because the click itself runs the folder dialog
        // and returns when it has been answered.
        SetNextFileName(c.m_sChosen);
        page->BrowseButton(TDataFolder::dfDoc)->click();
        EXPECT_EQ(page->edtDocDir->text(), c.m_sShown) << c.m_sChosen.toStdString();
        EXPECT_EQ(m_pDlg->Data().WorkSet().m_sDocDir, c.m_sShown);
    }
    // The photo folder itself was not edited. Only the base it is resolved against moved from the
    // base folder to its Docs subfolder.
    EXPECT_EQ(page->edtPhotoDir->CurrentDir(), base + QStringLiteral("/Docs")) << "the other folders follow";
    EXPECT_EQ(page->edtDocDir->placeholderText(), base + QStringLiteral("/Docs"));
    EXPECT_TRUE(page->edtPhotoDir->toolTip().endsWith(base + QStringLiteral("/Docs/Photo")));
    EXPECT_TRUE(page->edtBakStorDuration->isEnabled());
    // Choosing the limit by size swaps which of the two edit boxes is enabled. It also gives Apply
    // a changed backup mode, which the ordering check below depends on.
    page->rgBakStorMax->click();
    EXPECT_FALSE(page->edtBakStorDuration->isEnabled());
    EXPECT_TRUE(page->edtBakStorMax->isEnabled());

    // Created after all the edits, so its first record belongs to this Apply and not to something
    // earlier.
    TNotifyLog log(*g_pAppSettings);
    m_pDlg->btnApply->click();
    ASSERT_GE(log.m_aFlags.size(), 1u);
    EXPECT_TRUE(log.m_aFlags[0].Contains(TAppSetUFlag::asufDocDir));
    // The first notification carries the folder flag and still sees bsmDuration; after the click
    // the live mode is bsmMax. Storing the mode first would put bsmMax into this record.
    EXPECT_EQ(log.m_aModes[0], TBackupStorageMode::bsmDuration) << "the backup settings come after the folder";
    EXPECT_EQ(g_pAppSettings->m_sDocDir, QStringLiteral("Docs"));
    EXPECT_EQ(g_pAppSettings->m_nBakStorMode, TBackupStorageMode::bsmMax);

    // A typed folder is committed when the page saves.
    QTest::keyClicks(page->edtBackupDir, QStringLiteral("2"));
    // Typing alone must already enable Apply, without the box losing the focus. The "2" goes after
    // the existing "Backups", which gives "Backups2".
    EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
    m_pDlg->btnApply->click();
    EXPECT_EQ(g_pAppSettings->m_sBackupDir, QStringLiteral("Backups2"));
}

// A page whose controls round a value or fill in something on a reset would mark itself as
// changed; the loop checks page by page that this does not happen. The second half resets a page
// that really was changed.
TEST_F(SettingsPagesWnd, ResetPageOnAPageAtItsDefaultsKeepsApplyDisabled)
{
    StartAndOpen();
    OpenDlg();
    const struct
    {
        P m_nPage;
        // Null where another test already keeps a picture of the page, as for the general and data
        // pages.
        const char* m_sShot;
    } pages[] = {{P::spGeneral, nullptr},
                 {P::spData, nullptr},
                 {P::spConverter, "settings_page_converter"},
                 {P::spCvtSearch, "settings_page_converter_search"},
                 {P::spController, "settings_page_controller"},
                 {P::spCtrSearch, "settings_page_controller_search"}};
    for (const auto& p : pages) {
        ASSERT_TRUE(m_pDlg->Data().SelectPage(p.m_nPage, true));
        ASSERT_NE(m_pDlg->PageFrame(p.m_nPage), nullptr) << int(p.m_nPage);
        if (p.m_sShot != nullptr)
            KeepScreenshot(m_pDlg.get(), QLatin1String(p.m_sShot));
        EXPECT_TRUE(m_pDlg->Data().DoResetPageDefault(false));
        // Checked inside the loop so that the failure names the page. The dialog is shared, so a
        // page that wrongly enables Apply would also fail the pages after it.
        EXPECT_FALSE(m_pDlg->btnApply->isEnabled()) << int(p.m_nPage);
    }

    // A changed page is reset and its controls show the defaults again.
    auto* ctr = Page<TfmSControllerPg>(P::spController);
    ASSERT_NE(ctr, nullptr);
    ctr->lbReReadCtr->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
    // 30 is 2+4+8+16, so bits 1 to 4 are set once the first row is ticked as well.
    EXPECT_EQ(m_pDlg->Data().WorkSet().m_nCtrRACParams.ToBits(), 30u);
    ctr->miReReadCtrCheckAll->trigger();
    // 1022 is the sum of bits 1 to 9. Check All sets those nine and leaves bit 0 clear.
    EXPECT_EQ(m_pDlg->Data().WorkSet().m_nCtrRACParams.ToBits(), 1022u);
    m_pDlg->Data().DoResetPageDefault(false);
    // One row expected clear and one expected ticked: a reset that cleared or ticked the whole
    // list would fail one of the two checks.
    EXPECT_EQ(ctr->lbReReadCtr->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(ctr->lbReReadCtr->item(3)->checkState(), Qt::Checked);

    auto* cvt = Page<TfmSConverterPg>(P::spConverter);
    ASSERT_NE(cvt, nullptr);
    // The box takes seconds and the setting is in milliseconds, so 1.001 has to arrive as 1001.
    // All three decimals count, and 1.001 has no exact binary form, so a conversion that cuts off
    // instead of rounding may lose one. The text is set without leaving the box, so Apply has to
    // pick it up.
    cvt->edtWorkReqTO->Edit()->setText(QStringLiteral("1.001"));
    m_pDlg->btnApply->click();
    EXPECT_EQ(g_pAppSettings->m_nCvtRequestTO, 1001);
}

// The list starts with one port, 25000. The three additions make it 25000, 8080, 8080, 25001; the
// two deletions take the last row each time and leave 25000, 8080, which the sort then turns
// round.
TEST_F(SettingsPagesWnd, TheListenListAsksBeforeADeleteAndShiftDeleteDoesNot)
{
    StartAndOpen();
    // Set before the dialog opens, so the question does not depend on the default of this flag.
    g_pAppSettings->SetConfirmFlag(TConfirmFlag::cfDeleteItem, true);
    OpenDlg(P::spCvtSearch);
    auto* page = Page<TfmSCvtSearchPg>(P::spCvtSearch);
    ASSERT_NE(page, nullptr);
    // With no row selected yet there is nothing to remove. Adding a port selects the new row, and
    // that enables the button.
    EXPECT_FALSE(page->btnListenRemove->isEnabled());
    page->edtListen->setValue(8080);
    page->btnListenAdd->click();
    // The second click adds 8080 again. Duplicates are accepted, and the count of 4 below relies
    // on it.
    page->btnListenAdd->click();
    page->edtListen->setValue(25001);
    page->btnListenAdd->click();
    ASSERT_EQ(page->lbListen->count(), 4);
    EXPECT_EQ(page->lbListen->currentRow(), 3);
    EXPECT_TRUE(page->btnListenRemove->isEnabled());

    // One answer for one question. It is queued first because the key press does not return until
    // the question is answered.
    SetNextAnswer(TMsgBoxResult::Ok);
    page->lbListen->setFocus();
    QTest::keyClick(page->lbListen, Qt::Key_Delete);
    EXPECT_EQ(AskedTexts().value(0), QStringLiteral("Delete \"25001\"?"));
    ASSERT_EQ(page->lbListen->count(), 3);
    EXPECT_EQ(page->lbListen->currentRow(), 2) << "the new last row";
    QTest::keyClick(page->lbListen, Qt::Key_Delete, Qt::ShiftModifier);
    // The count of questions is still 1 from the first deletion, while the list did get shorter.
    EXPECT_EQ(AskedTexts().size(), 1) << "Shift skips the question";
    EXPECT_EQ(page->lbListen->count(), 2);

    // The sort goes by number. Compared as text, "25000" would come before "8080" and the next
    // check would fail.
    page->miListenSort->trigger();
    EXPECT_EQ(page->lbListen->item(0)->text(), QStringLiteral("8080"));
    m_pDlg->btnApply->click();
    ASSERT_EQ(g_pAppSettings->m_aListenItems.size(), 2u);
    EXPECT_EQ(g_pAppSettings->m_aListenItems[0].m_nTcpPort, 8080);
    EXPECT_EQ(g_pAppSettings->m_aListenItems[1].m_nTcpPort, 25000);
}

// Takes the route of a user: a menu item opens the real modal dialog, OK stores the values, and
// closing the window writes the file that is read back here.
TEST_F(SettingsPagesWnd, AControllerSearchTimeOutFromTheSearchMenuIsInTheSettingsFileAfterExit)
{
    StartAndOpen();
    TfmConnectPg* connPage = m_pForm->ConnectPage();
    ASSERT_NE(connPage, nullptr);
    QAction* item = connPage->findChild<QAction*>(QStringLiteral("miCtrSearchSettings"));
    ASSERT_NE(item, nullptr);
    bool fSeen = false;
    // Installed before the trigger, because trigger() stays inside the modal dialog until it is
    // closed. This callback is the only place where the test can act on it.
    WhenModalShown([&](QWidget* AModal) {
        auto* dlg = qobject_cast<TfmSettingsDlg*>(AModal);
        if (dlg == nullptr) {
            // Some other modal window is closed at once. The trigger then returns and fSeen stays
            // false, so the test fails instead of hanging.
            static_cast<QDialog*>(AModal)->reject();
            return;
        }
        // Only recorded here and checked after the trigger returns, so the callback still goes on
        // to close the dialog with OK.
        fSeen = dlg->Data().CurrPageId() == P::spCtrSearch;
        if (auto* page = dynamic_cast<TfmSCtrSearchPg*>(dlg->PageFrame(P::spCtrSearch))) {
            page->edtScanReqTO->Edit()->setText(QStringLiteral("1.001"));
            page->edtScanPeriod->Edit()->setText(QStringLiteral("2.5"));
        }
        dlg->btnOk->click();
    });
    item->trigger();
    EXPECT_TRUE(fSeen);
    EXPECT_EQ(g_pAppSettings->m_nCtrScanTO, 1001);
    m_pForm->close();
    // The file is read only after the window is gone, since closing is what saves the settings in
    // this test.
    ASSERT_TRUE(WaitFor([this] { return !m_pForm->isVisible(); }));

    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject search =
        QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("controller")].toObject()[QStringLiteral("search")].toObject();
    // Both values are typed in seconds and kept as whole milliseconds: 1.001 becomes 1001 and 2.5
    // becomes 2500.
    EXPECT_EQ(search[QStringLiteral("pollAddr")].toObject()[QStringLiteral("requestTimeout")].toInt(), 1001);
    EXPECT_EQ(search[QStringLiteral("scanPeriod")].toInt(), 2500);
}

// One dialog serves three pages in turn, with an Apply after the confirmations page and another
// after the appearance page. The history change is therefore stored by the first Apply, although
// another page is in view by then.
TEST_F(SettingsPagesWnd, HistoryImagesConfirmationTipsAndTheLanguageList)
{
    StartAndOpen();
    OpenDlg(P::spHistory);
    auto* history = Page<TfmSHistoryPg>(P::spHistory);
    ASSERT_NE(history, nullptr);
    KeepScreenshot(m_pDlg.get(), QStringLiteral("settings_page_history"));
    QTreeWidgetItem* ctrPage = history->RowOf(9);
    ASSERT_NE(ctrPage, nullptr);
    ASSERT_EQ(ctrPage->parent()->text(0), QStringLiteral("Controller tab"));
    // The caption is no image: nothing changes.
    const QRect caption = history->lvHistory->visualItemRect(ctrPage);
    // Halving the x of the row's centre gives a point in its left half at the same height, away
    // from the images that react to a click.
    QTest::mouseClick(history->lvHistory->viewport(), Qt::LeftButton, {}, QPoint(caption.center().x() / 2, caption.center().y()));
    EXPECT_FALSE(m_pDlg->btnApply->isEnabled());
    // Column 2 is the "Save" image. The click goes to the viewport because the rectangle is in
    // viewport coordinates.
    QTest::mouseClick(history->lvHistory->viewport(), Qt::LeftButton, {}, history->ImageRect(ctrPage, 2).center());
    EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
    // Not saved by default: the "Save" image ticks bit 7 of the save set only.
    EXPECT_TRUE(m_pDlg->Data().WorkSet().m_nSaveParams.Contains(THistoryFlag::hfCtrCurrPage));
    EXPECT_FALSE(m_pDlg->Data().WorkSet().m_nLoadParams.Contains(THistoryFlag::hfCtrCurrPage));

    auto* confirm = Page<TfmSConfirmPg>(P::spConfirm);
    ASSERT_NE(confirm, nullptr);
    KeepScreenshot(m_pDlg.get(), QStringLiteral("settings_page_confirmations"));
    ASSERT_EQ(confirm->lvConfirm->count(), 9);
    EXPECT_EQ(confirm->lvConfirm->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(confirm->lvConfirm->item(2)->checkState(), Qt::Checked);
    // The tip shows the question's template as it is, with the %s not filled in, because no
    // particular converter is meant here.
    EXPECT_EQ(confirm->lvConfirm->item(4)->toolTip(), QStringLiteral("Reboot the %s converter?"));
    confirm->lvConfirm->item(2)->setCheckState(Qt::Unchecked);
    m_pDlg->btnApply->click();
    EXPECT_FALSE(g_pAppSettings->m_nConfirms.Contains(TConfirmFlag::cfDeleteItem));
    // 127 is bits 0 to 6, the set saved by default, and 128 is the bit added by the click above:
    // 255 in all.
    EXPECT_EQ(g_pAppSettings->m_nSaveParams.ToBits(), 127u | 128u);

    auto* gui = Page<TfmSInterfacePg>(P::spGui);
    ASSERT_NE(gui, nullptr);
    KeepScreenshot(m_pDlg.get(), QStringLiteral("settings_page_appearance"));
    ASSERT_GE(gui->cbLanguage->count(), 2);
    EXPECT_TRUE(gui->cbLanguage->itemText(0).startsWith(QStringLiteral("<Auto> [")));
    EXPECT_EQ(gui->cbLanguage->itemText(1), QStringLiteral("Internal English"));
    EXPECT_EQ(gui->cbLanguage->currentIndex(), 0);
    gui->chkTrayIconAlways->click();
    m_pDlg->btnApply->click();
    EXPECT_TRUE(g_pAppSettings->m_fTrayIconAlways);
    // Row 0, <Auto>, is stored as 0. Applying another change on this page must not turn it into
    // the language that was detected.
    EXPECT_EQ(g_pAppSettings->m_nLanguage, 0u);
}

// An element counts as enabled when the theme's font map holds an entry for it, so the test looks
// at contains() as well as at the fonts themselves.
TEST_F(SettingsPagesWnd, TwoFontElementsAreEditedAtOnceAndATypedSizeAppliesWhenAnotherRowIsSelected)
{
    StartAndOpen();
    TAppThemeFonts& live = g_pAppSettings->GetCurrentTheme()->m_oFonts;
    // The two elements differ in both name and size, which is what makes the page fall back to its
    // unticked boxes for each of the two values.
    live[TAppFontElementId::afeTables] = {QStringLiteral("DejaVu Sans"), 10};
    live[TAppFontElementId::afeTableTasks] = {QStringLiteral("DejaVu Sans Mono"), 12};
    OpenDlg(P::spFonts);
    auto* page = Page<TfmSFontsPg>(P::spFonts);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->lvFonts->topLevelItemCount(), 11);
    QTreeWidgetItem* tables = page->RowOf(TAppFontElementId::afeTables);
    QTreeWidgetItem* tasks = page->RowOf(TAppFontElementId::afeTableTasks);
    ASSERT_NE(tables, nullptr);
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->parent(), tables);
    EXPECT_EQ(tasks->text(0), QStringLiteral("Tasks tab table"));
    EXPECT_EQ(tasks->text(2), QStringLiteral("DejaVu Sans Mono"));

    // Fixed-pitch families are drawn bold.
    const int mono = page->cbFontName->findText(QStringLiteral("DejaVu Sans Mono"));
    // findText matches the whole text by default, so "DejaVu Sans" does not find the Mono family.
    const int sans = page->cbFontName->findText(QStringLiteral("DejaVu Sans"));
    ASSERT_GE(mono, 0) << "fonts-dejavu-core is not installed";
    ASSERT_GE(sans, 0);
    EXPECT_TRUE(page->cbFontName->itemData(mono, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(page->cbFontName->itemData(sans, Qt::FontRole).isValid());

    // Two elements with different fonts: the name and size boxes show unticked, the lists wait.
    tables->setSelected(true);
    tasks->setSelected(true);
    // The page updates its controls for a new selection only when the event loop is idle, so the
    // checks have to wait for that instead of following the selection directly.
    ASSERT_TRUE(WaitIdle([page] { return page->chkFontName->isVisible(); }));
    EXPECT_FALSE(page->chkFontName->isChecked());
    EXPECT_TRUE(page->chkFontSize->isVisible());
    EXPECT_FALSE(page->chkFontSize->isChecked());
    EXPECT_FALSE(page->labFontName->isVisible());
    EXPECT_FALSE(page->cbFontSize->isEnabled());
    // Both selected elements have an entry in the map, so the box is fully ticked and not in a
    // mixed state.
    EXPECT_EQ(page->chkEnabled->checkState(), Qt::Checked);
    KeepScreenshot(m_pDlg.get(), QStringLiteral("settings_page_fonts"));

    // "13" typed for both, then another row selected: both take 13 and keep their names.
    page->chkFontSize->click();
    ASSERT_TRUE(page->cbFontSize->isEnabled());
    // Emptied first, or the typed digits would be added to a size already in the box.
    page->cbFontSize->lineEdit()->clear();
    QTest::keyClicks(page->cbFontSize->lineEdit(), QStringLiteral("13"));
    // No Enter is pressed and the box is not left by hand. The change of selection has to store
    // the typed size for the rows selected before, not for the new one.
    page->lvFonts->setCurrentItem(page->RowOf(TAppFontElementId::afeMenus));
    ASSERT_TRUE(WaitIdle([page] { return page->labFontName->isVisible(); }));
    // A reference into the working set, so it also shows the changes made further down without
    // being fetched again.
    const TAppThemeFonts& work = m_pDlg->Data().WorkSet().GetCurrentTheme()->m_oFonts;
    EXPECT_EQ(work.at(TAppFontElementId::afeTables), (TAppThemeFont{QStringLiteral("DejaVu Sans"), 13}));
    EXPECT_EQ(work.at(TAppFontElementId::afeTableTasks), (TAppThemeFont{QStringLiteral("DejaVu Sans Mono"), 13}));
    EXPECT_EQ(tasks->text(3), QStringLiteral("13"));
    // Selecting a disabled row must not create an entry for it, since an entry would switch the
    // element on.
    EXPECT_FALSE(work.contains(TAppFontElementId::afeMenus));
    EXPECT_FALSE(page->cbFontName->isEnabled()) << "a disabled element alone: its font cannot be chosen";

    // The check image of a row's "Enabled" column switches the element on with its default font.
    QTreeWidgetItem* menus = page->RowOf(TAppFontElementId::afeMenus);
    // A row outside the visible part would have no point in the viewport to click on.
    page->lvFonts->scrollToItem(menus);
    QTest::mouseClick(page->lvFonts->viewport(), Qt::LeftButton, {}, page->EnabledImageRect(menus).center());
    EXPECT_TRUE(work.contains(TAppFontElementId::afeMenus));
    // The map changes with the click itself, but the checkbox follows when the page is next idle.
    ASSERT_TRUE(WaitIdle([page] { return page->chkEnabled->isChecked(); }));

    m_pDlg->btnApply->click();
    EXPECT_EQ(g_pAppSettings->GetCurrentTheme()->m_oFonts.at(TAppFontElementId::afeTableTasks).m_nFontSize, 13);
    EXPECT_TRUE(g_pAppSettings->GetCurrentTheme()->m_oFonts.contains(TAppFontElementId::afeMenus));
}

namespace {

// A language of its own for the program: a translation compiled by Qt's lrelease into the program's
// "Languages" folder, with handbooks of its own beside it.
void MakeGermanLanguage(const QString& ABinDir, const QString& AWorkDir)
{
    // The assertions below return from this function only, so the caller has to look at
    // HasFailure() before it goes on.
    const QString ts = AWorkDir + QStringLiteral("/deu.ts");
    QFile tsFile(ts);
    ASSERT_TRUE(tsFile.open(QIODevice::WriteOnly));
    // Each context has to carry the name of the class whose text it translates, or the lookup
    // finds nothing. The two messages cover the restart question and the title of the fonts page.
    tsFile.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de\">\n"
                 "<context><name>TApp</name><message><source>Need to restart Brelvane. Continue?</source>"
                 "<translation>Brelvane muss neu starten. Weiter?</translation></message></context>\n"
                 "<context><name>TfmSettingsDlg</name><message><source>Fonts</source>"
                 "<translation>Schriften</translation></message></context>\n</TS>\n");
    tsFile.close();
    const QString langDir = ABinDir + QStringLiteral("/Languages");
    ASSERT_TRUE(QDir().mkpath(langDir + QStringLiteral("/deu")));
    QProcess lrelease;
    // The extension of the compiled file matches the folder beside it, and it is what the test
    // later reads back as the loaded language: "deu".
    lrelease.start(QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease"),
                   {ts, QStringLiteral("-qm"), langDir + QStringLiteral("/Brelvapp.deu")});
    ASSERT_TRUE(lrelease.waitForFinished(kWaitBudgetMs));
    ASSERT_EQ(lrelease.exitCode(), 0) << lrelease.readAllStandardError().constData();

    // The line counts are chosen on purpose. RCONFIRMS has ten lines for the nine built-in
    // questions, and RFONTS has two, which leaves the elements after them without a caption.
    // RHISTORY starts with a UTF-8 byte order mark that the reader has to skip. When editing the
    // texts, mind that a \x escape swallows any hex digits that follow it.
    const std::pair<const char*, QByteArray> handbooks[] = {
        {"RHISTORY", "\xEF\xBB\xBF{\"groups\": [{\"name\": \"Tabellen\", \"items\": [{\"id\": 14, \"name\": \"Zustand\"}]},"
                     "{\"name\": \"Hauptfenster\", \"items\": [{\"id\": 1, \"name\": \"Position\"}]}]}"},
        {"RCONFIRMS", "Beenden\r\nSpeichern\r\nL\xC3\xB6schen\r\nErsetzen\r\nNeustart\r\nKonverter\r\nController\r\n"
                      "K\xC3\xBCrzen\r\nNicht k\xC3\xBCrzen\r\nZehnte Zeile"},
        {"RFONTS", "Hauptfenster\r\nDialoge"},
    };
    for (const auto& [name, text] : handbooks) {
        QFile f(langDir + QStringLiteral("/deu/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QFile settings(AWorkDir + QStringLiteral("/config/Tamberlyn/Brelvapp/Brelvapp.json"));
    // The program has not started yet, so its settings folder may not exist.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Written before the start because the program loads its language then. The test confirms that
    // 1031 leads to the "deu" files.
    settings.write("{\"info\": {\"name\": \"Brelvapp\", \"version\": \"1.13\"}, \"ui\": {\"language\": 1031}}");
}

} // namespace

TEST_F(SettingsPagesWnd, ALanguagesHandbooksShowInThePagesAndAnotherLanguageAsksToRestart)
{
    // The tests after this one run in the built-in language again, their message boxes unanswered.
    struct TBuiltInAfter
    {
        // Runs on the early returns of failed assertions too. The language and the message box
        // handler belong to the whole process, so they would otherwise carry over into the next
        // test.
        ~TBuiltInAfter()
        {
            ClearLanguageModule();
            SetAppMsgBoxHandler({});
        }
    } builtInAfter;
    // The program's message boxes, answered through the queued answers as the program shows them.
    InstallAppMsgBoxUi();
    MakeGermanLanguage(Path("bin"), m_oDir.path());
    // Starting the program without its language files would only add failures that hide the first
    // one.
    if (HasFailure())
        return;
    StartAndOpen();
    ASSERT_EQ(LanguageModuleExt(), QStringLiteral("deu"));
    OpenDlg(P::spHistory);
    // This caption comes from the compiled translation, while the row texts checked below come
    // from the handbooks.
    EXPECT_EQ(m_pDlg->TreeNode(P::spFonts)->text(0), QStringLiteral("Schriften"));

    auto* history = Page<TfmSHistoryPg>(P::spHistory);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->lvHistory->topLevelItemCount(), 2);
    EXPECT_EQ(history->lvHistory->topLevelItem(0)->text(0), QStringLiteral("Tabellen"));
    EXPECT_EQ(history->lvHistory->topLevelItem(1)->text(0), QStringLiteral("Hauptfenster"));

    auto* confirm = Page<TfmSConfirmPg>(P::spConfirm);
    ASSERT_NE(confirm, nullptr);
    ASSERT_EQ(confirm->lvConfirm->count(), 10);
    EXPECT_EQ(confirm->lvConfirm->item(9)->text(), QStringLiteral("Zehnte Zeile"));
    EXPECT_EQ(confirm->lvConfirm->item(9)->toolTip(), QString());
    confirm->lvConfirm->item(9)->setCheckState(Qt::Checked);
    // Row 9 exists only because of the extra line. It has no flag behind it, so ticking it leaves
    // the working set as it was.
    EXPECT_FALSE(m_pDlg->btnApply->isEnabled()) << "the tenth line stands for no question";

    auto* fonts = Page<TfmSFontsPg>(P::spFonts);
    ASSERT_NE(fonts, nullptr);
    // Captions go by position: "Dialoge" is the second line and belongs to the dialogs element.
    EXPECT_EQ(fonts->RowOf(TAppFontElementId::afeDialogs)->text(0), QStringLiteral("Dialoge"));
    EXPECT_EQ(fonts->RowOf(TAppFontElementId::afeMenus)->text(0), QString()) << "a missing line: no caption";

    // The language already loaded asks nothing; another one asks to restart (cancelled here).
    auto* gui = Page<TfmSInterfacePg>(P::spGui);
    ASSERT_NE(gui, nullptr);
    // The three rows are <Auto>, the built-in English and the language made above, which is the
    // current one.
    ASSERT_EQ(gui->cbLanguage->count(), 3);
    ASSERT_EQ(gui->cbLanguage->currentIndex(), 2);
    // Forgets earlier answers and questions, so AskedTexts() covers only what follows.
    ResetNextAnswers();
    Q_EMIT gui->cbLanguage->activated(2);
    m_pDlg->btnApply->click();
    EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join('|').toStdString();
    // setCurrentIndex does not emit activated, so a user's choice takes both this call and the
    // signal.
    gui->cbLanguage->setCurrentIndex(1);
    Q_EMIT gui->cbLanguage->activated(1);
    SetNextAnswer(TMsgBoxResult::Cancel);
    m_pDlg->btnApply->click();
    // The question appears in the language still loaded, not in the one just chosen.
    EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral("Brelvane muss neu starten. Weiter?")});
    // Row 1, the built-in English, is stored as 4294967295, all 32 bits set. Cancel refuses only
    // the restart: the choice itself is kept, and the restart flag stays off.
    EXPECT_EQ(g_pAppSettings->m_nLanguage, 4294967295u);
    EXPECT_FALSE(RestartFlag());
}

// The page keeps track of which boxes were edited. Apply stores those and the server box filled in
// from the sender, while values that are merely shown stay out of the settings.
TEST_F(SettingsPagesWnd, NotificationsTakeOnlyEditedBoxesSuggestTheServerAndRefuseABadPort)
{
    StartAndOpen();
    InstallAppMsgBoxUi();
    struct TNoMsgBoxUiAfter
    {
        ~TNoMsgBoxUiAfter() { SetAppMsgBoxHandler({}); }
    } noMsgBoxUiAfter;
    // Placed in the live settings before the dialog opens, so the page treats it as a password
    // stored earlier.
    g_pAppSettings->m_sEMailPassword = QStringLiteral("stored-secret");
    OpenDlg(P::spNotifications);
    auto* page = Page<TfmSNotificationsPg>(P::spNotifications);
    ASSERT_NE(page, nullptr);
    TAppSettings& work = m_pDlg->Data().WorkSet();
    // One mask character for each of the 13 characters of "stored-secret".
    const QString dots(13, QChar(TfmSNotificationsPg::kPasswordChar));
    EXPECT_EQ(page->edtEMailPassword->displayText(), dots);
    EXPECT_EQ(page->labEMailDefaultPort->text(), QStringLiteral("Default: 465"));
    EXPECT_FALSE(page->edtEMailLogin->isEnabled()) << "authentication is off";
    KeepScreenshot(m_pDlg.get(), QStringLiteral("settings_page_notifications"));

    // A sender typed and left: the untouched server box follows it, and both are taken on Apply.
    page->edtEMailFrom->selectAll();
    QTest::keyClicks(page->edtEMailFrom, QStringLiteral("ops@mail.example.net"));
    page->edtEMailFrom->ValidateEdit(); // what leaving the box runs
    // The suggestion is "smtp." followed by the part of the address after the @.
    EXPECT_EQ(page->edtEMailSmtp->text(), QStringLiteral("smtp.mail.example.net"));
    page->cbEMailSSL->setCurrentIndex(1);
    EXPECT_EQ(page->labEMailDefaultPort->text(), QStringLiteral("Default: 587"));
    page->cbEMailSSL->setCurrentIndex(0);
    // The hint follows the mode: 465 as the page opened, 587 for row 1 and 25 for row 0, which is
    // stored as emsNone.
    EXPECT_EQ(page->labEMailDefaultPort->text(), QStringLiteral("Default: 25"));
    m_pDlg->btnApply->click();
    EXPECT_EQ(g_pAppSettings->m_sEMailFrom, QStringLiteral("ops@mail.example.net"));
    EXPECT_EQ(g_pAppSettings->m_sEMailSmtpServer, QStringLiteral("smtp.mail.example.net"));
    EXPECT_EQ(g_pAppSettings->m_nEMailSslMode, TEMailSSLMode::emsNone);
    // The recipient box was never touched, so Apply leaves the old value in place.
    EXPECT_EQ(g_pAppSettings->m_sEMailTo, QStringLiteral("recipient@example.org")) << "not edited: not taken";

    // The eye shows the password and hides it again; the clear button empties the stored one.
    TEditToolButton* eye = page->edtEMailPassword->Buttons()[0];
    eye->OnClick(page->edtEMailPassword);
    EXPECT_EQ(page->edtEMailPassword->displayText(), QStringLiteral("stored-secret"));
    EXPECT_EQ(eye->Hint(), QStringLiteral("Hide password"));
    eye->OnClick(page->edtEMailPassword);
    EXPECT_EQ(page->edtEMailPassword->displayText(), dots);
    TEditToolButton* clear = page->edtEMailPassword->Buttons()[1];
    EXPECT_TRUE(clear->Visible());
    clear->OnClick(page->edtEMailPassword);
    // Clearing reaches the working set at once, but the live password stays until an Apply
    // succeeds, as the refused one below shows.
    EXPECT_TRUE(work.m_sEMailPassword.isEmpty());
    EXPECT_FALSE(clear->Visible());

    // A port outside 1 to 65535 is refused on Apply with the page in view.
    page->cbEMailSmtpPort->setEditText(QStringLiteral("0"));
    // Answers the message box that the bad port brings up during the click.
    SetNextAnswer(TMsgBoxResult::Ok);
    m_pDlg->btnApply->click();
    // The message names the box, which takes the focus.
    EXPECT_EQ(AskedTexts().value(0),
              QStringLiteral("Invalid value.\r\nE-mail \"Port:\" is not a whole number from 1 to 65535."));
    const QWidget* pFocus = page->window()->focusWidget();
    // An editable combo box hands its focus to its line edit, so either of the two is accepted.
    EXPECT_TRUE(pFocus == page->cbEMailSmtpPort || pFocus == page->cbEMailSmtpPort->lineEdit());
    EXPECT_EQ(g_pAppSettings->m_sEMailPassword, QStringLiteral("stored-secret")) << "nothing applied";
    page->cbEMailSmtpPort->setEditText(QStringLiteral("2525"));
    // The same dialog applies cleanly once the port is valid. The password cleared before the
    // refusal is stored now as well, so a refused Apply does not lose pending edits.
    m_pDlg->btnApply->click();
    EXPECT_EQ(g_pAppSettings->m_nEMailSmtpPort, 2525);
    EXPECT_TRUE(g_pAppSettings->m_sEMailPassword.isEmpty());
}

namespace {

// Set only for the child process, it tells the test which of its two halves to run. Without it the
// child would start a child of its own.
const char* const kKeyringChild = "BRELV_NOTIFICATIONS_KEYRING_CHILD";

} // namespace

// The child runs this test again on a private session bus with an unlocked keyring.
TEST_F(SettingsPagesWnd, APasswordAppliedIsInTheKeyringNotInTheSettingsFileNorTheLog)
{
    if (!qEnvironmentVariableIsSet(kKeyringChild)) {
        const QString missing = TKeychainSecretStore::IsBuiltIn() ? PrivateKeyringMissing() : QStringLiteral("QtKeychain");
        if (!missing.isEmpty()) {
            // A non-zero value turns the skip into a failure, for machines where this test has to
            // run.
            if (qEnvironmentVariableIntValue("BRELV_REQUIRE_SECRET_STORE") != 0)
                FAIL() << missing.toStdString() << " is missing";
            GTEST_SKIP() << missing.toStdString() << " is missing";
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kKeyringChild), QStringLiteral("1"));
        // Moves the child's home into the test's temporary folder, so the keyring daemon does not
        // work in the real home.
        env.insert(QStringLiteral("HOME"), Path("run"));
        QProcess p;
        StartOnPrivateKeyring(p, env, QStringLiteral("SettingsPagesWnd.APasswordApplied*"));
        // Twice the usual budget, because the child itself may wait as long as kWaitBudgetMs for
        // the keyring.
        ASSERT_TRUE(p.waitForFinished(2 * kWaitBudgetMs));
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
        // The exit code is also 0 when the child skips its test or the filter matches none. Only
        // the line with one passed test shows that the second half ran.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return;
    }

    // The program's keyring store, waiting for the daemon as long as the tests wait for any other
    // process. Static: the settings are saved again when the window closes.
    static TKeychainSecretStore s_oKeyring(QStringLiteral("Brelvapp"), kWaitBudgetMs);
    // Installed before the program starts, so that loading the settings already uses this store.
    SetSecretStore(&s_oKeyring);
    StartAndOpen();
    g_pAppSettings->m_fDebugLog = true;
    // The most talkative level is where a password would be most likely to slip into the log.
    g_pAppSettings->m_nDLogLevel = TLogLevel::llVerbose;
    g_pApp->UpdateDebugLog();
    const QString secret = QStringLiteral("Pw-7f3c-typed");
    OpenDlg(P::spNotifications);
    auto* page = Page<TfmSNotificationsPg>(P::spNotifications);
    ASSERT_NE(page, nullptr);
    page->chkEMailAuth->click();
    ASSERT_TRUE(page->edtEMailPassword->isEnabled());
    QTest::keyClicks(page->edtEMailPassword, secret);
    EXPECT_EQ(page->edtEMailPassword->displayText(), QString(secret.size(), QChar(TfmSNotificationsPg::kPasswordChar)));
    m_pDlg->btnOk->click();
    ASSERT_TRUE(WaitFor([this] { return !m_pDlg->isVisible(); }));
    EXPECT_EQ(g_pAppSettings->m_sEMailPassword, secret);
    // Saves now instead of waiting for the window to close, so the file and the keyring can be
    // checked while the program runs.
    g_pAppSettings->Save();

    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Not even an empty "password" key may be there; the check after it looks for the value under
    // any other name.
    EXPECT_FALSE(text.contains("\"password\"")) << text.constData();
    EXPECT_FALSE(text.contains(secret.toUtf8()));
    QString stored;
    // A second store object has to fetch the password from the daemon, so the check does not rest
    // on anything the first one may hold. The key is made from the path of the settings file.
    TKeychainSecretStore store(QStringLiteral("Brelvapp"), kWaitBudgetMs);
    ASSERT_EQ(store.Read(EMailPasswordSecretKey(SettingsFile()), stored), TSecretResult::srOk);
    EXPECT_EQ(stored, secret);

    // Opened again: dots until "Show password".
    OpenDlg(P::spNotifications);
    page = Page<TfmSNotificationsPg>(P::spNotifications);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->edtEMailPassword->displayText(), QString(secret.size(), QChar(TfmSNotificationsPg::kPasswordChar)));
    page->edtEMailPassword->Buttons()[0]->OnClick(page->edtEMailPassword);
    EXPECT_EQ(page->edtEMailPassword->displayText(), secret);
    m_pDlg.reset();

    QFile log(g_pApp->GetFullDebugLogPath(false));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    // An empty log would pass the next check without proving anything.
    EXPECT_FALSE(logged.isEmpty());
    EXPECT_FALSE(logged.contains(secret.toUtf8())) << logged.constData();
}

// The window runs on Qt's offscreen platform while the key grab lives on a private Xvfb display.
// That lets xdotool press the key as a separate X client without touching the desktop of whoever
// runs the test.
TEST_F(SettingsPagesWnd, HotKeysAreSearchedAndAGlobalOneOpensTheSettingsFromAnotherClient)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(QStringLiteral("640x480x24")));
    StartAndOpen();
    m_pForm->UseGlobalHotKeys(std::make_unique<TGlobalHotKeys>(QStringLiteral("xcb"), x.Display()));
    // Control, Shift and F7 in the program's own shortcut format, where 0x76 is F7 and 0x7B, seen
    // below, is F12.
    const uint16_t ctrlShiftF7 = scCtrl | scShift | 0x76;

    // The assertions inside the lambda leave only the lambda. The flag is set just before OK, so
    // it shows that all the steps before it were reached.
    bool fAssigned = false;
    const auto assign = [&](TfmSettingsDlg* dlg) {
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->Data().SelectPage(P::spHotkeys, true));
        auto* page = dynamic_cast<TfmSHotkeysPg*>(dlg->PageFrame(P::spHotkeys));
        ASSERT_NE(page, nullptr);
        QTest::keyClicks(page->edtSearch, QStringLiteral("F12"));
        // Looked up after the search text is typed, because the row number counts only the rows
        // the filter leaves.
        const int row = page->ViewData().RowOfAction(TMyActionKind::maSettings);
        ASSERT_GE(row, 0);
        EXPECT_EQ(page->ViewData().GetCount(), 2) << "the row and its group";
        EXPECT_EQ(page->ViewData().RetrieveItem(row).Name(), QStringLiteral("Show \"Settings\" window"));
        page->lvShortcuts->SetItemIndex(row);
        EXPECT_EQ(page->EditRow(), row);
        // The box starts with the shortcut the action already has, F12, which is also how the
        // search found it.
        EXPECT_EQ(KeySequenceToShortCut(page->HotKey1->keySequence()), 0x7B);
        // A second chord typed into the box is dropped.
        page->HotKey1->setKeySequence(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F7, QKeyCombination(Qt::Key_A)));
        EXPECT_EQ(page->HotKey1->keySequence().count(), 1);
        page->chkGlobal->setChecked(true);
        page->btnAssign->click();
        EXPECT_TRUE(dlg->btnApply->isEnabled());
        KeepScreenshot(dlg, QStringLiteral("settings_page_hotkeys"));
        fAssigned = true;
        dlg->btnOk->click();
    };
    WhenModalShown([&](QWidget* AModal) {
        assign(qobject_cast<TfmSettingsDlg*>(AModal));
        // A failed step leaves the dialog open: it must not keep the test waiting.
        if (AModal->isVisible())
            static_cast<QDialog*>(AModal)->reject();
    });
    // Returns only after the dialog has closed, so the callback above has finished and the checks
    // below see the stored result.
    m_pForm->Actions()->Action(TMyActionKind::maSettings)->trigger();
    ASSERT_TRUE(fAssigned);
    EXPECT_EQ(g_pAppSettings->m_rShortcuts[TMyActionKind::maSettings], (TMyShortcut{ctrlShiftF7, true}));
    // The shortcuts are off while the dialog is open. The list holds the new key only if the main
    // window grabbed it again afterwards.
    EXPECT_EQ(m_pForm->GlobalHotKeySlots(), std::vector<uint16_t>{ctrlShiftF7}) << "grabbed again after the dialog";

    // Pressed in another client: the settings open.
    bool fOpened = false;
    // Has to be in place before the key is pressed, since the dialog opens from the event loop.
    // Rejecting it ends the modal loop, so the wait below can finish.
    WhenModalShown([&](QWidget* AModal) {
        fOpened = qobject_cast<TfmSettingsDlg*>(AModal) != nullptr;
        static_cast<QDialog*>(AModal)->reject();
    });
    QProcess key;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the tool's environment gets this display; the test process keeps its own.
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    key.setProcessEnvironment(env);
    key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+F7")});
    ASSERT_TRUE(key.waitForFinished(kWaitBudgetMs));
    // xdotool ending means only that the key was sent. The grab is noticed later, when this wait
    // lets the event loop run.
    ASSERT_TRUE(WaitFor([&] { return fOpened; }));
}
