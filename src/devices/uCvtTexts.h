#pragma once

#include "foundation/uAppTypes.h"
#include "foundation/uByteBuffer.h"
#include "foundation/uDateTime.h"
#include "foundation/uReturnCodes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Plain-text answers of converters: the information text a converter sends when asked who it is,
// the answer of a network converter to the UDP search, the answers of proxy converters, and the
// build date in a controller's information line. Pure functions: they never raise, report failure
// by their result, and leave the defaults set at their start in outputs that parsing did not reach
// (serial number -1, version 0, build 0, mode undefined, lock state -1, authorisation key -1).

// The converter's information text. VInfoPos (when given) receives the 0-based index in AText at
// which the information lines begin; VAuthKey (when given) the authorisation key that a proxy
// converter reports (-1 when none).
bool ParseCvtInfoText(const QString& AText, TCvtModel& VModel, int32_t& VSn, uint32_t& VFwVersion,
                      TDateTime& VFwBuild, TCvtMode& VMode, int32_t* VInfoPos = nullptr, int64_t* VAuthKey = nullptr);
// The bytes with the authorisation key of a proxy converter's information line ("S/N:n,Mode:m,KEY")
// replaced by asterisks, for the traffic log.
QByteArray MaskCvtInfoAuthKey(const QByteArray& AText);
// Whether the information text has fully arrived in a port's input buffer: "Current mode" and,
// after it, a carriage return.
bool CvtInfoTextComplete(const uint8_t* AData, int32_t ACount);
bool CvtInfoTextComplete(const TByteBuffer& ABuffer);

// Full model names (information text) and short names (UDP answer); exact comparison.
TCvtModel CvtModelFromName(const QString& AName);
TCvtModel CvtModelFromShortName(const QString& AName);
TCvtMode CvtModeFromName(const QString& AName);

// A network converter's answer to the UDP search: short model name, "-SW:" version, "SN" serial
// number, then "name:value" fields separated by blanks. VLockState is 0 (unlocked) or 1 (locked)
// when the converter reports it.
bool ParseUdpCvtAnswer(const QString& AText, TCvtModel& VModel, int32_t& VSn, uint32_t& VFwVersion,
                       uint16_t& VPort1, uint16_t& VPort2, QString& VPort1Conn, QString& VPort2Conn,
                       int32_t& VLockState);

// A proxy's list of converter serial numbers (hexadecimal, after the first blank). False, with an
// empty list, when the answer has no blank; fields that are not hexadecimal numbers are skipped.
bool ParseProxySnList(const QString& AText, std::vector<uint32_t>& VList);
// A proxy's answer to a connection request: "OK" S_OK, "BUSY" ZR_E_PORTACCESSDENIED, "NONE"
// ZR_E_PORTNOTFOUND; false (VResult untouched) for any other answer.
bool ParseProxyConnReply(const QByteArray& AText, HRESULT& VResult);

// The build date after "build " in a controller's information line.
bool ParseCtrBuildDate(const QString& AText, TDateTime& VDate);
