// Applying a controller document to a controller record.

#include "model/uDbTypesCtrDoc.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uKeyFormat.h"
#include "model/uCtrDocJsonCheck.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTzExchange.h"

namespace {

// Loads a controller document from a file, checks it and carries its values into a controller
// record. ImportFromJsonFile reads the file and has CheckCtrDoc accept the root before
// ApplyCtrJson touches the record. ApplyCtrJson then applies the settings section by section
// inside one database transaction, and merges the keys after that transaction has ended. The
// section functions collect values into locals and hand them to the record's setters, which do the
// comparing, storing and flagging. The key functions need the key memory open, so ApplyCtrJson
// opens it first.
TKeyFormat* SearchKeyFormatByName(const TKeyFormatList* AList, const QString& AName)
{
    int i;
    if (!AList || AName.isEmpty() || !AList->SearchName(AName, i))
        return nullptr;
    return AList->Items(i);
}

// One zone entry as read, starting from what an entry gets for members it lacks: disabled, not
// synchronized, 00:00 to 23:59, with all eight day bits set. These defaults replace the
// controller's present zone, so an entry that lacks "enabled" switches its zone off.
struct TTzValues
{
    bool fSync = false;
    bool fEnabled = false;
    int nBegH = 0, nBegM = 0, nEndH = 23, nEndM = 59;
    uint8_t nDows = 255;
    TCtrMode nMode = TCtrMode::cmInactive;
    QString sComment;
};

// Reads one zone object. Each member is tried on its own, so an unreadable "from" keeps 00:00
// while a good "to" is still taken. AMode is true for mode zones alone; for door zones the mode
// stays cmInactive and ApplyDoorTz does not pass it on.
TTzValues ReadTz(const TJSONValue& AObj, bool AMode)
{
    TTzValues v;
    JsonTryGetBool(AObj, "sync", v.fSync);
    JsonTryGetBool(AObj, "enabled", v.fEnabled);
    QString s;
    int h, m;
    // The hour and minute go through h and m, so a text that does not parse leaves both halves of
    // the default time in place.
    if (JsonTryGetStr(AObj, "from", s) && TCtrInfo::TryStrToTzTime(s, h, m)) {
        v.nBegH = h;
        v.nBegM = m;
    }
    if (JsonTryGetStr(AObj, "to", s) && TCtrInfo::TryStrToTzTime(s, h, m)) {
        v.nEndH = h;
        v.nEndM = m;
    }
    JsonTryGetByte(AObj, "dows", v.nDows);
    int32_t nMode;
    // Accepted numbers are 0, 2, 3 and 4. With 1, or a number outside 0 to 4, the zone keeps
    // cmInactive, so the cast below sees nothing but accepted values.
    if (AMode && JsonTryGetInt(AObj, "mode", nMode) && nMode >= 0 && nMode <= 4 && nMode != 1)
        v.nMode = TCtrMode(nMode);
    JsonTryGetStr(AObj, "comment", v.sComment);
    return v;
}

// Writes a zone through two setters, because SetTz does not carry the description. Automatic sync
// handling is off, so the sync bit becomes exactly what the entry says, even when the times are
// unchanged.
void ApplyDoorTz(TCtrInfo& ACtrI, uint8_t ABank, int AIdx, const TTzValues& v)
{
    ACtrI.SetTz(ABank, AIdx, v.fEnabled, uint8_t(v.nBegH), uint8_t(v.nBegM), uint8_t(v.nEndH), uint8_t(v.nEndM),
                v.nDows, false, v.fSync);
    ACtrI.SetTzDescription(ABank, AIdx, v.sComment);
}

// Sets one door's three lock times, sync bits and big-time flag in a single SetLockTimes call.
// Members the document lacks keep the door's present values. A bank without a door object is
// skipped.
void ApplyLockTimes(TCtrInfo& ACtrI, uint8_t ABank, const TJSONValue& ATimes)
{
    const TCtrIO* pIO = ACtrI.m_aIOs[ABank].get();
    if (!pIO)
        return;
    // The document counts in hundredths of the door's unit, so present values are scaled up here
    // and back down in the call below. A document value of 3050 is stored as 30, the remainder
    // being dropped, while an untouched 30 goes to 3000 and returns as 30.
    uint32_t aTimes[3] = {pIO->m_aLTimes[0] * 100u, pIO->m_aLTimes[1] * 100u, pIO->m_aLTimes[2] * 100u};
    uint32_t nSync = pIO->m_nLTimeSync;
    bool fBig = pIO->m_fBigTime;
    static const char* const kNames[3] = {"open", "let", "max"};
    for (int i = 0; i < 3; ++i) {
        uint32_t n;
        // A time that does not fit the door's 16-bit tenths is out of range and ignored.
        if (JsonTryGetUInt(ATimes, kNames[i], n) && n / 100 <= 0xFFFF)
            aTimes[i] = n;
    }
    JsonTryGetUInt(ATimes, "sync", nSync);
    JsonTryGetBool(ATimes, "bigTime", fBig);
    ACtrI.SetLockTimes(ABank, fBig, uint16_t(aTimes[0] / 100), uint16_t(aTimes[1] / 100), uint16_t(aTimes[2] / 100),
                       uint8_t(nSync), false);
}

// Applies the clock option, the door zones and the mode zones. Zones are matched by position, and
// slots beyond the end of a shorter array keep what they had.
void ApplySchedule(TCtrInfo& ACtrI, const TJSONValue& ASched)
{
    bool f;
    if (JsonTryGetBool(ASched, "syncClock", f))
        ACtrI.EnableAutoSyncClock(f);
    // The "out" part of an entry is used only when the controller has a second set of zones; the
    // loop also checks that the second door object exists before writing to it.
    const bool fTwoZones = ACtrI.HasFlag(TCtrFlag::ctrfTwoBanks) || ACtrI.DualZones();
    const TJSONValue* pArr;
    if (JsonTryGetArray(ASched, "timeZones", pArr)) {
        int nIdx = 0;
        for (const TJSONValue& e : *pArr) {
            // Entries that are not objects take up no slot. In an array of zone A, the number 5
            // and zone B, A goes to index 0 and B to index 1.
            if (!e.is_object())
                continue;
            if (nIdx >= TCtrIO::TzCount)
                break;
            ApplyDoorTz(ACtrI, 0, nIdx, ReadTz(e, false));
            const TJSONValue* pOut;
            if (fTwoZones && ACtrI.m_aIOs[1] && JsonTryGetObject(e, "out", pOut))
                ApplyDoorTz(ACtrI, 1, nIdx, ReadTz(*pOut, false));
            ++nIdx;
        }
    }
    if (JsonTryGetArray(ASched, "modeTimeZones", pArr)) {
        int nIdx = 0;
        for (const TJSONValue& e : *pArr) {
            if (!e.is_object())
                continue;
            if (nIdx >= 2)
                break;
            const TTzValues v = ReadTz(e, true);
            ACtrI.SetModeTz(nIdx, v.fEnabled, uint8_t(v.nBegH), uint8_t(v.nBegM), uint8_t(v.nEndH), uint8_t(v.nEndM),
                            v.nDows, v.nMode, false, v.fSync);
            ACtrI.SetModeTzDescription(nIdx, v.sComment);
            ++nIdx;
        }
    }
}

// Applies the sections that depend on the controller's abilities. A section for an ability this
// controller lacks is passed over, so a document from another model can still be applied. Electro,
// fire and security values start from the record's present ones, so a partial section changes just
// the members it names.
void ApplySpecials(TCtrInfo& ACtrI, const TJSONValue& ARoot)
{
    const TJSONValue* pObj;
    uint32_t n;
    if (ACtrI.HasFlag(TCtrFlag::ctrfElectro) && JsonTryGetObject(ARoot, "electroControl", pObj)) {
        uint8_t nFlags = ACtrI.m_nEcFlags, nDelay = ACtrI.m_nEcDelay;
        bool fSync = ACtrI.m_fEcSync;
        if (JsonTryGetUInt(*pObj, "flags", n))
            nFlags = uint8_t(n);
        if (JsonTryGetUInt(*pObj, "delay", n))
            nDelay = uint8_t(n);
        JsonTryGetBool(*pObj, "sync", fSync);
        ACtrI.SetEcParams(nFlags, nDelay, fSync);
    }
    if (ACtrI.ExtAskSupport()) {
        if (JsonTryGetObject(ARoot, "fire", pObj)) {
            uint8_t nFlags = ACtrI.m_nFireSrcFlags, nTemp = ACtrI.m_nFireTemp;
            bool fSync = ACtrI.m_fFireSync;
            if (JsonTryGetUInt(*pObj, "flags", n))
                nFlags = uint8_t(n);
            if (JsonTryGetUInt(*pObj, "temp", n))
                nTemp = uint8_t(n);
            JsonTryGetBool(*pObj, "sync", fSync);
            ACtrI.SetFireParams(nFlags, nTemp, fSync);
        }
        if (JsonTryGetObject(ARoot, "secure", pObj)) {
            uint8_t nFlags = ACtrI.m_nSecSrcFlags, nTime = ACtrI.m_nSecAlarmTime;
            bool fSync = ACtrI.m_fSecSync;
            JsonTryGetByte(*pObj, "flags", nFlags);
            JsonTryGetByte(*pObj, "time", nTime);
            JsonTryGetBool(*pObj, "sync", fSync);
            ACtrI.SetSecurityParams(nFlags, nTime, fSync);
        }
    }
    // A document without occupancy limits leaves the controller's as they are.
    const TJSONValue* pArr;
    if (ACtrI.HasFlag(TCtrFlag::ctrfAntiCovid) && JsonTryGetObject(ARoot, "antiCovid", pObj) &&
        JsonTryGetArray(*pObj, MaxCvdArrayKey, pArr)) {
        // Unlike the sections above, this one starts from zero and replaces the whole set: a slot
        // the array does not reach ends up disabled, not synchronized and with limit 0.
        uint8_t nEnables = 0, nSync = 0;
        TMaxCvdArray aMax{};
        int i = 0;
        for (const TJSONValue& e : *pArr) {
            if (!e.is_object())
                continue;
            if (i >= 8)
                break;
            bool f;
            // Entry i owns bit i in both masks. If the first and third entries are enabled,
            // nEnables becomes 1 | 4 = 5.
            if (JsonTryGetBool(e, "enabled", f))
                nEnables = uint8_t(f ? nEnables | (1u << i) : nEnables & ~(1u << i));
            if (JsonTryGetUInt(e, "max", n))
                aMax[size_t(i)] = uint16_t(n);
            if (JsonTryGetBool(e, "sync", f))
                nSync = uint8_t(f ? nSync | (1u << i) : nSync & ~(1u << i));
            ++i;
        }
        ACtrI.SetMaxCvds(nEnables, aMax, nSync);
    }
    bool f;
    if (JsonTryGetObject(ARoot, "eventMonitor", pObj) && JsonTryGetBool(*pObj, "enabled", f))
        ACtrI.EnableEventMonitor(f);
}

// Gathers the event-log section and hands it over in one SetEvLogParams call. Missing members
// mostly fall back to fixed defaults and not to the controller's present values: a section without
// "enabled" turns the log off, and one without "splitMode" splits by day.
void ApplyEvLog(TCtrInfo& ACtrI, const TJSONValue& AEvLog, uint32_t AVersion, const TKeyFormatList* AKeyFormats)
{
    bool fEnabled = false;
    JsonTryGetBool(AEvLog, "enabled", fEnabled);
    // Documents before 1.2 had only individual log settings.
    bool fIndividual = AVersion != 0 && CompareVersions(AVersion, 513) < 0;
    JsonTryGetBool(AEvLog, "individual", fIndividual);
    QString sDir;
    JsonTryGetStr(AEvLog, "dir", sDir);
    // A document may not send the log elsewhere than the documents folder.
    if (!sDir.isEmpty() && !IsEvLogDirInsideDocDir(sDir))
        sDir = ACtrI.m_sEvLogDir;
    int32_t nMin = 0;
    JsonTryGetInt(AEvLog, "min", nMin);
    TKeyFormat* pFmt = nullptr;
    const TJSONValue* pFmtVal = JsonGetValue(AEvLog, "keyFormat");
    QString sFmt;
    // "keyFormat" comes in two forms: a format's name, or an integer from 0 to 7 that is first
    // turned into a name. Both end in the same search, and a name that is not in the list gives no
    // format.
    if (pFmtVal && pFmtVal->is_string() && JsonTryGetStr(pFmtVal, sFmt)) {
        pFmt = SearchKeyFormatByName(AKeyFormats, sFmt);
    } else {
        uint32_t nOld;
        if (JsonTryGetUInt(pFmtVal, nOld) && pFmtVal->is_number_integer() && nOld <= 7 &&
            TAppSettings::_TryOldKeyNumFormatToName(static_cast<int32_t>(nOld), sFmt))
            pFmt = SearchKeyFormatByName(AKeyFormats, sFmt);
    }
    TEvLogSplitMode nSplit = TEvLogSplitMode::elsByDay;
    int32_t n;
    if (JsonTryGetInt(AEvLog, "splitMode", n) && n >= 0 && n <= 2)
        nSplit = TEvLogSplitMode(n);
    int32_t nReadIdx = -1;
    JsonTryGetInt(AEvLog, "readIdx", nReadIdx);
    ACtrI.SetEvLogParams(fEnabled, fIndividual, sDir, nMin, nSplit, pFmt, nReadIdx);
    bool fShow;
    TDateTime dtShow;
    // The view is restored only if the settings load it and both members are readable, since
    // SetEvLogShow takes the flag and the date together.
    if (AppSettingsOrDefaults().m_nLoadParams.Contains(THistoryFlag::hfEventLogView) &&
        JsonTryGetBool(AEvLog, "showEnabled", fShow) && JsonTryGetDateTime(AEvLog, "showDate", dtShow))
        ACtrI.SetEvLogShow(fShow, dtShow);
}

// Applies every section except the keys. It runs inside the transaction opened by ApplyCtrJson,
// and an absent section leaves its settings alone. AVersion and AKeyFormats are needed by the
// event-log section only.
void ApplySettings(TCtrInfo& ACtrI, const TJSONValue& ARoot, uint32_t AVersion, const TKeyFormatList* AKeyFormats)
{
    const TJSONValue* pObj;
    bool f;
    if (JsonTryGetObject(ARoot, "main", pObj)) {
        bool fOne = ACtrI.OneReader(), fInvert = ACtrI.InvertReaders();
        JsonTryGetBool(*pObj, "oneReader", fOne);
        JsonTryGetBool(*pObj, "invertReaders", fInvert);
        ACtrI.SetReaderOptions(fOne, fInvert);
        if (JsonTryGetBool(*pObj, "quickEventPolling", f))
            ACtrI.SetQuickEventPolling(f);
    }
    const TJSONValue* pTimes;
    if (JsonTryGetObject(ARoot, "lock", pObj) && JsonTryGetObject(*pObj, "times", pTimes)) {
        ApplyLockTimes(ACtrI, 0, *pTimes);
        const TJSONValue* pOut;
        if (ACtrI.HasFlag(TCtrFlag::ctrfTwoBanks) && JsonTryGetObject(*pTimes, "out", pOut))
            ApplyLockTimes(ACtrI, 1, *pOut);
        const TJSONValue* pApb;
        if (ACtrI.ApbSupport() && JsonTryGetObject(*pObj, "apbTime", pApb)) {
            bool fSync = ACtrI.m_fApbSync, fEnable = ACtrI.m_fApbEnable;
            uint16_t nTime = ACtrI.m_nApbTime;
            JsonTryGetBool(*pApb, "sync", fSync);
            JsonTryGetBool(*pApb, "enabled", fEnable);
            JsonTryGetWord(*pApb, "minutes", nTime);
            ACtrI.SetApbTime(fEnable, nTime, fSync);
        }
    }
    if (JsonTryGetObject(ARoot, "schedule", pObj))
        ApplySchedule(ACtrI, *pObj);
    ApplySpecials(ACtrI, ARoot);
    if (JsonTryGetObject(ARoot, "eventLog", pObj))
        ApplyEvLog(ACtrI, *pObj, AVersion, AKeyFormats);
}

// Merges the document's keys into the key memory, which must be open because it is dereferenced at
// once. The sort order is taken first, so it applies even when there is no "keys" array.
void ApplyKeys(TCtrInfo& ACtrI, const TJSONValue& AKeys)
{
    TCardsDump& dump = *ACtrI.m_oCardsDump;
    int32_t nSort;
    if (JsonTryGetInt(AKeys, "keysSort", nSort))
        dump.m_nKeySort = nSort;
    const TJSONValue* pArr;
    if (!JsonTryGetArray(AKeys, "keys", pArr))
        return;
    // One work key serves all entries. That works because JsonToCtrKey resets it each time, so
    // nothing carries over from the entry before.
    TDKey work;
    for (const TJSONValue& e : *pArr) {
        if (!JsonToCtrKey(e, work, ACtrI.m_nMaxBankKeys))
            continue;
        ApplyCtrKey(ACtrI, work);
    }
}

} // namespace

