#pragma once

// "Controller properties": the thin dialog over TControllerDlgData. The caller marks the controllers to
// edit with ctrisEditing and shows it modally (ShowControllerDlg) with the converter handle it holds for
// them, or none. Main thread only.

#include "controller_pages/uControllerDlgData.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCheckGroupBox;
class TCvtHandle;

class TfmControllerDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmControllerDlg(QWidget* AParent = nullptr, TCvtHandle* ACvtH = nullptr);
    ~TfmControllerDlg() override;

    TControllerDlgData& Data() { return m_oData; }

    QLabel* labName = nullptr;
    QLineEdit* edtName = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QGroupBox* grArea = nullptr;
    QLabel* labInnerArea = nullptr;
    QLabel* labOuterArea = nullptr;
    QCheckBox* chkInnerArea = nullptr;
    QCheckBox* chkOuterArea = nullptr;
    QComboBox* cbInnerArea = nullptr;
    QComboBox* cbOuterArea = nullptr;
    QCheckBox* chkAlwaysPresent = nullptr;
    QCheckBox* chkHidden = nullptr;
    QCheckBox* chkQuickEvent = nullptr;
    QCheckBox* chkEventLog = nullptr;
    TCheckGroupBox* grFwType = nullptr;
    QCheckBox* chkFwType = nullptr;
    QComboBox* cbFwType = nullptr;
    QGroupBox* grAddress = nullptr;
    QComboBox* cbAddress = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnApply = nullptr;

    // The buttons' handlers: Apply writes and stays; OK writes and closes unless the address must
    // change first (the dialog then closes when that command succeeds, if nothing was edited since).
    void btnApplyClick();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    void BindControls();
    void PrepareControls();
    void UpdateCtrlData(bool ASave);
    void UpdateCtrlState();
    void SetModified(bool AFlag);
    void DataChanged();
    bool ApplyChanges();
    void SetCtrAddressDone(bool ASucceeded);
    void OptionClicked(QCheckBox* ABox, TControllerDlgData::TParamId AParam, bool& VValue);
    void ReplaceLabel(QLabel* ALabel, QCheckBox* ABox);

    TControllerDlgData m_oData;
    QString m_sBaseCaption;
    std::vector<TControllerDlgData::TAreaItem> m_aAreaItems;
    bool m_fShown = false;
};

// Shows the dialog for the controllers marked ctrisEditing, through ExecModalForm; true when it closed
// with OK.
bool ShowControllerDlg(QWidget* AParent, TCvtHandle* ACvtH);
