// The main window's status bar.

#include "main_window/uMainStatusBar.h"

#include "ui_kit/uGuiUtils.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

// Creates the four panels as children and installs the bar as the event filter of each. That way
// plain widgets suffice: painting the toggle and the progress, and noticing clicks, all happen in
// eventFilter.
TMainStatusBar::TMainStatusBar(QWidget* AParent) : QStatusBar(AParent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(true);
    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("sbText"));
    // With no minimum width and an ignored size hint, a long text cannot force the window wider;
    // ShowText cuts it to the room there is.
    m_pText->setMinimumWidth(0);
    m_pText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pAmpToggle = new QWidget(this);
    m_pAmpToggle->setObjectName(QStringLiteral("sbAmpToggle"));
    m_pAmpToggle->setFixedWidth(24);
    m_pAmpToggle->setToolTip(tr("Program messages"));
    m_pProgress = new QWidget(this);
    m_pProgress->setObjectName(QStringLiteral("sbProgress"));
    m_pProgress->setFixedWidth(120);
    m_pItemCount = new QLabel(this);
    m_pItemCount->setObjectName(QStringLiteral("sbItemCount"));
    m_pItemCount->setMinimumWidth(80);
    m_pItemCount->setAlignment(Qt::AlignCenter);
    // The stretch of 1 gives the text all the width that the permanent panels to its right leave
    // over.
    addWidget(m_pText, 1);
    addPermanentWidget(m_pAmpToggle);
    addPermanentWidget(m_pProgress);
    addPermanentWidget(m_pItemCount);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget* p : {static_cast<QWidget*>(m_pText), m_pAmpToggle, m_pProgress, static_cast<QWidget*>(m_pItemCount)})
        p->installEventFilter(this);
}

QString TMainStatusBar::Text() const
{
    return m_sText;
}

void TMainStatusBar::SetText(const QString& AText)
{
    m_sText = AText;
    ShowText();
}

void TMainStatusBar::ShowText()
{
    // The margin counts on both sides: a contents width of 200 with a margin of 2 leaves 196
    // pixels. A very narrow panel could give a negative number, so it is raised to 0 below.
    const int nRoom = m_pText->contentsRect().width() - 2 * m_pText->margin();
    const QString sShown = m_pText->fontMetrics().elidedText(m_sText, Qt::ElideRight, std::max(nRoom, 0));
    m_pText->setText(sShown);
    m_pText->setToolTip(sShown == m_sText ? QString() : m_sText);
}

void TMainStatusBar::SetProgress(float AProgress)
{
    if (AProgress == m_nProgress)
        return;
    m_nProgress = AProgress;
    m_pProgress->update();
}

QString TMainStatusBar::ItemCountText() const
{
    return m_pItemCount->text();
}

void TMainStatusBar::SetItemCount(int ASelected, int ATotal)
{
    // A negative total empties the panel; 3 selected of 10 reads "3/10".
    m_pItemCount->setText(ATotal < 0 ? QString() : QStringLiteral("%1/%2").arg(ASelected).arg(ATotal));
}

void TMainStatusBar::SetAmpCollapsed(bool ACollapsed)
{
    if (ACollapsed == m_fAmpCollapsed)
        return;
    m_fAmpCollapsed = ACollapsed;
    m_pAmpToggle->update();
}

QWidget* TMainStatusBar::PanelWidget(int APanel) const
{
    switch (APanel) {
    case sbpText:
        return m_pText;
    case sbpAmpToggle:
        return m_pAmpToggle;
    case sbpProgress:
        return m_pProgress;
    // Any number outside the named panels also gives the item count, so the result is never null.
    default:
        return m_pItemCount;
    }
}

bool TMainStatusBar::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The text is cut again from the full m_sText, so it grows back when the panel widens. The
    // event is not consumed here, and the label still handles it.
    if (AWatched == m_pText && (AEvent->type() == QEvent::Resize || AEvent->type() == QEvent::FontChange))
        ShowText();
    if (AEvent->type() == QEvent::Paint && AWatched == m_pAmpToggle) {
        QPainter painter(m_pAmpToggle);
        const QIcon icon = QApplication::style()->standardIcon(m_fAmpCollapsed ? QStyle::SP_TitleBarShadeButton
                                                                                : QStyle::SP_TitleBarUnshadeButton);
        const QRect r(QPoint(0, 0), QSize(16, 16));
        // Shifts the 16 by 16 square so that the centres meet: in a panel of 24 by 20 the centres
        // are (11, 9) and (7, 7), so the icon starts at (4, 2).
        icon.paint(&painter, r.translated(m_pAmpToggle->rect().center() - r.center()));
        return true;
    }
    if (AEvent->type() == QEvent::Paint && AWatched == m_pProgress) {
        // A negative progress draws nothing, and values above 1 are drawn as a full bar. The paint
        // event counts as handled in both cases.
        if (m_nProgress >= 0) {
            QPainter painter(m_pProgress);
            DrawProgressBar(painter, m_pProgress->rect().adjusted(2, 3, -2, -3), std::min(m_nProgress, 1.0f));
        }
        return true;
    }
    if (AEvent->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        // Translates the watched widget back into its panel number. The release is not consumed
        // and goes on to the base class.
        for (int i = sbpText; i <= sbpItemCount; ++i)
            if (PanelWidget(i) == AWatched)
                Q_EMIT PanelClicked(i);
    } else if (AEvent->type() == QEvent::MouseButtonDblClick) {
        // Consuming the event keeps it from reaching the bar's own handler, which would emit the
        // signal a second time.
        Q_EMIT DoubleClicked();
        return true;
    }
    return QStatusBar::eventFilter(AWatched, AEvent);
}

void TMainStatusBar::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // Serves double clicks on the bar outside the four panels.
    Q_EMIT DoubleClicked();
    QStatusBar::mouseDoubleClickEvent(AEvent);
}
