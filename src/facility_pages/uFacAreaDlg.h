#pragma once

// "Area properties": the dialog in which an area of a facility is created, or the facility's selected
// areas are edited one or several at once: the name, base area and description of the tree dialogs
// (TFacTreeDlg) over TFacAreaDlgData, laid out in one column. Main thread only.

#include "facility_pages/uFacAreaDlgData.h"
#include "facility_pages/uFacTreeDlg.h"

class TfmFacAreaDlg : public TFacTreeDlg
{
    Q_OBJECT
public:
    TfmFacAreaDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent = nullptr);

    TFacAreaDlgData& Data() const { return static_cast<TFacAreaDlgData&>(State()); }
    // Create mode: the preset base area (null for none).
    void PresetParent(TArea* AParent) { Data().PresetParent(AParent); }
};

// Shows the dialog modally (through ExecModalForm); in create mode with a preset base area when
// APresetParent. The area made in create mode, else null.
TArea* ExecFacAreaDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, TArea* AParentArea,
                      bool APresetParent, QWidget* AParent);
