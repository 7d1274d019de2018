/*
 * Implements line edits that complete what is typed and that take names from drops and dialogs.
 * The base class holds one completer at a time: CreateAutoComplete builds it from two virtual
 * methods, GetACSource for the model and CreateCompleter for the matching, and UpdateACOptions
 * decides whether it is attached to the edit. Changing the file options or the current folder
 * rebuilds it, while a change of ACOptions adjusts the one that exists. Dropped names reach the
 * text through AddFile; ShowDialog runs a dialog between two events that can each change the name
 * or the outcome.
 */
#include "ui_kit/FileDirEdit.h"

#include "foundation/uFileUtils.h"
#include "ui_kit/uCompleterClicks.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uKitSetters.h"

#include <QAbstractFileIconProvider>
#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMimeDatabase>
#include <QMimeData>
#include <QStandardPaths>
#include <QStringListModel>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Completes file-system names, relative ones against a folder when one is given.
class TPathCompleter : public QCompleter
{
public:
    TPathCompleter(QAbstractItemModel* AModel, QObject* AParent, QString ACurrentDir)
        : QCompleter(AModel, AParent), m_sCurrentDir(std::move(ACurrentDir))
    {
    }

    // Turns the typed text into the steps the completer follows down the model. With the folder
    // "/work", the text "src/ma" is looked up as "/work/src/ma"; an absolute path is looked up as
    // typed.
    QStringList splitPath(const QString& APath) const override
    {
        QString path = APath;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!m_sCurrentDir.isEmpty() && QDir::isRelativePath(path))
            path = QDir(m_sCurrentDir).filePath(path);
        return QCompleter::splitPath(path);
    }

    // The reverse of splitPath: what goes into the edit is made relative again. With the folder
    // "/work", "/work/src/a.c" becomes "src/a.c". The slash at the end of the prefix keeps
    // "/workshop/a.c" whole.
    QString pathFromIndex(const QModelIndex& AIndex) const override
    {
        const QString path = QCompleter::pathFromIndex(AIndex);
        if (m_sCurrentDir.isEmpty())
            return path;
        const QString prefix = QDir(m_sCurrentDir).absolutePath() + QLatin1Char('/');
        return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    }

private:
    QString m_sCurrentDir;
};

// Icons and type names from the entry's kind and name only. Qt's own provider tells a file's type by
// reading its first bytes, which blocks the model (and, through it, the window) on a file whose read
// never ends: a device, a kernel file such as /proc/kmsg, a share that stopped answering.
class TNameOnlyIconProvider : public QAbstractFileIconProvider
{
public:
    using QAbstractFileIconProvider::icon;

    QIcon icon(const QFileInfo& AInfo) const override { return icon(AInfo.isDir() ? Folder : File); }

    QString type(const QFileInfo& AInfo) const override
    {
        if (AInfo.isDir())
            return QAbstractFileIconProvider::type(AInfo);
        // MatchExtension works on the name alone, so the bare file name is enough and the file
        // isn't opened.
        return m_oMimeDb.mimeTypeForFile(AInfo.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase m_oMimeDb;
};

// A file-system model that never reads the contents of what it lists. The provider is shared and
// never freed: the model's gatherer thread may still ask it while the model is being destroyed.
class TPathModel : public QFileSystemModel
{
public:
    TPathModel()
    {
        static auto* s_pIcons = new TNameOnlyIconProvider;
        setIconProvider(s_pIcons);
    }
};

} // namespace

QStringList ReadRecentlyUsedFiles()
{
    QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/recently-used.xbel"));
    // A list that is absent or can't be read counts as empty, not as an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::pair<QString, QString>> entries; // (modified, path)
    QXmlStreamReader xml(&file);
    // atEnd also turns true on malformed XML, so the entries read up to the error are kept.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("bookmark"))
            continue;
        const QUrl url(xml.attributes().value(QLatin1String("href")).toString());
        // Bookmarks of web pages and other remote addresses have no local path and are left out.
        if (url.isLocalFile())
            entries.emplace_back(xml.attributes().value(QLatin1String("modified")).toString(), url.toLocalFile());
    }
    // The times are compared as text, which puts the newest first as long as they share one ISO
    // form and zone, with the year leading. The stable sort keeps the file's order for equal
    // times.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList files;
    for (const auto& entry : entries)
        files << entry.second;
    return files;
}

