// The settings dialog on the real main window (offscreen, temporary XDG folders, a real database),
// with probe pages standing in for the real ones: every way in opens its page, the tree, Apply, an
// invalid page that keeps the tree on it, OK and Cancel, and a failed export told in a box. The tests
// keep PNGs of the dialog.

#include "main_window/MainWndTestUtil.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uAppMsgsPanel.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenus.h"
#include "settings_dialogs/uSettingsDlg.h"
#include "settings_dialogs/uSettingsPage.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Kept outside the page because the dialog makes the pages itself; SelectProperty writes it,
// OpenBy clears and reads it. 0 means that no property was asked for.
int g_nSelectedProperty = 0;

// A page standing in for a real one: its spin box edits one number of the settings; 13 is refused.
class TProbePage : public TSettingsPage, public ISettingsPropertyPage
{
public:
    // AField names the settings number this page edits, so one class can stand in for the general
    // page and for the others.
    TProbePage(ISettingsDlg& ADlg, QWidget* AParent, int32_t TAppSettingsFields::*AField)
        : TSettingsPage(ADlg, AParent), m_pField(AField)
    {
        auto* layout = new QVBoxLayout(this);
        m_pSpin = new QSpinBox(this);
        m_pSpin->setObjectName(QStringLiteral("spinMax"));
        // The range must hold every number the tests type, the refused 13 included, because
        // QSpinBox clamps a value outside it.
        m_pSpin->setRange(1, 10000);
        layout->addWidget(m_pSpin);
        layout->addStretch(1);
        // Connected after setRange, which lifts the spin box's initial 0 to 1 and emits
        // valueChanged; connected earlier, building the page would already count as a change.
        connect(m_pSpin, &QSpinBox::valueChanged, this, [this] { Dlg().ParamChange(); });
    }
    void Init() override {}
    // Works in both directions: true copies the spin box into the working set, false loads the
    // spin box from it.
    void UpdateCtrlData(bool ASave) override
    {
        if (ASave) {
            Dlg().WorkSet().*m_pField = m_pSpin->value();
            return;
        }
        // The lock lives to the end of the function and so spans setValue, whose valueChanged
        // reaches ParamChange although the operator edited nothing.
        TLockCtrlEvents lock;
        // A stored number outside 1 to 10000 is clamped here: 0 shows as 1, and a later save
        // writes that 1 back.
        m_pSpin->setValue(Dlg().WorkSet().*m_pField);
    }
    void ResetToDefault() override {}
    bool ValidatePage() override { return m_pSpin->value() != 13; }
    void SelectProperty(uint8_t AId, bool) override { g_nSelectedProperty = AId; }

    // A pointer to member holds no address of a settings object; it is applied to whatever
    // WorkSet() returns at the moment of the call.
    int32_t TAppSettingsFields::*m_pField;
    QSpinBox* m_pSpin;
};

