#pragma once

// The program's life: the program block, the start-up routine that runs before any window exists,
// the single-instance check with the hand-over of a second start's command line, and the exit
// procedure with its optional restart. Main thread only.

#include "platform/uSingleInstance.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The name of the single-instance lock and of the running instance's socket.
extern const QString kAppInstanceName;

// Creates the main window (and the program-messages panel it keeps); its creation calls
// TApp::MainInit. The GUI installs it; the object lives until the event loop has ended.
using TMainWindowFactory = std::function<std::unique_ptr<QObject>()>;
void SetMainWindowFactory(TMainWindowFactory AFactory);

// The program block: start-up, then the main window and the event loop, then the exit procedure.
// AArgs are the process's arguments without the program; Qt's application object must exist.
// Returns the process's exit code.
int RunProgram(const QStringList& AArgs);

// Start-up steps 1 to 9; false when the program ends without a window (a non-elevated restart was
// started, or another instance took the command line).
bool AppStartup(const QStringList& AArgs);
// Restarts when asked (the same program with the same arguments; a failure raises EOSError), then
// frees the application object and releases the single-instance lock.
void AppExitProc();

// True when the process runs with root rights.
bool IsElevated();
// True when this start goes on as the running instance (it then keeps the single-instance lock
// until StartInstanceServer listens); false when a running instance took the arguments or the lock
// could not be taken.
bool CheckSingleInstance(const QStringList& AArgs, bool APostShow);
// The running instance's side, for the main window: listens for later starts and then releases the
// start-up's lock. The server lives as long as the returned object.
std::unique_ptr<TInstanceServer> StartInstanceServer(TInstanceServer::TShowEvent AOnShow,
                                                     TInstanceServer::TCmdLineEvent AOnCmdLine);

// The restart flag, read by the exit procedure.
void SetRestartFlag(bool AValue);
bool RestartFlag();