// Returns the key that was updated or added, which belongs to the key memory. The creation date in
// AWork is used for a new key only; a key that already exists keeps its own.
TDKey* ApplyCtrKey(TCtrInfo& ACtrI, const TDKey& AWork)
{
    TDKey* pKey =
        ACtrI.GetKeyForUpdate(AWork.m_aBanks[0].m_nCell, AWork.m_aBanks[1].m_nCell, AWork.m_rKeyNum, dkmDelete);
    if (pKey) {
        ACtrI.SetKey(pKey, ~0u, &AWork.m_rKeyNum, AWork.m_nKeyType, AWork.m_nKeyFlags);
        // Clearing the mark saves the key from the deletion that ends a clearing import. It also
        // means that a later entry with a similar number no longer finds this key through the
        // mark.
        pKey->m_nFlags &= ~dkmDelete;
    } else {
        const int32_t nIdx = ACtrI.AddKey(AWork.m_rKeyNum, AWork.m_nKeyType, AWork.m_nKeyFlags, AWork.m_dtCreateDate);
        pKey = ACtrI.m_oCardsDump->m_oKeys[nIdx];
    }
    for (int b = 0; b < ACtrI.KeyBankCount(); ++b) {
        const TDKeyBankParams& bank = AWork.m_aBanks[size_t(b)];
        ACtrI.SetKeyBankParams(pKey, uint8_t(b), ~0u, bank.m_nCell, bank.m_fBlocked, bank.m_nAccess);
    }
    return pKey;
}

