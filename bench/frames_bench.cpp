// Converter and desk-reader frames: 100,000 requests encoded and 100,000 replies decoded per family,
// the replies handed to the decoder as a port delivers them (a few frames per read).
#include "devices/uAdvancedProto.h"
#include "devices/uPortanProto.h"
#include "devices/uRdProto.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Measures how fast request frames are built and reply frames are taken apart. Portan, Korvo and
// Advanced share one path: EncodeAll calls CtrCmd on a protocol object, while GrabAll puts replies
// built by hand here into a port buffer and has GrabPack cut them out. The Mif and Rf73 benchmarks
// call free encoding and decoding functions instead. Input comes from seeded generators before the
// timed loops, and a decoding run fails unless every frame is accepted, so a builder with a wrong
// check byte or escape cannot pass as a fast decoder.
constexpr int FrameCount = 100000;
constexpr int FramesPerRead = 8;

std::vector<uint8_t> Payload(uint32_t ASeed, int AIndex)
{
    // Seed and index alone decide the bytes, so each run sees the same data. The length cycles
    // from 4 to 15: index 11 gives 15 bytes, index 12 gives 4 again.
    std::mt19937 rng(ASeed + uint32_t(AIndex));
    std::vector<uint8_t> data(size_t(4 + AIndex % 12));
    for (uint8_t& b : data)
        b = uint8_t(rng());
    return data;
}

// Replies as converters send them --------------------------------------------------------------------

QByteArray PortanReply(uint8_t AAddress, uint8_t ACmd, const std::vector<uint8_t>& ABody)
{
    std::vector<uint8_t> content = {0x00, 0x00, PortanType::CtrByAddress, AAddress, ACmd};
    content.insert(content.end(), ABody.begin(), ABody.end());
    uint8_t check = 0;
    // The check is the XOR from the type byte onward, without the two leading bytes. It is taken
    // before escaping and is then escaped like the rest.
    for (size_t i = 2; i < content.size(); ++i)
        check ^= content[i];
    content.push_back(check);
    QByteArray frame(1, char(0xFA));
    for (const uint8_t b : content) {
        // FA opens a frame, F5 closes it and FF starts an escape, so none of them may appear as
        // plain content. A content byte F5 goes out as FF 02.
        if (b == 0xFA || b == 0xF5 || b == 0xFF) {
            frame.append(char(0xFF));
            frame.append(char(b == 0xFA ? 0x01 : (b == 0xF5 ? 0x02 : 0x03)));
        } else {
            frame.append(char(b));
        }
    }
    frame.append(char(0xF5));
    return frame;
}

QByteArray KorvoReply(uint8_t AAddress, uint8_t ACmd, const std::vector<uint8_t>& ABody)
{
    // The first byte holds the place of the check byte, which can be filled in only after the sum
    // is known.
    std::vector<uint8_t> content = {0x00, 0x61, AAddress, ACmd};
    content.insert(content.end(), ABody.begin(), ABody.end());
    // The sum starts at AA although no such byte is sent, and the check byte brings the total to
    // zero modulo 256. For address 01, command 22 and no body, AA + 61 + 01 + 22 = 12E, so the low
    // byte 2E gives the check byte D2.
    uint8_t sum = 0xAA;
    for (size_t i = 1; i < content.size(); ++i)
        sum = uint8_t(sum + content[i]);
    content[0] = uint8_t(-sum);
    QByteArray frame;
    for (const uint8_t b : content) {
        // C0 ends the frame and DB starts an escape: C0 inside the content becomes DB DC, and DB
        // becomes DB DD. The check byte in front passes through here too.
        if (b == 0xC0 || b == 0xDB) {
            frame.append(char(0xDB));
            frame.append(char(b == 0xC0 ? 0xDC : 0xDD));
        } else {
            frame.append(char(b));
        }
    }
    frame.append(char(0xC0));
    return frame;
}

