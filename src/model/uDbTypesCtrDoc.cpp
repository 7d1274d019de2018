/*
 * Turns a controller record into a JSON document and reads single key entries back from that
 * format. CtrToJson assembles the sections one by one, leaving out those the controller has no
 * support for, and the export writes the result to a file. CtrKeyToJson and JsonToCtrKey mirror
 * each other: bank 0 lies directly in the key's entry and bank 1 in a nested "out" object, so a
 * field renamed in one must be renamed in the other.
 */
#include "model/uDbTypesCtrDoc.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTzExchange.h"

#include <QDir>
#include <QFileInfo>

namespace {

TJSONObject LockTimesToJson(const TCtrIO& AIO)
{
    TJSONObject o = TJSONObject::object();
    JsonAddInt(o, "sync", AIO.m_nLTimeSync);
    JsonAddBool(o, "bigTime", AIO.m_fBigTime);
    // The document holds a hundred times the stored value, so a stored 5 is written as 500; a
    // reader has to divide again.
    JsonAddInt(o, "open", AIO.m_aLTimes[0] * 100);
    JsonAddInt(o, "let", AIO.m_aLTimes[1] * 100);
    JsonAddInt(o, "max", AIO.m_aLTimes[2] * 100);
    return o;
}

TJSONObject TzToJson(const TDbTimeZone& AZone, uint8_t ASyncByte, bool AMode)
{
    TJSONObject o = TJSONObject::object();
    // The shift binds tighter than the mask. Mode zones are numbered from 7 but have their own
    // sync byte, so index 8 tests bit 1: a byte of 0x02 gives true.
    JsonAddBool(o, "sync", (ASyncByte >> (AMode ? AZone.m_nIdx - 7 : AZone.m_nIdx) & 1) != 0);
    JsonAddBool(o, "enabled", AZone.m_fEnabled);
    JsonAddStr(o, "from", TCtrInfo::TzTimeToStr(AZone.m_nBeginHour, AZone.m_nBeginMinute));
    JsonAddStr(o, "to", TCtrInfo::TzTimeToStr(AZone.m_nEndHour, AZone.m_nEndMinute));
    JsonAddInt(o, "dows", AZone.m_nDows);
    if (AMode)
        JsonAddInt(o, "mode", int32_t(AZone.m_nCtrMode));
    JsonAddStr(o, "comment", AZone.m_sDescription, true);
    return o;
}

TJSONObject EvLogToJson(const TCtrInfo& ACtrI)
{
    TJSONObject o = TJSONObject::object();
    JsonAddBool(o, "enabled", ACtrI.EventLog());
    JsonAddBool(o, "individual", ACtrI.EvLogIndividual());
    JsonAddStr(o, "dir", ACtrI.m_sEvLogDir, true);
    JsonAddInt(o, "min", ACtrI.m_nEvLogMin);
    JsonAddStr(o, "keyFormat", GetFormatName(ACtrI.m_pEvLogKeyFmt));
    JsonAddInt(o, "splitMode", int32_t(ACtrI.m_nEvLogSplit));
    JsonAddInt(o, "readIdx", ACtrI.m_nEvLogIdx);
    // The view settings are left out altogether, not written as defaults, unless the user saves
    // them.
    if (AppSettingsOrDefaults().m_nSaveParams.Contains(THistoryFlag::hfEventLogView)) {
        JsonAddBool(o, "showEnabled", ACtrI.EvLogShowEnabled());
        JsonAddDateTime(o, "showDate", ACtrI.m_dtEvLogShow);
    }
    return o;
}

} // namespace

