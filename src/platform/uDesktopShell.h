#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Starting programs and handing files to the desktop on Linux: what the Windows shell's execute
// call, CreateProcess and Explorer do for the program. Programs always start with an argument list
// (never through a shell), detached from this process, so they outlive it. Helper programs are
// looked up along PATH when called: "xdg-open" (default application of a file, folder or URL),
// "dbus-send" (the file manager's ShowItems call), "pkexec" (start elevated) and "setpriv" (start
// with the rights of the user who elevated this process).
//
// Each call returns false on failure and sets *AErrno (when given) to an errno value: ENOENT for a
// program or file that does not exist, EACCES for one that may not be run, ECHILD when the start
// itself failed. APid (when given) receives the started process id (0 when none).

// Starts AProgram (a path, or a name looked up along PATH) with AArgs in AFolder (empty: ours).
bool DesktopStartProcess(const QString& AProgram, const QStringList& AArgs, const QString& AFolder,
                         int64_t* APid = nullptr, int* AErrno = nullptr);

// Opens a file, folder or URL with the desktop's default application (xdg-open).
bool DesktopOpen(const QString& ATarget, int64_t* APid = nullptr, int* AErrno = nullptr);

// Shows APath in the file manager with the item selected when the desktop offers the
// org.freedesktop.FileManager1 service; otherwise opens the folder holding it. Waits at most a few
// seconds for the service's answer.
bool DesktopShowItem(const QString& APath, int* AErrno = nullptr);

// True when the process runs with root rights.
bool DesktopIsElevated();
// The user id that elevated this process (PKEXEC_UID, else SUDO_UID); -1 when unknown.
int64_t DesktopElevatingUid();

// Starts a program with root rights through pkexec (directly when already elevated).
bool DesktopStartElevated(const QString& AProgram, const QStringList& AArgs, const QString& AFolder,
                          int64_t* APid = nullptr, int* AErrno = nullptr);
// Starts a program with the rights of the user who elevated this process (setpriv); directly when
// this process is not elevated or no such user is known.
bool DesktopStartUnelevated(const QString& AProgram, const QStringList& AArgs, const QString& AFolder,
                            int64_t* APid = nullptr, int* AErrno = nullptr);
