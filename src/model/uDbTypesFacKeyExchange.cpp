// The facility's key list as a table (CSV, Excel, Calc) and as a JSON fragment, and controller key
// lists pasted into the facility. Keys are merged by number (GetKeyByNum, not exact), so no import
// adds a second key for a number the facility holds.

#include "foundation/uAppEnv.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesCtrKeyTexts.h"
#include "model/uDbTypesFacCells.h"
#include "model/uDbTypesFacListExchange.h"
#include "model/uDbTypesTableFiles.h"
#include "model/uKeyJsonCheck.h"

using namespace FacListExchange;
using KCol = TFacKeyColumnId;

namespace {

// Bounds TKeyRow's presence array, which is indexed by column id, and is handed to ImportFlatTable
// as the last id. A column read by ReadKeyRow whose id is higher than this one needs the constant
// moved too, or marking it present would write past the array.
constexpr uint8_t LastKeyCol = uint8_t(KCol::fkciDescription);

// A table row's values and which columns were present.
struct TKeyRow
{
    TKeyNum m_rNum;
    bool m_fShort = false;
    bool m_fFunctional = false;
    TKeyType m_nType = TKeyType::ktSimple;
    QString m_sEmployee, m_sDepartment, m_sPhoto;
    TDateTime m_dtCreated = 0;
    TAccessRight* m_pAccessRight = nullptr;
    bool m_fArIndividual = false;
    QString m_sDescription;
    // Presence is kept apart from the value, because an empty cell and a missing column mean
    // different things to ApplyKeyRow: an empty description cell clears the key's description,
    // while a table without that column leaves it as it was.
    bool m_aPresent[LastKeyCol + 1] = {};
    bool Present(KCol ACol) const { return m_aPresent[uint8_t(ACol)]; }
};

// False when the row has no key number that the format reads.
bool ReadKeyRow(const TFacility& AFac, const TKeyFormat* AFormat, const std::vector<TCell>& ACells, TKeyRow& r)
{
    bool fNumber = false;
    // The cells may come in any column order, so whatever depends on two columns at once waits
    // until the loop is done.
    for (const auto& [id, s] : ACells) {
        bool fPresent = true;
        switch (KCol(id)) {
        case KCol::fkciNumber: {
            // A leading apostrophe is the spreadsheet mark for text and not part of the number:
            // '00123 is read as 00123.
            const QString sNum = s.startsWith(QLatin1Char('\'')) ? s.mid(1) : s;
            // Without a readable number the row can be neither matched nor added, so it is given
            // up here and its remaining cells are not looked at.
            if (sNum.isEmpty() || !TryReadKeyCellNum(sNum, AFormat, r.m_rNum))
                return false;
            fNumber = true;
            break;
        }
        case KCol::fkciShort:
            r.m_fShort = FlagCellSet(s);
            break;
        case KCol::fkciFunctional:
            r.m_fFunctional = FlagCellSet(s);
            break;
        case KCol::fkciType:
            r.m_nType = FacCellKeyType(s);
            break;
        case KCol::fkciEmployee:
            r.m_sEmployee = s;
            break;
        case KCol::fkciDepartment:
            r.m_sDepartment = s;
            break;
        case KCol::fkciPhoto:
            r.m_sPhoto = s;
            break;
        case KCol::fkciCreated:
            // A date that does not read counts as a missing column and does not reject the row.
            fPresent = TryFacCellDateTime(s, r.m_dtCreated);
            break;
        case KCol::fkciAccessRight:
            // A path that leads to no access right counts as a missing column: an existing key
            // keeps the right it has, and a new key starts with none.
            fPresent = AFac.FindAccessRightByPath(s, r.m_pAccessRight);
            if (!fPresent)
                r.m_pAccessRight = nullptr;
            break;
        case KCol::fkciArIndividual:
            r.m_fArIndividual = FlagCellSet(s);
            break;
        case KCol::fkciDescription:
            r.m_sDescription = s;
            break;
        default:
            // Columns without a case above, such as the running number and the dual flag, are
            // ignored on import. Staying unmarked also keeps an unknown id from being used as an
            // index into m_aPresent.
            fPresent = false;
        }
        if (fPresent)
            r.m_aPresent[id] = true;
    }
    // Done after the loop because the short flag may stand before or after the number. A set flag
    // cuts the number to its 3-byte form, but a dual number is left whole. A flag that is not set
    // changes nothing, so it never lengthens a number.
    if (fNumber && r.Present(KCol::fkciShort) && r.m_fShort && !r.m_rNum.IsDual())
        r.m_rNum.SetLength(3);
    return fNumber && !r.m_rNum.IsEmpty();
}

// The holder a row names: found by its full name, else created with the row's department and photo.
TEmployee* RowHolder(TFacility& AFac, TEmpNameIndex& AIndex, const TKeyRow& r)
{
    // With the employee column present but its cell empty, the null returned here makes
    // ApplyKeyRow take the key away from its holder. With the column missing, the same null is
    // ignored for an existing key.
    if (!r.Present(KCol::fkciEmployee) || r.m_sEmployee.isEmpty())
        return nullptr;
    QString sFirst, sLast, sSecond;
    if (!TEmployee::SplitFullName(r.m_sEmployee, sFirst, sLast, sSecond))
        return nullptr;
    // An employee already in the facility is used as is: the row's department and photo serve only
    // to fill in a new one.
    if (TEmployee* p = AIndex.Find(sFirst, sLast, sSecond))
        return p;
    TDepartment* pDep = r.Present(KCol::fkciDepartment) && !r.m_sDepartment.isEmpty()
                            ? AFac.GetDepartmentByPath(r.m_sDepartment, true)
                            : nullptr;
    TEmployee* p = AFac.NewEmployee(sFirst, sLast, sSecond, 0, nullptr, pDep, nullptr, false, QString(), QString(),
                                    r.m_sPhoto, QString());
    // The index has to learn of the new employee at once, otherwise the next row with the same
    // name would create a second one. Two keys listed for one new person thus end up with one
    // holder.
    AIndex.Added(p);
    return p;
}

// Adds the row's key or merges the row into the key that GetKeyByNum finds. A new key takes the
// row's values, with TKeyRow's defaults where columns are missing. An existing key changes only in
// the columns the table has.
void ApplyKeyRow(TFacility& AFac, TEmpNameIndex& AIndex, const TKeyRow& r)
{
    TEmployee* pHolder = RowHolder(AFac, AIndex, r);
    TFacKey* p = AFac.GetKeyByNum(r.m_rNum, false);
    if (!p) {
        AFac.NewKey(r.m_rNum, r.m_fFunctional, r.m_nType, pHolder, r.m_pAccessRight, r.m_fArIndividual,
                    r.m_sDescription, r.m_dtCreated, -1);
        return;
    }
    // A clearing import has marked the keys for deletion beforehand. Taking the mark off is what
    // keeps a key named by the table, together with its database row, from the removal at the end.
    SetStateBit(*p, DeletedBit, false);
    const auto Pick = [&](KCol ACol, const auto& ARow, const auto& AOwn) { return r.Present(ACol) ? ARow : AOwn; };
    // A shorter number (the 3-byte form of a longer one) does not replace the key's own.
    const TKeyNum& rNum = r.m_rNum.GetLength() < p->m_rKeyNum.GetLength() ? p->m_rKeyNum : r.m_rNum;
    // The creation time is not among the properties set here, so the row's date reaches new keys
    // only.
    p->SetProperties(rNum, Pick(KCol::fkciFunctional, r.m_fFunctional, p->m_fFunctional),
                     Pick(KCol::fkciType, r.m_nType, p->m_nKeyType), Pick(KCol::fkciEmployee, pHolder, p->m_pEmployee),
                     Pick(KCol::fkciAccessRight, r.m_pAccessRight, p->m_pAccessRight),
                     Pick(KCol::fkciArIndividual, r.m_fArIndividual, p->m_fArIndividual),
                     Pick(KCol::fkciDescription, r.m_sDescription, p->Description()));
}

// The "key" and "numFlags" of a fragment or controller key element; false when it has no usable number.
bool ReadElementNum(const TJSONValue& e, TKeyNum& VNum)
{
    QString s;
    // The number is read in the same hex form that _ExportKeysToJson writes with ToHexHL, so it
    // does not depend on the key format chosen for display.
    if (!e.is_object() || !JsonTryGetStr(e, "key", s) || !VNum.TryParseHexHL(s) || VNum.IsEmpty())
        return false;
    int32_t nFlags = 0;
    // The flags are optional and are set after parsing, on the finished number. An element without
    // them keeps what the parser gave.
    if (JsonTryGetInt(e, "numFlags", nFlags))
        VNum.SetNumFlags(TKeyNum::UIntToNumFlags(uint32_t(nFlags)));
    return true;
}

// Only 1 to 3 are taken over as a key type. A missing type, or a value such as 0 or 4, gives a
// simple key, so no value outside that range is cast to the enum.
TKeyType ReadElementType(const TJSONValue& e)
{
    int32_t n = 0;
    return JsonTryGetInt(e, "type", n) && n >= 1 && n <= 3 ? TKeyType(n) : TKeyType::ktSimple;
}

// A row read with the columns in the list's order is data when its running number and creation time read
// as such (or are empty): the title row of a table whose titles are not recognised does not.
bool ReadsAsKeyRow(const FacTreeExchange::TCellsById& ACells)
{
    // Only receives the parsed time. What matters here is whether the cell reads as a time, not
    // which one it holds.
    TDateTime dt = 0;
    const QString& sCreated = ACells[uint8_t(KCol::fkciCreated)];
    return FacTreeExchange::IsCountCell(ACells[uint8_t(KCol::fkciIdx)]) &&
           (sCreated.trimmed().isEmpty() || TryFacCellDateTime(sCreated, dt));
}

} // namespace

