/*
 * Stores the folder settings, turns them into full paths, and keeps the backup retention choice,
 * all in the dialog's working settings. A folder enters through Commit as typed or through Chosen
 * as picked, and may be stored relative; Resolve works out the full path on each call. The
 * documents folder is based on the directory given to the constructor, the others on the resolved
 * documents folder, so relative ones follow when it moves. Commit, Chosen and SaveLimits leave the
 * modified flag alone, while SetBakStorMode and ResetToDefault set it on a change.
 */
#include "settings_dialogs/uSDataPgData.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QCoreApplication>

namespace {

// Relative names, so by default both folders lie inside the documents folder.
const QString c_sPhotoDefault = QStringLiteral("Photo");
const QString c_sBackupDefault = QStringLiteral("Backups");
constexpr int32_t kDurationDefault = 180;
constexpr int32_t kMaxDefault = 10;

} // namespace

TSDataPgData::TSDataPgData(ISettingsDlg& ADlg, const QString& ABaseDocDir)
    : m_rDlg(ADlg), m_sBaseDocDir(WithoutTrailingSlash(ABaseDocDir))
{
}

// Returns a writable reference from a const method, since the settings belong to the dialog and
// not to this object. The backup case leaves the switch for the final return, so each path yields
// a reference.
QString& TSDataPgData::Field(TDataFolder AFolder) const
{
    TAppSettings& s = m_rDlg.WorkSet();
    switch (AFolder) {
    case TDataFolder::dfDoc:
        return s.m_sDocDir;
    case TDataFolder::dfEvLog:
        return s.m_sEvLogDir;
    case TDataFolder::dfPhoto:
        return s.m_sPhotoDir;
    case TDataFolder::dfBackup:
        break;
    }
    return s.m_sBackupDir;
}

const QString& TSDataPgData::Stored(TDataFolder AFolder) const
{
    return Field(AFolder);
}

// Drops trailing characters up to and including the space, tabs and line ends among them, and
// keeps leading ones. The blanks go first so that a slash before them is found: "Photo/ " becomes
// "Photo/" and then "Photo".
QString TSDataPgData::CleanTyped(const QString& AText)
{
    qsizetype n = AText.size();
    while (n > 0 && AText.at(n - 1).unicode() <= ' ')
        --n;
    return WithoutTrailingSlash(AText.left(n));
}

void TSDataPgData::Commit(TDataFolder AFolder, const QString& AText)
{
    Field(AFolder) = CleanTyped(AText);
}

// The documents folder must return directly: Resolve calls back here, and without this case the
// two would recurse without end.
QString TSDataPgData::BaseOf(TDataFolder AFolder) const
{
    if (AFolder == TDataFolder::dfDoc)
        return m_sBaseDocDir;
    return Resolve(TDataFolder::dfDoc);
}

QString TSDataPgData::Resolve(TDataFolder AFolder) const
{
    // Environment variables are expanded before the path is combined with its base, so the
    // combination sees the expanded text. "Photo" with documents in "C:\Data" gives
    // "C:\Data\Photo".
    return WithoutTrailingSlash(CombinePath(ExpandEnvStr(Stored(AFolder)), BaseOf(AFolder)));
}

QString TSDataPgData::NearestExisting(TDataFolder AFolder) const
{
    return GetExistingDir(Resolve(AFolder));
}

// Returns the setting as stored, so the edit shows the same text that Resolve will later read.
QString TSDataPgData::Chosen(TDataFolder AFolder, const QString& AChosen)
{
    Field(AFolder) = ExtractRelativePathTo(WithoutTrailingSlash(AChosen), BaseOf(AFolder));
    return Field(AFolder);
}

// An empty result from the search becomes an exception naming the full resolved path, so a caller
// that gets a value has a folder to open.
QString TSDataPgData::FolderToShow(TDataFolder AFolder) const
{
    const QString sDir = NearestExisting(AFolder);
    if (sDir.isEmpty())
        throw Exception(QCoreApplication::translate("TfmSDataPg", "The folder \"%1\" does not exist.")
                            .arg(Resolve(AFolder)));
    return sDir;
}

TBackupStorageMode TSDataPgData::BakStorMode() const
{
    return m_rDlg.WorkSet().m_nBakStorMode;
}

bool TSDataPgData::SetBakStorMode(TBackupStorageMode AMode)
{
    if (m_rDlg.WorkSet().m_nBakStorMode == AMode)
        return false;
    m_rDlg.WorkSet().m_nBakStorMode = AMode;
    m_rDlg.SetModifiedFlag(true);
    return true;
}

void TSDataPgData::SaveLimits(int32_t ADuration, int32_t AMax)
{
    m_rDlg.WorkSet().m_nBakStorDuration = ADuration;
    m_rDlg.WorkSet().m_nBakStorMax = AMax;
}

bool TSDataPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    // The default documents folder depends on whether the settings are portable, so it is computed
    // for each reset and not held as a constant.
    const QString sDocDefault = GetDefaultDocDir(s.Portable());
    // All seven settings must match for the reset to count as needless; a setting added to the
    // assignments below belongs in this test too.
    if (s.m_sDocDir == sDocDefault && s.m_sEvLogDir.isEmpty() && s.m_sPhotoDir == c_sPhotoDefault &&
        s.m_sBackupDir == c_sBackupDefault && s.m_nBakStorMode == TBackupStorageMode::bsmDuration &&
        s.m_nBakStorDuration == kDurationDefault && s.m_nBakStorMax == kMaxDefault)
        return false;
    s.m_sDocDir = sDocDefault;
    s.m_sEvLogDir.clear();
    s.m_sPhotoDir = c_sPhotoDefault;
    s.m_sBackupDir = c_sBackupDefault;
    s.m_nBakStorMode = TBackupStorageMode::bsmDuration;
    s.m_nBakStorDuration = kDurationDefault;
    s.m_nBakStorMax = kMaxDefault;
    m_rDlg.SetModifiedFlag(true);
    return true;
}
