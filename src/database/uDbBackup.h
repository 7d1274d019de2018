#pragma once

// The files around the database: numbered backups in the backup folder, and the steps of restoring
// the database file from a copy while the database is closed. The document decides when to use them.

#include "foundation/uDateTime.h"

#include <QString>
#include <cstdint>
#include <vector>

// One listed backup.
struct TDbBackupInfo
{
    QString m_sFileName;    // name without folder
    TDateTime m_dtFileDate; // last-write time, local
};

// "<folder>/<database file name>_<n>.bak" (the database name keeps its ".db").
QString DbBackupPath(const QString& sBackupDir, const QString& sDbFile, int64_t nNumber);

// The highest number among the backups of the database in the folder, 0 when there is none.
// Names are matched without regard to case; directories and numbers that are not decimal are ignored.
int64_t GetHighestDbBackupNumber(const QString& sBackupDir, const QString& sDbFile);

// The path of the next backup: one above the highest number present.
QString NextDbBackupPath(const QString& sBackupDir, const QString& sDbFile);

// Adds to aList (normally empty) the nMaxCount newest backups of the database, newest first,
// whatever order the folder lists them in. A missing folder lists nothing.
void ListDbBackups(const QString& sBackupDir, const QString& sDbFile, std::vector<TDbBackupInfo>& aList, int nMaxCount);

// Opening a database file that does not exist yet: the earlier file name is the text before the
// last "_", "/" or ":" of sDbFile followed by sDbFile's extension ("X_2.db" -> "X.db"). When that
// file exists it is copied to sDbFile, never overwriting: the copy fails when sDbFile exists.
// Returns whether the copy was made; failures are reported by the result only.
QString EarlierDbFileName(const QString& sDbFile);
bool CopyEarlierDbFile(const QString& sDbFile) noexcept;

// Restoring, with the database closed:
// The temporary copy is the database file name followed by ".tmp"; the set-aside files ".old", then
// ".2.old", ".3.old" and so on (nNumber).
QString DbTempCopyPath(const QString& sDbFile);
QString DbSetAsidePath(const QString& sDbFile, int nNumber = 1);

// Copies the database file (when it exists) to its ".tmp" name, replacing an earlier copy. Changes
// still in the file's write-ahead log are first written into the file. Raises EOSError on failure.
void SaveDbTempCopy(const QString& sDbFile);
// Removes the ".tmp" copy with its log and shared-memory files once the restore has succeeded.
void DropDbTempCopy(const QString& sDbFile);

// Replaces the database file with a copy of sSource. The copy is written under a temporary name
// and renamed, so the database file is either the old one or the complete new one; the old file's
// journal files are removed. Raises EOSError on failure.
void ReplaceDbFile(const QString& sDbFile, const QString& sSource);

// After a failed restore: deletes the database file and moves the ".tmp" copy back to its name.
// Returns false when there was no copy (the database file is then deleted only).
bool PutBackDbTempCopy(const QString& sDbFile);

// Moves the database file (with its write-ahead log) to the first set-aside name not taken: every file
// set aside before is kept. Returns that name.
QString SetDbFileAside(const QString& sDbFile);

// Removes what an interrupted copy, restore or backup left beside the database file and in the backup
// folder (sBackupDir empty: none): files named as the copies in progress are named, never a finished
// backup, the database's journal files or the restore's temporary copy. For the program's start, before
// the database is opened.
void RemoveDbLeftovers(const QString& sDbFile, const QString& sBackupDir);
