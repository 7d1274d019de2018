#pragma once

// The items of the "Restore from backup" menus: the newest backups of the database, each with its
// number. Main thread only.

#include "database/uDbBackup.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;

struct TBackupMenuItem
{
    QString m_sCaption; // the file's date and time in the user's locale, a blank, the file name in quotes
    int32_t m_nNumber = 0;
};

// The items for AList (newest first, as GetDbBackups gives them), backups of ADbFileName (the
// database's file name without folder). A backup whose number part is not an integer is skipped.
std::vector<TBackupMenuItem> BackupMenuItems(const std::vector<TDbBackupInfo>& AList, const QString& ADbFileName);

// Puts AItems into AMenu after the hidden placeholder APlaceholder: the items already there are
// reused, missing ones appended, those left over deleted. A click calls AOnClick with the number.
void FillLastBackupMenu(QMenu* AMenu, QAction* APlaceholder, const std::vector<TBackupMenuItem>& AItems,
                        const std::function<void(int32_t ANumber)>& AOnClick);
