#pragma once

// The key cells between a controller's key memory and the live controller object: which cells a
// write or a read serves (cells in step are skipped unless forced, cells above the controller's key
// top are settled without any traffic), and, after a write, which written cells count as in step.
// Main thread only. The preparation works on the controller object's banks, so its caller holds the
// converter's lock; the test after a write works on a copy of the cells taken under that lock.

#include "foundation/uCtrTypes.h"

#include <array>
#include <cstdint>
#include <vector>

class TCtrInfo;

// What a key synchronisation serves.
struct TKeySyncChoice
{
    // Write the key memory into the controller, else read the controller's cells.
    bool fSave = false;
    // Every cell, else only the cells out of step.
    bool fForce = false;
    // A write only of the keys carrying one of these marks (TDKey::m_nFlags), and of empty cells; 0 for
    // every key. A read serves every cell it chooses.
    uint32_t nWithFlag = 0;
};

// Marks the controller object's key cells of the record's banks with their sync mode and
// ssPending, at most ABankLimit cells per bank (a write copies the key memory's key into each cell
// it serves); then settles the cells at and above each bank's key top (ATopIdxs, -1 unknown) that
// need no traffic. Returns the number of cells marked pending.
int PrepareKeyCells(const TCtrInfo& ACtrI, std::array<TCtrBank, 2>& ABanks, const std::array<int16_t, 2>& ATopIdxs,
                    uint32_t ABankLimit, const TKeySyncChoice& AChoice);

// After a key write: every cell written and confirmed (smWrite, ssSucc) that still holds what the key
// memory holds there gets its sync bit; a cell that differs keeps its bit clear and no key changes.
// The caller brackets the document update.
void MarkWrittenKeyCells(TCtrInfo& ACtrI, const std::array<std::vector<TCtrKey>, 2>& ACells);

// The stored key memory's side of a write (it may differ from the open memory, which reaches the
// database only when saved). Before the write starts, the cells it will write (smWrite, ssPending) are
// stored out of step, so that a write cut at any moment leaves no stored cell called in step that the
// controller may no longer hold; after it, a cell written and confirmed is stored in step when the
// stored memory holds there what the controller now holds. Both store at once; an engine error raises.
void StoreKeyCellsToWrite(TCtrInfo& ACtrI, const std::array<std::vector<TCtrKey>, 2>& ACells);
void StoreWrittenKeyCells(TCtrInfo& ACtrI, const std::array<std::vector<TCtrKey>, 2>& ACells);
