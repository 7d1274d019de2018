/*
 * Turns the bytes and text that desktop readers send into values, and builds request frames for
 * two binary protocols. The functions keep no state: results go to reference parameters and the
 * caller acts on the returned status. ParseRdInfo yields the model and firmware version, which
 * ParseRdCardText takes as inputs to choose a card's byte layout. The frame decoders tell an
 * incomplete frame from a damaged one, so that a caller can keep reading or give up.
 */
#include "uRdProto.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uFileUtils.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr uint8_t Stx = 0x02;
constexpr uint8_t MifFieldReset = 0x23; // replies to it carry no valid sum
constexpr int32_t MifHeadSize = 4;      // 0x02, packet id, length, command
constexpr int32_t MifMinSize = 6;
constexpr uint8_t Rf73End = 0xC0;
constexpr uint8_t Rf73Esc = 0xDB;
constexpr uint8_t Rf73EscEnd = 0x01;
constexpr uint8_t Rf73EscEsc = 0xDD;
constexpr uint8_t Rf73Ack = 0xAA;

struct TRdModelCode
{
    uint32_t nCode;
    TRdModel nModel;
};

constexpr TRdModelCode RdModelCodes[] = {
    {0x301, TRdModel::rmQ5Usb},     {0x302, TRdModel::rmQ5Ehr},       {0x303, TRdModel::rmQ5Base},
    {0x501, TRdModel::rmOstrel3RdAll}, {0x802, TRdModel::rmOstrelV}, {0x811, TRdModel::rmQ5UsbMf},
    {0x821, TRdModel::rmRf7305},    {0x903, TRdModel::rmOstrel3Net},  {0xF11, TRdModel::rmCpQ5Mf},
    {0xFFFF, TRdModel::rmOstrelV},  {0x20498, TRdModel::rmQ5UsbMFI},
};

// The values index CardKinds, so both lists must keep the same order.
enum class TCardKind : uint8_t
{
    Came433,
    Cod433,
    Cod433Fix,
    Dallas,
    EmMarine,
    HID,
    ICode,
    Mifare
};

// Lower case, because ParseRdCardText lowers the kind before comparing. The whole text must match,
// so "cod433 fix" is not taken for "cod433".
constexpr const char* CardKinds[] = {"came433", "cod433", "cod433 fix", "dallas", "em-marine", "hid", "icode", "mifare"};

