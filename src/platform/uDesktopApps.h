#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The desktop's default applications by MIME type, as the freedesktop.org specifications keep them:
// the "[Default Applications]" groups of the mimeapps.list files ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
// then the "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, the first listed entry that
// exists winning) and the desktop entries (".desktop" files) they name. A file is handed to the
// application as one argument of its Exec line; nothing goes through a shell.

// The path of the desktop entry of the default application for AMimeType; empty when there is none.
QString DefaultDesktopEntryFor(const QString& AMimeType);

// The program and arguments that the Exec line of the desktop entry AEntryPath gives for AFile: the
// line split by the entry's quoting rules, %f, %F, %u and %U replaced by AFile as one argument (%%
// by %), other field codes dropped. False when the entry has no Exec line.
bool DesktopEntryCommand(const QString& AEntryPath, const QString& AFile, QString& VProgram, QStringList& VArgs);

// Starts the default application for AMimeType with AFile. False with *AErrno (when given) ENOENT
// when there is none, else as DesktopStartProcess fails.
bool DesktopOpenWith(const QString& AMimeType, const QString& AFile, int64_t* APid = nullptr, int* AErrno = nullptr);
