// The notifications window: card geometry and the list's rules as tables, and the window reached
// through the application object's ShowNotification.

#include "settings_dialogs/uNotificationsWnd.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "support/LiveSettings.h"
#include "support/gui/GuiWait.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(NotifCardGeometry, TextWidthAndHeight)
{
    // Client 400: margins 6 + 6, close button and gap 30, icon and shadow 56 when there is one, gap 4.
    EXPECT_EQ(NotifCard::MessageWidth(400, false), 400 - 6 - 30 - 6 - 4);
    EXPECT_EQ(NotifCard::MessageWidth(400, true), 400 - 6 - 30 - 6 - 56 - 4);
    EXPECT_EQ(NotifCard::MessageWidth(50, true), 0); // never negative

    struct TCase
    {
        int nHdr, nText;
        bool fIcon;
        int nHeight;
    };
    const TCase aCases[] = {
        {16, 15, false, 16 + 12 + 15 + 4}, // title row, margins, text, gap
        {16, 15, true, 60},                // the icon and its margins are the floor
        {16, 60, true, 16 + 12 + 60 + 4},  // a long text grows past the icon
        {16, 0, false, 32},
    };
    for (const TCase& c : aCases)
        EXPECT_EQ(NotifCard::CardHeight(c.nHdr, c.nText, c.fIcon), c.nHeight) << c.nHdr << " " << c.nText;
}

TEST(NotifCardGeometry, PartsOfACard)
{
    const QRect item(0, 100, 400, 80);
    const NotifCard::TCardRects plain = NotifCard::CardRects(item, false, 16);
    EXPECT_EQ(plain.rCard, QRect(0, 100, 398, 78));
    EXPECT_TRUE(plain.rIcon.isEmpty());
    EXPECT_EQ(plain.rTitleRow, QRect(6 + 4, 106, 400 - 6 - 30 - 10, 16)); // text starts 6 + 4 from the left
    EXPECT_EQ(plain.rMessage, QRect(10, 106 + 16 + 4, 354, 180 - 6 - 126));
    EXPECT_EQ(plain.rCloseBtn, QRect(400 - 6 - 26, (100 + 180 - 26) / 2, 26, 26));
    EXPECT_EQ(plain.rCross, QRect(368 + 6, 127 + 6, 13, 13));

    const NotifCard::TCardRects withIcon = NotifCard::CardRects(item, true, 16);
    EXPECT_EQ(withIcon.rIcon, QRect(6, (106 + 174 - 48) / 2, 48, 48));
    EXPECT_EQ(withIcon.rTitleRow.left(), 6 + 48 + 4);
    EXPECT_EQ(withIcon.rMessage.left(), 58);
    EXPECT_EQ(withIcon.rCloseBtn, plain.rCloseBtn);
}

TEST(NotifCardGeometry, ALongTitleStopsBeforeTheTime)
{
    const QRect row(10, 106, 354, 16);
    EXPECT_EQ(NotifCard::TitleRect(row, 0), row) << "without a time the title has the whole row";
    const QRect title = NotifCard::TitleRect(row, 90);
    EXPECT_EQ(title.left(), row.left());
    EXPECT_EQ(title.right(), row.right() - 90 - 2 * NotifCard::Gap) << "a gap between title and time";
    EXPECT_TRUE(NotifCard::TitleRect(row, 400).width() <= 0) << "a time wider than the row leaves no title";
}

TEST(NotifList, SelectionFollowsOnlyFromTheLastCard)
{
    TNotifList list;
    EXPECT_EQ(list.AddMsg(TLogMsgType::lmInfo, "a", "1", 0), 0);
    EXPECT_EQ(list.Selected(), 0); // the first one is selected
    list.AddMsg(TLogMsgType::lmInfo, "b", "2", 0);
    EXPECT_EQ(list.Selected(), 1); // follows from the last
    list.Select(0);
    list.AddMsg(TLogMsgType::lmInfo, "c", "3", 0);
    EXPECT_EQ(list.Selected(), 0); // another card stays selected
    list.Select(-1);
    list.AddMsg(TLogMsgType::lmInfo, "d", "4", 0);
    EXPECT_EQ(list.Selected(), -1);
    list.Select(7);
    EXPECT_EQ(list.Selected(), -1); // out of range is none
}

