#pragma once

// The main window's menu bar, which the user can hide: while hidden, Alt or F10 shows it in menu
// mode and leaving the menu hides it again. The accelerator prefixes ("&") of its items show only
// in menu mode. Main thread only.

#include <QMenuBar>

class QKeyEvent;

class TMainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    explicit TMainMenuBar(QWidget* AParent = nullptr);

    // Adds a top-level menu; ACaption carries its "&" accelerator.
    QMenu* AddTopMenu(const QString& ACaption);
    bool IsMenuActive() const { return m_fMenuActive; }
    // The first visible, enabled top-level menu whose caption has AKey as its accelerator.
    QAction* FindButtonFromAccel(int AKey) const;
    // The main window's key handler passes every key here; true when the bar consumed it: Alt with a
    // letter while the bar is visible (an accelerator opens its menu, any other letter does nothing).
    bool FormKeyDown(QKeyEvent* AKey);
    // Menu mode: entered when a menu opens or the keyboard takes the bar, left when it lets go.
    void EnterMenuMode();
    void LeaveMenuMode();

Q_SIGNALS:
    void ActiveChanged();

protected:
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void ApplyCaptions();
    void CheckLeave();

    bool m_fMenuActive = false;
};

// A caption without its accelerator prefixes ("&&" stays one "&").
QString StripHotkey(const QString& ACaption);
// The accelerator letter of a caption (upper case), or a null QChar.
QChar CaptionAccel(const QString& ACaption);
