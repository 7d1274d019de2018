#pragma once

// What the one-line and the multi-line variable editors share: the variable list (a property grid
// over TInputVarDlgData's rows) with its search box, "Insert", "Macros<<"/">>", OK and Cancel, the
// preview kept up to date with the value, and the state stored on closing. The editors lay these
// out and supply the value's edit. Main thread only.

#include "task_pages/uInputVarDlgData.h"

#include <QDialog>

#include <memory>

class QPushButton;
class TCtrInfo;
class TImageList;
class TPropertyGrid;
class TToolEdit;

class TfmInputVarDlgBase : public QDialog
{
    Q_OBJECT
public:
    ~TfmInputVarDlgBase() override;

    TInputVarDlgData& Data() { return m_oData; }
    bool ListShown() const { return m_fListShown; }

    TPropertyGrid* m_oGrid1 = nullptr;
    TToolEdit* edtSearch = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnMacros = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Inserts the current row's variable at the value's caret (nothing on a category row).
    void btnInsertClick();
    // Hides or shows the variable list.
    void btnMacrosClick();

protected:
    TfmInputVarDlgBase(TInputVarDlgKind AKind, QWidget* AParent);
    // Called by the editor once its controls are placed: applies the font and window state and fills
    // the list (whose first column gets its width when the dialog first shows).
    void InitList();

    // The editor's side.
    virtual void SetValueText(const QString& AText) = 0;
    virtual void SetPreviewText(const QString& AText) = 0;
    // The value's text with its selection (start, length).
    virtual void GetValueSelection(QString& VText, int& VStart, int& VLength) const = 0;
    virtual void SetValueTextAndCaret(const QString& AText, int ACaret) = 0;
    virtual void UpdateClearButton() = 0;
    // Lays the dialog out with or without the list (the flag is already set) and sizes it.
    virtual void PlaceList(bool AShow) = 0;
    // The window size to store (the full one when the list is hidden).
    virtual void RestoreFullSize() = 0;

    // The user changed the value's text.
    void ValueEdited(const QString& AText);
    void ClearValue();
    void UpdatePreview();

    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    std::unique_ptr<TImageList> m_pGlyphs; // search and clear, for the tool edits
    TInputVarDlgData m_oData;
    bool m_fListShown = true;
    bool m_fWidthSet = false; // the first column's width, set at the first showing

private:
    void CreateCommonControls();
    void SearchEdited(const QString& AText);
    // A double click on a variable row inserts it (the grid itself folds category rows).
    void GridDoubleClicked(const QPoint& APos);
    void ClearSearch();
    void ShowList(bool AShow);
};

// Shows the editor ADlg modally for a caller (through ExecModalForm): captioned AName (empty: its
// own caption), editing VValue, with the values of ACtrI when given; true with the new value on OK.
bool ExecInputVarDlg(TfmInputVarDlgBase& ADlg, const QString& AName, QString& VValue, TCtrInfo* ACtrI);
