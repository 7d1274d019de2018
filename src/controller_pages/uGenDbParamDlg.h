#pragma once

// "Generate keys": the thin dialog over TGenDbParamDlgData: the count, the first card number of an
// incrementing generation (facility code, group, number) and the mode. OK checks the facility code
// and stays open on an invalid one. Main thread only.

#include "controller_pages/uGenDbParamDlgData.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TValidateMaskEdit;

class TfmGenDbParamDlg : public QDialog
{
    Q_OBJECT
public:
    // AMaxKeys: the controller's key count.
    explicit TfmGenDbParamDlg(int32_t AMaxKeys, QWidget* AParent = nullptr);

    TGenDbParamDlgData& Data() { return m_oData; }

    QSpinBox* edtCount = nullptr;
    QGroupBox* grFirstEmNum = nullptr;
    TValidateMaskEdit* edtFacility = nullptr;
    QSpinBox* edtEmGroup = nullptr;
    QSpinBox* edtEmNumber = nullptr;
    QRadioButton* rbIncrement = nullptr;
    QRadioButton* rbRandom = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // OK: the entries checked; closes with OK when they are valid, else tells the operator and
    // gives the facility code the focus.
    void btnOkClick();

private:
    void CreateControls();
    void rgModeClick();
    void SaveEntries();

    TGenDbParamDlgData m_oData;
};

// Shows the dialog for ACtrI and generates its keys; false on Cancel.
bool ShowGenDbParamDlg(QWidget* AParent, TCtrInfo& ACtrI);
