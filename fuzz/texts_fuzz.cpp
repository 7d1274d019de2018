// Plain-text answers of converters and desk readers, and configuration blocks read from controllers.
#include "FuzzInput.h"

#include "devices/uCtrCfgParams.h"
#include "devices/uCvtTexts.h"
#include "devices/uRdProto.h"

#include <cstring>
#include <vector>

namespace {

// Decodes the same bytes under each layout and, where that succeeds, encodes the result over a
// copy of them, so that any byte the pair loses or alters shows up as a difference.
void CheckConfigBlocks(const uint8_t* AData, size_t ASize)
{
    using Decode = bool (TCtrCfgParams::*)(const uint8_t*, int32_t);
    using Encode = bool (TCtrCfgParams::*)(uint8_t*, int32_t&) const;
    const struct
    {
        Decode decode;
        Encode encode;
        int32_t nLength;
    } layouts[] = {
        {&TCtrCfgParams::DecodeQ7tWebCfg, &TCtrCfgParams::EncodeQ7tWebCfg, TCtrCfgParams::Q7tWebCfgSize},
        {&TCtrCfgParams::DecodeO2WFCfg, &TCtrCfgParams::EncodeO2WFCfg, TCtrCfgParams::O2WFCfgSize},
        {&TCtrCfgParams::DecodeQ7tNetCfg, &TCtrCfgParams::EncodeQ7tNetCfg, TCtrCfgParams::Q7tNetCfgSize},
    };
    for (const auto& l : layouts) {
        TCtrCfgParams p;
        const bool fDecoded = (p.*l.decode)(AData, int32_t(ASize));
        // Length alone decides: a block is refused when it is shorter than its layout and accepted
        // otherwise, whatever its contents.
        FUZZ_CHECK(fDecoded == (int32_t(ASize) >= l.nLength));
        if (!fDecoded)
            continue;
        // Writing back what was read changes nothing but the check byte and, for an unknown
        // pass-point code, byte 1.
        std::vector<uint8_t> block(AData, AData + ASize);
        // Goes in as the room in the block and must come back as the length of the layout, even
        // when the input is longer.
        int32_t nSize = int32_t(ASize);
        FUZZ_CHECK((p.*l.encode)(block.data(), nSize));
        FUZZ_CHECK(nSize == l.nLength);
        // Compares up to the end of the input, so the bytes past the layout must stay untouched
        // too. Short blocks were skipped above, which keeps ASize - 2 from wrapping.
        FUZZ_CHECK(std::memcmp(block.data() + 2, AData + 2, ASize - 2) == 0);
        // Byte 0 is already filled in here, so the sum must come out the same with the check byte
        // in place.
        FUZZ_CHECK(block[0] == TCtrCfgParams::CalcCrc(block.data(), l.nLength));
    }
    TCtrCfgParams::CalcCrc(AData, int32_t(ASize));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    // Latin-1 turns each byte into one character, so text has ASize characters and positions in it
    // match those in the input.
    const QByteArray bytes(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    const QString text = QString::fromLatin1(bytes);

    TCvtModel nModel;
    int32_t nSn;
    uint32_t nVersion;
    TDateTime dt;
    TCvtMode nMode;
    // Starts out of range, so a parse that succeeds without setting the position fails the check
    // below.
    int32_t nInfoPos = -1;
    int64_t nKey;
    if (ParseCvtInfoText(text, nModel, nSn, nVersion, dt, nMode, &nInfoPos, &nKey))
        FUZZ_CHECK(nInfoPos >= 0 && nInfoPos <= text.size());
    CvtInfoTextComplete(AData, int32_t(ASize));

    uint16_t nPort1, nPort2;
    QString sConn1, sConn2;
    int32_t nLock;
    ParseUdpCvtAnswer(text, nModel, nSn, nVersion, nPort1, nPort2, sConn1, sConn2, nLock);
    std::vector<uint32_t> sns;
    ParseProxySnList(text, sns);
    HRESULT nResult;
    ParseProxyConnReply(bytes, nResult);
    ParseCtrBuildDate(text, dt);

    TRdModel nRdModel;
    QString sInfo;
    ParseRdInfo(text, nRdModel, nSn, nVersion, dt, &sInfo);
    // Checked even when the parse fails, since sInfo then has to be empty or still within the
    // text.
    FUZZ_CHECK(sInfo.size() <= text.size());
    RdInfoReceived(AData, int32_t(ASize));
    TCardType nType;
    TCardNum num;
    // Four models with the flag off and on give eight parses of the same bytes; the length is
    // checked only after a success.
    for (const TRdModel m : {TRdModel::rmQ5Usb, TRdModel::rmQ5UsbMFI, TRdModel::rmQ5Ehr, TRdModel::rmOstrelV})
        for (const bool fZi100 : {false, true})
            if (ParseRdCardText(bytes, m, ASize > 0 ? AData[0] : 0, fZi100, nType, num))
                FUZZ_CHECK(num.nLen <= TCardNum::MaxLen);

    CheckConfigBlocks(AData, ASize);
    return 0;
}
