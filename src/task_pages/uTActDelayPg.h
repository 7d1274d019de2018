#pragma once

// The page of a delay action: how long the task waits before its next action, in seconds with tenths
// (0.1 to 999999), stored in the action's milliseconds. Main thread only.

#include "task_pages/uTActPageKit.h"

class TDelayTaskAction;
class TSpinEditDouble;

class TfmTActDelayPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTActDelayPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;

    TSpinEditDouble* edtDelay = nullptr;

private:
    TDelayTaskAction* m_pAction = nullptr;
};
