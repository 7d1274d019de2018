// The controller record's key tables: the key list exported to and imported from CSV, Excel and Calc
// tables, one row per key in the columns of the key page's list.

#include "database/uDb.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCtrKeyExchange.h"
#include "model/uDbTypesCtrKeyTexts.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesTableFiles.h"

#include <algorithm>
#include <array>

namespace {

using C = TCtrKeyColumnId;

// The bits of the key change mask that a column of an imported table brings (ckm*); 0x80 marks the
// Bank column, which selects nothing in the mask.
uint32_t ColumnFieldBit(C ACol)
{
    // ImportKeys ORs these bits over the cells of the first row: a result of zero means that no
    // title was known and the row is data.
    switch (ACol) {
    case C::ckciNumber:
        return ckmNumber;
    case C::ckciShort:
        return ckmShort;
    case C::ckciFunctional:
        return ckmFunctional;
    case C::ckciDual:
        return ckmDual;
    case C::ckciType:
        return ckmType;
    case C::ckciBank:
        return 0x80;
    case C::ckciCell:
        return ckmCell;
    case C::ckciBlocked:
        return ckmBlocked;
    case C::ckciAccess:
        return ckmAccess | ckmBlocked; // "Never" blocks the bank
    case C::ckciCellOut:
        return ckmCellOut;
    case C::ckciBlockedOut:
        return ckmBlockedOut;
    case C::ckciAccessOut:
        return ckmAccessOut | ckmBlockedOut;
    case C::ckciEmployee:
        return ckmEmployee;
    case C::ckciDescription:
        return ckmDescription;
    case C::ckciPhoto:
        return ckmPhoto;
    case C::ckciCreated:
        return 0x8000;
    default:
        // Index, size and the three name-part columns end here, so they do not make a row a title
        // row by themselves; the name parts reach the key through TKeyRow instead.
        return 0;
    }
}

// The first-bank field bits moved onto the second bank's.
uint32_t BankFieldBits(uint32_t AMask, uint8_t ABank)
{
    // Needs the ckmCellOut, ckmBlockedOut and ckmAccessOut bits to stay four places above their
    // first-bank counterparts. Bits of AMask outside the three, such as ckmNumber, are dropped.
    const uint32_t nFirst = AMask & (ckmCell | ckmBlocked | ckmAccess);
    return ABank == 0 ? nFirst : nFirst << 4;
}

// Gives the text of one cell per call, the export side of what TKeyTableReader reads back. Its
// text helpers pair with the reader's, such as FlagCellText here and FlagCellSet there, so a
// change of form has to be made on both sides.
class TKeyTableWriter
{
public:
    explicit TKeyTableWriter(TCtrInfo& ACtrI) : m_rCtrI(ACtrI) {}

