#pragma once

// Little-endian numbers written into test data.

#include <QByteArray>

#include <cstdint>

inline void PutLE32(QByteArray& VData, qsizetype APos, uint32_t AValue)
{
    for (int i = 0; i < 4; ++i)
        VData[APos + i] = char((AValue >> (8 * i)) & 0xFF);
}
