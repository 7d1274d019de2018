// The facility's area list as a whole: removing flagged areas, clearing, and the table and fragment
// exchange.

#include "database/uDb.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesColumnIds.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTreeExchange.h"
#include "model/uDbTypesTableFiles.h"

using namespace FacTreeExchange;

namespace {

constexpr uint8_t LastAreaCol = uint8_t(TFacAreaColumnId::faciDescription);

// Zero stands for no area, which is what a controller gets when the removed area was a top-level
// one.
int64_t AreaId(const TArea* p)
{
    return p ? p->m_nDbRecId : 0;
}

// The areas of a path, created where missing (appended, not collapsed; only the last one gets
// ADescription); the Deleted bit of each is cleared. None for a path without a segment.
TArea* WalkAreaPath(TFacility& AFac, const QString& APath, const QString& ADescription, TTreeEditLog<TArea>& ALog)
{
    const QStringList segs = PathSegments(APath);
    TArea* pNode = nullptr;
    for (int i = 0; i < segs.size(); ++i) {
        const TFacOwnList<TArea>& list = pNode ? pNode->m_oAreas : AFac.m_oAreas;
        const int idx = TArea::FindByName(list, segs[i]);
        if (idx >= 0) {
            pNode = list[idx];
        } else {
            // For a path of three segments whose first area exists, the second is created with an
            // empty description and the third with ADescription, since i + 1 equals the segment
            // count only there.
            pNode = AFac.NewArea(segs[i], i + 1 == segs.size() ? ADescription : QString(), false, pNode, -1);
            ALog.Created(pNode);
        }
        // Clearing the bit on the ancestors matters too: TAreaRemoval takes a topmost flagged area
        // with its whole branch, so a flagged parent would pull this area out with it.
        pNode->SetStateBit(DeletedBit, false);
    }
    return pNode;
}

// Removing the topmost flagged areas: controllers inside them move to the removed area's parent.
// WriteDb changes the rows; ApplyMemory, after the commit, memory only.
class TAreaRemoval
{
public:
    // Only plans: it finds the topmost flagged areas and notes new areas for the controllers
    // inside their branches, while the parent pointers are still intact. WriteDb and ApplyMemory
    // then work from the same lists. Without a document there are no controllers to move, but the
    // roots are still removed.
    TAreaRemoval(TFacility& AFac, int ABit) : m_oFac(AFac), m_aRoots(TopmostWithBit(AFac.m_oAreas, ABit))
    {
        if (m_aRoots.empty() || !g_pDbDocBase)
            return;
        for (TCtrInfo* pCtr : g_pDbDocBase->m_oCtrMap) {
            const TArea* pIn = RootHolding(m_aRoots, static_cast<const TArea*>(pCtr->m_pInArea));
            const TArea* pOut = RootHolding(m_aRoots, static_cast<const TArea*>(pCtr->m_pOutArea));
            // Both sides are noted even if only one lies in a removed branch, because SetAreas
            // takes the pair; the untouched side keeps its present area. A root's parent cannot
            // itself be going away, as the roots are the topmost flagged areas.
            if (pIn || pOut)
                m_aCtrs.push_back({pCtr, pIn ? pIn->m_pParent : pCtr->m_pInArea, pOut ? pOut->m_pParent : pCtr->m_pOutArea});
        }
    }
    bool IsEmpty() const { return m_aRoots.empty(); }
    // Does nothing when there is no open database. It reads record ids from the areas, so it has
    // to run before ApplyMemory drops them, and it moves the controllers' rows off the areas
    // before those rows are deleted.
    void WriteDb()
    {
        TDb* pDb = m_oFac.OpenDb();
        if (!pDb)
            return;
        for (const TCtrMove& m : m_aCtrs)
            pDb->SetCtrAreas(m.m_pCtr->m_nDbRecId, AreaId(m.m_pIn), AreaId(m.m_pOut));
        for (TArea* p : m_aRoots)
            TDbFacRows::RemoveArea(*pDb, p->m_nDbRecId);
    }
    // The controllers let go of the removed areas before DropNodes takes these out of the tree;
    // the other way round they would point at dropped areas.
    void ApplyMemory()
    {
        for (const TCtrMove& m : m_aCtrs)
            m.m_pCtr->SetAreas(m.m_pIn, m.m_pOut, false);
        DropNodes(m_oFac, m_aRoots, TFacility::DocAreaMap());
        m_oFac.AddUpdateFlag(TFacUFlag::facufAreaList);
    }

private:
    struct TCtrMove
    {
        TCtrInfo* m_pCtr;
        TArea* m_pIn;
        TArea* m_pOut;
    };
    TFacility& m_oFac;
    std::vector<TArea*> m_aRoots;
    std::vector<TCtrMove> m_aCtrs;
};

// The recursion works in two modes. Take X > Y > Z with only Y flagged: filtered, X is skipped but
// searched, so Y comes out at the top of the array, and Z goes into Y's "areas" because the branch
// below a written area is written unfiltered.
TJSONArray AreaItems(const TFacOwnList<TArea>& AList, bool AFlaggedOnly, int AStateBit)
{
    TJSONArray arr = TJSONArray::array();
    for (const TArea* p : AList) {
        if (AFlaggedOnly && !p->HasStateBit(AStateBit)) {
            // Flagged nodes below an unflagged one are written too: a cut deletes them.
            for (TJSONValue& o : AreaItems(p->m_oAreas, true, AStateBit))
                arr.push_back(std::move(o));
            continue;
        }
        TJSONObject o = TJSONObject::object();
        JsonAddStr(o, "name", p->m_sName);
        JsonAddStr(o, "comment", p->m_sDescription);
        JsonAddBool(o, "collapsed", p->m_fCollapsed);
        if (!p->m_oAreas.IsEmpty())
            o["areas"] = AreaItems(p->m_oAreas, false, AStateBit);
        arr.push_back(std::move(o));
    }
    return arr;
}

} // namespace

