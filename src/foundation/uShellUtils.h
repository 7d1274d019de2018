#pragma once

#include "foundation/uReturnCodes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Starting programs and opening files, folders and addresses with the desktop (see
// platform/uDesktopShell.h for what runs underneath). Parameters are command-line text with
// Windows quoting (blanks separate, double quotes group); they are split into an argument list,
// never handed to a shell. Call from the main thread.

// A started process: its process id, 0 for none. Nothing needs to be closed. Programs start
// detached (not as our children), except those of TryCreateProcess with AProcess given: they start
// as our children (platform/uChildProcess.h) so that the program watcher can read their exit code,
// and whoever asked for the process collects it (the watcher, or ChildRelease).
using TProcessHandle = int64_t;

// Show commands of the callers' settings. Linux windows open as their program decides, so the
// value is passed on nowhere.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;

// "open": a URL (scheme of two letters or more, such as http: or mailto:), a folder or a file that is
// not executable goes to the desktop's default application (AParameters are not used); an
// executable file (AFile, or AFile in ADirectory, or a name found along PATH) is started with
// AParameters in ADirectory. False on failure, with the errno value in *AErrno when given.
bool ShellOpenEx(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
                 TProcessHandle* AProcess = nullptr, int* AErrno = nullptr);
// ShellOpenEx with the parameters already split: each entry is one argument as it stands.
bool ShellOpenArgsEx(const QString& AFile, const QStringList& AArgs, const QString& ADirectory, int AShowCmd,
                     TProcessHandle* AProcess = nullptr, int* AErrno = nullptr);
// ShellOpenEx raising EOSError on failure.
void ShellOpen(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
               TProcessHandle* AProcess = nullptr);
// Starts a program with root rights (pkexec asks for them) and raises EOSError on failure; a file
// that is not a program is opened as ShellOpen does.
void ShellRunAs(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
                TProcessHandle* AProcess = nullptr);
// ShellRunAs with the parameters already split: each entry is one argument as it stands.
void ShellRunAsArgs(const QString& AFile, const QStringList& AArgs, const QString& ADirectory, int AShowCmd,
                    TProcessHandle* AProcess = nullptr);
// Parameter text split into arguments by the command-line rules (blanks separate, double quotes group).
QStringList SplitShellParameters(const QString& AParameters);
// Starts a program with the rights of the user who elevated this process (as it is when this
// process is not elevated). AOperation "open" or empty; raises EOSError on failure.
void ShellExecUnelevated(const QString& AFile, const QString& AParameters, const QString& ADirectory,
                         const QString& AOperation, int AShowCmd);
// Shows the file manager on the item's folder with the item selected (or the folder when the file
// manager offers no such call). S_OK, or HResultFromErrno of the failure (ENOENT: no such item).
HRESULT OpenFolderAndSelect(const QString& APath);

// The command line CreateProcess would run: AFile as it stands when it begins with a double quote
// (AParameters are then not used), else AFile (quoted when it holds a blank) and, when there are
// parameters, a blank and AParameters.
QString BuildProcessCmdLine(const QString& AFile, const QString& AParameters);
// Starts the program of BuildProcessCmdLine directly: the line is split into arguments, the first
// being the program (a name without "/" is looked up along PATH), in ADirectory (empty: ours). With
// AProcess the program starts as our child (see TProcessHandle).
bool TryCreateProcess(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
                      TProcessHandle* AProcess = nullptr, int* AErrno = nullptr);
// TryCreateProcess raising EOSError on failure.
void CreateProcessChecked(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
                          TProcessHandle* AProcess = nullptr);
// Starts the program AFile (a name without "/" is looked up along PATH) directly with the arguments
// already split, each entry one argument as it stands, in ADirectory (empty: ours). With AProcess the
// program starts as our child (see TProcessHandle).
bool TryCreateProcessArgs(const QString& AFile, const QStringList& AArgs, const QString& ADirectory,
                          TProcessHandle* AProcess = nullptr, int* AErrno = nullptr);
// TryCreateProcessArgs raising EOSError on failure.
void CreateProcessArgsChecked(const QString& AFile, const QStringList& AArgs, const QString& ADirectory,
                              TProcessHandle* AProcess = nullptr);

// A file found by name: AFileName itself when it holds a "/" and exists; else the first existing
// file of that name in the program's folder, the current folder and the folders of PATH.
bool SearchPathStr(const QString& AFileName, QString& APath);
// An installed program's full path by its executable name: the executable of that name along PATH.
bool FindAppPath(const QString& AExeName, QString& APath);

// The exception for a failed system call, with the system's text for the errno value.
[[noreturn]] void RaiseOSError(int AErrno);
