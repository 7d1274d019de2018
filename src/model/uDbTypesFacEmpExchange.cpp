// The facility's employee list as a table (CSV, Excel, Calc) and as a JSON fragment. Employees are
// merged by their three names; posts and departments named by the data are created, access rights
// never.

#include "foundation/uAppEnv.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesFacCells.h"
#include "model/uDbTypesFacListExchange.h"
#include "model/uDbTypesTableFiles.h"

#include <algorithm>
#include <iterator>

using namespace FacListExchange;
using ECol = TFacEmpColumnId;

namespace {

// Moves the employee list between the facility and two outside forms, table rows and JSON
// elements. Both ways in fill a TEmpValues with the values read and the columns present, and
// MergeEmployee turns that into a new or updated employee. The tables share one import and one
// export routine, and the format-specific methods only supply the reader or writer. A clearing
// import marks the employees with DeletedBit, the merge takes the mark off those it meets, and the
// still marked ones are removed afterwards. One TEmpNameIndex serves a whole import, so repeated
// names within the input meet the same employee.
constexpr uint8_t LastEmpCol = uint8_t(ECol::feciDescription);

QString PathOf(const TAccessRight* p)
{
    // Null gives empty text, so an employee without an access right exports an empty cell.
    return p ? p->GetPath() : QString();
}

// One row or element: the values read, and which columns were present.
struct TEmpValues
{
    QString m_sFirstName, m_sLastName, m_sSecondName;
    TDateTime m_dtBirthDate = 0;
    QString m_sPost, m_sDepartment;
    // Points at a right the facility already has. Null means no right, and m_aPresent decides
    // whether that null clears the employee's right or is ignored.
    TAccessRight* m_pAccessRight = nullptr;
    bool m_fArIndividual = false;
    QString m_sPhone, m_sEMail, m_sPhoto, m_sDescription;
    // Indexed by column id, hence one slot more than the last id. It separates "no such column"
    // from "the cell was empty", which the values alone cannot show.
    bool m_aPresent[LastEmpCol + 1] = {};

