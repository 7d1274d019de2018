#pragma once

// "Customize Toolbar": the thin widget over TToolbarDlgData. Drops between and within the two
// lists run the dialog's own operations (add, delete, move), never the list's internal move.

#include "settings_dialogs/uToolbarDlgData.h"

#include <QDialog>
#include <QIcon>
#include <QKeySequence>
#include <memory>

class QCheckBox;
class QComboBox;
class QDropEvent;
class QMimeData;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QWidget;

// What the widget needs of the main window beyond the rules' host.
class IToolbarDlgUiHost : public IToolbarDlgHost
{
public:
    virtual QIcon ToolIcon(TMyToolType AType) const = 0;
    virtual QKeySequence ActionShortcut(TMyActionKind AKind) const = 0;
};

class TfmToolbarDlg : public QDialog
{
    Q_OBJECT

public:
    TfmToolbarDlg(const TMyToolHdBk& AToolHdBk, IToolbarDlgUiHost& AHost, QWidget* AParent = nullptr);
    ~TfmToolbarDlg() override;

    // The rules and the state being edited: fill m_rTb, m_rDefault, the hint options and FOnApply
    // before showing the dialog.
    TToolbarDlgData& Data() { return m_oData; }
    // The format of dragged rows: the name of the list they come from.
    static QString DragFormat();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    IToolbarDlgUiHost& FHost;
    TToolbarDlgData m_oData;
    bool m_fLoaded = false;

    QLineEdit* edtSearch = nullptr;
    QListWidget* lbAvailable = nullptr;
    QListWidget* lbToolbar = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QLineEdit* edtTbItemName = nullptr;
    QWidget* pnlButtonOpts = nullptr;
    QCheckBox* chkTextButton = nullptr;
    QCheckBox* chkDropDown = nullptr;
    QWidget* pnlSearchOpts = nullptr;
    QSpinBox* edtSearchMin = nullptr;
    QSpinBox* edtSearchMax = nullptr;
    QComboBox* cbLocation = nullptr;
    QCheckBox* chkBigIcons = nullptr;
    QCheckBox* chkShowCaptions = nullptr;
    QCheckBox* chkShowHint = nullptr;
    QCheckBox* chkHintShortCuts = nullptr;
    QPushButton* btnApply = nullptr;

    void CreateControls();
    void CreateActions();
    void LoadOptions();
    void UpdateAvailableView();
    void UpdateToolbarView();
    void UpdateToolbarPropView();
    void UpdateButtonsState();
    void AfterToolbarChange();
    void OnAvailSelectionChanged();
    void OnToolbarSelectionChanged();
    QListWidget* DragSource(const QMimeData* AData) const;
    bool HandleDrop(QListWidget* ATarget, QDropEvent* AEvent);
};
