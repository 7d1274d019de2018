/*
 * Shows four folder edits and the choice of which backups to keep, and passes what the operator
 * enters to the data object. The constructor creates the controls, Init connects them, and
 * UpdateCtrlData fills them or commits them. Typed text reaches the settings through CommitEdit,
 * which relies on the edit's modified flag, while a folder picked in the dialog goes through
 * Chosen. The other three folders are resolved against the documents folder, so their starting
 * directories and displayed paths are refreshed from it. The backup mode is stored on a click, the
 * two limits only on save.
 */
#include "settings_dialogs/uSDataPg.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uShellUtils.h"
#include "settings_dialogs/uSettingsPageKit.h"
#include "storage/uDbDoc.h"
#include "ui_kit/FileDirEdit.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The loops over all folders run through this list, and each value also serves as an index into
// the page's four-element arrays. Another folder would need an entry here and larger arrays.
constexpr TDataFolder c_aFolders[] = {TDataFolder::dfDoc, TDataFolder::dfEvLog, TDataFolder::dfPhoto,
                                      TDataFolder::dfBackup};

// Without an application object the base is empty.
QString BaseDocDir()
{
    return g_pApp != nullptr ? g_pApp->GetBaseDocDir(false) : QString();
}

} // namespace

TfmSDataPg::TfmSDataPg(ISettingsDlg& ADlg, QWidget* AParent)
    : TSettingsPage(ADlg, AParent), m_oData(ADlg, BaseDocDir())
{
    CreateControls();
}

// Builds one folder's label, edit and two buttons and files them under the folder's index, where
// Edit, BrowseButton and ShowButton find them. The pointers must be set before Init, which uses
// them for each folder.
TDirectoryEdit* TfmSDataPg::NewFolderEdit(TDataFolder AFolder, const char* AName, const QString& ALabel,
                                          const QString& AHint, QGridLayout* AGrid, int ARow)
{
    auto* label = new QLabel(ALabel, grFolders);
    auto* edit = new TDirectoryEdit(grFolders);
    edit->setObjectName(QLatin1String(AName));
    edit->setToolTip(AHint);
    edit->SetDialogText(label->text());
    edit->SetACOptions({TACOption::acoAutoSuggest, TACOption::acoUpDownKeyDropsList});
    edit->SetACFileOptions({TACFileOption::acfFileSysDirs, TACFileOption::acfCurrentDir});
    label->setBuddy(edit);
    auto* browse = new QToolButton(grFolders);
    browse->setObjectName(QLatin1String(AName) + QStringLiteral("Browse"));
    browse->setIcon(SettingsActionIcon("rOpen"));
    browse->setToolTip(tr("Browse..."));
    auto* show = new QToolButton(grFolders);
    show->setObjectName(QLatin1String(AName) + QStringLiteral("Show"));
    show->setIcon(SettingsActionIcon("rExplorer"));
    show->setToolTip(tr("Show in the file manager"));
    // Each folder takes two grid rows, the label above its edit: ARow 0 uses rows 0 and 1, ARow 3
    // uses rows 6 and 7.
    AGrid->addWidget(label, 2 * ARow, 0, 1, 3);
    AGrid->addWidget(edit, 2 * ARow + 1, 0);
    AGrid->addWidget(browse, 2 * ARow + 1, 1);
    AGrid->addWidget(show, 2 * ARow + 1, 2);
    const auto n = static_cast<size_t>(AFolder);
    // The original hint is kept apart because ShowResolvedFolders overwrites the tooltip again and
    // again and builds it from this text each time.
    edit->setProperty("hint", AHint);
    m_aEdits[n] = edit;
    m_aBrowse[n] = browse;
    m_aShow[n] = show;
    return edit;
}

