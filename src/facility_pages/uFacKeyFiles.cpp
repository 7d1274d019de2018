/*
 * Maps between the entries of the import and export dialogs, file kinds and extensions, and passes
 * files to the facility's readers and writers. On the export side one position picks the kind, its
 * extension and its filter entry alike. FacKeyFileOf chooses a reader by extension, and
 * ImportFacKeyFiles uses it to read a list of files as one change that succeeds or is undone as a
 * whole.
 */
#include "facility_pages/uFacKeyFiles.h"

#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uSheetTable.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacMemento.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

QString KeyFilesTr(const char* AText)
{
    return QCoreApplication::translate("TfmFacKeysPg", AText);
}

constexpr int kDeletedBit = int(TFacKey::TKeyState::fksDeleted);

// The file kinds of the generic export in the order of its filter, with the extension each adds.
constexpr std::array<TFacKeyExportKind, 5> c_aExportFileKinds = {
    TFacKeyExportKind::fkeCsvFile, TFacKeyExportKind::fkeMsExcelFile, TFacKeyExportKind::fkeMsExcel8File,
    TFacKeyExportKind::fkeOOCalcFile, TFacKeyExportKind::fkeBaseQ7tDB};
// Runs parallel to c_aExportFileKinds and to the entries of FacKeyExportFilter; a kind added to
// one has to go at the same place in all three.
constexpr std::array<const char*, 5> c_aExportExtensions = {".csv", ".xlsx", ".xls", ".ods", ".dbf"};

// Sets one bit and leaves the other states as they are; the bit number has to be below 8 to fit
// the uint8_t.
void SetDeletedState(TFacKey& AKey)
{
    AKey.m_nState = uint8_t(AKey.m_nState | 1u << kDeletedBit);
}

} // namespace

TSheetApps DesktopSheetApps()
{
    static const TSheetApps apps{IsAppRegisteredForMimeType(XlsxMimeType()),
                                 IsAppRegisteredForMimeType(OdsMimeType())};
    return apps;
}

// Entries are counted from 1 and matched to the import kinds by number, so a translation must keep
// their order and the bars between them.
QString FacKeyImportFilter()
{
    return KeyFilesTr("All supported formats|*.csv;*.xlsx;*.xls;*.ods;*.dbf|CSV files|*.csv|Microsoft Excel "
                      "files|*.xlsx;*.xls|LibreOffice Calc files|*.ods|BaseQ7T database|*.dbf");
}

QString FacKeyExportFilter()
{
    return KeyFilesTr("CSV file (*.csv)|*.csv|Microsoft Excel file (*.xlsx)|*.xlsx|Microsoft Excel 97-2003 file "
                      "(*.xls)|*.xls|LibreOffice Calc file (*.ods)|*.ods|BaseQ7T Database (*.dbf)|*.dbf");
}

int FacKeyImportFilterIndex(TFacKeyImportKind AKind)
{
    return int(AKind) + 1;
}

TFacKeyImportKind FacKeyImportKindOfFilter(int AIndex)
{
    if (AIndex < 1 || AIndex > int(TFacKeyImportKind::fkiBaseQ7tDB) + 1)
        return TFacKeyImportKind::fkiFacKeyImportUndef;
    return TFacKeyImportKind(AIndex - 1);
}

// For fkeOOCalcFile the position is 3, so the index is 4, and FacKeyExportKindOfFilter(4) reads
// element 3 again. Filter indexes start at 1, which leaves 0 free for kinds not in the list.
int FacKeyExportFilterIndex(TFacKeyExportKind AKind)
{
    const auto it = std::find(c_aExportFileKinds.begin(), c_aExportFileKinds.end(), AKind);
    return it == c_aExportFileKinds.end() ? 0 : int(it - c_aExportFileKinds.begin()) + 1;
}

TFacKeyExportKind FacKeyExportKindOfFilter(int AIndex)
{
    if (AIndex < 1 || AIndex > int(c_aExportFileKinds.size()))
        return TFacKeyExportKind::fkeFacKeyExportUndef;
    return c_aExportFileKinds[size_t(AIndex) - 1];
}

// Any suffix counts, not just a known one: "keys.old" stays as it is, while "keys" with
// fkeMsExcel8File has index 3 and becomes "keys.xls".
QString FacKeyFileWithExtension(const QString& AFileName, TFacKeyExportKind AKind)
{
    const int n = FacKeyExportFilterIndex(AKind);
    if (n == 0 || AFileName.isEmpty() || !QFileInfo(AFileName).suffix().isEmpty())
        return AFileName;
    return AFileName + QLatin1String(c_aExportExtensions[size_t(n) - 1]);
}

