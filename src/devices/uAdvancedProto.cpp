/*
 * Builds request lines for converters that use the advanced text-line protocol and decodes the
 * lines that come back. The request methods choose a channel, a command and parameters and pass
 * them through _BuildCmd to _EncodePack, which fills m_rOutData. GrabPack cuts the received bytes
 * into lines, has them decoded and leaves packet id, command, parameters, body and error in member
 * fields. The decode methods and ReplyToCtr work from those fields, so they have to run before
 * another GrabPack replaces them. An answer is matched to its request by the packet id that
 * _BuildCmd raises.
 */
#include "uAdvancedProto.h"

#include "foundation/uAppTypes.h"
#include "foundation/uFormat.h"
#include "uProtoLog.h"

namespace {

constexpr uint8_t LineEnd = 0x0D;
constexpr uint8_t LineFeed = 0x0A;
// Bit 7 is set here, so the XOR lifts a seven-bit value to 0x80 or above, and the same XOR brings
// it back.
constexpr uint8_t PackXor = 0xCA;
constexpr const char* Source = "Adv";

// Tells how many of the eight head bytes are header in a request; _EncodePack puts the first data
// bytes into the others. With 4, data starts where the command byte would stand.
int32_t SendHeaderSize(uint8_t AChannel, uint8_t ACmd)
{
    if (AChannel == AdvChannel::Converter)
        return 4;
    // Six bytes keep only the low parameter byte in the header; data takes the place of the two
    // upper ones.
    if (AChannel == AdvChannel::Controller && ACmd <= 7)
        return 6;
    return 8;
}

// Replies have their own sizes: six bytes where a converter request has four, and eight for the
// other channels whatever the command is.
int32_t ReceiveHeaderSize(uint8_t AChannel)
{
    return AChannel == AdvChannel::Converter ? 6 : 8;
}

} // namespace

// Turns four bytes into five characters: the low seven bits of each byte, preceded by a character
// that collects the four top bits. For 8D 31 32 33 the lead is 8, so the output is C2 C7 31 32 33.
void TAdvancedProto::PackGroupToCvt(const uint8_t* ABytes, uint8_t* VChars)
{
    uint8_t lead = 0;
    for (int i = 0; i < 4; ++i) {
        if (ABytes[i] & 0x80)
            lead |= uint8_t(8 >> i);
        uint8_t c = ABytes[i] & 0x7F;
        // Values below 0x30 include CR, LF and the numeric channel bytes, so they are moved above
        // 0x7F. The result is either 0x30 to 0x7F or has bit 7 set, which is how the receiving
        // side tells the two cases apart.
        VChars[1 + i] = c < 0x30 ? uint8_t(c ^ PackXor) : c;
    }
    VChars[0] = uint8_t(lead ^ PackXor);
}

void TAdvancedProto::UnpackGroupFromCvt(const uint8_t* AChars, uint8_t* VBytes)
{
    // The lead stands last here and its bit i belongs to byte i, the reverse of PackGroupToCvt, so
    // the two functions do not undo each other.
    const uint8_t lead = uint8_t(AChars[4] ^ PackXor);
    for (int i = 0; i < 4; ++i) {
        uint8_t b = AChars[i] > 0x7F ? uint8_t(AChars[i] ^ PackXor) : AChars[i];
        if (lead & (1 << i))
            b |= 0x80;
        VBytes[i] = b;
    }
}

void TAdvancedProto::_BuildCmd(uint8_t AChannel, uint8_t ACmd, uint32_t AParams, const uint8_t* AData, int32_t ACount)
{
    // The id is one byte and wraps from 255 to 0. GrabPack compares replies with this value, so it
    // must be raised before the packet is encoded.
    ++m_nOutPackId;
    _EncodePack(m_nSelector, m_nOutPackId, AChannel, ACmd, AParams, AData, ACount);
}

