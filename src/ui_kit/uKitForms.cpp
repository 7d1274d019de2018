#include "ui_kit/uKitForms.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "foundation/uAppSettings.h"

#include <QFontMetrics>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

QPointer<QWidget> g_pAppMainForm;

} // namespace

TWinPlacement TWidgetWinState::GetPlacement() const
{
    TWinPlacement placement;
    const Qt::WindowStates states = m_pWidget->windowState();
    // The frame's place and the client area's size: what move() and resize() take back, whether or
    // not the window manager has framed the window yet.
    if (states & (Qt::WindowMinimized | Qt::WindowMaximized))
        placement.m_rNormal = m_pWidget->normalGeometry();
    else
        placement.m_rNormal = QRect(m_pWidget->pos(), m_pWidget->size());
    if (!m_pWidget->isVisible())
        placement.m_nShowCmd = TShowCmd::scHide;
    else if (states & Qt::WindowMinimized)
        placement.m_nShowCmd = TShowCmd::scMinimized;
    else if (states & Qt::WindowMaximized)
        placement.m_nShowCmd = TShowCmd::scMaximized;
    placement.m_fRestoreMaximized = (states & Qt::WindowMinimized) && (states & Qt::WindowMaximized);
    return placement;
}

void TWidgetWinState::SetPlacement(const TWinPlacement& APlacement)
{
    m_pWidget->move(APlacement.m_rNormal.topLeft());
    m_pWidget->resize(APlacement.m_rNormal.size());
    switch (APlacement.m_nShowCmd) {
    case TShowCmd::scHide:
        break;
    case TShowCmd::scNormal:
        m_pWidget->setWindowState(Qt::WindowNoState);
        break;
    case TShowCmd::scMinimized:
        m_pWidget->setWindowState(APlacement.m_fRestoreMaximized ? Qt::WindowMinimized | Qt::WindowMaximized
                                                                   : Qt::WindowMinimized);
        break;
    case TShowCmd::scMaximized:
        m_pWidget->setWindowState(Qt::WindowMaximized);
        break;
    }
}

void TWidgetWinState::SetMaximizedState()
{
    m_pWidget->setWindowState(m_pWidget->windowState() | Qt::WindowMaximized);
}

bool TWidgetWinState::IsSizeable() const
{
    return m_pWidget->minimumSize() != m_pWidget->maximumSize();
}

bool TWidgetWinState::IsShowing() const
{
    return m_pWidget->isVisible();
}

bool TWidgetWinState::IsMinimized() const
{
    return m_pWidget->isMinimized();
}

QRect TWidgetWinState::GetWindowRect() const
{
    return m_pWidget->frameGeometry();
}

QString TWidgetDialogFont::FontName() const
{
    return m_pWidget->font().family();
}

void TWidgetDialogFont::SetFontName(const QString& AName)
{
    QFont font = m_pWidget->font();
    font.setFamily(AName);
    m_pWidget->setFont(font);
}

int TWidgetDialogFont::FontSize() const
{
    return m_pWidget->font().pointSize();
}

void TWidgetDialogFont::SetFontSize(int ASize)
{
    QFont font = m_pWidget->font();
    font.setPointSize(ASize);
    m_pWidget->setFont(font);
}

int TWidgetDialogFont::FontPixelHeight() const
{
    return QFontMetrics(m_pWidget->font()).height();
}

int TWidgetDialogFont::PixelsPerInch() const
{
    return m_pWidget->logicalDpiY();
}

void TWidgetDialogFont::ScaleBy(int ANum, int ADen)
{
    if (ANum <= 0 || ADen <= 0)
        return;
    const QSize size = m_pWidget->size();
    m_pWidget->resize(size.width() * ANum / ADen, size.height() * ANum / ADen);
}

void SetAppMainForm(QWidget* AForm)
{
    g_pAppMainForm = AForm;
}

QWidget* AppMainForm()
{
    return g_pAppMainForm.data();
}

void RestoreFormState(QWidget* AForm, TSavePosWin AWin)
{
    if (g_pAppSettings == nullptr)
        return;
    TWidgetWinState form(AForm);
    if (QWidget* pMain = AppMainForm(); pMain != nullptr && pMain != AForm) {
        const TWidgetWinState mainForm(pMain);
        g_pAppSettings->RestoreWinState(form, AWin, &mainForm);
    } else {
        g_pAppSettings->RestoreWinState(form, AWin, pMain == AForm ? &form : nullptr);
    }
}

void SaveFormState(QWidget* AForm, TSavePosWin AWin)
{
    if (g_pAppSettings == nullptr)
        return;
    const TWidgetWinState form(AForm);
    if (QWidget* pMain = AppMainForm(); pMain != nullptr && pMain != AForm) {
        const TWidgetWinState mainForm(pMain);
        g_pAppSettings->SaveWinState(form, AWin, &mainForm);
    } else {
        g_pAppSettings->SaveWinState(form, AWin, pMain == AForm ? &form : nullptr);
    }
}

void ApplyDialogFont(QWidget* AForm)
{
    if (g_pAppSettings == nullptr)
        return;
    TWidgetDialogFont form(AForm);
    g_pAppSettings->UpdateDialogFont(form);
}

void InstallHelpKey(QWidget* AForm, int AContext)
{
    auto pShortcut = new QShortcut(QKeySequence(Qt::Key_F1), AForm);
    pShortcut->setContext(Qt::WindowShortcut);
    QObject::connect(pShortcut, &QShortcut::activated, AForm, [AContext] { ShowHelp(AContext); });
}