QByteArray AdvancedReply(uint8_t APacketId, uint8_t ACmd, uint8_t AAddress, const std::vector<uint8_t>& ABody)
{
    // The second byte is the length of header and body without padding. A body of 5 bytes gives
    // 13, which stays 13 although the packet is then padded to 16.
    std::vector<uint8_t> packet = {0, uint8_t(8 + ABody.size()), 0, APacketId, ACmd, AAddress, 0, 0};
    packet.insert(packet.end(), ABody.begin(), ABody.end());
    uint8_t sum = 0;
    for (size_t i = 1; i < packet.size(); ++i)
        sum = uint8_t(sum + packet[i]);
    // Makes all bytes of the packet add up to FF modulo 256. The zeros appended next do not change
    // that sum.
    packet[0] = uint8_t(0xFF - sum);
    while (packet.size() % 4 != 0)
        packet.push_back(0);
    // The channel byte stands in front of the groups and belongs neither to the packet nor to its
    // sum.
    QByteArray line(1, char(AdvChannel::Controller));
    for (size_t g = 0; g < packet.size(); g += 4) {
        uint8_t lead = 0;
        // Four packet bytes become five characters: the low seven bits of each, then one character
        // that collects the top bits, with byte i in bit i.
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = packet[g + size_t(i)];
            const uint8_t v = b & 0x7F;
            // Values below 30 hex move to the range C0 to EF, so a carriage return can occur only
            // as the end of the line. Byte 85 leaves 05, is sent as CF and sets its bit in lead.
            line.append(char(v < 0x30 ? v ^ 0xCA : v));
            lead |= uint8_t((b >> 7) << i);
        }
        line.append(char(lead ^ 0xCA));
    }
    line.append('\r');
    return line;
}

template <typename TMake> std::vector<QByteArray> Replies(TMake AMake)
{
    std::vector<QByteArray> replies;
    replies.reserve(FrameCount);
    for (int i = 0; i < FrameCount; ++i)
        replies.push_back(AMake(i, Payload(7, i)));
    // AMake gets the index as well as the body, so each family can vary its address or packet
    // number from reply to reply.
    return replies;
}