// Swaps probe makers in before each test and empty ones back afterwards, as the makers are
// registered outside the fixture and would otherwise reach later tests. The helpers open the
// dialog by a given way and report what it showed.
class SettingsDlgWnd : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        // The general page edits the maximum of program messages, the others the event monitor's rows.
        for (int n = 1; n <= SettingPageCount; ++n)
            if (n != int(TSettingPageId::spHotkeys))
                SetSettingsPageMaker(SettingPageOf(n), [n](ISettingsDlg& ADlg, QWidget* AParent) -> TSettingsPage* {
                    // n is captured by value because the maker runs when the dialog asks for the
                    // page, long after the loop has ended. Page 1 gets m_nAppMsgsMax, page 3 for
                    // instance m_nMaxEvMonRows.
                    return new TProbePage(ADlg, AParent,
                                          n == 1 ? &TAppSettingsFields::m_nAppMsgsMax
                                                 : &TAppSettingsFields::m_nMaxEvMonRows);
                });
        // A page a build leaves out: its maker makes none.
        SetSettingsPageMaker(TSettingPageId::spHotkeys, [](ISettingsDlg&, QWidget*) -> TSettingsPage* { return nullptr; });
        g_nSelectedProperty = 0;
    }
    void TearDown() override
    {
        // Runs over every page number, the hotkeys page included, since SetUp gave that one a
        // maker too.
        for (int n = 1; n <= SettingPageCount; ++n)
            SetSettingsPageMaker(SettingPageOf(n), {});
        MainWndFixture::TearDown();
    }

    struct TSeen
    {
        // Stays -1 when no settings dialog came up, which matches no expected page or property.
        int m_nPage = -1;
        int m_nProperty = -1;
    };
    // Opens the dialog by AWay and closes it with Cancel; the page and property it showed.
    TSeen OpenBy(const std::function<void()>& AWay, const QString& AShot = {})
    {
        TSeen seen;
        // Cleared for each opening: the debug log's way leaves 9 here, and the next case expects
        // 0.
        g_nSelectedProperty = 0;
        // Registered before AWay runs, because the dialog holds the call until it is closed. The
        // captured references stay valid for that time, as seen is returned after AWay.
        WhenModalShown([&](QWidget* AModal) {
            auto* dlg = qobject_cast<TfmSettingsDlg*>(AModal);
            if (dlg == nullptr) {
                // Some other modal dialog came up; it is rejected so that the test does not wait
                // on it, and seen keeps its -1 values.
                static_cast<QDialog*>(AModal)->reject();
                return;
            }
            seen.m_nPage = int(dlg->Data().CurrPageId());
            seen.m_nProperty = g_nSelectedProperty;
            if (!AShot.isEmpty())
                KeepScreenshot(dlg, AShot);
            dlg->btnCancel->click();
        });
        AWay();
        return seen;
    }
    static void TriggerFromMenu(QMenu* AMenu, const char* AName)
    {
        ASSERT_NE(AMenu, nullptr);
        // The menu is not popped up here, so the signal is emitted by hand, before the lookup, for
        // slots that prepare the items on opening.
        Q_EMIT AMenu->aboutToShow();
        QAction* item = AMenu->findChild<QAction*>(QLatin1String(AName));
        ASSERT_NE(item, nullptr) << AName;
        // trigger() does nothing on a disabled action; without this check the failure would show
        // up merely as page -1.
        ASSERT_TRUE(item->isEnabled()) << AName;
        item->trigger();
    }
};

TEST_F(SettingsDlgWnd, EachWayInOpensItsPage)
{
    StartAndOpen();
    m_pForm->show();
    m_pForm->activateWindow();
    // Qt matches a window's shortcuts while that window is active, so the F12 case depends on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pForm.get()));
    TMainMenus* menus = m_pForm->Menus();
    QMenu* settings = menus->SettingsMenu();
    Q_EMIT settings->aboutToShow();
    // Finds an item by the page number in its data, not by its caption; an action without data
    // reads as 0 and matches no page.
    const auto dropDownItem = [settings](int APage) {
        for (QAction* a : settings->actions())
            if (a->data().toInt() == APage)
                return a;
        // The cast gives both returns the type QAction*; a bare nullptr would break the lambda's
        // deduced return type.
        return static_cast<QAction*>(nullptr);
    };
    QAction* toolsSettings = m_pForm->Actions()->Action(TMyActionKind::maSettings);
    QMenu* tools = m_pForm->findChild<QMenu*>(QStringLiteral("miTools"));
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(tools->actions().contains(toolsSettings));
    TfmConnectPg* connPage = m_pForm->ConnectPage();
    ASSERT_NE(connPage, nullptr);
    // Opened ahead of the table because the messages panel case goes through AppMsgsPanel() to
    // reach its menu.
    m_pForm->OpenAppMsgsPanel(false);
    ASSERT_NE(m_pForm->AppMsgsPanel(), nullptr);

    const struct
    {
        const char* m_sWay;
        std::function<void()> m_fnOpen;
        int m_nPage;
        // Of these ways the debug log's is the one that asks for a property, number 9 on page 16.
        int m_nProperty;
    } cases[] = {
        {"F12", [this] { QTest::keyClick(m_pForm.get(), Qt::Key_F12); }, 1, 0},
        {"Tools, Settings...", [toolsSettings] { toolsSettings->trigger(); }, 1, 0},
        {"drop-down, Fonts", [&] { dropDownItem(4)->trigger(); }, 4, 0},
        {"drop-down, Photo verification", [&] { dropDownItem(11)->trigger(); }, 11, 0},
        {"drop-down, Advanced", [&] { dropDownItem(16)->trigger(); }, 16, 0},
        {"debug log, Settings...", [menus] { TriggerFromMenu(menus->DebugLogMenu(), "miDLogSettings"); }, 16, 9},
        {"messages panel, Settings...",
         [this] { TriggerFromMenu(m_pForm->AppMsgsPanel()->ListMenu(), "actSettings"); }, 16, 0},
        {"converter search, Settings...",
         [menus] { TriggerFromMenu(menus->CvtSearchMenu(), "miCvtSearchSettings"); }, 6, 0},
        {"connection page, controller search, Settings...",
         [connPage] {
             QAction* item = connPage->findChild<QAction*>(QStringLiteral("miCtrSearchSettings"));
             // A failed ASSERT leaves this lambda alone; the loop goes on and reports the page as
             // -1.
             ASSERT_NE(item, nullptr);
             ASSERT_NE(item->parent(), nullptr);
             // The action's parent is taken to be its menu, so the aboutToShow signal goes to the
             // menu that owns the item.
             TriggerFromMenu(static_cast<QMenu*>(item->parent()), "miCtrSearchSettings");
         },
         8, 0},
    };
    bool fFirst = true;
    for (const auto& c : cases) {
        // The first case, F12, is the one that keeps a picture, since one shot of the general page
        // is enough for the name given.
        const TSeen seen = OpenBy(c.m_fnOpen, fFirst ? QStringLiteral("settings_dialog_general") : QString());
        fFirst = false;
        EXPECT_EQ(seen.m_nPage, c.m_nPage) << c.m_sWay;
        EXPECT_EQ(seen.m_nProperty, c.m_nProperty) << c.m_sWay;
        EXPECT_TRUE(m_pForm->ShortcutsActive()) << c.m_sWay << ": the shortcuts are back after the dialog";
    }
}

