#pragma once

// "Key properties": the dialog in which a facility key is created, or the facility's selected keys are
// edited one or several at once. The values and the writes are TFacKeyDlgData's, the number entry
// TKeyNumEntry's; the dialog keeps the controls. Main thread only.

#include "facility_pages/uFacKeyDlgData.h"
#include "ui_kit/uKeyNumEntry.h"

#include <QDialog>

class IPageHost;
class QCheckBox;
class QComboBox;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class TCheckGroupBox;
class TUnRadioGroup;
class TValidateMaskEdit;
class QGroupBox;

class TfmFacKeyDlg : public QDialog
{
    Q_OBJECT
public:
    TfmFacKeyDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent = nullptr);
    ~TfmFacKeyDlg() override;

    TFacKeyDlgData& Data() { return m_oData; }
    TKeyNumEntry& NumEntry() { return m_oNum; }
    bool Modified() const { return m_fModified; }
    // "OK" and "Apply": true when written.
    bool Apply();

    QComboBox* cbNumFmt = nullptr;
    QComboBox* cbNumFmt2 = nullptr;
    TValidateMaskEdit* edtNum = nullptr;
    TValidateMaskEdit* edtNum2 = nullptr;
    QFrame* shNum = nullptr;
    QFrame* shNum2 = nullptr;
    QCheckBox* chkShort = nullptr;
    QCheckBox* chkDual = nullptr;
    QCheckBox* chkFunctional = nullptr;
    TUnRadioGroup* rgKeyType = nullptr;
    TCheckGroupBox* grEmployee = nullptr;
    QCheckBox* chkEmployee = nullptr;
    QComboBox* cbEmployee = nullptr;
    QGroupBox* grAccessRight = nullptr;
    QCheckBox* chkAccessRight = nullptr;
    QComboBox* cbAccessRight = nullptr;
    QCheckBox* chkArIndividual = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void FillLists();
    void ShowValues();
    void LoadControls();
    void TakeControls();
    void SetModified();
    void SelectNumEdit(bool ASecond);
    void UpdateNum2Visible();
    void SetFormatBox(QComboBox* ABox, const TKeyFormat* AFmt);
    void FormatChosen(int APart);
    void DualClicked();
    void ShortClicked();
    void EndDual();
    static void SetTriState(QCheckBox* ABox, bool AGreyAllowed, bool AWritten, bool AValue);
    TKeyNumEntry::TConfirm ConfirmFn();

    IPageHost& m_rHost;
    TFacKeyDlgData m_oData;
    TKeyNumEntry m_oNum;
    bool m_fModified = false;
    bool m_fShown = false;
    Qt::CheckState m_nShortBefore = Qt::Unchecked;
    QString m_sCaption;
};

// Shows the dialog modally (through ExecModalForm); in create mode the key made, else null.
TFacKey* ExecFacKeyDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent);
