// Advanced-mode lines as they arrive from a port: in pieces, on every channel, damaged or foreign.
#include "FuzzInput.h"

#include "devices/uAdvancedProto.h"

// The first two bytes steer the run. The rest is used three times, as command data, as one whole
// frame and as a stream, because nothing after the two TakeByte calls advances the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    TFuzzInput in{AData, ASize};
    const uint8_t nMode = in.TakeByte();
    const uint8_t nAddress = in.TakeByte();
    const bool fResponse = (nMode & 1) != 0;
    // Bits 1 to 5 give pieces of 1 to 32 bytes: 0x07 gives (3 & 0x1F) + 1 = 4. Without the + 1 a
    // piece could be 0 bytes and the feeding loop would never end.
    const int32_t nChunk = ((nMode >> 1) & 0x1F) + 1;

    TAdvancedProto proto;
    proto.m_nSelector = nAddress;
    if (nMode & 0x80)
        proto.GetCtrs();
    else
        proto.CtrCmd(nAddress, nMode & 0x0F, in.pData, int32_t(std::min<size_t>(in.nSize, 16)));

    // The unpacker and the error-report reader alone, on the whole input.
    uint8_t nId, nSelector, nCmd;
    uint32_t nParams;
    TByteBuffer body;
    proto.DecodeCvtPack(in.pData, int32_t(in.nSize), nId, nSelector, nCmd, nParams, body);
    TAdvancedProto::DecodeErrorPack(in.pData, int32_t(in.nSize));

    TByteBuffer port;
    size_t nFed = 0;
    int nReplies = 0;
    while (nFed < in.nSize) {
        const size_t n = std::min<size_t>(size_t(nChunk), in.nSize - nFed);
        port.Append(in.pData + nFed, int32_t(n));
        nFed += n;
        // One piece may complete several replies, so they are drained before the next piece is
        // appended; what is left stays in port.
        for (;;) {
            const int32_t nBefore = port.Size();
            if (!proto.GrabPack(port, fResponse))
                break;
            // A grab that consumed nothing could repeat forever on the same bytes.
            FUZZ_CHECK(port.Size() < nBefore);
            FUZZ_CHECK(++nReplies <= int(in.nSize));
            RunReplyDecoders(proto);
            TAdvancedProto::TCtrBits bits;
            proto.DecodeGetCtrs(bits);
            QString sLine;
            proto.DecodeCtrLine(sLine, (nMode & 0x40) ? TCvtModel::CvtModelQ814IP : TCvtModel::CvtModelQ814);
            proto.CheckNack();
            proto.ReplyToCtr(proto.m_rInBody.Data(), proto.m_rInBody.Size());
        }
    }
    return 0;
}
