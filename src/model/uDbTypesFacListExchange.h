#pragma once

// Steps that the table and fragment exchange of the flat lists share (employees and keys): reading the
// rows cell by cell in column order, the table import with its undo, the table export, the paste
// with its undo, and an index of employees by name for the lookups of large imports. Only the
// facility's exchange units include this.

#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesFacMemento.h"
#include "model/uDbTypesFacTreeExchange.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace FacListExchange {

using FacTreeExchange::DeletedBit;
using FacTreeExchange::ReportProgress;
using FacTreeExchange::SelectedBit;
using FacTreeExchange::TStopped;

template <class T> void SetStateBit(T& AItem, int ABit, bool AValue)
{
    AItem.m_nState = static_cast<uint8_t>(AValue ? AItem.m_nState | 1u << ABit : AItem.m_nState & ~(1u << ABit));
}

// One cell of a row: its column id and text.
using TCell = std::pair<uint8_t, QString>;

// The cells of a row by column id, as the tests of whether a row reads as data take them.
inline FacTreeExchange::TCellsById CellsById(const std::vector<TCell>& ACells, uint8_t ALastId)
{
    FacTreeExchange::TCellsById a(ALastId + 1);
    for (const auto& [id, s] : ACells)
        a[id] = s;
    return a;
}

// Every row from the current one: the cells of the mapped columns (ids 1 to ALastId) in column order.
// With columns taken by position (APositional), a row that does not read as data (AIsData) is left out
// and counted in VNotData.
template <class FRow, class FIsData>
void ForEachTableRow(TBTableImport& AImp, const std::vector<uint8_t>& AMap, uint8_t ALastId, bool APositional,
                     FIsData&& AIsData, int& VNotData, FRow&& ARow)
{
    std::vector<TCell> cells;
    do {
        cells.clear();
        for (size_t c = 0; c < AMap.size(); ++c) {
            const uint8_t id = AMap[c];
            if (id == 0 || id > ALastId)
                continue;
            AImp.m_nCol = int32_t(c);
            QString s;
            AImp.GetAsString(s);
            cells.emplace_back(id, std::move(s));
        }
        AImp.m_nCol = 0;
        if (APositional && !AIsData(CellsById(cells, ALastId)))
            ++VNotData;
        else
            ARow(cells);
    } while (AImp.NextRow());
}

// The table import of a flat list: the file is read first (nothing changes when it cannot be); then in
// one transaction, with AClear, every item is flagged, each row is applied (AApply(cells), false for a
// row that names no item; a file of none such is refused) and the
// flagged rows are deleted (ARemoveRows); after the commit the flagged items leave memory
// (ARemoveMemory). A failure or a stop puts memory back as it was; the transaction has been rolled back.
// When no title is recognised, only rows that read as data with the columns in the list's order
// (AIsData on the cells by id) are rows of the list.
template <class FFind, class FIsData, class FFlagAll, class FApply, class FRows, class FMemory>
bool ImportFlatTable(TFacility& AFac, const QString& AFilename, TBTableImport& AImp, bool AClear,
                     const TProgressProc& AProgress, uint8_t ALastId, FFind&& AFind, FIsData&& AIsData,
                     FFlagAll&& AFlagAll, FApply&& AApply, FRows&& ARemoveRows, FMemory&& ARemoveMemory)
{
    using FacTreeExchange::TFirstRow;
    TUpdateGuard<TFacility> upd(AFac);
    AImp.Load(AFilename);
    std::vector<uint8_t> map;
    QStringList first;
    std::vector<std::vector<TCell>> rows;
    const TFirstRow nFirst = FacTreeExchange::ReadColumnMap(AImp, ALastId, AFind, AIsData, map, first);
    if (nFirst == TFirstRow::frUnknown)
        FacTreeExchange::ThrowUnknownColumns(AFilename, first);
    int nNotData = 0;
    if (nFirst != TFirstRow::frNone)
        ForEachTableRow(AImp, map, ALastId, nFirst == TFirstRow::frData, AIsData, nNotData,
                        [&](const std::vector<TCell>& ACells) { rows.push_back(ACells); });
    // A file without a row that says anything changes nothing (with AClear it would empty the list).
    const auto fnSays = [](const std::vector<TCell>& ACells) {
        return std::any_of(ACells.begin(), ACells.end(), [](const TCell& c) { return !c.second.trimmed().isEmpty(); });
    };
    if (std::none_of(rows.begin(), rows.end(), fnSays)) {
        if (nNotData > 0)
            FacTreeExchange::ThrowNoDataRow(AFilename);
        throw Exception(LoadResString("Bad file format."));
    }
    TFacMemento memo(AFac);
    try {
        AFac.InTransaction([&] {
            if (AClear)
                AFlagAll();
            size_t nApplied = 0;
            for (size_t i = 0; i < rows.size(); ++i) {
                ReportProgress(AProgress, &AFac, int64_t(i), int64_t(rows.size()));
                nApplied += AApply(rows[i]) ? 1 : 0;
            }
            // Rows that name no item (no name, no readable key number) are no list: with AClear they
            // would empty it. Raised inside the transaction, so that it is rolled back.
            if (nApplied == 0)
                throw Exception(LoadResString("Bad file format."));
            if (AClear)
                ARemoveRows();
        });
    } catch (const TStopped&) {
        memo.Restore();
        return false;
    } catch (...) {
        memo.Restore();
        throw;
    }
    if (AClear)
        ARemoveMemory();
    return true;
}

