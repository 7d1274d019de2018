/*
 * Moves controllers, their doors and time zones, and their stored key memory between database rows
 * and model objects. Key memory travels as one blob: the save side packs header, key records and
 * sync bits, and the load side checks lengths and key numbers before it takes any key. Loading a
 * port reads its controller rows, then for each one the doors and after them the zones, because
 * zones are found through the door's row id. A record id of 0 marks a door or zone with no row
 * yet, and the writers choose insert or update by it.
 */
#include "model/uDbCtrRows.h"

#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbCtrPlumbing.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesFacTrees.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>

namespace TDbCtrRows {

namespace {

using P = TDbCtrPlumbing;

// Writes the low nBytes of v with the lowest byte first, whatever the byte order of the host;
// higher bytes are dropped. The value 0x0102 in two bytes becomes 02 01.
void PutLE(char* p, uint64_t v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reverses PutLE. Bytes not read stay zero in the result, so a signed field must be narrowed to
// its own width by the caller before it is widened again.
uint64_t GetLE(const char* p, int nBytes)
{
    uint64_t v = 0;
    // The cast through uint8_t matters where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended and set the upper bits of the result.
    for (int i = 0; i < nBytes; ++i)
        v |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
    return v;
}

void LogRefused(const QString& AReason)
{
    if (DebugLog().IsLoggable(TLogLevel::llWarning, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmWarning, QStringLiteral("CardsDump"), AReason);
}

} // namespace

// The sync area of the stored key memory: B bytes of bank 0's bits, then B bytes holding bank 1's when it
// has any, B being bank 0's byte size.
QByteArray SyncBitsToBlob(const TCardsDump& ADump)
{
    const int b = ADump.m_aBanks[0].m_oKeySync.ByteSize();
    // Both halves take bank 0's size and start as zeros, so a bank 1 without bits still occupies
    // its half. With 256 bytes in bank 0 the area is 512 bytes long, which keeps its length even
    // as BlobToCardsDump requires.
    QByteArray a(2 * b, '\0');
    const TBits& rBits0 = ADump.m_aBanks[0].m_oKeySync;
    const TBits& rBits1 = ADump.m_aBanks[1].m_oKeySync;
    if (b > 0)
        std::memcpy(a.data(), rBits0.Data(), static_cast<std::size_t>(b));
    // The copy is limited to one half: a larger bank 1 is cut at B bytes instead of running past
    // the buffer, and a smaller one leaves zeros behind its bits.
    if (rBits1.Size() > 0)
        std::memcpy(a.data() + b, rBits1.Data(), static_cast<std::size_t>(std::min(b, rBits1.ByteSize())));
    return a;
}

// Packs the header, one fixed-size record per key in list order, and then the sync area. Three
// keys take 8 + 3 * 26 = 86 bytes ahead of the sync bits.
QByteArray CardsDumpToBlob(const TCardsDump& ADump)
{
    const int n = ADump.m_oKeys.Count();
    // The zero fill also supplies the two reserved header bytes, which are not written below.
    QByteArray a(CardsDumpHeaderSize + CardsDumpRecordSize * n, '\0');
    char* p = a.data();
    p[0] = 1;
    p[1] = static_cast<char>(ADump.m_nKeySort & 0xFF);
    PutLE(p + 2, static_cast<uint32_t>(n), 4);
    p += CardsDumpHeaderSize;
    for (const auto& pKey : ADump.m_oKeys) {
        // Offsets within a record: key number 0 to 7, type 8, flags 9, creation date 10 to 17,
        // bank 0 at 18 to 21, bank 1 at 22 to 25. BlobToCardsDump reads the same offsets, so a
        // change here has to be made there too.
        PutLE(p, pKey->m_rKeyNum.GetData(), 8);
        p[8] = static_cast<char>(pKey->m_nKeyType);
        p[9] = static_cast<char>(pKey->m_nKeyFlags);
        // A date of 0 means none and is stored as 0 without conversion; the loader makes the same
        // exception in the other direction.
        const int64_t nDate = pKey->m_dtCreateDate == 0 ? 0 : DateTimeToUnix(pKey->m_dtCreateDate);
        PutLE(p + 10, static_cast<uint64_t>(nDate), 8);
        for (int i = 0; i < 2; ++i) {
            const TDKeyBankParams& rBank = pKey->m_aBanks[static_cast<std::size_t>(i)];
            char* q = p + 18 + 4 * i;
            // The cell keeps its sign in 16 bits: -1 is stored as FF FF and comes back as -1
            // through the int16_t cast in the loader.
            PutLE(q, static_cast<uint16_t>(static_cast<int16_t>(rBank.m_nCell)), 2);
            q[2] = static_cast<char>(rBank.m_fBlocked ? 0xFF : 0);
            q[3] = static_cast<char>(rBank.m_nAccess);
        }
        p += CardsDumpRecordSize;
    }
    return a + SyncBitsToBlob(ADump);
}

// Works in two passes, first checking the lengths and key numbers and then building the keys.
// Empty input is a result of its own and not a refusal, so a controller that never had key memory
// stored raises no warning.
TBlobLoadResult BlobToCardsDump(const QByteArray& ABlob, bool AIsNull, TCardsDump& VDump, QString* VReason)
{
    VDump.ClearList();
    // Gives each failed check a single return statement; the text is dropped when the caller
    // passed no place for it.
    auto Refuse = [VReason](const QString& AText) {
        if (VReason)
            *VReason = AText;
        return TBlobLoadResult::blrRefused;
    };
    const qsizetype nLen = ABlob.size();
    if (AIsNull || nLen == 0)
        return TBlobLoadResult::blrEmpty;
    if (nLen < CardsDumpHeaderSize)
        return Refuse(Format(QStringLiteral("stored key memory of %d bytes is shorter than its header"),
                             {static_cast<int64_t>(nLen)}));
    const char* p = ABlob.constData();
    if (static_cast<uint8_t>(p[0]) != 1)
        return Refuse(
            Format(QStringLiteral("stored key memory has the unknown format %d"), {static_cast<uint8_t>(p[0])}));
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(GetLE(p + 2, 4)));
    // The negative test has to be there because a negative count would pass the length comparison.
    // The product is taken in 64 bits so that a large count cannot overflow. A blob of 60 bytes
    // leaves 52 for records: a count of 2 fits, a count of 3 would need 78 and is refused.
    if (n < 0 || static_cast<int64_t>(n) * CardsDumpRecordSize > nLen - CardsDumpHeaderSize)
        return Refuse(Format(QStringLiteral("stored key memory announces %d keys but holds %d bytes"),
                             {n, static_cast<int64_t>(nLen)}));
    // Whatever follows the records is the sync area. It may be empty, but it must split into two
    // equal halves, one for each bank.
    const int64_t nRest = nLen - CardsDumpHeaderSize - static_cast<int64_t>(n) * CardsDumpRecordSize;
    if (nRest % 2 != 0)
        return Refuse(Format(QStringLiteral("stored key memory has a sync area of odd length %d"), {nRest}));
    // Every record is checked before any key is taken, so a refused blob leaves nothing behind.
    const char* pRec = p + CardsDumpHeaderSize;
    // Addresses the records by index and leaves pRec in place, since the second loop starts from
    // the same pointer and advances it.
    for (int i = 0; i < n; ++i) {
        bool fOk = false;
        TKeyNum::FromData(GetLE(pRec + i * CardsDumpRecordSize, 8), &fOk);
        if (!fOk)
            return Refuse(Format(QStringLiteral("stored key memory holds an invalid key number in record %d"), {i}));
    }
    // The byte is read as signed, so a stored FF gives a sort of -1.
    VDump.m_nKeySort = static_cast<int8_t>(p[1]);
    VDump.m_oKeys.Reserve(n);
    for (int i = 0; i < n; ++i, pRec += CardsDumpRecordSize) {
        auto pKey = std::make_unique<TDKey>();
        pKey->m_rKeyNum = TKeyNum::FromData(GetLE(pRec, 8));
        const uint8_t nType = static_cast<uint8_t>(pRec[8]);
        // A type above 3 is not a reason to refuse the blob; the key then keeps the type it was
        // constructed with.
        if (nType <= 3)
            pKey->m_nKeyType = static_cast<TKeyType>(nType);
        pKey->SetKeyFlags(static_cast<uint8_t>(pRec[9]));
        const int64_t nDate = static_cast<int64_t>(GetLE(pRec + 10, 8));
        pKey->m_dtCreateDate = nDate == 0 ? 0 : UnixToDateTime(nDate);
        for (int b = 0; b < 2; ++b) {
            const char* q = pRec + 18 + 4 * b;
            TDKeyBankParams& rBank = pKey->m_aBanks[static_cast<std::size_t>(b)];
            // Narrowing to 16 bits before widening restores negative cells; without it FF FF would
            // read as 65535.
            rBank.m_nCell = static_cast<int16_t>(static_cast<uint16_t>(GetLE(q, 2)));
            // The writer stores FF for blocked, but any nonzero byte is taken as blocked.
            rBank.m_fBlocked = q[2] != 0;
            rBank.m_nAccess = static_cast<uint8_t>(q[3]);
        }
        VDump.m_oKeys.Add(std::move(pKey));
    }
    // After the loop pRec stands just past the last record, which is the first byte of bank 0's
    // bits; bank 1's begin r bytes further on.
    const int r = static_cast<int>(nRest / 2);
    if (r > 0) {
        VDump.m_aBanks[0].m_oKeySync.LoadFromBuf(reinterpret_cast<const uint8_t*>(pRec), r);
        // Whether bank 1 takes its half depends on the bits the dump already has, not on the blob,
        // so the caller must have set up the banks before loading.
        if (VDump.m_aBanks[1].m_oKeySync.Size() > 0)
            VDump.m_aBanks[1].m_oKeySync.LoadFromBuf(reinterpret_cast<const uint8_t*>(pRec + r), r);
    }
    return TBlobLoadResult::blrLoaded;
}

// When no row has this id the result keeps its defaults, null blob and cleared flag, so a missing
// controller looks the same as one without stored key memory.
TStoredCardsDump LoadStoredCardsDump(TDb& ADb, int64_t ACtrId)
{
    auto q = P::Query(ADb);
    q->SetText(QStringLiteral("SELECT cards_dump, cards_sync FROM ctr WHERE ctr_id=:p1"));
    q->AddParam(ACtrId);
    q->Open();
    TStoredCardsDump r;
    if (!q->Eof()) {
        r.fNull = q->IsNull(0);
        if (!r.fNull)
            r.aBlob = q->AsBlob(0);
        r.fSync = q->AsBoolean(1);
    }
    q->Close();
    return r;
}

bool LoadCtrCardsDump(TDb& ADb, int64_t ACtrId, TCardsDump& VDump)
{
    const TStoredCardsDump r = LoadStoredCardsDump(ADb, ACtrId);
    QString sReason;
    // Empty and loaded both count as success; a refusal is the one outcome that returns false and
    // writes to the log.
    if (BlobToCardsDump(r.aBlob, r.fNull, VDump, &sReason) != TBlobLoadResult::blrRefused)
        return true;
    LogRefused(Format(QStringLiteral("Controller %d: %s; the key memory is left empty"), {ACtrId, sReason}));
    return false;
}

// Blob and flag go out in a single UPDATE, so the row cannot end up with new keys beside an old
// flag. The record id must belong to an existing row, as nothing is inserted here.
void SaveCardsDump(TDb& ADb, int64_t ACtrId, const TCardsDump& ADump, bool ASync)
{
    P::Exec(ADb, QStringLiteral("UPDATE ctr SET cards_dump=:p1, cards_sync=:p2 WHERE ctr_id=:p3"),
            {CardsDumpToBlob(ADump), ASync, ACtrId});
}

// Because the records are copied and not rebuilt, stored details the loader does not take over,
// such as a key type above 3, survive the save. Keys added to or changed in ADump since the load
// are not stored by this call; SaveCardsDump does that.
void SaveCardsDumpSync(TDb& ADb, int64_t ACtrId, const TStoredCardsDump& AStored, const TCardsDump& ADump, bool ASync)
{
    // The count is read without a length check, which is why the blob has to be one that was
    // loaded: an empty or short one has no bytes at this offset.
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(GetLE(AStored.aBlob.constData() + 2, 4)));
    const qsizetype nRecords = CardsDumpHeaderSize + static_cast<qsizetype>(n) * CardsDumpRecordSize;
    // Cutting after the records drops the old sync area before the new one is appended. With three
    // keys the first 86 bytes are kept.
    const QByteArray aBlob = AStored.aBlob.left(nRecords) + SyncBitsToBlob(ADump);
    P::Exec(ADb, QStringLiteral("UPDATE ctr SET cards_dump=:p1, cards_sync=:p2 WHERE ctr_id=:p3"),
            {aBlob, ASync, ACtrId});
}

void SaveCardsSyncFlag(TDb& ADb, int64_t ACtrId, bool ASync)
{
    P::Exec(ADb, QStringLiteral("UPDATE ctr SET cards_sync=:p1 WHERE ctr_id=:p2"), {ASync, ACtrId});
}

// ---- doors and time zones ------------------------------------------------------------------------

void UpdateCtrIO(TDb& ADb, int64_t ACtrId, int AIdx, TCtrIO& AIO)
{
    if (AIO.m_nDbRecId != 0) {
        P::Exec(ADb,
                QStringLiteral("UPDATE io SET ctr_id=:p0, idx=:p1, big_time=:p2, open_time=:p3, let_time=:p4, "
                               "max_time=:p5, lock_times_sync=:p6 WHERE io_id=:p7"),
                {ACtrId, AIdx, AIO.m_fBigTime, AIO.m_aLTimes[0], AIO.m_aLTimes[1], AIO.m_aLTimes[2], AIO.m_nLTimeSync,
                 AIO.m_nDbRecId});
        return;
    }
    // The new id is written back into the door, so the next call updates this row instead of
    // inserting a second one, and zones can refer to it.
    AIO.m_nDbRecId = P::Insert(
        ADb,
        QStringLiteral("INSERT INTO io(ctr_id, idx, big_time, open_time, let_time, max_time, "
                       "lock_times_sync) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6)"),
        {ACtrId, AIdx, AIO.m_fBigTime, AIO.m_aLTimes[0], AIO.m_aLTimes[1], AIO.m_aLTimes[2], AIO.m_nLTimeSync});
}

void UpdateCtrTz(TDb& ADb, TDbTimeZone& ATz)
{
    TCtrInfo* pCtrI = ATz.m_pCtrInfo;
    // The bank is tested before it indexes the door array. A zone without a controller, with a
    // bank above 1 or with an empty door slot ends in the exception below, before anything is
    // written.
    TCtrIO* pIO = pCtrI && ATz.m_nBank < 2 ? pCtrI->m_aIOs[ATz.m_nBank].get() : nullptr;
    if (!pIO)
        throw EDbError(QStringLiteral("The time zone has no door to be stored with."));
    // The zone row refers to its door by io_id, so the door needs an id first. The controller's
    // own record id is used as it stands and must already be set.
    if (pIO->m_nDbRecId == 0)
        UpdateCtrIO(ADb, pCtrI->m_nDbRecId, ATz.m_nBank, *pIO);
    // The sync state is kept as bits outside the zone object, so it is asked from the controller
    // and not read from ATz.
    const bool fSync = pCtrI->GetTzSync(ATz);
    if (ATz.m_nDbRecId != 0) {
        P::Exec(ADb,
                QStringLiteral("UPDATE tz SET io_id=:p0, idx=:p1, enable=:p2, dows=:p3, begin_hour=:p4, "
                               "begin_minute=:p5, end_hour=:p6, end_minute=:p7, ctr_mode=:p8, sync=:p9, "
                               "description=:p10 WHERE tz_id=:p11"),
                {pIO->m_nDbRecId, ATz.m_nIdx, ATz.m_fEnabled, ATz.m_nDows, ATz.m_nBeginHour, ATz.m_nBeginMinute,
                 ATz.m_nEndHour, ATz.m_nEndMinute, ATz.m_nCtrMode, fSync, ATz.m_sDescription, ATz.m_nDbRecId});
        return;
    }
    ATz.m_nDbRecId =
        P::Insert(ADb,
                  QStringLiteral("INSERT INTO tz(io_id, idx, enable, dows, begin_hour, begin_minute, end_hour, "
                                 "end_minute, ctr_mode, sync, description) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, "
                                 ":p7, :p8, :p9, :p10)"),
                  {pIO->m_nDbRecId, ATz.m_nIdx, ATz.m_fEnabled, ATz.m_nDows, ATz.m_nBeginHour, ATz.m_nBeginMinute,
                   ATz.m_nEndHour, ATz.m_nEndMinute, ATz.m_nCtrMode, fSync, ATz.m_sDescription});
}

// ---- controller rows -----------------------------------------------------------------------------

void StrToMaxCvds(const QString& AText, uint8_t& VEnables, std::array<uint16_t, 8>& VLimits)
{
    // Example: "100;-50;x;0" enables slot 0 with limit 100, disables slot 1 but keeps its limit
    // 50, leaves slot 2 untouched and disables slot 3 with limit 0. Slots 4 to 7 have no field and
    // also stay as they were.
    const QStringList aFields = AText.split(QLatin1Char(';'));
    for (int i = 0; i < 8 && i < aFields.size(); ++i) {
        bool fOk = false;
        const int n = aFields[i].trimmed().toInt(&fOk);
        if (!fOk)
            continue;
        const uint8_t nBit = static_cast<uint8_t>(1u << i);
        VEnables = n > 0 ? static_cast<uint8_t>(VEnables | nBit) : static_cast<uint8_t>(VEnables & ~nBit);
        VLimits[static_cast<std::size_t>(i)] = static_cast<uint16_t>(n < 0 ? -n : n);
    }
}

void AddCtr(TDb& ADb, TCtrInfo& ACtrI, bool ASaveConnectDate)
{
    // Port and areas are stored by record id, so they have to be in the database before the
    // controller is added. A missing port is written as 0, while the area ids pass through
    // IdValue.
    const int64_t nPortId = ACtrI.m_pPort ? ACtrI.m_pPort->m_nDbRecId : 0;
    const TDbValue vIn = TDb::IdValue(ACtrI.m_pInArea ? ACtrI.m_pInArea->m_nDbRecId : 0);
    const TDbValue vOut = TDb::IdValue(ACtrI.m_pOutArea ? ACtrI.m_pOutArea->m_nDbRecId : 0);
    // The key-number flags are written although the column has a default: a new record takes them from
    // the settings, and the row must give back what the operator saw once the file is opened again.
    const uint32_t nKeyNumFlags = TKeyNum::NumFlagsToUInt(ACtrI.m_nKeyNumFlags) & 7u;
    // Columns and values are kept as two open halves so that the connect date can be appended to
    // both. The sixteen columns match :p0 to :p15 in order; a new column needs its name,
    // placeholder and value at the same position in both branches.
    const QString sCols = QStringLiteral("INSERT INTO ctr(model_code, sn, addr, title, description, fw_version, "
                                         "fw_build, ctr_flags, bank_size, pass_point, port_id, in_area_id, "
                                         "out_area_id, restore_connect, cards_sync, keynum_flags");
    const QString sVals = QStringLiteral(") VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, "
                                         ":p12, :p13, :p14, :p15");
    if (ASaveConnectDate)
        ACtrI.m_nDbRecId =
            P::Insert(ADb, sCols + QStringLiteral(", connect_date") + sVals + QStringLiteral(", :p16)"),
                      {ACtrI.m_nModelCode, ACtrI.m_nSn, ACtrI.m_nAddress, ACtrI.m_sName, ACtrI.m_sDescription,
                       ACtrI.m_nFwVersion, TDb::DateTimeValue(ACtrI.m_dtFwBuild), CtrFlagsToInt(ACtrI.m_nCtrFlags),
                       ACtrI.m_nBankSize, ACtrI.m_nPassPoint, nPortId, vIn, vOut, ACtrI.RestoreConnect(),
                       ACtrI.m_fCardsSync, nKeyNumFlags, TDb::DateTimeValue(ACtrI.m_dtConnectDate)});
    else
        ACtrI.m_nDbRecId = P::Insert(ADb, sCols + sVals + QStringLiteral(")"),
                                     {ACtrI.m_nModelCode, ACtrI.m_nSn, ACtrI.m_nAddress, ACtrI.m_sName,
                                      ACtrI.m_sDescription, ACtrI.m_nFwVersion, TDb::DateTimeValue(ACtrI.m_dtFwBuild),
                                      CtrFlagsToInt(ACtrI.m_nCtrFlags), ACtrI.m_nBankSize, ACtrI.m_nPassPoint, nPortId,
                                      vIn, vOut, ACtrI.RestoreConnect(), ACtrI.m_fCardsSync, nKeyNumFlags});
}

namespace {

// Converts a column to an enum when it lies within the inclusive range given. Any other number
// leaves VValue alone, so the default of the object being filled stands and no undefined enum
// value gets in.
template <class E> void TakeEnum(const TDbQuery& q, int nField, int nMin, int nMax, E& VValue)
{
    const int64_t n = q.AsInt64(nField);
    if (n >= nMin && n <= nMax)
        VValue = static_cast<E>(n);
}

// Turns a stored record id into the object loaded for it. The result is null both when the field
// yields no id and when the id is not in the map, so a dangling reference does not stop the load.
template <class T> T* Lookup(const TDbQuery& q, int nField, const QHash<int64_t, T*>& AMap)
{
    int64_t nId = 0;
    if (!TDb::TryGetFieldId(q, nField, nId))
        return nullptr;
    return AMap.value(nId, nullptr);
}

// The statements that read a controller's doors and their time zones, prepared once for all the
// controllers of a port rather than twice for each of them.
struct TDoorQueries
{
    std::unique_ptr<TDbQuery> pDoors;
    std::unique_ptr<TDbQuery> pZones;