TEST(NotifList, OnlyThePressedAndReleasedButtonClosesItsCard)
{
    TNotifList list;
    for (const char* s : {"a", "b", "c"})
        list.AddMsg(TLogMsgType::lmWarning, s, s, 0);
    list.Select(0);
    TNotifList::TRepaint r;

    // Pressed on card 2, released off it: nothing closes, the button is repainted.
    EXPECT_EQ(list.MouseDown(2).nFirst, 2);
    EXPECT_EQ(list.ClosingBtnIdx(), 2);
    EXPECT_EQ(list.MouseUp(-1, r), -1);
    EXPECT_EQ(r.nFirst, 2);
    EXPECT_EQ(list.ClosingBtnIdx(), -1);
    // Released over another card's button: still nothing.
    list.MouseDown(2);
    EXPECT_EQ(list.MouseUp(1, r), -1);
    // A release without a press does nothing.
    EXPECT_EQ(list.MouseUp(1, r), -1);

    // Pressed and released on card 1 closes card 1, whichever card is selected.
    list.MouseDown(1);
    EXPECT_EQ(list.MouseUp(1, r), 1);
    list.RemoveMsg(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Msg(1).m_sHeader, "c");
    EXPECT_EQ(list.Selected(), 1); // the card now at its index

    list.RemoveMsg(1);
    EXPECT_EQ(list.Selected(), 0); // the new last one
    list.RemoveMsg(0);
    EXPECT_EQ(list.Selected(), -1);
    list.RemoveMsg(0); // nothing left: ignored
}

TEST(NotifList, HotButtonFollowsTheMouse)
{
    TNotifList list;
    list.AddMsg(TLogMsgType::lmError, "a", "1", 0);
    list.AddMsg(TLogMsgType::lmError, "b", "2", 0);
    TNotifList::TRepaint r = list.MouseMove(1);
    EXPECT_EQ(list.HotBtnIdx(), 1);
    EXPECT_EQ(r.nSecond, 1);
    r = list.MouseMove(1);
    EXPECT_EQ(r.nFirst, -1); // unchanged: no repaint
    EXPECT_EQ(r.nSecond, -1);
    r = list.MouseMove(0);
    EXPECT_EQ(r.nFirst, 1);
    EXPECT_EQ(r.nSecond, 0);
    r = list.MouseLeave();
    EXPECT_EQ(r.nFirst, 0);
    EXPECT_EQ(list.HotBtnIdx(), -1);
    EXPECT_EQ(list.MouseLeave().nFirst, -1);
}

// A main window as the application object sees it, whose notifications go to the window.
class TTestMainWnd : public IAppMainWnd
{
public:
    void ShowNotification(int AIconType, const QString& ATitle, const QString& AText) override
    {
        ShowNotificationWnd(&m_oOwner, AIconType, ATitle, AText);
    }
    bool ShowPopupMsg(int, const QString&, const QString&) override { return false; }
    bool ShowTrayMsg(int, const QString&, const QString&) override { return false; }
    bool CloseForRestart() override { return false; }
    QWidget m_oOwner;
};

class NotificationsWnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pOldMainWnd = g_pAppMainWnd;
        g_pAppMainWnd = &m_oMainWnd;
    }
    void TearDown() override
    {
        delete NotificationWnd();
        g_pAppMainWnd = m_pOldMainWnd;
    }

    static QRect CardRect(int ARow)
    {
        TNotifListView* pView = NotificationWnd()->lbMsgs;
        return pView->visualRect(pView->model()->index(ARow, 0));
    }
    static void ClickClose(int ARow)
    {
        const QPoint pt = NotifCard::CloseButtonRect(CardRect(ARow)).center();
        QWidget* pViewport = NotificationWnd()->lbMsgs->viewport();
        QTest::mousePress(pViewport, Qt::LeftButton, {}, pt);
        QTest::mouseRelease(pViewport, Qt::LeftButton, {}, pt);
    }

    TLiveSettings m_oLive;
    TAppSettings& m_oSettings = m_oLive.m_oSettings;
    TTestMainWnd m_oMainWnd;
    IAppMainWnd* m_pOldMainWnd = nullptr;
    TApp m_oApp;
};

