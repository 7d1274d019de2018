#pragma once

// The event lines of an event-log file, and their ring positions, read back with the program's own
// reader (none when the file does not exist).

#include "foundation/uCtrEventLog.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

inline std::vector<TEvLogRec> LoggedEvents(const QString& APath)
{
    std::vector<TEvLogRec> a;
    if (!QFile::exists(APath))
        return a;
    TEvLogFile f;
    f.SetFileName(APath);
    f.OpenToRead();
    for (int32_t i = 0; i < f.EventCount(); ++i) {
        TEvLogRec r;
        EXPECT_TRUE(f.GetEvent(i, r)) << APath.toStdString() << " line " << i;
        a.push_back(r);
    }
    return a;
}

inline std::vector<int32_t> LoggedPositions(const QString& APath)
{
    std::vector<int32_t> a;
    for (const TEvLogRec& r : LoggedEvents(APath))
        a.push_back(r.m_nEvPos);
    return a;
}