// Writes one complete line into m_rOutData, replacing what was there. The length travels in one
// byte, so header and data together must stay within 255. AData may be null when ACount is 0.
void TAdvancedProto::_EncodePack(uint8_t ASelector, uint8_t APacketId, uint8_t AChannel, uint8_t ACmd,
                                 uint32_t AParams, const uint8_t* AData, int32_t ACount)
{
    const int32_t nHeader = SendHeaderSize(AChannel, ACmd);
    uint8_t head[8] = {0,
                       uint8_t(nHeader + ACount),
                       ASelector,
                       APacketId,
                       ACmd,
                       uint8_t(AParams),
                       uint8_t(AParams >> 8),
                       uint8_t(AParams >> 16)};
    // Data first fills the head bytes that the header leaves free. A controller command 5 with
    // three data bytes has a six-byte header, so two bytes go into the head and one remains for a
    // group of its own.
    const int32_t nInHead = std::min<int32_t>(ACount, 8 - nHeader);
    for (int32_t i = 0; i < nInHead; ++i)
        head[nHeader + i] = AData[i];
    const uint8_t* rest = AData + nInHead;
    const int32_t nRest = ACount - nInHead;
    uint8_t sum = 0;
    // The sum starts at index 1 because byte 0 is the checksum itself, and it runs over all eight
    // head bytes, including those that hold data.
    for (int i = 1; i < 8; ++i)
        sum = uint8_t(sum + head[i]);
    for (int32_t i = 0; i < nRest; ++i)
        sum = uint8_t(sum + rest[i]);
    // Makes head and remaining data add up to 0 modulo 256. Replies follow another rule:
    // DecodeCvtPack expects 0xFF.
    head[0] = uint8_t(0 - sum);

    if (ProtoLog::TrafficWanted()) {
        QString sHead = Format(QStringLiteral("< (%d) %.2X "), {nHeader + nRest + 1, AChannel});
        for (int32_t i = 0; i < nHeader; ++i)
            sHead += Format(QStringLiteral("%.2X"), {head[i]});
        ProtoLog::Traffic(Source, sHead + QLatin1Char(' '), rest, nRest);
    }

    // The eight-byte head always goes out whole, then the data that did not fit into it.
    const int32_t nGroups = 2 + (nRest + 3) / 4;
    // One channel byte, five characters for each group and the line end. With one byte beyond the
    // head there are three groups, which gives 3 * 5 + 2 = 17.
    m_rOutData.SetSize(nGroups * 5 + 2);
    uint8_t* out = m_rOutData.Data();
    out[0] = AChannel;
    PackGroupToCvt(head, out + 1);
    PackGroupToCvt(head + 4, out + 6);
    int32_t pos = 11;
    for (int32_t i = 0; i < nRest; i += 4) {
        // A short last group is padded with zeros. They are not counted in the length byte and,
        // being zero, would not change the checksum.
        uint8_t group[4] = {0, 0, 0, 0};
        for (int32_t j = 0; j < 4 && i + j < nRest; ++j)
            group[j] = rest[i + j];
        PackGroupToCvt(group, out + pos);
        pos += 5;
    }
    out[pos] = LineEnd;
}

