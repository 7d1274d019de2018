#pragma once

// The system's Python by its path, for the scripts the tests start: a "python3" found first on PATH may
// be a version manager's shim, shell scripts that cost ten times the interpreter's own start.

#include <QFileInfo>
#include <QString>

inline QString SystemPython()
{
    return QStringLiteral("/usr/bin/python3");
}

inline bool SystemPythonInstalled()
{
    return QFileInfo(SystemPython()).isExecutable();
}
