#pragma once

// Sub-page 0 of a facility tab ("Information"): the facility's name (checked when the edit is left)
// and description (stored when left or on Ctrl+Enter, Esc puts it back), how many departments,
// employees, keys, areas and access rights it has, and its export to and import from a JSON
// document. Main thread only.

#include "facility_pages/uFacilityTab.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TFacility;
class TValidateMaskEdit;
class TfmFacilityPg;

class TfmFacInfoPg : public QWidget, public IFacilityTab
{
    Q_OBJECT
public:
    explicit TfmFacInfoPg(TfmFacilityPg& AOwner);

    // IFacilityTab
    void Init() override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override {}
    void OnDbChange() override {}
    void FacUpdate(TFacUFlags AUpdates) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override {}
    void UpdateMainStatusBar() override {}
    bool TryGetMainVarValue(TAppVarKind, TAppVarValue&) override { return false; }

    // True when written; false when cancelled.
    bool DoExportToJsonFile();
    // Shift held when the command starts adds the file's content to the facility, else replaces it.
    bool DoImportFromJsonFile(bool AShift);

    TValidateMaskEdit* edtName = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QLabel* stDepVal = nullptr;
    QLabel* stEmpVal = nullptr;
    QLabel* labKeyVal = nullptr;
    QLabel* stAreaVal = nullptr;
    QLabel* stArVal = nullptr;
    QAction* actImportFromJson = nullptr;
    QAction* actExportToJson = nullptr;

private:
    void CreateControls();
    TFacility& Fac() const;
    void LoadNameAndDescription();
    void UpdateNameAndDescriptionCtrlData();
    bool NameValidate();
    void StoreDescription();
    void UpdateCounts(TFacUFlags AUpdates);

    TfmFacilityPg& m_rOwner;
};