// Checks and unpacks one line. The output header fields are filled once the length is plausible,
// but VBody is written only after the checksum has matched, so on failure the caller's old body is
// still in place.
HRESULT TAdvancedProto::DecodeCvtPack(const uint8_t* AData, int32_t ACount, uint8_t& VPacketId, uint8_t& VSelector,
                                      uint8_t& VCmd, uint32_t& VParams, TByteBuffer& VBody)
{
    if (ACount < 9)
        return ZR_E_BADANSWER;
    const uint8_t channel = AData[0];
    const uint8_t* chars = AData + 1;
    int32_t nChars = ACount - 1;
    if (chars[nChars - 1] == LineEnd) {
        --nChars;
        if (nChars < 8)
            return ZR_E_BADANSWER;
    }
    // Characters that do not make up a full group of five are ignored.
    const int32_t nGroups = nChars / 5;
    m_rTempBuf.SetSize(nGroups * 4);
    uint8_t* b = m_rTempBuf.Data();
    for (int32_t g = 0; g < nGroups; ++g)
        UnpackGroupFromCvt(chars + g * 5, b + g * 4);
    const int32_t nLen = nGroups * 4;
    if (nLen < 8)
        return ZR_E_BADANSWER;
    // The length counts header and body without the padding of the last group. For a controller
    // reply with one body byte, three groups give 12 bytes, L is 9 and the body is the single byte
    // at index 8.
    const int32_t L = b[1];
    const int32_t nHeader = ReceiveHeaderSize(channel);
    // A length that does not cover the header is as bad as one past the data.
    if (L > nLen || L < nHeader)
        return ZR_E_BADANSWER;
    // The header is taken before the sum is checked, so a damaged reply still pairs with its request.
    VSelector = b[2];
    VPacketId = b[3];
    VCmd = b[4];
    // Reading up to b[7] is covered by the nLen check above. With the six-byte converter header,
    // b[6] and b[7] are also the first two bytes of the body.
    VParams = uint32_t(b[5]) | (uint32_t(b[6]) << 8) | (uint32_t(b[7]) << 16);
    uint8_t sum = 0;
    for (int32_t i = 0; i < L; ++i)
        sum = uint8_t(sum + b[i]);
    if (sum != 0xFF) {
        ProtoLog::Error(Source, Format(QStringLiteral("Bad CS (%.2X <> 0xff)."), {sum}));
        return ZR_E_BADANSWER;
    }
    VBody.SetData(b + nHeader, L - nHeader);
    if (ProtoLog::TrafficWanted())
        ProtoLog::Traffic(Source, Format(QStringLiteral("> (%d) %.2X "), {nLen + 1, channel}), b, nLen);
    return S_OK;
}

// Only the two letters after the channel byte are looked at; a text that is too short or has other
// letters gives the general converter error.
HRESULT TAdvancedProto::DecodeErrorPack(const uint8_t* AData, int32_t ACount)
{
    if (ACount >= 2 && AData[0] == 'H') {
        if (AData[1] == 'C')
            return ZR_E_CTRNOTFOUND;
        if (AData[1] == 'J')
            return ZR_E_CVTUNSUPPORTED;
    }
    return ZR_E_CVTERROR;
}

// Takes at most one packet out of VData and returns whether there was one; its own error, if any,
// is in m_nCvtError. With AResponse set, lines with another packet id are dropped until the one
// for the current request turns up.
bool TAdvancedProto::GrabPack(TByteBuffer& VData, bool AResponse)
{
    int32_t s = 0;
    bool bResult = false;
    for (;;) {
        const int32_t end = VData.Pos(LineEnd, s);
        if (end < 0)
            break;
        int32_t from = s;
        // The line counts as consumed from here on, whatever becomes of it.
        s = end + 1;
        if (from < end && VData[from] == LineFeed)
            ++from;
        if (from == end)
            break; // an empty line ends this grab; the next call goes on after it
        const uint8_t* line = VData.Data() + from;
        const int32_t nLine = end - from;
        m_nInChannel = line[0];
        if (m_nInChannel == AdvChannel::Error) {
            m_rInBody.Clear();
            // An error report is taken as the answer to the current request by giving it that
            // request's id; text lines and unknown channels are treated alike.
            m_nInPackId = m_nOutPackId;
            m_nCvtError = DecodeErrorPack(line + 1, nLine - 1);
        } else if (m_nInChannel >= AdvChannel::Converter && m_nInChannel <= AdvChannel::CtrList) {
            uint8_t selector = 0;
            m_nCvtError = DecodeCvtPack(line, nLine, m_nInPackId, selector, m_nInCmd, m_nInParams, m_rInBody);
            // A damaged packet still answers its request; its body must not be the previous reply's.
            if (m_nCvtError != S_OK)
                m_rInBody.Clear();
            // On the controller and list channels bit 7 of the parameters reports a missing
            // controller, though the packet itself was sound.
            if (m_nCvtError == S_OK && m_nInChannel >= AdvChannel::Controller && (m_nInParams & 0x80))
                m_nCvtError = ZR_E_CTRNOTFOUND;
        } else if (m_nInChannel == AdvChannel::Text) {
            m_rInBody.SetData(line + 1, nLine - 1);
            m_nInPackId = m_nOutPackId;
            m_nCvtError = S_OK;
        } else {
            m_rInBody.Clear();
            m_nInPackId = m_nOutPackId;
            m_nCvtError = S_OK;
        }
        if (!AResponse || m_nInPackId == m_nOutPackId) {
            bResult = true;
            break;
        }
    }
    // Removes only the lines that were consumed. An unfinished line stays in the buffer, to be
    // completed by bytes that arrive later.
    VData.RemoveLeft(s);
    return bResult;
}

