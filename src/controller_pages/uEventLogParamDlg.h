#pragma once

// "Event log parameters": the thin dialog over TEventLogParamDlgData, which edits where and how one
// controller's events are logged: the common settings or the controller's own, the folder (browse,
// show in the file manager), the split mode, the minimum number of entries of a file and the key
// format. OK stores; Cancel leaves everything as it was. Main thread only.

#include "controller_pages/uEventLogParamDlgData.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TDirectoryEdit;

class TfmEventLogParamDlg : public QDialog
{
    Q_OBJECT
public:
    TfmEventLogParamDlg(TCtrInfo* ACtrI, QWidget* AParent = nullptr);
    ~TfmEventLogParamDlg() override;

    TEventLogParamDlgData& Data() { return m_oData; }

    QRadioButton* rbCommon = nullptr;
    QRadioButton* rbIndividual = nullptr;
    TDirectoryEdit* edtLogDir = nullptr;
    QToolButton* btnBrowse = nullptr;
    QToolButton* btnExplore = nullptr;
    QComboBox* cbSplit = nullptr;
    QSpinBox* edtLogEvMin = nullptr;
    QComboBox* cbNumFmt = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The controls from the working values (ASave false), or the values from the controls (true).
    void UpdateCtrlData(bool ASave);
    // OK: the values stored; true when the dialog may close. A failure is shown to the operator.
    bool DoApply();

private:
    void CreateControls();
    void FillKeyFormats();
    void ModeClicked(bool AIndividual);

    TEventLogParamDlgData m_oData;
    std::vector<TKeyFormat*> m_aKeyFmts;
};

// Shows the dialog modally for a controller; true when it was closed with OK.
bool ShowEventLogParamDlg(QWidget* AParent, TCtrInfo* ACtrI);