    QString Cell(int AIdx, TDKey* AKey, C ACol)
    {
        // In join mode the key sits in one of the two banks; the plain cell, blocked and access
        // columns then show that bank, and the Bank column tells which.
        const uint8_t nBank = m_rCtrI.JoinMode() ? AKey->GetJoinBankN() : 0;
        const TDKeyBankParams& rBank = AKey->m_aBanks[nBank];
        const TDKeyBankParams& rOut = AKey->m_aBanks[1];
        const bool fOut = m_rCtrI.OutKeyMode();
        switch (ACol) {
        case C::ckciIdx:
            return QString::number(AIdx + 1);
        case C::ckciNumber:
            return AKey->m_rKeyNum.FormatNumDef(m_rCtrI.m_pKeyViewFmt, QString());
        case C::ckciNumSize:
            return QString::number(AKey->m_rKeyNum.GetLength());
        case C::ckciShort:
            // Judged by the length of the number, not by the dkfShort flag.
            return FlagCellText(AKey->m_rKeyNum.GetLength() == 3);
        case C::ckciFunctional:
            return FlagCellText(AKey->Functional());
        case C::ckciDual:
            return FlagCellText(AKey->m_rKeyNum.IsDual());
        case C::ckciType:
            return KeyTypeAbbr(AKey->m_nKeyType);
        case C::ckciBank:
            return QString::number(nBank);
        case C::ckciCell:
            return QString::number(rBank.m_nCell);
        case C::ckciBlocked:
            return FlagCellText(rBank.m_fBlocked);
        case C::ckciAccess:
            return KeyAccessText(rBank.m_nAccess);
        case C::ckciCellOut:
            return fOut ? QString::number(rOut.m_nCell) : QString();
        case C::ckciBlockedOut:
            return fOut ? FlagCellText(rOut.m_fBlocked) : QString();
        case C::ckciAccessOut:
            return KeyAccessText(fOut ? rOut.m_nAccess : 0);
        case C::ckciEmployee:
        case C::ckciLastName:
        case C::ckciFirstName:
        case C::ckciSecondName:
        case C::ckciPhoto:
            return HolderCell(AKey, ACol);
        case C::ckciDescription: {
            const TFacKey* pFacKey = m_rCtrI.GetFacKey(AKey);
            return pFacKey ? pFacKey->Description() : QString();
        }
        case C::ckciCreated:
            return AKey->m_dtCreateDate == 0 ? QString() : KeyDateTimeToStr(AKey->m_dtCreateDate);
        default:
            return QString();
        }
    }

private:
    // Reached for the five holder columns; ckciEmployee falls to the default, the full name.
    QString HolderCell(TDKey* AKey, C ACol)
    {
        const TEmployee* pEmp = m_rCtrI.GetEmployee(AKey);
        if (!pEmp)
            return QString();
        switch (ACol) {
        case C::ckciLastName:
            return pEmp->LastName();
        case C::ckciFirstName:
            return pEmp->FirstName();
        case C::ckciSecondName:
            return pEmp->SecondName();
        case C::ckciPhoto:
            return pEmp->Photo();
        default:
            return pEmp->GetFullName();
        }
    }

    TCtrInfo& m_rCtrI;
};

// One row of an imported table.
struct TKeyRow
{
    TKeyNum rNum;
    TKeyType nType = TKeyType::ktSimple;
    // Index 0 is filled from the plain columns, index 1 from the Out columns.
    std::array<TDKeyBankParams, 2> aBanks;
    std::array<bool, 2> aNever{}; // an access cell said "Never"
    int nBank = -1;               // none given
    int nShort = -1;              // unknown
    int nSize = 0;                // the Size cell's length of the number, 0 for none
    bool fFunctional = false;
    QString sEmployee, sLastName, sFirstName, sSecondName, sDescription, sPhoto;
    // ImportKeys sets it to the time of the import before the cells are read, so an unreadable
    // date cell leaves that time.
    TDateTime dtCreated = 0;
};

// An unreadable size, bank, access or date leaves the row's default standing, and Read still
// returns true; the number is the one cell that rejects a row. Cells may come in any order, so
// rules that join two cells are applied by ImportKeys after the row.
class TKeyTableReader
{
public:
    TKeyTableReader(TCtrInfo& ACtrI, const TKeyFormat* ADefKType) : m_rCtrI(ACtrI), m_pDefKType(ADefKType) {}

