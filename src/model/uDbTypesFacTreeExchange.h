#pragma once

// Steps that the table and fragment exchange of the tree lists share (areas, departments, and in
// time access rights): reading the title row, walking a path, logging what an import changes in
// memory so that a rolled-back import can put memory back, and removing flagged nodes database
// first. Only the facility's exchange units include this.

#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uTableExport.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesFacExchange.h"
#include "model/uDbTypesFacTreeNode.h"
#include "model/uDbTypesFacTreePath.h"
#include "model/uDbTypesFacility.h"
#include "model/uFacJsonCheck.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace FacTreeExchange {

// State bits of every tree node.
constexpr int SelectedBit = 0;
constexpr int DeletedBit = 1;

// Raised inside an import's transaction when its progress callback stops it.
struct TStopped
{
};

inline void ReportProgress(const TProgressProc& AProgress, const void* AObject, int64_t ACurrent, int64_t ATotal)
{
    if (AProgress && !AProgress(AObject, ACurrent, ATotal))
        throw TStopped();
}

// How ReadColumnMap took a table's first row.
enum class TFirstRow : uint8_t
{
    frNone,    // no cell, or nothing but a title row: no row to import
    frTitles,  // it names columns of the list; the reader stands on the next row
    frData,    // it names none but reads as a row of the list with the columns in the list's order,
               // which the file's columns are then taken to be; the reader stands on it
    frUnknown, // it names none and does not read as data in that order either: the titles of columns the
               // list does not know, so no cell of the file can be placed
};

// The cells of a row by column id (index 0 unused, ids past the file's columns empty), as the lists'
// tests of whether a row reads as data take them.
using TCellsById = QStringList;

// Step 4 of a table import: the column ids of the first row when it names any column, else ids 1 to
// ALastId for the file's columns when the first row reads as data in that order (AIsData on its cells
// by id). VFirst receives the first row's cells in file order.
template <class FFind, class FIsData>
TFirstRow ReadColumnMap(TBTableImport& AImp, uint8_t ALastId, FFind&& AFind, FIsData&& AIsData,
                        std::vector<uint8_t>& VMap, QStringList& VFirst)
{
    VMap.clear();
    VFirst.clear();
    if (AImp.m_nColCount <= 0)
        return TFirstRow::frNone;
    bool fTitle = false;
    for (int c = 0; c < AImp.m_nColCount; ++c) {
        QString s;
        AImp.m_nCol = c;
        AImp.GetAsString(s);
        const uint8_t n = uint8_t(AFind(s));
        fTitle = fTitle || n != 0;
        VMap.push_back(n);
        VFirst.push_back(s);
    }
    AImp.m_nCol = 0;
    if (fTitle)
        return AImp.NextRow() ? TFirstRow::frTitles : TFirstRow::frNone;
    VMap.clear();
    TCellsById cells(ALastId + 1);
    for (int c = 0; c < AImp.m_nColCount && c < ALastId; ++c) {
        VMap.push_back(uint8_t(c + 1));
        cells[c + 1] = VFirst[c];
    }
    return AIsData(cells) ? TFirstRow::frData : TFirstRow::frUnknown;
}

// A count column's cell reads as data when it is empty or a whole number that is not negative.
inline bool IsCountCell(const QString& ACell)
{
    const QString s = ACell.trimmed();
    bool fOk = s.isEmpty();
    if (!fOk)
        s.toULongLong(&fOk);
    if (!fOk)
        QLocale().toULongLong(s, &fOk);
    return fOk;
}

// The refusal of a file whose first row is neither titles of the list nor data in its column order.
[[noreturn]] inline void ThrowUnknownColumns(const QString& AFilename, const QStringList& AFirst)
{
    QStringList a;
    for (const QString& s : AFirst) {
        if (a.size() == 8) {
            a << QStringLiteral("...");
            break;
        }
        a << QStringLiteral("\"%1\"").arg(s.size() > 40 ? s.left(40) + QStringLiteral("...") : s);
    }
    throw Exception(QStringLiteral("The file \"%1\" is not read: its first row (%2) names no column of this list, "
                                   "and it is no row of the list with the columns in the list's order either.")
                        .arg(AFilename, a.join(QStringLiteral(", "))));
}

// The refusal of a file whose columns were taken in the list's order when none of its rows reads as a
// row of the list in that order.
[[noreturn]] inline void ThrowNoDataRow(const QString& AFilename)
{
    throw Exception(QStringLiteral("The file \"%1\" is not read: it has no title row that names a column of "
                                   "this list, and none of its rows reads as a row of the list with the columns "
                                   "in the list's order.")
                        .arg(AFilename));
}

