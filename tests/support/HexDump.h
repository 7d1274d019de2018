#pragma once

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// Bytes from a hexadecimal text such as "FA 01 03 09 09 F5" (blanks ignored).
inline QByteArray Hex(const char* AText)
{
    return QByteArray::fromHex(QByteArray(AText).replace(' ', ""));
}

inline std::string HexDump(const QByteArray& ABytes)
{
    return ABytes.toHex(' ').toUpper().toStdString();
}

// Compares two byte strings and prints both as hexadecimal when they differ.
inline ::testing::AssertionResult SameBytes(const QByteArray& AExpected, const QByteArray& AFound)
{
    if (AExpected == AFound)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n expected: " << HexDump(AExpected) << "\n    found: " << HexDump(AFound);
}