    // Reads one cell into the row; false when the row has no number and is to be skipped.
    bool Read(TKeyRow& r, C ACol, const QString& AText) const
    {
        const bool fOut = m_rCtrI.OutKeyMode();
        switch (ACol) {
        case C::ckciNumber: {
            // Spreadsheets put an apostrophe before a cell they are to keep as text.
            const QString s = AText.startsWith(QLatin1Char('\'')) ? AText.mid(1) : AText;
            return TryReadKeyCellNum(s, m_pDefKType, r.rNum) && !r.rNum.IsEmpty();
        }
        case C::ckciNumSize: {
            bool ok = false;
            const int n = AText.trimmed().toInt(&ok);
            // A length outside 1 to TKeyNum::MaxLen counts as none given.
            if (ok && n >= 1 && n <= TKeyNum::MaxLen)
                r.nSize = n;
            break;
        }
        case C::ckciShort:
            r.nShort = FlagCellSet(AText) ? 1 : 0;
            break;
        case C::ckciFunctional:
            r.fFunctional = FlagCellSet(AText);
            break;
        case C::ckciBlocked:
            r.aBanks[0].m_fBlocked = FlagCellSet(AText);
            break;
        case C::ckciBlockedOut:
            if (fOut)
                r.aBanks[1].m_fBlocked = FlagCellSet(AText);
            break;
        case C::ckciType:
            r.nType = ReadKeyTypeAbbr(AText);
            break;
        case C::ckciBank: {
            bool ok = false;
            const int n = AText.trimmed().toInt(&ok);
            // With any other text nBank stays -1, which makes ImportKeys look for a free cell in
            // join mode.
            if (ok && (n == 0 || n == 1))
                r.nBank = n;
            break;
        }
        case C::ckciCell:
            r.aBanks[0].m_nCell = ReadCell(AText, 0);
            break;
        case C::ckciCellOut:
            if (fOut)
                r.aBanks[1].m_nCell = ReadCell(AText, 1);
            break;
        case C::ckciAccess:
            ReadAccess(AText, r.aBanks[0], r.aNever[0]);
            break;
        case C::ckciAccessOut:
            if (fOut)
                ReadAccess(AText, r.aBanks[1], r.aNever[1]);
            break;
        case C::ckciEmployee:
            r.sEmployee = AText;
            break;
        case C::ckciLastName:
            r.sLastName = AText;
            break;
        case C::ckciFirstName:
            r.sFirstName = AText;
            break;
        case C::ckciSecondName:
            r.sSecondName = AText;
            break;
        case C::ckciDescription:
            r.sDescription = AText;
            break;
        case C::ckciPhoto:
            r.sPhoto = AText;
            break;
        case C::ckciCreated: {
            TDateTime dt = 0;
            if (TryStrToKeyDateTime(AText, dt))
                r.dtCreated = dt;
            break;
        }
        default:
            break;
        }
        return true;
    }

private:
    int32_t ReadCell(const QString& AText, uint8_t ABank) const
    {
        bool ok = false;
        const int n = AText.trimmed().toInt(&ok);
        const TDBank& rBank = m_rCtrI.m_oCardsDump->m_aBanks[ABank];
        // Cells count from 0: in a bank of 100 cells "99" is kept, while "100", a negative number
        // and text that is no number give -1.
        return ok && n >= 0 && n < rBank.CellCount() ? n : -1;
    }
    // Access 0 blocks the bank and leaves its access at 255, whatever a Blocked cell says.
    static void ReadAccess(const QString& AText, TDKeyBankParams& VBank, bool& VNever)
    {
        uint8_t n = 255;
        if (!TryReadKeyAccessText(AText, n))
            return;
        // VNever is kept apart from m_fBlocked because a Blocked cell further along the row would
        // overwrite the latter; ImportKeys joins the two once the row is complete.
        VNever = n == 0;
        VBank.m_nAccess = n == 0 ? 255 : n;
    }

    TCtrInfo& m_rCtrI;
    const TKeyFormat* m_pDefKType;
};

// A number read without a key format has six bytes; the Size cell the export writes beside it gives
// back its own length (a reader's four-byte number stays four bytes), when the number fits in it.
void ApplyNumberSize(TKeyRow& r)
{
    // Nothing to do without a size, for a dual number, or when the size would not shorten the
    // number.
    if (r.nSize == 0 || r.rNum.IsDual() || r.nSize >= r.rNum.GetLength())
        return;
    // With a size of 4 and a six-byte number, bytes 4 and 5 have to be zero; one that is not means
    // the number does not fit, and it stays at six bytes.
    for (int i = r.nSize; i < r.rNum.GetLength(); ++i)
        if (r.rNum.aDallas[i] != 0)
            return;
    r.rNum.SetLength(r.nSize);
}

} // namespace

