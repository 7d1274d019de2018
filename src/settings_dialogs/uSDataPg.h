#pragma once

// "Data" of the settings dialog: the documents, event-log, photo and backup folders, each with a
// folder chooser and "Show in the file manager", and which database backups are kept. The rules are
// TSDataPgData's. Main thread only.

#include "settings_dialogs/uSDataPgData.h"
#include "settings_dialogs/uSettingsPage.h"

#include <array>

class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TDirectoryEdit;

class TfmSDataPg : public TSettingsPage
{
    Q_OBJECT
public:
    TfmSDataPg(ISettingsDlg& ADlg, QWidget* AParent);

    void Init() override;
    void UpdateCtrlData(bool ASave) override;
    void ResetToDefault() override;
    int HelpContext() const override { return 222; }

    TSDataPgData& Data() { return m_oData; }
    TDirectoryEdit* Edit(TDataFolder AFolder) const { return m_aEdits[static_cast<size_t>(AFolder)]; }
    QToolButton* BrowseButton(TDataFolder AFolder) const { return m_aBrowse[static_cast<size_t>(AFolder)]; }
    QToolButton* ShowButton(TDataFolder AFolder) const { return m_aShow[static_cast<size_t>(AFolder)]; }

    QGroupBox* grFolders = nullptr;
    TDirectoryEdit* edtDocDir = nullptr;
    TDirectoryEdit* edtLogDir = nullptr;
    TDirectoryEdit* edtPhotoDir = nullptr;
    TDirectoryEdit* edtBackupDir = nullptr;
    QGroupBox* grBackupStorMode = nullptr;
    QRadioButton* rbBakStorAll = nullptr;
    QRadioButton* rbBakStorDuration = nullptr;
    QRadioButton* rgBakStorMax = nullptr;
    QSpinBox* edtBakStorDuration = nullptr;
    QSpinBox* edtBakStorMax = nullptr;
    QLabel* labDays = nullptr;
    QLabel* labPieces = nullptr;
    // The database file in use, with its full path.
    QLabel* labDbFile = nullptr;

private:
    void CreateControls();
    TDirectoryEdit* NewFolderEdit(TDataFolder AFolder, const char* AName, const QString& ALabel,
                                  const QString& AHint, class QGridLayout* AGrid, int ARow);
    // The edit's text into its setting when the operator changed it.
    void CommitEdit(TDataFolder AFolder);
    void UpdateDocSubDirCtrls();
    // Each edit shows the folder it stands for: an empty one as its placeholder, any as its hint.
    void ShowResolvedFolders();
    void UpdateBakStorCtrlState();
    void SetBakStorMode(TBackupStorageMode AMode);

    TSDataPgData m_oData;
    std::array<TDirectoryEdit*, 4> m_aEdits{};
    std::array<QToolButton*, 4> m_aBrowse{};
    std::array<QToolButton*, 4> m_aShow{};
};
