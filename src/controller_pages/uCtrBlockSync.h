#pragma once

// The parameter blocks of the controller record that a page keeps in step with the controller one
// block at a time (fire, security, anti-passback time), apart from any widget: the live controller
// object's item prepared under the converter's lock, the block's command started through the tab's
// work after the lock is released, and the result taken into the record:
// - a read stores the controller's values with the block in step (an anti-passback time read while
//   the function is off keeps the record's minutes and takes the disabled flag);
// - a write marks the block in step only when the record still holds what was written, so that an
//   edit made while the write ran stays out of step.
// A failed command changes nothing (the command machinery reports it). Main thread only.

#include "foundation/uCtrTypes.h"

#include <cstdint>
#include <functional>

struct TCtrParamItems;
class TCtrInfo;
class TCtrTabWork;

enum class TCtrParamBlock : uint8_t
{
    pbFire,
    pbSecurity,
    pbApbTime
};

// One block's item of the live controller object, as copied out under the converter's lock: the source
// flags and the value (threshold temperature, siren time, minutes), the anti-passback enable flag.
struct TCtrBlockItem
{
    uint8_t m_nSrcFlags = 0;
    uint16_t m_nValue = 0;
    bool m_fEnabled = false;
    TCtrSyncMode m_nSyncMode = TCtrSyncMode::smNone;
    TCtrSyncStatus m_nSyncStatus = TCtrSyncStatus::ssUndef;
};

// Marks the block's item for a read, or for a write with the record's values; the caller holds the
// converter's lock.
void PrepareBlockItem(TCtrParamItems& AItems, const TCtrInfo& ACtrI, TCtrParamBlock ABlock, bool ASave);
// A copy of the block's item; the caller holds the converter's lock.
TCtrBlockItem TakeBlockItem(const TCtrParamItems& AItems, TCtrParamBlock ABlock);
// Takes a finished item into the record by the rules above (nothing unless the item ended ssSucc).
void ApplyBlockItem(TCtrInfo& ACtrI, TCtrParamBlock ABlock, const TCtrBlockItem& AItem);

// Prepares the block and starts its command; ADone runs after a command that ended well has been
// taken into the record (inside no update bracket). False, starting nothing, without an enabled
// controller object.
bool StartBlockSync(TCtrTabWork& AWork, TCtrParamBlock ABlock, bool ASave, std::function<void()> ADone);
