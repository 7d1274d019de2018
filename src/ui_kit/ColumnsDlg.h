#pragma once

// "Customize Columns": visibility, alignment, widths and automatic sizing of the columns of one
// table, for one or many selected columns at once, and their reset to the table's defaults. The
// owner fills it with the table's default states, a copy of its current ones and an apply handler,
// and shows it modally. The logic lives in TColumnsDlgData; this widget maps it onto controls.

#include "ui_kit/uColumnsDlgData.h"

#include <QDialog>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class TListView;

class TfmColumnsDlg : public QDialog
{
    Q_OBJECT
public:
    using TApplyEvent = std::function<void(TfmColumnsDlg* Sender)>;

    explicit TfmColumnsDlg(QWidget* AParent = nullptr);
    ~TfmColumnsDlg() override;

    void SetDefault(const TMyTableSettings& ADefault) { m_oData.SetDefault(ADefault); }
    void SetColumns(const std::vector<TLvColState>& ACols) { m_oData.SetColumns(ACols); }
    // The edited states; Settings() without the dialog's selection.
    const std::vector<TLvColState>& Columns() const { return m_oData.Columns(); }
    TMyTableSettings Settings() const { return m_oData.Settings(); }
    TColumnsDlgData& Data() { return m_oData; }
    bool Modified() const { return m_oData.Modified(); }

    // Called with the dialog by "Apply" and "OK".
    TApplyEvent OnApply;

    // Refreshes the property controls from the selected columns now.
    void UpdatePropView();
    // A refresh was asked for and has not run yet.
    bool PropViewPending() const { return m_fUpdatePropView; }

    TListView* lvColumns;
    QLineEdit* edtName;
    QCheckBox* chkAlign;
    QComboBox* cbAlign;
    QCheckBox* chkVisible;
    QCheckBox* chkAutoSize;
    QCheckBox* chkMinWidth;
    QCheckBox* chkMaxWidth;
    QCheckBox* chkWidth;
    QSpinBox* seMinWidth;
    QSpinBox* seMaxWidth;
    QSpinBox* seWidth;
    QPushButton* btnResetAll;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnApply;
    QMenu* pmColumns;
    QAction* miResetSelected;
    QAction* miSelectAll;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void ConnectControls();
    void RequestPropView();
    void TableClick(const QPoint& APos);
    // A check box shows AState; grey makes it tristate until the user clicks it.
    static void ShowCheck(QCheckBox* ABox, TColumnsPropView::TCheck AState);
    void FlagBoxClicked(QCheckBox* ABox, bool (TColumnsDlgData::*ASetter)(bool));
    void WidthBoxClicked(QCheckBox* ABox, QSpinBox* AEdit, bool (TColumnsDlgData::*ASetter)(int));
    void WidthEdited(QCheckBox* ABox, QSpinBox* AEdit, bool (TColumnsDlgData::*ASetter)(int));
    void AlignEdited();

    TColumnsDlgData m_oData;
    bool m_fUpdatePropView = false;
    bool m_fDoubleClick = false;
};
