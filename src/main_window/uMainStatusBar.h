#pragma once

// The main window's status bar: 0 the status text (stretching), 1 the toggle of the program-messages
// panel, 2 the progress of the running command or page, 3 the item count of the current table.
// Main thread only.

#include <QStatusBar>

class QLabel;

class TMainStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    enum TPanel : int
    {
        sbpText = 0,
        sbpAmpToggle = 1,
        sbpProgress = 2,
        sbpItemCount = 3
    };

    explicit TMainStatusBar(QWidget* AParent = nullptr);

    QString Text() const;
    void SetText(const QString& AText);
    float Progress() const { return m_nProgress; }
    // A negative value hides the bar; only the progress panel is repainted.
    void SetProgress(float AProgress);
    QString ItemCountText() const;
    void SetItemCount(int ASelected, int ATotal);
    // The toggle's picture: collapsed shows the "open" arrow.
    void SetAmpCollapsed(bool ACollapsed);
    QWidget* PanelWidget(int APanel) const;

Q_SIGNALS:
    void PanelClicked(int APanel);
    void DoubleClicked();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
    // The text as wide as its panel, cut with an ellipsis; the whole text in the panel's hint then.
    void ShowText();

    QString m_sText;
    QLabel* m_pText = nullptr;
    QWidget* m_pAmpToggle = nullptr;
    QWidget* m_pProgress = nullptr;
    QLabel* m_pItemCount = nullptr;
    float m_nProgress = -1.0f;
    bool m_fAmpCollapsed = true;
};
