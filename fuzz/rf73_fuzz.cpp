// Desk-reader C0 frames: random replies, and escaping that must undo itself.
#include "FuzzInput.h"

#include "devices/uRdProto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    uint8_t nCmd = 0;
    bool fAck = false;
    QByteArray data;
    const TFrameStatus status = DecodeRf73Frame(AData, int32_t(ASize), nCmd, fAck, data);
    // A refused frame must leave data empty, so that no partial bytes pass for a reply.
    FUZZ_CHECK(status == TFrameStatus::frOk || data.isEmpty());
    // At least four bytes of a frame are not data: 10 bytes of input may yield 6 at most.
    if (status == TFrameStatus::frOk)
        FUZZ_CHECK(data.size() + 4 <= qsizetype(ASize) || data.isEmpty());
    // A reply cut anywhere before its end byte.
    for (size_t n = 0; n < std::min<size_t>(ASize, 8); ++n)
        DecodeRf73Frame(AData, int32_t(n), nCmd, fAck, data);

    QByteArray plain;
    Rf73Unescape(AData, int32_t(ASize), plain);
    // Undoing escapes may shorten the bytes but not lengthen them, even when the input was never
    // escaped.
    FUZZ_CHECK(plain.size() <= qsizetype(ASize));

    QByteArray escaped;
    Rf73Escape(AData, int32_t(ASize), escaped);
    // C0 ends a frame, so none may survive escaping.
    FUZZ_CHECK(!escaped.contains(char(0xC0)));
    QByteArray back;
    Rf73Unescape(reinterpret_cast<const uint8_t*>(escaped.constData()), int32_t(escaped.size()), back);
    FUZZ_CHECK(back == QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize)));

    // The first byte becomes the command and the rest the data; on empty input ASize - 1 would
    // wrap.
    if (ASize > 0) {
        QByteArray frame;
        EncodeRf73Frame(AData[0], AData + 1, int32_t(ASize - 1), frame);
        FUZZ_CHECK(frame.endsWith(char(0xC0)) && frame.count(char(0xC0)) == 1);
    }
    return 0;
}
