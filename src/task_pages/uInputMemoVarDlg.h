#pragma once

// "Input text value (multiline)": the multi-line variable editor. The value panel (the value's memo,
// its clear button, the preview) on the left, the variable list on the right half; hiding the list
// halves the dialog's width. Main thread only.

#include "task_pages/uInputVarDlgBase.h"

class QPlainTextEdit;
class QToolButton;
class QWidget;
class TCtrInfo;

class TfmInputMemoVarDlg : public TfmInputVarDlgBase
{
    Q_OBJECT
public:
    explicit TfmInputMemoVarDlg(QWidget* AParent = nullptr);

    QWidget* panValue = nullptr;
    QWidget* panMacros = nullptr;
    QPlainTextEdit* edtValue = nullptr;
    QToolButton* btnClearValue = nullptr;
    QPlainTextEdit* edtPreview = nullptr;

    // The width the dialog returns to when the list is shown again.
    int SavedDlgWidth() const { return m_nSaveDlgWidth; }

protected:
    void SetValueText(const QString& AText) override;
    void SetPreviewText(const QString& AText) override;
    void GetValueSelection(QString& VText, int& VStart, int& VLength) const override;
    void SetValueTextAndCaret(const QString& AText, int ACaret) override;
    void UpdateClearButton() override;
    void PlaceList(bool AShow) override;
    void RestoreFullSize() override;

private:
    int m_nSaveDlgWidth = 0;
};

// Edits VValue in the multi-line editor captioned AName (empty: its own caption), with the values of
// ACtrI when given; true with the new value on OK.
bool InputMemoVarValue(QWidget* AParent, const QString& AName, QString& VValue, TCtrInfo* ACtrI = nullptr);
