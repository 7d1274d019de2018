#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Programs started as this process's own children, so that their exit code can be read. Each
// starts in a session of its own and runs on when this process ends. A child must be collected
// once it has ended: by ChildTryReap when its code is wanted, else by ChildRelease.

// Starts AProgram (a path, or a name looked up along PATH) with AArgs in AFolder (empty: ours).
// False on failure with an errno value in *AErrno (ENOENT, EACCES, or the start's own error).
bool ChildStart(const QString& AProgram, const QStringList& AArgs, const QString& AFolder, int64_t* APid,
                int* AErrno = nullptr);
// A descriptor that becomes readable when the process ends (close it with close()); -1 on failure.
int ChildOpenPidFd(int64_t APid);
// When our child APid has ended: collects it, sets ACode (the exit status, or 128 + the signal that
// ended it) and returns true. False when it still runs or is not our child.
bool ChildTryReap(int64_t APid, uint32_t& ACode);
// Nobody waits for the child any more: it is collected in the background once it ends.
void ChildRelease(int64_t APid);