// With AClear the key list is replaced by mark and sweep. Suppose the list holds A, B and C and
// the document holds B and D: all three are marked, B is updated and unmarked, D is added, and A
// and C are deleted at the end. The caller closes the key memory if this call opened it.
bool ApplyCtrJson(TCtrInfo& ACtrI, const TJSONValue& ARoot, bool AClear, const TKeyFormatList* AKeyFormats)
{
    if (!ARoot.is_object())
        return false;
    TCtrUpdateGuard upd(ACtrI);
    if (!ACtrI.m_oCardsDump)
        ACtrI.OpenCardsDump();
    TCardsDump& dump = *ACtrI.m_oCardsDump;
    if (AClear)
        dump.m_oKeys.ModifyAllKeyFlags(dkmDelete, 0);
    ACtrI.AddUpdateFlag(TCtrIUFlag::ciufKeys);
    ACtrI.SetCardsDumpModifiedFlag(true);

    // Stays 0 when the document has no "info" or no version text, which ApplyEvLog takes as
    // unknown.
    uint32_t nVersion = 0;
    const TJSONValue* pInfo;
    QString sVersion;
    if (JsonTryGetObject(ARoot, "info", pInfo) && JsonTryGetStr(*pInfo, "version", sVersion))
        TryStrToVersion(sVersion, nVersion);

    try {
        TDb* pDb = TCtrInfo::OpenedDb();
        TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
        ApplySettings(ACtrI, ARoot, nVersion, AKeyFormats);
        // The transaction ends before the keys are touched, so a failure among the keys does not
        // undo the settings.
        if (pDb)
            pDb->EndTransaction(pTrans, true);

        const TJSONValue* pKeys;
        if (JsonTryGetObject(ARoot, "keys", pKeys))
            ApplyKeys(ACtrI, *pKeys);
        if (AClear)
            ACtrI.DeleteKeysWithFlag(dkmDelete, true);
    } catch (...) {
        // Keys the document did not reach stay; only the work mark goes.
        if (AClear && ACtrI.m_oCardsDump)
            ACtrI.m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, dkmDelete);
        throw;
    }
    return true;
}

