// The event areas of the settings file: photo verification (its table and panel) and the
// controller event log.

#include "foundation/uAppSettingsFileAreas.h"
#include "foundation/uFileUtils.h"

using namespace SettingsFile;

namespace {

// Given to the panel when its entry has no "events" text or an empty one. The value fits in 32
// bits, so the upper half of the 64-bit mask is clear.
constexpr uint64_t DefaultPVEventMask = 0xF0418458u;
// The starting set of columns in ReadEvLogParams; 126 is 64+32+16+8+4+2, that is bits 1 to 6 set
// and bit 0 clear.
constexpr uint32_t DefaultEvLogSValues = 126;

// Gives two upper-case digits per byte, first byte first, with leading zeros kept, so the text
// length is twice the byte count.
QString HexDigits(const QByteArray& ABytes)
{
    return QString::fromLatin1(ABytes.toHex().toUpper());
}

// Returns 0 to 15 for an ASCII hexadecimal digit of either case and -1 for any other character,
// which HexPairsToBytes uses as its stop sign.
int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

// Bytes from pairs of hexadecimal digits, up to ACount bytes, stopping at the first pair that is not
// one; the bytes not reached stay 0.
QByteArray HexPairsToBytes(const QString& AText, qsizetype ACount)
{
    QByteArray a(ACount, '\0');
    // The second condition requires a full pair, so a trailing single digit is ignored: "ABC" with
    // a count of 2 gives the bytes AB and 00.
    for (qsizetype i = 0; i < ACount && 2 * i + 1 < AText.size(); ++i) {
        const int hi = HexValue(AText[2 * i]);
        const int lo = HexValue(AText[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break;
        a[i] = static_cast<char>(hi << 4 | lo);
    }
    return a;
}

// Writes the mask with its lowest byte first, so the text is not the usual notation of the number:
// 0x0102 becomes "0201000000000000". The length is 16 digits for any mask, and HexToMask relies on
// the same byte order.
QString MaskToHex(uint64_t AMask)
{
    QByteArray a(8, '\0');
    for (int i = 0; i < 8; ++i)
        a[i] = static_cast<char>(AMask >> (8 * i));
    return HexDigits(a);
}

// Reverses MaskToHex. Short text fills the low bytes and leaves the high ones 0, so "0201" gives
// 0x0102; text that does not start with a valid pair gives 0.
uint64_t HexToMask(const QString& AText)
{
    const QByteArray a = HexPairsToBytes(AText, 8);
    uint64_t n = 0;
    // The step through uint8_t matters where char is signed: a byte such as 0xF0 would otherwise
    // widen to a negative number and set the bits above it. Widening to 64 bits before the shift
    // lets the last byte move up by 56.
    for (int i = 0; i < 8; ++i)
        n |= static_cast<uint64_t>(static_cast<uint8_t>(a[i])) << (8 * i);
    return n;
}

// Rebuilds column order and visibility so that the order holds each parameter once, whatever the
// file contains. Ids in the file are one higher than the stored numbers: with four parameters, ids
// 3 and 1 give the order 2, 0, 1, 3.
void ReadPVTableParams(TAppSettings& s, const TJSONValue& AArr)
{
    TPVTblParams hidden;
    TPVTblParsOrder order{};
    bool placed[PVTblParamCount] = {};
    size_t nPlaced = 0;
    for (const TJSONValue& e : AArr) {
        int32_t id = 0;
        // The range tests must precede placed[id - 1], which they keep inside the array. A
        // repeated id is skipped entirely, so its first entry decides both place and visibility.
        if (nPlaced >= order.size() || !e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 ||
            id > PVTblParamCount || placed[id - 1])
            continue;
        placed[id - 1] = true;
        order[nPlaced++] = static_cast<uint8_t>(id - 1);
        bool fVisible = false;
        // The file says what is visible, while the field holds what is hidden, hence the
        // inversion. An entry without the key keeps its place in the order and is not added to the
        // hidden set.
        if (JsonTryGetBool(e, "visible", fVisible)) {
            const auto p = static_cast<TPVTblParam>(id - 1);
            fVisible ? hidden.Exclude(p) : hidden.Include(p);
        }
    }
    // Parameters the file did not mention go to the end in numerical order. This relies on the
    // order array having room for PVTblParamCount entries.
    for (int p = 0; p < PVTblParamCount; ++p)
        if (!placed[p])
            order[nPlaced++] = static_cast<uint8_t>(p);
    s.m_nPVTblHidePars = hidden;
    s.m_aPVTblParsOrder = order;
}

// Same scheme as ReadPVTableParams, but the ids here are the enumeration values themselves, with
// no shift by 1. That is why placed has Last + 1 elements and is indexed by the id directly.
void ReadEvLogParams(TAppSettings& s, const TJSONValue& AArr)
{
    constexpr int First = OrdInt(TEvLogParam::elpEventType);
    constexpr int Last = OrdInt(TEvLogParam::elpKeyDescription);
    // Starts from the default set and not from the one in s, so the columns already chosen in s
    // have no influence once the file has a "params" array.
    TEvLogParams values = TEvLogParams::FromBits(DefaultEvLogSValues);
    TEvLogParsOrder order{};
    bool placed[Last + 1] = {};
    size_t nPlaced = 0;
    for (const TJSONValue& e : AArr) {
        if (nPlaced >= order.size())
            break;
        int32_t id = 0;
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < First || id > Last || placed[id])
            continue;
        placed[id] = true;
        const auto col = static_cast<TEvLogParam>(id);
        order[nPlaced++] = col;
        ReadSetBit(e, "enabled", values, col);
    }
    for (int id = First; id <= Last; ++id)
        if (!placed[id])
            order[nPlaced++] = static_cast<TEvLogParam>(id);
    // The undefined value is not a column, so it is removed whatever the starting bits held.
    values.Exclude(TEvLogParam::EvLogParamUndef);
    s.m_nEvLogSValues = values;
    s.m_aEvLogOrder = order;
}

} // namespace

// Translates a key format number from older files into the name now stored. For a number without a
// name, such as 6, it returns false and leaves VName as it was, so the caller has to prepare it.
bool TAppSettings::_TryOldKeyNumFormatToName(int32_t ANumber, QString& VName)
{
    switch (ANumber) {
    case 1:
        VName = QStringLiteral("Dallas");
        return true;
    case 2:
        VName = QStringLiteral("Em-Marine");
        return true;
    case 3:
        VName = LoadResString("Facility + Em-Marine");
        return true;
    case 4:
        VName = LoadResString("Decimal");
        return true;
    case 5:
        VName = LoadResString("Decimal (R)");
        return true;
    case 7:
        VName = LoadResString("Phone");
        return true;
    default:
        return false;
    }
}

void WritePhotoVerification(const TAppSettingsFields& s, TJSONValue& ARoot)
{
    TJSONValue pv = NewObject();
    JsonAddStr(pv, "photoDir", s.m_sPhotoDir, true);
    JsonAddBool(pv, "autoShow", s.m_fPVAutoShow);
    JsonAddBool(pv, "autoHide", s.m_fPvAutoHide);
    JsonAddUInt(pv, "autoHideTimeout", s.m_nPvHideTO);
    JsonAddBool(pv, "showPhoto", s.m_fPvShowPhoto);
    TJSONValue table = NewObject();
    JsonAddBool(table, "headerVisible", s.m_fPVTblHeader);
    TJSONValue params = NewArray();
    for (uint8_t p : s.m_aPVTblParsOrder) {
        TJSONValue o = NewObject();
        // Shifts the zero-based parameter number to the id that ReadPVTableParams expects; the
        // hidden set is inverted in the same way on the next line.
        JsonAddInt(o, "id", p + 1);
        JsonAddBool(o, "visible", !s.m_nPVTblHidePars.Contains(static_cast<TPVTblParam>(p)));
        params.push_back(std::move(o));
    }
    table["params"] = std::move(params);
    pv["table"] = std::move(table);
    TJSONValue panels = NewArray();
    for (const TPVPanelSettings& panel : s.m_aPVPanels) {
        TJSONValue o = NewObject();
        JsonAddStr(o, "events", MaskToHex(panel.m_nEventMask));
        JsonAddUInt(o, "directs", panel.m_nDirectMask);
        panels.push_back(std::move(o));
    }
    pv["panels"] = std::move(panels);
    ARoot["photoVerification"] = std::move(pv);
}

// The flag is raised as soon as the area exists, even if it is empty. The table parameters and the
// panel are replaced only when their arrays are present.
void ReadPhotoVerification(TAppSettings& s, const TJSONValue& APv)
{
    s.AddUpdateFlag(TAppSetUFlag::asufPV);
    JsonTryGetStr(APv, "photoDir", s.m_sPhotoDir);
    JsonTryGetBool(APv, "autoShow", s.m_fPVAutoShow);
    JsonTryGetBool(APv, "autoHide", s.m_fPvAutoHide);
    JsonTryGetUInt(APv, "autoHideTimeout", s.m_nPvHideTO);
    JsonTryGetBool(APv, "showPhoto", s.m_fPvShowPhoto);
    if (const TJSONValue* t = GetObject(APv, "table")) {
        JsonTryGetBool(*t, "headerVisible", s.m_fPVTblHeader);
        if (const TJSONValue* a = GetArray(*t, "params"))
            ReadPVTableParams(s, *a);
    }
    if (const TJSONValue* a = GetArray(APv, "panels")) {
        // Looks for the first element that is an object, applies it to panel 0 and stops; later
        // elements are not read.
        for (const TJSONValue& e : *a) {
            if (!e.is_object())
                continue;
            TPVPanelSettings& panel = s.m_aPVPanels[0];
            QString sEvents;
            // Empty text counts as missing and selects the default mask. To switch off all events
            // the file must hold zeros, as MaskToHex writes for a mask of 0.
            if (JsonTryGetStr(e, "events", sEvents) && !sEvents.isEmpty())
                panel.m_nEventMask = HexToMask(sEvents);
            else
                panel.m_nEventMask = DefaultPVEventMask;
            JsonTryGetUInt(e, "directs", panel.m_nDirectMask);
            break;
        }
    }
}

void WriteEventLog(const TAppSettingsFields& s, TJSONValue& ARoot)
{
    TJSONValue log = NewObject();
    JsonAddBool(log, "fullShareFile", s.m_fEvLogFullShare);
    JsonAddStr(log, "dir", s.m_sEvLogDir, true);
    JsonAddInt(log, "splitMode", OrdInt(s.m_nEvLogSplit));
    JsonAddInt(log, "min", s.m_nEvLogMin);
    JsonAddStr(log, "keyFormat", s.m_sEvLogKeyFmt, true);
    TJSONValue params = NewArray();
    for (TEvLogParam col : s.m_aEvLogOrder) {
        TJSONValue o = NewObject();
        // The enumeration value is stored unshifted, unlike the ids of the photo verification
        // table.
        JsonAddInt(o, "id", OrdInt(col));
        JsonAddBool(o, "enabled", s.m_nEvLogSValues.Contains(col));
        params.push_back(std::move(o));
    }
    log["params"] = std::move(params);
    ARoot["eventLog"] = std::move(log);
}

void ReadEventLog(TAppSettings& s, const TJSONValue& ALog, uint32_t AVersion)
{
    s.AddUpdateFlag(TAppSetUFlag::asufEventLog);
    JsonTryGetBool(ALog, "fullShareFile", s.m_fEvLogFullShare);
    JsonTryGetStr(ALog, "dir", s.m_sEvLogDir);
    ReadInt(ALog, "splitMode", s.m_nEvLogSplit, 0, 2);
    ReadInt(ALog, "min", s.m_nEvLogMin);
    // The key format became a text after SettingsVersion_1_11. The comparison is strict, so a file
    // of exactly that version still goes to the number branch, whereas ReadCtrParams counts it as
    // new.
    if (CompareVersions(AVersion, SettingsVersion_1_11) > 0) {
        JsonTryGetStr(ALog, "keyFormat", s.m_sEvLogKeyFmt);
    } else {
        int32_t n = 0;
        if (ReadInt(ALog, "keyFormat", n, 1, 7)) {
            // Cleared first because 6 lies within the bounds yet has no name; the format then ends
            // up empty and does not keep the earlier one.
            s.m_sEvLogKeyFmt.clear();
            TAppSettings::_TryOldKeyNumFormatToName(n, s.m_sEvLogKeyFmt);
        }
    }
    if (const TJSONValue* a = GetArray(ALog, "params"))
        ReadEvLogParams(s, *a);
}
