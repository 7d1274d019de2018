#pragma once

// Sub-page 2 of a facility tab ("Employees"): the facility's employees in a table (TFacEmpViewData),
// added and edited through the employee dialog, deleted and cleared, their individual-access boxes
// toggled in the cells and their descriptions edited in place, exchanged through the clipboard and as
// table files (also dropped on the table), searched and sorted, with jumps to an employee's department,
// keys and access right, and the photo hint over the photo cell. Main thread only.

#include "facility_pages/uFacEmpViewData.h"
#include "facility_pages/uFacFilePage.h"

#include <functional>
#include <memory>

class TImageList;

class TfmFacEmployeesPg : public TFacRecordPage<TFacFilePage, TFacEmpViewData, TEmployee>
{
    Q_OBJECT
public:
    explicit TfmFacEmployeesPg(TfmFacilityPg& AOwner);
    ~TfmFacEmployeesPg() override;

    // IFacilityTab
    void OnAppSettingsChange() override;
    void FacUpdate(TFacUFlags AUpdates) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    TFacEmpViewData& EmpViewData() const { return *m_oViewData; }
    TFacility& Facility() const;
    TEmployee* FocusEmployee() const { return FocusRec(); }

    bool DoAddItem() override;
    bool DoChangeItem() override;
    bool DoDeleteItem(bool AForce) override;
    bool DoClear(bool AForce) override;
    void EditCopy() override;
    void EditCut() override;
    void EditPaste() override;
    bool CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers) override;
    // The text of the photo hint over an employee's photo cell: the name, then a line per key.
    static QString PhotoHintText(const TEmployee& AEmployee);

protected:
    int SortValue() const override;
    void SetSortValue(int AValue) override;
    void SetSortColumn(int AColId) override;
    int SelectedCount() const override;
    const TFacOwnList<TEmployee>& RecList() const override;
    TEmployee* RowRec(int ARow) const override;
    int RecRow(const TEmployee* ARec) const override;
    void ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear) override;
    void ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns) override;

private:
    void CreateMenu();
    void CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo);
    // Ctrl and a click on the keys count: the employee's keys selected on the keys page.
    void ShowEmployeeKeys(const TEmployee& AEmployee);

    std::unique_ptr<TImageList> m_oImages;
};

// The delete question of the facility's selected employees: 'Delete "%s"?' with the one's full name
// ("#" and its row, ARowOf, when it has none), else the count of every selected one, hidden ones too.
QString FacEmpDeleteQuestion(const TFacility& AFac, const std::function<int(const TEmployee*)>& ARowOf);
// The number of the facility's selected employees.
int FacSelectedEmpCount(const TFacility& AFac);
