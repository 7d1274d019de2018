/*
 * Turns controller commands into byte-stuffed frames and finds, checks and takes apart the replies
 * in a receive buffer. The command methods go through _BuildCmd, which notes the address and
 * command as m_nOutPackId and calls the virtual _EncodePack, so both frame families share the same
 * commands. On the way back GrabPack cuts out a frame, DecodeFrame unstuffs and checks it, and
 * ReadReply fills the reply fields that the Decode methods read. Those fields hold the latest
 * decoded frame, so they must be used before the next GrabPack.
 */
#include "uPortanProto.h"

#include "foundation/uFormat.h"
#include "uProtoLog.h"

namespace {

constexpr uint8_t PortanStart = 0xFA;
constexpr uint8_t PortanEnd = 0xF5;
constexpr uint8_t PortanEsc = 0xFF;
constexpr uint8_t KorvoEnd = 0xC0;
constexpr uint8_t KorvoEsc = 0xDB;
constexpr uint8_t NackPrefix = 0x55;
constexpr uint8_t NackCode = 0xAA;

bool HasTwoByteAddress(uint8_t AType)
{
    return AType >= 0x20;
}

// The lock type replaces the given type altogether. It is 0x30, so the address still takes two
// bytes, as with the ByTivrel and AddressByTivrel types passed here.
uint8_t ELockOr(bool AELock, uint8_t AType)
{
    return AELock ? PortanType::ELock : AType;
}

} // namespace

