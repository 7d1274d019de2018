#pragma once

// Port names and converter ids. A converter port is named by its kind and a name whose form depends on
// the kind:
//   ptComPort  "COM%d", or the device path ("/dev/ttyUSB0")
//   ptServer   "%s:%d"    host and TCP port (the converter listens); port 1000 when none is given
//   ptClient   "%d@%d"    converter serial number and the program's listening TCP port
//   ptProxy    "%d@%s:%d" serial number, proxy host and port; port 25001 when none is given
// A proxy name may carry an authorisation key as ":" and up to 16 hexadecimal digits after the serial
// number ("123:1F@proxyhost:25001"); the key is never part of a stored name (ExtractPortAuthKey).
// All functions are pure; outputs are written only on success unless a note says otherwise.

#include "foundation/uAppTypes.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <span>

constexpr uint16_t DefaultServerTcpPort = 1000;
constexpr uint16_t DefaultProxyTcpPort = 25001;

// Empty: ptPortUndef. With "@": ptClient for exactly decimal serial number "@" decimal port, else
// ptProxy. Without "@": ptComPort for a serial port name (IsSerialPortName), else ptServer.
TPortType GetPortTypeByName(const QString& sName);
// "COM" and decimal digits in any letter case, after any leading characters that are not letters
// (so "\\.\COM10" gives 10). Device paths carry no number and give false.
bool TryGetComPortNumber(const QString& sName, int32_t& nNumber);

QString FormatServerPortName(const QString& sHost, uint16_t nPort);
// The port follows the last ":" (whole decimal, 0 to 65535); without ":" the port is 1000. False for
// an empty host, a trailing ":" or a bad port.
bool TryParseServerPortName(const QString& sName, QString& sHost, uint16_t& nPort);

QString FormatClientPortName(int32_t nSn, uint16_t nPort);
// Scans "%d@%d": false when nothing was read; the serial number alone leaves nPort unchanged; a port
// outside 0 to 65535 gives false.
bool TryParseClientPortName(const QString& sName, int32_t& nSn, uint16_t& nPort);

QString FormatProxyPortName(int32_t nSn, const QString& sHost, uint16_t nPort);
// Serial number before "@" (or before a key's ":"), an empty one leaving nSn unchanged; host and port
// after "@", port 25001 when not given. A key is skipped. False for an empty host, a serial number or
// port that is not a whole decimal number in range.
bool TryParseProxyPortName(const QString& sName, int32_t& nSn, QString& sHost, uint16_t& nPort);

// Takes a key out of a proxy name. nKey is set to -1 first. True when the name has a decimal serial
// number before "@" and, when ":" and a key follow it, a valid key (1 to 16 hexadecimal digits; the
// all-ones value is refused because -1 means "no key"). sNameNoKey gets the name without the key
// whenever the serial number is valid, even when the key is not.
bool ExtractPortAuthKey(const QString& sName, QString& sNameNoKey, int64_t& nKey);

// Model in bits 32 to 39, the serial number's 32 bits below.
uint64_t MakeCvtId(TCvtModel nModel, int32_t nSn);

// "Port #%d" with nIndex + 1, then " (", the name and ")".
QString FormatPortNumTitle(int nIndex, const QString& sPortName);
// ".q7n", ".q7w", ".o2w" for the models that have their own configuration files, else ".ini".
QString GetCtrCfgFileExt(TCtrModel nModel);
bool SameIntArrays(std::span<const int32_t> a, std::span<const int32_t> b);
bool SameIntArrays(const QList<int32_t>& a, const QList<int32_t>& b);
