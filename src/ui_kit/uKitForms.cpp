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
    TWidgetWinState form(*AForm);
    if (QWidget* pMain = AppMainForm(); pMain != nullptr && pMain != AForm) {
        const TWidgetWinState mainForm(*pMain);
        g_pAppSettings->RestoreWinState(form, AWin, &mainForm);
    } else {
        g_pAppSettings->RestoreWinState(form, AWin, pMain == AForm ? &form : nullptr);
    }
}

void SaveFormState(QWidget* AForm, TSavePosWin AWin)
{
    if (g_pAppSettings == nullptr)
        return;
    const TWidgetWinState form(*AForm);
    if (QWidget* pMain = AppMainForm(); pMain != nullptr && pMain != AForm) {
        const TWidgetWinState mainForm(*pMain);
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