    // One filled name is enough. With all three empty there is nothing to match by, and both
    // importers skip the entry.
    bool HasName() const { return !m_sFirstName.isEmpty() || !m_sLastName.isEmpty() || !m_sSecondName.isEmpty(); }
    bool Present(ECol ACol) const { return m_aPresent[uint8_t(ACol)]; }
};

// Applies the cells in the order given, so a later cell overwrites an earlier one for the same
// field. For example, a last name cell that follows a full name cell replaces the last name split
// from it.
TEmpValues ReadEmpRow(const TFacility& AFac, const std::vector<TCell>& ACells)
{
    TEmpValues v;
    for (const auto& [id, s] : ACells) {
        bool fPresent = true;
        switch (ECol(id)) {
        case ECol::feciLastName:
            v.m_sLastName = s;
            break;
        case ECol::feciFirstName:
            v.m_sFirstName = s;
            break;
        case ECol::feciSecondName:
            v.m_sSecondName = s;
            break;
        case ECol::feciFullName:
            TEmployee::SplitFullName(s, v.m_sFirstName, v.m_sLastName, v.m_sSecondName);
            break;
        case ECol::feciBirthDate:
            // A date that cannot be read counts as an absent column, so a typing error in the
            // table does not wipe the birth date of an existing employee.
            fPresent = TryFacCellDate(s, v.m_dtBirthDate);
            break;
        case ECol::feciPost:
            v.m_sPost = s;
            break;
        case ECol::feciDepartment:
            v.m_sDepartment = s;
            break;
        case ECol::feciPhone:
            v.m_sPhone = s;
            break;
        case ECol::feciEMail:
            v.m_sEMail = s;
            break;
        case ECol::feciPhoto:
            v.m_sPhoto = s;
            break;
        case ECol::feciAccessRight:
            // A path that matches no right also counts as absent: an existing employee keeps the
            // present right and a new one gets none. The pointer is reset so that nothing from the
            // failed search is carried on.
            fPresent = AFac.FindAccessRightByPath(s, v.m_pAccessRight);
            if (!fPresent)
                v.m_pAccessRight = nullptr;
            break;
        case ECol::feciArIndividual:
            v.m_fArIndividual = FlagCellSet(s);
            break;
        case ECol::feciDescription:
            v.m_sDescription = s;
            break;
        // The running number and the key count end here. They are written by the export, but they
        // follow from the list and the keys, so an import does not take them over.
        default:
            fPresent = false;
        }
        // Ids without a case above never reach the array, so an unexpected id cannot write past
        // its end. This needs feciDescription to stay the highest of the handled ids.
        if (fPresent)
            v.m_aPresent[id] = true;
    }
    return v;
}

// Adds the employee, or updates the one of the same names: an absent column keeps the employee's
// value, a present one (also an empty cell) replaces it. Returns the employee and whether it is new.
std::pair<TEmployee*, bool> MergeEmployee(TFacility& AFac, TEmpNameIndex& AIndex, const TEmpValues& v)
{
    // Post and department are resolved before the employee is looked up, so they are created for
    // new and known employees alike. A present but empty cell gives null, which on an update
    // clears the field, while an absent column also gives null but is passed over by Pick below.
    TPost* pPost = v.Present(ECol::feciPost) && !v.m_sPost.isEmpty() ? AFac.GetPostByTitle(v.m_sPost, true) : nullptr;
    TDepartment* pDep = v.Present(ECol::feciDepartment) && !v.m_sDepartment.isEmpty()
                            ? AFac.GetDepartmentByPath(v.m_sDepartment, true)
                            : nullptr;
    TEmployee* p = AIndex.Find(v.m_sFirstName, v.m_sLastName, v.m_sSecondName);
    if (!p) {
        p = AFac.NewEmployee(v.m_sFirstName, v.m_sLastName, v.m_sSecondName, v.m_dtBirthDate, pPost, pDep,
                             v.m_pAccessRight, v.m_fArIndividual, v.m_sPhone, v.m_sEMail, v.m_sPhoto, v.m_sDescription);
        // Without this a second row with the same names would add a second employee. With it, two
        // rows for one new person with phones 111 and 222 give one employee: the first row creates
        // it, the second finds it and sets the phone to 222.
        AIndex.Added(p);
        return {p, true};
    }
    // The employee is named by the input, so a clearing import must not remove it. Outside such an
    // import this changes nothing for an unmarked employee.
    SetStateBit(*p, DeletedBit, false);
    // The lambda returns by value, so SetProperties receives copies and not references into the
    // employee it is changing. Both arguments must have the same type for the choice to compile as
    // meant.
    const auto Pick = [&](ECol ACol, const auto& ARow, const auto& AOwn) { return v.Present(ACol) ? ARow : AOwn; };
    // All properties are handed over in one call, the kept ones as their current values. A new
    // employee property that a table can carry needs its own Pick here, or rows without that
    // column would lose it.
    p->SetProperties(
        v.m_sFirstName, v.m_sLastName, v.m_sSecondName, Pick(ECol::feciBirthDate, v.m_dtBirthDate, p->m_dtBirthDate),
        Pick(ECol::feciPost, pPost, p->m_pPost), Pick(ECol::feciDepartment, pDep, p->m_pDepartment),
        Pick(ECol::feciAccessRight, v.m_pAccessRight, p->m_pAccessRight),
        Pick(ECol::feciArIndividual, v.m_fArIndividual, p->m_fArIndividual),
        Pick(ECol::feciPhone, v.m_sPhone, p->PhoneNumber()), Pick(ECol::feciEMail, v.m_sEMail, p->EMail()),
        Pick(ECol::feciPhoto, v.m_sPhoto, p->Photo()), Pick(ECol::feciDescription, v.m_sDescription, p->Description()));
    return {p, false};
}

// A fragment element: every member counts as present, so a missing one clears its field.
TEmpValues ReadEmpElement(const TFacility& AFac, const TJSONValue& e)
{
    TEmpValues v;
    // Unlike a table row, an element without "phoneNumber" therefore empties the phone of an
    // existing employee: the field keeps its empty default and is written as present. The export
    // relies on this when it leaves out empty values.
    std::fill(std::begin(v.m_aPresent), std::end(v.m_aPresent), true);
    JsonTryGetStr(e, "firstName", v.m_sFirstName);
    JsonTryGetStr(e, "lastName", v.m_sLastName);
    JsonTryGetStr(e, "secondName", v.m_sSecondName);
    JsonTryGetDateTime(e, "birthDate", v.m_dtBirthDate);
    JsonTryGetStr(e, "post", v.m_sPost);
    JsonTryGetStr(e, "department", v.m_sDepartment);
    QString sAr;
    // An unknown path ends as null while the column stays present, so an existing employee loses
    // the right. A table row with the same unknown path would leave it alone.
    if (JsonTryGetStr(e, "accessRight", sAr) && !sAr.isEmpty() && !AFac.FindAccessRightByPath(sAr, v.m_pAccessRight))
        v.m_pAccessRight = nullptr;
    JsonTryGetBool(e, "arIndividual", v.m_fArIndividual);
    JsonTryGetStr(e, "phoneNumber", v.m_sPhone);
    JsonTryGetStr(e, "email", v.m_sEMail);
    JsonTryGetStr(e, "photo", v.m_sPhoto);
    JsonTryGetStr(e, "comment", v.m_sDescription);
    return v;
}

// A row read with the columns in the list's order is data when its running number, birth date and key
// count read as such (or are empty): the title row of a table whose titles are not recognised does not.
bool ReadsAsEmpRow(const FacTreeExchange::TCellsById& ACells)
{
    // Receives the parsed date only because the call needs a target; the answer alone matters.
    TDateTime dt = 0;
    const QString& sBirth = ACells[uint8_t(ECol::feciBirthDate)];
    return FacTreeExchange::IsCountCell(ACells[uint8_t(ECol::feciIdx)]) &&
           FacTreeExchange::IsCountCell(ACells[uint8_t(ECol::feciKeys)]) &&
           (sBirth.trimmed().isEmpty() || TryFacCellDate(sBirth, dt));
}

} // namespace

