#pragma once

#include "foundation/uAppTypes.h"
#include "foundation/uByteBuffer.h"
#include "foundation/uDateTime.h"
#include "foundation/uKeyNum.h"
#include "uCvtProto.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

// The stateless layer of the desktop card readers' protocols: the reader-information text, the card
// lines of the text protocol, the STX frames (0x02 first, 16-bit sum) and the C0 frames (0xC0 last,
// escaped, negated 8-bit sum), reader model codes, line speeds and MIFARE card types. Frames and
// their data are byte strings.

// The protocol a desktop reader speaks.
enum class TRdProto : uint8_t
{
    rpAscii = 0, // CR-terminated text lines
    rpMif = 1,   // STX frames
    rpRF73 = 2   // C0 frames
};

// Requests of the text protocol.
namespace RdAscii {
constexpr char AskInfo[] = "i";    // every reader answers with its information text
constexpr char GetCard[] = "r\r";  // the card on the reader, one card line or "No card"
} // namespace RdAscii

// Reader speeds in baud by index.
constexpr uint32_t RdSpeeds[] = {9600, 19200, 38400, 57600, 115200, 230400};

// Whether a reader's answer to "i" has fully arrived: "Software version:" or else "Build", and a CR.
bool RdInfoReceived(const uint8_t* AData, int32_t ACount);
bool RdInfoReceived(const TByteBuffer& ABuffer);

// The reader-information text. VSn is -1 when the text has no serial number (false when it has no
// "S/N:" at all, leaving the other outputs untouched); VInfoText (when given) receives the text from
// the start of the serial-number line on.
bool ParseRdInfo(const QString& AText, TRdModel& VModel, int32_t& VSn, uint32_t& VFwVersion, TDateTime& VBuild,
                 QString* VInfoText = nullptr);
// A reader's hexadecimal model code; rmModelUndef for an unknown code.
TRdModel RdModelByCode(uint32_t ACode);

// One card line of the text protocol (without its CR; a zero byte ends it): kind, "[", up to 16
// hexadecimal digits, "]", fields. AModel and AFwVersion are those of the connected reader,
// AZi100Mod the setting for the other key-fob button codes. VCardType is set once the kind is
// known; VCardNum only when the result is true.
bool ParseRdCardText(const QByteArray& ALine, TRdModel AModel, uint32_t AFwVersion, bool AZi100Mod,
                     TCardType& VCardType, TCardNum& VCardNum);
TCardType MifCardTypeBySak(uint16_t AAtqa, uint8_t ASak);

// STX frame: 0x02, packet id, total length, command, data, 16-bit sum (low byte first) of the
// bytes before it. The frame replaces VFrame.
void EncodeMifFrame(uint8_t APacketId, uint8_t ACommand, const uint8_t* AData, int32_t ACount, QByteArray& VFrame);
// Decodes exactly one STX reply (ACount is the frame's length). frOk sets VPacketId, VStatus (when
// the frame is long enough to hold one) and VData; a reply whose command byte is 0x23 is taken
// without its sum. frNeedMore: fewer bytes than the frame's length byte announces; frMalformed: no
// 0x02 first, or more bytes than announced; frBadChecksum: the sum does not fit. VData is empty
// unless frOk.
TFrameStatus DecodeMifFrame(const uint8_t* AData, int32_t ACount, uint8_t& VPacketId, uint8_t& VStatus,
                            QByteArray& VData);

// C0 frame: command, data and check byte -(command + data) escaped (0xC0 as DB 01, 0xDB as DB DD),
// then 0xC0. The frame replaces VFrame.
void EncodeRf73Frame(uint8_t ACommand, const uint8_t* AData, int32_t ACount, QByteArray& VFrame);
// Decodes a C0 reply given all received bytes up to and including the 0xC0: the bytes before the
// 0xC0, as received, must sum to 0; then command, acknowledge byte (0xAA: VAck true), data and check
// byte are read unescaped. frNeedMore: the last byte is not 0xC0; frMalformed: too short;
// frBadChecksum: the sum is not 0. VData is empty unless frOk.
TFrameStatus DecodeRf73Frame(const uint8_t* AData, int32_t ACount, uint8_t& VCommand, bool& VAck, QByteArray& VData);
// Append the escaped or unescaped bytes to VOut. Unescaping drops DB followed by anything but 01 or
// DD (both bytes), and a DB at the end.
void Rf73Escape(const uint8_t* AData, int32_t ACount, QByteArray& VOut);
void Rf73Unescape(const uint8_t* AData, int32_t ACount, QByteArray& VOut);
