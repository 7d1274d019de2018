#include "main_window/uPageListFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

TPageListGeometry PageListGeometry(bool ACollapsed, bool ABigIcons, int ATextWidth)
{
    TPageListGeometry g;
    const int nWidth = ACollapsed ? 20 : ATextWidth + 28;
    g.m_nItemHeight = ABigIcons ? 32 : 16;
    g.m_nWidth = ABigIcons ? nWidth + 16 : nWidth;
    g.m_fHints = ACollapsed;
    return g;
}

QWidget* MakeNotAvailableFrame(const QString& APageName)
{
    auto* pFrame = new QWidget;
    auto* pLayout = new QVBoxLayout(pFrame);
    auto* pLabel = new QLabel(
        QCoreApplication::translate("TDocPage", "The page \"%1\" is not available in this version.").arg(APageName),
        pFrame);
    pLabel->setObjectName(QStringLiteral("labNotAvailable"));
    pLabel->setAlignment(Qt::AlignCenter);
    pLabel->setEnabled(false);
    pLayout->addWidget(pLabel);
    return pFrame;
}

TRedrawOff::TRedrawOff(QWidget* AWidget) : m_pWidget(AWidget), m_fWas(AWidget->updatesEnabled())
{
    m_pWidget->setUpdatesEnabled(false);
}

TRedrawOff::~TRedrawOff()
{
    m_pWidget->setUpdatesEnabled(m_fWas);
    m_pWidget->update();
}
