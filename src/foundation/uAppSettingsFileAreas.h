#pragma once

// Inside the settings file unit: the writers and readers of its areas and the small reading rules
// they share. Writers add their areas to the root in the file's order; readers take an area only when
// its key holds an object (an array where the area is one) and skip every key that is missing, of
// another kind or out of range, leaving the field as it was.

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uJson.h"

#include <string_view>

struct TSettingsReadCtx
{
    uint32_t m_nVersion = 0; // the file's full packed version
    QString m_sSecretKey;    // "main"."secretKey"; empty when the file has none
    TSettingsSecretsIn m_rSecrets;
};

// "history" .. "popupMsg"
void WriteGeneralAreas(const TAppSettingsFields& s, TJSONValue& ARoot, const TSettingsSecretsOut& ASecrets);
void ReadGeneralAreas(TAppSettings& s, const TJSONValue& ARoot, TSettingsReadCtx& ACtx);
// "ui"
void WriteUiArea(const TAppSettingsFields& s, TJSONValue& ARoot);
void ReadUiArea(TAppSettings& s, const TJSONValue& ARoot, const TSettingsReadCtx& ACtx);
// The lists inside "ui": "formPos", "toolbars", "tables", "themes".
TJSONValue WriteFormPos(const TAppSettingsFields& s);
void ReadFormPos(TAppSettings& s, const TJSONValue& AArr);
TJSONValue WriteToolbars(const TAppSettingsFields& s);
void ReadToolbars(TAppSettings& s, const TJSONValue& AArr, uint32_t AVersion);
TJSONValue WriteTables(const TAppSettingsFields& s);
void ReadTables(TAppSettings& s, const TJSONValue& AArr);
TJSONValue WriteThemes(const TAppSettingsFields& s);
void ReadThemes(TAppSettings& s, const TJSONValue& AArr);
// "photoVerification" and "eventLog", called by the device areas in the file's order.
void WritePhotoVerification(const TAppSettingsFields& s, TJSONValue& ARoot);
void ReadPhotoVerification(TAppSettings& s, const TJSONValue& APv);
void WriteEventLog(const TAppSettingsFields& s, TJSONValue& ARoot);
void ReadEventLog(TAppSettings& s, const TJSONValue& ALog, uint32_t AVersion);
// "externalTools" .. "eventLog"
void WriteDeviceAreas(const TAppSettingsFields& s, TJSONValue& ARoot);
void ReadDeviceAreas(TAppSettings& s, const TJSONValue& ARoot, const TSettingsReadCtx& ACtx);

// The first version whose tool-bar buttons and hot keys are read (1.12), and whose parameter sets of
// the controller connection are stored as they are (1.11).
constexpr uint32_t SettingsVersion_1_12 = 0x0C01;
constexpr uint32_t SettingsVersion_1_11 = 0x0B01;

namespace SettingsFile {

inline TJSONValue NewObject()
{
    return TJSONValue::object();
}
inline TJSONValue NewArray()
{
    return TJSONValue::array();
}

// The member AName of AObj when it is an object (an array), else null.
inline const TJSONValue* GetObject(const TJSONValue& AObj, std::string_view AName)
{
    const TJSONValue* p = nullptr;
    return JsonTryGetObject(AObj, AName, p) ? p : nullptr;
}
inline const TJSONValue* GetArray(const TJSONValue& AObj, std::string_view AName)
{
    const TJSONValue* p = nullptr;
    return JsonTryGetArray(AObj, AName, p) ? p : nullptr;
}

// int: a number within [ALo, AHi] stored into an integer or enumeration field.
template <class T> bool ReadInt(const TJSONValue& AObj, std::string_view AName, T& VField, int32_t ALo, int32_t AHi)
{
    int32_t n = 0;
    if (!JsonTryGetInt(AObj, AName, n) || n < ALo || n > AHi)
        return false;
    VField = static_cast<T>(n);
    return true;
}
inline bool ReadInt(const TJSONValue& AObj, std::string_view AName, int32_t& VField)
{
    return JsonTryGetInt(AObj, AName, VField);
}
// An int written for an unsigned field: read as a signed 32-bit number, kept with its bits.
inline bool ReadIntAsUInt(const TJSONValue& AObj, std::string_view AName, uint32_t& VField)
{
    int32_t n = 0;
    if (!JsonTryGetInt(AObj, AName, n))
        return false;
    VField = static_cast<uint32_t>(n);
    return true;
}
// A bool that sets or clears one member of a set.
template <class E, std::size_t N>
bool ReadSetBit(const TJSONValue& AObj, std::string_view AName, TSet<E, N>& VSet, E AMember)
{
    bool f = false;
    if (!JsonTryGetBool(AObj, AName, f))
        return false;
    f ? VSet.Include(AMember) : VSet.Exclude(AMember);
    return true;
}
// Low 16 bits of any integer number.
template <class T> bool ReadLow16(const TJSONValue& AObj, std::string_view AName, T& VField)
{
    uint32_t n = 0;
    if (!JsonTryGetUInt(AObj, AName, n))
        return false;
    VField = static_cast<T>(static_cast<uint16_t>(n));
    return true;
}

template <class E> constexpr int32_t OrdInt(E e)
{
    return static_cast<int32_t>(static_cast<std::underlying_type_t<E>>(e));
}

} // namespace SettingsFile
