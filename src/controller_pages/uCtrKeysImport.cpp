/*
 * Carries a key import from a menu choice, or the remembered source, to the TCtrInfo method that
 * reads the keys. DoImport settles the kind; for file sources ImportFromFile turns the dialog's
 * answer, the extension and the office flags into a starter, and RunStarter passes the matching
 * call to the host's progress dialog. JSON and Brelvane v2.8 files take no starter and are read
 * directly under Guarded. The free functions are stateless tables keyed by kind or starter, so a
 * new kind needs an entry in several of them. The source used is kept in g_pAppSettings, where a
 * later call with the undefined kind finds it.
 */
#include "controller_pages/uCtrKeysImport.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppTypes.h"
#include "foundation/uFormat.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

using ImpKind = TCtrKeyImportKind;
using ImpStarter = TCtrKeyStarter;

// The context must stay "TfmCtrKeysPg": Qt finds a translation by context and source text
// together, so changing either one loses it.
QString ImportText(const char* AText)
{
    return QCoreApplication::translate("TfmCtrKeysPg", AText);
}

// The dialog's entries after "All supported formats", in their order.
constexpr ImpKind kFilterKinds[] = {ImpKind::ckiCsvFile,     ImpKind::ckiMsExcelFile,   ImpKind::ckiOOCalcFile, ImpKind::ckiBaseQ7tDB, ImpKind::ckiVisitReport,
                              ImpKind::ckiVisitBin,    ImpKind::ckiHesperanExcel, ImpKind::ckiJsonFile,   ImpKind::ckiBV28};
// Entries count from 1 and the last kind has 10, so 13 selects none; CtrKeyImportKindOfFilter
// turns it back into the undefined kind.
constexpr int kFilterPastEnd = 13;

// Takes the text after the last dot, so "keys.v2.XLSX" gives "xlsx". A name without a dot gives an
// empty suffix, which matches no source.
QString LowerSuffix(const QString& AFileName)
{
    return QFileInfo(AFileName).suffix().toLower();
}

bool IsWorkbookSuffix(const QString& ASuffix)
{
    return ASuffix == QLatin1String("xlsx") || ASuffix == QLatin1String("xls");
}

// An Excel workbook goes to Excel when it is there or Calc is not; a Calc one the other way round.
bool ExcelReads(const QString& ASuffix, TCtrKeyOffice AOffice)
{
    if (IsWorkbookSuffix(ASuffix))
        return AOffice.fExcel || !AOffice.fCalc;
    // With both programs or neither the result is false and Calc reads the file; only Excel
    // without Calc gives true.
    return !(AOffice.fCalc || !AOffice.fExcel);
}

// The progress callback of the importers: the progress dialog's, which answers false once the
// operator pressed Cancel.
TKeyProgressProc DialogProgress()
{
    // Captures nothing and looks g_pApp up at each call. Without an application object it answers
    // true, so the import goes on.
    return [](const TCtrInfo*, int64_t ACur, int64_t ATotal) {
        return g_pApp == nullptr || g_pApp->ProgressCallback(ACur, ATotal);
    };
}

} // namespace

QString CtrKeyImportFilter()
{
    // Captions and patterns alternate between the bars. An entry is known only by its position, so
    // the nine after the first must keep the order of kFilterKinds, in translations too.
    return ImportText("All supported formats|*.csv;*.xlsx;*.xls;*.ods;*.gdb;*.dbf;*.json;*.bv2ctr|CSV "
                      "files|*.csv|Microsoft Excel files|*.xlsx;*.xls|LibreOffice Calc files|*.ods|BaseQ7T "
                      "database|*.dbf|Visit reports|*.txt|Visit bin-files|*.bin|Hesperan "
                      "files|*.xlsx;*.xls;*.ods;*.csv|JSON files|*.json|Brelvane v2.8 files|*.bv2ctr");
}

