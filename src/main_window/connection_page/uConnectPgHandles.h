#pragma once

// The connection page's own dispatcher handles, kept apart from the page's view: one TConnCvtH per
// converter port the page holds open, each with the TConnCtrH of the controllers the page keeps
// attached without a tab. TConnDevHandles owns both, finds them by port or controller, makes them
// through the dispatcher it is given (asked each time: the application's may come and go) and
// releases them; the handles' messages go to the page's callbacks. A TConnCtrH releases its controller handle when it goes, the set releases the converter
// handle. Main thread only.

#include "devices/uDevDispatcher.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

#include <functional>
#include <memory>
#include <vector>

// The dispatcher handles are made by and given back to; null while none runs.
using TDispatcherOf = std::function<TDevDispatcher*()>;

class TConnCtrH
{
public:
    // Subscribes to the record's changes; the handle is owned from here on and given back through
    // ADispatcher (which outlives the entry).
    TConnCtrH(TCtrHandle* AHandle, TCtrInfo* ACtrI, const TDispatcherOf& ADispatcher);
    // Unsubscribes, then releases the handle.
    ~TConnCtrH();
    TConnCtrH(const TConnCtrH&) = delete;
    TConnCtrH& operator=(const TConnCtrH&) = delete;

    uint32_t CtrId() const;
    // Copies the record's event-log position and options into the live controller object.
    void UpdateCtrEvReadIdx();
    void UpdateCtrOptions();

    TCtrHandle* m_oCtrH;
    TCtrInfo* m_pCtrI;

private:
    void CtrInfoChange(TSimpleNotifier* ASender);
    const TDispatcherOf& m_rDispatcher;
};

class TConnCvtH
{
public:
    explicit TConnCvtH(TCvtHandle* AHandle = nullptr) : m_oCvtH(AHandle) {}
    // Frees the controller entries; the converter handle is the set's to release.
    ~TConnCvtH() = default;
    TConnCvtH(const TConnCvtH&) = delete;
    TConnCvtH& operator=(const TConnCvtH&) = delete;

    TDispCvt* Cvt() const { return m_oCvtH ? m_oCvtH->m_pCvt : nullptr; }
    // Binary search by controller id; the index where it is or would be inserted.
    bool SearchCtr(uint32_t ACtrId, int& VFoundIdx) const;
    TCtrHandle* GetCtrById(uint32_t ACtrId) const;

    TCvtHandle* m_oCvtH;
    // Sorted by controller id, no duplicates.
    std::vector<std::unique_ptr<TConnCtrH>> m_oCtrs;
};

class TConnDevHandles
{
public:
    TConnDevHandles(TDispatcherOf ADispatcher, TCvtHandleMessageEvent AOnCvtMessage,
                    TCtrHandleMessageEvent AOnCtrMessage);
    // Releases every handle (see Clear).
    ~TConnDevHandles();
    TConnDevHandles(const TConnDevHandles&) = delete;
    TConnDevHandles& operator=(const TConnDevHandles&) = delete;

    // The handle on a port; with ACanCreate made (AModel: the converter model to force) when missing.
    // A dispatcher failure (none running, a refused port) leaves nothing behind and passes on.
    TConnCvtH* CvtByPort(TPortType APortType, const QString& APortName, bool ACanCreate,
                         TCvtModel AModel = TCvtModel::CvtModelUndef);
    bool SearchCvt(TPortType APortType, const QString& APortName, int& VFoundIdx) const;
    // The handle on the port of the document's controller, or null.
    TConnCvtH* CvtByCtrId(uint32_t ACtrId);
    TCtrHandle* CtrHandleByCtrId(uint32_t ACtrId);
    // The controller's handle on ACvtH, made (its converter and controller switched on) when missing.
    TCtrHandle* OpenCtr(TConnCvtH* ACvtH, TCtrInfo* ACtrI);
    // False when the set holds no handle of the controller (ACvtH null: looked up by its port).
    bool CloseCtr(uint32_t ACtrId, TConnCvtH* ACvtH);
    void CloseCvt(TPortType APortType, const QString& APortName);
    // Releases every handle, from the last port; without a dispatcher only the entries go.
    void Clear();
    // Lets go of the controller handles whose record the document no longer holds.
    void DropStale();

    int Count() const { return int(m_oCvtHs.size()); }
    bool Empty() const { return m_oCvtHs.empty(); }
    TConnCvtH* At(int AIdx) const { return m_oCvtHs[size_t(AIdx)].get(); }
    // Sorted by port type, then port name.
    const std::vector<std::unique_ptr<TConnCvtH>>& Items() const { return m_oCvtHs; }

private:
    // The dispatcher, or an error when none runs.
    TDevDispatcher& RunningDispatcher() const;

    TDispatcherOf m_fnDispatcher;
    TCvtHandleMessageEvent m_fnOnCvtMessage;
    TCtrHandleMessageEvent m_fnOnCtrMessage;
    std::vector<std::unique_ptr<TConnCvtH>> m_oCvtHs;
};