TJSONObject CtrKeyToJson(const TDKey& AKey, bool ATwoBanks)
{
    TJSONObject o = TJSONObject::object();
    JsonAddStr(o, "key", AKey.m_rKeyNum.ToHexHL());
    JsonAddUInt(o, "numFlags", TKeyNum::NumFlagsToUInt(AKey.m_rKeyNum.GetNumFlags()));
    JsonAddDateTime(o, "createDate", AKey.m_dtCreateDate);
    JsonAddInt(o, "type", int32_t(AKey.m_nKeyType));
    JsonAddInt(o, "keyFlags", AKey.m_nKeyFlags);
    JsonAddInt(o, "cell", AKey.m_aBanks[0].m_nCell);
    JsonAddBool(o, "blocked", AKey.m_aBanks[0].m_fBlocked);
    JsonAddInt(o, "access", AKey.m_aBanks[0].m_nAccess);
    // With one bank the "out" object is absent, even if the key carries values for bank 1.
    if (ATwoBanks) {
        TJSONObject out = TJSONObject::object();
        JsonAddInt(out, "cell", AKey.m_aBanks[1].m_nCell);
        JsonAddBool(out, "blocked", AKey.m_aBanks[1].m_fBlocked);
        JsonAddInt(out, "access", AKey.m_aBanks[1].m_nAccess);
        o["out"] = std::move(out);
    }
    return o;
}

namespace {

void ReadKeyBank(const TJSONValue& AObj, TDKeyBankParams& VBank, int32_t AMaxBankKeys)
{
    int32_t nCell;
    // Cells from -2 to AMaxBankKeys - 1 are kept, -2 being a key that wants no cell. With a
    // maximum of 1000, 999 stays, while 1000 and -3 become -1, so that a cell is chosen
    // automatically. A missing field leaves the bank's present value.
    if (JsonTryGetInt(AObj, "cell", nCell))
        VBank.m_nCell = nCell < -2 || nCell >= AMaxBankKeys ? -1 : nCell;
    JsonTryGetBool(AObj, "blocked", VBank.m_fBlocked);
    JsonTryGetByte(AObj, "access", VBank.m_nAccess);
}

} // namespace

// Returns false when the entry has no readable key number; VKey has then already been reset. Other
// missing fields are no failure and keep their defaults.
bool JsonToCtrKey(const TJSONValue& AEntry, TDKey& VKey, int32_t AMaxBankKeys)
{
    VKey.Reset();
    // Reset keeps the key flags, so without this line an entry lacking "keyFlags" would inherit
    // those of a VKey used before.
    VKey.m_nKeyFlags = 0;
    QString sKey;
    // The presence test must come before is_string, which dereferences the result. A key given as
    // a JSON number is refused.
    if (!AEntry.is_object() || !JsonGetValue(AEntry, "key") || !JsonGetValue(AEntry, "key")->is_string() ||
        !JsonTryGetStr(AEntry, "key", sKey))
        return false;
    TKeyNum num;
    if (!num.TryParseHexHL(sKey))
        return false;
    // Assigned before "numFlags" is read, since copying the whole number later would overwrite the
    // flags set from it.
    VKey.m_rKeyNum = num;
    JsonTryGetDateTime(AEntry, "createDate", VKey.m_dtCreateDate);
    uint8_t n;
    if (JsonTryGetByte(AEntry, "numFlags", n))
        VKey.m_rKeyNum.SetNumFlags(TKeyNum::UIntToNumFlags(n));
    int32_t nType;
    // A type outside 1 to 3 is ignored and the key stays ktSimple.
    if (JsonTryGetInt(AEntry, "type", nType) && nType >= 1 && nType <= 3)
        VKey.m_nKeyType = TKeyType(nType);
    ReadKeyBank(AEntry, VKey.m_aBanks[0], AMaxBankKeys);
    // Comes after "numFlags" so that the dual bit here has the last word: a number read as not
    // dual with key flags 0x04 ends with flag byte 3.
    if (JsonTryGetByte(AEntry, "keyFlags", n))
        VKey.SetKeyFlags(n);
    const TJSONValue* pOut;
    if (JsonTryGetObject(AEntry, "out", pOut))
        ReadKeyBank(*pOut, VKey.m_aBanks[1], AMaxBankKeys);
    return true;
}

