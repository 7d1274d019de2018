#pragma once

// The controller box of the controller trigger pages without its screen: which controllers a trigger
// watches (any, one group with its subgroups, or one controller), the rows the box offers ("<Any>",
// the groups depth-first with each level sorted by name, then the controllers sorted by display
// name) and the row that shows a trigger's choice. The box is built once; a choice that no row holds
// (none, or an object gone meanwhile) is shown as no row and kept as it is. Main thread only.

#include "model/uTaskTriggers.h"

#include <QString>

#include <vector>

class TCtrGroup;
class TCtrInfo;
class TDbDoc;

// A trigger's choice of controllers: the kind and, for a group or a controller, its object.
struct TCtrSel
{
    using TType = TCtrTaskTrigger::TCtrSelType;

    TType m_nType = TType::cstAllCtrs;
    TCtrGroup* m_pGroup = nullptr;
    TCtrInfo* m_pCtr = nullptr;

    static TCtrSel Of(const TCtrTaskTrigger& ATrigger);
    void StoreInto(TCtrTaskTrigger& ATrigger) const { ATrigger.SetSelection(m_nType, m_pGroup, m_pCtr); }
    bool operator==(const TCtrSel& ARight) const = default;
};

// One row of the controller box.
struct TCtrSelRec
{
    enum class TImage : int8_t
    {
        None = -1,
        Group = 0,
        Ctr = 1
    };

    TCtrSel m_rSel;
    QString m_sCaption;
    TImage m_nImage = TImage::None;
};

// The rows of the controller box over the document's groups and controllers.
std::vector<TCtrSelRec> CtrSelRecords(const TDbDoc& ADoc);
// The row that shows ASel: the first "<Any>" row for any controller, the first row of the group or
// controller; -1 for none and for an object no row holds.
int FindCtrSelRec(const std::vector<TCtrSelRec>& ARecs, const TCtrSel& ASel);