// ---- table exchange ----

bool TFacility::ImportEmployees(const QString& AFilename, TBTableImport& AImporter, bool AClear,
                                const TProgressProc& AProgress)
{
    // Built at the first row that has a name and kept outside the row callback so that it lasts
    // for the whole import. A table without usable rows never pays for it.
    std::unique_ptr<TEmpNameIndex> pIndex;
    // The callbacks after the row check are, in order, marking everyone, reading one row, removing
    // the marked database rows and removing the marked employees from memory. The last two must
    // keep this order, because the row removal finds its record ids through the employees still in
    // the list.
    return ImportFlatTable(
        *this, AFilename, AImporter, AClear, AProgress, LastEmpCol, FindFacEmpColumnId, ReadsAsEmpRow,
        [&] {
            for (TEmployee* p : m_oEmps)
                SetStateBit(*p, DeletedBit, true);
        },
        [&](const std::vector<TCell>& ACells) {
            const TEmpValues v = ReadEmpRow(*this, ACells);
            // Tested before the merge, so a nameless row does not create the post or department it
            // mentions.
            if (!v.HasName())
                return false;
            if (!pIndex)
                pIndex = std::make_unique<TEmpNameIndex>(*this);
            MergeEmployee(*this, *pIndex, v);
            return true;
        },
        [&] { _RemoveEmployeesWithStateRows(DeletedBit); }, [&] { _RemoveEmployeesWithStateMemory(DeletedBit); });
}

bool TFacility::ImportEmployeesFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    // The temporary returned by the factory lasts until the end of this full expression, so the
    // importer stays alive during the whole call.
    return ImportEmployees(AFilename, *NewCsvTableImport(), AClear, AProgress);
}

bool TFacility::ImportEmployeesFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TExcelTableImport xl;
    return ImportEmployees(AFilename, xl, AClear, AProgress);
}

bool TFacility::ImportEmployeesFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TOOCalcTableImport calc;
    return ImportEmployees(AFilename, calc, AClear, AProgress);
}

