#pragma once

// The logic of the database-open dialog: what its four choices do to the document. The dialog widget
// (GUI) shows ErrorText, disables the "Restore from latest backup" choice when LatestBackupEnabled is
// false, and calls Execute when OK is pressed; it closes with OK only when Execute returns true, and
// with "Exit" otherwise. Main thread only.

#include "database/uDbBackup.h"

#include <QString>
#include <exception>
#include <vector>

class QObject;
class TDbDoc;

// Adds to AList (normally empty) the AMaxCount newest backups of the document's database, newest first.
void GetDbBackups(std::vector<TDbBackupInfo>& AList, int AMaxCount);

// The message of an exception as the user sees it.
QString DbDocExceptionText(const std::exception& E);

class TDbOpenErrorDlgLogic
{
public:
    // The radio items, index 0 to 3.
    enum TAction : int
    {
        daTryAgain = 0,     // "Try opening again"
        daNewDb = 1,        // "Create a new database"
        daLatestBackup = 2, // "Restore from latest backup"
        daFromFile = 3,     // "Restore from file..."
    };

    TDbOpenErrorDlgLogic(TDbDoc& ADoc, QObject* AParent, const QString& AErrorText);

    // Lists the newest backup (the dialog's FormShow).
    void FormShow();
    bool LatestBackupEnabled() const { return !m_oBakList.empty(); }
    // Acts on the chosen item (btnOKClick). AFile is the file picked for daFromFile; empty means the
    // user cancelled the file dialog. True when the dialog is to close with OK. A failed action puts
    // its message into ErrorText and returns false.
    bool Execute(int AAction, const QString& AFile = QString());
    // Opens the database after an error (no backup); false with the message in ErrorText on failure.
    bool TryOpenDb();

    const QString& ErrorText() const { return m_sErrorText; }
    QObject* Parent() const { return m_pParent; }
    // The folder the file dialog starts in (not created).
    QString BackupDir() const;
    static QString Caption();
    static QStringList ActionTexts();
    static QString FileFilter();

    std::vector<TDbBackupInfo> m_oBakList;

private:
    TDbDoc& m_oDoc;
    QObject* m_pParent;
    QString m_sErrorText;
};