// ---- table exchange ----

bool TFacility::ImportKeys(const QString& AFilename, const TKeyFormat* AFormat, TBTableImport& AImporter, bool AClear,
                           const TProgressProc& AProgress)
{
    // Declared outside the callbacks so that one name index serves all rows, including the
    // employees that earlier rows added. It is built at the first row with a usable number, so a
    // table without one does not cost a pass over the employees.
    std::unique_ptr<TEmpNameIndex> pIndex;
    return ImportFlatTable(
        *this, AFilename, AImporter, AClear, AProgress, LastKeyCol, FindFacKeyColumnId,
        ReadsAsKeyRow,
        [&] {
            // The clearing import works by mark and sweep: all keys are marked here, ApplyKeyRow
            // unmarks those the table names, and the last two callbacks remove the rest. With keys
            // A, B and C and a table naming B and D, B is kept and updated, D is added, and A and
            // C go. The sweep comes in two halves, database rows and memory, the same two that
            // RemoveKeysWithState runs.
            for (TFacKey* p : m_oKeys)
                SetStateBit(*p, DeletedBit, true);
        },
        [&](const std::vector<TCell>& ACells) {
            TKeyRow r;
            // The row is judged before anything in the facility is touched, so a rejected row
            // leaves no new employee behind.
            if (!ReadKeyRow(*this, AFormat, ACells, r))
                return false;
            if (!pIndex)
                pIndex = std::make_unique<TEmpNameIndex>(*this);
            ApplyKeyRow(*this, *pIndex, r);
            return true;
        },
        [&] { _RemoveKeysWithStateRows(DeletedBit); }, [&] { _RemoveKeysWithStateMemory(DeletedBit); });
}