constexpr struct
{
    const char* sWord;
    TCardType nType;
} MifSubtypes[] = {
    {"1k", TCardType::cMifare1K},      {"4k", TCardType::cMifare4K}, {"df", TCardType::cMifareDesfire},
    {"px", TCardType::cMifareProX},    {"ul", TCardType::cMifareUL},
};

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsLineEnd(QChar c)
{
    return c.unicode() == 0 || c.unicode() == 0x0D;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Up to 16 hexadecimal digits, nothing else.
bool TryHexToUInt64(const QByteArray& S, uint64_t& VValue)
{
    // Sixteen digits of 4 bits fill the 64-bit value exactly. An empty text is refused too, so a
    // card line with "[]" fails.
    if (S.isEmpty() || S.size() > 16)
        return false;
    uint64_t n = 0;
    for (const char c : S) {
        const int d = HexValue(c);
        if (d < 0)
            return false;
        n = (n << 4) | uint64_t(d);
    }
    VValue = n;
    return true;
}

// Byte 0 is the last pair of digits in the text: for 0x1234 index 0 gives 0x34 and index 1 gives
// 0x12. The range test keeps the shift below 64, from where on C++ leaves it undefined.
uint8_t ByteOf(uint64_t H, int AIndex)
{
    return AIndex >= 0 && AIndex < 8 ? uint8_t(H >> (8 * AIndex)) : 0;
}

void SumMif(const uint8_t* AData, int32_t ACount, uint16_t& VSum)
{
    uint16_t sum = 0;
    for (int32_t i = 0; i < ACount; ++i)
        sum = uint16_t(sum + AData[i]);
    VSum = sum;
}

// The fields after the closing bracket of a card line.
struct TCardFields
{
    // -1 means the field was absent, which lets ParseRdCardText tell it from a real 0.
    int32_t nSeries = -1;
    int32_t nNumber = -1;
    int32_t nAtqa = -1;
    int32_t nSak = -1;
    int nSubtype = -1; // index into MifSubtypes
};

// Splits the rest of the line at spaces and knows a field by its form, not its position, so the
// fields may come in any order.
void ReadCardFields(const QByteArray& ARest, TCardFields& VFields)
{
    qsizetype p = 0;
    const qsizetype n = ARest.size();
    for (;;) {
        while (p < n && ARest.at(p) == ' ')
            ++p;
        const qsizetype nStart = p;
        while (p < n && ARest.at(p) != ' ')
            ++p;
        if (p == nStart)
            return;
        const QByteArray sField = ARest.mid(nStart, p - nStart);
        // The bracket must be tested first: "(4,8)" also contains a comma and would otherwise be
        // read as series and number. Its values are hexadecimal, those of the other pair decimal.
        if (sField.startsWith('(')) {
            ScanStr(QString::fromLatin1(sField), QStringLiteral("(%x,%x)"), {&VFields.nAtqa, &VFields.nSak});
        } else if (sField.contains(',')) {
            ScanStr(QString::fromLatin1(sField), QStringLiteral("%d,%d"), {&VFields.nSeries, &VFields.nNumber});
        } else {
            const QByteArray sWord = sField.toLower();
            for (int i = 0; i < int(std::size(MifSubtypes)); ++i)
                if (sWord == MifSubtypes[i].sWord)
                    VFields.nSubtype = i;
        }
    }
}

// Readers that exchange the key-fob button codes themselves.
bool ReaderExchangesButtons(TRdModel AModel, uint32_t AFwVersion)
{
    const uint32_t nMajor = GetVersionMajor(AFwVersion);
    return (AModel == TRdModel::rmQ5Ehr && (nMajor & 1) != 0) || (AModel == TRdModel::rmOstrelV && nMajor >= 10);
}

} // namespace

bool RdInfoReceived(const uint8_t* AData, int32_t ACount)
{
    if (AData == nullptr || ACount <= 0)
        return false;
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(AData), ACount);
    return (data.contains("Software version:") || data.contains("Build")) && data.contains('\r');
}

bool RdInfoReceived(const TByteBuffer& ABuffer)
{
    return RdInfoReceived(ABuffer.Data(), ABuffer.Size());
}

TRdModel RdModelByCode(uint32_t ACode)
{
    for (const TRdModelCode& m : RdModelCodes)
        if (m.nCode == ACode)
            return m.nModel;
    return TRdModel::rmModelUndef;
}