// The table export of a flat list: one row per item in list order (ACell(item, column id, row number
// from 1) writes one cell). False, the output discarded, when stopped.
template <class T, class TColId, class FCell>
bool ExportFlatTable(const TFacility& AFac, const QString& AFilename, TBTableExport& AExp, TMyTableId ATable,
                     const TFacOwnList<T>& AList, const std::vector<TColId>& ACols, const TProgressProc& AProgress,
                     FCell&& ACell)
{
    return FacTreeExchange::ExportTableRows(
        AFac, AFilename, AExp, ATable, ACols, AList.Count(), AProgress,
        [&](auto&& ARow) {
            for (const T* p : AList)
                ARow(p);
        },
        ACell);
}

// A paste: a document and facility update and one transaction around APaste; a failure puts memory
// back as it was.
template <class FPaste> void PasteUndoable(TFacility& AFac, FPaste&& APaste)
{
    TDocUpdateGuard docUpd;
    TUpdateGuard<TFacility> upd(AFac);
    TFacMemento memo(AFac);
    try {
        AFac.InTransaction(APaste);
    } catch (...) {
        memo.Restore();
        throw;
    }
}

// Moves AIndex's item of AList to the paste position VIdx (unless -1 or the list is sorted), as a
// paste does with an item it found: the position first steps back when the item stands before it.
template <class T>
void MoveToPastePos(TFacility& AFac, TFacOwnList<T>& AList, T* AItem, int& VIdx, bool ASorted, TFacUFlag AListFlag)
{
    if (VIdx == -1 || ASorted)
        return;
    const int i = AList.IndexOf(AItem);
    if (i < VIdx)
        --VIdx;
    if (i != VIdx) {
        AList.Move(i, VIdx);
        AFac.AddUpdateFlag(AListFlag);
    }
    ++VIdx;
}

// The employees by their three names, ASCII case ignored: the first employee of each name in list
// order. Imports keep it up to date as they add employees.
class TEmpNameIndex
{
public:
    explicit TEmpNameIndex(const TFacility& AFac)
    {
        m_oMap.reserve(AFac.m_oEmps.Count());
        for (TEmployee* p : AFac.m_oEmps)
            m_oMap.insert(Key(p->FirstName(), p->LastName(), p->SecondName()), p);
    }
    TEmployee* Find(const QString& AFirstName, const QString& ALastName, const QString& ASecondName) const
    {
        return m_oMap.value(Key(AFirstName, ALastName, ASecondName));
    }
    void Added(TEmployee* AEmp)
    {
        const QString k = Key(AEmp->FirstName(), AEmp->LastName(), AEmp->SecondName());
        if (!m_oMap.contains(k))
            m_oMap.insert(k, AEmp);
    }

private:
    static QString Lower(const QString& s)
    {
        QString r = s;
        for (QChar& c : r)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        return r;
    }
    static QString Key(const QString& a, const QString& b, const QString& c)
    {
        return Lower(a) + QChar(0x1F) + Lower(b) + QChar(0x1F) + Lower(c);
    }
    QHash<QString, TEmployee*> m_oMap;
};

} // namespace FacListExchange
