#pragma once

// Edits with name completion: TAutoCompleteEdit completes from a list of strings; the path edits
// complete file and folder names (relative to CurrentDir when asked) or the desktop's recently-used
// files, take files dropped onto them, and choose a name in a file dialog or a folder chooser with
// before-dialog and after-dialog events around it (the dialogs run through ExecutePathDialog, which
// tests answer with SetNextFileName).
// Folders are separated by "/"; a "\" in a name becomes "/". Main thread only.

#include "foundation/uException.h"
#include "foundation/uSet.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uPathDialog.h"

#include <QStringList>

#include <functional>

class QAbstractItemModel;
class QCompleter;

enum class TACOption : uint8_t
{
    acoAutoSuggest,
    acoAutoAppend,
    acoSearch,
    acoFilterPrefixes,
    acoUseTab,
    acoUpDownKeyDropsList,
    acoRTLReading
};
using TACOptions = TSet<TACOption, 8>;

enum class TACFileOption : uint8_t
{
    acfFileSystem,
    acfFileSysDirs,
    acfCurrentDir,
    acfURLHistory,
    acfURLMRU
};
using TACFileOptions = TSet<TACFileOption, 8>;


// The options of a file dialog that the edits use (ordinals as the platform's).
enum class TOpenOption : uint8_t
{
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist
};
using TOpenOptions = TSet<TOpenOption, 32>;

enum class TSelectDirExtOpt : uint8_t
{
    sdNewFolder,
    sdShowEdit,
    sdShowShares,
    sdNewUI,
    sdShowFiles,
    sdValidateDir
};
using TSelectDirExtOpts = TSet<TSelectDirExtOpt, 8>;

class EAutoCompleteEditError : public Exception
{
public:
    using Exception::Exception;
};


// The recently-used files of the desktop ($XDG_DATA_HOME/recently-used.xbel), newest first.
QStringList ReadRecentlyUsedFiles();

class TAutoCompleteEdit : public TCustomToolEdit
{
    Q_OBJECT
public:
    explicit TAutoCompleteEdit(QWidget* AParent = nullptr);
    ~TAutoCompleteEdit() override;

    // Suggest: a drop-down list; append: the inline completion. None: no completion.
    TACOptions ACOptions() const { return FACOptions; }
    void SetACOptions(TACOptions Value);
    const QStringList& ACItems() const { return m_oACItems; }
    void SetACItems(const QStringList& Value);
    QCompleter* Completer() const { return m_pCompleter; }

protected:
    virtual void CreateAutoComplete();
    virtual void DestroyAutoComplete();
    virtual void UpdateACOptions();
    // The model the completer offers (the completer takes it).
    virtual QAbstractItemModel* GetACSource();
    virtual QCompleter* CreateCompleter(QAbstractItemModel* AModel);

    QCompleter* m_pCompleter = nullptr;

private:
    TACOptions FACOptions;
    QStringList m_oACItems;
};

class TFileDirEdit : public TAutoCompleteEdit
{
    Q_OBJECT
public:
    // AAction starts true; clearing it cancels. AName may be changed.
    using TExecOpenDialogEvent = std::function<void(QObject* Sender, QString& AName, bool& AAction)>;
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TFileDirEdit(QWidget* AParent = nullptr);

    bool AcceptFiles() const { return FAcceptFiles; }
    void SetAcceptFiles(bool Value);
    TACFileOptions ACFileOptions() const { return FACFileOptions; }
    void SetACFileOptions(TACFileOptions Value);
    const QString& CurrentDir() const { return FCurrentDir; }
    void SetCurrentDir(const QString& Value);

    virtual bool ShowDialog() = 0;
    virtual void ClearFileList() {}
    virtual void AddFile(const QString& AFileName) = 0;
    // The names dropped onto the edit, as a drop hands them over.
    void DropFiles(const QStringList& ANames);

    TNotifyEvent OnDropFiles;
    TExecOpenDialogEvent OnBeforeDialog;
    TExecOpenDialogEvent OnAfterDialog;

protected:
    QAbstractItemModel* GetACSource() override;
    QCompleter* CreateCompleter(QAbstractItemModel* AModel) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

    bool FMultipleDirs = false;

private:
    void LoadCompletionFolder(const QString& AText);

    bool FAcceptFiles = true;
    TACFileOptions FACFileOptions;
    QString FCurrentDir;
};

// The options and results of the file edit's dialog.
struct TEditFileDialog
{
    QString DefaultExt;
    QString Filter;
    int FilterIndex = 1;
    QString InitialDir;
    TOpenOptions Options{TOpenOption::ofHideReadOnly};
    QString Title;
    QString FileName;
    QStringList Files;
};

class TFilenameEdit : public TFileDirEdit
{
    Q_OBJECT
public:
    explicit TFilenameEdit(QWidget* AParent = nullptr);

    TEditFileDialog& Dialog() { return FDialog; }
    TFileDialogKind DialogKind() const { return FDialogKind; }
    void SetDialogKind(TFileDialogKind Value) { FDialogKind = Value; }
    TOpenOptions DialogOptions() const { return FDialog.Options; }
    void SetDialogOptions(TOpenOptions Value);
    QString FileName() const { return text(); }
    // Raises EAutoCompleteEditError "Invalid filename" for a name with a bad character.
    void SetFileName(const QString& Value);
    const QString& PhysicalFileName() const { return FPhysicalFileName; }

    // Not empty and none of NUL < > " ? * |.
    static bool IsValidFileName(const QString& AName);

    bool ShowDialog() override;
    void ClearFileList() override;
    void AddFile(const QString& AFileName) override;

private:
    TEditFileDialog FDialog;
    TFileDialogKind FDialogKind = TFileDialogKind::dkOpen;
    QString FPhysicalFileName;
};

class TDirectoryEdit : public TFileDirEdit
{
    Q_OBJECT
public:
    explicit TDirectoryEdit(QWidget* AParent = nullptr);

    const QString& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const QString& Value) { FInitialDir = Value; }
    const QString& DialogText() const { return FDialogText; }
    void SetDialogText(const QString& Value) { FDialogText = Value; }
    TSelectDirExtOpts DialogOptions() const { return FOptions; }
    void SetDialogOptions(TSelectDirExtOpts Value) { FOptions = Value; }
    // Chosen and dropped folders are appended after ";".
    bool MultipleDirs() const { return FMultipleDirsList; }
    void SetMultipleDirs(bool Value) { FMultipleDirsList = Value; }
    QString Directory() const { return text(); }
    void SetDirectory(const QString& Value);

    bool ShowDialog() override;
    void AddFile(const QString& AFileName) override;

private:
    QString FInitialDir;
    QString FDialogText;
    QString FPhysicalDirectory;
    TSelectDirExtOpts FOptions{TSelectDirExtOpt::sdNewFolder, TSelectDirExtOpt::sdNewUI};
    bool FMultipleDirsList = false;
};