// Reads serial number, bracketed model code, version and build in that order. The position p only
// moves forward, so each search starts where the previous field ended, and a version or build
// standing before the serial number is not found.
bool ParseRdInfo(const QString& AText, TRdModel& VModel, int32_t& VSn, uint32_t& VFwVersion, TDateTime& VBuild,
                 QString* VInfoText)
{
    VSn = -1;
    const qsizetype nSn = AText.indexOf(QLatin1String("S/N:"));
    if (nSn < 0)
        return false;
    const qsizetype n = AText.size();
    qsizetype p = nSn + 4;
    int64_t nValue = 0;
    while (p < n && IsDigit(AText.at(p))) {
        // The value stops growing once it passes INT32_MAX, so a long run of digits cannot
        // overflow 64 bits; the remaining digits are still skipped.
        if (nValue <= INT32_MAX)
            nValue = nValue * 10 + (AText.at(p).unicode() - '0');
        ++p;
    }
    if (p > nSn + 4 && nValue <= INT32_MAX)
        VSn = int32_t(nValue);

    if (VInfoText != nullptr) {
        qsizetype nLine = nSn;
        while (nLine > 0 && AText.at(nLine - 1) != QLatin1Char('\r') && AText.at(nLine - 1) != QLatin1Char('\n'))
            --nLine;
        *VInfoText = AText.mid(nLine);
    }

    VModel = TRdModel::rmModelUndef;
    // The search stops at a CR or zero character, so a bracket on a later line is not taken for
    // the model code.
    while (p < n && !IsLineEnd(AText.at(p)) && AText.at(p) != QLatin1Char('['))
        ++p;
    if (p < n && AText.at(p) == QLatin1Char('[')) {
        const qsizetype nStart = ++p;
        while (p < n && !IsLineEnd(AText.at(p)) && AText.at(p) != QLatin1Char(']'))
            ++p;
        uint32_t nCode = 0;
        // The "$" prefix marks the digits as hexadecimal: "[802]" becomes "$802" and gives
        // rmOstrelV. A code that does not convert leaves rmModelUndef.
        if (p > nStart && TryStrToUInt32(QLatin1Char('$') + AText.mid(nStart, p - nStart), nCode))
            VModel = RdModelByCode(nCode);
    }

    VFwVersion = 0;
    const qsizetype nVersion = AText.indexOf(QLatin1String("version:"), p);
    if (nVersion >= 0) {
        p = nVersion + 8;
        while (p < n && AText.at(p) == QLatin1Char(' '))
            ++p;
        const qsizetype nStart = p;
        while (p < n && (IsDigit(AText.at(p)) || AText.at(p) == QLatin1Char('.')))
            ++p;
        TryStrToVersion(AText.mid(nStart, p - nStart), VFwVersion);
    }

    VBuild = 0;
    const qsizetype nBuild = AText.indexOf(QLatin1String("ild "), p);
    if (nBuild >= 0) {
        p = nBuild + 4;
        const qsizetype nStart = p;
        while (p < n && !IsLineEnd(AText.at(p)))
            ++p;
        TDateTime dt = 0;
        if (ParseCompileDate(AText.mid(nStart, p - nStart), dt))
            VBuild = dt;
    }
    return true;
}

// ATQA matters only when SAK bit 0x20 is set and 0x02, 0x08 and 0x10 are clear. Examples: SAK 0x08
// gives cMifare1K, 0x18 cMifare4K, 0x09 cMifareMini, 0x00 cMifareUL, and 0x20 with ATQA 0x0344
// cMifareDesfire.
TCardType MifCardTypeBySak(uint16_t AAtqa, uint8_t ASak)
{
    if (ASak & 0x02)
        return TCardType::cCardUndef;
    if (ASak & 0x08) {
        if (ASak & 0x10)
            return (ASak & 0x01) ? TCardType::cMifare2K
                                 : ((ASak & 0x20) ? TCardType::cSMXMifare4K : TCardType::cMifare4K);
        return (ASak & 0x01) ? TCardType::cMifareMini
                             : ((ASak & 0x20) ? TCardType::cSMXMifare1K : TCardType::cMifare1K);
    }
    if (ASak & 0x10)
        return (ASak & 0x01) ? TCardType::cMifarePlus4K : TCardType::cMifarePlus2K;
    if (!(ASak & 0x20))
        return TCardType::cMifareUL;
    switch (AAtqa) {
    case 0x0002:
    case 0x0042:
        return TCardType::cMifarePlus4K;
    case 0x0004:
    case 0x0044:
        return TCardType::cMifarePlus2K;
    case 0x0344:
        return TCardType::cMifareDesfire;
    default:
        return TCardType::cMifarePlus;
    }
}