// ---- TAutoCompleteEdit ----

TAutoCompleteEdit::TAutoCompleteEdit(QWidget* AParent) : TCustomToolEdit(AParent) {}

TAutoCompleteEdit::~TAutoCompleteEdit()
{
    // The completer has no parent that would free it. The method is virtual, but called from here
    // it runs this class's version.
    DestroyAutoComplete();
}

void TAutoCompleteEdit::SetACOptions(TACOptions Value)
{
    if (Value == FACOptions)
        return;
    // Stored before the completer is created, because CreateAutoComplete does nothing while the
    // options are empty. Clearing the options later keeps the completer and only detaches it.
    FACOptions = Value;
    if (!m_pCompleter)
        CreateAutoComplete();
    UpdateACOptions();
}

void TAutoCompleteEdit::SetACItems(const QStringList& Value)
{
    m_oACItems = Value;
    // The cast gives null for a file-system model; the items are then stored without touching the
    // completer.
    if (auto* model = m_pCompleter ? qobject_cast<QStringListModel*>(m_pCompleter->model()) : nullptr)
        model->setStringList(Value);
}

void TAutoCompleteEdit::CreateAutoComplete()
{
    if (FACOptions.IsEmpty())
        return;
    DestroyAutoComplete();
    QAbstractItemModel* model = GetACSource();
    // Not a child of the edit: QLineEdit deletes a completer it parents when another one is set.
    m_pCompleter = CreateCompleter(model);
    // From here the completer owns the model, so deleting the completer in DestroyAutoComplete
    // frees both.
    model->setParent(m_pCompleter);
    PassOnClicksOutsidePopup(m_pCompleter);
}

QCompleter* TAutoCompleteEdit::CreateCompleter(QAbstractItemModel* AModel)
{
    auto* completer = new QCompleter(AModel);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    return completer;
}

void TAutoCompleteEdit::DestroyAutoComplete()
{
    if (!m_pCompleter)
        return;
    // Detached first, so that the edit doesn't hold the completer while it is deleted. The pointer
    // is then reset, which makes a second call do nothing.
    setCompleter(nullptr);
    delete m_pCompleter;
    m_pCompleter = nullptr;
}

void TAutoCompleteEdit::UpdateACOptions()
{
    if (!m_pCompleter)
        return;
    // When both options are set, the drop-down list wins over the inline completion.
    if (FACOptions.Contains(TACOption::acoAutoSuggest))
        m_pCompleter->setCompletionMode(QCompleter::PopupCompletion);
    else if (FACOptions.Contains(TACOption::acoAutoAppend))
        m_pCompleter->setCompletionMode(QCompleter::InlineCompletion);
    m_pCompleter->setFilterMode(FACOptions.Contains(TACOption::acoSearch) ? Qt::MatchContains : Qt::MatchStartsWith);
    // acoSearch only changes how names match. On its own it attaches no completer.
    const bool on = FACOptions.Contains(TACOption::acoAutoSuggest) || FACOptions.Contains(TACOption::acoAutoAppend);
    setCompleter(on ? m_pCompleter : nullptr);
}

QAbstractItemModel* TAutoCompleteEdit::GetACSource()
{
    return new QStringListModel(m_oACItems);
}

// ---- TFileDirEdit ----

TFileDirEdit::TFileDirEdit(QWidget* AParent) : TAutoCompleteEdit(AParent)
{
    setAcceptDrops(true);
    // textEdited comes from typing and not from setText, so a name set by code starts no folder
    // reading.
    connect(this, &QLineEdit::textEdited, this, &TFileDirEdit::LoadCompletionFolder);
}

