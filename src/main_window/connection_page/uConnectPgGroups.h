#pragma once

// What a drop on the connection page's controller table does to the controller groups: controllers
// that the device tree's selected rows stand for are added to a group; the controller table's own
// selection is moved into a group or out of every group. Each drop is one document update and, with
// the database open, one transaction (a failed write rolls the whole drop back and passes on). A
// group never holds one controller twice. Main thread only.

#include "model/uDbDocBase.h"
#include "storage/uDbDocTrans.h"

#include <optional>
#include <vector>

class TCtrGroup;
class TCtrInfo;
class TCtrViewData;
class TDevViewData;

// One change of the groups: a document update with the database's transaction inside it (when the
// database is open), rolled back unless committed.
class TCtrGroupsChange
{
public:
    TCtrGroupsChange()
    {
        if (TDb* pDb = DocOpenedDb())
            m_oTrans.emplace(*pDb);
    }
    void Commit()
    {
        if (m_oTrans)
            m_oTrans->Commit();
    }

private:
    TDocUpdateGuard m_oUpdate;
    std::optional<TDocTrans> m_oTrans;
};

// The controllers of the device tree's selected rows, each once, in row order: a converter in the
// advanced mode gives those of every port, another converter those of its current port (none without
// one), a port those on it, a controller itself.
std::vector<TCtrInfo*> SelectedDevRowCtrs(const TDevViewData& AData);

// Adds each controller that is not yet a member; returns how many were added.
int AddCtrsToGroup(TCtrGroup& AGroup, const std::vector<TCtrInfo*>& ACtrs);

// A drop of the device tree's selection on ATarget (null: nothing happens).
void DropDevRowsOnGroup(const TDevViewData& AData, TCtrGroup* ATarget);

// A drop of the controller table's selection: with a target, the selected flat-list controllers and
// member entries are added to it (members leave their former group) and the selected groups move under
// it; without one, selected member entries leave their groups and selected subgroups become top-level.
void DropCtrRowsOnGroup(const TCtrViewData& AData, TCtrGroup* ATarget);

// Whether any selected row of the controller table is a group row or a member row.
bool CtrSelectionHasGroupRows(const TCtrViewData& AData);
// Whether row ARow of the controller table is selected (by the flags the rows keep).
bool CtrRowSelected(const TCtrViewData& AData, int ARow);
// Whether row ARow of the device tree is selected.
bool DevRowSelected(const TDevViewData& AData, int ARow);
