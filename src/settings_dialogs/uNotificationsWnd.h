#pragma once

// "Notifications": the non-modal window that collects notification messages as a list of cards,
// each with an icon, a title, the time it arrived, the text and a close button. One window per run,
// made by the main window at the first notification; closing it discards every message.

#include "settings_dialogs/uNotifList.h"

#include <QFont>
#include <QListView>
#include <QPixmap>
#include <QWidget>

#include <array>

class TAppSettings;
class TSimpleNotifier;
class TNotifListModel;
class TfmNotifications;

// The list of cards: a view whose mouse drives the close buttons.
class TNotifListView : public QListView
{
public:
    explicit TNotifListView(TfmNotifications* AOwner);
    // The card whose close button lies under APos, -1 for none.
    int HitCloseButton(const QPoint& APos) const;
    void RepaintCloseButton(int AIndex);
    // Typing selects no card.
    void keyboardSearch(const QString&) override {}

protected:
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TfmNotifications* m_pOwner;
    int m_nOldWidth = -1;
};

class TfmNotifications : public QWidget
{
    Q_OBJECT
public:
    explicit TfmNotifications(QWidget* AOwner);
    ~TfmNotifications() override;

    // Adds a message with the current date and time (plain texts, never rich).
    void AddMsg(TLogMsgType AIconType, const QString& ATitle, const QString& AMessage);
    // Takes the fonts of the three notification elements from the settings and lays the cards out again.
    void ApplyFonts();

    const TNotifList& Msgs() const { return m_oMsgs; }
    TNotifListView* lbMsgs = nullptr;

    // For the card painter and the view.
    const QFont& TitleFont() const { return m_oTitleFont; }
    const QFont& TimeFont() const { return m_oTimeFont; }
    int HdrHeight() const { return m_nHdrHeight; }
    // The 48-pixel picture of an icon type; null for lmUndef.
    QPixmap IconOf(TLogMsgType AType) const;
    TNotifList& MsgList() { return m_oMsgs; }
    // Closes the card whose button was released over itself; the last one closes the window.
    void CloseCard(int AIndex);
    // Makes the view's current row the list's selection.
    void SyncSelection();

protected:
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void OnSettingsChange(TSimpleNotifier* ASender);

    TNotifList m_oMsgs;
    TNotifListModel* m_pModel = nullptr;
    QFont m_oTitleFont;
    QFont m_oTimeFont;
    int m_nHdrHeight = 0;
    std::array<QPixmap, 3> m_aIcons; // lmInfo, lmWarning, lmError
    TAppSettings* m_pSettings = nullptr;
};

// The body of the main window's ShowNotification: makes the one window at first use (AOwner its
// owner), adds the message and shows the window. AIconType is a TLogMsgType ordinal; others show no
// icon.
void ShowNotificationWnd(QWidget* AOwner, int AIconType, const QString& ATitle, const QString& AText);
// The window made by ShowNotificationWnd; null before the first notification.
TfmNotifications* NotificationWnd();
