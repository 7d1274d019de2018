// The interface's file dialog and folder chooser.

#include "ui_kit/uPathDialog.h"

#include "app/uApp.h"
#include "foundation/uFileUtils.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uNextAnswer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

namespace {

// While the file dialog's executable filter is chosen, files without execute permission are hidden.
class TExecutableFilesProxy : public QSortFilterProxyModel
{
public:
    // Parented to the dialog, so the proxy is destroyed with it and m_pDialog stays valid for as
    // long as rows are filtered.
    TExecutableFilesProxy(QFileDialog* ADialog, QString AFilter)
        : QSortFilterProxyModel(ADialog), m_pDialog(ADialog), m_sFilter(std::move(AFilter))
    {
        // The result of filterAcceptsRow depends on the dialog's selected filter, a state the base
        // class cannot watch. Without this the rows accepted under the previous filter would stay.
        connect(ADialog, &QFileDialog::filterSelected, this, [this] { invalidateFilter(); });
    }

protected:
    bool filterAcceptsRow(int ARow, const QModelIndex& AParent) const override
    {
        if (m_pDialog->selectedNameFilter() != m_sFilter)
            return true;
        // The file details come from the dialog's own file system model. With no source model, or
        // one of another type, every row is let through.
        const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (model == nullptr)
            return true;
        const QFileInfo fi = model->fileInfo(model->index(ARow, 0, AParent));
        // Folders pass whatever their permissions, so the user can still browse to an executable
        // below them.
        return fi.isDir() || fi.isExecutable();
    }

private:
    QFileDialog* m_pDialog;
    QString m_sFilter;
};

} // namespace

QString PathDialogStartDir(const TPathDialogRequest& ARequest)
{
    // An absolute file name brings its own folder, so the initial folder is returned even when
    // empty: "/tmp/a.txt" gives an empty result, while "a.txt" goes on to the documents folder.
    if (!ARequest.sInitialDir.isEmpty() || QFileInfo(ARequest.sFileName).isAbsolute())
        return ARequest.sInitialDir;
    // Not the process's working folder, which means nothing to the operator.
    const QString sDocs = g_pApp != nullptr ? GetExistingDir(g_pApp->GetFullDocDirPath(false)) : QString();
    return sDocs.isEmpty() ? QDir::homePath() : sDocs;
}

TPathDialogAnswer ExecutePathDialog(QWidget* AParent, const TPathDialogRequest& ARequest)
{
    if (std::optional<TPathDialogAnswer> queued = TakeNextFileName(ARequest))
        return *queued;
    const QString sStartDir = PathDialogStartDir(ARequest);
    QFileDialog dlg(AParent, ARequest.sTitle, sStartDir);
    if (ARequest.fQtDialog)
        dlg.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    if (ARequest.fFolder) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        // filePath joins a relative name to the start folder and returns an absolute one
        // unchanged.
        if (!ARequest.sFileName.isEmpty())
            dlg.setDirectory(QDir(sStartDir).filePath(ARequest.sFileName));
    } else {
        const bool save = ARequest.nKind == TFileDialogKind::dkSave || ARequest.nKind == TFileDialogKind::dkSavePicture;
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // Saving must accept a name that does not exist yet; opening requires existing files.
        dlg.setFileMode(save                    ? QFileDialog::AnyFile
                        : ARequest.fMultiSelect ? QFileDialog::ExistingFiles
                                                : QFileDialog::ExistingFile);
        filters = DelphiFilterToNameFilters(ARequest.sFilter);
        if (!filters.isEmpty()) {
            dlg.setNameFilters(filters);
            // Both filter indexes in the request count from 1, so 2 means filters[1]; 0 or a
            // number past the list selects nothing here.
            if (ARequest.nExecutableFilter >= 1 && ARequest.nExecutableFilter <= filters.size()) {
                // A proxy model needs the dialog of Qt's own, not the desktop's.
                dlg.setOption(QFileDialog::DontUseNativeDialog);
                dlg.setProxyModel(new TExecutableFilesProxy(&dlg, filters[ARequest.nExecutableFilter - 1]));
            }
            if (ARequest.nFilterIndex >= 1 && ARequest.nFilterIndex <= filters.size())
                dlg.selectNameFilter(filters[ARequest.nFilterIndex - 1]);
        }
        dlg.setDefaultSuffix(ARequest.sDefaultExt);
        if (!ARequest.sFileName.isEmpty())
            dlg.selectFile(ARequest.sFileName);
    }
    TPathDialogAnswer answer;
    // An accepted answer from the dialog has at least one name.
    answer.fAccepted = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty();
    if (answer.fAccepted) {
        answer.aFiles = dlg.selectedFiles();
        // indexOf gives -1 when the filter is not in the list, as for the folder chooser, whose
        // list is empty; adding 1 turns that into 0, "none".
        answer.nFilterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    }
    return answer;
}

QString ExecutePathDialogForOne(QWidget* AParent, const TPathDialogRequest& ARequest)
{
    const TPathDialogAnswer answer = ExecutePathDialog(AParent, ARequest);
    // A queued answer bypasses the check made after dlg.exec(), so the list is tested again before
    // its first name is read.
    return answer.fAccepted && !answer.aFiles.isEmpty() ? answer.aFiles.constFirst() : QString();
}
