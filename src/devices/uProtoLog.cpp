#include "uProtoLog.h"

namespace ProtoLog {

void Error(const char*, const QString&) {}
void Warning(const char*, const QString&) {}
void Traffic(const char*, const QString&, const uint8_t*, int32_t) {}
bool TrafficWanted()
{
    return false;
}

} // namespace ProtoLog
