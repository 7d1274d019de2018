#pragma once

// The rules of "Access right properties" without its widgets: creating one access right of a facility or
// editing its selected rights, one or several at once (what they share, what applying sets), the list
// of base rights to choose from, the permission grid (TArCtrViewData) and the writes of Apply. Main
// thread only.

#include "facility_pages/uArCtrViewData.h"
#include "foundation/uSet.h"

#include <QString>

#include <functional>
#include <vector>

class TAccessRight;
class TArCtrPermsList;
class TFacility;

class TFacArDlgData
{
public:
    enum class TParamId : uint8_t
    {
        piName,
        piParent,
        piDescription
    };
    using TParamIds = TSet<TParamId, 8>;

    // An entry of the base-right list: its text (the ancestors' names, each followed by " > ", then
    // the name) and the right, null for "<None>".
    struct TBaseItem
    {
        QString m_sText;
        TAccessRight* m_pRight = nullptr;
    };

    // Why Apply did not write.
    enum class TApplyResult : uint8_t
    {
        arApplied,
        arEmptyName,
        arBadName,
        // The namesake to replace holds the right being edited.
        arReplacesAncestor,
        arRefused
    };

    TFacArDlgData(TFacility& AFacility, bool ACreateMode);

    TFacility& Facility() const { return m_rFacility; }
    TArCtrViewData& Grid() { return m_oGrid; }
    bool CreateMode() const { return m_fCreateMode; }

    // Create mode: the base right the new right gets (preset parameter piParent).
    void PresetParent(TAccessRight* AParent);
    // Lists the controllers and takes what the edited rights share (the dialog opening).
    void Open();
    // The rights the dialog edits: the facility's selected rights, in tree order.
    std::vector<TAccessRight*> EditedRights() const;

    // "<None>" first, then every right of the facility, each level sorted by name (ordinal), a child
    // after its parent; the edited rights and their descendants are left out, so that no right can
    // become its own base or go below itself.
    std::vector<TBaseItem> BaseList() const;

    // Applies; AConfirmReplace asks the question about an existing namesake (true to replace).
    TApplyResult Apply(const std::function<bool(const QString& AQuestion)>& AConfirmReplace);
    // The message shown for a result other than arApplied and arRefused.
    QString ApplyErrorText(TApplyResult AResult) const;

    // The grid's words of every shown controller with a permission; the words of ARight for every shown
    // controller with the grid's determined set bits added (several rights only gain).
    void GetCtrPerms(TArCtrPermsList& VList) const;
    void GetCtrPermsForAr(const TAccessRight* ARight, TArCtrPermsList& VList) const;

    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    int m_nArCount = 1;
    QString m_sName;
    TAccessRight* m_pParentAr = nullptr;
    QString m_sDescription;
    // The right made by the last apply in create mode.
    TAccessRight* m_pNewAr = nullptr;

private:
    void TakeRights();
    // The values not in m_nParams emptied.
    void EmptyUnsharedFields();
    // The namesake of m_sName among the children of m_pParentAr (or the top level), or null.
    TAccessRight* FindNamesake() const;
    TApplyResult CheckReplace(TAccessRight* ANamesake, const TAccessRight* AEdited,
                              const std::function<bool(const QString&)>& AConfirmReplace);
    void DeleteRight(TAccessRight* ARight);
    void ApplyCreate(TAccessRight* ANamesake);
    void ApplyOne(TAccessRight* ARight, TAccessRight* ANamesake);
    void ApplySeveral(const std::vector<TAccessRight*>& ARights);

    TFacility& m_rFacility;
    bool m_fCreateMode;
    TArCtrViewData m_oGrid;
    QString m_sReplaced;
};