void TAdvancedProto::GetCtrs()
{
    // Shares its command with GetCtrInfo; address 0 in the parameters is what asks for the list.
    _BuildCmd(AdvChannel::CtrList, 0, 0, nullptr, 0);
}

void TAdvancedProto::GetCtrInfo(uint8_t AAddress, bool)
{
    _BuildCmd(AdvChannel::CtrList, 0, AAddress, nullptr, 0);
}

void TAdvancedProto::GetCtrInfoByTivrelAddr(uint16_t ATivrelAddr, bool)
{
    const uint8_t data = 0;
    // The 16-bit address goes into the two upper parameter bytes and leaves the bus address byte
    // 0. Address 0x1234 becomes 0x123400, sent as 00 34 12.
    _BuildCmd(AdvChannel::Controller, 253, uint32_t(ATivrelAddr) << 8, &data, 1);
}

void TAdvancedProto::GetCtrLine(uint16_t ATivrelAddr, bool, uint8_t ALineN)
{
    _BuildCmd(AdvChannel::Controller, 253, uint32_t(ATivrelAddr) << 8, &ALineN, 1);
}

bool TAdvancedProto::DecodeCtrLine(QString& VLine, TCvtModel ACvtModel)
{
    // The first body byte is not part of the text. A body of one byte or none gives an empty line.
    VLine = m_rInBody.Size() > 1 ? m_rInBody.ToString(1, m_rInBody.Size() - 1) : QString();
    if (ACvtModel == TCvtModel::CvtModelQ814IP) {
        VLine.chop(1);
    } else {
        while (VLine.endsWith(QChar(0)))
            VLine.chop(1);
    }
    return true;
}

void TAdvancedProto::SetCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool, uint8_t ANewAddress)
{
    // The same command sets or checks an address: with a second data byte it carries the new
    // address, without it CheckCtrAddressByTivrelAddr only asks.
    const uint8_t data[2] = {0x01, ANewAddress};
    _BuildCmd(AdvChannel::Controller, 240, uint32_t(ATivrelAddr) << 8, data, 2);
}

void TAdvancedProto::CheckCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool)
{
    const uint8_t data = 0x01;
    _BuildCmd(AdvChannel::Controller, 240, uint32_t(ATivrelAddr) << 8, &data, 1);
}

