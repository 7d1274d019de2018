/*
 * Pairs each registered wish in the settings with one withdrawal, using m_fRegistered to tell
 * whether one is outstanding.
 */
#include "ui_kit/uDeskRdInput.h"

#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"

#include <QCoreApplication>

bool TDeskRdInput::Toggled(bool APressed)
{
    if (!APressed) {
        Release();
        return false;
    }
    QString sReason;
    if (!m_fRegistered) {
        // The wish must be counted before the host is asked, because the host decides by the
        // settings whether to open the reader.
        FSettings.SetDeskRdInput(true);
        m_fRegistered = true;
        if (FHost != nullptr)
            FHost->UpdateReaderMode(&sReason);
    }
    if (FHost != nullptr && FHost->UsbReaderOpened())
        return true;
    // Withdrawn before the box is shown, so no wish stands while the message is open.
    Release();
    AppMsgBox(QCoreApplication::translate("TDeskRdInput", "Cannot open Q5USB") + QStringLiteral("\r\n") + sReason,
              TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    return false;
}

void TDeskRdInput::Release()
{
    if (!m_fRegistered)
        return;
    m_fRegistered = false;
    FSettings.SetDeskRdInput(false);
}

const TCardNum* TDeskRdInput::Card() const
{
    return m_fRegistered && FHost != nullptr ? &FHost->LastCard() : nullptr;
}
