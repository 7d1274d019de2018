#pragma once

// Sub-page 2 of a controller tab ("Lock"): the three lock times of each door (seconds with tenths, the
// big-time option widening their range), the defaults, the copy between the entry and the exit door,
// reading and writing them with the controller, and the door-lock mode and the emergency opening by the
// old command of the live controller. An edit keeps the user's value and its bold mark across reloads
// until it is stored (leaving the edit, Save, read, write, copy). The rules live in uCtrLockRules.h.
// Main thread only.

#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrLockRules.h"

#include <QWidget>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TCtrInfo;
class TSpinEditDouble;
class TfmControllerPg;

class TfmCtrLockPg : public QWidget, public TCtrDocPage
{
    Q_OBJECT
public:
    static constexpr int kDoorCount = 2;

    explicit TfmCtrLockPg(TfmControllerPg& AOwner);
    ~TfmCtrLockPg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    void OnPgNotify(TCtrPgNotifMsg) override { UpdateActions(); }
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;

    // Loads the edits from the record (ASave false, leaving those the user modified) or stores the
    // modified ones.
    void UpdateEdits(bool ASave);
    bool IsEditModified(int ADoor, int AIdx) const { return m_aModified[size_t(ADoor * kLockTimeCount + AIdx)]; }
    void DoReadLockTimes();
    void DoWriteLockTimes();
    void SetDefaults();
    void CopyDoor(int AFrom, int ATo);
    void UpdateActions();

    std::array<std::array<TSpinEditDouble*, kLockTimeCount>, kDoorCount> FTimeEdits{};
    std::array<QCheckBox*, kDoorCount> FBigTimeCtrls{};
    QGroupBox* grLockTimes = nullptr;
    QLabel* labLockTimesInOut = nullptr;
    QWidget* panLockTimesOut = nullptr;
    QLabel* labLockTimesOut = nullptr;
    QLabel* labBigTime = nullptr;
    QPushButton* btnLockTimesDefaullt = nullptr;
    QPushButton* btnTimeRead = nullptr;
    QPushButton* btnTimeWrite = nullptr;
    QPushButton* btnTimeIn2Out = nullptr;
    QPushButton* btnTimeOut2In = nullptr;
    QPushButton* btnLockEOActivate = nullptr;
    QPushButton* btnLockEODeactivate = nullptr;
    QLabel* stEmergency = nullptr;
    QPushButton* btnLBlock = nullptr;
    QPushButton* btnLUnblock = nullptr;
    QLabel* stLockDoor = nullptr;

    QAction* actLockReadTimes = nullptr;
    QAction* actLockWriteTimes = nullptr;
    QAction* actLockEOActivate = nullptr;
    QAction* actLockEODeactivate = nullptr;
    QAction* actLockBlock = nullptr;
    QAction* actLockUnblock = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    TCtrInfo& CtrI() const;
    bool IsCtrOpen() const;
    void CreateActions();
    void CreateControls();
    QWidget* CreateDoorColumn(int ADoor, QWidget* AParent);
    void UpdateEdit(int ADoor, int AIdx, bool ASave);
    void UpdateBigTimeCtrl();
    void UpdateOldEmergOpenStatus();
    void UpdateBlockStatus();
    void EditChanged(int ATag);
    void BigTimeClicked(int ADoor, bool AChecked);

    TfmControllerPg& m_rOwner;
    bool FTabInit = false;
    std::array<bool, kDoorCount * kLockTimeCount> m_aModified{};
};
