#pragma once

// "Access right properties": the dialog in which an access right of a facility is created, or the
// facility's selected rights are edited one or several at once, with their permissions on the
// facility's controllers in a grid. The name, base and description are the tree dialogs' (TFacTreeDlg);
// the values, the grid and the writes are TFacArDlgData's; the dialog follows the controller list and
// the grid's table settings while it is open. Main thread only.

#include "facility_pages/uFacArDlgData.h"
#include "facility_pages/uFacTreeDlg.h"

class QGroupBox;
class QMenu;
class TListView;
class TSimpleNotifier;

class TfmFacAccessRightDlg : public TFacTreeDlg
{
    Q_OBJECT
public:
    TfmFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent = nullptr);
    ~TfmFacAccessRightDlg() override;

    TFacArDlgData& Data() const { return static_cast<TFacArDlgData&>(State()); }
    // Create mode: the preset base right (null for none).
    void PresetParent(TAccessRight* AParent) { Data().PresetParent(AParent); }
    // A click on the grid at APos (viewport co-ordinates); true when it acted.
    bool GridClicked(const QPoint& APos);
    void ClearPermissions();

    QGroupBox* grPermissions = nullptr;
    TListView* lvCtrs = nullptr;
    QObject* m_pGridViewport = nullptr;
    QLabel* labPermissionsStatus = nullptr;
    QMenu* menuCtrs = nullptr;

protected:
    void Opened() override;
    void done(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void UpdateStatus();
    void GridChanged();
    void SettingsChange(TSimpleNotifier* ASender);
    void DbChange(TSimpleNotifier* ASender);

    bool m_fSubscribed = false;
};

// Shows the dialog modally (through ExecModalForm); in create mode with a preset base right when
// APresetParent. The right made in create mode, else null.
TAccessRight* ExecFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode,
                                    TAccessRight* AParentAr, bool APresetParent, QWidget* AParent);