bool TFacility::ImportKeysFromCsv(const QString& AFilename, const TKeyFormat* AFormat, bool AClear,
                                  const TProgressProc& AProgress)
{
    return ImportKeys(AFilename, AFormat, *NewCsvTableImport(), AClear, AProgress);
}

bool TFacility::ImportKeysFromMsExcel(const QString& AFilename, const TKeyFormat* AFormat, bool AClear,
                                      const TProgressProc& AProgress)
{
    TExcelTableImport xl;
    return ImportKeys(AFilename, AFormat, xl, AClear, AProgress);
}

bool TFacility::ImportKeysFromOoCalc(const QString& AFilename, const TKeyFormat* AFormat, bool AClear,
                                     const TProgressProc& AProgress)
{
    TOOCalcTableImport calc;
    return ImportKeys(AFilename, AFormat, calc, AClear, AProgress);
}

bool TFacility::ExportKeys(const QString& AFilename, TBTableExport& AExporter,
                           const std::vector<TFacKeyColumnId>& ACols, const TProgressProc& AProgress) const
{
    // Numbers are written in the format the document shows them in, while ImportKeys reads them in
    // the format its caller passes. For a file to read back, the two have to agree.
    const TKeyFormat* pFmt = g_pDbDocBase ? g_pDbDocBase->m_pKeyViewFmt : nullptr;
    return ExportFlatTable(*this, AFilename, AExporter, TMyTableId::mtiFacKeys, m_oKeys, ACols, AProgress,
                           [&](const TFacKey* p, KCol c, int nRow) {
                               const TEmployee* pEmp = p->m_pEmployee;
                               switch (c) {
                               case KCol::fkciIdx:
                                   AExporter.SetValue(int64_t(nRow));
                                   break;
                               case KCol::fkciNumber:
                                   AExporter.SetValue(p->m_rKeyNum.FormatNumDef(pFmt, QString()));
                                   break;
                               case KCol::fkciShort:
                                   AExporter.SetValue(FlagCellText(p->m_rKeyNum.IsShort()));
                                   break;
                               case KCol::fkciDual:
                                   AExporter.SetValue(FlagCellText(p->m_rKeyNum.IsDual()));
                                   break;
                               case KCol::fkciFunctional:
                                   AExporter.SetValue(FlagCellText(p->m_fFunctional));
                                   break;
                               case KCol::fkciType:
                                   AExporter.SetValue(FacKeyTypeText(p->m_nKeyType));
                                   break;
                               case KCol::fkciEmployee:
                                   // A key without a holder gives an empty cell. Reading such a
                                   // table back therefore takes the holder away from that key, as
                                   // the column is present.
                                   AExporter.SetValue(pEmp ? pEmp->GetFullName() : QString());
                                   break;
                               case KCol::fkciDepartment:
                                   AExporter.SetValue(pEmp ? PathOf(pEmp->m_pDepartment) : QString());
                                   break;
                               case KCol::fkciPhoto:
                                   AExporter.SetValue(pEmp ? pEmp->Photo() : QString());
                                   break;
                               case KCol::fkciCreated:
                                   AExporter.SetValue(FacDateTimeText(p->m_dtCreated));
                                   break;
                               case KCol::fkciAccessRight:
                                   AExporter.SetValue(p->m_pAccessRight ? p->m_pAccessRight->GetPath() : QString());
                                   break;
                               case KCol::fkciArIndividual:
                                   AExporter.SetValue(FlagCellText(p->m_fArIndividual));
                                   break;
                               case KCol::fkciDescription:
                                   AExporter.SetValue(p->Description());
                                   break;
                               default:
                                   AExporter.SetValue(QString());
                               }
                           });
}

