#pragma once

// "Access right properties": the dialog in which an access right of a facility is created, or the
// facility's selected rights are edited one or several at once, with their permissions on the
// facility's controllers in a grid. The values, the grid and the writes are TFacArDlgData's; the
// dialog keeps the controls and follows the controller list and the grid's table settings while it is
// open. Main thread only.

#include "facility_pages/uFacArDlgData.h"

#include <QDialog>

class IPageHost;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TCheckGroupBox;
class TListView;
class TSimpleNotifier;

class TfmFacAccessRightDlg : public QDialog
{
    Q_OBJECT
public:
    // AParent (create mode): the preset base right, or null for none preset.
    TfmFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode, QWidget* AParent = nullptr);
    ~TfmFacAccessRightDlg() override;

    TFacArDlgData& Data() { return m_oData; }
    void PresetParent(TAccessRight* AParent) { m_oData.PresetParent(AParent); }
    bool Modified() const { return m_fModified; }
    // "OK" and "Apply": true when written.
    bool Apply();
    // A click on the grid at APos (viewport co-ordinates); true when it acted.
    bool GridClicked(const QPoint& APos);
    void ClearPermissions();

    QLabel* labName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* labParent = nullptr;
    QCheckBox* chkParent = nullptr;
    QComboBox* cbParent = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QGroupBox* grPermissions = nullptr;
    TListView* lvCtrs = nullptr;
    QObject* m_pGridViewport = nullptr;
    QLabel* labPermissionsStatus = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    QMenu* menuCtrs = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void Opened();
    void FillParentList();
    void LoadControls();
    void UpdateCtrlState();
    void UpdateStatus();
    void SetModifiedFlag(bool AValue);
    void GridChanged();
    void SettingsChange(TSimpleNotifier* ASender);
    void DbChange(TSimpleNotifier* ASender);

    IPageHost& m_rHost;
    TFacArDlgData m_oData;
    bool m_fModified = false;
    bool m_fShown = false;
    bool m_fSubscribed = false;
    QString m_sCaption;
};

// Shows the dialog modally (through ExecModalForm); in create mode with a preset base right when
// AParentAr is given. The right made in create mode, else null.
TAccessRight* ExecFacAccessRightDlg(IPageHost& AHost, TFacility& AFacility, bool ACreateMode,
                                    TAccessRight* AParentAr, bool APresetParent, QWidget* AParent);