// Returns the reason as a sentence fragment that ImportFromJsonFile places after a colon, or an
// empty string for a document that can be applied. It changes nothing.
QString CheckCtrDoc(const TJSONValue& ARoot)
{
    if (!ARoot.is_object())
        return QStringLiteral("it is not a JSON object");
    const TJSONValue* pInfo;
    QString sName, sVersion;
    if (!JsonTryGetObject(ARoot, "info", pInfo) || !JsonTryGetStr(*pInfo, "name", sName) ||
        sName != QLatin1String(CtrDocName))
        return QStringLiteral("it is not a controller document");
    uint32_t nVersion = 0;
    if (!JsonTryGetStr(*pInfo, "version", sVersion) || !TryStrToVersion(sVersion, nVersion) || nVersion == 0)
        return QStringLiteral("it names no version");
    uint32_t nOurs = 0;
    TryStrToVersion(QLatin1String(CtrDocVersion), nOurs);
    // Only the major part has to match: with version "1.4" here, "1.0" and "1.9" pass while "2.0"
    // is refused.
    if (GetVersionMajor(nVersion) != GetVersionMajor(nOurs))
        return QStringLiteral("its version %1 is not one this program reads").arg(sVersion);
    // A member that does not read would be passed over while the rest is applied.
    return CtrDocJsonFault(ARoot);
}