int CtrKeyImportFilterIndex(TCtrKeyImportKind AKind)
{
    // Position 0 is entry 2, after the 1-based "All supported formats": ckiCsvFile gives 2 and
    // ckiBV28, at position 8, gives 10.
    for (size_t i = 0; i < std::size(kFilterKinds); ++i)
        if (kFilterKinds[i] == AKind)
            return int(i) + 2;
    return kFilterPastEnd;
}

TCtrKeyImportKind CtrKeyImportKindOfFilter(int AIndex)
{
    // Both ends are checked before the cast to size_t, so 0, 1 or a negative index cannot wrap.
    // Entry 10 maps to position 8, the last; 11 and up are undefined.
    if (AIndex >= 2 && AIndex - 2 < int(std::size(kFilterKinds)))
        return kFilterKinds[size_t(AIndex - 2)];
    return ImpKind::ckiCtrKeyImportUndef;
}

// Never answers ckiHesperanExcel, because those files share their extensions with the plain
// tables; that kind has to come from the menu or the filter entry.
TCtrKeyImportKind CtrKeyImportKindOfFile(const QString& AFileName, TCtrKeyOffice AOffice)
{
    const QString sExt = LowerSuffix(AFileName);
    if (sExt == QLatin1String("csv"))
        return ImpKind::ckiCsvFile;
    // The kind names the reader and not the format: an .xlsx file with only Calc present becomes
    // ckiOOCalcFile.
    if (IsWorkbookSuffix(sExt) || sExt == QLatin1String("ods"))
        return ExcelReads(sExt, AOffice) ? ImpKind::ckiMsExcelFile : ImpKind::ckiOOCalcFile;
    if (sExt == QLatin1String("dbf"))
        return ImpKind::ckiBaseQ7tDB;
    if (sExt == QLatin1String("txt"))
        return ImpKind::ckiVisitReport;
    if (sExt == QLatin1String("bin"))
        return ImpKind::ckiVisitBin;
    if (sExt == QLatin1String("json"))
        return ImpKind::ckiJsonFile;
    if (sExt == QLatin1String("bv2ctr"))
        return ImpKind::ckiBV28;
    return ImpKind::ckiCtrKeyImportUndef;
}

// ImportFromFile asks this twice: with the kind the dialog opens with, for multiple selection, and
// with the final kind, for the files passed on.
bool CtrKeyImportMultiFile(TCtrKeyImportKind AKind)
{
    return AKind == ImpKind::ckiVisitReport || AKind == ImpKind::ckiVisitBin;
}

QString CtrKeyBv28ProposedName(const QString& ACurrentFile, uint32_t ACtrId)
{
    // Without a remembered file the dialog's own folder is meant, not the root of the file system.
    const QString sDir = ACurrentFile.isEmpty() ? QString() : QFileInfo(ACurrentFile).path();
    const QString sName = CtrIdToStr(ACtrId);
    // QDir::filePath only joins the two parts; it does not check that the folder or the file
    // exists.
    return sDir.isEmpty() ? sName : QDir(sDir).filePath(sName);
}

TCtrKeyStarter CtrKeyStarterOf(TCtrKeyImportKind AKind, const QString& AFileName, TCtrKeyOffice AOffice)
{
    switch (AKind) {
    case ImpKind::ckiCsvFile:
        return ImpStarter::cksCsv;
    case ImpKind::ckiMsExcelFile:
        return ImpStarter::cksExcel;
    case ImpKind::ckiOOCalcFile:
        return ImpStarter::cksOOCalc;
    case ImpKind::ckiBaseQ7tDB:
        return ImpStarter::cksQ5Db;
    case ImpKind::ckiVisitReport:
        return ImpStarter::cksVizRep;
    case ImpKind::ckiVisitBin:
        return ImpStarter::cksVizBin;
    // One kind covers text and workbook files here, so the extension is looked at again to find
    // the reader.
    case ImpKind::ckiHesperanExcel: {
        const QString sExt = LowerSuffix(AFileName);
        if (sExt == QLatin1String("csv"))
            return ImpStarter::cksCsvHesperan;
        if (IsWorkbookSuffix(sExt) || sExt == QLatin1String("ods"))
            return ExcelReads(sExt, AOffice) ? ImpStarter::cksExcelHesperan : ImpStarter::cksLibreHesperan;
        return ImpStarter::cksNone;
    }
    default:
        return ImpStarter::cksNone;
    }
}

