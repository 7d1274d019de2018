#pragma once

// The connection page's own dispatcher handles: one TCvtH per converter port the page holds open, each
// with the TCtrH of the controllers the page keeps attached without a tab. The page owns both; a TCtrH
// releases its controller handle when it goes, the page releases the converter handle (CloseCvtH).
// Main thread only.

#include "main_window/ConnectPg.h"

#include "devices/uDevDispatcher.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

#include <memory>
#include <vector>

class TfmConnectPg::TCtrH
{
public:
    // Subscribes to the record's changes; the handle is owned from here on.
    TCtrH(TCtrHandle* AHandle, TCtrInfo* ACtrI, TfmConnectPg* AConnect);
    // Unsubscribes, then releases the handle.
    ~TCtrH();
    TCtrH(const TCtrH&) = delete;
    TCtrH& operator=(const TCtrH&) = delete;

    uint32_t CtrId() const;
    // Copies the record's event-log position and options into the live controller object.
    void UpdateCtrEvReadIdx();
    void UpdateCtrOptions();

    TCtrHandle* m_oCtrH;
    TCtrInfo* m_pCtrI;
    TfmConnectPg* m_pConnect;

private:
    void CtrInfoChange(TSimpleNotifier* ASender);
};

class TfmConnectPg::TCvtH
{
public:
    explicit TCvtH(TCvtHandle* AHandle = nullptr) : m_oCvtH(AHandle) {}
    // Frees the controller entries; the converter handle is the page's to release.
    ~TCvtH() = default;
    TCvtH(const TCvtH&) = delete;
    TCvtH& operator=(const TCvtH&) = delete;

    TDispCvt* Cvt() const { return m_oCvtH ? m_oCvtH->m_pCvt : nullptr; }
    // Binary search by controller id; the index where it is or would be inserted.
    bool SearchCtr(uint32_t ACtrId, int& VFoundIdx) const;
    TCtrHandle* GetCtrById(uint32_t ACtrId) const;

    TCvtHandle* m_oCvtH;
    // Sorted by controller id, no duplicates.
    std::vector<std::unique_ptr<TCtrH>> m_oCtrs;
};

// What the page appends to a controller's event log when the controller reports new events: from the
// stored position APos (-1: none yet, then the whole ring once from the read index) up to the read
// index ARead of a ring of ARingLen slots, across the ring's end; the position then becomes ARead.
struct TEvLogAppendRange
{
    int32_t nFrom = 0;
    int32_t nCount = 0;
    int32_t nNewPos = -1;
};
TEvLogAppendRange EvLogAppendRange(int32_t APos, int32_t ARead, int32_t ARingLen);

