#pragma once

// Firmware images as the transfers take them, checked before a byte goes to a device.
//
// A converter image ends with two little-endian 32-bit lengths: B (the final section, which lies just
// before them) and A (the blocks, the last A bytes of the image). A network converter takes the whole
// image in numbered blocks of 128 bytes, the number 16 bits wide and counted from 1.
// A controller image ends with the 32-bit length A of its payload (the last A bytes, trailer
// included); the controller asks for payload positions 24 bits wide.
// The images hold no model of their own.

#include <QByteArray>
#include <QString>
#include <cstdint>

// The largest converter image whose blocks, and the end request after them, a network converter can ask for.
constexpr qsizetype kMaxCvtFirmwareSize = qsizetype(0xFFFF - 1) * 128;
// The largest controller payload whose positions a controller can ask for.
constexpr uint32_t kMaxCtrFirmwarePayload = 1u << 24;

bool IsValidCvtFirmwareImage(const QByteArray& AImage);
bool IsValidCtrFirmwareImage(const QByteArray& AImage);

// Reads the file whole; raises EFOpenError when it cannot be opened or read to its end.
QByteArray ReadFirmwareFile(const QString& APath);