// Unlisted starters answer true, so a new one blanks the table unless it is added above the
// default. The Hesperan workbook starters do blank it, unlike cksExcel and cksOOCalc.
bool CtrKeyStarterEmptiesTable(TCtrKeyStarter AStarter)
{
    switch (AStarter) {
    case ImpStarter::cksExcel:
    case ImpStarter::cksOOCalc:
    case ImpStarter::cksCtrDocFile:
    case ImpStarter::cksNone:
        return false;
    default:
        return true;
    }
}

QString CtrKeyStarterCaption(TCtrKeyStarter AStarter, const QStringList& AFiles, const QString& ACtrName)
{
    const QString sFile = AFiles.isEmpty() ? QString() : AFiles.first();
    // An empty list also gives "[...]", since only a size of exactly one shows the name.
    const QString sFiles = AFiles.size() == 1 ? sFile : QStringLiteral("[...]");
    switch (AStarter) {
    case ImpStarter::cksQ5Db:
        return Format(ImportText("Import keys from BaseQ7T Database \"%s\"..."), {sFile});
    case ImpStarter::cksVizRep:
        return Format(ImportText("Import keys from Vizit report \"%s\"..."), {sFiles});
    case ImpStarter::cksVizBin:
        return Format(ImportText("Import keys from Vizit bin \"%s\"..."), {sFiles});
    case ImpStarter::cksCtrDocFile: {
        // A controller North with file a.json reads North ("a.json"). RunStarter passes no
        // controller name, so its caption has only the part in parentheses.
        const QString sQuoted = QStringLiteral("(\"%1\")").arg(sFile);
        return Format(ImportText("Import keys from controller %s..."),
                      {ACtrName.isEmpty() ? sQuoted : ACtrName + QLatin1Char(' ') + sQuoted});
    }
    default:
        return Format(ImportText("Import keys from \"%s\"..."), {sFile});
    }
}

std::vector<TCtrKeyImportKind> CtrKeyImportMenuKinds()
{
    // Three sources without a file, the separator, then the nine file kinds. Their order differs
    // from the dialog's, so a menu position is no filter index.
    return {ImpKind::ckiOtherCtr,    ImpKind::ckiFacility,   ImpKind::ckiGenerate,    ImpKind::ckiCtrKeyImportUndef, ImpKind::ckiCsvFile,
            ImpKind::ckiMsExcelFile, ImpKind::ckiOOCalcFile, ImpKind::ckiJsonFile,    ImpKind::ckiBV28,              ImpKind::ckiBaseQ7tDB,
            ImpKind::ckiVisitReport, ImpKind::ckiVisitBin,   ImpKind::ckiHesperanExcel};
}

// Returns string literals, so the pointer stays valid and must not be freed. The separator gets an
// empty string, not null. Without a default case, a compiler that checks enum switches can report
// a kind left out.
const char* CtrKeyImportActionName(TCtrKeyImportKind AKind)
{
    switch (AKind) {
    case ImpKind::ckiOtherCtr:
        return "actImportFromCtr";
    case ImpKind::ckiFacility:
        return "actImportFromFac";
    case ImpKind::ckiGenerate:
        return "actImportKeysGenerate";
    case ImpKind::ckiCsvFile:
        return "actImportFromCsv";
    case ImpKind::ckiMsExcelFile:
        return "actImportFromMsExcel";
    case ImpKind::ckiOOCalcFile:
        return "actImportFromOoCalc";
    case ImpKind::ckiJsonFile:
        return "actImportFromJson";
    case ImpKind::ckiBV28:
        return "actImportFromBV28";
    case ImpKind::ckiBaseQ7tDB:
        return "actImportFromBaseQ7tDB";
    case ImpKind::ckiVisitReport:
        return "actImportKeysFromVizRep";
    case ImpKind::ckiVisitBin:
        return "actImportKeysFromVizitBin";
    case ImpKind::ckiHesperanExcel:
        return "actImportHesperanMsExcel";
    case ImpKind::ckiCtrKeyImportUndef:
        break;
    }
    return "";
}