bool TFacility::ExportEmployees(const QString& AFilename, TBTableExport& AExporter,
                                const std::vector<TFacEmpColumnId>& ACols, const TProgressProc& AProgress) const
{
    // The callback writes one cell per call. Each column sets exactly one value, and an id without
    // a case gets an empty text.
    return ExportFlatTable(*this, AFilename, AExporter, TMyTableId::mtiFacEmps, m_oEmps, ACols, AProgress,
                           [&](const TEmployee* p, ECol c, int nRow) {
                               switch (c) {
                               case ECol::feciIdx:
                                   // Taken from the position in this export and not stored with
                                   // the employee, so it changes when the list is reordered.
                                   AExporter.SetValue(int64_t(nRow));
                                   break;
                               case ECol::feciLastName:
                                   AExporter.SetValue(p->LastName());
                                   break;
                               case ECol::feciFirstName:
                                   AExporter.SetValue(p->FirstName());
                                   break;
                               case ECol::feciSecondName:
                                   AExporter.SetValue(p->SecondName());
                                   break;
                               case ECol::feciFullName:
                                   AExporter.SetValue(p->GetFullName());
                                   break;
                               case ECol::feciBirthDate:
                                   AExporter.SetValue(FacDateText(p->m_dtBirthDate));
                                   break;
                               case ECol::feciPost:
                                   // A post is named by its title and a department by its path,
                                   // which is how ReadEmpRow and MergeEmployee look them up again.
                                   AExporter.SetValue(p->m_pPost ? p->m_pPost->m_sTitle : QString());
                                   break;
                               case ECol::feciDepartment:
                                   AExporter.SetValue(PathOf(p->m_pDepartment));
                                   break;
                               case ECol::feciPhone:
                                   AExporter.SetValue(p->PhoneNumber());
                                   break;
                               case ECol::feciEMail:
                                   AExporter.SetValue(p->EMail());
                                   break;
                               case ECol::feciPhoto:
                                   AExporter.SetValue(p->Photo());
                                   break;
                               case ECol::feciKeys:
                                   AExporter.SetValue(int64_t(p->m_aKeys.size()));
                                   break;
                               case ECol::feciAccessRight:
                                   AExporter.SetValue(PathOf(p->m_pAccessRight));
                                   break;
                               case ECol::feciArIndividual:
                                   // The counterpart of FlagCellSet in ReadEmpRow; the two must
                                   // agree on the text for a set flag.
                                   AExporter.SetValue(FlagCellText(p->m_fArIndividual));
                                   break;
                               case ECol::feciDescription:
                                   AExporter.SetValue(p->Description());
                                   break;
                               default:
                                   AExporter.SetValue(QString());
                               }
                           });
}

bool TFacility::ExportEmployeesToCsv(const QString& AFilename, const std::vector<TFacEmpColumnId>& ACols,
                                     const TProgressProc& AProgress) const
{
    return ExportEmployees(AFilename, *NewCsvTableExport(), ACols, AProgress);
}

bool TFacility::ExportEmployeesToMsExcel(const QString& AFilename, bool AOldFormat,
                                         const std::vector<TFacEmpColumnId>& ACols,
                                         const TProgressProc& AProgress) const
{
    // The columns to be treated as text, since Excel would otherwise turn a phone such as 0123
    // into the number 123. The running number, birth date, key count and individual flag are left
    // out. The list is fixed and may name columns that ACols does not contain.
    const std::vector<ECol> aText = {ECol::feciLastName, ECol::feciFirstName,   ECol::feciSecondName, ECol::feciFullName,
                                  ECol::feciPost,     ECol::feciDepartment,  ECol::feciPhone,      ECol::feciEMail,
                                  ECol::feciPhoto,    ECol::feciAccessRight, ECol::feciDescription};
    const auto xl = NewExcelTableExport(TMyTableId::mtiFacEmps, ColumnNumbers(ACols), ColumnNumbers(aText), AOldFormat);
    return ExportEmployees(AFilename, *xl, ACols, AProgress);
}

bool TFacility::ExportEmployeesToOoCalc(const QString& AFilename, const std::vector<TFacEmpColumnId>& ACols,
                                        const TProgressProc& AProgress) const
{
    const auto calc = NewOOCalcTableExport(TMyTableId::mtiFacEmps, ColumnNumbers(ACols));
    return ExportEmployees(AFilename, *calc, ACols, AProgress);
}

