#pragma once

#include "uCvtProto.h"

// Frame types of the Portan and Korvo families: below 0x20 the address is one byte, from 0x20 on
// it is two bytes, little-endian.
namespace PortanType {
constexpr uint8_t CtrByAddress = 0x01;
constexpr uint8_t ByTivrel = 0x20;
constexpr uint8_t AddressByTivrel = 0x21;
constexpr uint8_t VoskNet = 0x27;
constexpr uint8_t ELock = 0x30;
} // namespace PortanType

// The byte-stuffed binary frame of converters in normal mode: 0xFA, stuffed content, 0xF5; the
// content is type, address (1 or 2 bytes), command, data and an XOR check byte.
class TPortanProto : public TCvtProto
{
public:
    bool GrabPack(TByteBuffer& VData, bool AResponse) override;
    void GetCtrInfo(uint8_t AAddress, bool AELock) override;
    void GetCtrInfoByTivrelAddr(uint16_t ATivrelAddr, bool AELock) override;
    void GetCtrLine(uint16_t ATivrelAddr, bool AELock, uint8_t ALineN) override;
    bool DecodeCtrLine(QString& VLine, TCvtModel ACvtModel) override;
    void SetCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t ANewAddress) override;
    void CheckCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock) override;
    void CtrCmd(uint8_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount) override;
    void CtrCmdByTivrelAddr(uint16_t ATivrelAddr, uint8_t ACmd, const uint8_t* AData, int32_t ACount) override;
    void ReplyToCtr(const uint8_t* AData, int32_t ACount) override;
    bool CheckNack() override { return m_nCvtError == ZR_E_CTRNACK; }

    // Serial-number scans: whether any controller in a range, or on a Vosk Net bus, answers.
    void ScanRange(uint16_t ABegSn, uint16_t AEndSn, bool AELock);
    void ScanVoskNetCtrs(uint16_t ASn);
    void GetVoskNetCtrSn(uint16_t AVoskNetSn, uint8_t ACtrIdx);

    // Decoders of the replies; false (outputs untouched) when the body is too short.
    bool DecodeCtrInfo(uint8_t& VModelCode, uint32_t& VSn, uint16_t& VFwVersion, uint8_t& VLineCount,
                       bool& VBootMode) const;
    bool DecodeScanVoskNetCtrs(bool& VBusy, uint8_t& VCtrCount) const;
    bool DecodeGetVoskNetCtrSn(uint16_t& VCtrSn) const;

    // Decodes one frame's content (what lies between the start and end bytes, still stuffed).
    // On frOk the reply fields (m_nInRcvr, m_nInPackId, m_nInCmd, m_rInBody, m_nCvtError) are set.
    virtual TFrameStatus DecodeFrame(const uint8_t* AContent, int32_t ACount);

    uint32_t m_nOutPackId = 0;
    uint8_t m_nInRcvr = 0;
    uint32_t m_nInPackId = 0;

protected:
    void _BuildCmd(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount);
    virtual void _EncodePack(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount);
    // Reads type, address, command (with the refusal prefix) and body from unstuffed bytes that
    // begin at the type byte; returns frMalformed when the header runs past the end. ALead is the
    // number of frame bytes ahead of the type byte, so that the log counts lengths from the frame's start.
    TFrameStatus ReadReply(const uint8_t* ARaw, int32_t ACount, uint8_t AType, int32_t ALead);
    virtual const char* SourceName() const { return "Portan"; }
    // Whether a refusal carries a code byte (0xAA) that is checked and logged.
    virtual bool ReportsNackCode() const { return true; }
    void LogRequest(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount) const;
};

// The Korvo family: escaped content ended by 0xC0, a summed check byte first and a speed code in
// the type byte.
class TKorvoProto : public TPortanProto
{
public:
    // 6 for 57600 baud, 3 for any other rate.
    void SetSpeed(uint32_t AValue) { m_nEncodeSpeed = AValue == 57600 ? 6 : 3; }
    bool GrabPack(TByteBuffer& VData, bool AResponse) override;
    TFrameStatus DecodeFrame(const uint8_t* AContent, int32_t ACount) override;

    uint8_t m_nEncodeSpeed = 3;

protected:
    void _EncodePack(uint8_t AType, uint16_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount) override;
    const char* SourceName() const override { return "Korvo"; }
    bool ReportsNackCode() const override { return false; }
};
