// Portan and Korvo replies as they arrive from a port: in pieces, with damaged and foreign frames.
#include "FuzzInput.h"

#include "devices/uPortanProto.h"

#ifndef FUZZ_KORVO
// korvo_fuzz.cpp sets this to 1 before it includes this file, so one body serves both protocol
// classes.
#define FUZZ_KORVO 0
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    TFuzzInput in{AData, ASize};
    const uint8_t nMode = in.TakeByte();
    const uint8_t nAddress = in.TakeByte();
    const bool fResponse = (nMode & 1) != 0;
    // Bits 1 to 5 plus one, so never 0: 0x3F gives 31 + 1 = 32 bytes a piece.
    const int32_t nChunk = ((nMode >> 1) & 0x1F) + 1;

#if FUZZ_KORVO
    TKorvoProto proto;
    proto.SetSpeed((nMode & 0x40) ? 57600 : 19200);
#else
    TPortanProto proto;
#endif
    // Bit 0x80 picks which request is built before any reply is grabbed. Bit 0x40 is GetCtrInfo's
    // flag as well as Korvo's speed, so there the two change together.
    if (nMode & 0x80)
        proto.GetCtrInfo(nAddress, (nMode & 0x40) != 0);
    else
        proto.CtrCmd(nAddress, 0x09, in.pData, int32_t(std::min<size_t>(in.nSize, 16)));

    // The content decoder alone, on the whole input.
    proto.DecodeFrame(in.pData, int32_t(in.nSize));

    TByteBuffer port;
    size_t nFed = 0;
    int nReplies = 0;
    while (nFed < in.nSize) {
        const size_t n = std::min<size_t>(size_t(nChunk), in.nSize - nFed);
        port.Append(in.pData + nFed, int32_t(n));
        nFed += n;
        for (;;) {
            const int32_t nBefore = port.Size();
            if (!proto.GrabPack(port, fResponse))
                break;
            FUZZ_CHECK(port.Size() < nBefore); // a grabbed reply always consumes bytes
            // Each reply takes at least one byte, and port receives in.nSize bytes in all, so a
            // higher count would mean that some bytes were used twice.
            FUZZ_CHECK(++nReplies <= int(in.nSize));
            RunReplyDecoders(proto);
            uint8_t nModelCode, nLines;
            uint32_t nSn;
            uint16_t nFw, nCtrSn;
            bool fBoot, fBusy;
            proto.DecodeCtrInfo(nModelCode, nSn, nFw, nLines, fBoot);
            proto.DecodeScanVoskNetCtrs(fBusy, nLines);
            proto.DecodeGetVoskNetCtrSn(nCtrSn);
            QString sLine;
            proto.DecodeCtrLine(sLine, TCvtModel::CvtModelQ814);
            // The line must hold exactly one character per body byte, whatever the byte: 5 bytes
            // give 5 characters.
            FUZZ_CHECK(sLine.size() == proto.m_rInBody.Size());
            proto.CheckNack();
            proto.ReplyToCtr(proto.m_rInBody.Data(), proto.m_rInBody.Size());
        }
    }
    return 0;
}