// Checks kind, brackets and digits before it touches an output, then fills a local number by kind
// and copies it out last. A kind that needs a printed number fails without it, and by then
// VCardType has been set.
bool ParseRdCardText(const QByteArray& ALine, TRdModel AModel, uint32_t AFwVersion, bool AZi100Mod,
                     TCardType& VCardType, TCardNum& VCardNum)
{
    const qsizetype nZero = ALine.indexOf('\0');
    const QByteArray sLine = nZero < 0 ? ALine : ALine.left(nZero);
    const qsizetype nOpen = sLine.indexOf('[');
    if (nOpen < 0)
        return false;
    const QByteArray sKind = sLine.left(nOpen).toLower();
    int nKind = -1;
    for (int i = 0; i < int(std::size(CardKinds)); ++i)
        if (sKind == CardKinds[i])
            nKind = i;
    if (nKind < 0)
        return false;
    const qsizetype nClose = sLine.indexOf(']', nOpen + 1);
    if (nClose < 0)
        return false;
    const QByteArray sHex = sLine.mid(nOpen + 1, nClose - nOpen - 1);
    uint64_t H = 0;
    if (!TryHexToUInt64(sHex, H))
        return false;
    // Counts whole bytes. With an odd number of digits the first one stays in H but is not
    // counted, so "123" gives n = 1.
    const int n = int(sHex.size() / 2);
    TCardFields f;
    ReadCardFields(sLine.mid(nClose + 1), f);

    TCardNum num;
    num.Clear();
    switch (TCardKind(nKind)) {
    case TCardKind::Came433:
        VCardType = TCardType::cCame433;
        if (f.nSeries == -1 || f.nNumber == -1)
            return false;
        num.SetEmMarine(uint8_t(f.nSeries), uint16_t(f.nNumber));
        break;
    case TCardKind::Cod433:
    case TCardKind::Cod433Fix: {
        VCardType = TCardKind(nKind) == TCardKind::Cod433 ? TCardType::cCod433 : TCardType::cCod433Fix;
        // Unlike cCame433, a missing series or number does not fail here: 255 and 65535 stand in
        // for them.
        num.SetEmMarine(uint8_t(f.nSeries == -1 ? 255 : f.nSeries), uint16_t(f.nNumber == -1 ? 65535 : f.nNumber));
        num.nLen = 4;
        // With four bytes the low half comes from the high half of byte 1: for 12345678, byte 0 is
        // 0x78 and byte 1 is 0x56, which gives 0x75. With another length byte 0 is taken as it is.
        num.aUID[3] = n == 4 ? uint8_t((ByteOf(H, 0) & 0xF0) | ((H >> 12) & 0x0F)) : ByteOf(H, 0);
        // True when exactly one of the two holds: a reader that exchanges the codes itself enters
        // while AZi100Mod is off, another reader while it is on.
        if (ReaderExchangesButtons(AModel, AFwVersion) != AZi100Mod) {
            const uint32_t w = num.aUID[2] + 256u * num.aUID[3];
            num.aUID[2] = uint8_t(((w >> 4) & 0xF0) | (w & 0x0F));
            num.aUID[3] = uint8_t(((w >> 8) & 0xF0) | (w >> 4));
        }
        break;
    }
    case TCardKind::Dallas: {
        VCardType = TCardType::cDallas;
        uint8_t aBytes[8];
        for (int i = 0; i < 8; ++i)
            aBytes[i] = ByteOf(H, i);
        // With all 8 bytes and a fitting CRC, the family code (low byte) and CRC (top byte) are cut off.
        num.SetUID(n == 8 && Crc8Dallas(aBytes) == aBytes[7] ? aBytes + 1 : aBytes, 6);
        break;
    }
    case TCardKind::EmMarine:
        VCardType = TCardType::cEmMarine;
        if (f.nSeries == -1 || f.nNumber == -1)
            return false;
        num.SetEmMarine(uint8_t(f.nSeries), uint16_t(f.nNumber));
        // The bracket bytes follow the series and number, lowest first. A single byte fills index
        // 3 only, yet the length becomes 5 in both cases.
        if (n > 0) {
            num.aUID[3] = ByteOf(H, 0);
            if (n > 1)
                num.aUID[4] = ByteOf(H, 1);
            num.nLen = 5;
        }
        break;
    case TCardKind::HID: {
        VCardType = TCardType::cHID;
        if (f.nNumber == -1)
            return false;
        num.aUID[0] = uint8_t(f.nNumber);
        num.aUID[1] = uint8_t(f.nNumber >> 8);
        if (AModel == TRdModel::rmQ5Usb && GetVersionMajor(AFwVersion) == 106) {
            for (int i = 0; i < n; ++i)
                num.aUID[2 + i] = ByteOf(H, n - 1 - i);
        } else {
            for (int i = 0; i < std::min(n, 4); ++i)
                num.aUID[2 + i] = ByteOf(H, i);
        }
        num.nLen = 6;
        break;
    }
    case TCardKind::ICode: {
        VCardType = TCardType::cICode;
        uint8_t aBytes[8];
        for (int i = 0; i < n; ++i)
            aBytes[i] = ByteOf(H, i);
        num.SetUID(aBytes, n);
        break;
    }
    case TCardKind::Mifare: {
        // A subtype word such as "4k" outranks the SAK. Without a "(x,x)" field both values are
        // still -1, so the SAK becomes 0xFF and its bit 0x02 gives cCardUndef.
        VCardType = f.nSubtype >= 0 ? MifSubtypes[f.nSubtype].nType
                                    : MifCardTypeBySak(uint16_t(f.nAtqa), uint8_t(f.nSak));
        // Readers print a UID most significant byte first; all but one model send a long UID's last
        // three bytes ahead of its first four.
        int k = 0;
        // Seven bytes printed as 11223344556677 are stored here as 55 66 77 11 22 33 44; the else
        // branch keeps the printed order.
        if (AModel != TRdModel::rmQ5UsbMFI && n > 4) {
            for (int i = n - 5; i >= 0; --i)
                num.aUID[k++] = ByteOf(H, i);
            for (int i = n - 1; i >= n - 4; --i)
                num.aUID[k++] = ByteOf(H, i);
        } else {
            for (int i = n - 1; i >= 0; --i)
                num.aUID[k++] = ByteOf(H, i);
        }
        num.nLen = uint8_t(n);
        break;
    }
    }
    VCardNum = num;
    return true;
}

