#pragma once

// The rules of "Access right properties" without its widgets: the name, base and description of the
// facility tree dialogs (TFacTreeDlgData) over the facility's access rights, with the permission grid
// (TArCtrViewData) and the permissions Apply writes. Main thread only.

#include "facility_pages/uArCtrViewData.h"
#include "facility_pages/uFacTreeDlgData.h"
#include "model/uDbTypesFacTrees.h"

class TArCtrPermsList;

class TFacArDlgData : public TFacTreeDlgData<TAccessRight>
{
public:
    TFacArDlgData(TFacility& AFacility, bool ACreateMode);

    TArCtrViewData& Grid() { return m_oGrid; }

    // Lists the controllers and takes what the edited rights share (the dialog opening).
    void Open() override;

    // The grid's words of every shown controller with a permission; the words of ARight for every shown
    // controller with the grid's determined set bits added (several rights only gain).
    void GetCtrPerms(TArCtrPermsList& VList) const;
    void GetCtrPermsForAr(const TAccessRight* ARight, TArCtrPermsList& VList) const;

protected:
    QString ReplacesAncestorText(const QString& AName) const override;
    const TNodeList& TopList() const override;
    void DeleteNode(TAccessRight* ARight) override;
    void SetAllSelected(bool ASelected) override;
    TAccessRight* NewNode() override;
    void TakeNode(const TAccessRight* ARight, bool AFirst) override;
    void WriteNew(TAccessRight* ARight) override;
    void WriteOne(TAccessRight* ARight) override;
    void WriteSeveral(TAccessRight* ARight) override;

private:
    TArCtrViewData m_oGrid;
};
