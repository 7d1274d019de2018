// The areas of the settings file after "ui": external tools, hot keys, CSV, the desk reader and
// reader mode, the web cam, the event monitor, converter and controller search and connection, the
// ports without a converter and the event filter (photo verification and the event log are in
// uAppSettingsFileEvents.cpp).

#include "foundation/uAppSettingsFileAreas.h"

using namespace SettingsFile;

namespace {

// Turns a string list into a JSON array in the same order; ReadStrArray is its counterpart. An
// empty list still gives an array, so the key is present in the file and the next read empties the
// list instead of leaving the old one.
TJSONValue StrArray(const QStringList& AList)
{
    TJSONValue arr = NewArray();
    for (const QString& s : AList)
        JsonArrayAddStr(arr, s, true);
    return arr;
}

// The list gets the array's length; element i becomes the text of array element i.
QStringList ReadStrArray(const TJSONValue& AArr)
{
    QStringList list;
    // The string is declared inside the loop so that an element with no readable text cannot
    // inherit the text of the element before it.
    for (const TJSONValue& e : AArr) {
        QString s;
        JsonTryGetStr(&e, s);
        // Appended whether or not the read succeeded; skipping failures here would shift the later
        // elements and break the match between list index and array index.
        list.append(s);
    }
    return list;
}

// Builds the "search" and "connect" objects separately and hangs them under "converter" at the
// end. ReadConverter uses the same key names, so a key renamed or moved here has to change there
// too.
void WriteConverter(const TAppSettingsFields& s, TJSONValue& ARoot)
{
    TJSONValue search = NewObject();
    JsonAddBool(search, "enabled", s.m_fCvtSearchOn);
    // The set of search types is stored as one boolean per member, which ReadConverter puts back
    // with ReadSetBit. A further TCvtType member would need its own key in both methods to survive
    // a save and load.
    JsonAddBool(search, "findUsb", s.m_nCvtSearchTypes.Contains(TCvtType::cvtUSB));
    JsonAddBool(search, "findIp", s.m_nCvtSearchTypes.Contains(TCvtType::cvtIP));
    TJSONValue listen = NewArray();
    for (const TListenItem& it : s.m_aListenItems) {
        TJSONValue o = NewObject();
        JsonAddBool(o, "enabled", it.m_fActive);
        JsonAddInt(o, "port", it.m_nTcpPort);
        listen.push_back(std::move(o));
    }
    // The array is moved, not copied, so it must be completely filled before this line and not
    // used after it. The same holds for the other child objects built in these writers.
    search["listenTcp"] = std::move(listen);
    JsonAddBool(search, "forwardPorts", s.m_fForwardPorts);
    TJSONValue udp = NewObject();
    JsonAddInt(udp, "scanPeriod", s.m_nUdpScanPeriod);
    JsonAddInt(udp, "requestTimeout", s.m_nUdpRequestTO);
    JsonAddInt(udp, "requestTries", s.m_nUdpTries);
    search["scanUdp"] = std::move(udp);
    search["excludeCom"] = StrArray(s.m_aExcludeCom);

    TJSONValue connect = NewObject();
    JsonAddBool(connect, "restoreConnect", s.m_fCvtRestoreConnect);
    JsonAddInt(connect, "stopBits", s.m_nCvtStopBits);
    JsonAddBool(connect, "updateFw", s.m_fCvtUpdateFW);
    JsonAddInt(connect, "connectTimeout", s.m_nCvtConnectTO);
    JsonAddInt(connect, "requestTimeout", s.m_nCvtRequestTO);
    JsonAddInt(connect, "requestTries", s.m_nCvtRequestTries);
    JsonAddInt(connect, "checkInPeriod", static_cast<int32_t>(s.m_nCvtCheckPeriod));

    TJSONValue cvt = NewObject();
    cvt["search"] = std::move(search);
    cvt["connect"] = std::move(connect);
    ARoot["converter"] = std::move(cvt);
}

// Takes over what the file has and leaves the rest of s as it was, so a partial file works as an
// overlay on the present settings. The update flags follow the presence of "search" and "connect",
// not a change of value: a section that repeats the current settings still raises its flag.
void ReadConverter(TAppSettings& s, const TJSONValue& ACvt)
{
    if (const TJSONValue* o = GetObject(ACvt, "search")) {
        s.AddUpdateFlag(TAppSetUFlag::asufCvtSearch);
        JsonTryGetBool(*o, "enabled", s.m_fCvtSearchOn);
        ReadSetBit(*o, "findUsb", s.m_nCvtSearchTypes, TCvtType::cvtUSB);
        ReadSetBit(*o, "findIp", s.m_nCvtSearchTypes, TCvtType::cvtIP);
        if (const TJSONValue* a = GetArray(*o, "listenTcp")) {
            // The new entries are collected aside because the loop still looks up the old list by
            // position; writing straight into s.m_aListenItems would destroy the states it needs.
            std::vector<TListenItem> items;
            for (const TJSONValue& e : *a) {
                int32_t nPort = 0;
                // The object test comes first so that the key lookup runs on an object. Ports 1 to
                // 65534 pass, thus 0 and 65535 drop the entry, and the range also makes the later
                // cast to 16 bits lossless.
                if (!e.is_object() || !JsonTryGetInt(e, "port", nPort) || nPort < 1 || nPort > 65534)
                    continue;
                // The position is counted among accepted entries, not among array elements. With
                // ports 0 and 9000 in the file, the first is dropped, items.size() is still 0, and
                // 9000 takes its initial state from old item 0. Beyond the end of the old list the
                // initial state is off.
                TListenItem it;
                // Without "enabled" an entry keeps the state its position had.
                it.m_fActive = items.size() < s.m_aListenItems.size() && s.m_aListenItems[items.size()].m_fActive;
                it.m_nTcpPort = static_cast<uint16_t>(nPort);
                JsonTryGetBool(e, "enabled", it.m_fActive);
                items.push_back(it);
            }
            // The list is replaced as a whole, so an old port that the file does not name
            // disappears, and an empty array leaves no listeners.
            s.m_aListenItems = std::move(items);
        }
        JsonTryGetBool(*o, "forwardPorts", s.m_fForwardPorts);
        if (const TJSONValue* udp = GetObject(*o, "scanUdp")) {
            ReadInt(*udp, "scanPeriod", s.m_nUdpScanPeriod);
            ReadInt(*udp, "requestTimeout", s.m_nUdpRequestTO);
            ReadInt(*udp, "requestTries", s.m_nUdpTries);
        }
        if (const TJSONValue* a = GetArray(*o, "excludeCom"))
            s.m_aExcludeCom = ReadStrArray(*a);
    }
    if (const TJSONValue* o = GetObject(ACvt, "connect")) {
        s.AddUpdateFlag(TAppSetUFlag::asufCvtConnect);
        JsonTryGetBool(*o, "restoreConnect", s.m_fCvtRestoreConnect);
        // 0 and 2 are the bounds handed to ReadInt for this field; the timeouts and tries below
        // are read without explicit bounds.
        ReadInt(*o, "stopBits", s.m_nCvtStopBits, 0, 2);
        JsonTryGetBool(*o, "updateFw", s.m_fCvtUpdateFW);
        ReadInt(*o, "connectTimeout", s.m_nCvtConnectTO);
        ReadInt(*o, "requestTimeout", s.m_nCvtRequestTO);
        ReadInt(*o, "requestTries", s.m_nCvtRequestTries);
        JsonTryGetUInt(*o, "checkInPeriod", s.m_nCvtCheckPeriod);
    }
}

// Counterpart of ReadController. The key "requestTimeout" occurs twice with different meanings:
// under "pollAddr" it holds m_nCtrScanTO and under "pollSn" m_nScanRangeTO, so the nesting is what
// tells them apart.
void WriteController(const TAppSettingsFields& s, TJSONValue& ARoot)
{
    TJSONValue search = NewObject();
    JsonAddInt(search, "scanPeriod", s.m_nCtrScanPeriod);
    JsonAddBool(search, "reassignAddrs", s.m_fReassignAddrs);
    JsonAddBool(search, "reassignAddr1", s.m_fReassignAddr1);
    JsonAddBool(search, "noScanWhileOpen", s.m_fNoCtrScanWhileOpen);
    TJSONValue pollAddr = NewObject();
    JsonAddInt(pollAddr, "requestTimeout", s.m_nCtrScanTO);
    JsonAddInt(pollAddr, "requestTries", s.m_nCtrScanTries);
    JsonAddInt(pollAddr, "requestTries2", s.m_nCtrScanTries2);
    JsonAddBool(pollAddr, "extendedScan", s.m_fExCtrScan);
    search["pollAddr"] = std::move(pollAddr);
    TJSONValue pollSn = NewObject();
    JsonAddInt(pollSn, "requestTimeout", s.m_nScanRangeTO);
    search["pollSn"] = std::move(pollSn);

    TJSONValue connect = NewObject();
    JsonAddBool(connect, "restoreConnect", s.m_fCtrRestoreConnect);
    JsonAddBool(connect, "updateFw", s.m_fCtrUpdateFW);
    JsonAddBool(connect, "autoExit", s.m_fAutoExit);
    JsonAddBool(connect, "checkAtWrite", s.m_fAdvCheckAtWrite);
    JsonAddBool(connect, "fixEventPointers", s.m_fFixEventPtrs);
    JsonAddInt(connect, "rtcAskPeriod", s.m_nRtcAskPeriod);
    JsonAddInt(connect, "extAskPeriod", s.m_nExtAskPeriod);
    // Both parameter sets are stored as raw bit numbers, so the bit positions in TCtrParamKinds
    // are part of the file format. Moving one changes the meaning of saved files unless the reader
    // gets another version branch, as ReadCtrParams has for the earlier layout.
    JsonAddUInt(connect, "rereadParams", static_cast<uint32_t>(s.m_nCtrRACParams.ToBits()));
    JsonAddUInt(connect, "autoWriteParams", static_cast<uint32_t>(s.m_nAutoWriteCtr.ToBits()));
    JsonAddInt(connect, "syncClockSec", s.m_nSyncClockSec);

    TJSONValue ctr = NewObject();
    ctr["search"] = std::move(search);
    ctr["connect"] = std::move(connect);
    ARoot["controller"] = std::move(ctr);
}

// Reads one stored set of controller parameters for ReadController. AVersion is the version of the
// file being read and decides how the bits are interpreted; without the key VField keeps its
// value.
void ReadCtrParams(const TJSONValue& AObj, std::string_view AName, TCtrParamKinds& VField, uint32_t AVersion)
{
    uint32_t n = 0;
    if (!JsonTryGetUInt(AObj, AName, n))
        return;
    // From SettingsVersion_1_11 on, that version included, the number is the ToBits value that
    // WriteController stores. Lower versions used other bit positions, so their number goes
    // through OldBitsToCtrParams; taking it directly would select the wrong parameters.
    VField = AVersion >= SettingsVersion_1_11 ? TCtrParamKinds::FromBits(n) : TAppSettings::OldBitsToCtrParams(n);
}

// Handles "search" and "connect" independently, each with its own update flag, and leaves fields
// without a key unchanged. The file version is needed just for the two parameter sets.
void ReadController(TAppSettings& s, const TJSONValue& ACtr, uint32_t AVersion)
{
    if (const TJSONValue* o = GetObject(ACtr, "search")) {
        s.AddUpdateFlag(TAppSetUFlag::asufCtrSearch);
        ReadInt(*o, "scanPeriod", s.m_nCtrScanPeriod);
        JsonTryGetBool(*o, "reassignAddrs", s.m_fReassignAddrs);
        JsonTryGetBool(*o, "reassignAddr1", s.m_fReassignAddr1);
        JsonTryGetBool(*o, "noScanWhileOpen", s.m_fNoCtrScanWhileOpen);
        if (const TJSONValue* p = GetObject(*o, "pollAddr")) {
            ReadInt(*p, "requestTimeout", s.m_nCtrScanTO);
            ReadInt(*p, "requestTries", s.m_nCtrScanTries);
            ReadInt(*p, "requestTries2", s.m_nCtrScanTries2);
            JsonTryGetBool(*p, "extendedScan", s.m_fExCtrScan);
        }
        if (const TJSONValue* p = GetObject(*o, "pollSn"))
            ReadInt(*p, "requestTimeout", s.m_nScanRangeTO);
    }
    if (const TJSONValue* o = GetObject(ACtr, "connect")) {
        s.AddUpdateFlag(TAppSetUFlag::asufCtrConnect);
        JsonTryGetBool(*o, "restoreConnect", s.m_fCtrRestoreConnect);
        JsonTryGetBool(*o, "updateFw", s.m_fCtrUpdateFW);
        JsonTryGetBool(*o, "autoExit", s.m_fAutoExit);
        JsonTryGetBool(*o, "checkAtWrite", s.m_fAdvCheckAtWrite);
        JsonTryGetBool(*o, "fixEventPointers", s.m_fFixEventPtrs);
        ReadInt(*o, "rtcAskPeriod", s.m_nRtcAskPeriod);
        ReadInt(*o, "extAskPeriod", s.m_nExtAskPeriod);
        ReadCtrParams(*o, "rereadParams", s.m_nCtrRACParams, AVersion);
        ReadCtrParams(*o, "autoWriteParams", s.m_nAutoWriteCtr, AVersion);
        // A period of 0 from the file is turned into 60. The test on the result of ReadInt limits
        // this to a value that was really read; with the key absent, the field is not touched,
        // even if it holds 0.
        if (ReadInt(*o, "syncClockSec", s.m_nSyncClockSec) && s.m_nSyncClockSec == 0)
            s.m_nSyncClockSec = 60;
    }
}

} // namespace