    // The texts are set once here; LoadDoorsAndZones then changes just the parameter and reopens.
    explicit TDoorQueries(TDb& ADb) : pDoors(P::Query(ADb)), pZones(P::Query(ADb))
    {
        pDoors->SetText(QStringLiteral(
            "SELECT io_id, idx, big_time, open_time, let_time, max_time, lock_times_sync FROM io WHERE ctr_id=:p0"));
        pZones->SetText(QStringLiteral("SELECT tz_id, idx, enable, dows, begin_hour, begin_minute, end_hour, "
                                       "end_minute, ctr_mode, sync, description FROM tz WHERE io_id=:p0"));
    }
};

// Reads the doors completely before the zones, since the zone query needs the row ids that the
// door pass fills in. Needs the controller's record id, bank size and flags in place.
void LoadDoorsAndZones(TDoorQueries& AQueries, TCtrInfo& ACtrI)
{
    TDbQuery* q = AQueries.pDoors.get();
    const int nDoors = ACtrI.NeedIOCount();
    // The query is reused, so the id bound for the previous controller has to go before this one
    // is added.
    q->ClearParams();
    q->AddParam(ACtrI.m_nDbRecId);
    for (q->Open(); !q->Eof(); q->Next()) {
        const int64_t nIdx = q->AsInt64(1);
        // Doors outside the number this controller needs are ignored, which also keeps the index
        // within the array.
        if (nIdx < 0 || nIdx >= nDoors)
            continue;
        auto& pIO = ACtrI.m_aIOs[static_cast<std::size_t>(nIdx)];
        // A door object that already exists is filled in place, so pointers to it stay valid.
        if (!pIO)
            pIO = std::make_unique<TCtrIO>(&ACtrI, static_cast<uint8_t>(nIdx));
        pIO->m_nDbRecId = q->AsInt64(0);
        pIO->m_fBigTime = q->AsBoolean(2);
        // Columns 3 to 5 are open_time, let_time and max_time, in the order UpdateCtrIO writes
        // them.
        for (int i = 0; i < 3; ++i)
            pIO->m_aLTimes[static_cast<std::size_t>(i)] = static_cast<uint16_t>(q->AsInt64(3 + i));
        pIO->m_nLTimeSync = static_cast<uint8_t>(q->AsInt64(6));
    }
    q->Close();
    q = AQueries.pZones.get();
    for (int d = 0; d < nDoors; ++d) {
        TCtrIO* pIO = ACtrI.m_aIOs[static_cast<std::size_t>(d)].get();
        // A door without a row has no id that zones could refer to, so it keeps its default zones.
        if (!pIO || pIO->m_nDbRecId == 0)
            continue;
        q->ClearParams();
        q->AddParam(pIO->m_nDbRecId);
        for (q->Open(); !q->Eof(); q->Next()) {
            const int64_t nIdx = q->AsInt64(1);
            TDbTimeZone* pTz = nullptr;
            // The index decides where a zone lives: two special indexes and the ordinary zones
            // belong to the door, while 7 and 8 are mode zones of the controller itself, though
            // their rows hang on a door.
            if (nIdx == TDbTimeZone::NeverIdx)
                pTz = &pIO->m_rNeverTimeZone;
            else if (nIdx == TDbTimeZone::EverIdx)
                pTz = &pIO->m_rEverTimeZone;
            else if (nIdx >= 0 && nIdx < TCtrIO::TzCount)
                pTz = &pIO->m_aTimeZones[static_cast<std::size_t>(nIdx)];
            else if (nIdx == 7 || nIdx == 8)
                pTz = &ACtrI.m_aModeTzs[static_cast<std::size_t>(nIdx - 7)];
            if (!pTz)
                continue;
            pTz->m_nDbRecId = q->AsInt64(0);
            pTz->m_fEnabled = q->AsBoolean(2);
            pTz->m_nDows = static_cast<uint8_t>(q->AsInt64(3));
            pTz->m_nBeginHour = static_cast<uint8_t>(q->AsInt64(4));
            pTz->m_nBeginMinute = static_cast<uint8_t>(q->AsInt64(5));
            pTz->m_nEndHour = static_cast<uint8_t>(q->AsInt64(6));
            pTz->m_nEndMinute = static_cast<uint8_t>(q->AsInt64(7));
            TakeEnum(*q, 8, 1, 4, pTz->m_nCtrMode);
            const bool fSync = q->AsBoolean(9);
            const uint8_t nBit = static_cast<uint8_t>(1u << (nIdx >= 0 && nIdx < TCtrIO::TzCount ? nIdx : nIdx - 7));
            // Ordinary zones keep their sync bit in the door's mask, mode zones in the
            // controller's. Index 3 switches bit 3 (value 8) of the door, index 8 switches bit 1
            // (value 2) of the controller.
            if (nIdx >= 0 && nIdx < TCtrIO::TzCount)
                pIO->m_nTzSync =
                    fSync ? static_cast<uint8_t>(pIO->m_nTzSync | nBit) : static_cast<uint8_t>(pIO->m_nTzSync & ~nBit);
            else if (nIdx == 7 || nIdx == 8)
                ACtrI.m_nModeTzSync = fSync ? static_cast<uint8_t>(ACtrI.m_nModeTzSync | nBit)
                                            : static_cast<uint8_t>(ACtrI.m_nModeTzSync & ~nBit);
            pTz->m_sDescription = q->AsString(10);
        }
        q->Close();
    }
}

} // namespace

// Builds each controller completely before handing it to the port and the map, so neither ever
// holds a half-loaded one. Columns are read by position, so the order in the SELECT and the
// numbers below must change together.
void GetPortCtrs(TDb& ADb, TCvtPortInfo& APort, const QHash<int64_t, TArea*>& AAreaMap,
                 const QHash<int64_t, TKeyFormat*>& AKeyFmtMap, bool ALoadConnectDates, THistoryFlags AHistoryFlags,
                 QHash<uint32_t, TCtrInfo*>& VCtrMap)
{
    auto q = P::Query(ADb);
    q->SetText(QStringLiteral(
        "SELECT ctr_id, model_code, sn, addr, bank_size, title, description, ctr_flags, fw_version, fw_build, "
        "fw_type, pass_point, info_lines, ctr_mode, in_area_id, out_area_id, always_present, restore_connect, "
        "auto_connect, hidden, auto_sync_clock, one_reader, invert_readers, quick_event, evmon_enable, "
        "evlog_enable, evlog_individual, evlog_dir, evlog_min, evlog_split, evlog_keyfmt_id, evlog_Idx, "
        "evlog_showdate, fire_flags, fire_temp, fire_sync, sec_flags, sec_time, sec_sync, apb_enable, apb_time, "
        "apb_sync, electro_flags, electro_delay, electro_sync, maxcvd_config, maxcvd_sync, cards_sync, "
        "cards_updated, show_cells, key_view_fmt_id, key_edit_fmt_id, keynum_flags, current_page, connect_date "
        "FROM ctr WHERE port_id=:p0"));
    q->AddParam(APort.m_nDbRecId);
    TDoorQueries oDoorQueries(ADb);
    for (q->Open(); !q->Eof(); q->Next()) {
        const int32_t nSn = q->AsInteger(2);
        const int32_t nAddr = q->AsInteger(3);
        uint32_t nId = 0;
        // A row is also skipped when model, serial number and address do not give a valid
        // controller id.
        if (!TryMakeCtrId(static_cast<uint8_t>(q->AsInt64(1)), nSn, static_cast<uint8_t>(nAddr), nId) ||
            VCtrMap.contains(nId))
            continue;
        auto pCtrI = std::make_unique<TCtrInfo>(&APort);
        TCtrInfo& c = *pCtrI;
        c.m_nDbRecId = q->AsInt64(0);
        const uint32_t nBankSize = static_cast<uint32_t>(q->AsInt64(4));
        c.SetId(nId, nBankSize);
        c.m_nSn = nSn;
        c.m_nAddress = nAddr;
        c.SetBankSizeAndFlags(nBankSize, IntToCtrFlags(static_cast<uint32_t>(q->AsInt64(7))));
        c.m_sName = q->AsString(5);
        c.m_sDescription = q->AsString(6);
        c.m_nFwVersion = static_cast<uint32_t>(q->AsInt64(8));
        c.m_dtFwBuild = TDb::GetFieldDateTime(*q, 9);
        TakeEnum(*q, 10, 0, 5, c.m_nFwType);
        TakeEnum(*q, 11, 0, 11, c.m_nPassPoint);
        c.m_sInfoLines = q->AsString(12);
        TakeEnum(*q, 13, 0, 4, c.m_nCtrMode);
        // Each area counts the controllers that refer to it, so every successful lookup adds one.
        // A controller with the same area for both directions counts twice.
        if ((c.m_pInArea = Lookup(*q, 14, AAreaMap)))
            c.m_pInArea->IncControllers();
        if ((c.m_pOutArea = Lookup(*q, 15, AAreaMap)))
            c.m_pOutArea->IncControllers();
        c.SetAlwaysPresent(q->AsBoolean(16));
        c.SetRestoreConnect(q->AsBoolean(17));
        c.SetAutoConnect(q->AsBoolean(18));
        c.SetHidden(q->AsBoolean(19));
        c.SetAutoSyncClock(q->AsBoolean(20));
        c.SetOneReader(q->AsBoolean(21));
        c.SetInvertReaders(q->AsBoolean(22));
        c.SetQuickEvent(q->AsBoolean(23));
        c.SetEventMonitor(q->AsBoolean(24));
        c.SetEventLog(q->AsBoolean(25));
        c.SetEvLogIndividual(q->AsBoolean(26));
        c.m_sEvLogDir = q->AsString(27);
        c.m_nEvLogMin = q->AsInteger(28);
        TakeEnum(*q, 29, 0, 2, c.m_nEvLogSplit);
        c.m_pEvLogKeyFmt = Lookup(*q, 30, AKeyFmtMap);
        c.m_nEvLogIdx = q->AsInteger(31);
        // The column carries two facts. No date means the view is off; any date turns it on, and 1
        // January 2000 is the marker for on without a start date, which is loaded as 0.
        if (AHistoryFlags.Contains(THistoryFlag::hfEventLogView)) {
            const TDateTime dt = TDb::GetFieldDateTime(*q, 32);
            c.SetEvLogShowEnabled(dt != 0);
            c.m_dtEvLogShow = DateOf(dt) == EncodeDate(2000, 1, 1) ? 0 : dt;
        }
        c.m_nFireSrcFlags = static_cast<uint8_t>(q->AsInt64(33));
        c.m_nFireTemp = static_cast<uint8_t>(q->AsInt64(34));
        c.m_fFireSync = q->AsBoolean(35);
        c.m_nSecSrcFlags = static_cast<uint8_t>(q->AsInt64(36));
        c.m_nSecAlarmTime = static_cast<uint8_t>(q->AsInt64(37));
        c.m_fSecSync = q->AsBoolean(38);
        c.m_fApbEnable = q->AsBoolean(39);
        c.m_nApbTime = static_cast<uint16_t>(q->AsInt64(40));
        c.m_fApbSync = q->AsBoolean(41);
        c.m_nEcFlags = static_cast<uint8_t>(q->AsInt64(42));
        c.m_nEcDelay = static_cast<uint8_t>(q->AsInt64(43));
        c.m_fEcSync = q->AsBoolean(44);
        StrToMaxCvds(q->AsString(45), c.m_nMaxCvdEnables, c.m_aMaxCvds);
        c.m_nMaxCvdSync = static_cast<uint8_t>(q->AsInt64(46));
        c.m_fCardsSync = q->AsBoolean(47);
        c.m_fCardsUpdated = q->AsBoolean(48);
        c.SetShowCells(q->AsBoolean(49));
        // Assigned only when the format is found, so the controller's initial view and edit
        // formats survive a missing reference. The event log format above becomes null in that
        // case.
        if (TKeyFormat* pFmt = Lookup(*q, 50, AKeyFmtMap))
            c.m_pKeyViewFmt = pFmt;
        if (TKeyFormat* pFmt = Lookup(*q, 51, AKeyFmtMap))
            c.m_pKeyEditFmt = pFmt;
        c.m_nKeyNumFlags = TKeyNumFlags::FromBits(static_cast<uint64_t>(q->AsInt64(52)) & 7);
        const int64_t nPage = q->AsInt64(53);
        // A page outside 0 to 8 is ignored; the copy made below then equals the initial page, so
        // both fields agree after loading.
        if (nPage >= 0 && nPage <= 8)
            c.m_nCurrPageN = static_cast<uint8_t>(nPage);
        c.m_nDbCurrPageN = c.m_nCurrPageN;
        if (ALoadConnectDates)
            c.m_dtConnectDate = TDb::GetFieldDateTime(*q, 54);
        c.SetState(TCtrIStateFlag::ctrisNewFwVersion, true);
        // The area counters were raised above and would stay too high if this controller were
        // dropped, so they are lowered before the error goes on. The controller itself is freed by
        // its unique_ptr.
        try {
            LoadDoorsAndZones(oDoorQueries, c);
        } catch (...) {
            if (c.m_pInArea)
                c.m_pInArea->DecControllers();
            if (c.m_pOutArea)
                c.m_pOutArea->DecControllers();
            throw;
        }
        // The map takes a plain pointer while the port becomes the owner. The insert comes first
        // because pCtrI is null once it has been moved.
        VCtrMap.insert(nId, pCtrI.get());
        APort.m_oCtrs.push_back(std::move(pCtrI));
    }
    q->Close();
}

} // namespace TDbCtrRows
