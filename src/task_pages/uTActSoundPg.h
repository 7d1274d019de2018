#pragma once

// The page of a play-sound action: the sound file (which may hold variables) and the volume, over
// TTActSoundPgData. It plays a test sound at the chosen volume, stops it, and passes volume changes to
// it while it plays. The action is written only by a successful save. Main thread only.

#include "task_pages/uTActPageKit.h"
#include "task_pages/uTActSoundPgData.h"

class QLabel;
class QSlider;
class TFilenameEdit;
class TSoundTaskAction;

class TfmTActSoundPg : public TTaskPageFrame
{
    Q_OBJECT
public:
    explicit TfmTActSoundPg(QWidget* AParent = nullptr);

    void Init(ITaskPropertySheet* ASheet, TTaskPropertyObj AObj) override;
    void UpdateCtrlData(bool ASave) override;
    bool SaveAndValidatePage() override;
    void StoreShown(TTaskAction& ACopy) override;

    const TTActSoundPgData& Data() const { return m_oData; }

    // The file's buttons.
    void PlaySound();
    void StopSound();
    void BrowseSound();
    void ShowSoundInExplorer();
    void EditValue();

    QLabel* labSoundFile = nullptr;
    TFilenameEdit* edtSoundFile = nullptr;
    QSlider* trSoundVolume = nullptr;
    QLabel* labSoundVolumeV = nullptr;

private:
    void CreateControls();
    void VolumeMoved(int AValue);

    TSoundTaskAction* m_pAction = nullptr;
    TTActSoundPgData m_oData;
};
