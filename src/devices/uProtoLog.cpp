/*
 * Sends the converter protocols' messages to the shared debug log under one component: errors and
 * warnings pass a common level check, while traffic lines get their bytes encoded as text.
 */
#include "uProtoLog.h"

#include "foundation/uDebugLog.h"

namespace ProtoLog {

namespace {

void Add(TLogLevel ALevel, TLogMsgType AType, const char* ASource, const QString& AText)
{
    TDebugLog& log = DebugLog();
    if (log.IsLoggable(ALevel, TLogComponent::lcCvt))
        log.AddMsg(AType, QString::fromLatin1(ASource), AText);
}

} // namespace

void Error(const char* ASource, const QString& AText)
{
    Add(TLogLevel::llError, TLogMsgType::lmError, ASource, AText);
}

void Warning(const char* ASource, const QString& AText)
{
    Add(TLogLevel::llWarning, TLogMsgType::lmWarning, ASource, AText);
}

// Lets a caller test the debug level before it prepares the head text of a traffic line.
bool TrafficWanted()
{
    return DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcCvt);
}

void Traffic(const char* ASource, const QString& AHead, const uint8_t* AData, int32_t ACount)
{
    TDebugLog& log = DebugLog();
    log.AddMsg(TLogMsgType::lmInfo, QString::fromLatin1(ASource), AHead + log.EncodeBin(AData, ACount));
}

} // namespace ProtoLog