bool TFacility::ExportKeysToCsv(const QString& AFilename, const std::vector<TFacKeyColumnId>& ACols,
                                const TProgressProc& AProgress) const
{
    return ExportKeys(AFilename, *NewCsvTableExport(), ACols, AProgress);
}

bool TFacility::ExportKeysToMsExcel(const QString& AFilename, bool AOldFormat,
                                    const std::vector<TFacKeyColumnId>& ACols, const TProgressProc& AProgress) const
{
    // These columns are handed over separately as text. Excel would otherwise take a cell of
    // digits such as 0012345 for a number and drop its leading zeros.
    const std::vector<KCol> aText = {KCol::fkciNumber, KCol::fkciEmployee,    KCol::fkciDepartment,
                                  KCol::fkciPhoto,  KCol::fkciAccessRight, KCol::fkciDescription};
    const auto xl = NewExcelTableExport(TMyTableId::mtiFacKeys, ColumnNumbers(ACols), ColumnNumbers(aText), AOldFormat);
    return ExportKeys(AFilename, *xl, ACols, AProgress);
}

bool TFacility::ExportKeysToOoCalc(const QString& AFilename, const std::vector<TFacKeyColumnId>& ACols,
                                   const TProgressProc& AProgress) const
{
    const auto calc = NewOOCalcTableExport(TMyTableId::mtiFacKeys, ColumnNumbers(ACols));
    return ExportKeys(AFilename, *calc, ACols, AProgress);
}

