#pragma once

#include "devices/uCvtProto.h"
#include "foundation/uDebugLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// With BRELV_FUZZ_LOG naming a file, every protocol line is formatted and logged there, so the
// logging of damaged frames is fuzzed too (slower: the log reopens its file for every line).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* sLog = std::getenv("BRELV_FUZZ_LOG"))
        DebugLog().Setup(QString::fromLocal8Bit(sLog), TLogLevel::llVerbose,
                         TLogComponents::FromBits(0x3F), 1, true);
    return 0;
}

// Reading of a fuzzer's input: the first bytes steer the target, the rest is what a device sent.
struct TFuzzInput
{
    const uint8_t* pData;
    size_t nSize;

    uint8_t TakeByte()
    {
        if (nSize == 0)
            return 0;
        --nSize;
        return *pData++;
    }
};

// Stops the run so that libFuzzer records the input that broke a property.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            std::abort();                                                                                              \
    } while (0)

// Every decoder of the shared controller replies, on whatever body the last grabbed frame left.
// They must refuse a short body and never read past it.
inline void RunReplyDecoders(const TCvtProto& AProto)
{
    TCtrMode nMode;
    uint8_t a, b, c, d, e;
    AProto.DecodeExtAsk(nMode, a, b, c, d, e);
    uint32_t nBankSize;
    TCtrFlags flags;
    TPassPointType nPassPoint;
    AProto.DecodeGetCtrVersion(nBankSize, flags, nPassPoint);
    AProto.DecodeGetCtrMode(nMode, a);
    AProto.DecodeSetCtrMode();
    AProto.DecodeGetFireParams(a, b, c, d);
    AProto.DecodeGetSecurityParams(a, b, c);
    AProto.DecodeGetEcState(a, b, c);
    uint16_t w1, w2, w3;
    bool fBoot, fStopped, fBig, fEmerg;
    AProto.DecodeCtrInfoByTivrelAddr(a, b, w1, c, fBoot);
    AProto.DecodeSetCtrAddressByTivrelAddr();
    TCtrClock clock;
    TKeyNum keyNum;
    AProto.DecodeReadRtcParameters(false, clock, fStopped, w1, w2, keyNum, &fEmerg);
    AProto.DecodeReadRtcParameters(true, clock, fStopped, w1, w2, keyNum, nullptr);
    AProto.DecodeReadKeyTopAddr(w1);
    AProto.DecodeReadLockTimes(TCtrFlags(), w1, w2, w3, fBig);
    AProto.DecodeReadLockTimes(TCtrFlags({TCtrFlag::ctrfBigTime}), w1, w2, w3, fBig);
}