// Writes rows only and throws its plan away; _RemoveAreasWFlagMemory, run after the commit, has
// just ABit to go by. The flags, the tree and the controllers' areas must therefore stay the same
// between the two calls.
void TFacility::_RemoveAreasWFlagRows(int ABit)
{
    TAreaRemoval(*this, ABit).WriteDb();
}

void TFacility::_RemoveAreasWFlagMemory(int ABit)
{
    RemoveFlaggedFromMemory<TAreaRemoval>(*this, ABit);
}

void TFacility::RemoveAreasWFlag(int ABit)
{
    if (!m_oAreas.IsEmpty())
        RemoveFlagged<TAreaRemoval>(*this, ABit);
}

void TFacility::ClearAreas()
{
    if (m_oAreas.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(*this);
    // Deleting the rows clears the controllers' stored references by itself.
    if (TDb* pDb = OpenDb())
        TDbFacRows::ClearFacAreas(*pDb, m_nDbRecId);
    if (g_pDbDocBase) {
        for (TCtrInfo* pCtr : g_pDbDocBase->m_oCtrMap) {
            // The controller map spans the document, so a side is emptied only if its area belongs
            // to this facility. A controller with its in-area here and its out-area in another
            // facility keeps the latter.
            TArea* pIn = pCtr->m_pInArea && pCtr->m_pInArea->m_pFacility == this ? nullptr : pCtr->m_pInArea;
            TArea* pOut = pCtr->m_pOutArea && pCtr->m_pOutArea->m_pFacility == this ? nullptr : pCtr->m_pOutArea;
            pCtr->SetAreas(pIn, pOut, false);
        }
    }
    // This map is not the facility's own, so the ids are taken out one by one instead of clearing
    // it, and before Clear, while the areas can still be walked.
    if (QHash<int64_t, TArea*>* pMap = DocAreaMap())
        TArea::EnumAll(m_oAreas, [&](TArea* p) {
            pMap->remove(p->m_nDbRecId);
            return true;
        });
    m_oAreas.Clear();
    AddUpdateFlag(TFacUFlag::facufAreaList);
}

// ---- table exchange ----

bool TFacility::ImportAreas(const QString& AFilename, TBTableImport& AImporter, bool AClear,
                            const TProgressProc& AProgress)
{
    const uint8_t nDesc = uint8_t(TFacAreaColumnId::faciDescription);
    return ImportTreeTable<TArea, TAreaRemoval>(
        *this, AFilename, AImporter, AClear, AProgress, LastAreaCol, uint8_t(TFacAreaColumnId::faciNoC),
        FindFacAreaColumnId, DocAreaMap(), [&](const TTableRow& r, TTreeEditLog<TArea>& log) {
            TArea* pArea = WalkAreaPath(*this, r.Cell(1), r.Has(nDesc) ? r.Cell(nDesc) : QString(), log);
            // A table without the description column leaves existing descriptions alone; with it,
            // even an empty cell overwrites. Touch comes before the change so that the log can
            // still take the old state.
            if (pArea && r.Has(nDesc)) {
                log.Touch(pArea);
                pArea->SetDescription(r.Cell(nDesc));
            }
        });
}

bool TFacility::ImportAreasFromCsv(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    return ImportAreas(AFilename, *NewCsvTableImport(), AClear, AProgress);
}

bool TFacility::ImportAreasFromMsExcel(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TExcelTableImport xl;
    return ImportAreas(AFilename, xl, AClear, AProgress);
}

bool TFacility::ImportAreasFromOoCalc(const QString& AFilename, bool AClear, const TProgressProc& AProgress)
{
    TOOCalcTableImport calc;
    return ImportAreas(AFilename, calc, AClear, AProgress);
}

bool TFacility::ExportAreas(const QString& AFilename, TBTableExport& AExporter,
                            const std::vector<TFacAreaColumnId>& ACols, const TProgressProc& AProgress) const
{
    return ExportTreeTable<TArea>(*this, AFilename, AExporter, TMyTableId::mtiFacAreas, ACols, AProgress,
                                  [&](const TArea* p, TFacAreaColumnId c) {
                                      // SetValue is given no column, so each case calls it once,
                                      // and a column not handled here still gets an empty cell to
                                      // keep the rest of the row in place.
                                      switch (c) {
                                      case TFacAreaColumnId::faciArea:
                                          // The full path, not the bare name: the import rebuilds
                                          // the tree from this cell.
                                          AExporter.SetValue(p->GetPath());
                                          break;
                                      case TFacAreaColumnId::faciNoC:
                                          AExporter.SetValue(int64_t(p->m_nControllers));
                                          break;
                                      case TFacAreaColumnId::faciDescription:
                                          AExporter.SetValue(p->m_sDescription);
                                          break;
                                      default:
                                          AExporter.SetValue(QString());
                                      }
                                  });
}

bool TFacility::ExportAreasToCsv(const QString& AFilename, const std::vector<TFacAreaColumnId>& ACols,
                                 const TProgressProc& AProgress) const
{
    return ExportAreas(AFilename, *NewCsvTableExport(), ACols, AProgress);
}

bool TFacility::ExportAreasToMsExcel(const QString& AFilename, bool AOldFormat,
                                     const std::vector<TFacAreaColumnId>& ACols, const TProgressProc& AProgress) const
{
    using C = TFacAreaColumnId;
    const auto xl = NewExcelTableExport(TMyTableId::mtiFacAreas, ColumnNumbers(ACols),
                                        ColumnNumbers(std::vector<C>{C::faciArea, C::faciDescription}), AOldFormat);
    return ExportAreas(AFilename, *xl, ACols, AProgress);
}

bool TFacility::ExportAreasToOoCalc(const QString& AFilename, const std::vector<TFacAreaColumnId>& ACols,
                                    const TProgressProc& AProgress) const
{
    const auto calc = NewOOCalcTableExport(TMyTableId::mtiFacAreas, ColumnNumbers(ACols));
    return ExportAreas(AFilename, *calc, ACols, AProgress);
}

// ---- fragments ----

TJSONObject TFacility::ExportAreasToJson(bool AFlaggedOnly, int AStateBit) const
{
    return FragmentObject(AreasFragmentName, "areas", AreaItems(m_oAreas, AFlaggedOnly, AStateBit));
}

TJSONArray TFacility::_ExportAreasToJson(bool AFlaggedOnly, int AStateBit) const
{
    return AreaItems(m_oAreas, AFlaggedOnly, AStateBit);
}

namespace {
// Areas need nothing set beyond what NewArea takes, so the last callback, which departments and
// access rights use for their extra field, is empty here.
void PasteAreaItems(TFacility& AFac, const TJSONArray& AItems, TArea* AParent, int AInsertIdx, TTreeEditLog<TArea>& ALog)
{
    ImportFragmentItems(
        AFac, AItems, AParent, AInsertIdx, "areas", ALog,
        [&](const TJSONValue&, TArea* AUnder, const QString& AName, const QString& AComment, bool ACollapsed,
            int AIdx) { return AFac.NewArea(AName, AComment, ACollapsed, AUnder, AIdx); },
        [](TArea*, const TJSONValue&) {});
}
} // namespace

void TFacility::ImportAreasFromJson(const TJSONValue& AJson, TArea* AParent, int AInsertIdx)
{
    ImportFragment<TArea>(*this, AJson, "areas", DocAreaMap(), [&](const TJSONArray& AItems, TTreeEditLog<TArea>& log) {
        PasteAreaItems(*this, AItems, AParent, AInsertIdx, log);
    });
}

// Takes the bare array that _ExportAreasToJson gives and keeps its own edit log; neither a
// transaction nor an update guard is opened in this body.
void TFacility::_ImportAreasFromJson(const TJSONArray& AItems, TArea* AParent, int AInsertIdx)
{
    TTreeEditLog<TArea> log(*this, DocAreaMap());
    PasteAreaItems(*this, AItems, AParent, AInsertIdx, log);
}
