/*
 * Turns a command's status into display text and routes its completion and last release to one
 * shared host. The sign of the status picks the text: zero or above is success, E_PENDING is still
 * running, and any other negative value is a failure worded by FailureText.
 */
#include "foundation/uAppCmd.h"

#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

IZAppCmdHost* g_pHost = nullptr;

QString TrAppCmd(const char* s)
{
    return QCoreApplication::translate("TZAppCmd", s);
}

} // namespace

TZAppCmd::TZAppCmd() : m_nStartTick(GetTickCount()) {}

int32_t TZAppCmd::ReleaseRef()
{
    const int32_t n = --m_nRefCount;
    // Only the step to exactly 0 frees: a new command starts at 0, so a release without an AddRef
    // gives -1 and frees nothing.
    if (n == 0) {
        if (g_pHost != nullptr)
            g_pHost->_RemoveCmd(this);
        else
            delete this;
    }
    return n;
}

void TZAppCmd::CallAppCmdDone()
{
    if (g_pHost != nullptr)
        g_pHost->CmdDone(this);
}

void TZAppCmd::SetHost(IZAppCmdHost* AHost)
{
    g_pHost = AHost;
}

IZAppCmdHost* TZAppCmd::Host()
{
    return g_pHost;
}

QString TZAppCmd::GetStatusText(bool AForMsgBox) const
{
    if (m_hrStatus >= 0) {
        // The duration's text begins with a blank of its own.
        return Format(TrAppCmd("%s completed successfully."), {m_sCmdName}) + QLatin1Char(' ') +
               TrAppCmd(" (%1 sec)").arg(QLocale().toString(double(m_nTimeSpan) / 1000.0, 'f', 2));
    }
    if (m_hrStatus == E_PENDING)
        return FormatQuotedName(TrAppCmd("Executing \"%s\"..."), m_sCmdName);
    return FailureText(m_sCmdName, GetErrorText(), AForMsgBox);
}

QString TZAppCmd::FailureText(const QString& AName, const QString& AError, bool AForMsgBox)
{
    QString s = FormatQuotedName(TrAppCmd("Failed to execute \"%s\"."), AName);
    if (AForMsgBox) {
        s += QStringLiteral("\r\n");
    } else {
        // The stop makes way for the colon; a translation may end without one, hence the test.
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        s += QStringLiteral(": ");
    }
    return s + AError;
}

QString TZAppCmd::GetErrorText() const
{
    return ReturnCodeToText(m_hrStatus);
}