void TPortanProto::_BuildCmd(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
{
    // Laid out like m_nInPackId in ReadReply, so that GrabPack can match a reply by one
    // comparison: address 0xFF05 with command 0xFD gives 0xFF0500FD.
    m_nOutPackId = (uint32_t(AAddress) << 16) | ACmd;
    _EncodePack(AType, AAddress, ACmd, AData, ACount);
}

void TPortanProto::LogRequest(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData,
                              int32_t ACount) const
{
    // Tested first so that no text is formatted when traffic is not logged. The data is logged as
    // passed in, before stuffing.
    if (ProtoLog::TrafficWanted())
        ProtoLog::Traffic(SourceName(),
                          Format(QStringLiteral("< %.2X #%u %.2X (%d) "), {AType, AAddress, ACmd, ACount}), AData,
                          ACount);
}

// Example: type 0x20, address 0xFF05, command 0xFD and one data byte 0 give FA 20 05 FF 03 FD 00
// 02 F5. The address byte FF is stuffed as FF 03, and the check byte is FF ^ FD ^ 00 = 02; the
// type and the low address byte do not enter it.
void TPortanProto::_EncodePack(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
{
    // Worst case: type, two address bytes, command, check and data all doubled by stuffing, plus
    // the start and end bytes, which are not stuffed. The size is cut to the bytes written at the
    // end.
    m_rOutData.SetSize((ACount + 5) * 2 + 2);
    uint8_t* out = m_rOutData.Data();
    int32_t n = 0;
    auto put = [&](uint8_t b) {
        if (b == PortanStart || b == PortanEnd || b == PortanEsc) {
            out[n++] = PortanEsc;
            out[n++] = b == PortanStart ? 0x01 : (b == PortanEnd ? 0x02 : 0x03);
        } else {
            out[n++] = b;
        }
    };
    out[n++] = PortanStart;
    put(AType);
    put(static_cast<uint8_t>(AAddress));
    uint8_t check = 0;
    if (HasTwoByteAddress(AType)) {
        put(static_cast<uint8_t>(AAddress >> 8));
        check ^= static_cast<uint8_t>(AAddress >> 8);
    }
    put(ACmd);
    check ^= ACmd;
    for (int32_t i = 0; i < ACount; ++i) {
        put(AData[i]);
        check ^= AData[i];
    }
    put(check);
    out[n++] = PortanEnd;
    m_rOutData.SetSize(n);
    LogRequest(AType, AAddress, ACmd, AData, ACount);
}

// A refusal still returns frOk: it shows in m_nCvtError, which CheckNack tests. For example 20 05
// FF 55 AA FD reads as address 0xFF05, refused, command 0xFD, with an empty body. The position may
// run past the end while the header is read, so each read is guarded and the length is judged
// once, at nHeader.
TFrameStatus TPortanProto::ReadReply(const uint8_t* ARaw, int32_t ACount, uint8_t AType, int32_t ALead)
{
    m_nInRcvr = AType;
    int32_t p = 1; // the address follows the type byte
    uint16_t address = p < ACount ? ARaw[p] : 0;
    ++p;
    if (HasTwoByteAddress(AType)) {
        if (p < ACount)
            address |= uint16_t(ARaw[p]) << 8;
        ++p;
    }
    // Cleared for each reply, or an earlier refusal would stick to this one.
    m_nCvtError = S_OK;
    if (p < ACount && ARaw[p] == NackPrefix) {
        if (p + 1 < ACount && ARaw[p + 1] == NackPrefix) {
            p += 2;
        } else {
            m_nCvtError = ZR_E_CTRNACK;
            const uint8_t code = p + 1 < ACount ? ARaw[p + 1] : 0;
            // Without code reporting the byte after the prefix is skipped unchecked and nothing is
            // logged.
            if (!ReportsNackCode()) {
                p += 2;
            } else {
                ProtoLog::Error(SourceName(), Format(QStringLiteral("Ctr #%u Nack."), {address}));
                if (code == NackCode) {
                    p += 2;
                } else {
                    ProtoLog::Warning(SourceName(),
                                      Format(QStringLiteral("Incorrect Nack code (0x%.2X, not 0xAA)."), {code}));
                    p += 3;
                }
            }
        }
    }
    const int32_t nHeader = p + 1;
    if (nHeader > ACount) {
        ProtoLog::Error(SourceName(), Format(QStringLiteral("Package size is too small (%d/%d)."),
                                             {ACount + ALead, nHeader + ALead}));
        return TFrameStatus::frMalformed;
    }
    m_nInCmd = ARaw[p];
    m_rInBody.SetData(ARaw + nHeader, ACount - nHeader);
    if (ProtoLog::TrafficWanted())
        ProtoLog::Traffic(SourceName(),
                          Format(QStringLiteral("> %.2X #%u %.2X (%d) "), {AType, address, m_nInCmd, m_rInBody.Size()}),
                          m_rInBody.Data(), m_rInBody.Size());
    m_nInPackId = (uint32_t(address) << 16) | m_nInCmd;
    return TFrameStatus::frOk;
}

TFrameStatus TPortanProto::DecodeFrame(const uint8_t* AContent, int32_t ACount)
{
    // Unstuffing never lengthens the content, so ACount bytes are enough. The result goes to a
    // separate buffer and the caller's receive data stays unchanged.
    m_rTempBuf.SetSize(ACount);
    uint8_t* raw = m_rTempBuf.Data();
    int32_t n = 0;
    for (int32_t i = 0; i < ACount; ++i) {
        uint8_t b = AContent[i];
        if (b == PortanEsc) {
            // An escape as the last byte has lost its code, so the frame cannot be restored.
            if (i + 1 >= ACount) {
                ProtoLog::Error(SourceName(), QStringLiteral("Wrong package size."));
                return TFrameStatus::frMalformed;
            }
            const uint8_t code = AContent[++i];
            if (code < 1 || code > 3) {
                ProtoLog::Error(SourceName(), Format(QStringLiteral("Bytestaffing error (%.2X)."), {code}));
                return TFrameStatus::frMalformed;
            }
            b = code == 1 ? PortanStart : (code == 2 ? PortanEnd : PortanEsc);
        }
        raw[n++] = b;
    }
    m_rTempBuf.SetSize(n);
    if (n < 5) {
        ProtoLog::Error(SourceName(), Format(QStringLiteral("Package size is too small (%d < 5)."), {n}));
        return TFrameStatus::frMalformed;
    }
    // The check byte is part of the XOR, so an intact frame gives 0. The two leading bytes are
    // left out.
    uint8_t check = 0;
    for (int32_t i = 2; i < n; ++i)
        check ^= raw[i];
    if (check != 0) {
        ProtoLog::Error(SourceName(), Format(QStringLiteral("Bad CS (%.2X)."), {raw[n - 1]}));
        return TFrameStatus::frBadChecksum;
    }
    // The two leading bytes carry nothing the program reads.
    return ReadReply(raw + 2, n - 2, raw[2], 2);
}

// Tries the frames in order and stops at the first good one; with AResponse its address and
// command must also equal those of the last request. Everything up to the end byte of the last
// frame tried is removed, failed and unmatched frames included. Bytes after it stay, so a frame
// received in part is completed by a later call.
bool TPortanProto::GrabPack(TByteBuffer& VData, bool AResponse)
{
    if (VData.IsEmpty())
        return false;
    int32_t s = 0;
    bool bResult = false;
    for (;;) {
        const int32_t end = VData.Pos(PortanEnd, s);
        if (end < 0)
            break;
        // The last start byte before the end byte begins the frame: a start byte never stands
        // stuffed inside a frame, so one in line noise ahead of it cannot swallow a good reply.
        int32_t start = -1;
        for (int32_t i = end - 1; i >= s; --i)
            if (VData[i] == PortanStart) {
                start = i;
                break;
            }
        // Moved on before the checks, so that each continue below drops this frame and the search
        // goes forward.
        s = end + 1;
        if (start < 0 || end - start - 1 <= 0)
            continue;
        if (DecodeFrame(VData.Data() + start + 1, end - start - 1) != TFrameStatus::frOk)
            continue;
        if (!AResponse || m_nInPackId == m_nOutPackId) {
            bResult = true;
            break;
        }
    }
    VData.RemoveLeft(s);
    return bResult;
}

// The one-byte address travels in the two-byte field with 0xFF as its high byte: address 5 is sent
// as 0xFF05.
void TPortanProto::GetCtrInfo(uint8_t AAddress, bool AELock)
{
    const uint8_t data = 0;
    _BuildCmd(ELockOr(AELock, PortanType::ByTivrel), uint16_t(0xFF00 + AAddress), 0xFD, &data, 1);
}

// The same request as GetCtrLine with line number 0.
void TPortanProto::GetCtrInfoByTivrelAddr(uint16_t ATivrelAddr, bool AELock)
{
    const uint8_t data = 0;
    _BuildCmd(ELockOr(AELock, PortanType::ByTivrel), ATivrelAddr, 0xFD, &data, 1);
}

void TPortanProto::GetCtrLine(uint16_t ATivrelAddr, bool AELock, uint8_t ALineN)
{
    _BuildCmd(ELockOr(AELock, PortanType::ByTivrel), ATivrelAddr, 0xFD, &ALineN, 1);
}

bool TPortanProto::DecodeCtrLine(QString& VLine, TCvtModel)
{
    VLine = m_rInBody.ToString();
    return true;
}

void TPortanProto::SetCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t ANewAddress)
{
    const uint8_t data[2] = {0x01, ANewAddress};
    _BuildCmd(ELockOr(AELock, PortanType::AddressByTivrel), ATivrelAddr, 0xF0, data, 2);
}

// The same command as SetCtrAddressByTivrelAddr but without the new address; only the data length
// tells the two apart.
void TPortanProto::CheckCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock)
{
    const uint8_t data = 0x01;
    _BuildCmd(ELockOr(AELock, PortanType::AddressByTivrel), ATivrelAddr, 0xF0, &data, 1);
}

