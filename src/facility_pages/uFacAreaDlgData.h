#pragma once

// The rules of "Area properties" without its widgets: the name, base and description of the facility
// tree dialogs (TFacTreeDlgData) over the facility's areas. Main thread only.

#include "facility_pages/uFacTreeDlgData.h"
#include "model/uDbTypesFacTrees.h"

class TFacAreaDlgData : public TFacTreeDlgData<TArea>
{
public:
    TFacAreaDlgData(TFacility& AFacility, bool ACreateMode) : TFacTreeDlgData(AFacility, ACreateMode) {}

protected:
    QString ReplacesAncestorText(const QString& AName) const override;
    const TNodeList& TopList() const override;
    void DeleteNode(TArea* AArea) override;
    void SetAllSelected(bool ASelected) override;
    TArea* NewNode() override;
};
