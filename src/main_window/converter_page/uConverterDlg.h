#pragma once

// "Converter properties": the thin dialog over TConverterDlgData. The caller marks the converters to
// edit with cvisEditing and shows it modally (ShowConverterDlg). Main thread only.

#include "main_window/converter_page/uConverterDlgData.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QAction;
class TCheckGroupBox;

class TfmConverterDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmConverterDlg(QWidget* AParent = nullptr);
    ~TfmConverterDlg() override;

    TConverterDlgData& Data() { return m_oData; }
    bool ShowAuthKey() const { return FShowAuthKey; }

    QLineEdit* edtName = nullptr;
    QComboBox* cbPort = nullptr;
    QComboBox* cbSpeed = nullptr;
    QCheckBox* chkAlwaysPresent = nullptr;
    QCheckBox* chkNormalMode = nullptr;
    QLabel* lbAuthKey = nullptr;
    QCheckBox* chkAuthKey = nullptr;
    QLineEdit* edtAuthKey = nullptr;
    QAction* actShowKey = nullptr;
    QAction* actClearKey = nullptr;
    TCheckGroupBox* grFwType = nullptr;
    QCheckBox* chkFwType = nullptr;
    QComboBox* cbFwType = nullptr;
    QCheckBox* chkHidden = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QLabel* lbScanMethod = nullptr;
    QCheckBox* chkScanMethod = nullptr;
    QComboBox* cbScanMethod = nullptr;
    QCheckBox* chkNetCtrs = nullptr;
    QCheckBox* chkELocks = nullptr;
    QPushButton* btnApply = nullptr;

    // Collects the edits and writes what is pending (the Apply button; OK before closing).
    void btnApplyClick();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    void LoadControls();
    void UpdateEnabled();
    void UpdateAuthKeyLook();
    void SetModified();
    void CollectEdits();
    void TriStateClicked(QCheckBox* ABox, TConverterDlgData::TParamId AParam, bool AMarksModified);

    TConverterDlgData m_oData;
    QString m_sBaseCaption;
    bool FShowAuthKey = false;
};

// Shows the dialog for the converters marked cvisEditing; true when it closed with OK.
bool ShowConverterDlg(QWidget* AParent);