TEST_F(SettingsDlgWnd, TreeApplyAndAnInvalidPage)
{
    StartAndOpen();
    bool fResult = false;
    // The handler runs inside the ExecSettingsDlg(3, ...) call below, so its checks come before
    // those on the result.
    WhenModalShown([&](QWidget* AModal) {
        auto* dlg = qobject_cast<TfmSettingsDlg*>(AModal);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Settings"));
        // Sixteen nodes, ten at the top, all expanded; the node of the page asked for is current.
        QTreeWidget* tree = dlg->tvPages;
        EXPECT_EQ(tree->topLevelItemCount(), 10);
        int nodes = 0;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it, ++nodes)
            EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded());
        EXPECT_EQ(nodes, 16);
        EXPECT_EQ(tree->currentItem(), dlg->TreeNode(TSettingPageId::spGui));
        EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Appearance"));
        // Loading the pages must not count as a change, or Apply would be enabled from the start.
        EXPECT_FALSE(dlg->btnApply->isEnabled());

        auto* page = static_cast<TProbePage*>(dlg->PageFrame(TSettingPageId::spGui));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(dlg->panPage->currentWidget(), page);
        EXPECT_EQ(page->objectName(), QStringLiteral("spage_3"));
        // The dialog's focus child: hasFocus() also needs the window activated, which a slow build
        // may not have done yet when the dialog first shows.
        EXPECT_EQ(dlg->focusWidget(), page->m_pSpin);
        page->m_pSpin->setValue(300);
        EXPECT_TRUE(dlg->btnApply->isEnabled());
        QTest::mouseClick(dlg->btnApply, Qt::LeftButton);
        EXPECT_EQ(g_pAppSettings->m_nMaxEvMonRows, 300);
        EXPECT_FALSE(dlg->btnApply->isEnabled());

        // The operator clicks the nodes with the mouse. A page left out shows a page area that says so.
        const auto clickNode = [&](TSettingPageId AId) {
            // visualItemRect is in viewport coordinates, so the click goes to the viewport and not
            // to the tree itself.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(dlg->TreeNode(AId)).center());
        };
        clickNode(TSettingPageId::spHotkeys);
        EXPECT_EQ(dlg->Data().CurrPageId(), TSettingPageId::spHotkeys);
        // The maker returned null, so there is no frame for this page, yet it still becomes the
        // current one.
        EXPECT_EQ(dlg->PageFrame(TSettingPageId::spHotkeys), nullptr);
        auto* note = qobject_cast<QLabel*>(dlg->panPage->currentWidget());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("The page \"Hotkeys\" is not available in this version."));
        KeepScreenshot(dlg, QStringLiteral("settings_dialog_page_to_come"));

        // An invalid page keeps the tree on it.
        tree->setCurrentItem(dlg->TreeNode(TSettingPageId::spGeneral));
        auto* general = static_cast<TProbePage*>(dlg->PageFrame(TSettingPageId::spGeneral));
        general->m_pSpin->setValue(13);
        clickNode(TSettingPageId::spData);
        EXPECT_EQ(dlg->Data().CurrPageId(), TSettingPageId::spGeneral);
        // Checked apart from the page, because the tree makes a clicked node current by itself and
        // a refusal has to move it back.
        EXPECT_EQ(tree->currentItem(), dlg->TreeNode(TSettingPageId::spGeneral));
        KeepScreenshot(dlg, QStringLiteral("settings_dialog_invalid_page"));
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
        EXPECT_TRUE(dlg->isVisible()) << "OK does not close over an invalid page";
        // 42 passes ValidatePage, so the second click on OK saves and closes, which ends
        // ExecSettingsDlg with true.
        general->m_pSpin->setValue(42);
        QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    });
    fResult = ExecSettingsDlg(3, 0, nullptr);
    EXPECT_TRUE(fResult);
    EXPECT_EQ(g_pAppSettings->m_nAppMsgsMax, 42);
    EXPECT_EQ(RunningSettingsDlg(), nullptr);

    // Cancel discards what was not applied.
    WhenModalShown([](QWidget* AModal) {
        auto* dlg = qobject_cast<TfmSettingsDlg*>(AModal);
        ASSERT_NE(dlg, nullptr);
        static_cast<TProbePage*>(dlg->PageFrame(TSettingPageId::spGeneral))->m_pSpin->setValue(77);
        QTest::mouseClick(dlg->btnCancel, Qt::LeftButton);
    });
    // Cancel makes the call return false, and the 77 typed into the working set must not replace
    // the saved 42.
    EXPECT_FALSE(ExecSettingsDlg(0, 0, nullptr));
    EXPECT_EQ(g_pAppSettings->m_nAppMsgsMax, 42);
}

