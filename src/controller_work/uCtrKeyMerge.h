#pragma once

// The merge of the key cells read from a controller into its key memory: keys found are updated and
// placed, keys the memory does not know are added, keys the controller no longer holds are removed,
// so that afterwards the key memory holds what the controller's read cells hold. Main thread only;
// the read cells are copied out of the live controller object under its converter lock first, and
// the merge itself runs after the lock is released.

#include "foundation/uCtrTypes.h"

#include <array>
#include <cstdint>
#include <vector>

struct TCtrParamItems;
class TCtrInfo;

// One cell read from a controller: its index in the bank and what it holds.
struct TReadKeyCell
{
    int32_t nCell = 0;
    TCtrKey rKey;
};

struct TCtrReadKeys
{
    // Per bank, the cells a read ended in step, in cell order.
    std::array<std::vector<TReadKeyCell>, 2> aBanks;
    // The controller reads some numbers back shorter than they were written (Wiegand or X2 readers).
    bool fShortNumbers = false;
};

// The read cells (read mode, ended in step) of the key items a key read confirmed; AFlags are the
// controller's flags.
TCtrReadKeys TakeReadKeyCells(const TCtrParamItems& AItems, TCtrFlags AFlags);

struct TKeyMergeOptions
{
    // A found key keeps its own number flag byte; only the length and number bytes come from the cell.
    bool fKeepNumFlags = false;
    // The cells of the keys removed are marked out of step.
    bool fRemovedOutOfStep = true;
    // Diagnostic lines in the debug log.
    bool fLog = true;
};

// Merges the read cells into the controller record's open key memory (the caller brackets the
// document update). The removal mark is cleared and the record's key sync flag recomputed also when
// a step raises.
void MergeReadKeys(TCtrInfo& ACtrI, const TCtrReadKeys& ARead, const TKeyMergeOptions& AOptions = {});
