#pragma once

// Sub-page 8 of a controller tab ("ElectroControl", only for controllers with the electro-control
// function): the power state with its three causes, power on and off by command, the electro-control
// configuration (enable flag, options, shutdown delay, command device) and its schedule (time zone 7 of
// the first door, edited through the time-zone dialog), read from and written to the controller. An
// edit stays bold and survives reloads until it is written. The rules live in uCtrElectroRules.h.
// Main thread only.

#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrElectroRules.h"

#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TCtrInfo;
class TfmControllerPg;

class TfmCtrElectroPg : public QWidget, public TCtrDocPage
{
    Q_OBJECT
public:
    explicit TfmCtrElectroPg(TfmControllerPg& AOwner);
    ~TfmCtrElectroPg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    void OnPgNotify(TCtrPgNotifMsg) override { UpdateActions(); }
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;

    uint32_t ChangeMask() const { return m_nChgMask; }
    // Reads (false) or writes (true) the configuration and time zone 7; false when nothing started.
    bool DoSyncElConfig(bool ASave);
    bool DoWriteElConfig();
    void DoEnableElectro(bool AEnable);
    void TogglePrimaryCheckbox();
    // The time-zone dialog for time zone 7 (the label's link); true after OK.
    bool EditSchedule();
    void UpdateElectroStatus();
    void UpdateActions();

    QGroupBox* grElStatus = nullptr;
    QLabel* panElStatus = nullptr;
    QListWidget* lbElStatus2 = nullptr;
    QPushButton* btnElReadStatus = nullptr;
    QPushButton* btnElPowerOn = nullptr;
    QPushButton* btnElPowerOff = nullptr;
    QCheckBox* chkElEnable = nullptr;
    QLabel* labElSchedule = nullptr;
    QGroupBox* panElConfig = nullptr;
    QGroupBox* rgElCardReader = nullptr;
    QRadioButton* m_aCardReader[2] = {};
    QGroupBox* grElCardNoBlock = nullptr;
    QCheckBox* chkElCardNoBlock = nullptr;
    QGroupBox* grElPwrDelay = nullptr;
    QSpinBox* edtElPwrDelay = nullptr;
    QCheckBox* chkElPwrOffForExit = nullptr;
    QCheckBox* chkElInvInput = nullptr;
    QCheckBox* chkElSchedule = nullptr;
    QPushButton* btnElWrite = nullptr;
    QPushButton* btnElRead = nullptr;

    QAction* actElRead = nullptr;
    QAction* actElWrite = nullptr;
    QAction* actElReadStatus = nullptr;
    QAction* actElEnable = nullptr;
    QAction* actElPowerOn = nullptr;
    QAction* actElPowerOff = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    TCtrInfo& CtrI() const;
    bool IsCtrOpen() const;
    void CreateControls();
    void CreateActions();
    QWidget* CreateConfigGroup();
    // Loads the controls from the record (ASave false) or stores them into it.
    void UpdateCtrlData(bool ASave);
    void StoreEcParams(uint8_t AFlags, uint8_t ADelay);
    void ConfigEdited();
    void UpdateConfigPan();
    void UpdateScheduleLabel();
    void UpdateElConfigCtrs();
    void UpdateElectroCtrlsState();
    void SyncElParamsDone(const TElSyncItems& AItems);

    TfmControllerPg& m_rOwner;
    bool FTabInit = false;
    uint32_t m_nChgMask = 0;
    // The user changed the options since they were last written or read: reloads leave the controls.
    bool m_fEdited = false;
    bool m_fNeedUpdElCfgCtrs = true;
    int m_nUpdateLock = 0;
};