// With packet id 1, command 0x10 and no data the frame is 02 01 06 10 19 00, the sum being 0x0019.
// Data is cut to 249 bytes. AData must not point into VFrame, which is resized before the copy.
void EncodeMifFrame(uint8_t APacketId, uint8_t ACommand, const uint8_t* AData, int32_t ACount, QByteArray& VFrame)
{
    // The length byte caps a frame at 255 bytes.
    const int32_t nCount = std::clamp(ACount, 0, 255 - MifMinSize);
    const int32_t L = nCount + MifMinSize;
    VFrame.resize(L);
    uint8_t* p = reinterpret_cast<uint8_t*>(VFrame.data());
    p[0] = Stx;
    p[1] = APacketId;
    p[2] = uint8_t(L);
    p[3] = ACommand;
    if (nCount > 0)
        std::memcpy(p + MifHeadSize, AData, size_t(nCount));
    uint16_t sum = 0;
    SumMif(p, L - 2, sum);
    p[L - 2] = uint8_t(sum);
    p[L - 1] = uint8_t(sum >> 8);
}

TFrameStatus DecodeMifFrame(const uint8_t* AData, int32_t ACount, uint8_t& VPacketId, uint8_t& VStatus,
                            QByteArray& VData)
{
    VData.resize(0);
    // A wrong first byte is reported at once, without waiting for more; no bytes at all count as
    // an incomplete frame.
    if (AData == nullptr || ACount < MifMinSize)
        return ACount > 0 && AData != nullptr && AData[0] != Stx ? TFrameStatus::frMalformed : TFrameStatus::frNeedMore;
    if (AData[0] != Stx)
        return TFrameStatus::frMalformed;
    const int32_t L = AData[2];
    // Only the announced bytes may be read: a frame still arriving must not be summed past its end.
    if (L > ACount)
        return TFrameStatus::frNeedMore;
    if (L < ACount)
        return TFrameStatus::frMalformed;
    // Past both length tests L equals ACount and is at least 6, so the two sum bytes at L - 2 and
    // L - 1 exist.
    if (AData[3] != MifFieldReset) {
        uint16_t sum = 0;
        SumMif(AData, L - 2, sum);
        if (sum != uint16_t(AData[L - 2] | (AData[L - 1] << 8)))
            return TFrameStatus::frBadChecksum;
    }
    VPacketId = AData[1];
    if (L > MifMinSize)
        VStatus = AData[MifHeadSize];
    // The data lies between the status and the sum: a reply of 10 bytes holds 10 - 6 - 1 = 3 of
    // them.
    if (L > MifMinSize + 1)
        VData.append(reinterpret_cast<const char*>(AData + MifHeadSize + 1), L - MifMinSize - 1);
    return TFrameStatus::frOk;
}

