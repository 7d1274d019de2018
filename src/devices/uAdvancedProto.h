#pragma once

#include "uCvtProto.h"

#include <array>

// Channels of the advanced text-line protocol.
namespace AdvChannel {
constexpr uint8_t Error = 2;
constexpr uint8_t Converter = 29;
constexpr uint8_t Controller = 31;
constexpr uint8_t CtrList = 32;
constexpr uint8_t Text = 0x4C; // "L"
} // namespace AdvChannel

// Converters in advanced mode talk in lines: a channel byte, a binary packet packed four bytes into
// five characters (so CR, LF and channel bytes never occur inside), and a carriage return.
class TAdvancedProto : public TCvtProto
{
public:
    // One bit per bus address: bit n of byte k stands for address 8 k + n.
    using TCtrBits = std::array<uint8_t, 13>;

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
    // Only a reply whose body begins with 0x55 is an acknowledgement.
    bool CheckNack() override { return m_rInBody.IsEmpty() || m_rInBody[0] != 0x55; }

    void GetCtrs();
    bool DecodeGetCtrs(TCtrBits& VCtrBits) const;
    // The reply to GetCtrInfo: identity, bank size, feature flags and event pointers of a controller
    // the converter knows. VInitCtrFlags names the flags this reply speaks for.
    bool DecodeCtrInfo(uint8_t& VModelCode, uint32_t& VSn, uint16_t& VFwVersion, uint32_t& VBankSize,
                       TPassPointType& VPPT, TCtrFlags& VInitCtrFlags, TCtrFlags& VCtrFlags, uint16_t& VWrEvAddr,
                       uint16_t& VRdEvAddr) const;
    // Error report text (after the channel byte) to its result code.
    static HRESULT DecodeErrorPack(const uint8_t* AData, int32_t ACount);

    // Raises the packet id and writes the request line into m_rOutData.
    void _BuildCmd(uint8_t AChannel, uint8_t ACmd, uint32_t AParams, const uint8_t* AData, int32_t ACount);
    void _EncodePack(uint8_t ASelector, uint8_t APacketId, uint8_t AChannel, uint8_t ACmd, uint32_t AParams,
                     const uint8_t* AData, int32_t ACount);
    // Unpacks a received line (channel byte first, CR optional); 0 or a result code.
    HRESULT DecodeCvtPack(const uint8_t* AData, int32_t ACount, uint8_t& VPacketId, uint8_t& VSelector, uint8_t& VCmd,
                          uint32_t& VParams, TByteBuffer& VBody);

    // Packing of one group of four bytes: the PC writes the lead character first, the converter last,
    // with the bit order reversed.
    static void PackGroupToCvt(const uint8_t* ABytes, uint8_t* VChars);
    static void UnpackGroupFromCvt(const uint8_t* AChars, uint8_t* VBytes);

    uint8_t m_nSelector = 0;
    uint8_t m_nOutPackId = 0;
    uint8_t m_nInPackId = 0;
    uint8_t m_nInChannel = 0;
    uint32_t m_nInParams = 0;
};
