#pragma once

// The connection page's device work, apart from its view: opening a converter port (its connect
// command and the command's end recorded in the document), opening controller tabs, toggling and
// closing converters, ports and controllers, switching the controller search of the held converters,
// the automatic connection and the automatic event-log upload. It owns the page's handles and its
// listener to the dispatcher; it reaches the main window through the page's host, and tells the view
// through the callbacks below. Main thread only.

#include "foundation/uAppTypes.h"
#include "main_window/connection_page/uConnectPgDispEvents.h"
#include "main_window/connection_page/uConnectPgHandles.h"
#include "main_window/connection_page/uConnectPgRows.h"

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class IPageHost;
class TCvtAppCmd;
struct TDocStatusInfo;

class TConnDevWork
{
    Q_DECLARE_TR_FUNCTIONS(TfmConnectPg)
public:
    // The counts of the automatic event-log upload shown under the tables.
    struct TUploadCounts
    {
        int32_t nCount = 0;
        int32_t nTotal = 0;
        int32_t nProc = 0;
        int32_t nQueue = 0;
        int32_t nErrors = 0;
        bool operator==(const TUploadCounts&) const = default;
    };

    explicit TConnDevWork(IPageHost& AHost);
    // Stops listening, then releases every handle.
    ~TConnDevWork();
    TConnDevWork(const TConnDevWork&) = delete;
    TConnDevWork& operator=(const TConnDevWork&) = delete;

    // Starts listening to the host's dispatcher (once the page is set up).
    void Listen();
    // Stops listening and releases every handle (before the page's view goes).
    void StopListening();

    // The view's part, each optional.
    // The page's status (the scan progress) changed.
    std::function<void()> OnStatusChanged;
    // A converter port the page opened is connected (AOpenDone: at its connect command's end).
    std::function<void(bool AOpenDone)> OnCvtConnectedFocus;
    // The upload's counts changed, or the upload ended.
    std::function<void()> OnUploadChanged;

    TConnDevHandles& Handles() { return m_oHs; }
    const TUploadCounts& UploadCounts() const { return m_oUpload; }

    // ---- opening and toggling ----
    // The page's handle on the port, switched on (AIdent: with a connect command, AAuto: without
    // marking the port for reconnection, AOpenTab: the converter tab opened when it connects).
    TConnCvtH* OpenCvtPort(TCvtPortInfo* APortI, bool AIdent, bool AAuto, bool AOpenTab);
    // The end of a connect command started on the port; nothing once the page no longer holds the port.
    void CvtOpenDone(TCvtAppCmd* ACmd, TPortType APortType, const QString& APortName);
    bool OpenCvt(TCvtInfo* ACvtI, bool AConnect, bool AOpenTab);
    void OpenCtr(TCtrInfo* ACtrI, bool AConnect, bool AActivateTab, bool AAutoMode);
    bool ToggleCvt(TCvtInfo* ACvtI, bool AForce);
    bool TogglePort(TCvtPortInfo* APortI, bool AForce);
    bool ToggleCtr(TCtrInfo* ACtrI, bool AForce, bool AActivateTab);

    // ---- closing: false as soon as the operator cancels a tab's save question ----
    bool CloseCvt(TCvtInfo* ACvtI, bool AForce);
    bool ClosePort(TCvtPortInfo* APortI, TConnCvtH* ACvtH, bool AForce, bool AAuto);
    bool ClosePort(TCvtPortInfo* APortI, bool AForce, bool AAuto);
    bool CloseCtr(TCtrInfo* ACtrI, bool AForce);
    // Closes every converter of the document in list order; false at the first that refuses.
    bool CloseAllItems(bool AForce);

    // ---- the controller search ----
    void EnableCtrsScan(TCvtHandle* ACvtH, bool AEnable);
    void DoCheckScanFinish();
    bool DoCtrsUpdate();
    // Posted: the controller search of each held converter on exactly when no controller is attached
    // to it (only while the setting asks for it).
    void PostCheckEnableScanCtrs();
    void PmCheckEnableScanCtrs();
    void RescanCtrs(TCvtPortInfo* APort);
    bool ScanFinish() const { return m_fScanFinish; }
    // The first held converter's scan progress.
    bool GetScanStatus(TDocStatusInfo& VInfo) const;

    // ---- clearing, refreshing, rebooting (uConnectPgDevWorkClear.cpp) ----
    // Every handle released, then every converter and controller of the document removed.
    void ClearDevices();
    // Every controller handle released, then every controller of the document removed.
    void ClearCtrs();
    // The presence of the converters made unknown and searched again, the held ports rescanned and
    // their results merged; false without a document.
    bool RefreshDevices();
    // The held ports' results merged, then rescanned; false without a document.
    bool RefreshCtrs();
    // The presence of the held ports' controllers made unknown, and their scan started again.
    void RescanHeldPorts();
    // A reboot command per network converter; true when one started.
    bool RebootCvts(const std::vector<TCvtInfo*>& ACvts);

    // ---- deleting (uConnectPgDevWorkDelete.cpp) ----
    // The device-tree objects removed in one change of the document, each controller's handle let go
    // first; false for a row of no object, or when the document refuses.
    bool DeleteDevices(const std::vector<TDevRowObject>& AObjects);
    // What one selected controller-table row asks to remove.
    struct TCtrDeleteStep
    {
        TCtrGroup* pGroup = nullptr;  // a group row: the group with its subtree
        TCtrGroup* pParent = nullptr; // a member row: the membership in this group
        TCtrInfo* pCtrI = nullptr;    // a member row's or a top-level row's controller
    };
    // The steps of the rows ARows, taken before anything changes the rows.
    static std::vector<TCtrDeleteStep> CtrDeleteSteps(const TCtrViewData& AData, const std::vector<int>& ARows);
    // The steps in one transaction; a group removed with its parent, a membership of a removed group
    // and a controller removed from the top level are not touched again.
    void DeleteCtrRows(const std::vector<TCtrDeleteStep>& ASteps);

    // ---- acting without the operator ----
    void CheckCvtAutoConnect();
    void CheckCtrAutoConnect();
    void SetAutoCtrs(const std::vector<uint32_t>& ACtrIds);
    // The ports and controllers named on the command line.
    void OpenCommandLinePorts();
    void DoAutoUploadLogEvents();
    void BreakCtrAutoConnect();
    void CheckEventLogNew(TCtrHandle* ACtrH);

private:
    void CvtHMessage(TCvtHandle* ASender, TCvtNotifs AMsgs);
    void CtrHMessage(TCtrHandle* ASender, TCtrNotifs AMsgs);
    void CvtFirmwareOffer(TCvtAppCmd* ACmd, TConnCvtH* ACvtH, TCvtInfo* ACvtI);
    void StatusChanged() const;
    void UploadChanged() const;

    IPageHost& m_rHost;
    TConnDevHandles m_oHs;
    std::unique_ptr<TConnDispListener> m_oListener;
    bool m_fScanFinish = false;
    TUploadCounts m_oUpload;
    // The context of the posted checks: none runs after the work is gone.
    QObject m_oPostCtx;
};
