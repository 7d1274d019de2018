#pragma once

#include <QString>

// The tests' source folder (tests/ of the checkout), where their data files and helper scripts are.
// It is compiled into one file of the test support only: a path on every test's command line would
// keep a clone in another folder from reusing the compiler cache of this one.
QString TestSourceDir();

inline QString TestDataFile(const QString& ARelPath)
{
    return TestSourceDir() + QStringLiteral("/data/") + ARelPath;
}
