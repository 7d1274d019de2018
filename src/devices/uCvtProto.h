#pragma once

#include "foundation/uByteBuffer.h"
#include "foundation/uReturnCodes.h"

#include <QString>
#include <cstdint>

enum class TCvtModel : uint8_t;

// What became of one frame taken from a port's input. Only frOk frames are replies; the others are
// dropped (and logged) by GrabPack, which then looks at the next frame.
enum class TFrameStatus : uint8_t
{
    frOk,          // a reply, decoded into the protocol's fields (it may be a refusal: see CheckNack)
    frNeedMore,    // no complete frame in the input yet
    frNotForUs,    // a complete frame that answers another request, or a controller's own request
    frBadChecksum, // the check byte or sum does not fit
    frMalformed    // bad stuffing, too short, or a header running past the frame
};

// The controller commands as one converter frame family carries them. A protocol object builds
// request frames into m_rOutData and decodes grabbed replies from a port's input buffer; it never
// touches a port or a thread, and it is used only on its converter's thread.
class TCvtProto
{
public:
    TCvtProto();
    virtual ~TCvtProto() = default;
    TCvtProto(const TCvtProto&) = delete;
    TCvtProto& operator=(const TCvtProto&) = delete;

    // Takes the first reply out of VData (the port's input buffer), dropping damaged frames and,
    // when AResponse is set, frames that do not answer the last request. Consumed bytes are removed
    // from VData; a partial frame stays there for the next call.
    virtual bool GrabPack(TByteBuffer& VData, bool AResponse) = 0;
    virtual void GetCtrInfo(uint8_t AAddress, bool AELock) = 0;
    virtual void GetCtrInfoByTivrelAddr(uint16_t ATivrelAddr, bool AELock) = 0;
    virtual void GetCtrLine(uint16_t ATivrelAddr, bool AELock, uint8_t ALineN) = 0;
    virtual bool DecodeCtrLine(QString& VLine, TCvtModel ACvtModel) = 0;
    virtual void SetCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t ANewAddress) = 0;
    virtual void CheckCtrAddressByTivrelAddr(uint16_t ATivrelAddr, bool AELock) = 0;
    virtual void CtrCmd(uint8_t AAddress, uint8_t ACmd, const uint8_t* AData, int32_t ACount) = 0;
    virtual void CtrCmdByTivrelAddr(uint16_t ATivrelAddr, uint8_t ACmd, const uint8_t* AData, int32_t ACount) = 0;
    virtual void ReplyToCtr(const uint8_t* AData, int32_t ACount) = 0;
    virtual bool CheckNack() = 0;

    static uint16_t TivrelAddressFromSn(uint32_t ASn) { return static_cast<uint16_t>(ASn & 0xFFFF); }
    static uint16_t TivrelAddressFromCtrId(uint32_t ACtrId) { return static_cast<uint16_t>(ACtrId & 0xFFFF); }
    void CtrCmdBySn(uint32_t ASn, uint8_t ACmd, const uint8_t* AData, int32_t ACount)
    {
        CtrCmdByTivrelAddr(TivrelAddressFromSn(ASn), ACmd, AData, ACount);
    }

    TByteBuffer m_rTempBuf;
    TByteBuffer m_rOutData;
    uint8_t m_nInCmd = 0;
    TByteBuffer m_rInBody;
    HRESULT m_nCvtError = S_OK;
};
