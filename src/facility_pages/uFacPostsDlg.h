#pragma once

// "List of positions": the posts of a facility edited in a working copy (TFacPostsDlgData) and written
// back with "Apply" or "OK". A renamed post moves to its sorted place while it is typed. Main thread
// only.

#include "facility_pages/uFacPostsDlgData.h"

#include <QDialog>

class IPageHost;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TListView;
class TSimpleNotifier;

class TfmFacPostsDlg : public QDialog
{
    Q_OBJECT
public:
    TfmFacPostsDlg(IPageHost& AHost, TFacility& AFacility, QWidget* AParent = nullptr);
    ~TfmFacPostsDlg() override;

    TFacPostsDlgData& Data() { return m_oData; }
    TPostViewData& ViewData() { return m_oVD; }
    bool Modified() const { return m_fModified; }
    int CurSel() const { return m_nCurSel; }
    // "OK" and "Apply": true when written.
    bool Apply();
    void AddPost();
    void DeletePost();
    // The selection handled at once (as the idle handling does).
    void HandleSelection();

    TListView* lvPosts = nullptr;
    QLabel* labTitle = nullptr;
    QLineEdit* edtTitle = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QAction* actEditAdd = nullptr;
    QAction* actEditDelete = nullptr;
    QMenu* menuPost = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;

private:
    void CreateControls();
    void ShowRows();
    void TitleEdited();
    void SelectionChanged();
    void SetModified(bool AValue);
    void UpdateButtons();
    void SettingsChange(TSimpleNotifier* ASender);

    IPageHost& m_rHost;
    TFacPostsDlgData m_oData;
    TPostViewData m_oVD;
    int m_nCurSel = -1;
    bool m_fModified = false;
    bool m_fShown = false;
    bool m_fUpdatePropView = false;
};

// Shows the dialog modally (through ExecModalForm); true after OK.
bool ExecFacPostsDlg(IPageHost& AHost, TFacility& AFacility, QWidget* AParent);