// A non-empty sWhy is the single sign of refusal. The code below dereferences oRoot without
// another test, so a failed load has to leave its reason in sWhy.
bool TCtrInfo::ImportFromJsonFile(const QString& AFilename, bool AClear, const TKeyFormatList* AKeyFormats,
                                  QString* AWhy)
{
    QString sWhy;
    const std::optional<TJSONValue> oRoot = JsonLoadFromFile(AFilename, &sWhy);
    if (oRoot)
        sWhy = CheckCtrDoc(*oRoot);
    if (!sWhy.isEmpty()) {
        if (AWhy)
            *AWhy = QStringLiteral("The file \"%1\" is not read: %2.").arg(AFilename, sWhy);
        return false;
    }
    // Noted before ApplyCtrJson opens the key memory, as afterwards there would be no telling who
    // opened it. Memory that was already open is left open and unsaved for its holder.
    const bool fOwnDump = !m_oCardsDump;
    try {
        const bool fRes = ApplyCtrJson(*this, *oRoot, AClear, AKeyFormats);
        if (fOwnDump)
            CloseCardsDump(true);
        return fRes;
    } catch (...) {
        // The failure may have come before the memory was opened, hence the second test. Keys
        // merged up to that point are saved, after ApplyCtrJson has taken the delete marks off
        // again.
        if (fOwnDump && m_oCardsDump)
            CloseCardsDump(true);
        throw;
    }
}