// Writes a title row and then one row per key. The three variants below differ in the exporter
// they build, and this method sees to it that Close is called on each way out once Open has
// returned.
void TCtrInfo::ExportKeys(const QString& Filename, TBTableExport& Exporter, const std::vector<TCtrKeyColumnId>& ACols,
                          const TKeyProgressProc& ACallback)
{
    TCardsDumpHold hold(*this, false);
    const TDKeyList& rKeys = m_oCardsDump->m_oKeys;
    // One row more than there are keys, for the titles.
    Exporter.Open(int32_t(ACols.size()), rKeys.Count() + 1, Filename);
    bool fAborted = false;
    try {
        for (C c : ACols)
            Exporter.SetValue(TableColumnCaption(TMyTableId::mtiCtrKeys, uint8_t(c)));
        Exporter.NextRow();
        TKeyTableWriter w(*this);
        for (int i = 0; i < rKeys.Count(); ++i) {
            for (C c : ACols)
                Exporter.SetValue(w.Cell(i, rKeys[i], c));
            // Asked after the row is written; a refusal makes the final Close get true, as it does
            // after an exception.
            if (ACallback && !ACallback(this, Exporter.m_nRow, Exporter.m_nRowCount)) {
                fAborted = true;
                break;
            }
            Exporter.NextRow();
        }
        Exporter.Commit();
    } catch (...) {
        Exporter.Close(true);
        throw;
    }
    Exporter.Close(fAborted);
}

void TCtrInfo::ExportKeysToCsv(const QString& Filename, const std::vector<TCtrKeyColumnId>& ACols,
                               const TKeyProgressProc& ACallback)
{
    const auto csv = NewCsvTableExport();
    ExportKeys(Filename, *csv, ACols, ACallback);
}

void TCtrInfo::ExportKeysToExcel(const QString& Filename, bool AExcel8, const std::vector<TCtrKeyColumnId>& ACols,
                                 const TKeyProgressProc& ACallback)
{
    // Columns to be stored as text: taken as a number, a key number with leading zeros would lose
    // them. The list is passed in full even when ACols leaves some of these columns out.
    const std::vector<C> aTextCols{C::ckciNumber,     C::ckciAccess,      C::ckciAccessOut,
                                   C::ckciEmployee,   C::ckciLastName,    C::ckciFirstName,
                                   C::ckciSecondName, C::ckciDescription, C::ckciPhoto};
    const auto xl =
        NewExcelTableExport(TMyTableId::mtiCtrKeys, ColumnNumbers(ACols), ColumnNumbers(aTextCols), AExcel8);
    ExportKeys(Filename, *xl, ACols, ACallback);
}

void TCtrInfo::ExportKeysToOoCalc(const QString& Filename, const std::vector<TCtrKeyColumnId>& ACols,
                                  const TKeyProgressProc& ACallback)
{
    const auto calc = NewOOCalcTableExport(TMyTableId::mtiCtrKeys, ColumnNumbers(ACols));
    ExportKeys(Filename, *calc, ACols, ACallback);
}

