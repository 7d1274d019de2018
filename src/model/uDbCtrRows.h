#pragma once

// The statements of controller rows that work on whole data-model objects: a controller's doors (io)
// and time zones (tz), its stored key memory (the cards_dump blob), adding a controller row and
// loading the controllers of a port. The scalar setters of the ctr row are TDb's own (uDbCtr.cpp).
// Every engine error raises EDbError. Main thread only.

#include "foundation/uAppTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>

class TArea;
class TCardsDump;
class TCtrIO;
class TCtrInfo;
class TCvtPortInfo;
class TDb;
class TKeyFormat;
struct TDbTimeZone;

namespace TDbCtrRows {

// ---- the stored key memory ----
// Layout (little-endian): format number 1, the low byte of the key sort, the key count N (signed 32-bit),
// two reserved bytes; N records of 26 bytes; the sync bits of bank 0 and of bank 1, B bytes each, B being
// bank 0's byte size.
constexpr int CardsDumpHeaderSize = 8;
constexpr int CardsDumpRecordSize = 26;

QByteArray CardsDumpToBlob(const TCardsDump& ADump);

enum class TBlobLoadResult : uint8_t
{
    blrEmpty,   // no stored key memory: the dump is empty
    blrLoaded,  // keys and sync bits taken
    blrRefused, // the blob is not a key memory this program can read whole: the dump is empty
};
// Empties the dump (ClearList) and fills it from the blob. A blob shorter than its header, of another
// format number, with a negative key count, with more records than its length holds, or whose sync area
// has an odd length is refused whole; VReason then says why.
TBlobLoadResult BlobToCardsDump(const QByteArray& ABlob, bool AIsNull, TCardsDump& VDump, QString* VReason = nullptr);

// Reads the controller's stored key memory into the dump. False when the stored value was refused (the
// debug log says why); the dump is then empty.
bool LoadCtrCardsDump(TDb& ADb, int64_t ACtrId, TCardsDump& VDump);
// Stores the key memory as one blob together with the overall sync flag.
void SaveCardsDump(TDb& ADb, int64_t ACtrId, const TCardsDump& ADump, bool ASync);

// The stored key memory as it is in the row: the blob (null when none is stored) and the overall flag.
struct TStoredCardsDump
{
    QByteArray aBlob;
    bool fNull = true;
    bool fSync = false;
};
TStoredCardsDump LoadStoredCardsDump(TDb& ADb, int64_t ACtrId);
// Stores the sync bits of ADump behind the header and key records of AStored, which stay byte for byte
// (the blob must be one BlobToCardsDump loaded), together with the overall sync flag.
void SaveCardsDumpSync(TDb& ADb, int64_t ACtrId, const TStoredCardsDump& AStored, const TCardsDump& ADump, bool ASync);
// Stores the overall sync flag alone.
void SaveCardsSyncFlag(TDb& ADb, int64_t ACtrId, bool ASync);

// ---- doors and time zones ----
// Inserts the door's row when it has no record id (setting it), else updates it.
void UpdateCtrIO(TDb& ADb, int64_t ACtrId, int AIdx, TCtrIO& AIO);
// Stores one zone of the door its controller and bank name (inserting the door's row first when it has
// none); inserts the zone's row when it has no record id (setting it), else updates it. The stored sync
// value is the door's zone bit for indexes 0 to 6 and the controller's mode-zone bit for 7 and 8.
void UpdateCtrTz(TDb& ADb, TDbTimeZone& ATz);

// ---- controller rows ----
// The occupancy-limit text read back: at most eight fields split at ";"; a field that parses sets enable
// bit i to (value > 0) and limit i to its absolute value; one that does not leaves slot i.
void StrToMaxCvds(const QString& AText, uint8_t& VEnables, std::array<uint16_t, 8>& VLimits);

// Inserts the controller's row and stores the new row id as its record id.
void AddCtr(TDb& ADb, TCtrInfo& ACtrI, bool ASaveConnectDate);

// Loads the controllers of a port with their doors and time zones, in the engine's order, adding each to
// the port's list and to VCtrMap (by controller id); a row whose id is already in the map is skipped.
// Areas and key formats are looked up by record id in the maps given. On a failure the controller being
// built is freed and the error passed on.
void GetPortCtrs(TDb& ADb, TCvtPortInfo& APort, const QHash<int64_t, TArea*>& AAreaMap,
                 const QHash<int64_t, TKeyFormat*>& AKeyFmtMap, bool ALoadConnectDates, THistoryFlags AHistoryFlags,
                 QHash<uint32_t, TCtrInfo*>& VCtrMap);

} // namespace TDbCtrRows
