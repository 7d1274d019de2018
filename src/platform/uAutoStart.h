#pragma once

#include <QString>

// Start at log-in through an XDG autostart entry: "<sName>.desktop" in the "autostart" folder of
// $XDG_CONFIG_HOME (or ~/.config). sCommandLine is a command line with Windows quoting
// ("\"/path/prog\" /autorun"); it is written as the entry's Exec key with that format's quoting.
// A name holding a path separator or beginning with "." is refused. Main thread only.

// The folder the entries live in.
QString XdgAutoStartDir();
QString XdgAutoStartFile(const QString& sName);
// Writes (or replaces) the entry; false when it cannot be written.
bool XdgWriteAutoStart(const QString& sName, const QString& sCommandLine);
// Removes the entry when present; true when none is left.
bool XdgRemoveAutoStart(const QString& sName);
bool XdgAutoStartExists(const QString& sName);
// The Exec value for a list of arguments (quoted where the desktop-entry format requires it).
QString XdgQuoteExec(const QStringList& args);
