#pragma once

// "Department properties": the dialog in which a department of a facility is created, or the facility's
// selected departments are edited one or several at once: the name, base department and description of
// the tree dialogs (TFacTreeDlg) and the department's access right, over TFacDepDlgData. Main thread
// only.

#include "facility_pages/uFacDepDlgData.h"
#include "facility_pages/uFacTreeDlg.h"

class TfmFacDepartmentDlg : public TFacTreeDlg
{
    Q_OBJECT
public:
    TfmFacDepartmentDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent = nullptr);

    TFacDepDlgData& Data() const { return static_cast<TFacDepDlgData&>(State()); }
    // Create mode: the preset base department (null for none).
    void PresetParent(TDepartment* AParent) { Data().PresetParent(AParent); }

    QLabel* labAccessRight = nullptr;
    QCheckBox* chkAccessRight = nullptr;
    QComboBox* cbAccessRight = nullptr;

protected:
    void Opened() override;

private:
    void CreateControls();
    // The combo boxes' hints: the full paths of the base and the access right chosen.
    void ShowHints();
};

// Shows the dialog modally (through ExecModalForm); in create mode with a preset base department when
// APresetParent. The department made in create mode, else null.
TDepartment* ExecFacDepartmentDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, TDepartment* AParentDep,
                                  bool APresetParent, QWidget* AParent);
