// Global hot keys: the slots' rules as a table of steps, the X11 layer on a private Xvfb with keys
// pressed by xdotool (Num Lock on and off, a key another client holds), and the main window's
// shortcuts and hot keys (offscreen, with its hot keys grabbed on that Xvfb).

#include "MainWndTestUtil.h"

#include "foundation/uAppSettings.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainHotKeys.h"
#include "platform/uGlobalHotKeys.h"
#include "support/gui/GuiWait.h"
#include "support/gui/XvfbDisplay.h"
#include "ui_kit/uGuiUtils.h"

#include <QAction>
#include <QProcess>
#include <QStandardPaths>

#include <set>

namespace {

constexpr uint16_t c_nCtrlShiftF7 = scCtrl | scShift | 0x76;
constexpr uint16_t c_nAltF9 = scAlt | 0x78;
constexpr uint16_t c_nCtrlQ = scCtrl | 'Q';

TEST(GlobalHotKeySlots, SharedKeysRegisterOnceAndFreedSlotsAreReused)
{
    QStringList calls;
    std::set<uint16_t> refused;
    const auto reg = [&](int AId, uint16_t ASc) {
        calls << QStringLiteral("reg %1 %2").arg(AId).arg(ASc, 0, 16);
        return refused.count(ASc) == 0;
    };
    const auto unreg = [&](int AId) { calls << QStringLiteral("unreg %1").arg(AId); };
    TMyShortcuts sc;
    sc[TMyActionKind::maDebugLog] = {c_nCtrlShiftF7, true};
    sc[TMyActionKind::maAppMsgPanel] = {c_nCtrlShiftF7, true};
    sc[TMyActionKind::maSaveSettings] = {c_nAltF9, true};
    sc[TMyActionKind::maFileSave] = {c_nCtrlQ, false};
    // Kind order: maFileSave, maAppMsgPanel, maDebugLog, maSaveSettings.
    ASSERT_LT(TMyActionKind::maFileSave, TMyActionKind::maAppMsgPanel);
    ASSERT_LT(TMyActionKind::maAppMsgPanel, TMyActionKind::maDebugLog);
    ASSERT_LT(TMyActionKind::maDebugLog, TMyActionKind::maSaveSettings);
    const auto regText = [](int AId, uint16_t ASc) { return QStringLiteral("reg %1 %2").arg(AId).arg(ASc, 0, 16); };
    TGlobalHotKeySlots slots;
    slots.Update(true, sc, reg, unreg);
    EXPECT_EQ(calls, (QStringList{regText(1, c_nCtrlShiftF7), regText(2, c_nAltF9)}))
        << "kinds in order; one registration for the shared key";
    EXPECT_EQ(slots.Slots(), (std::vector<uint16_t>{c_nCtrlShiftF7, c_nAltF9}));

    // Nothing changed: nothing registered again.
    calls.clear();
    slots.Update(true, sc, reg, unreg);
    EXPECT_TRUE(calls.isEmpty());

    // One of two kinds drops the shared key: it stays. Both drop it: its slot is freed.
    sc[TMyActionKind::maDebugLog].m_fGlobal = false;
    slots.Update(true, sc, reg, unreg);
    EXPECT_TRUE(calls.isEmpty());
    sc[TMyActionKind::maAppMsgPanel].m_fGlobal = false;
    slots.Update(true, sc, reg, unreg);
    EXPECT_EQ(calls, QStringList{QStringLiteral("unreg 1")});
    EXPECT_EQ(slots.Slots(), (std::vector<uint16_t>{0, c_nAltF9}));
    EXPECT_EQ(slots.ShortCutOf(1), 0) << "a message still queued for the freed key is ignored";

    // The next new key takes the freed slot (id 1).
    calls.clear();
    sc[TMyActionKind::maFileSave].m_fGlobal = true;
    slots.Update(true, sc, reg, unreg);
    EXPECT_EQ(calls, QStringList{regText(1, c_nCtrlQ)});
    EXPECT_EQ(slots.ShortCutOf(1), c_nCtrlQ);
    EXPECT_EQ(slots.ShortCutOf(2), c_nAltF9);
    EXPECT_EQ(slots.ShortCutOf(0), 0);
    EXPECT_EQ(slots.ShortCutOf(3), 0);

    // A refused key leaves its slot free and is tried again next time. (Slots are freed only after
    // the new keys are registered, so the refused key was tried behind the slots in use.)
    sc[TMyActionKind::maFileSave].m_fGlobal = false;
    sc[TMyActionKind::maAppMsgPanel].m_fGlobal = true;
    refused = {c_nCtrlShiftF7};
    calls.clear();
    slots.Update(true, sc, reg, unreg);
    EXPECT_EQ(calls, (QStringList{regText(3, c_nCtrlShiftF7), QStringLiteral("unreg 1")}));
    EXPECT_EQ(slots.Slots(), (std::vector<uint16_t>{0, c_nAltF9}));
    refused.clear();
    calls.clear();
    slots.Update(true, sc, reg, unreg);
    EXPECT_EQ(calls, QStringList{regText(1, c_nCtrlShiftF7)});
    EXPECT_EQ(slots.Slots(), (std::vector<uint16_t>{c_nCtrlShiftF7, c_nAltF9}));

    // The freed last slot shrinks the array.
    calls.clear();
    sc[TMyActionKind::maSaveSettings].m_fGlobal = false;
    slots.Update(true, sc, reg, unreg);
    EXPECT_EQ(calls, QStringList{QStringLiteral("unreg 2")});
    EXPECT_EQ(slots.Slots(), (std::vector<uint16_t>{c_nCtrlShiftF7}));
    sc[TMyActionKind::maSaveSettings].m_fGlobal = true;
    slots.Update(true, sc, reg, unreg);

    EXPECT_EQ(TGlobalHotKeySlots::KindsOf(c_nCtrlShiftF7, sc),
              (std::vector<TMyActionKind>{std::min(TMyActionKind::maDebugLog, TMyActionKind::maAppMsgPanel),
                                          std::max(TMyActionKind::maDebugLog, TMyActionKind::maAppMsgPanel)}));

    // Inactive: every registration goes.
    calls.clear();
    slots.Update(false, sc, reg, unreg);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("unreg 1"), QStringLiteral("unreg 2")}));
    EXPECT_TRUE(slots.Slots().empty());
}

class XvfbHotKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ASSERT_TRUE(m_oX.Start(QStringLiteral("640x480x24")));
    }
    void Key(const QString& AKeys)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_oX.Display());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), {QStringLiteral("key"), AKeys});
        ASSERT_TRUE(p.waitForFinished(20000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    TXvfbDisplay m_oX;
};

TEST_F(XvfbHotKeys, AGrabbedKeyArrivesAlsoWithNumLockAndAHeldKeyIsRefused)
{
    TGlobalHotKeys keys(QStringLiteral("xcb"), m_oX.Display());
    ASSERT_TRUE(keys.Available());
    std::vector<int> pressed;
    keys.OnHotKey = [&pressed](int AId) { pressed.push_back(AId); };
    ASSERT_TRUE(keys.Register(3, 0x76, TGlobalHotKeys::MOD_CONTROL | TGlobalHotKeys::MOD_SHIFT));
    Key(QStringLiteral("ctrl+shift+F7"));
    ASSERT_TRUE(WaitFor([&] { return !pressed.empty(); }));
    Key(QStringLiteral("Num_Lock"));
    Key(QStringLiteral("ctrl+shift+F7"));
    Key(QStringLiteral("Num_Lock"));
    Key(QStringLiteral("ctrl+F7")); // other modifiers: not the hot key
    Key(QStringLiteral("ctrl+shift+F7"));
    ASSERT_TRUE(WaitFor([&] { return pressed.size() >= 3; }));
    EXPECT_EQ(pressed, (std::vector<int>{3, 3, 3}));

    // Another client cannot take the key while it is held, and can once it is released.
    TGlobalHotKeys other(QStringLiteral("xcb"), m_oX.Display());
    EXPECT_FALSE(other.Register(1, 0x76, TGlobalHotKeys::MOD_CONTROL | TGlobalHotKeys::MOD_SHIFT));
    EXPECT_FALSE(other.IsRegistered(1));
    keys.Unregister(3);
    EXPECT_TRUE(other.Register(1, 0x76, TGlobalHotKeys::MOD_CONTROL | TGlobalHotKeys::MOD_SHIFT));

    // Not X11: nothing can be grabbed.
    TGlobalHotKeys offscreen(QStringLiteral("offscreen"), m_oX.Display());
    EXPECT_FALSE(offscreen.Available());
    EXPECT_FALSE(offscreen.Register(1, 'A', 0));
}

class MainWndHotKeysTest : public MainWndFixture
{
protected:
    int MessagesWith(const QString& AText) const
    {
        int n = 0;
        for (const TAppCmdMsg& m : g_pApp->m_oAppMsgs)
            n += m.m_sText == AText;
        return n;
    }
};

TEST_F(MainWndHotKeysTest, OffscreenOneMessageSaysGlobalKeysAreNotAvailable)
{
    StartAndOpen();
    const QString text = QStringLiteral("Global hot keys are not available on this desktop.");
    EXPECT_EQ(MessagesWith(text), 0) << "no kind is global";
    g_pAppSettings->m_rShortcuts[TMyActionKind::maDebugLog] = {c_nCtrlShiftF7, true};
    m_pForm->UpdateMyShortcuts();
    m_pForm->UpdateMyShortcuts();
    EXPECT_EQ(MessagesWith(text), 1);
    EXPECT_TRUE(m_pForm->GlobalHotKeySlots().empty());
    // The shortcut still works inside the window.
    EXPECT_EQ(m_pForm->Actions()->Action(TMyActionKind::maDebugLog)->shortcut(),
              ShortCutToKeySequence(c_nCtrlShiftF7));
}

TEST_F(MainWndHotKeysTest, AKeySharedByTwoKindsRunsBothOnceFromAnotherClient)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    TXvfbDisplay x;
    ASSERT_TRUE(x.Start(QStringLiteral("640x480x24")));
    const auto key = [&x](const QString& AKeys) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.Display());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), {QStringLiteral("key"), AKeys});
        return p.waitForFinished(20000) && p.exitCode() == 0;
    };

    StartAndOpen();
    TAppSettings& s = *g_pAppSettings;
    s.m_rShortcuts[TMyActionKind::maDebugLog] = {c_nCtrlShiftF7, true};
    s.m_rShortcuts[TMyActionKind::maAppMsgPanel] = {c_nCtrlShiftF7, true};
    m_pForm->UseGlobalHotKeys(std::make_unique<TGlobalHotKeys>(QStringLiteral("xcb"), x.Display()));
    EXPECT_EQ(m_pForm->GlobalHotKeySlots(), std::vector<uint16_t>{c_nCtrlShiftF7}) << "one grab";

    const bool debugLog = s.m_fDebugLog;
    const bool collapsed = s.m_fAmpCollapsed;
    ASSERT_TRUE(key(QStringLiteral("ctrl+shift+F7")));
    // Each toggle ran an odd number of times; the second press below shows it was once.
    ASSERT_TRUE(WaitFor([&] { return s.m_fDebugLog != debugLog && s.m_fAmpCollapsed != collapsed; }));
    ASSERT_TRUE(key(QStringLiteral("Num_Lock")));
    ASSERT_TRUE(key(QStringLiteral("ctrl+shift+F7")));
    ASSERT_TRUE(WaitFor([&] { return s.m_fDebugLog == debugLog && s.m_fAmpCollapsed == collapsed; }));
    ASSERT_TRUE(key(QStringLiteral("Num_Lock")));

    // Shortcuts off (the settings dialog is open): no action has a shortcut and nothing is grabbed.
    m_pForm->SetShortcutsActive(false);
    EXPECT_TRUE(m_pForm->GlobalHotKeySlots().empty());
    EXPECT_TRUE(m_pForm->Actions()->Action(TMyActionKind::maDebugLog)->shortcut().isEmpty());
    TGlobalHotKeys other(QStringLiteral("xcb"), x.Display());
    ASSERT_TRUE(other.Register(1, 0x76, TGlobalHotKeys::MOD_CONTROL | TGlobalHotKeys::MOD_SHIFT));

    // On again while another client holds the key: its slot stays free, silently.
    const size_t messages = g_pApp->m_oAppMsgs.size();
    m_pForm->SetShortcutsActive(true);
    EXPECT_TRUE(m_pForm->GlobalHotKeySlots().empty());
    EXPECT_EQ(g_pApp->m_oAppMsgs.size(), messages);
    EXPECT_EQ(m_pForm->Actions()->Action(TMyActionKind::maDebugLog)->shortcut(), ShortCutToKeySequence(c_nCtrlShiftF7));
    // Released by the other client: taken at the next update.
    other.Unregister(1);
    m_pForm->UpdateMyShortcuts();
    EXPECT_EQ(m_pForm->GlobalHotKeySlots(), std::vector<uint16_t>{c_nCtrlShiftF7});
}

} // namespace
