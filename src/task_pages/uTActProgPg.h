#pragma once

// The page of a run-program action: the program (or any document the desktop opens), its arguments,
// the initial folder, the window state and waiting for the end, over TTActProgPgData. The texts may
// hold variables; "Run the program" starts it as a task run does. The page writes its values into
// the action whenever the dialog takes them. Main thread only.

#include "task_pages/uTActPageKit.h"
#include "task_pages/uTActProgPgData.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TDirectoryEdit;
class TFilenameEdit;
class TProgTaskAction;
class TToolEdit;

class TfmTActProgPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTActProgPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;
    void StoreShown(TTaskAction& ACopy) override;

    const TTActProgPgData& Data() const { return m_oData; }

    // The fields' buttons.
    void RunProgram();
    void BrowseProgram();
    void ShowProgInExplorer();
    void BrowseInitialDir();
    void ShowInitialDirInExplorer();
    // The variable editor of the program (0), the arguments (1) or the initial folder (2).
    void EditValue(int AField);

    QLabel* labProg = nullptr;
    TFilenameEdit* edtProg = nullptr;
    QLabel* labArgs = nullptr;
    TToolEdit* edtArgs = nullptr;
    QLabel* labInitialDir = nullptr;
    TDirectoryEdit* edtInitialDir = nullptr;
    QComboBox* cbWindowState = nullptr;
    QCheckBox* chkProgWaitCompletion = nullptr;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    // The modified edits' texts into the page's values.
    void TakeEdits();

    TProgTaskAction* m_pAction = nullptr;
    TTActProgPgData m_oData;
};