// Adds one member per area to ARoot and leaves s unchanged. Photo verification and the event log
// are delegated to their own writers; the layout of the rest must match what ReadDeviceAreas looks
// up.
void WriteDeviceAreas(const TAppSettingsFields& s, TJSONValue& ARoot)
{
    TJSONValue tools = NewArray();
    for (const TExternalTool& t : s.m_aExtTools) {
        TJSONValue o = NewObject();
        JsonAddStr(o, "name", t.m_sName, true);
        JsonAddStr(o, "command", t.m_sCommand, true);
        JsonAddStr(o, "arguments", t.m_sArguments, true);
        JsonAddStr(o, "initialDir", t.m_sInitialDir, true);
        JsonAddBool(o, "admin", t.m_fAdmin);
        tools.push_back(std::move(o));
    }
    TJSONValue extTools = NewObject();
    // The array sits inside an object of the same name, so the path is
    // externalTools.externalTools. The reader unwraps both levels, and "hotkeys" below is nested
    // in the same way.
    extTools["externalTools"] = std::move(tools);
    ARoot["externalTools"] = std::move(extTools);

    TJSONValue keys = NewArray();
    // An entry is written for each action, including those without a key, so loading the file also
    // clears shortcuts that were empty when it was saved. Ids start at 1: table index 0 is stored
    // as id 1, and the reader subtracts the 1 again.
    for (int i = 0; i < MyActionKindCount; ++i) {
        const TMyShortcut& sc = s.m_rShortcuts.a[static_cast<size_t>(i)];
        TJSONValue o = NewObject();
        JsonAddInt(o, "id", i + 1);
        JsonAddInt(o, "hotkey", sc.m_nHK);
        JsonAddBool(o, "global", sc.m_fGlobal);
        keys.push_back(std::move(o));
    }
    TJSONValue hotkeys = NewObject();
    hotkeys["hotkeys"] = std::move(keys);
    ARoot["hotkeys"] = std::move(hotkeys);

    TJSONValue csv = NewObject();
    // A null character stands for no separator and is written as empty text, which the reader
    // turns back into a null character. Building a string from the null character would instead
    // put a zero character into the file.
    JsonAddStr(csv, "delimiter", s.m_chCsvSep.isNull() ? QString() : QString(s.m_chCsvSep), true);
    // The flag is stored as a number, 1 for UTF-8 and 0 otherwise. On reading, a number other than
    // 1 counts as not UTF-8.
    JsonAddInt(csv, "encoding", s.m_fCsvUtf8 ? 1 : 0);
    ARoot["csv"] = std::move(csv);

    TJSONValue rd = NewObject();
    JsonAddStr(rd, "port", s.m_sDeskReader, true);
    JsonAddInt(rd, "portType", OrdInt(s.m_nRdPortType));
    JsonAddBool(rd, "correctZI100", s.m_fZI100Mod);
    JsonAddBool(rd, "findUsb", s.m_nScanReaders.Contains(TReaderType::rUsbReader));
    JsonAddBool(rd, "findCcid", s.m_nScanReaders.Contains(TReaderType::rCcidReader));
    ARoot["deskReader"] = std::move(rd);

    TJSONValue rm = NewObject();
    JsonAddInt(rm, "mode", OrdInt(s.m_nReaderMode));
    JsonAddInt(rm, "type", OrdInt(s.m_nKeySource));
    ARoot["readerMode"] = std::move(rm);

    WritePhotoVerification(s, ARoot);

    TJSONValue cam = NewObject();
    JsonAddStr(cam, "name", s.m_sWebCam, true);
    JsonAddInt(cam, "mode", s.m_nWebcamMode);
    ARoot["webCam"] = std::move(cam);

    TJSONValue mon = NewObject();
    JsonAddInt(mon, "maxRows", s.m_nMaxEvMonRows);
    ARoot["eventMonitor"] = std::move(mon);

    WriteConverter(s, ARoot);
    WriteController(s, ARoot);
    ARoot["notCvtPorts"] = StrArray(s.m_aNotCvtPorts);

    TJSONValue filter = NewObject();
    JsonAddBool(filter, "enabled", s.m_fCtrEventFilter);
    JsonAddUInt64(filter, "events", s.m_nCtrEventMask);
    TJSONValue events = NewObject();
    // The filter goes one level down, under events.generalFilter, and its mask is written as a
    // 64-bit number, unlike the panel masks of photo verification, which are hexadecimal text.
    events["generalFilter"] = std::move(filter);
    ARoot["events"] = std::move(events);

    WriteEventLog(s, ARoot);
}

