// Desk-reader STX frames: random replies, and requests that must decode to what was encoded.
#include "FuzzInput.h"

#include "devices/uRdProto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    uint8_t nId = 0, nStatus = 0;
    QByteArray data;
    const TFrameStatus status = DecodeMifFrame(AData, int32_t(ASize), nId, nStatus, data);
    FUZZ_CHECK(status == TFrameStatus::frOk || data.isEmpty());
    if (status == TFrameStatus::frOk)
        FUZZ_CHECK(data.size() + 7 <= qsizetype(ASize) || data.isEmpty());
    // Every shorter piece of a frame is either incomplete or refused, never read past its end.
    for (size_t n = 0; n < std::min<size_t>(ASize, 8); ++n)
        DecodeMifFrame(AData, int32_t(n), nId, nStatus, data);

    TFuzzInput in{AData, ASize};
    const uint8_t nPacketId = in.TakeByte();
    const uint8_t nCmd = in.TakeByte();
    const int32_t nCount = int32_t(std::min<size_t>(in.nSize, 249));
    QByteArray frame;
    EncodeMifFrame(nPacketId, nCmd, in.pData, nCount, frame);
    FUZZ_CHECK(frame.size() == nCount + 6);
    uint8_t nBackId = 0, nBackStatus = 0;
    QByteArray back;
    FUZZ_CHECK(DecodeMifFrame(reinterpret_cast<const uint8_t*>(frame.constData()), int32_t(frame.size()), nBackId,
                              nBackStatus, back) == TFrameStatus::frOk);
    FUZZ_CHECK(nBackId == nPacketId);
    if (nCount > 0) {
        FUZZ_CHECK(nBackStatus == in.pData[0]);
        FUZZ_CHECK(back == QByteArray(reinterpret_cast<const char*>(in.pData + 1), nCount - 1));
    }
    return 0;
}