TFacTableFile FacKeyFileOf(const QString& AFileName, const TSheetApps& AApps, bool ADropped)
{
    const QString sExt = QFileInfo(AFileName).suffix().toLower();
    const bool fWorkbook = sExt == QLatin1String("xlsx") || sExt == QLatin1String("xls");
    if (fWorkbook || sExt == QLatin1String("ods")) {
        // The reader of the application the file's kind prefers, then the other one.
        const bool fFirst = fWorkbook ? AApps.m_fExcel : AApps.m_fCalc;
        const bool fSecond = fWorkbook ? AApps.m_fCalc : AApps.m_fExcel;
        const TFacTableFile nFirst = fWorkbook ? TFacTableFile::ftExcel : TFacTableFile::ftCalc;
        const TFacTableFile nSecond = fWorkbook ? TFacTableFile::ftCalc : TFacTableFile::ftExcel;
        if (ADropped)
            return fFirst ? nFirst : fSecond ? nSecond : TFacTableFile::ftNone;
        // For an ".ods" with only Excel there, fFirst is false and fSecond true, which gives
        // ftExcel. With neither application the result is ftCalc, where a dropped file would have
        // got ftNone above.
        return fFirst || !fSecond ? nFirst : nSecond;
    }
    if (sExt == QLatin1String("csv"))
        return TFacTableFile::ftCsv;
    if (sExt == QLatin1String("dbf"))
        return TFacTableFile::ftBaseQ7t;
    return TFacTableFile::ftNone;
}

void ImportFacKeyFile(TFacility& AFac, TFacTableFile AKind, const QString& AFileName, bool AClear,
                      const TKeyFormat* AFormat)
{
    switch (AKind) {
    case TFacTableFile::ftCsv:
        AFac.ImportKeysFromCsv(AFileName, AFormat, AClear);
        break;
    case TFacTableFile::ftExcel:
        AFac.ImportKeysFromMsExcel(AFileName, AFormat, AClear);
        break;
    case TFacTableFile::ftCalc:
        AFac.ImportKeysFromOoCalc(AFileName, AFormat, AClear);
        break;
    case TFacTableFile::ftBaseQ7t:
        AFac.ImportKeysFromBaseQ7tDb(AFileName, AClear);
        break;
    case TFacTableFile::ftNone:
        break;
    }
}

int ImportFacKeyFiles(TFacility& AFac, const QStringList& AFiles, bool AClear, const TKeyFormat* AFormat,
                      const TSheetApps& AApps)
{
    std::vector<std::pair<TFacTableFile, QString>> files;
    for (const QString& sFile : AFiles)
        if (const TFacTableFile nKind = FacKeyFileOf(sFile, AApps, false); nKind != TFacTableFile::ftNone)
            files.emplace_back(nKind, sFile);
    // Clearing with no file to read would empty the list.
    if (files.empty())
        return 0;
    TUpdateGuard<TFacility> upd(AFac);
    // One snapshot for all files: nothing leaves memory before the commit, so that it can go back.
    TFacMemento memo(AFac);
    try {
        AFac.InTransaction([&] {
            // Marked keys stay in the list while the files are read; those still marked after the
            // last file are the ones removed.
            if (AClear)
                for (TFacKey* p : AFac.m_oKeys)
                    SetDeletedState(*p);
            // Each file is read without clearing, since a clear per file would drop the keys read
            // from the files before it.
            for (const auto& [nKind, sFile] : files)
                ImportFacKeyFile(AFac, nKind, sFile, false, AFormat);
            // Only the database rows go inside the transaction; the key objects follow below, once
            // it has gone through.
            if (AClear)
                AFac._RemoveKeysWithStateRows(kDeletedBit);
        });
    } catch (...) {
        // Runs while the facility update is still open, as upd was declared outside the try block;
        // the rethrow then closes it.
        memo.Restore();
        throw;
    }
    if (AClear)
        AFac._RemoveKeysWithStateMemory(kDeletedBit);
    return int(files.size());
}

void ExportFacKeys(const TFacility& AFac, TFacKeyExportKind AKind, const QString& AFileName,
                   const std::vector<TFacKeyColumnId>& ACols)
{
    using E = TFacKeyExportKind;
    switch (AKind) {
    case E::fkeCsvFile:
        AFac.ExportKeysToCsv(AFileName, ACols);
        break;
    case E::fkeMsExcelFile:
    case E::fkeMsExcel8File:
        AFac.ExportKeysToMsExcel(AFileName, AKind == E::fkeMsExcel8File, ACols);
        break;
    case E::fkeMsExcel:
        AFac.ExportKeysToMsExcel(QString(), false, ACols);
        break;
    case E::fkeOOCalcFile:
        AFac.ExportKeysToOoCalc(AFileName, ACols);
        break;
    case E::fkeOOCalc:
        AFac.ExportKeysToOoCalc(QString(), ACols);
        break;
    case E::fkeBaseQ7tDB:
        AFac.ExportKeysToBaseQ7tDb(AFileName);
        break;
    // These kinds are named rather than left to a default, so that a compiler can warn when a new
    // kind has no case.
    case E::fkeFacKeyExportUndef:
    case E::fkeJsonFile:
        break;
    }
}