// Appends, so EncodeRf73Frame can chain its parts, and leaves 0xC0 free to serve as the end mark
// alone. AData must not point into VOut, since resizing may move the buffer.
void Rf73Escape(const uint8_t* AData, int32_t ACount, QByteArray& VOut)
{
    if (ACount <= 0)
        return;
    const qsizetype nStart = VOut.size();
    // Room for the worst case, with every byte escaped; the last resize trims it. 12 C0 DB becomes
    // 12 DB 01 DB DD, 5 of the 6 bytes reserved.
    VOut.resize(nStart + 2 * qsizetype(ACount));
    char* out = VOut.data() + nStart;
    qsizetype n = 0;
    for (int32_t i = 0; i < ACount; ++i) {
        const uint8_t b = AData[i];
        if (b == Rf73End || b == Rf73Esc) {
            out[n++] = char(Rf73Esc);
            out[n++] = char(b == Rf73End ? Rf73EscEnd : Rf73EscEsc);
        } else {
            out[n++] = char(b);
        }
    }
    VOut.resize(nStart + n);
}

void Rf73Unescape(const uint8_t* AData, int32_t ACount, QByteArray& VOut)
{
    if (ACount <= 0)
        return;
    const qsizetype nStart = VOut.size();
    VOut.resize(nStart + qsizetype(ACount));
    char* out = VOut.data() + nStart;
    qsizetype n = 0;
    for (int32_t i = 0; i < ACount; ++i) {
        const uint8_t b = AData[i];
        if (b != Rf73Esc) {
            out[n++] = char(b);
            continue;
        }
        // Steps onto the byte after the escape, so that it is consumed even when it matches
        // neither code.
        if (++i >= ACount)
            break;
        if (AData[i] == Rf73EscEnd)
            out[n++] = char(Rf73End);
        else if (AData[i] == Rf73EscEsc)
            out[n++] = char(Rf73Esc);
    }
    VOut.resize(nStart + n);
}

void EncodeRf73Frame(uint8_t ACommand, const uint8_t* AData, int32_t ACount, QByteArray& VFrame)
{
    VFrame.resize(0);
    uint8_t sum = ACommand;
    for (int32_t i = 0; i < ACount; ++i)
        sum = uint8_t(sum + AData[i]);
    // Makes the plain bytes sum to 0 modulo 256: command 0x10 with data 0x20 gives 0x30 and a
    // check byte of 0xD0.
    const uint8_t check = uint8_t(-sum);
    Rf73Escape(&ACommand, 1, VFrame);
    Rf73Escape(AData, ACount, VFrame);
    Rf73Escape(&check, 1, VFrame);
    VFrame.append(char(Rf73End));
}

TFrameStatus DecodeRf73Frame(const uint8_t* AData, int32_t ACount, uint8_t& VCommand, bool& VAck, QByteArray& VData)
{
    VData.resize(0);
    // Completeness is judged by the last byte alone, which works because an escaped frame has no
    // 0xC0 inside it.
    if (AData == nullptr || ACount <= 0 || AData[ACount - 1] != Rf73End)
        return TFrameStatus::frNeedMore;
    // The shortest reply is command, acknowledge byte, check byte and 0xC0: 10 AA 46 C0 sums to
    // 0x100 before the end mark and decodes to command 0x10 with no data.
    if (ACount < 4)
        return TFrameStatus::frMalformed;
    uint8_t sum = 0;
    for (int32_t i = 0; i < ACount - 1; ++i)
        sum = uint8_t(sum + AData[i]);
    if (sum != 0)
        return TFrameStatus::frBadChecksum;
    // Command, acknowledge byte, data and check byte, each possibly escaped.
    Rf73Unescape(AData, ACount - 1, VData);
    // Escapes shrink the data, so fewer than the three bytes needed below can remain although the
    // raw length passed.
    if (VData.size() < 3) {
        VData.clear();
        return TFrameStatus::frMalformed;
    }
    VCommand = uint8_t(VData.at(0));
    VAck = uint8_t(VData.at(1)) == Rf73Ack;
    VData.chop(1);
    VData.remove(0, 2);
    return TFrameStatus::frOk;
}
