#pragma once

// A controller's keys copied in and out: the key list of the clipboard ("Brelvapp.Keys" 1.4), the
// key file (a controller document holding only its keys, whose entries may name the holder, the
// description and the photo of the facility key they stand for), the keys of the facilities whose
// areas the controller leads into and out of, and the keys of another controller. The operations are
// members of TCtrInfo (see uDbTypesCtrInfo.h); key tables and other products' files build on the same
// merging rule. Main thread only.
//
// Work marks of a key during these merges (TDKey::m_nFlags): dkmDelete (4) on keys not yet matched by
// an import that replaces the list, KeyPasteMark (8) on keys not yet matched by a paste, and, during
// the facility import, dkmNoInAccess (8) and dkmNoOutAccess (16) on keys whose entry or exit side is
// not yet matched.

#include "model/uDbTypesCtrFlags.h"

#include <cstdint>

class TCtrInfo;
class TDKey;

inline constexpr const char* KeysDocName = "Brelvapp.Keys";
inline constexpr const char* KeysDocVersion = "1.4";
inline constexpr uint32_t KeyPasteMark = dkmNoInAccess;

// Moves AKey to the list position AInsertIdx of an unsorted key list (a sorted list places its keys
// itself) and advances AInsertIdx past it; -1 leaves everything as it is.
void MoveKeyToInsertIdx(TCtrInfo& ACtrI, TDKey* AKey, int32_t& AInsertIdx);

// The merge marks of an import into a controller's key memory: every key gets dkmDelete at the start,
// so each key of the memory is matched (and unmarked) at most once. DeleteUnmatched removes the keys
// still marked (the replacing import's last step); whatever stays marked loses the mark when the
// object goes, also when the import ends by an error or a stop. The key memory must be open.
class TKeyMergeMarks
{
public:
    // AClear tells whether the import may delete; the marks are set either way.
    TKeyMergeMarks(TCtrInfo& ACtrI, bool AClear);
    ~TKeyMergeMarks();
    TKeyMergeMarks(const TKeyMergeMarks&) = delete;
    TKeyMergeMarks& operator=(const TKeyMergeMarks&) = delete;

    // With AClear, deletes the keys no source row matched.
    void DeleteUnmatched();

private:
    TCtrInfo& m_rCtrI;
    bool m_fClear;
};