void TAdvancedProto::CtrCmd(uint8_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
{
    _BuildCmd(AdvChannel::Controller, ACmd, AAddress, AData, ACount);
}

void TAdvancedProto::CtrCmdByTivrelAddr(uint16_t ATivrelAddr, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
{
    _BuildCmd(AdvChannel::Controller, ACmd, uint32_t(ATivrelAddr) << 8, AData, ACount);
}

void TAdvancedProto::ReplyToCtr(const uint8_t* AData, int32_t ACount)
{
    // Echoes id, command and parameters of the packet that GrabPack took last, and leaves
    // m_nOutPackId alone, so a pending request can still be matched.
    _EncodePack(m_nSelector, m_nInPackId, AdvChannel::Controller, m_nInCmd, m_nInParams, AData, ACount);
}

bool TAdvancedProto::DecodeGetCtrs(TCtrBits& VCtrBits) const
{
    // Thirteen bytes hold 104 bits, for addresses 0 to 103. Address 10, for example, is bit 2 of
    // byte 1.
    if (m_rInBody.Size() < 13)
        return false;
    for (int i = 0; i < 13; ++i)
        VCtrBits[size_t(i)] = m_rInBody[i];
    return true;
}

// Reads as much as the body's length allows: 8 bytes are required, 12 bring the mode flags, 14 the
// pass point type and 15 the upper part of a long serial number. On false the outputs are
// untouched.
bool TAdvancedProto::DecodeCtrInfo(uint8_t& VModelCode, uint32_t& VSn, uint16_t& VFwVersion, uint32_t& VBankSize,
                                   TPassPointType& VPPT, TCtrFlags& VInitCtrFlags, TCtrFlags& VCtrFlags,
                                   uint16_t& VWrEvAddr, uint16_t& VRdEvAddr) const
{
    const int32_t n = m_rInBody.Size();
    if (n < 8)
        return false;
    const auto b = [this](int32_t i) { return m_rInBody[i]; };
    const auto at = [&](int32_t i) -> uint8_t { return i < n ? b(i) : 0; };
    VModelCode = b(0);
    VSn = (m_nInParams >> 8) & 0xFFFF;
    // The low two bits choose the size: 0 gives 2 * 8192 = 16384 and 3 gives 16 * 8192 = 131072.
    VBankSize = (uint32_t(1) << ((b(1) & 3) + 1)) * 8192;
    VFwVersion = uint16_t(b(2) | (b(3) << 8));
    VCtrFlags.Clear();
    if (b(1) & 0x08)
        VCtrFlags.Include(TCtrFlag::ctrfWiegand);
    if ((b(1) & 0x40) || VModelCode == 0x2F)
        VCtrFlags.Include(TCtrFlag::ctrfTwoBanks);
    if (SupportCtrOldEmergOpen(VModelCode, VFwVersion))
        VCtrFlags.Include(TCtrFlag::ctrfOldEmergOpen);
    if (SupportCtrConfig(VModelCode))
        VCtrFlags.Include(TCtrFlag::ctrfConfig);
    if (SupportCtrElectro(VModelCode, VFwVersion))
        VCtrFlags.Include(TCtrFlag::ctrfElectro);
    // Flags that only a longer body can report are left out here, so the caller can tell an
    // unknown flag from one that is off.
    VInitCtrFlags = TCtrFlags{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfWiegand, TCtrFlag::ctrfElectro,
                              TCtrFlag::ctrfOldEmergOpen, TCtrFlag::ctrfConfig};
    // The event pointers are bytes 5-6 and 7-8: a body of exactly eight bytes lacks the last one.
    VWrEvAddr = uint16_t((b(5) << 8) | b(6));
    VRdEvAddr = uint16_t((b(7) << 8) | at(8));
    VPPT = TPassPointType::pptDoor;
    if (n >= 12) {
        const TCtrFlag byBit[8] = {TCtrFlag::ctrfJoin,     TCtrFlag::ctrfX2,       TCtrFlag::ctrfModes,
                                   TCtrFlag::ctrfDualZone, TCtrFlag::ctrfDualCard, TCtrFlag::ctrfExtAsk,
                                   TCtrFlag::ctrfAPB,      TCtrFlag::ctrfBigTime};
        for (int i = 0; i < 8; ++i) {
            VInitCtrFlags.Include(byBit[i]);
            if (b(10) & (1 << i))
                VCtrFlags.Include(byBit[i]);
        }
    }
    if (n >= 14) {
        VPPT = GetCtrPassPointFromCode(b(12));
        if ((b(11) & 0x08) && SupportLongSn(VModelCode) && n >= 15)
            VSn += uint32_t(b(13)) * 65536 + uint32_t(VModelCode) * 1000000;
    }
    return true;
}