TEST_F(NotificationsWnd, CardsComeAndGoThroughTheCore)
{
    m_oApp.ShowNotification(static_cast<int>(TLogMsgType::lmInfo), "Door 1", "Opened by <b>Ann</b>");
    TfmNotifications* pWnd = NotificationWnd();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(pWnd->isVisible());
    EXPECT_EQ(pWnd->parentWidget(), &m_oMainWnd.m_oOwner);
    EXPECT_EQ(pWnd->windowTitle(), QStringLiteral("Notifications"));
    ASSERT_EQ(pWnd->Msgs().Count(), 1);
    EXPECT_EQ(pWnd->Msgs().Msg(0).m_sMessage, QStringLiteral("Opened by <b>Ann</b>")); // plain, kept as given
    EXPECT_NE(pWnd->Msgs().Msg(0).m_dtTime, 0.0);
    EXPECT_FALSE(pWnd->IconOf(TLogMsgType::lmInfo).isNull());
    EXPECT_EQ(pWnd->IconOf(TLogMsgType::lmError).size(), QSize(48, 48));
    EXPECT_TRUE(pWnd->IconOf(TLogMsgType::lmUndef).isNull());

    m_oApp.ShowNotification(99, "Odd type", "no icon"); // not a message type: no icon
    m_oApp.ShowNotification(static_cast<int>(TLogMsgType::lmWarning), "Door 2", "Held open");
    EXPECT_EQ(NotificationWnd(), pWnd); // one window per run
    ASSERT_EQ(pWnd->Msgs().Count(), 3);
    EXPECT_EQ(pWnd->Msgs().Msg(1).m_nIconType, TLogMsgType::lmUndef);
    EXPECT_EQ(pWnd->Msgs().Selected(), 2);
    ASSERT_TRUE(WaitFor([&] { return CardRect(2).height() > 0; }));

    // Pressing a cross, moving off and releasing keeps the card.
    const QPoint pt = NotifCard::CloseButtonRect(CardRect(0)).center();
    QTest::mousePress(pWnd->lbMsgs->viewport(), Qt::LeftButton, {}, pt);
    QTest::mouseRelease(pWnd->lbMsgs->viewport(), Qt::LeftButton, {}, CardRect(0).center() - QPoint(100, 0));
    EXPECT_EQ(pWnd->Msgs().Count(), 3);

    // Its cross removes a card, even when another card is the current one.
    pWnd->lbMsgs->setCurrentIndex(pWnd->lbMsgs->model()->index(2, 0));
    ClickClose(0);
    ASSERT_EQ(pWnd->Msgs().Count(), 2);
    EXPECT_EQ(pWnd->Msgs().Msg(0).m_sHeader, QStringLiteral("Odd type"));
    ClickClose(1);
    ClickClose(0);
    EXPECT_EQ(pWnd->Msgs().Count(), 0);
    EXPECT_FALSE(pWnd->isVisible()); // the last one hides the window

    m_oApp.ShowNotification(static_cast<int>(TLogMsgType::lmError), "Door 3", "Forced");
    EXPECT_TRUE(pWnd->isVisible());
    ASSERT_EQ(pWnd->Msgs().Count(), 1);
    EXPECT_EQ(pWnd->Msgs().Msg(0).m_sHeader, QStringLiteral("Door 3"));

    // Closing the window discards every card.
    m_oApp.ShowNotification(static_cast<int>(TLogMsgType::lmError), "Door 4", "Forced");
    pWnd->close();
    EXPECT_EQ(pWnd->Msgs().Count(), 0);
    m_oApp.ShowNotification(static_cast<int>(TLogMsgType::lmInfo), "Door 5", "Closed");
    EXPECT_EQ(pWnd->Msgs().Count(), 1);
}

TEST_F(NotificationsWnd, NarrowerWindowAndLargerFontMakeTallerCards)
{
    QString sLong;
    for (int i = 0; i < 40; ++i)
        sLong += QStringLiteral("word%1 ").arg(i);
    m_oApp.ShowNotification(static_cast<int>(TLogMsgType::lmInfo), "Long", sLong);
    TfmNotifications* pWnd = NotificationWnd();
    ASSERT_NE(pWnd, nullptr);
    pWnd->resize(900, 400);
    ASSERT_TRUE(WaitFor([&] { return CardRect(0).width() >= 850; }));
    const int nWide = CardRect(0).height();
    EXPECT_GE(nWide, 60);

    pWnd->resize(400, 400);
    ASSERT_TRUE(WaitFor([&] { return CardRect(0).width() <= 400 && CardRect(0).height() > nWide; }))
        << CardRect(0).width() << "x" << CardRect(0).height();
    const int nNarrow = CardRect(0).height();

    TAppThemeFonts fonts;
    fonts[TAppFontElementId::afeNotifWndMessage] = {QString(), 24};
    fonts[TAppFontElementId::afeNotifWndTitle] = {QString(), 20};
    m_oSettings.SetFonts(fonts); // raises asufFonts
    EXPECT_EQ(pWnd->TitleFont().pointSize(), 20);
    EXPECT_EQ(pWnd->lbMsgs->font().pointSize(), 24);
    ASSERT_TRUE(WaitFor([&] { return CardRect(0).height() > nNarrow; }));
}

} // namespace