// ---- fragments ----

TJSONObject TFacility::ExportKeysToJson(bool AFlaggedOnly, int AStateBit) const
{
    return FacTreeExchange::FragmentObject(FacKeysFragmentName, "keys", _ExportKeysToJson(AFlaggedOnly, AStateBit),
                                           ListFragmentVersion);
}

TJSONArray TFacility::_ExportKeysToJson(bool AFlaggedOnly, int AStateBit) const
{
    TJSONArray arr = TJSONArray::array();
    for (const TFacKey* p : m_oKeys) {
        // AStateBit counts only when AFlaggedOnly is set; without it the whole list is written.
        if (AFlaggedOnly && !p->HasStateBit(AStateBit))
            continue;
        // Nine is the most members a key writes; one with neither holder nor access right has
        // seven.
        TJSONObject o = FacTreeExchange::ReservedObject(9);
        JsonAddStr(o, "key", p->m_rKeyNum.ToHexHL());
        JsonAddUInt(o, "numFlags", TKeyNum::NumFlagsToUInt(p->m_rKeyNum.GetNumFlags()));
        JsonAddInt(o, "type", int32_t(p->m_nKeyType));
        JsonAddDateTime(o, "createDate", p->m_dtCreated);
        JsonAddBool(o, "functional", p->m_fFunctional);
        // The holder goes out by name and the access right by path, not by database id, so the
        // fragment can be matched in another facility. When there is none the member is left out,
        // which _ImportKeysFromJson reads as null.
        if (p->m_pEmployee)
            JsonAddStr(o, "employee", p->m_pEmployee->GetFullName());
        JsonAddStr(o, "comment", p->Description());
        if (p->m_pAccessRight)
            JsonAddStr(o, "accessRight", p->m_pAccessRight->GetPath());
        JsonAddBool(o, "arIndividual", p->m_fArIndividual);
        arr.push_back(std::move(o));
    }
    return arr;
}

void TFacility::ImportKeysFromJson(const TJSONValue& AJson, int AInsertIdx)
{
    // JSON without a "keys" array is ignored without an error.
    if (!AJson.is_object() || !AJson.contains("keys") || !AJson["keys"].is_array())
        return;
    // The whole array is checked before the paste begins, so the selection and the keys are still
    // untouched at this point.
    RefuseFacJson(FacListJsonFault("keys", AJson["keys"]));
    PasteUndoable(*this, [&] {
        // The old selection is dropped first because each pasted key is selected in turn, which
        // leaves exactly the pasted keys selected.
        SetAllKeySelectFlag(false);
        _ImportKeysFromJson(AJson["keys"], AInsertIdx);
    });
}