void TFileDirEdit::LoadCompletionFolder(const QString& AText)
{
    auto* model = m_pCompleter ? qobject_cast<QFileSystemModel*>(m_pCompleter->model()) : nullptr;
    if (!model)
        return;
    // The file-system model reads a folder once it watches it: the one being typed into.
    QString path = AText;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The same rule as in CreateCompleter, so the folder loaded here is the one in which
    // TPathCompleter looks up the text.
    if (QDir::isRelativePath(path) && FACFileOptions.Contains(TACFileOption::acfCurrentDir) && !FCurrentDir.isEmpty())
        path = QDir(FCurrentDir).filePath(path);
    // "/usr/li" loads "/usr", while "/usr/lib/" loads that folder itself.
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).path();
    // While a folder name is half typed it usually doesn't exist yet; the model then keeps its
    // present root.
    if (QDir(folder).exists() && model->rootPath() != folder)
        model->setRootPath(folder);
}

void TFileDirEdit::SetAcceptFiles(bool Value)
{
    FAcceptFiles = Value;
    setAcceptDrops(Value);
}

void TFileDirEdit::SetACFileOptions(TACFileOptions Value)
{
    AssignChanged(FACFileOptions, Value, [this] {
        // Both the model and the kind of completer depend on these options, so both are built
        // anew. The new completer isn't attached to the edit until UpdateACOptions runs.
        CreateAutoComplete();
        UpdateACOptions();
    });
}

void TFileDirEdit::SetCurrentDir(const QString& Value)
{
    AssignChanged(FCurrentDir, Value, [this] {
        // TPathCompleter keeps its own copy of the folder, so a new folder needs a new completer.
        CreateAutoComplete();
        UpdateACOptions();
    });
}

QAbstractItemModel* TFileDirEdit::GetACSource()
{
    // Either option selects the file-system model. acfFileSysDirs wins when both are set, as in
    // TDirectoryEdit, and leaves files out.
    const bool fileSystem =
        FACFileOptions.Contains(TACFileOption::acfFileSystem) || FACFileOptions.Contains(TACFileOption::acfFileSysDirs);
    if (fileSystem) {
        auto* model = new TPathModel;
        QDir::Filters filter = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
        if (!FACFileOptions.Contains(TACFileOption::acfFileSysDirs))
            filter |= QDir::Files;
        model->setFilter(filter);
        const bool relative = FACFileOptions.Contains(TACFileOption::acfCurrentDir) && !FCurrentDir.isEmpty();
        // With an empty root, LoadCompletionFolder moves the model to the folder being typed into.
        model->setRootPath(relative ? FCurrentDir : QString());
        return model;
    }
    QStringList items;
    // The files are read once, when the completer is built; later changes of the desktop's list
    // show up after the next rebuild.
    if (FACFileOptions.Contains(TACFileOption::acfURLMRU))
        items = ReadRecentlyUsedFiles();
    // The desktop keeps no typed-URL history: acfURLHistory offers nothing.
    return new QStringListModel(items);
}

QCompleter* TFileDirEdit::CreateCompleter(QAbstractItemModel* AModel)
{
    if (!qobject_cast<QFileSystemModel*>(AModel))
        return TAutoCompleteEdit::CreateCompleter(AModel);
    // File names split into folders, relative to CurrentDir when asked.
    const bool relative = FACFileOptions.Contains(TACFileOption::acfCurrentDir);
    // An empty folder turns off the relative handling in TPathCompleter. The parent is null
    // because the edit deletes the completer itself.
    auto* completer = new TPathCompleter(AModel, nullptr, relative ? FCurrentDir : QString());
    // On a case-sensitive file system "Readme" and "README" are two files, so the match must tell
    // them apart.
    completer->setCaseSensitivity(Qt::CaseSensitive);
    return completer;
}

void TFileDirEdit::DropFiles(const QStringList& ANames)
{
    // An empty drop leaves the earlier file list alone and raises no event.
    if (ANames.isEmpty())
        return;
    ClearFileList();
    for (const QString& name : ANames) {
        AddFile(name);
        if (!FMultipleDirs)
            break;
    }
    if (OnDropFiles)
        OnDropFiles(this);
}