void TfmSDataPg::CreateControls()
{
    grFolders = new QGroupBox(tr("Folders"), this);
    grFolders->setObjectName(QStringLiteral("grFolders"));
    auto* grid = new QGridLayout(grFolders);
    const QString sDocHint = tr("Absolute path or relative to the documents folder");
    edtDocDir = NewFolderEdit(TDataFolder::dfDoc, "edtDocDir", tr("Document Folder:"), QString(), grid, 0);
    edtLogDir = NewFolderEdit(TDataFolder::dfEvLog, "edtLogDir", tr("Common folder for controller event logs:"),
                              sDocHint, grid, 1);
    edtPhotoDir = NewFolderEdit(TDataFolder::dfPhoto, "edtPhotoDir", tr("Photo folder:"), sDocHint, grid, 2);
    edtBackupDir = NewFolderEdit(TDataFolder::dfBackup, "edtBackupDir", tr("Backup folder:"),
                                 tr("Folder for storing database backups"), grid, 3);

    grBackupStorMode = new QGroupBox(tr("Keep backups:"), this);
    grBackupStorMode->setObjectName(QStringLiteral("grBackupStorMode"));
    // The three buttons share one parent, which makes Qt treat them as mutually exclusive without
    // a button group.
    rbBakStorAll = new QRadioButton(tr("All"), grBackupStorMode);
    rbBakStorAll->setObjectName(QStringLiteral("rbBakStorAll"));
    rbBakStorDuration = new QRadioButton(tr("Last"), grBackupStorMode);
    rbBakStorDuration->setObjectName(QStringLiteral("rbBakStorDuration"));
    rgBakStorMax = new QRadioButton(tr("Last"), grBackupStorMode);
    rgBakStorMax->setObjectName(QStringLiteral("rgBakStorMax"));
    edtBakStorDuration = NewSpinEdit(grBackupStorMode, "edtBakStorDuration", 1, 999999);
    edtBakStorMax = NewSpinEdit(grBackupStorMode, "edtBakStorMax", 1, 999999);
    labDays = new QLabel(tr("days"), grBackupStorMode);
    labPieces = new QLabel(tr("pieces"), grBackupStorMode);
    auto* modes = new QGridLayout(grBackupStorMode);
    modes->addWidget(rbBakStorAll, 0, 0);
    modes->addWidget(rbBakStorDuration, 1, 0);
    modes->addWidget(edtBakStorDuration, 1, 1);
    modes->addWidget(labDays, 1, 2);
    modes->addWidget(rgBakStorMax, 2, 0);
    modes->addWidget(edtBakStorMax, 2, 1);
    modes->addWidget(labPieces, 2, 2);
    modes->setColumnStretch(3, 1);

    labDbFile = new QLabel(grFolders);
    labDbFile->setObjectName(QStringLiteral("labDbFile"));
    labDbFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labDbFile->setWordWrap(true);
    // Row 8 is the first one free below the four folders, which fill rows 0 to 7.
    grid->addWidget(labDbFile, 8, 0, 1, 3);
    if (g_pDbDoc != nullptr && !g_pDbDoc->FileName().isEmpty())
        labDbFile->setText(tr("Database in use: %1").arg(QDir::toNativeSeparators(g_pDbDoc->FileName())));
    // Without an open database file the label has no text and is hidden, so it takes no space in
    // the group.
    labDbFile->setVisible(!labDbFile->text().isEmpty());

    auto* page = new QVBoxLayout(this);
    page->addWidget(grFolders);
    page->addWidget(grBackupStorMode);
    page->addStretch(1);
}

void TfmSDataPg::Init()
{
    for (const TDataFolder folder : c_aFolders) {
        TDirectoryEdit* edit = Edit(folder);
        connect(edit, &QLineEdit::textChanged, this, [this] { Dlg().ParamChange(); });
        // Text just typed is stored first; otherwise the dialog would start from the previous
        // folder. The name handed to it is what NearestExisting finds for the resolved path.
        edit->OnBeforeDialog = [this, folder](QObject*, QString& AName, bool&) {
            CommitEdit(folder);
            AName = m_oData.NearestExisting(folder);
        };
        // Without AAction nothing is stored. Otherwise Chosen stores the folder and AName is
        // replaced by the stored form, which may be relative. A new documents folder also moves
        // the base of the other three, hence the wider refresh.
        edit->OnAfterDialog = [this, folder](QObject*, QString& AName, bool& AAction) {
            if (!AAction)
                return;
            AName = m_oData.Chosen(folder, AName);
            if (folder == TDataFolder::dfDoc)
                UpdateDocSubDirCtrls();
            else
                ShowResolvedFolders();
        };
        connect(BrowseButton(folder), &QToolButton::clicked, this, [edit] { RunPageStep([edit] { edit->ShowDialog(); }); });
        connect(ShowButton(folder), &QToolButton::clicked, this, [this, folder] {
            // The typed text is committed first, so the folder opened is the one in the edit.
            // FolderToShow throws if it finds no existing folder, and it does so inside this step.
            RunPageStep([this, folder] {
                CommitEdit(folder);
                ShellOpen(m_oData.FolderToShow(folder), QString(), QString(), SW_SHOWNORMAL);
            });
        });
    }
    // Only the documents edit is committed as soon as editing ends, because the paths shown for
    // the other folders depend on it. Qt may send editingFinished for a mere loss of focus, so the
    // modified flag decides whether there is work.
    connect(edtDocDir, &QLineEdit::editingFinished, this, [this] {
        if (edtDocDir->isModified()) {
            CommitEdit(TDataFolder::dfDoc);
            UpdateDocSubDirCtrls();
        }
    });
    // The clicked signal comes from the operator and not from setChecked, so filling the page does
    // not store a mode.
    connect(rbBakStorAll, &QRadioButton::clicked, this, [this] { SetBakStorMode(TBackupStorageMode::bsmAll); });
    connect(rbBakStorDuration, &QRadioButton::clicked, this,
            [this] { SetBakStorMode(TBackupStorageMode::bsmDuration); });
    connect(rgBakStorMax, &QRadioButton::clicked, this, [this] { SetBakStorMode(TBackupStorageMode::bsmMax); });
    for (QSpinBox* spin : {edtBakStorDuration, edtBakStorMax})
        connect(spin, &QSpinBox::valueChanged, this, [this] { Dlg().ParamChange(); });
}