// Applies the areas found in ARoot to s; an area that is absent changes no field of its own and
// raises no flag. The file version in ACtx matters to the hot keys, the controller parameters and
// the event log. Hot keys, CSV and "notCvtPorts" are read without raising an update flag here.
void ReadDeviceAreas(TAppSettings& s, const TJSONValue& ARoot, const TSettingsReadCtx& ACtx)
{
    if (const TJSONValue* o = GetObject(ARoot, "externalTools")) {
        if (const TJSONValue* a = GetArray(*o, "externalTools")) {
            // Raised once the inner array is known to exist, because from there on the tool list
            // is certain to be replaced, if need be by an empty one.
            s.AddUpdateFlag(TAppSetUFlag::asufExtTools);
            TExternalTools tools;
            for (const TJSONValue& e : *a) {
                TExternalTool t;
                // A tool needs a non-empty name to be kept. The other fields are optional and stay
                // as in a fresh TExternalTool, since t is created anew for each entry.
                if (!e.is_object() || !JsonTryGetStr(e, "name", t.m_sName) || t.m_sName.isEmpty())
                    continue;
                JsonTryGetStr(e, "command", t.m_sCommand);
                JsonTryGetStr(e, "arguments", t.m_sArguments);
                JsonTryGetStr(e, "initialDir", t.m_sInitialDir);
                JsonTryGetBool(e, "admin", t.m_fAdmin);
                tools.push_back(std::move(t));
            }
            s.m_aExtTools = std::move(tools);
        }
    }

    // Hot keys from files before SettingsVersion_1_12 are skipped as a whole, and the shortcuts
    // already in s stay in force.
    if (const TJSONValue* o = GetObject(ARoot, "hotkeys"); o && ACtx.m_nVersion >= SettingsVersion_1_12) {
        if (const TJSONValue* a = GetArray(*o, "hotkeys")) {
            for (const TJSONValue& e : *a) {
                uint16_t id = 0;
                // The range test protects the table access below, where id 1 is index 0 and
                // MyActionKindCount is the last valid id.
                if (!e.is_object() || !JsonTryGetWord(e, "id", id) || id < 1 || id > MyActionKindCount)
                    continue;
                // Works in place on the table: actions the file does not list keep their shortcut,
                // and if an id occurs twice the later entry wins.
                TMyShortcut& sc = s.m_rShortcuts.a[id - 1u];
                uint32_t nKey = 0;
                bool fGlobal = false;
                // Key and "global" are accepted as a pair. If either is missing, the shortcut is
                // reset to an empty one and not left half updated.
                if (JsonTryGetUInt(e, "hotkey", nKey) && JsonTryGetBool(e, "global", fGlobal))
                    sc = TMyShortcut{static_cast<uint16_t>(nKey), fGlobal};
                else
                    sc = TMyShortcut{};
            }
        }
    }

    if (const TJSONValue* o = GetObject(ARoot, "csv")) {
        QString sSep;
        // Empty text means no separator, and of a longer text the first character counts, so ";,"
        // gives a semicolon. Testing for empty first keeps sSep[0] within the string.
        if (JsonTryGetStr(*o, "delimiter", sSep))
            s.m_chCsvSep = sSep.isEmpty() ? QChar() : sSep[0];
        int32_t n = 0;
        if (JsonTryGetInt(*o, "encoding", n))
            s.m_fCsvUtf8 = n == 1;
    }

    if (const TJSONValue* o = GetObject(ARoot, "deskReader")) {
        s.AddUpdateFlag(TAppSetUFlag::asufDeskReader);
        JsonTryGetStr(*o, "port", s.m_sDeskReader);
        ReadInt(*o, "portType", s.m_nRdPortType, 0, 1);
        JsonTryGetBool(*o, "correctZI100", s.m_fZI100Mod);
        ReadSetBit(*o, "findUsb", s.m_nScanReaders, TReaderType::rUsbReader);
        ReadSetBit(*o, "findCcid", s.m_nScanReaders, TReaderType::rCcidReader);
    }

    if (const TJSONValue* o = GetObject(ARoot, "readerMode")) {
        s.AddUpdateFlag(TAppSetUFlag::asufReaderMode);
        // The modes count from 1 and the key sources from 0. These bounds are literals, so
        // extending either enumeration means widening them here as well, or the new value will not
        // be read back as saved.
        ReadInt(*o, "mode", s.m_nReaderMode, 1, 4);
        ReadInt(*o, "type", s.m_nKeySource, 0, 2);
    }

    if (const TJSONValue* o = GetObject(ARoot, "photoVerification"))
        ReadPhotoVerification(s, *o);

    if (const TJSONValue* o = GetObject(ARoot, "webCam")) {
        s.AddUpdateFlag(TAppSetUFlag::asufWebcam);
        // Unlike most fields here, a missing name does not keep the old value: the camera name is
        // cleared, while a missing "mode" leaves the mode alone.
        if (!JsonTryGetStr(*o, "name", s.m_sWebCam))
            s.m_sWebCam.clear();
        ReadInt(*o, "mode", s.m_nWebcamMode);
    }

    if (const TJSONValue* o = GetObject(ARoot, "eventMonitor")) {
        s.AddUpdateFlag(TAppSetUFlag::asufEventMon);
        ReadInt(*o, "maxRows", s.m_nMaxEvMonRows);
    }

    if (const TJSONValue* o = GetObject(ARoot, "converter"))
        ReadConverter(s, *o);
    if (const TJSONValue* o = GetObject(ARoot, "controller"))
        ReadController(s, *o, ACtx.m_nVersion);

    if (const TJSONValue* a = GetArray(ARoot, "notCvtPorts"))
        s.m_aNotCvtPorts = ReadStrArray(*a);
    // Runs on each read, whether or not the file had any port list. It has to follow
    // ReadConverter, which may replace m_aExcludeCom, and the line above, which may replace
    // m_aNotCvtPorts, since both arrive in the order of the file.
    s.SortPortLists();

    if (const TJSONValue* o = GetObject(ARoot, "events")) {
        if (const TJSONValue* f = GetObject(*o, "generalFilter")) {
            // Tied to "generalFilter" itself, so an "events" object without it raises no flag.
            s.AddUpdateFlag(TAppSetUFlag::asufEventFilter);
            JsonTryGetBool(*f, "enabled", s.m_fCtrEventFilter);
            JsonTryGetUInt64(*f, "events", s.m_nCtrEventMask);
        }
    }

    if (const TJSONValue* o = GetObject(ARoot, "eventLog"))
        ReadEventLog(s, *o, ACtx.m_nVersion);
}