void TFileDirEdit::dragEnterEvent(QDragEnterEvent* AEvent)
{
    if (FAcceptFiles && AEvent->mimeData()->hasUrls())
        AEvent->acceptProposedAction();
    else
        TAutoCompleteEdit::dragEnterEvent(AEvent);
}

void TFileDirEdit::dropEvent(QDropEvent* AEvent)
{
    if (!FAcceptFiles || !AEvent->mimeData()->hasUrls()) {
        TAutoCompleteEdit::dropEvent(AEvent);
        return;
    }
    // Only local files count. A dropped web link gives no name, and if nothing else came with it,
    // DropFiles returns at once.
    QStringList names;
    for (const QUrl& url : AEvent->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    AEvent->acceptProposedAction();
    DropFiles(names);
}

// ---- TFilenameEdit ----

TFilenameEdit::TFilenameEdit(QWidget* AParent) : TFileDirEdit(AParent)
{
    FDialog.Filter = QCoreApplication::translate("FileDirEdit", "All files (*.*)|*.*");
    // Set before the ACOptions: while those are empty no completer is built, so the path model is
    // created once, by the next call.
    SetACFileOptions({TACFileOption::acfFileSystem});
    SetACOptions({TACOption::acoAutoSuggest});
}

bool TFilenameEdit::IsValidFileName(const QString& AName)
{
    if (AName.isEmpty())
        return false;
    // The slash isn't among the rejected characters, so a whole path passes as well as a bare
    // name.
    for (const QChar c : AName)
        if (c.unicode() == 0 || QStringLiteral("<>\"?*|").contains(c))
            return false;
    return true;
}

void TFilenameEdit::SetFileName(const QString& Value)
{
    QString name = Value;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty name is let through and clears the edit. The exception comes before anything is
    // stored, so a bad name leaves the text and FPhysicalFileName as they were.
    if (!name.isEmpty() && !IsValidFileName(name))
        throw EAutoCompleteEditError(QCoreApplication::translate("FileDirEdit", "Invalid filename"));
    setText(name);
    FPhysicalFileName = name;
    ClearFileList();
}

void TFilenameEdit::SetDialogOptions(TOpenOptions Value)
{
    if (Value == FDialog.Options)
        return;
    FDialog.Options = Value;
    // DropFiles and AddFile go by FMultipleDirs, ShowDialog by the options themselves. Change the
    // option here and not through Dialog(), or the two get out of step.
    FMultipleDirs = Value.Contains(TOpenOption::ofAllowMultiSelect);
    if (!FMultipleDirs)
        FDialog.Files.clear();
}

void TFilenameEdit::ClearFileList()
{
    FDialog.Files.clear();
}

void TFilenameEdit::AddFile(const QString& AFileName)
{
    if (!FMultipleDirs) {
        SetFileName(AFileName);
        return;
    }
    // SetFileName empties the list, so the name is appended after it. Dropping a and then b leaves
    // a in the edit and both a and b in Files.
    if (FDialog.Files.isEmpty())
        SetFileName(AFileName);
    FDialog.Files << AFileName;
}

bool TFilenameEdit::ShowDialog()
{
    QString name = FileName();
    bool result = true;
    if (OnBeforeDialog)
        OnBeforeDialog(this, name, result);
    if (result) {
        QString folder;
        QString file;
        if (IsValidFileName(name)) {
            const QFileInfo info(name);
            // A bare name says nothing about its folder, so the dialog keeps the InitialDir it
            // had.
            folder = name.contains(QLatin1Char('/')) ? info.path() : QString();
            file = info.fileName();
            // The characters were checked above, so only an empty part fails here: "/usr/" gives
            // the folder "/usr" and no file name.
            if (!IsValidFileName(file))
                name.clear();
        }
        if (!folder.isEmpty() && QDir(folder).exists()) {
            FDialog.InitialDir = folder;
            FDialog.FileName = name.isEmpty() ? QString() : file;
        } else
            FDialog.FileName = name;
        TPathDialogRequest request;
        request.nKind = FDialogKind;
        request.sTitle = FDialog.Title;
        request.sInitialDir = FDialog.InitialDir;
        request.sFileName = FDialog.FileName;
        request.sFilter = FDialog.Filter;
        request.nFilterIndex = FDialog.FilterIndex;
        request.sDefaultExt = FDialog.DefaultExt;
        request.fMultiSelect = FDialog.Options.Contains(TOpenOption::ofAllowMultiSelect);
        const TPathDialogAnswer answer = ExecutePathDialog(this, request);
        if (answer.fAccepted && !answer.aFiles.isEmpty()) {
            FDialog.FileName = answer.aFiles.first();
            FDialog.Files = request.fMultiSelect ? answer.aFiles : QStringList();
            // Picking the name that was passed in counts as no change, so the text isn't set
            // again.
            if (FDialog.FileName == name)
                result = false;
            else
                name = FDialog.FileName;
        } else
            result = false;
    }
    if (isEnabled() && isVisible())
        setFocus();
    // The handler has the last word, also after a cancelled dialog: it may replace the name or
    // switch the result either way, and the code below follows it.
    if (OnAfterDialog)
        OnAfterDialog(this, name, result);
    if (result) {
        setText(name);
        FPhysicalFileName = name;
        // Taken from the dialog's answer and not from the name the handler may have changed, so
        // the next dialog opens where the last one ended.
        FDialog.InitialDir = QFileInfo(FDialog.FileName).path();
    }
    return result;
}

// ---- TDirectoryEdit ----

TDirectoryEdit::TDirectoryEdit(QWidget* AParent) : TFileDirEdit(AParent)
{
    SetACFileOptions({TACFileOption::acfFileSystem, TACFileOption::acfFileSysDirs});
    SetACOptions({TACOption::acoAutoSuggest});
}

void TDirectoryEdit::SetDirectory(const QString& Value)
{
    setText(Value);
    FPhysicalDirectory = Value;
}

void TDirectoryEdit::AddFile(const QString& AFileName)
{
    QString name = AFileName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(name);
    // A dropped file stands for the folder it lies in: "/work/a.txt" gives "/work". A path that
    // isn't an existing file is taken as a folder.
    const QString folder = WithoutTrailingSlash(info.isFile() ? info.path() : name);
    SetDirectory(!text().isEmpty() && FMultipleDirsList ? text() + QLatin1Char(';') + folder : folder);
}

bool TDirectoryEdit::ShowDialog()
{
    QString folder = Directory();
    bool result = true;
    if (OnBeforeDialog)
        OnBeforeDialog(this, folder, result);
    if (result) {
        // The dialog starts in the current folder, else in FInitialDir, else in the root. The root
        // also replaces a folder that no longer exists.
        if (folder.isEmpty())
            folder = FInitialDir.isEmpty() ? QStringLiteral("/") : FInitialDir;
        if (!QDir(folder).exists())
            folder = QStringLiteral("/");
        TPathDialogRequest request;
        request.fFolder = true;
        request.sTitle = FDialogText;
        request.sInitialDir = folder;
        request.sFileName = folder;
        const TPathDialogAnswer answer = ExecutePathDialog(this, request);
        if (answer.fAccepted && !answer.aFiles.isEmpty()) {
            const QString chosen = WithoutTrailingSlash(answer.aFiles.first());
            if (chosen == folder)
                result = false;
            folder = chosen;
        } else
            result = false;
    }
    if (isEnabled() && isVisible())
        setFocus();
    if (OnAfterDialog)
        OnAfterDialog(this, folder, result);
    if (result) {
        // The selected part is removed before joining. With FMultipleDirsList on, the chosen
        // folder follows what is left after ";", and when the whole text was selected it stands
        // alone.
        if (hasSelectedText())
            del();
        const QString rest = text();
        SetDirectory(!rest.isEmpty() && FMultipleDirsList ? rest + QLatin1Char(';') + folder : folder);
        // OnAfterDialog may have changed the folder, so it is remembered as the next starting
        // point only if it exists.
        if (!folder.isEmpty() && QDir(folder).exists())
            FInitialDir = folder;
    }
    return result;
}
