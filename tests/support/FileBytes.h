#pragma once

// A whole file read or written in one go.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray ReadBytes(const QString& sPath)
{
    QFile f(sPath);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline void WriteBytes(const QString& sPath, const QByteArray& a, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(sPath);
    ASSERT_TRUE(f.open(mode));
    ASSERT_EQ(f.write(a), a.size());
}