void TPortanProto::CtrCmd(uint8_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
{
    _BuildCmd(PortanType::CtrByAddress, AAddress, ACmd, AData, ACount);
}

void TPortanProto::CtrCmdByTivrelAddr(uint16_t ATivrelAddr, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
{
    _BuildCmd(PortanType::ByTivrel, ATivrelAddr, ACmd, AData, ACount);
}

// Answers the frame decoded last, taking type, address and command from its reply fields, so one
// must have been decoded and no other since. _BuildCmd then makes that frame's ID the expected
// one.
void TPortanProto::ReplyToCtr(const uint8_t* AData, int32_t ACount)
{
    _BuildCmd(m_nInRcvr, uint16_t(m_nInPackId >> 16), uint8_t(m_nInPackId), AData, ACount);
}

void TPortanProto::ScanRange(uint16_t ABegSn, uint16_t AEndSn, bool AELock)
{
    // Both serial numbers go low byte first: 1000 to 2000 is sent as E8 03 D0 07.
    const uint8_t data[4] = {uint8_t(ABegSn), uint8_t(ABegSn >> 8), uint8_t(AEndSn), uint8_t(AEndSn >> 8)};
    _BuildCmd(ELockOr(AELock, PortanType::ByTivrel), 0, 0xFC, data, 4);
}

void TPortanProto::ScanVoskNetCtrs(uint16_t ASn)
{
    const uint8_t data[4] = {0x00, 0x00, 0x00, 0x01};
    _BuildCmd(PortanType::VoskNet, ASn, 0xFC, data, 4);
}

// Shares type, address and command with ScanVoskNetCtrs, so the reply's ID does not show which of
// the two was asked. The caller must remember it to pick the right decoder.
void TPortanProto::GetVoskNetCtrSn(uint16_t AVoskNetSn, uint8_t ACtrIdx)
{
    const uint8_t data[4] = {ACtrIdx, 0x01, 0x00, 0x00};
    _BuildCmd(PortanType::VoskNet, AVoskNetSn, 0xFC, data, 4);
}

bool TPortanProto::DecodeCtrInfo(uint8_t& VModelCode, uint32_t& VSn, uint16_t& VFwVersion, uint8_t& VLineCount,
                                 bool& VBootMode) const
{
    if (m_rInBody.Size() < 9)
        return false;
    const uint8_t* b = m_rInBody.Data();
    VModelCode = b[1];
    VFwVersion = uint16_t(b[2] | (b[3] << 8));
    // One byte holds two values: 0x8A means 10 lines (the low six bits) and boot mode (the top
    // bit).
    VLineCount = b[4] & 0x3F;
    VBootMode = (b[4] & 0x80) != 0;
    VSn = uint32_t(b[7] | (b[8] << 8));
    return true;
}

bool TPortanProto::DecodeScanVoskNetCtrs(bool& VBusy, uint8_t& VCtrCount) const
{
    if (m_rInBody.Size() < 2)
        return false;
    // Zero means busy. The count is filled in either way.
    VBusy = m_rInBody[0] == 0;
    VCtrCount = m_rInBody[1];
    return true;
}

bool TPortanProto::DecodeGetVoskNetCtrSn(uint16_t& VCtrSn) const
{
    if (m_rInBody.Size() < 2)
        return false;
    VCtrSn = uint16_t(m_rInBody[0] | (m_rInBody[1] << 8));
    return true;
}

// Korvo ----------------------------------------------------------------------------------------

void TKorvoProto::_EncodePack(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
{
    // The speed code fills the upper three bits, and two-byte types are moved down by 16 to fit
    // below it: type 0x20 at speed code 3 becomes 0x70, at 6 it becomes 0xD0. One-byte types are
    // all sent as 1.
    const uint8_t typeByte =
        HasTwoByteAddress(AType) ? uint8_t(AType + m_nEncodeSpeed * 32 - 16) : uint8_t(m_nEncodeSpeed * 32 + 1);
    m_rOutData.SetSize((ACount + 5) * 2 + 1);
    uint8_t* out = m_rOutData.Data();
    int32_t n = 0;
    auto put = [&](uint8_t b) {
        if (b == KorvoEnd || b == KorvoEsc) {
            out[n++] = KorvoEsc;
            out[n++] = b == KorvoEnd ? 0xDC : 0xDD;
        } else {
            out[n++] = b;
        }
    };
    // The check byte stands first in the frame, so the sum is complete before anything is written.
    // With type byte 0x70, address 0xFF05, command 0xFD and data 0 the sum is 0xC6 and the check
    // byte 0x3A, giving 3A 70 05 FF FD 00 C0.
    uint8_t sum = uint8_t(0x55 + typeByte + uint8_t(AAddress) + ACmd);
    if (HasTwoByteAddress(AType))
        sum = uint8_t(sum + uint8_t(AAddress >> 8));
    for (int32_t i = 0; i < ACount; ++i)
        sum = uint8_t(sum + AData[i]);
    put(uint8_t(0 - sum));
    put(typeByte);
    put(uint8_t(AAddress));
    if (HasTwoByteAddress(AType))
        put(uint8_t(AAddress >> 8));
    put(ACmd);
    for (int32_t i = 0; i < ACount; ++i)
        put(AData[i]);
    out[n++] = KorvoEnd;
    m_rOutData.SetSize(n);
    LogRequest(AType, AAddress, ACmd, AData, ACount);
}

TFrameStatus TKorvoProto::DecodeFrame(const uint8_t* AContent, int32_t ACount)
{
    m_rTempBuf.SetSize(ACount);
    uint8_t* raw = m_rTempBuf.Data();
    int32_t n = 0;
    for (int32_t i = 0; i < ACount; ++i) {
        uint8_t b = AContent[i];
        if (b == KorvoEsc) {
            if (i + 1 >= ACount) {
                ProtoLog::Error(SourceName(), QStringLiteral("Wrong package size."));
                return TFrameStatus::frMalformed;
            }
            const uint8_t code = AContent[++i];
            if (code != 0xDC && code != 0xDD) {
                ProtoLog::Error(SourceName(), Format(QStringLiteral("Bytestaffing error (%.2X)."), {code}));
                return TFrameStatus::frMalformed;
            }
            b = code == 0xDC ? KorvoEnd : KorvoEsc;
        }
        raw[n++] = b;
    }
    m_rTempBuf.SetSize(n);
    if (n < 6) {
        ProtoLog::Error(SourceName(), Format(QStringLiteral("Package size is too small (%d < 6)."), {n}));
        return TFrameStatus::frMalformed;
    }
    // Replies are summed from 0xAA, requests from 0x55, so a frame made by _EncodePack does not
    // pass here.
    uint8_t sum = 0xAA;
    for (int32_t i = 0; i < n; ++i)
        sum = uint8_t(sum + raw[i]);
    if (sum != 0) {
        ProtoLog::Error(SourceName(), Format(QStringLiteral("Bad CS (%.2x <> 0)"), {sum}));
        return TFrameStatus::frBadChecksum;
    }
    // Drops the speed bits and undoes the shift made when encoding: 0x70 gives 0x10 and then 0x20.
    // ReplyToCtr can therefore pass the type back to _EncodePack.
    uint8_t type = raw[1] & 0x1F;
    if (type >= 0x10)
        type = uint8_t(type + 0x10);
    return ReadReply(raw + 1, n - 1, type, 1);
}

// There is no start byte: a frame is whatever lies between two end bytes, so noise ahead of a
// reply spoils that reply and both are dropped. The first frame that decodes is taken without
// comparing its ID with the request, whatever the second argument says.
bool TKorvoProto::GrabPack(TByteBuffer& VData, bool)
{
    int32_t s = 0;
    bool bResult = false;
    for (;;) {
        const int32_t end = VData.Pos(KorvoEnd, s);
        if (end < 0)
            break;
        const int32_t from = s;
        s = end + 1;
        if (DecodeFrame(VData.Data() + from, end - from) == TFrameStatus::frOk) {
            bResult = true;
            break;
        }
    }
    VData.RemoveLeft(s);
    return bResult;
}
