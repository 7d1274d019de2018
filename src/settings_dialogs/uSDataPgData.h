#pragma once

// The rules of the settings dialog's "Data" page as plain code: the four folders (documents, event
// logs, photos, backups) stored as typed or chosen, committed from their edits before any use,
// resolved as the program resolves them (environment references expanded, a relative folder joined
// to its base: the base documents folder for the documents folder, the resolved documents folder for
// the other three), stored relative to that base when a chosen folder lies inside it, and the
// backup mode with its two limits. Main thread only.

#include "foundation/uAppTypes.h"

#include <QString>

#include <cstdint>

class ISettingsDlg;

enum class TDataFolder : uint8_t
{
    dfDoc,
    dfEvLog,
    dfPhoto,
    dfBackup
};

class TSDataPgData
{
public:
    // ABaseDocDir: the base of the documents folder (the program's folder in portable mode).
    TSDataPgData(ISettingsDlg& ADlg, const QString& ABaseDocDir);

    // The setting the folder is stored in.
    const QString& Stored(TDataFolder AFolder) const;
    // A typed folder as it is stored: trailing blanks and control characters and a trailing "/" dropped.
    static QString CleanTyped(const QString& AText);
    // The edit's text taken into the setting (only a text the operator changed is committed).
    void Commit(TDataFolder AFolder, const QString& AText);

    // The folder a relative one is joined to.
    QString BaseOf(TDataFolder AFolder) const;
    // The stored folder expanded and joined to its base.
    QString Resolve(TDataFolder AFolder) const;
    // Where the folder dialog starts and what "Show in the file manager" opens: the nearest existing folder
    // of the resolved one (empty when none exists).
    QString NearestExisting(TDataFolder AFolder) const;
    // The folder chosen in the dialog as it is stored (relative to the base when inside it) and
    // stored; the text returned is what the edit shows.
    QString Chosen(TDataFolder AFolder, const QString& AChosen);
    // The nearest existing folder of the resolved one; raises Exception when none exists.
    QString FolderToShow(TDataFolder AFolder) const;

    // The backup mode chosen: stored, and the dialog marked modified, when it differs.
    bool SetBakStorMode(TBackupStorageMode AMode);
    TBackupStorageMode BakStorMode() const;
    // Whether the "days" and "pieces" edits are enabled in the stored mode.
    bool DurationEnabled() const { return BakStorMode() == TBackupStorageMode::bsmDuration; }
    bool MaxEnabled() const { return BakStorMode() == TBackupStorageMode::bsmMax; }
    void SaveLimits(int32_t ADuration, int32_t AMax);

    // Back to the defaults; false (nothing marked) when the page held them already.
    bool ResetToDefault();

private:
    QString& Field(TDataFolder AFolder) const;

    ISettingsDlg& m_rDlg;
    QString m_sBaseDocDir;
};