QString CtrKeyImportActionCaption(TCtrKeyImportKind AKind)
{
    switch (AKind) {
    case ImpKind::ckiOtherCtr:
        return ImportText("Import from another controller...");
    case ImpKind::ckiFacility:
        // The one caption without an ellipsis: DoImport runs this source without first asking the
        // host for a choice.
        return ImportText("Import from a facility");
    case ImpKind::ckiGenerate:
        return ImportText("Generate...");
    case ImpKind::ckiCsvFile:
        return ImportText("Import from CSV file...");
    case ImpKind::ckiMsExcelFile:
        return ImportText("Import from Microsoft Excel file...");
    case ImpKind::ckiOOCalcFile:
        return ImportText("Import from LibreOffice Calc file...");
    case ImpKind::ckiJsonFile:
        return ImportText("Import from JSON file...");
    case ImpKind::ckiBV28:
        return ImportText("Import from Brelvane v2.8...");
    case ImpKind::ckiBaseQ7tDB:
        return ImportText("Import from BaseQ7T database...");
    case ImpKind::ckiVisitReport:
        return ImportText("Import from Vizit report...");
    case ImpKind::ckiVisitBin:
        return ImportText("Import from Vizit bin-file...");
    case ImpKind::ckiHesperanExcel:
        return ImportText("Import from a Hesperan file...");
    case ImpKind::ckiCtrKeyImportUndef:
        break;
    }
    return {};
}

// These are the two kinds that ImportFromFile reads through ImportKeysFromJsonFile14, so the list
// must match the branch there.
bool CtrKeyImportShiftMerges(TCtrKeyImportKind AKind)
{
    return AKind == ImpKind::ckiJsonFile || AKind == ImpKind::ckiBV28;
}

// Governs the menu action only. The dialog can still lead to such a file, and ExcelReads then
// picks the reader.
bool CtrKeyImportActionEnabled(TCtrKeyImportKind AKind, TCtrKeyOffice AOffice)
{
    switch (AKind) {
    case ImpKind::ckiMsExcelFile:
    case ImpKind::ckiHesperanExcel:
        return AOffice.fExcel;
    case ImpKind::ckiOOCalcFile:
        return AOffice.fCalc;
    default:
        return true;
    }
}

// ---- TNoKeyRowsGuard ----

TNoKeyRowsGuard::TNoKeyRowsGuard(ICtrKeyImportHost& AHost, bool AEmpty) : m_rHost(AHost), m_fEmpty(AEmpty)
{
    // With the flag false both ends do nothing, so RunStarter can create the guard for every
    // starter.
    if (m_fEmpty)
        m_rHost.ShowNoKeyRows(true);
}

// Also runs while an importer's exception unwinds. Destructors are noexcept by default, so an
// exception escaping ShowNoKeyRows(false) would end the program.
TNoKeyRowsGuard::~TNoKeyRowsGuard()
{
    if (m_fEmpty)
        m_rHost.ShowNoKeyRows(false);
}

// ---- TCtrKeyImporter ----

TCtrKeyImporter::TCtrKeyImporter(TCtrInfo& ACtrI, ICtrKeyImportHost& AHost, TCtrKeyOffice AOffice)
    : m_rCtrI(ACtrI), m_rHost(AHost), m_oOffice(AOffice)
{
}

