#pragma once

// Sub-page 1 of a controller tab ("Controller"): the controller's mode, the two door-open commands,
// the reader and polling options, the configuration block of the models that have one (read, edited
// in place, written, exchanged with configuration files) with the memory dumps, and the fire, security
// and anti-passback blocks with their on/off commands and state pictures. The page reaches the device
// only through its tab (TfmControllerPg) and edits the record through its setters; the block, the
// files and the synchronisation are plain code (uCtrCfgBlock.h, uCtrCfgFile.h, uCtrBlockSync.h).
// Main thread only.

#include "controller_pages/uCtrBlockSync.h"
#include "controller_pages/uCtrCfgBlock.h"
#include "controller_pages/uCtrDocTab.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class TCtrInfo;
class TCvtAppCmd;
class TDispCtr;
class TImageList;
class TfmControllerPg;

class TfmCtrControllerPg : public QWidget, public TCtrDocPage
{
    Q_OBJECT
public:
    explicit TfmCtrControllerPg(TfmControllerPg& AOwner);
    ~TfmCtrControllerPg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    void OnPgNotify(TCtrPgNotifMsg) override { UpdateActions(); }

    // The configuration block: from and to the controller, and the files (each answers whether it went
    // on past its questions).
    void DoStartCfgRead();
    void DoStartCfgWrite();
    void DoCfgCtrToFile();
    bool DoCfgFileToCtr();
    bool DoCfgLoadFromFile();
    bool DoCfgSaveToFile();
    // Dumps memory bank ABankN (0, 1 keys; 2 events) into a file.
    void DoReadBankToFile(int ABankN);
    // Reads (false) or writes (true) one block.
    void DoSyncBlock(TCtrParamBlock ABlock, bool ASave);
    const TCtrCfgBlock& CfgBlock() const { return m_oCfg; }
    // The enabling rules, refreshed after every change the page hears of.
    void UpdateActions();

    QCheckBox* chkInversionReaders = nullptr;
    QCheckBox* chkO2nOneReader = nullptr;
    QCheckBox* chkQuickEventPolling = nullptr;
    QPushButton* btnLockOpen1 = nullptr;
    QPushButton* btnLockOpen2 = nullptr;
    QGroupBox* grCtrMode = nullptr;
    QComboBox* cbCtrMode = nullptr;
    QPushButton* btnCtrModeRead = nullptr;
    QPushButton* btnCtrModeWrite = nullptr;
    QGroupBox* grCtrConfig = nullptr;
    QPushButton* btnCfgCtrToFile = nullptr;
    QPushButton* btnCfgFileToCtr = nullptr;
    QGroupBox* grCtrCfgParams = nullptr;
    QLabel* labCfgPassPt = nullptr;
    QComboBox* cbCfgPassPt = nullptr;
    QLabel* labCfgMemSize = nullptr;
    QComboBox* cbCfgMemSize = nullptr;
    QGroupBox* rgCfgRdMode = nullptr;
    QButtonGroup* m_pRdModeButtons = nullptr;
    QLabel* labCfgFlags = nullptr;
    QListWidget* lbCfgFlags = nullptr;
    QLabel* labCfgStatus = nullptr;
    QPushButton* btnCfgRead = nullptr;
    QPushButton* btnCfgLoadFromFile = nullptr;
    QPushButton* btnCfgWrite = nullptr;
    QPushButton* btnCfgSaveToFile = nullptr;
    QGroupBox* grFireConfig = nullptr;
    QCheckBox* chkFireExtSignal = nullptr;
    QCheckBox* chkFireTempSensor = nullptr;
    QSpinBox* edtFireTemp = nullptr;
    QPushButton* btnFireRead = nullptr;
    QPushButton* btnFireWrite = nullptr;
    QLabel* imgFire = nullptr;
    QPushButton* btnFireAlarmOn = nullptr;
    QPushButton* btnFireAlarmOff = nullptr;
    QGroupBox* grSecurConfig = nullptr;
    QCheckBox* chkSecurLoops = nullptr;
    QCheckBox* chkRemovingCover = nullptr;
    QCheckBox* chkDoorOpening = nullptr;
    QSpinBox* edtSecTime = nullptr;
    QPushButton* btnSecurRead = nullptr;
    QPushButton* btnSecurWrite = nullptr;
    QLabel* imgSecurity = nullptr;
    QPushButton* btnSecureOn = nullptr;
    QPushButton* btnSecureOff = nullptr;
    QPushButton* btnAlarmOn = nullptr;
    QPushButton* btnAlarmOff = nullptr;
    QGroupBox* grApbTime = nullptr;
    QCheckBox* chkApbTime = nullptr;
    QSpinBox* edtApbTime = nullptr;
    QPushButton* btnApbTimeRead = nullptr;
    QPushButton* btnApbTimeWrite = nullptr;
    QMenu* menuCtr = nullptr;
    QAction* actReadBank[3] = {};
    QAction* actReadAllCtrParams = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
    // One fire, security or anti-passback block: its source check boxes (bit i for box i; the
    // anti-passback box is the enable flag), its spin edit and its modified mark.
    struct TBlockCtrls
    {
        std::vector<QCheckBox*> aSources;
        QSpinBox* pEdit = nullptr;
        bool fModified = false;
    };

    void CreateControls();
    QWidget* CreateCfgGroup();
    QWidget* CreateFireGroup();
    QWidget* CreateSecurityGroup();
    QWidget* CreateApbGroup();
    void BindBlock(TCtrParamBlock ABlock);
    TCtrInfo& CtrI() const;
    TDispCtr* Live() const;
    bool LiveHas(TCtrFlag AFlag) const;
    void InitTab();
    void UpdateCtrInfo();
    void UpdateCtrMode();
    void UpdateCtrCfgGroupState();
    void UpdateCfgFlagsList();
    void UpdateCtrCfgGroupData(bool ASave);
    void LoadCfgData(const QByteArray& AData);
    bool EncodeCfgData();
    void UpdateBlockCtrlData(TCtrParamBlock ABlock, bool ASave);
    void BlockSourceClicked(TCtrParamBlock ABlock, int ABit, bool AChecked);
    void BlockEditChanged(TCtrParamBlock ABlock);
    void StoreBlock(TCtrParamBlock ABlock, uint8_t ASrcFlags, bool AEnabled, uint16_t AValue, bool ASync);
    bool BlockInSync(TCtrParamBlock ABlock) const;
    void UpdateFireSecurityState();
    void DoWriteCtrMode();
    void ReadCtrConfigDone2(TCvtAppCmd* ACmd);
    void ReadCtrConfigDone(TCvtAppCmd* ACmd);
    void WriteCtrConfigDone(TCvtAppCmd* ACmd);
    void ReadCtrMemoryDone(TCvtAppCmd* ACmd);
    // Takes the finished command off the tab; false (with the error shown) when it failed.
    bool TakeCmdResult(TCvtAppCmd* ACmd);

    TfmControllerPg& m_rOwner;
    TCtrCfgBlock m_oCfg;
    TBlockCtrls m_aBlocks[3];
    std::unique_ptr<TImageList> m_oFireSecurityIL;
    bool FTabInit = false;
    bool m_fFireSecurityInit = false;
    uint32_t m_nOldFireFlags = 0;
    uint32_t m_nOldSecurityFlags = 0;
};

// Registers the page as sub-page 1 of the controller tabs.
void InstallCtrControllerPg();