// ---- fragments ----

TJSONObject TFacility::ExportEmployeesToJson(bool AFlaggedOnly, int AStateBit) const
{
    return FacTreeExchange::FragmentObject(EmployeesFragmentName, "employees",
                                           _ExportEmployeesToJson(AFlaggedOnly, AStateBit), ListFragmentVersion);
}

TJSONArray TFacility::_ExportEmployeesToJson(bool AFlaggedOnly, int AStateBit) const
{
    // Created as an array from the start, so an empty list is written as [] and not as null, which
    // the importers would not accept as a list.
    TJSONArray arr = TJSONArray::array();
    for (const TEmployee* p : m_oEmps) {
        // AStateBit matters only together with AFlaggedOnly; the facility file passes false and 0
        // to get everyone.
        if (AFlaggedOnly && !p->HasStateBit(AStateBit))
            continue;
        // Twelve is the most an employee can fill: three names, birth date, post, department, four
        // texts, access right and the individual flag.
        TJSONObject o = FacTreeExchange::ReservedObject(12);
        JsonAddStr(o, "firstName", p->FirstName());
        JsonAddStr(o, "lastName", p->LastName());
        JsonAddStr(o, "secondName", p->SecondName());
        JsonAddDateTime(o, "birthDate", p->m_dtBirthDate);
        if (p->m_pPost)
            JsonAddStr(o, "post", p->m_pPost->m_sTitle);
        if (p->m_pDepartment)
            JsonAddStr(o, "department", p->m_pDepartment->GetPath());
        // Holds addresses and no copies, so the accessors must return references to the employee's
        // own strings.
        const std::pair<const char*, const QString*> aTexts[] = {{"phoneNumber", &p->PhoneNumber()},
                                                                 {"email", &p->EMail()},
                                                                 {"photo", &p->Photo()},
                                                                 {"comment", &p->Description()}};
        for (const auto& [pName, pText] : aTexts)
            if (!pText->isEmpty())
                JsonAddStr(o, pName, *pText);
        if (p->m_pAccessRight)
            JsonAddStr(o, "accessRight", p->m_pAccessRight->GetPath());
        JsonAddBool(o, "arIndividual", p->m_fArIndividual);
        arr.push_back(std::move(o));
    }
    return arr;
}

void TFacility::ImportEmployeesFromJson(const TJSONValue& AJson, int AInsertIdx)
{
    // A document of another shape is ignored without an error. One with an employees array goes on
    // to the fault check.
    if (!AJson.is_object() || !AJson.contains("employees") || !AJson["employees"].is_array())
        return;
    // Checked before the undoable step starts, so a refused fragment leaves both the list and the
    // selection as they were.
    RefuseFacJson(FacListJsonFault("employees", AJson["employees"]));
    PasteUndoable(*this, [&] {
        // Together with the selection set for each merged employee, this leaves exactly the pasted
        // ones selected.
        SetAllEmpSelectFlag(false);
        _ImportEmployeesFromJson(AJson["employees"], AInsertIdx);
    });
}

void TFacility::_ImportEmployeesFromJson(const TJSONArray& AItems, int AInsertIdx)
{
    TUpdateGuard<TFacility> upd(*this);
    // Built once, before the loop, from the employees already there; MergeEmployee keeps it up to
    // date with those it adds.
    TEmpNameIndex index(*this);
    for (const TJSONValue& e : AItems) {
        if (!e.is_object())
            continue;
        const TEmpValues v = ReadEmpElement(*this, e);
        // Skipped before the merge, so a nameless element creates no post or department.
        if (!v.HasName())
            continue;
        const auto [p, fNew] = MergeEmployee(*this, index, v);
        if (fNew) {
            if (AInsertIdx != -1)
                ++AInsertIdx;
        } else {
            MoveToPastePos(*this, m_oEmps, p, AInsertIdx, m_nEmpSort != 0, TFacUFlag::facufEmpList);
        }
        p->SetSelected(true);
    }
}
