#pragma once

// The connection page's listener to the device dispatcher, apart from the page's view: whatever any
// converter thread or controller object reports (whoever opened it) is written into the document: a
// port's activity and connection status, what a connected converter says of itself (its record made
// when new), changed controller ids, a controller's connection, modes, event-log position and
// notices. The page hears of a connected converter through two callbacks. Main thread only.

#include "main_window/connection_page/uConnectPgHandles.h"

#include <functional>
#include <memory>

class TConnDispListener
{
public:
    // Listens to ADispatcher (none: hears nothing); a controller's event-log position also goes to
    // the controller object of AHandles that reads for it.
    TConnDispListener(TDevDispatcher* ADispatcher, TConnDevHandles& AHandles);
    ~TConnDispListener();
    TConnDispListener(const TConnDispListener&) = delete;
    TConnDispListener& operator=(const TConnDispListener&) = delete;

    // A converter connected: within the document update that records it, then after that update.
    std::function<void(TDispCvt* ACvt)> OnCvtConnected;
    std::function<void(TDispCvt* ACvt)> OnCvtConnectedUpdated;

private:
    void DevDispOpenCvt(TDispCvt* ACvt);
    void DevDispCloseCvt(TDispCvt* ACvt);
    void DevDispCvtNotify(TDispCvt* ACvt, TCvtNotifs AMsgs);
    void DevDispOpenCtr(TDispCtr* ACtr);
    void DevDispCloseCtr(TDispCtr* ACtr);
    void DevDispCtrNotify(TDispCtr* ACtr, TCtrNotifs AMsgs);
    void CvtDisp_CvtConnectChange(TDispCvt* ACvt);
    void DevDisp_CtrIdChanged(TDispCvt* ACvt);
    void DevDisp_CtrConnectChange(TDispCtr* ACtr);
    void DevDisp_CtrStatusChanged(TDispCtr* ACtr, TCtrNotifs AMsgs);
    void DevDisp_CtrNotice(TDispCtr* ACtr, const QString& AText);

    TConnDevHandles& m_rHandles;
    std::unique_ptr<TDevDispatcherEvents> m_oDispEvents;
};