TJSONObject CtrToJson(TCtrInfo& ACtrI)
{
    // The hold stays in scope until the return and so covers the reading of m_oCardsDump further
    // down.
    TCardsDumpHold hold(ACtrI, false);
    TJSONObject root = TJSONObject::object();
    TJSONObject info = TJSONObject::object();
    JsonAddStr(info, "name", QLatin1String(CtrDocName));
    JsonAddStr(info, "version", QLatin1String(CtrDocVersion));
    root["info"] = std::move(info);

    TJSONObject main = TJSONObject::object();
    JsonAddBool(main, "oneReader", ACtrI.OneReader());
    JsonAddBool(main, "invertReaders", ACtrI.InvertReaders());
    JsonAddBool(main, "quickEventPolling", ACtrI.QuickEvent());
    root["main"] = std::move(main);

    TJSONObject ci = TJSONObject::object();
    JsonAddUInt(ci, "id", ACtrI.m_nId);
    JsonAddInt(ci, "address", ACtrI.m_nAddress);
    JsonAddUInt(ci, "fwVersion", ACtrI.m_nFwVersion);
    JsonAddDateTime(ci, "fwBuildDate", ACtrI.m_dtFwBuild);
    JsonAddUInt(ci, "ctrFlags", CtrFlagsToInt(ACtrI.m_nCtrFlags));
    JsonAddUInt(ci, "bankSize", ACtrI.m_nBankSize);
    JsonAddInt(ci, "maxKeys", ACtrI.m_nMaxKeys);
    JsonAddInt(ci, "maxEvents", ACtrI.m_nMaxEvents);
    JsonAddInt(ci, "passPoint", int32_t(ACtrI.m_nPassPoint));
    JsonAddStr(ci, "infoLines", ACtrI.m_sInfoLines, true);
    root["ctrInfo"] = std::move(ci);

    const bool fTwoBanks = ACtrI.HasFlag(TCtrFlag::ctrfTwoBanks);
    // Wider than fTwoBanks: a controller with one bank but dual zones gets "out" zones, yet no
    // "out" lock times or key entries.
    const bool fTwoZones = fTwoBanks || ACtrI.DualZones();
    const TCtrIO& io0 = *ACtrI.m_aIOs[0];
    // The second entry may be null and is tested before each use, whereas the first is
    // dereferenced at once and must exist.
    const TCtrIO* pIO1 = ACtrI.m_aIOs[1].get();
    TJSONObject lock = TJSONObject::object();
    TJSONObject times = LockTimesToJson(io0);
    if (fTwoBanks && pIO1)
        times["out"] = LockTimesToJson(*pIO1);
    lock["times"] = std::move(times);
    if (ACtrI.ApbSupport()) {
        TJSONObject apb = TJSONObject::object();
        JsonAddBool(apb, "sync", ACtrI.m_fApbSync);
        JsonAddBool(apb, "enabled", ACtrI.m_fApbEnable);
        JsonAddInt(apb, "minutes", ACtrI.m_nApbTime);
        lock["apbTime"] = std::move(apb);
    }
    root["lock"] = std::move(lock);

    TJSONObject sched = TJSONObject::object();
    JsonAddBool(sched, "syncClock", ACtrI.AutoSyncClock());
    TJSONArray tzs = TJSONArray::array();
    for (int i = 0; i < TCtrIO::TzCount; ++i) {
        TJSONObject z = TzToJson(io0.m_aTimeZones[size_t(i)], io0.m_nTzSync, false);
        // The second side's zone is nested in the zone of the same index and takes its sync bit
        // from its own m_nTzSync.
        if (fTwoZones && pIO1)
            z["out"] = TzToJson(pIO1->m_aTimeZones[size_t(i)], pIO1->m_nTzSync, false);
        tzs.push_back(std::move(z));
    }
    sched["timeZones"] = std::move(tzs);
    TJSONArray mtzs = TJSONArray::array();
    for (const TDbTimeZone& z : ACtrI.m_aModeTzs)
        mtzs.push_back(TzToJson(z, ACtrI.m_nModeTzSync, true));
    sched["modeTimeZones"] = std::move(mtzs);
    root["schedule"] = std::move(sched);

    TJSONObject keys = TJSONObject::object();
    TJSONArray aKeys = TJSONArray::array();
    const TCardsDump& dump = *ACtrI.m_oCardsDump;
    JsonAddInt(keys, "keysSort", dump.m_nKeySort);
    // Keys are written in the list's current order.
    for (const auto& p : dump.m_oKeys)
        aKeys.push_back(CtrKeyToJson(*p, fTwoBanks));
    keys["keys"] = std::move(aKeys);
    root["keys"] = std::move(keys);

    if (ACtrI.HasFlag(TCtrFlag::ctrfElectro)) {
        TJSONObject ec = TJSONObject::object();
        JsonAddInt(ec, "flags", ACtrI.m_nEcFlags);
        JsonAddInt(ec, "delay", ACtrI.m_nEcDelay);
        JsonAddBool(ec, "sync", ACtrI.m_fEcSync);
        root["electroControl"] = std::move(ec);
    }
    // One support test governs both the "fire" and the "secure" section, so they appear together
    // or not at all.
    if (ACtrI.ExtAskSupport()) {
        TJSONObject fire = TJSONObject::object();
        JsonAddInt(fire, "flags", ACtrI.m_nFireSrcFlags);
        JsonAddInt(fire, "temp", ACtrI.m_nFireTemp);
        JsonAddBool(fire, "sync", ACtrI.m_fFireSync);
        root["fire"] = std::move(fire);
        TJSONObject sec = TJSONObject::object();
        JsonAddInt(sec, "flags", ACtrI.m_nSecSrcFlags);
        JsonAddInt(sec, "time", ACtrI.m_nSecAlarmTime);
        JsonAddBool(sec, "sync", ACtrI.m_fSecSync);
        root["secure"] = std::move(sec);
    }
    if (ACtrI.HasFlag(TCtrFlag::ctrfAntiCovid)) {
        TJSONArray a = TJSONArray::array();
        // Bit i of both masks belongs to entry i: enables of 0x05 switch on entries 0 and 2. All
        // eight entries are written, disabled ones too, so the position in the array identifies
        // the entry.
        for (int i = 0; i < 8; ++i) {
            TJSONObject m = TJSONObject::object();
            JsonAddBool(m, "enabled", (ACtrI.m_nMaxCvdEnables >> i & 1) != 0);
            JsonAddInt(m, "max", ACtrI.m_aMaxCvds[size_t(i)]);
            JsonAddBool(m, "sync", (ACtrI.m_nMaxCvdSync >> i & 1) != 0);
            a.push_back(std::move(m));
        }
        TJSONObject ac = TJSONObject::object();
        ac[MaxCvdArrayKey] = std::move(a);
        root["antiCovid"] = std::move(ac);
    }
    TJSONObject em = TJSONObject::object();
    JsonAddBool(em, "enabled", ACtrI.EventMonitor());
    root["eventMonitor"] = std::move(em);
    root["eventLog"] = EvLogToJson(ACtrI);
    return root;
}

void TCtrInfo::ExportToJsonFile(const QString& AFilename)
{
    const QString sDir = QFileInfo(AFilename).absolutePath();
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so a
    // false result is a real failure.
    if (!QDir().mkpath(sDir))
        throw EFCreateError(QStringLiteral("Cannot create folder \"%1\"").arg(sDir));
    // The document is complete before JsonSaveToFile is entered, so an exception while building it
    // leaves an existing file untouched.
    JsonSaveToFile(CtrToJson(*this), AFilename, AppSettingsOrDefaults().m_fPrettyJson);
}
