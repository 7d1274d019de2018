#pragma once

// The controller document: a controller's whole configuration as JSON ("Brelvapp.Ctr", version "1.4"),
// written from a record and applied to the same or another record through its write-through setters.
// Also the key entry shared with the controller key list and key files. Main thread only.

#include "foundation/uJson.h"
#include "model/uDbTypesCtrInfo.h"

#include <QString>
#include <cstdint>

class TKeyFormatList;

inline constexpr const char* CtrDocName = "Brelvapp.Ctr";
inline constexpr const char* CtrDocVersion = "1.4";
// The occupancy-limit array of "antiCovid": the first letter is the Cyrillic U+043C.
inline constexpr const char* MaxCvdArrayKey = "\xD0\xBC"
                                              "axCvd19";
// The extension under which the key page also reads controller documents as a key source.
inline constexpr const char* CtrDocKeySourceExt = ".bv2ctr";

// Keeps a controller's key memory open for one call when nobody else holds it, and releases it at
// the end (saving it when asked).
class TCardsDumpHold
{
public:
    explicit TCardsDumpHold(TCtrInfo& ACtrI, bool ASave) : m_rCtrI(ACtrI), m_fSave(ASave)
    {
        if (!m_rCtrI.m_oCardsDump) {
            m_rCtrI.OpenCardsDump();
            m_fOwn = true;
        }
    }
    ~TCardsDumpHold()
    {
        if (m_fOwn)
            m_rCtrI.CloseCardsDump(m_fSave);
    }
    TCardsDumpHold(const TCardsDumpHold&) = delete;
    TCardsDumpHold& operator=(const TCardsDumpHold&) = delete;

private:
    TCtrInfo& m_rCtrI;
    bool m_fSave;
    bool m_fOwn = false;
};

// One key as a JSON entry: "key", "numFlags", "createDate" (left out when 0), "type", "keyFlags",
// "cell", "blocked", "access" and, with ATwoBanks, "out" holding the second bank's three.
TJSONObject CtrKeyToJson(const TDKey& AKey, bool ATwoBanks);
// Reads an entry into a work key (reset first to its defaults: no cells, not blocked, access 255).
// False, the key left reset, when the entry is not an object with a readable "key". A cell below -2
// or not below AMaxBankKeys becomes -1.
bool JsonToCtrKey(const TJSONValue& AEntry, TDKey& VKey, int32_t AMaxBankKeys);

// Applies a work key read by JsonToCtrKey: the key in its cell (first bank, else second) when that key
// has a similar number, else a similar key still marked dkmDelete, is updated and unmarked; otherwise
// the key is added. Then its entry in each bank of the controller is set. The key memory must be open.
TDKey* ApplyCtrKey(TCtrInfo& ACtrI, const TDKey& AWork);

// The document of a record. The key memory is opened for the time of the call when it is not open.
TJSONObject CtrToJson(TCtrInfo& ACtrI);
// TCtrInfo::ExportToJsonFile creates the folder when missing and writes CtrToJson (pretty as the settings
// say) through a temporary file; errors reach the caller.

// Applies a document to a record (see ImportFromJsonFile); AKeyFormats names the formats a "keyFormat"
// may name (none found: no format). Returns false when the root is not a JSON object (nothing applied).
bool ApplyCtrJson(TCtrInfo& ACtrI, const TJSONValue& ARoot, bool AClear, const TKeyFormatList* AKeyFormats);
// Why ARoot is not a controller document this program reads: not an object, no "info" with the name
// CtrDocName, or no version of CtrDocVersion's major version. Empty when it is one.
QString CheckCtrDoc(const TJSONValue& ARoot);
// TCtrInfo::ImportFromJsonFile checks the document with CheckCtrDoc before it changes anything; a file
// that is not JSON or not such a document gives false, with the reason in AWhy when given. It then
// loads and applies the document. Settings change in one transaction; keys are merged (or,
// with AClear, replace the key list). An event-log folder from the document is taken only when it is relative and stays
// inside the documents folder, and a document without "antiCovid" leaves the occupancy limits as they were. Raises
// EFOpenError for a missing, unreadable or oversized file. When the key memory is not open it is opened
// for the call and saved at its end.
