#pragma once

// "External Tools": the thin widget over TExtToolsDlgData. The main window opens it modally with
// ExecExternalToolsDlg; Apply and OK hand a changed list to the live settings.

#include "settings_dialogs/uExtToolsDlgData.h"

#include <QDialog>
#include <QKeySequence>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class TDirectoryEdit;
class TFilenameEdit;
class TToolEdit;

// The one-line variable editor: shows AName and VValue, true with the new value on OK.
using TEditVarValueFn = std::function<bool(QWidget* AParent, const QString& AName, QString& VValue)>;

struct TExtToolsDlgOptions
{
    // The shortcuts of the main window's "Add" and "Delete" actions.
    QKeySequence m_oAddShortcut{Qt::Key_Insert};
    QKeySequence m_oDeleteShortcut{QKeySequence::Delete};
    // Without one the "Edit value" buttons are hidden.
    TEditVarValueFn m_fnEditValue;
};

class TfmExternalToolsDlg : public QDialog
{
    Q_OBJECT

public:
    TfmExternalToolsDlg(TAppSettings& ASettings, const TExtToolsDlgOptions& AOptions, QWidget* AParent = nullptr);
    ~TfmExternalToolsDlg() override;

    TExtToolsDlgData& Data() { return m_oData; }
    // The file filter of the command's file dialog; its first entry lists executable files.
    static QString CommandFilter();

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    QToolButton* NewFieldButton(const QString& AName, const QString& AHint, QWidget* AField);
    void ConnectEdit(QLineEdit* AEdit, TExtToolField AField);
    void Refresh();
    void FocusField(TExtToolField AField);
    QLineEdit* EditOf(TExtToolField AField) const;
    void BrowseCommand();
    void BrowseFolder();
    void ShowLocation(const QString& APath);
    void EditValue(TExtToolField AField, const QLabel* ALabel);
    void Run(const std::function<void()>& AStep);

    TExtToolsDlgOptions FOptions;
    TExtToolsDlgData m_oData;
    bool m_fShown = false;

    QListWidget* lbTools = nullptr;
    QMenu* pmTools = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnMoveUp = nullptr;
    QPushButton* btnMoveDown = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblCommand = nullptr;
    QLabel* lblArguments = nullptr;
    QLabel* lblInitialDir = nullptr;
    QLineEdit* edtTitle = nullptr;
    TFilenameEdit* edtCommand = nullptr;
    TToolEdit* edtArguments = nullptr;
    TDirectoryEdit* edtInitialDir = nullptr;
    QCheckBox* chkAdmin = nullptr;
    QPushButton* btnApply = nullptr;
    std::vector<QToolButton*> m_aFieldButtons;
};

// Shows the dialog modally over AParent on the live settings; true when it closed with OK.
bool ExecExternalToolsDlg(QWidget* AParent, const TExtToolsDlgOptions& AOptions = {});