TEST_F(SettingsDlgWnd, AnExportThatCannotBeWrittenIsToldInABox)
{
    StartAndOpen();
    QStringList shown;
    // The handler answers Ok without showing a box and collects the texts. It refers to the local
    // list, so the old handler is put back before the test ends.
    const TMsgBoxHandler oldBox = SetAppMsgBoxHandler([&](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
        shown << AText;
        return TMsgBoxResult::Ok;
    });
    // A plain file cannot hold entries, so creating blocker/settings fails whatever the user's
    // rights are.
    QFile blocker(Path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WhenModalShown([this](QWidget* AModal) {
        auto* dlg = qobject_cast<TfmSettingsDlg*>(AModal);
        ASSERT_NE(dlg, nullptr);
        // The name is set before the trigger, to serve as the answer when the export asks for a
        // file.
        SetNextFileName(Path("blocker/settings"));
        dlg->miSettingsExport->trigger();
        // A failed export leaves the dialog open, so a second one can be tried from the same menu
        // item.
        EXPECT_TRUE(dlg->isVisible());
        SetNextFileName(Path("exported"));
        dlg->miSettingsExport->trigger();
        dlg->btnCancel->click();
    });
    ExecSettingsDlg(0, 0, nullptr);
    SetAppMsgBoxHandler(oldBox);
    // One text for two exports: the failed one is told, the successful one stays silent. ASSERT
    // guards the shown[0] that follows.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("blocker"))) << shown[0].toStdString();
    // The name was given without an extension, and the export is expected to add .json.
    EXPECT_TRUE(QFileInfo::exists(Path("exported.json")));
}

} // namespace
