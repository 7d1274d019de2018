#pragma once

// What the dialogs of the facility trees (access rights, areas, departments) share as widgets: the name
// box, the base list with its check box for several nodes whose bases differ, the description with its
// check box for descriptions that differ, the modified flag with "OK", "Cancel" and "Apply", the window
// position kept in the settings, and Apply with its error boxes and replace question. The values and
// writes are the dialog's TFacTreeDlgState; a dialog lays the controls out and adds its own. Main
// thread only.

#include "facility_pages/uFacTreeDlgData.h"
#include "foundation/uGuiTypes.h"

#include <QDialog>

#include <memory>

class IPageHost;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCheckGroupBox;

class TFacTreeDlg : public QDialog
{
    Q_OBJECT
public:
    // The dialog's kind: caption, base label, position slot and help topic.
    struct TKind
    {
        QString m_sCaption;
        QString m_sBaseLabel;
        TSavePosWin m_nPosSlot;
        int m_nHelpContext;
    };

    TFacTreeDlg(IPageHost& AHost, std::unique_ptr<TFacTreeDlgState> AData, const TKind& AKind, QWidget* AParent);
    ~TFacTreeDlg() override;

    TFacTreeDlgState& State() const { return *m_oData; }
    bool Modified() const { return m_fModified; }
    // "OK" and "Apply": true when written.
    bool Apply();

    QLabel* labName = nullptr;
    QLineEdit* edtName = nullptr;
    QLabel* labParent = nullptr;
    QCheckBox* chkParent = nullptr;
    QComboBox* cbParent = nullptr;
    TCheckGroupBox* grDescription = nullptr;
    QCheckBox* chkDescription = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void done(int AResult) override;
    // The dialog opening: the values taken, the check boxes for values not shared, the base list, the
    // controls loaded, "Apply" off, the count in the caption.
    virtual void Opened();
    // The base label's line (the hidden check box before the label); the buttons' row.
    QHBoxLayout* ParentLine();
    QHBoxLayout* ButtonRow();
    // The end of a dialog's making, once laid out: the dialog font, the window position kept.
    void FinishCreate();
    void SetModifiedFlag(bool AValue);
    IPageHost& Host() const { return m_rHost; }

private:
    void CreateControls();
    void FillParentList();
    void LoadControls();
    void UpdateCtrlState();

    IPageHost& m_rHost;
    std::unique_ptr<TFacTreeDlgState> m_oData;
    TKind m_oKind;
    bool m_fModified = false;
    bool m_fShown = false;
};
