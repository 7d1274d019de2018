#pragma once

// "Enter the key number": the small modal dialog in which the operator types one key number in a
// chosen key format, single or dual. The rules are TKeyNumDlgData's; the dialog keeps the controls.
// Main thread only.

#include "settings_dialogs/uKeyNumDlgData.h"

#include <QDialog>

class IPageHost;
class QCheckBox;
class QComboBox;
class QPushButton;
class TValidateMaskEdit;

class TfmKeyNumDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmKeyNumDlg(IPageHost& AHost, QWidget* AParent = nullptr);
    ~TfmKeyNumDlg() override;

    TKeyNumDlgData& Data() { return m_oData; }
    // "OK": true when the number was taken into Data().m_rKeyNum.
    bool Accept();

    QComboBox* cbNumFmt = nullptr;
    QComboBox* cbNumFmt2 = nullptr;
    TValidateMaskEdit* edtNum = nullptr;
    TValidateMaskEdit* edtNum2 = nullptr;
    QCheckBox* chkShortNumber = nullptr;
    QCheckBox* chkDual = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    void FillFormatBoxes();
    // The number edits wide enough for the longest number of every offered format.
    void SizeNumberEdits();
    void ShowValues();
    void ShowFormats();
    void UpdateNum2Visible();
    void FormatChosen(int APart);
    void DualClicked();

    IPageHost& m_rHost;
    TKeyNumDlgData m_oData;
    bool m_fShown = false;
};

// The dialog for callers: shows VNum (all 8 bytes) and, on OK, puts the number entered into it.
// True on OK.
bool ExecKeyNumDlg(IPageHost& AHost, TKeyNum& VNum, QWidget* AParent);