// AClear reaches file sources only. Every return of false comes before the settings are written,
// so a cancelled choice leaves the remembered source as it was.
bool TCtrKeyImporter::DoImport(TCtrKeyImportKind AKind, bool AClear)
{
    QString sFile;
    // Only the undefined kind recalls a file; a named kind starts with an empty path. Without
    // settings the kind stays undefined and takes the default branch, where the dialog and the
    // extension decide.
    if (AKind == ImpKind::ckiCtrKeyImportUndef && g_pAppSettings != nullptr) {
        AKind = g_pAppSettings->m_nCtrKeyImportKind;
        sFile = g_pAppSettings->m_sCtrKeyImportPath;
    }
    switch (AKind) {
    case ImpKind::ckiOtherCtr:
        if (!DoImportFromOtherCtr())
            return false;
        // Drops a path recalled from the settings, so that none is stored beside a source that has
        // no file.
        sFile.clear();
        break;
    case ImpKind::ckiFacility:
        if (!Guarded([this] { m_rCtrI.ImportKeysFromFacility(); }, HostErrorShow()))
            return false;
        sFile.clear();
        break;
    case ImpKind::ckiGenerate:
        if (!m_rHost.GenerateKeys())
            return false;
        sFile.clear();
        break;
    default:
        // Both arguments are references and come back as the kind and file finally chosen; those
        // are what gets remembered below.
        if (!ImportFromFile(AKind, sFile, AClear))
            return false;
        break;
    }
    // The flag is raised only on a real change, so repeating the same import does not mark the
    // settings modified.
    if (g_pAppSettings != nullptr &&
        (g_pAppSettings->m_nCtrKeyImportKind != AKind || g_pAppSettings->m_sCtrKeyImportPath != sFile)) {
        g_pAppSettings->m_nCtrKeyImportKind = AKind;
        g_pAppSettings->m_sCtrKeyImportPath = sFile;
        g_pAppSettings->SetModifiedFlag(true);
    }
    return true;
}

// VKind and VFile preselect the dialog on entry and hold the choice on return. They may already
// have changed when the result is false, so the caller must not store them then.
bool TCtrKeyImporter::ImportFromFile(TCtrKeyImportKind& VKind, QString& VFile, bool AClear)
{
    TPathDialogRequest r;
    r.nKind = TFileDialogKind::dkOpen;
    r.sFilter = CtrKeyImportFilter();
    r.nFilterIndex = CtrKeyImportFilterIndex(VKind);
    r.sFileName = VKind == ImpKind::ckiBV28 ? CtrKeyBv28ProposedName(VFile, m_rCtrI.Id()) : VFile;
    r.fMultiSelect = CtrKeyImportMultiFile(VKind);
    const TPathDialogAnswer a = m_rHost.AskKeyFiles(r);
    if (!a.fAccepted || a.aFiles.isEmpty())
        return false;
    // An unmoved filter keeps the kind asked for, whatever the file's extension. Opened at 2 and
    // answered with 8, a CSV import becomes a Hesperan one; answered with 1 it becomes undefined.
    if (a.nFilterIndex != r.nFilterIndex)
        VKind = CtrKeyImportKindOfFilter(a.nFilterIndex);
    VFile = a.aFiles.first();
    // Only the first file's extension is looked at, and only when neither the caller nor the
    // filter has settled the kind.
    if (VKind == ImpKind::ckiCtrKeyImportUndef)
        VKind = CtrKeyImportKindOfFile(VFile, m_oOffice);
    if (VKind == ImpKind::ckiCtrKeyImportUndef)
        return false;
    if (VKind == ImpKind::ckiJsonFile || VKind == ImpKind::ckiBV28) {
        const QString sFile = VFile;
        // The result of Guarded is not used: a read that raised an error still returns true, so
        // the file is remembered.
        Guarded([&] { m_rCtrI.ImportKeysFromJsonFile14(sFile, AClear); }, HostErrorShow());
        return true;
    }
    const TCtrKeyStarter nStarter = CtrKeyStarterOf(VKind, VFile, m_oOffice);
    // Reached by a Hesperan file whose extension is neither a workbook's nor csv.
    if (nStarter == ImpStarter::cksNone)
        return false;
    // A single-file kind gets just the first file, even when the dialog opened for several Vizit
    // reports and the filter was then moved to CSV.
    RunStarter(nStarter, CtrKeyImportMultiFile(VKind) ? a.aFiles : QStringList{VFile}, AClear);
    return true;
}

