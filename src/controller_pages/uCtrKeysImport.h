#pragma once

// The import of keys into a controller's key memory as the keys page starts it: the source and file
// chosen (the remembered ones, the file dialog's filter, the file's extension), the importer each
// source goes to with its caption in the progress dialog, the key table shown empty while an
// importer changes the key memory under it, another controller of the document, and the sources
// without a file (the facility, generated keys). The widgets it needs (file dialog, progress dialog,
// controller choice, generation dialog) are the page's, reached through ICtrKeyImportHost; the rules
// are plain and tested without a screen. Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uErrorGuard.h"
#include "ui_kit/uPathDialog.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class IProcessingDlg;
class TCtrInfo;

// Which table programs the page may read with: an Excel workbook through the Excel reader, a Calc
// one through the Calc reader; with one of them missing its files go to the other.
struct TCtrKeyOffice
{
    bool fExcel = true;
    bool fCalc = true;
};

// The open dialog's filter and the 1-based entry a kind preselects (13, past the ten entries, for
// an undefined kind); the kind an entry picked by the user stands for ("All supported formats":
// undefined).
QString CtrKeyImportFilter();
int CtrKeyImportFilterIndex(TCtrKeyImportKind AKind);
TCtrKeyImportKind CtrKeyImportKindOfFilter(int AIndex);
// The kind of a file by its extension in any letter case; undefined for one no source reads.
TCtrKeyImportKind CtrKeyImportKindOfFile(const QString& AFileName, TCtrKeyOffice AOffice);
// The sources that read several files at once (Vizit reports and binaries).
bool CtrKeyImportMultiFile(TCtrKeyImportKind AKind);
// The file proposed for a Brelvane v2.8 document: the folder of ACurrentFile, then the controller's
// compact id, without extension.
QString CtrKeyBv28ProposedName(const QString& ACurrentFile, uint32_t ACtrId);

// The importers run in the progress dialog.
enum class TCtrKeyStarter : uint8_t
{
    cksNone,
    cksCsv,
    cksExcel,
    cksOOCalc,
    cksQ5Db,
    cksVizRep,
    cksVizBin,
    cksExcelHesperan,
    cksLibreHesperan,
    cksCsvHesperan,
    cksCtrDocFile
};
// The importer of a file of a kind; none for a kind read without the progress dialog (JSON,
// Brelvane v2.8) or a Hesperan file of another extension.
TCtrKeyStarter CtrKeyStarterOf(TCtrKeyImportKind AKind, const QString& AFileName, TCtrKeyOffice AOffice);
// Whether the key table shows no rows while the importer runs.
bool CtrKeyStarterEmptiesTable(TCtrKeyStarter AStarter);
// The progress dialog's caption: AFiles the files read; ACtrName the controller a document belongs
// to (empty when unknown).
QString CtrKeyStarterCaption(TCtrKeyStarter AStarter, const QStringList& AFiles, const QString& ACtrName = {});

// The import menus: the kinds in the order of the page's "Import" menu and the import tool's
// drop-down, an undefined kind standing for the separator; their action names and captions; which
// ones read Shift (held: the file is merged into the keys); which ones need a table program.
std::vector<TCtrKeyImportKind> CtrKeyImportMenuKinds();
const char* CtrKeyImportActionName(TCtrKeyImportKind AKind);
QString CtrKeyImportActionCaption(TCtrKeyImportKind AKind);
bool CtrKeyImportShiftMerges(TCtrKeyImportKind AKind);
bool CtrKeyImportActionEnabled(TCtrKeyImportKind AKind, TCtrKeyOffice AOffice);

// What the import needs of the page.
class ICtrKeyImportHost
{
public:
    virtual ~ICtrKeyImportHost() = default;
    // The open dialog's answer.
    virtual TPathDialogAnswer AskKeyFiles(const TPathDialogRequest& ARequest) = 0;
    // Runs AWork in the modal progress dialog under ACaption; an error it raises is shown there.
    // False when it was cancelled or failed.
    virtual bool RunKeyImport(const QString& ACaption, const std::function<void(IProcessingDlg* ADlg)>& AWork) = 0;
    // The key table shows no rows (true) or the rows of its data again (false).
    virtual void ShowNoKeyRows(bool AEmpty) = 0;
    // "Choose a controller" without ASelfCtrId: the chosen id, none on Cancel.
    virtual std::optional<uint32_t> ChooseOtherCtr(uint32_t ASelfCtrId) = 0;
    // "Generate keys" and the generation; false on Cancel.
    virtual bool GenerateKeys() = 0;
    // Tells the operator of an error raised outside the progress dialog.
    virtual void ShowImportError(std::exception_ptr AError) = 0;
};

// The key table shown empty while the object lives (also when the import raises).
class TNoKeyRowsGuard
{
public:
    TNoKeyRowsGuard(ICtrKeyImportHost& AHost, bool AEmpty);
    ~TNoKeyRowsGuard();
    TNoKeyRowsGuard(const TNoKeyRowsGuard&) = delete;
    TNoKeyRowsGuard& operator=(const TNoKeyRowsGuard&) = delete;

private:
    ICtrKeyImportHost& m_rHost;
    bool m_fEmpty;
};

class TCtrKeyImporter
{
public:
    TCtrKeyImporter(TCtrInfo& ACtrI, ICtrKeyImportHost& AHost, TCtrKeyOffice AOffice = {});

    // The import entry point: the source (undefined: the remembered one with its file), the file
    // asked for, and the import; AClear: the source replaces the keys. True when a source was read
    // (also when its progress dialog was cancelled); the source and file are then remembered.
    bool DoImport(TCtrKeyImportKind AKind, bool AClear);
    // Runs an importer on AFiles in the progress dialog; false when it was cancelled or failed.
    bool RunStarter(TCtrKeyStarter AStarter, const QStringList& AFiles, bool AClear);
    // The keys of another controller of the document, chosen by the operator; false on Cancel.
    bool DoImportFromOtherCtr();

private:
    // The file sources: the dialog, the kind, the importer. False when nothing was read.
    bool ImportFromFile(TCtrKeyImportKind& VKind, QString& VFile, bool AClear);
    // The import's errors go to the host.
    TErrorShow HostErrorShow() const
    {
        return [this](std::exception_ptr AError) { m_rHost.ShowImportError(AError); };
    }

    TCtrInfo& m_rCtrI;
    ICtrKeyImportHost& m_rHost;
    TCtrKeyOffice m_oOffice;
};
