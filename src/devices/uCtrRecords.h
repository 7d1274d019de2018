#pragma once

// The 8-byte records a door controller keeps in its memory for keys, time zones, power control and
// the anti-passback time, and the debug texts of their fields. Pure functions: no requests.

#include "foundation/uCtrTypes.h"

#include <QString>

#include <cstdint>

namespace CtrRec {
constexpr uint8_t EmptyKeyByte = 0x55;
constexpr int TimeZoneSize = 8;
constexpr uint16_t EcRecordOffset = 168; // time zone 6 of bank 0
constexpr uint16_t DualZoneOffset = 48;  // the second door's zones on a one-bank, two-door controller
constexpr uint16_t ModeZoneOffset = 104;
constexpr int MaxBlockBytes = 48; // the most a block request carries
constexpr uint8_t ApbDisabledByte = 0xFF;
} // namespace CtrRec

// Key records: AKeySize is 8, or 4 on controllers with short records; AWiegand stores the number's
// bytes most significant first. VData / AData hold AKeySize bytes.
void EncodeCtrKey(const TCtrKey& AKey, int AKeySize, bool AWiegand, uint8_t* VData);
// VKey is reset first; its sync fields end zero.
void DecodeCtrKey(const uint8_t* AData, int AKeySize, bool AWiegand, TCtrKey& VKey);
uint8_t KeyTypeToCode(TKeyType AType);
TKeyType KeyCodeToType(uint8_t ACode);

// Time-zone records (8 bytes). A disabled zone is eight zero bytes; the mode byte holds the mode
// number minus 1 for blocked, free and waiting, 0 otherwise.
void EncodeTimeZone(const TCtrTimeZone& AZone, uint8_t* VData8);
void DecodeTimeZone(const uint8_t* AData8, TCtrTimeZone& VZone);

// The power-control record: a time zone without its mode byte, configuration, delay and a check byte.
void EncodeEcRecord(const TCtrTimeZone& AZone, uint8_t AConfig, uint8_t ADelay, uint8_t* VData8);
// A wrong check byte gives configuration and delay 0; the zone part is taken either way.
void DecodeEcRecord(const uint8_t* AData8, TCtrTimeZone& VZone, uint8_t& VConfig, uint8_t& VDelay);

// The anti-passback record: minutes and a check byte, or eight 0xFF bytes when switched off.
void EncodeApbTime(const TApbTimeConfig& AConfig, uint8_t* VData8);
void DecodeApbTime(const uint8_t* AData8, TApbTimeConfig& VConfig);

// A lock time as kept (the controller's value times 100) to the controller's value: 1 to 99 count
// as 1, larger values are cut to 16 bits.
uint16_t LockTimeToCtr(uint32_t AValue);

// Debug texts.
QString AccessToStr(uint8_t AAccess);
QString KeyFlagsToStr(uint8_t AFlags);
QString DowsToStr(uint8_t ADows);
QString KeyTypeLetter(TKeyType AType);