// The cells of one row by column id (index 0 unused); m_aRead tells which were read.
struct TTableRow
{
    QStringList m_aCells;
    std::vector<bool> m_aRead;
    bool Has(uint8_t AId) const { return AId < m_aRead.size() && m_aRead[AId]; }
    const QString& Cell(uint8_t AId) const { return m_aCells[AId]; }
};

// Reads every row from the current one: the used cells of the mapped columns left to right; a row
// whose identifying cell (AIdCol) is empty is skipped. AUsed tells which column ids the list reads;
// with columns taken by position (APositional), a row that does not read as data (AIsData on all its
// cells by id) is skipped as well, and counted in VNotData.
template <class FUsed, class FIsData>
std::vector<TTableRow> ReadRows(TBTableImport& AImp, const std::vector<uint8_t>& AMap, uint8_t ALastId, uint8_t AIdCol,
                                FUsed&& AUsed, bool APositional, FIsData&& AIsData, int& VNotData)
{
    std::vector<TTableRow> rows;
    do {
        TTableRow r;
        r.m_aCells.resize(ALastId + 1);
        r.m_aRead.assign(size_t(ALastId) + 1, false);
        for (size_t c = 0; c < AMap.size(); ++c) {
            const uint8_t id = AMap[c];
            if (id == 0 || id > ALastId || (!APositional && !AUsed(id)))
                continue;
            AImp.m_nCol = int32_t(c);
            QString s;
            AImp.GetAsString(s);
            r.m_aCells[id] = s;
            r.m_aRead[id] = AUsed(id);
            if (id == AIdCol && s.isEmpty())
                break;
        }
        AImp.m_nCol = 0;
        if (!r.Has(AIdCol) || r.Cell(AIdCol).isEmpty())
            continue;
        if (APositional && !AIsData(r.m_aCells))
            ++VNotData;
        else
            rows.push_back(std::move(r));
    } while (AImp.NextRow());
    return rows;
}

// What an import changed in the memory of one tree, so that after a rolled-back transaction memory
// can be put back: nodes created, nodes moved within their list, fields set, and every node's state
// bits. Nodes are never deleted while a log is open (removals apply memory after the commit).
template <class TNode> class TTreeEditLog
{
public:
    TTreeEditLog(TFacility& AFac, QHash<int64_t, TNode*>* AMap) : m_oFac(AFac), m_pMap(AMap)
    {
        TNode::EnumAll(TFacNodeTraits<TNode>::Top(AFac), [&](TNode* p) {
            m_aStates.push_back({p, p->m_nState});
            return true;
        });
    }

    void Created(TNode* ANode) { m_aCreated.push_back(ANode); }
    // Before a move within the node's own list.
    void Moving(TNode* ANode) { m_aMoves.push_back({ANode, OwnerListOf(*ANode).IndexOf(ANode)}); }
    // Before a setter changes the node's description, collapsed state or access right.
    void Touch(TNode* ANode)
    {
        if (m_oSaved.contains(ANode))
            return;
        TSaved s{ANode->m_sDescription, ANode->m_fCollapsed, nullptr};
        if constexpr (std::is_same_v<TNode, TDepartment>)
            s.m_pAccessRight = ANode->m_pAccessRight;
        m_oSaved.insert(ANode, s);
    }

    // Puts memory back as it was when the log was opened; the database has been rolled back already.
    void Restore()
    {
        // Fields first: nodes the import created may have been touched too, and they go next.
        for (auto it = m_oSaved.begin(); it != m_oSaved.end(); ++it) {
            TNode* p = it.key();
            p->m_sDescription = it->m_sDescription;
            p->m_fCollapsed = it->m_fCollapsed;
            if constexpr (std::is_same_v<TNode, TDepartment>)
                p->m_pAccessRight = it->m_pAccessRight;
        }
        const QSet<TNode*> created(m_aCreated.begin(), m_aCreated.end());
        for (auto it = m_aCreated.rbegin(); it != m_aCreated.rend(); ++it) {
            TNode* p = *it;
            if (m_pMap && p->m_nDbRecId)
                m_pMap->remove(p->m_nDbRecId);
            TFacOwnList<TNode>& list = OwnerListOf(*p);
            list.Delete(list.IndexOf(p));
        }
        for (auto it = m_aMoves.rbegin(); it != m_aMoves.rend(); ++it) {
            if (created.contains(it->m_pNode))
                continue;
            TFacOwnList<TNode>& list = OwnerListOf(*it->m_pNode);
            list.Move(list.IndexOf(it->m_pNode), std::min(it->m_nIdx, list.Count() - 1));
        }
        for (const auto& s : m_aStates)
            s.m_pNode->m_nState = s.m_nState;
        m_oFac.AddUpdateFlag(TFacNodeTraits<TNode>::ListFlag);
        TFacNodeTraits<TNode>::Resort(m_oFac);
    }

private:
    struct TSaved
    {
        QString m_sDescription;
        bool m_fCollapsed;
        TAccessRight* m_pAccessRight;
    };
    struct TMove
    {
        TNode* m_pNode;
        int m_nIdx;
    };
    struct TState
    {
        TNode* m_pNode;
        uint8_t m_nState;
    };

    TFacility& m_oFac;
    QHash<int64_t, TNode*>* m_pMap;
    std::vector<TNode*> m_aCreated;
    std::vector<TMove> m_aMoves;
    QHash<TNode*, TSaved> m_oSaved;
    std::vector<TState> m_aStates;
};