bool TCtrKeyImporter::RunStarter(TCtrKeyStarter AStarter, const QStringList& AFiles, bool AClear)
{
    // Must come before first(), which needs a non-empty list; it also keeps the progress dialog
    // from opening for nothing.
    if (AStarter == ImpStarter::cksNone || AFiles.isEmpty())
        return false;
    const QString sFile = AFiles.first();
    TCtrInfo& c = m_rCtrI;
    // Holds references to sFile, AFiles and AClear, so the host has to finish the work before
    // RunKeyImport returns and must not store it for later.
    const auto work = [&, AStarter](IProcessingDlg* ADlg) {
        const TKeyProgressProc progress = DialogProgress();
        // Created inside the work, before the importer is called, so the rows are hidden for
        // exactly as long as the work runs.
        TNoKeyRowsGuard noRows(m_rHost, CtrKeyStarterEmptiesTable(AStarter));
        switch (AStarter) {
        case ImpStarter::cksCsv:
            c.ImportFromCsv(sFile, c.m_pKeyViewFmt, progress, AClear);
            break;
        case ImpStarter::cksExcel:
            c.ImportFromExcel(sFile, c.m_pKeyViewFmt, progress, AClear);
            break;
        case ImpStarter::cksOOCalc:
            c.ImportFromOOCalc(sFile, c.m_pKeyViewFmt, progress, AClear);
            break;
        case ImpStarter::cksQ5Db:
            // The key base reports its nine steps; the holders' names are not taken, the comments are.
            if (ADlg != nullptr)
                ADlg->SetProgress(0, 9);
            c.ImportFromBaseQ7tDb(sFile, false, true, progress, AClear);
            break;
        // The two Vizit importers take the whole list; the other starters read only its first
        // file.
        case ImpStarter::cksVizRep:
            c.ImportFromVizRep(AFiles, progress, AClear);
            break;
        case ImpStarter::cksVizBin:
            c.ImportFromVizBin(AFiles, progress, AClear);
            break;
        // The Hesperan importers take no key view format, unlike the three plain table importers
        // above.
        case ImpStarter::cksExcelHesperan:
            c.ImportFromExcelHesperan(sFile, progress, AClear);
            break;
        case ImpStarter::cksLibreHesperan:
            c.ImportFromOOCalcHesperan(sFile, progress, AClear);
            break;
        case ImpStarter::cksCsvHesperan:
            c.ImportFromCsvHesperan(sFile, progress, AClear);
            break;
        // CtrKeyStarterOf never returns this starter, so it runs only when RunStarter is called
        // with it directly. The reader gets no progress callback.
        case ImpStarter::cksCtrDocFile:
            c.ImportKeysFromJsonFile14(sFile, AClear);
            break;
        case ImpStarter::cksNone:
            break;
        }
    };
    return m_rHost.RunKeyImport(CtrKeyStarterCaption(AStarter, AFiles), work);
}

bool TCtrKeyImporter::DoImportFromOtherCtr()
{
    const std::optional<uint32_t> oId = m_rHost.ChooseOtherCtr(m_rCtrI.Id());
    if (!oId)
        return false;
    // A null controller skips the copying, yet the method still returns true; false is kept for
    // Cancel.
    TCtrInfo* pOther = g_pDbDoc != nullptr ? g_pDbDoc->GetCtrInfo(*oId) : nullptr;
    if (pOther != nullptr)
        Guarded([&] { m_rCtrI.ImportKeysFromCtrInfo(pOther, true); }, HostErrorShow());
    return true;
}
