#pragma once

// Starting the programs the user configures as external tools, and finding their files.

#include "app/uProgramLaunch.h"

#include <QString>

// The file a command names: the command itself when that file exists; else the command with the
// environment's variables expanded; else, for a name without "/", the file found along the search
// path or among the installed programs. Empty when none exists.
QString ResolveExtToolCommand(const QString& ACommand);

// The command, the arguments and the folder with the application's global variables expanded, the
// arguments split first (see uProgramLaunch.h).
TProgramLaunch ExpandExtToolLaunch(const QString& ACommand, const QString& AArguments, const QString& AInitialDir);

// AStr with the application's global variables expanded.
QString ExpandExtToolText(const QString& AStr);

// Starts the expanded tool: with root rights (pkexec) when AAdmin, else as the desktop opens it (a
// program is started, a document goes to its application). Raises EOSError when it cannot start.
void RunExtToolCommand(const QString& ACommand, const QString& AArguments, const QString& AInitialDir, bool AAdmin);