// The topmost nodes with the state bit (their subtrees go with them), in pre-order.
template <class TNode> std::vector<TNode*> TopmostWithBit(const TFacOwnList<TNode>& AList, int ABit)
{
    std::vector<TNode*> a;
    for (TNode* p : AList) {
        if (p->HasStateBit(ABit))
            a.push_back(p);
        else {
            const std::vector<TNode*> sub = TopmostWithBit(TNode::ChildrenOf(p), ABit);
            a.insert(a.end(), sub.begin(), sub.end());
        }
    }
    return a;
}

template <class TNode> bool InSubtreeOf(const TNode* ANode, const TNode* ARoot)
{
    return ANode && (ANode == ARoot || ANode->IsChildOf(ARoot));
}

// A removal in one call (TRemoval: IsEmpty, WriteDb, ApplyMemory): the rows in a transaction of their
// own (nested in the caller's), then memory once it committed.
template <class TRemoval> void RunRemoval(TFacility& AFac, TRemoval& ARemoval)
{
    if (ARemoval.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(AFac);
    AFac.InTransaction([&] { ARemoval.WriteDb(); });
    ARemoval.ApplyMemory();
}

// A removal by state bit in one call.
template <class TRemoval> void RemoveFlagged(TFacility& AFac, int ABit)
{
    TRemoval r(AFac, ABit);
    RunRemoval(AFac, r);
}

// The memory phase of a removal alone, after the caller's transaction committed the rows.
template <class TRemoval> void RemoveFlaggedFromMemory(TFacility& AFac, int ABit)
{
    TRemoval r(AFac, ABit);
    if (!r.IsEmpty())
        r.ApplyMemory();
}

// The node of AList that is or holds ANode among ARoots; none when it is in no subtree of them.
template <class TNode> TNode* RootHolding(const std::vector<TNode*>& ARoots, const TNode* ANode)
{
    for (TNode* r : ARoots)
        if (InSubtreeOf(ANode, r))
            return r;
    return nullptr;
}

// Frees nodes in memory only (their rows are gone already): map entries, then the nodes with their
// subtrees.
template <class TNode> void DropNodes(TFacility& AFac, const std::vector<TNode*>& ANodes, QHash<int64_t, TNode*>* AMap)
{
    for (TNode* p : ANodes) {
        if (AMap) {
            AMap->remove(p->m_nDbRecId);
            TNode::EnumAll(p->Children(), [&](TNode* c) {
                AMap->remove(c->m_nDbRecId);
                return true;
            });
        }
        AFac.AddUpdateFlag(p->m_pParent ? TFacNodeTraits<TNode>::ItemFlag : TFacNodeTraits<TNode>::ListFlag);
        TFacOwnList<TNode>& list = OwnerListOf(*p);
        list.Delete(list.IndexOf(p));
    }
}

// Splits a path at "\" without the empty segments.
inline QStringList PathSegments(const QString& APath)
{
    return APath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The table import of a tree list: the file is read first (nothing changes when it cannot be), then in
// one transaction every row is applied (AApplyRow(row, log), the path in column 1) and, with AClear,
// what the file does not name is removed (TRemoval: WriteDb inside, ApplyMemory after the commit). A
// failure or a stop puts memory back as it was; the transaction has been rolled back.
template <class TNode, class TRemoval, class FFind, class FApply>
bool ImportTreeTable(TFacility& AFac, const QString& AFilename, TBTableImport& AImp, bool AClear,
                     const TProgressProc& AProgress, uint8_t ALastId, uint8_t ACountCol, FFind&& AFind,
                     QHash<int64_t, TNode*>* AMap, FApply&& AApplyRow)
{
    TUpdateGuard<TFacility> upd(AFac);
    AImp.Load(AFilename);
    std::vector<uint8_t> map;
    QStringList first;
    std::vector<TTableRow> rows;
    // Read by position, a row is data when its count column holds a count.
    const auto fnIsData = [&](const TCellsById& ACells) { return IsCountCell(ACells[ACountCol]); };
    const TFirstRow nFirst = ReadColumnMap(AImp, ALastId, AFind, fnIsData, map, first);
    if (nFirst == TFirstRow::frUnknown)
        ThrowUnknownColumns(AFilename, first);
    int nNotData = 0;
    if (nFirst != TFirstRow::frNone)
        rows = ReadRows(
            AImp, map, ALastId, 1, [&](uint8_t id) { return id != ACountCol; }, nFirst == TFirstRow::frData, fnIsData,
            nNotData);
    // A file without a row to apply changes nothing (with AClear it would empty the tree).
    if (rows.empty() && nNotData > 0)
        ThrowNoDataRow(AFilename);
    if (rows.empty())
        throw Exception(LoadResString("Bad file format."));
    for (const TTableRow& r : rows)
        CheckTreePathDepth(r.Cell(1));

    TTreeEditLog<TNode> log(AFac, AMap);
    std::unique_ptr<TRemoval> pRemoval;
    try {
        AFac.InTransaction([&] {
            if (AClear)
                TNode::EnumAll(TFacNodeTraits<TNode>::Top(AFac), [](TNode* p) {
                    p->SetStateBit(DeletedBit, true);
                    return true;
                });
            for (size_t i = 0; i < rows.size(); ++i) {
                ReportProgress(AProgress, &AFac, int64_t(i), int64_t(rows.size()));
                AApplyRow(rows[i], log);
            }
            if (AClear) {
                pRemoval = std::make_unique<TRemoval>(AFac, DeletedBit);
                pRemoval->WriteDb();
            }
        });
    } catch (const TStopped&) {
        log.Restore();
        return false;
    } catch (...) {
        log.Restore();
        throw;
    }
    if (pRemoval)
        pRemoval->ApplyMemory();
    return true;
}

// A table export: the title row of captions, then ACount rows that AForEach(row writer) produces by
// calling the row writer once per item; ACell(item, column id, row number from 1) writes one cell. False,
// with the output discarded, when the progress callback stopped it.
template <class TColId, class FForEach, class FCell>
bool ExportTableRows(const TFacility& AFac, const QString& AFilename, TBTableExport& AExp, TMyTableId ATable,
                     const std::vector<TColId>& ACols, int ACount, const TProgressProc& AProgress, FForEach&& AForEach,
                     FCell&& ACell)
{
    AExp.Open(int32_t(ACols.size()), ACount + 1, AFilename);
    try {
        for (TColId c : ACols)
            AExp.SetValue(TableColumnCaption(ATable, uint8_t(c)));
        AExp.NextRow();
        int n = 0;
        AForEach([&](const auto* AItem) {
            ReportProgress(AProgress, &AFac, n++, ACount);
            for (TColId c : ACols)
                ACell(AItem, c, n);
            AExp.NextRow();
        });
        AExp.Commit();
    } catch (const TStopped&) {
        AExp.Close(true);
        return false;
    } catch (...) {
        AExp.Close(true);
        throw;
    }
    AExp.Close(false);
    return true;
}

// The table export of a tree list: every node in pre-order, ACell(node, column id) writing one cell.
template <class TNode, class TColId, class FCell>
bool ExportTreeTable(const TFacility& AFac, const QString& AFilename, TBTableExport& AExp, TMyTableId ATable,
                     const std::vector<TColId>& ACols, const TProgressProc& AProgress, FCell&& ACell)
{
    const TFacOwnList<TNode>& top = TFacNodeTraits<TNode>::Top(const_cast<TFacility&>(AFac));
    return ExportTableRows(
        AFac, AFilename, AExp, ATable, ACols, TNode::CountAll(top), AProgress,
        [&](auto&& ARow) {
            TNode::EnumAll(top, [&](TNode* p) {
                ARow(p);
                return true;
            });
        },
        [&](const TNode* p, TColId c, int) { ACell(p, c); });
}

// A fragment's items pasted below AParent from AIdx (-1 appends): each named element is found by name
// among the parent's children or created (ANew(element, parent, name, comment, collapsed, index)); a found one
// moves to the index when the list is unsorted and takes the element's values (AUpdate(node,
// element)); every pasted item is selected, and its nested array (under AKey) is pasted below it.
template <class TNode, class FNew, class FUpdate>
void ImportFragmentItems(TFacility& AFac, const TJSONArray& AArr, TNode* AParent, int AIdx, const char* AKey,
                         TTreeEditLog<TNode>& ALog, FNew&& ANew, FUpdate&& AUpdate)
{
    for (const TJSONValue& e : AArr) {
        QString sName;
        if (!e.is_object() || !JsonTryGetStr(e, "name", sName) || sName.isEmpty())
            continue;
        QString sComment;
        JsonTryGetStr(e, "comment", sComment);
        bool fCollapsed = false;
        JsonTryGetBool(e, "collapsed", fCollapsed);
        int nDepth = 1;
        for (const TNode* q = AParent; q; q = q->m_pParent)
            ++nDepth;
        if (nDepth > TDbFacRows::TreeDepthLimit)
            ThrowTooDeep(sName);
        TFacOwnList<TNode>& list = AParent ? AParent->Children() : TFacNodeTraits<TNode>::Top(AFac);
        const int i = TNode::FindByName(list, sName);
        TNode* p;
        if (i < 0) {
            p = ANew(e, AParent, sName, sComment, fCollapsed, AIdx);
            ALog.Created(p);
            if (AIdx != -1)
                ++AIdx;
        } else {
            p = list[i];
            if (AIdx != -1 && TFacNodeTraits<TNode>::Sort(AFac) == 0) {
                if (i < AIdx)
                    --AIdx;
                if (i != AIdx) {
                    ALog.Moving(p);
                    list.Move(i, AIdx);
                    AFac.AddUpdateFlag(AParent ? TFacNodeTraits<TNode>::ItemFlag : TFacNodeTraits<TNode>::ListFlag);
                }
                ++AIdx;
            }
            ALog.Touch(p);
            p->SetDescription(sComment);
            p->SetCollapseFlag(fCollapsed);
            AUpdate(p, e);
            p->SetStateBit(DeletedBit, false);
        }
        p->SetSelected(true);
        const TJSONValue* pKids = nullptr;
        if (JsonTryGetArray(JsonGetValue(e, AKey), pKids) && pKids)
            ImportFragmentItems(AFac, *pKids, p, -1, AKey, ALog, ANew, AUpdate);
    }
}

// The fragment import of a tree list: a document and facility update, the Selected bits cleared, the
// items pasted in one transaction; a failure puts memory back as it was.
template <class TNode, class FPaste>
void ImportFragment(TFacility& AFac, const TJSONValue& AJson, const char* AKey, QHash<int64_t, TNode*>* AMap,
                    FPaste&& APaste)
{
    if (!AJson.is_object() || !AJson.contains(AKey) || !AJson[AKey].is_array())
        return;
    RefuseFacJson(FacListJsonFault(AKey, AJson[AKey]));
    TDocUpdateGuard docUpd;
    TUpdateGuard<TFacility> upd(AFac);
    TTreeEditLog<TNode> log(AFac, AMap);
    TNode::EnumAll(TFacNodeTraits<TNode>::Top(AFac), [](TNode* p) {
        p->SetSelected(false);
        return true;
    });
    AFac.AddUpdateFlag(TFacNodeTraits<TNode>::ListFlag);
    try {
        AFac.InTransaction([&] { APaste(AJson[AKey], log); });
    } catch (...) {
        log.Restore();
        throw;
    }
}

// An empty object with room for ACount members, so that adding one never moves (that is, copies) the
// members already there, large arrays among them.
inline TJSONObject ReservedObject(std::size_t ACount)
{
    TJSONObject o = TJSONObject::object();
    o.get_ref<TJSONObject::object_t&>().reserve(ACount);
    return o;
}

// A fragment object: "info" with the document name and version, then the item array under AKey.
inline TJSONObject FragmentObject(const char* AName, const char* AKey, TJSONArray&& AItems,
                                  const char* AVersion = TreeFragmentVersion)
{
    TJSONObject o = ReservedObject(2);
    TJSONObject info = TJSONObject::object();
    info["name"] = AName;
    info["version"] = AVersion;
    o["info"] = std::move(info);
    o[AKey] = std::move(AItems);
    return o;
}

} // namespace FacTreeExchange
