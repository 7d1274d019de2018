#pragma once

// The feed of a live controller's new events into its record's event log: one rule for every holder of
// a controller handle (the controller tab, and the connection page for the controllers it keeps
// connected without a tab). The events the log lacks are copied out of the controller object's ring
// under the converter's lock, and written after the lock is released, so that a slow disk never holds
// up the converter thread. Main thread only.

#include "devices/uCtrLink.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TCtrHandle;
class TCtrInfo;

// What the log appends when the controller reports new events: from the stored position APos (-1:
// none yet, then the whole ring once from the fetch pointer) up to the fetch pointer ARead of a ring
// of ARingLen slots, across the ring's end; the position then becomes ARead. No ring yet, or a
// position or fetch pointer outside it, appends nothing and restarts at the fetch pointer.
struct TEvLogAppendRange
{
    int32_t nFrom = 0;
    int32_t nCount = 0;
    int32_t nNewPos = -1;
};
TEvLogAppendRange EvLogAppendRange(int32_t APos, int32_t ARead, int32_t ARingLen);

// The number of events the upload after a connect reads: the ring distance from the log position APos
// to the controller's write pointer AWrite (0 when they are equal). Nothing to read (no value) without
// a log position, without a ring, or with a pointer outside it.
std::optional<int32_t> EvLogUploadCount(int32_t APos, int32_t AWrite, int32_t ARingLen);

// Appends the events the record's log lacks, from its position up to the controller object's fetch
// pointer, and moves the position on. Nothing unless the log option is on, the fetch pointer is set and
// the current log file is open (a missing log folder): the position stays, and the events are logged
// later from there. A write failure raises, the position unmoved.
void AppendNewEvents(const TCtrLink& ALink, TCtrInfo& ACtrI);

// AppendNewEvents for a handle (nothing without one); a failure is a program message about the
// controller. False when the events could not be logged: the failure, or the log on without an open
// file.
bool CheckEventLogNew(TCtrHandle* ACtrH, TCtrInfo& ACtrI);
