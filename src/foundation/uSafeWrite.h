#pragma once

// Files replaced whole: the new content goes to a temporary file beside the target, is forced to the
// disk and renamed over the target, and the folder is synced, so that after a crash or a power cut
// the target holds either its old or its new content and never comes back older than a save that
// returned. Any thread; one writer per file at a time is the callers' rule, two writers wait in turn.

#include <QByteArray>
#include <QString>

// The temporary file of WriteFileSafely beside AFileName.
QString SafeWriteTempName(const QString& AFileName);

// Replaces AFileName with AData. With AOwnerOnly the file is readable and writable by its owner
// alone from its first byte on. Raises EFCreateError ("Cannot create file ...") on failure; the
// target is then unchanged and the temporary file removed.
void WriteFileSafely(const QString& AFileName, const QByteArray& AData, bool AOwnerOnly);

// Removes the temporary file that a WriteFileSafely of AFileName left when its process was killed;
// a temporary file that another process is still writing stays. True when one was removed.
bool RemoveStaleSafeWriteTemp(const QString& AFileName);

// Forces a folder's entries (names created, renamed or removed in it) to the disk; errors are ignored,
// the entries are then as safe as the file system keeps them by itself.
void SyncFolder(const QString& ADir);