// Qt sets the modified flag when the operator edits the text and clears it on setText. An
// unmodified edit leaves its setting exactly as stored, and clearing the flag here makes a second
// commit of the same text do nothing.
void TfmSDataPg::CommitEdit(TDataFolder AFolder)
{
    TDirectoryEdit* edit = Edit(AFolder);
    if (!edit->isModified())
        return;
    m_oData.Commit(AFolder, edit->text());
    edit->setModified(false);
    ShowResolvedFolders();
}

// Gives the three dependent edits the resolved documents folder as the directory from which
// relative names and the folder dialog start, then redraws the paths. It must follow a change of
// the documents folder.
void TfmSDataPg::UpdateDocSubDirCtrls()
{
    const QString sDocDir = m_oData.Resolve(TDataFolder::dfDoc);
    for (const TDataFolder folder : {TDataFolder::dfEvLog, TDataFolder::dfPhoto, TDataFolder::dfBackup}) {
        Edit(folder)->SetCurrentDir(sDocDir);
        Edit(folder)->SetInitialDir(sDocDir);
    }
    ShowResolvedFolders();
}

void TfmSDataPg::ShowResolvedFolders()
{
    for (const TDataFolder folder : c_aFolders) {
        TDirectoryEdit* edit = Edit(folder);
        const QString sFolder = QDir::toNativeSeparators(m_oData.Resolve(folder));
        edit->setPlaceholderText(sFolder);
        const QString sHint = edit->property("hint").toString();
        // The full path goes below the fixed hint on a line of its own. The documents edit has no
        // hint, so its tooltip is the path alone.
        edit->setToolTip(sHint.isEmpty() ? sFolder : sHint + QLatin1Char('\n') + sFolder);
    }
}

// Each limit and its unit label are usable only in the mode that applies them.
void TfmSDataPg::UpdateBakStorCtrlState()
{
    edtBakStorDuration->setEnabled(m_oData.DurationEnabled());
    labDays->setEnabled(m_oData.DurationEnabled());
    edtBakStorMax->setEnabled(m_oData.MaxEnabled());
    labPieces->setEnabled(m_oData.MaxEnabled());
}

void TfmSDataPg::SetBakStorMode(TBackupStorageMode AMode)
{
    // A click on the mode already in force makes SetBakStorMode return false, and the controls
    // then need no update.
    if (g_nLockCtrlEvents == 0 && m_oData.SetBakStorMode(AMode))
        UpdateBakStorCtrlState();
}

void TfmSDataPg::UpdateCtrlData(bool ASave)
{
    if (ASave) {
        // Picks up text still waiting in an edit, since for three of the folders leaving the edit
        // does not commit it.
        for (const TDataFolder folder : c_aFolders)
            CommitEdit(folder);
        m_oData.SaveLimits(edtBakStorDuration->value(), edtBakStorMax->value());
        return;
    }
    TLockCtrlEvents lock;
    for (const TDataFolder folder : c_aFolders) {
        Edit(folder)->setText(m_oData.Stored(folder));
        // Loaded text must not count as typed, or the next save would write it back through
        // CommitEdit.
        Edit(folder)->setModified(false);
    }
    // The documents folder has its own base, the application's, so it is set here;
    // UpdateDocSubDirCtrls then serves the other three and needs no widget text, only the stored
    // settings.
    const QString sBase = m_oData.BaseOf(TDataFolder::dfDoc);
    edtDocDir->SetCurrentDir(sBase);
    edtDocDir->SetInitialDir(sBase);
    UpdateDocSubDirCtrls();
    const TAppSettings& s = Dlg().WorkSet();
    rbBakStorAll->setChecked(s.m_nBakStorMode == TBackupStorageMode::bsmAll);
    rbBakStorDuration->setChecked(s.m_nBakStorMode == TBackupStorageMode::bsmDuration);
    rgBakStorMax->setChecked(s.m_nBakStorMode == TBackupStorageMode::bsmMax);
    edtBakStorDuration->setValue(s.m_nBakStorDuration);
    edtBakStorMax->setValue(s.m_nBakStorMax);
    // setChecked sends no clicked signal, so the limits' enabled state has to be brought in line
    // by hand.
    UpdateBakStorCtrlState();
}

void TfmSDataPg::ResetToDefault()
{
    if (m_oData.ResetToDefault())
        UpdateCtrlData(false);
}
