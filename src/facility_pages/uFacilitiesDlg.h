#pragma once

// The facilities dialog ("Facilities"): the document's facilities in menu order, with their titles
// and descriptions, added, deleted, moved and sorted in a working copy (TFacilitiesDlgData) that
// Apply and OK write into the document; tabs of deleted facilities are closed unasked. Main thread only.

#include "facility_pages/uFacilitiesDlgData.h"

#include <QDialog>

class IPageHost;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfmFacilitiesDlg : public QDialog
{
    Q_OBJECT
public:
    TfmFacilitiesDlg(IPageHost& AHost, QWidget* AParent = nullptr);
    ~TfmFacilitiesDlg() override;

    const TFacilitiesDlgData& Data() const { return m_oData; }
    // The current entry validated and stored, then the command; false when the entry has no title
    // (the error is shown, the title edit focused).
    bool DoAdd();
    bool DoDelete(bool AForce);
    bool DoMoveUp();
    bool DoMoveDown();
    bool DoSort();
    // Writes the copy; false when the entry has no title or the document refused (the error shown).
    bool DoApply();

    QListWidget* lbContents = nullptr;
    QAction* actEditAdd = nullptr;
    QAction* actEditDelete = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QPushButton* btnSort = nullptr;
    QLabel* labTitle = nullptr;
    QLineEdit* edtTitle = nullptr;
    QLabel* labDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void CreateControls();
    bool ValidateAndSaveProp();
    void UpdatePropView();
    void FillList();
    void RewriteLine(int AIdx);
    void UpdateCtrlState();
    void ParamChange();
    void ListRowChanged(int ARow);

    IPageHost& m_rHost;
    TFacilitiesDlgData m_oData;
};

// Shows the dialog modally over AParent; tabs are closed through AHost.
void ShowFacilitiesDlg(QWidget* AParent, IPageHost& AHost);
