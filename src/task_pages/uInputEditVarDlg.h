#pragma once

// "Input text value": the one-line variable editor. The value's edit with its clear button and the
// preview above the variable list; hiding the list fixes the dialog's height at 160. Main thread only.

#include "task_pages/uInputVarDlgBase.h"

class QLineEdit;
class TCtrInfo;

class TfmInputEditVarDlg : public TfmInputVarDlgBase
{
    Q_OBJECT
public:
    explicit TfmInputEditVarDlg(QWidget* AParent = nullptr);

    TToolEdit* edtValue = nullptr;
    QLineEdit* edtPreview = nullptr;

    // The height the dialog returns to when the list is shown again.
    int SavedDlgHeight() const { return m_nSaveDlgHeight; }

protected:
    void SetValueText(const QString& AText) override;
    void SetPreviewText(const QString& AText) override;
    void GetValueSelection(QString& VText, int& VStart, int& VLength) const override;
    void SetValueTextAndCaret(const QString& AText, int ACaret) override;
    void UpdateClearButton() override;
    void PlaceList(bool AShow) override;
    void RestoreFullSize() override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    int m_nSaveDlgHeight = 0;
    // The selection the value's edit had when it lost the focus (the edit drops it then), which
    // "Insert" replaces.
    int m_nSelStart = 0;
    int m_nSelLength = 0;
    bool m_fSelKept = false; // lost with the focus, not moved since

};

// Edits VValue in the one-line editor captioned AName (empty: its own caption), with the values of
// ACtrI when given; true with the new value on OK.
bool InputEditVarValue(QWidget* AParent, const QString& AName, QString& VValue, TCtrInfo* ACtrI = nullptr);
