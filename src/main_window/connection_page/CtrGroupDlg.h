#pragma once

// "Controller Group Properties": creates a controller group or edits the groups selected in the
// controller table (name, base group, description). The rules are TCtrGroupDlgData's; the widgets
// only show and collect its fields. Main thread only.

#include "main_window/connection_page/uCtrGroupDlgData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCheckGroupBox;
class IPageHost;

class TfmCtrGroupDlg : public QDialog
{
    Q_OBJECT
public:
    // AHost answers the confirmations (null: the detached host).
    explicit TfmCtrGroupDlg(QWidget* AParent = nullptr, IPageHost* AHost = nullptr);
    ~TfmCtrGroupDlg() override;

    // Set before showing: create mode, and in create mode the pre-set parameters and values.
    TCtrGroupDlgData m_oData;

    QLabel* labName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* labParent = nullptr;
    QCheckBox* chkParent = nullptr;
    QComboBox* cbParent = nullptr;
    QCheckBox* chkDescription = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

    bool Modified() const { return m_fModified; }
    // Applies; false leaves the dialog open with nothing changed.
    bool DoApply();

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void FormShow();
    void UpdateCtrlState();
    void SetModifiedFlag(bool Value);
    void DoUpdateCtrlData(bool ASave);
    void UpdateParentCombo(bool AOnlyCurrent);
    void cbParentSelect(int AIndex);

    bool m_fShown = false;
    bool m_fModified = false;
    bool m_fNameModified = false;
    bool m_fDescModified = false;
    int m_nLockChanges = 0;
};