// Reads the titles, then handles one row at a time: cells into a TKeyRow, the row onto a present
// or new key, then banks and holder. Since keys change while rows are still being read, the
// transaction and the marks have to be in place before the loop.
void TCtrInfo::ImportKeys(const QString& AFilename, const TKeyFormat* ADefKType, TBTableImport& Importer,
                          const TKeyProgressProc& ACallback, bool AClear)
{
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    TCardsDump& rDump = *m_oCardsDump;
    // Every key is matched at most once; without AClear the marks only serve the matching.
    TKeyMergeMarks marks(*this, AClear);
    Importer.Load(AFilename);

    std::vector<C> aMap;
    uint32_t nFields = 0;
    const QString sComment = LoadResString("Comment");
    do {
        QString s;
        Importer.GetAsString(s);
        C c = FindCtrKeyColumnId(s);
        // A column titled with the text for Comment is taken as the description.
        if (c == C::ckciUndef && s == sComment)
            c = C::ckciDescription;
        aMap.push_back(c);
        nFields |= ColumnFieldBit(c);
    } while (Importer.NextColumn(1));
    // A table without a row, or without a row that gives a key, is refused before anything is cleared.
    const auto BadFormat = [] { return Exception(LoadResString("Bad file format.")); };
    // A known title means the data start on the next row; with none known the same row is read
    // again as data, from its first cell.
    if (nFields != 0) {
        if (!Importer.NextRow())
            throw BadFormat();
    } else {
        Importer.m_nCol = 0;
        aMap.clear();
        nFields = 0;
        // Without titles the cells follow the column ids: the first cell is read as id 1, the
        // second as id 2, up to ckciCreated.
        for (int n = 1; n <= int(C::ckciCreated); ++n) {
            aMap.push_back(C(n));
            nFields |= ColumnFieldBit(C(n));
        }
    }
    // Drops the out-bank bits, so Out columns in the table have no effect on a controller that is
    // not in out-key mode.
    if (!OutKeyMode())
        nFields &= ~(ckmCellOut | ckmBlockedOut | ckmAccessOut);
    const auto Has = [&aMap](C ACol) { return std::find(aMap.begin(), aMap.end(), ACol) != aMap.end(); };
    const bool fCreatedCol = Has(C::ckciCreated);
    const bool fFunctionalCol = Has(C::ckciFunctional);

    const TDateTime dtNow = Now();
    TDb* pDb = OpenedDb();
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    const TKeyTableReader reader(*this, ADefKType);
    bool fStopped = false;
    int nKeyRows = 0;
    do {
        TKeyRow r;
        r.dtCreated = dtNow;
        bool fNumber = false;
        for (std::size_t i = 0; i < aMap.size(); ++i) {
            QString s;
            Importer.GetAsString(s);
            // A rejected number ends the row before fNumber is set, so the row makes no key,
            // whatever cells came before it.
            if (!reader.Read(r, aMap[i], s))
                break;
            fNumber = fNumber || aMap[i] == C::ckciNumber;
            if (!Importer.NextColumn(1))
                break;
        }
        if (fNumber) {
            ++nKeyRows;
            // Waits for the end of the row, as the Size cell may stand on either side of the
            // number.
            ApplyNumberSize(r);
            for (std::size_t b = 0; b < 2; ++b)
                r.aBanks[b].m_fBlocked = r.aBanks[b].m_fBlocked || r.aNever[b];
            uint32_t nMask = nFields;
            // The search takes only keys that still carry dkmDelete; taking the mark off below
            // keeps a later row from matching the same key again.
            TDKey* pKey = GetKeyForUpdate(r.aBanks[0].m_nCell, r.aBanks[1].m_nCell, r.rNum, dkmDelete);
            // Starting from the key's own flags lets a table without a Functional or Short column
            // leave those two as they are.
            uint8_t nFlags = pKey ? pKey->m_nKeyFlags : 0;
            if (fFunctionalCol)
                nFlags = r.fFunctional ? uint8_t(nFlags | dkfFunctional) : uint8_t(nFlags & ~dkfFunctional);
            nFlags = r.rNum.IsDual() ? uint8_t(nFlags | dkfDual) : uint8_t(nFlags & ~dkfDual);
            if (r.nShort >= 0)
                nFlags = r.nShort ? uint8_t(nFlags | dkfShort) : uint8_t(nFlags & ~dkfShort);
            if (pKey) {
                pKey->m_nFlags &= ~dkmDelete;
                // For example, a 3-byte number that matched a 6-byte key changes the number only
                // when the Short cell is set.
                if (r.rNum.GetLength() < pKey->m_rKeyNum.GetLength() && r.nShort != 1)
                    nMask &= ~ckmNumber; // the key keeps its longer number
                SetKey(pKey, nMask, &r.rNum, r.nType, nFlags);
            } else {
                pKey = rDump.m_oKeys[AddKey(r.rNum, r.nType, nFlags, fCreatedCol ? r.dtCreated : dtNow)];
                // A row that says short gives a 3-byte key even when its format read six bytes.
                if (r.nShort == 1)
                    SetKey(pKey, ckmShort, nullptr, r.nType, nFlags);
            }
            if (fCreatedCol)
                SetKeyCreateDate(pKey, r.dtCreated);
            if (JoinMode()) {
                uint8_t nBank = uint8_t(std::max(r.nBank, 0));
                int32_t nCell = r.aBanks[0].m_nCell;
                // No bank given: FindFreeKeyCell fills in both the bank and the cell, replacing
                // the cell read from the row.
                if (r.nBank < 0)
                    FindFreeKeyCell(nBank, nCell);
                const TDKeyBankParams& rIn = r.aBanks[0];
                // The plain cells of the row go to whichever bank was chosen, so the mask bits
                // have to be moved along with them.
                SetKeyBankParams(pKey, nBank, BankFieldBits(nMask, nBank), nCell, rIn.m_fBlocked, rIn.m_nAccess);
            } else {
                for (int b = 0; b < KeyBankCount(); ++b) {
                    const TDKeyBankParams& rBank = r.aBanks[size_t(b)];
                    SetKeyBankParams(pKey, uint8_t(b), nMask, rBank.m_nCell, rBank.m_fBlocked, rBank.m_nAccess);
                }
            }
            if (!r.sLastName.isEmpty() || !r.sFirstName.isEmpty() || !r.sSecondName.isEmpty()) {
                SetKeyEmployee2(pKey, r.sFirstName, r.sLastName, r.sSecondName);
                // The name parts win over the full-name cell: with the bit left in, SetKeyEmployee
                // would set the holder again from sEmployee.
                nMask &= ~ckmEmployee;
            }
            // A key without a facility key gets none for empty texts: the export writes empty cells for it.
            const bool fTexts = !r.sEmployee.isEmpty() || !r.sDescription.isEmpty() || !r.sPhoto.isEmpty();
            // With a facility key present, empty cells do go through and clear the description or
            // the holder.
            if ((nMask & (ckmEmployee | ckmDescription | ckmPhoto)) && (fTexts || GetFacKey(pKey)))
                SetKeyEmployee(pKey, nMask, r.sEmployee, r.sDescription, r.sPhoto);
        }
        if (ACallback && !ACallback(this, Importer.m_nRow, Importer.m_nRowCount)) {
            fStopped = true;
            break;
        }
    } while (Importer.NextRow());
    if (nKeyRows == 0 && !fStopped)
        throw BadFormat(); // the open transaction is rolled back and the marks dropped
    // A stop keeps what was read so far, in memory and in the database alike, and deletes nothing.
    if (AClear && !fStopped)
        marks.DeleteUnmatched();
    // Follows the deletions, so they end with the same transaction.
    if (pDb)
        pDb->EndTransaction(pTrans, true);
}

void TCtrInfo::ImportFromCsv(const QString& AFilename, const TKeyFormat* ADefKType, const TKeyProgressProc& ACallback,
                             bool AClear)
{
    const auto csv = NewCsvTableImport();
    // Set before ImportKeys, which loads the file through it; without application settings the
    // text is not taken as UTF-8.
    csv->m_fUtf8 = g_pAppSettings && g_pAppSettings->m_fCsvUtf8;
    ImportKeys(AFilename, ADefKType, *csv, ACallback, AClear);
}

void TCtrInfo::ImportFromExcel(const QString& AFilename, const TKeyFormat* ADefKType, const TKeyProgressProc& ACallback,
                               bool AClear)
{
    TExcelTableImport xl;
    ImportKeys(AFilename, ADefKType, xl, ACallback, AClear);
}

void TCtrInfo::ImportFromOOCalc(const QString& AFilename, const TKeyFormat* ADefKType,
                                const TKeyProgressProc& ACallback, bool AClear)
{
    TOOCalcTableImport calc;
    ImportKeys(AFilename, ADefKType, calc, ACallback, AClear);
}
