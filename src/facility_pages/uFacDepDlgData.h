#pragma once

// The rules of "Department properties" without its widgets: the name, base and description of the
// facility tree dialogs (TFacTreeDlgData) over the facility's departments, with the department's access
// right (shared by the edited departments or set for all of them once ticked) and its list. Main
// thread only.

#include "facility_pages/uFacTreeDlgData.h"
#include "model/uDbTypesFacTrees.h"

#include <vector>

class TFacDepDlgData : public TFacTreeDlgData<TDepartment>
{
public:
    // An entry of the access-right list: its text (the name indented by three blanks per level) and the
    // right, null for "<None>".
    struct TArItem
    {
        QString m_sText;
        TAccessRight* m_pRight = nullptr;
    };

    TFacDepDlgData(TFacility& AFacility, bool ACreateMode) : TFacTreeDlgData(AFacility, ACreateMode) {}

    void Open() override;

    // "<None>" first, then the facility's access rights, each level sorted by name (ordinal), a right's
    // children after it.
    std::vector<TArItem> AccessRightList() const;
    // The texts of AccessRightList, made anew; the entry of the current right; the entry chosen.
    QStringList AccessRightTexts();
    int AccessRightIndex() const;
    void ChooseAccessRight(int AIndex);

    // The access right the department gets (null: none).
    TAccessRight* m_pAccessRight = nullptr;

protected:
    QString ReplacesAncestorText(const QString& AName) const override;
    const TNodeList& TopList() const override;
    void DeleteNode(TDepartment* ADep) override;
    void SetAllSelected(bool ASelected) override;
    TDepartment* NewNode() override;
    // Several departments keep their own access right unless it is ticked.
    void SetNodeProperties(TDepartment* ADep, const QString& AName, TDepartment* AParent,
                           const QString& ADescription) override;
    void TakeNode(const TDepartment* ADep, bool AFirst) override;

private:
    std::vector<TArItem> m_aArItems;
};