void TFacility::_ImportKeysFromJson(const TJSONArray& AItems, int AInsertIdx)
{
    TUpdateGuard<TFacility> upd(*this);
    // One index is enough for all elements and needs no updating, since this import looks holders
    // up but does not create employees. A name that is not found leaves the key without a holder.
    TEmpNameIndex index(*this);
    for (const TJSONValue& e : AItems) {
        TKeyNum rNum;
        if (!ReadElementNum(e, rNum))
            continue;
        const TKeyType nType = ReadElementType(e);
        bool fFunctional = false, fArIndividual = false;
        JsonTryGetBool(e, "functional", fFunctional);
        JsonTryGetBool(e, "arIndividual", fArIndividual);
        TEmployee* pHolder = nullptr;
        QString s, sFirst, sLast, sSecond;
        if (JsonTryGetStr(e, "employee", s) && TEmployee::SplitFullName(s, sFirst, sLast, sSecond))
            pHolder = index.Find(sFirst, sLast, sSecond);
        QString sComment;
        JsonTryGetStr(e, "comment", sComment);
        TAccessRight* pAr = nullptr;
        if (JsonTryGetStr(e, "accessRight", s) && !FindAccessRightByPath(s, pAr))
            pAr = nullptr;
        TFacKey* p = GetKeyByNum(rNum, false);
        if (p) {
            MoveToPastePos(*this, m_oKeys, p, AInsertIdx, m_nKeySort != 0, TFacUFlag::facufKeyList);
            // Unlike a table row, an element sets all these properties: a member it lacks arrives
            // as false, null or empty and replaces the key's own value. The creation time is not
            // passed and stays.
            p->SetProperties(rNum, fFunctional, nType, pHolder, pAr, fArIndividual, sComment);
            SetStateBit(*p, DeletedBit, false);
        } else {
            TDateTime dtCreated = 0;
            JsonTryGetDateTime(e, "createDate", dtCreated);
            p = NewKey(rNum, fFunctional, nType, pHolder, pAr, fArIndividual, sComment, dtCreated, AInsertIdx);
            // Stepping on keeps new keys in the order of the fragment: three new keys pasted at 5
            // land at 5, 6 and 7. An index of -1 stands for no given position and must stay -1.
            if (AInsertIdx != -1)
                ++AInsertIdx;
        }
        p->SetSelected(true);
    }
}

void TFacility::ImportCtrKeysFromJson(const TJSONValue& AJson, int AInsertIdx)
{
    // The key list is nested here: the outer "keys" is an object, and the array of elements is the
    // "keys" member inside it.
    const TJSONValue* pKeys = JsonGetValue(AJson, "keys");
    if (!pKeys || !pKeys->is_object() || !pKeys->contains("keys") || !(*pKeys)["keys"].is_array())
        return;
    RefuseFacJson(KeysJsonFault((*pKeys)["keys"], &CtrKeyJsonFault));
    PasteUndoable(*this, [&] {
        TUpdateGuard<TFacility> upd(*this);
        for (const TJSONValue& e : (*pKeys)["keys"]) {
            TKeyNum rNum;
            if (!ReadElementNum(e, rNum))
                continue;
            uint8_t nKeyFlags = 0;
            JsonTryGetByte(e, "keyFlags", nKeyFlags);
            // The functional mark is the bit of value 2: keyFlags 3 gives a functional key,
            // keyFlags 1 does not.
            const bool fFunctional = (nKeyFlags & 2) != 0;
            const TKeyType nType = ReadElementType(e);
            TFacKey* p = GetKeyByNum(rNum, false);
            if (p) {
                // The number found may be only similar to the pasted one. When the pasted form is
                // shorter, the key's own longer number is kept so that no bytes are lost.
                if (rNum.GetLength() < p->m_rKeyNum.GetLength())
                    rNum = p->m_rKeyNum;
                // As a key fragment moves it, except that the index steps on below, as for a new key.
                if (AInsertIdx != -1 && m_nKeySort == 0) {
                    const int i = m_oKeys.IndexOf(p);
                    // Taking the key out from before the insert position shifts that position down
                    // by one. A key at 2 pasted at 5 moves to 4, and the step below makes the next
                    // position 5 again. A key at 7 moves to 5 and the next position is 6. A key at
                    // 4 is already in place and is not moved.
                    if (i < AInsertIdx)
                        --AInsertIdx;
                    if (i != AInsertIdx) {
                        m_oKeys.Move(i, AInsertIdx);
                        AddUpdateFlag(TFacUFlag::facufKeyList);
                    }
                }
                // Holder, access right, individual flag and description are passed back unchanged:
                // only number, functional mark and type are taken from the controller's list.
                p->SetProperties(rNum, fFunctional, nType, p->m_pEmployee, p->m_pAccessRight, p->m_fArIndividual,
                                 p->Description());
            } else {
                TDateTime dtCreated = 0;
                JsonTryGetDateTime(e, "createDate", dtCreated);
                p = NewKey(rNum, fFunctional, nType, nullptr, nullptr, false, QString(), dtCreated, AInsertIdx);
            }
            p->SetSelected(true);
            if (AInsertIdx != -1)
                ++AInsertIdx;
        }
    });
}