// Feeds the replies to GrabPack a read at a time and counts what it grabs.
void GrabAll(benchmark::State& state, TCvtProto& AProto, const std::vector<QByteArray>& AReplies)
{
    TByteBuffer port;
    for (auto _ : state) {
        int nGrabbed = 0;
        // With 8 frames per read a pass makes 12,500 reads. The std::min below covers a shorter
        // last read if the two constants stop dividing evenly.
        for (int i = 0; i < FrameCount; i += FramesPerRead) {
            for (int k = i; k < std::min(i + FramesPerRead, FrameCount); ++k)
                port.Append(AReplies[size_t(k)]);
            // Drains the buffer before the next read, since one read holds several frames and each
            // call takes at most one.
            while (AProto.GrabPack(port, false))
                ++nGrabbed;
        }
        if (nGrabbed != FrameCount)
            state.SkipWithError("a reply was not grabbed");
        benchmark::DoNotOptimize(AProto.m_rInBody.Size());
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

template <typename TProto> void EncodeAll(benchmark::State& state, TProto& AProto)
{
    const std::vector<uint8_t> data = Payload(3, 11);
    for (auto _ : state) {
        for (int i = 0; i < FrameCount; ++i) {
            // Addresses run from 1 to 30 and the command wraps at 256: i = 299 gives address 30
            // and command 43.
            AProto.CtrCmd(uint8_t(i % 30 + 1), uint8_t(i), data.data(), int32_t(data.size()));
            benchmark::DoNotOptimize(AProto.m_rOutData.Data());
        }
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

void BM_PortanEncode(benchmark::State& state)
{
    TPortanProto proto;
    EncodeAll(state, proto);
}

void BM_PortanDecode(benchmark::State& state)
{
    // The address runs through all byte values, so FA, F5 and FF come up in it and the decoder
    // regularly has to undo escapes.
    const auto replies = Replies([](int i, const std::vector<uint8_t>& b) { return PortanReply(uint8_t(i), 0x22, b); });
    TPortanProto proto;
    GrabAll(state, proto, replies);
}

void BM_KorvoEncode(benchmark::State& state)
{
    TKorvoProto proto;
    EncodeAll(state, proto);
}

void BM_KorvoDecode(benchmark::State& state)
{
    const auto replies = Replies([](int i, const std::vector<uint8_t>& b) { return KorvoReply(uint8_t(i), 0x22, b); });
    TKorvoProto proto;
    GrabAll(state, proto, replies);
}

void BM_AdvancedEncode(benchmark::State& state)
{
    TAdvancedProto proto;
    EncodeAll(state, proto);
}

void BM_AdvancedDecode(benchmark::State& state)
{
    // Here the packet number takes all byte values, while the address stays within 1 to 30 as in
    // EncodeAll.
    const auto replies = Replies(
        [](int i, const std::vector<uint8_t>& b) { return AdvancedReply(uint8_t(i), 0x22, uint8_t(i % 30 + 1), b); });
    TAdvancedProto proto;
    GrabAll(state, proto, replies);
}

void BM_MifEncode(benchmark::State& state)
{
    const std::vector<uint8_t> data = Payload(3, 11);
    QByteArray frame;
    for (auto _ : state) {
        for (int i = 0; i < FrameCount; ++i) {
            EncodeMifFrame(uint8_t(i), 0x10, data.data(), int32_t(data.size()), frame);
            benchmark::DoNotOptimize(frame.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

void BM_MifDecode(benchmark::State& state)
{
    std::vector<QByteArray> frames;
    frames.reserve(FrameCount);
    for (int i = 0; i < FrameCount; ++i) {
        const auto data = Payload(5, i);
        frames.emplace_back();
        // These frames come from the program's own encoder, so the decoding below shows that the
        // two functions agree with each other.
        EncodeMifFrame(uint8_t(i), 0x10, data.data(), int32_t(data.size()), frames.back());
    }
    QByteArray data;
    for (auto _ : state) {
        int nOk = 0;
        for (const QByteArray& f : frames) {
            uint8_t nId = 0, nStatus = 0;
            // The comparison adds 1 for an accepted frame and 0 for any other status.
            nOk += DecodeMifFrame(reinterpret_cast<const uint8_t*>(f.constData()), int32_t(f.size()), nId, nStatus,
                                  data) == TFrameStatus::frOk;
        }
        if (nOk != FrameCount)
            state.SkipWithError("a frame was refused");
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

void BM_Rf73Encode(benchmark::State& state)
{
    const std::vector<uint8_t> data = Payload(3, 11);
    QByteArray frame;
    for (auto _ : state) {
        for (int i = 0; i < FrameCount; ++i) {
            EncodeRf73Frame(uint8_t(i), data.data(), int32_t(data.size()), frame);
            benchmark::DoNotOptimize(frame.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

void BM_Rf73Decode(benchmark::State& state)
{
    // Readers sum the bytes as sent, so a reply that needed escapes carries its own check byte.
    std::vector<QByteArray> frames;
    frames.reserve(FrameCount);
    for (int i = 0; i < FrameCount; ++i) {
        auto body = Payload(5, i);
        // Both bytes go in front before the sum is taken, so the check byte covers them as well.
        body.insert(body.begin(), {uint8_t(0x61), uint8_t(0xAA)});
        QByteArray f;
        uint8_t check = 0;
        // A check byte of C0 or DB would need an escape that changes the sum: vary the last byte.
        for (;; ++body.back()) {
            // Escaping starts afresh on each round, because the raised last byte may itself need
            // an escape. A sum of 40 would give the check byte C0; if the next round's sum is 41,
            // the check byte is BF and the loop ends.
            f.clear();
            Rf73Escape(body.data(), int32_t(body.size()), f);
            uint8_t sum = 0;
            for (const char c : f)
                sum = uint8_t(sum + uint8_t(c));
            check = uint8_t(-sum);
            if (check != 0xC0 && check != 0xDB)
                break;
        }
        // Appended without escaping, which the loop above has made possible, and followed by the
        // bare C0 that ends the frame.
        f.append(char(check));
        f.append(char(0xC0));
        frames.push_back(f);
    }
    QByteArray data;
    for (auto _ : state) {
        int nOk = 0;
        for (const QByteArray& f : frames) {
            uint8_t nCmd = 0;
            bool fAck = false;
            nOk += DecodeRf73Frame(reinterpret_cast<const uint8_t*>(f.constData()), int32_t(f.size()), nCmd, fAck,
                                   data) == TFrameStatus::frOk;
        }
        if (nOk != FrameCount)
            state.SkipWithError("a frame was refused");
    }
    state.SetItemsProcessed(state.iterations() * FrameCount);
}

} // namespace

BENCHMARK(BM_PortanEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortanDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KorvoEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KorvoDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvancedEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvancedDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MifEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MifDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rf73Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rf73Decode)->Unit(benchmark::kMillisecond);
