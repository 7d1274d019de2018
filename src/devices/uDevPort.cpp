/*
 * Holds what the device ports have in common: the error type, the input buffer helpers and the
 * traffic log. Received bytes pass through AddToIn and sent bytes through AddLog_Send; both end in
 * LogData, which masks secrets before a line is written. The secrets list has no lock, so it
 * belongs to the port's owning thread, and a secret is masked only in traffic logged after it was
 * added.
 */
#include "devices/uDevPort.h"

#include "devices/uCvtTexts.h"
#include "foundation/uFormat.h"

#include <algorithm>
#include <cstring>

EDevPortError::EDevPortError(HRESULT AErrorCode, int ASysError)
    : Exception(Format("Port error (code 0x%.8x, system error %d).", {AErrorCode, ASysError})), m_nError(AErrorCode),
      m_nSysError(ASysError)
{
}

void TDevPort::AddToIn(const void* AData, int32_t ACount)
{
    // A count of zero or less adds nothing and logs nothing.
    if (ACount <= 0)
        return;
    m_rIn.Append(AData, ACount);
    LogData(">>", AData, ACount);
}

void TDevPort::RemoveFromIn(int32_t ACount)
{
    m_rIn.RemoveLeft(ACount);
}

bool TDevPort::IsLoggable(TLogLevel ALevel) const
{
    return DebugLog().IsLoggable(ALevel, FLogComponent);
}

void TDevPort::AddLog(TLogMsgType AMsgType, const QString& AMsgText)
{
    DebugLog().AddMsg(AMsgType, FPortName, AMsgText);
}

void TDevPort::AddLog_Open()
{
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, QStringLiteral("Port is open"));
}

void TDevPort::AddLog_Close()
{
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, QStringLiteral("Port is closed"));
}

void TDevPort::AddLog_Send(const void* AData, int32_t ACount)
{
    LogData("<<", AData, ACount);
}

void TDevPort::AddLog_Clear(bool AIn, bool AOut)
{
    if (!IsLoggable(TLogLevel::llDebug))
        return;
    QString s;
    if (AIn)
        s += QStringLiteral("in ");
    if (AOut)
        s += QStringLiteral("out");
    // Input alone leaves "in ", which is trimmed to give "(in)"; both flags give "(in out)".
    if (s.endsWith(u' '))
        s.chop(1);
    AddLog(TLogMsgType::lmInfo, QStringLiteral("Port cleared (") + s + u')');
}

// Empty and already listed secrets are skipped, so repeated calls do not lengthen the list.
void TDevPort::AddLogSecret(const QByteArray& ASecret)
{
    if (!ASecret.isEmpty() && std::find(m_aLogSecrets.begin(), m_aLogSecrets.end(), ASecret) == m_aLogSecrets.end())
        m_aLogSecrets.push_back(ASecret);
}

void TDevPort::LogData(const char* APrefix, const void* AData, int32_t ACount)
{
    if (!IsLoggable(TLogLevel::llDebug))
        return;
    QByteArray aData(static_cast<const char*>(AData), ACount);
    // The mask is as long as the secret, so the array still matches the ACount used below.
    for (const QByteArray& sSecret : m_aLogSecrets)
        aData.replace(sSecret, QByteArray(sSecret.size(), '*'));
    aData = MaskCvtInfoAuthKey(aData);
    AddLog(TLogMsgType::lmInfo, Format(QString::fromLatin1(APrefix) + QStringLiteral(" (%d) %s"),
                                       {ACount, DebugLog().EncodeData(aData.constData(), ACount, FLogHex)}));
}

QByteArray BytesOf(std::initializer_list<uint8_t> ABytes)
{
    QByteArray a;
    a.reserve(int(ABytes.size()));
    for (const uint8_t b : ABytes)
        a.append(char(b));
    return a;
}

QString SysErrorText(int nErr)
{
    // Copied into a QString at once, as a later strerror call may overwrite its text.
    return QString::fromLocal8Bit(strerror(nErr));
}
