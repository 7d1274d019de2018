#pragma once

// "Setting the maximum for AntiCovid": the thin dialog over TMaxCvd19DlgData, which edits one occupancy
// limit of a controller (enabled, maximum) and writes it to the controller at once when asked. "Apply"
// may be used several times; Cancel keeps what was applied. Main thread only.

#include "controller_pages/uMaxCvd19DlgData.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TfmControllerPg;

class TfmMaxCvd19Dlg : public QDialog
{
    Q_OBJECT
public:
    TfmMaxCvd19Dlg(TCtrInfo* ACtrI, TCtrTabWork* AWork, int ASlot, QWidget* AParent = nullptr);
    ~TfmMaxCvd19Dlg() override;

    TMaxCvd19DlgData& Data() { return m_oData; }
    bool Modified() const { return m_fModified; }
    // The values from the controls into the record (and to the controller); true when applied.
    bool ApplyChanges();

    QLabel* labAccess = nullptr;
    QLabel* stAccessV = nullptr;
    QLabel* labMax = nullptr;
    QSpinBox* edtMax = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QCheckBox* chkWriteNow = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

private:
    void CreateControls();
    // The controls from the values (ASave false), or the values from the controls.
    void UpdateData(bool ASave);
    void SetModified(bool AValue);

    TMaxCvd19DlgData m_oData;
    bool m_fModified = false;
};

// Shows the dialog for a slot of the tab's controller; true when it was closed with OK.
bool ShowMaxCvd19Dlg(QWidget* AParent, TfmControllerPg& AOwner, int ASlot);
