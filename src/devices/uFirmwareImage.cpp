/*
 * Reads a firmware file into memory and checks the length fields at the end of an image against
 * its real size.
 */
#include "devices/uFirmwareImage.h"

#include "foundation/uException.h"

#include <QFile>

namespace {

// The caller makes sure that four bytes exist from APos on. The bytes 10 27 00 00 give 0x2710, or
// 10000.
uint32_t ImageLE32(const QByteArray& AData, qsizetype APos)
{
    const auto* p = reinterpret_cast<const uint8_t*>(AData.constData()) + APos;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace

bool IsValidCvtFirmwareImage(const QByteArray& AImage)
{
    const qsizetype nSize = AImage.size();
    if (nSize < 8 || nSize > kMaxCvtFirmwareSize)
        return false;
    // In a 1000-byte image 992 bytes lie before the two lengths: A may be 1 to 992, B 0 to 992.
    const auto nRoom = uint32_t(nSize - 8);
    const uint32_t nA = ImageLE32(AImage, nSize - 4);
    const uint32_t nB = ImageLE32(AImage, nSize - 8);
    return nA > 0 && nA <= nRoom && nB <= nRoom;
}

bool IsValidCtrFirmwareImage(const QByteArray& AImage)
{
    const qsizetype nSize = AImage.size();
    if (nSize < 4)
        return false;
    const uint32_t nA = ImageLE32(AImage, nSize - 4);
    // A counts its own four bytes, so it cannot be less than 4.
    return nA >= 4 && qsizetype(nA) <= nSize && nA <= kMaxCtrFirmwarePayload;
}

QByteArray ReadFirmwareFile(const QString& APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(APath, f.errorString()));
    const qint64 nSize = f.size();
    QByteArray a = f.readAll();
    if (f.error() != QFileDevice::NoError || a.size() != nSize)
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(APath, f.errorString()));
    return a;
}
