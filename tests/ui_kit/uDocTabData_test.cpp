/*
 * Checks the object that stands between a tab and its page: it passes calls on to the page's
 * interface, answers false when the page has none, owns the page and remembers which control had
 * the focus. A fake page writes each forwarded call to a log, so a test can compare both the order
 * of the calls and the answers. The page is handed over twice, as a widget and as the interface,
 * and the second may be null. Either side may be destroyed first, which the later tests try in
 * both orders.
 */
#include "ui_kit/uDocTabData.h"

#include "app/uAppVars.h"
#include "support/gui/GuiWait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page that records what the main window asks of it.
class TFakePage : public QLabel, public IDocTab
{
public:
    // The log is held by reference, so it must outlive the page; the tests declare it first.
    explicit TFakePage(QStringList& ALog) : m_oLog(ALog) {}
    void Init(TDocTabParam AParam) override { m_oLog << QStringLiteral("Init %1").arg(AParam.index()); }
    QString GetTabName() override { return QStringLiteral("fake"); }
    bool GetModifiedFlag() override { return false; }
    bool GetStatusInfo(TDocStatusInfo&) override { return false; }
    void Save() override {}
    void OnTabOpen(bool) override {}
    void OnTabClose(bool, bool) override {}
    void OnAppSettingsChange() override { m_oLog << QStringLiteral("OnAppSettingsChange"); }
    void OnDbChange() override { m_oLog << QStringLiteral("OnDbChange"); }
    bool MyActionExecute(TMyActionKind) override
    {
        m_oLog << QStringLiteral("MyActionExecute");
        return true;
    }
    bool MyActionUpdate(TMyActionKind, QAction* AAction) override
    {
        m_oLog << QStringLiteral("MyActionUpdate %1").arg(AAction->text());
        return true;
    }
    bool UpdateMyToolMenu(TMyToolType, QMenu*) override
    {
        m_oLog << QStringLiteral("UpdateMyToolMenu");
        // Differs from the true of its neighbours, so a forwarder that returned a fixed value
        // would be noticed.
        return false;
    }
    void UpdateMainToolBar() override { m_oLog << QStringLiteral("UpdateMainToolBar"); }
    void UpdateMainStatusBar() override {}
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override
    {
        VValue.SetStr(AVar, QStringLiteral("from the page"));
        return true;
    }

private:
    QStringList& m_oLog;
};

TEST(DocTabData, ForwardsToThePageAndAnswersUnchanged)
{
    QStringList log;
    QWidget panel;
    auto* page = new TFakePage(log);
    page->setParent(&panel);
    // Called on the page directly, not through the tab data; it accounts for the first log entry,
    // where a default parameter has index 0.
    page->Init(TDocTabParam{});
    TDocTabData data(TDocTabType::DocTabTasks, nullptr, page, page);
    EXPECT_EQ(data.GetView(), page);
    data.OnAppSettingsChange();
    data.OnDbChange();
    QAction action(QStringLiteral("Save"));
    EXPECT_TRUE(data.MyActionExecute(TMyActionKind::maOpenItems));
    EXPECT_TRUE(data.MyActionUpdate(TMyActionKind::maOpenItems, &action));
    // The false is the page's own answer here: the log below shows that the call arrived.
    EXPECT_FALSE(data.UpdateMyToolMenu(TMyToolType::mtSeparator, nullptr));
    data.UpdateMainToolBar();
    TAppVarValue value;
    EXPECT_TRUE(data.TryGetMainVarValue(TAppVarKind::avCtrSn, value));
    EXPECT_EQ(value.AsString(), QStringLiteral("from the page"));
    EXPECT_EQ(value.m_nVar, TAppVarKind::avCtrSn);
    EXPECT_EQ(log, QStringList({"Init 0", "OnAppSettingsChange", "OnDbChange", "MyActionExecute", "MyActionUpdate Save",
                                "UpdateMyToolMenu", "UpdateMainToolBar"}));
    // Pins the number behind the name, so a type inserted before it or a reordering fails here.
    EXPECT_EQ(int(TDocTabType::DocTabFacility), 5);
}

TEST(DocTabData, APageWithoutTheInterfaceAnswersFalse)
{
    // A plain label has no tab interface, hence the null last argument.
    TDocTabData data(TDocTabType::DocTabConnect, nullptr, new QLabel, nullptr);
    QAction action;
    TAppVarValue value;
    // Filled beforehand, so the last check can show that a refused request leaves the caller's
    // value alone.
    value.SetStr(TAppVarKind::avServiceVar, QStringLiteral("kept"));
    // These three return nothing; they only have to get through a null interface.
    data.OnAppSettingsChange();
    data.OnDbChange();
    data.UpdateMainToolBar();
    EXPECT_FALSE(data.MyActionExecute(TMyActionKind::maOpenItems));
    EXPECT_FALSE(data.MyActionUpdate(TMyActionKind::maOpenItems, &action));
    EXPECT_FALSE(data.UpdateMyToolMenu(TMyToolType::mtSeparator, nullptr));
    EXPECT_FALSE(data.TryGetMainVarValue(TAppVarKind::avCtrSn, value));
    EXPECT_EQ(value.AsString(), QStringLiteral("kept"));
}

TEST(DocTabData, FreeingDeletesThePageOnceAndDetachesIt)
{
    QStringList log;
    QWidget panel;
    auto* page = new TFakePage(log);
    page->setParent(&panel);
    QSignalSpy destroyed(page, &QObject::destroyed);
    {
        // The block ends the data's life while the panel still exists, so the deletion can only
        // come from the data and not from the page's parent.
        TDocTabData data(TDocTabType::DocTabTasks, nullptr, page, page);
    }
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_TRUE(panel.children().isEmpty());

    // A page its parent already deleted is not deleted again.
    auto* second = new QLabel(&panel);
    QSignalSpy destroyed2(second, &QObject::destroyed);
    // Held by pointer so that the test can free the data at a chosen moment, after the page is
    // gone.
    auto data = std::make_unique<TDocTabData>(TDocTabType::DocTabConnect, nullptr, second, nullptr);
    delete second;
    data.reset();
    // Still 1: the data noticed that the page was gone and did not delete it again.
    EXPECT_EQ(destroyed2.count(), 1);
}

TEST(DocTabData, ADestroyedActiveControlTakesNoFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    auto* other = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // A widget has the focus only while its window is active, so the focus checks below would fail
    // without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    TDocTabData data(TDocTabType::DocTabTasks, nullptr, new QLabel, nullptr);
    second->setFocus();
    ASSERT_TRUE(WaitFor([&] { return second->hasFocus(); }));
    data.RememberActiveCtrl();
    EXPECT_EQ(data.m_hActiveCtrl, second);
    // Moves the focus away first, so that its return to the second edit is the work of
    // RestoreActiveCtrl.
    other->setFocus();
    ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));
    EXPECT_TRUE(data.RestoreActiveCtrl());
    EXPECT_TRUE(WaitFor([&] { return second->hasFocus(); }));

    other->setFocus();
    ASSERT_TRUE(WaitFor([&] { return other->hasFocus(); }));
    delete second;
    // The stored pointer turns null when its widget is deleted, without the data being told, so
    // restoring has nothing to touch and returns false.
    EXPECT_EQ(data.m_hActiveCtrl, nullptr);
    EXPECT_FALSE(data.RestoreActiveCtrl());
    // Lets pending events run first, so a focus change still waiting in the queue would show in
    // the last check.
    ProcessQueued();
    EXPECT_TRUE(other->hasFocus());
}

} // namespace
