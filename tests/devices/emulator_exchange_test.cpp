// The program's frame classes against the device emulator over a real pseudo-terminal: what one
// side encodes, the other decodes.
#include "devices/uAdvancedProto.h"
#include "devices/uPortanProto.h"
#include "support/EmuProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The program's end of the emulator's pseudo-terminal, raw and non-blocking.
class TRawTerminal
{
public:
    // Opens the terminal and puts it into raw mode. A failed open leaves m_nFd negative and throws
    // nothing, so it shows only through IsOpen, and the destructor then closes nothing.
    explicit TRawTerminal(const QString& APath)
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process; O_NONBLOCK makes a read without data return at once.
        m_nFd = ::open(APath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_nFd >= 0) {
            termios t{};
            tcgetattr(m_nFd, &t);
            // Raw mode turns off echo, line buffering and character translation. Without it the
            // binary frames could be held until a newline or have bytes such as 0x0D changed.
            cfmakeraw(&t);
            tcsetattr(m_nFd, TCSANOW, &t);
        }
    }
    ~TRawTerminal()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    bool IsOpen() const { return m_nFd >= 0; }

    // One write has to take the whole frame. A failed assertion returns from Send alone, so the
    // calling test still goes on to its next statement.
    void Send(const TByteBuffer& AData) const
    {
        ASSERT_EQ(::write(m_nFd, AData.Data(), size_t(AData.Size())), AData.Size());
    }

    // Feeds arriving bytes to the grabber until it takes a reply or the time runs out.
    bool Receive(TCvtProto& AProto, TByteBuffer& VInput, int ATimeoutMs = 2000) const
    {
        // Counts rounds of 20 ms, not measured time: 2000 gives at most 100 rounds, and a round
        // ends early when bytes are ready.
        for (int waited = 0; waited < ATimeoutMs; waited += 20) {
            // Tried before polling, because bytes left over from an earlier call may already hold
            // a reply. The caller owns VInput, so a frame cut between two reads is completed by
            // the Append below.
            if (!VInput.IsEmpty() && AProto.GrabPack(VInput, true))
                return true;
            pollfd p{m_nFd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                uint8_t buf[512];
                const ssize_t n = ::read(m_nFd, buf, sizeof(buf));
                if (n > 0)
                    VInput.Append(buf, int32_t(n));
            }
        }
        return false;
    }

private:
    int m_nFd = -1;
};

// One protocol under test. The name serves twice, as the emulator's argument and as the suffix of
// the test name, so it has to stay within the characters gtest allows there.
struct TFamily
{
    const char* sName;
    // Gives a new object on each call, so no request or reply state passes from one test to
    // another.
    std::function<std::unique_ptr<TCvtProto>()> create;
};

class EmulatorExchange : public ::testing::TestWithParam<TFamily>
{
};

} // namespace

TEST_P(EmulatorExchange, MemoryWriteThenReadBack)
{
    TEmuProcess emulator;
    ASSERT_TRUE(emulator.Start(QString::fromLatin1(GetParam().sName))) << emulator.Error().toStdString();
    TRawTerminal port(emulator.Endpoint());
    ASSERT_TRUE(port.IsOpen());
    std::unique_ptr<TCvtProto> proto = GetParam().create();
    TByteBuffer input;

    // A key record containing every byte the frame families escape.
    const uint8_t record[8] = {0xFA, 0xF5, 0xFF, 0xC0, 0xDB, 0x0D, 0x55, 0x01};
    proto->CtrWrite(3, 3, 0, CtrMem::AreaBank, CtrMem::KeysOffset, record, 8);
    port.Send(proto->m_rOutData);
    ASSERT_TRUE(port.Receive(*proto, input)) << emulator.Log().toStdString();
    EXPECT_EQ(proto->m_nCvtError, S_OK);
    EXPECT_FALSE(proto->CheckNack());

    proto->CtrRead(3, 2, 0, CtrMem::AreaBank, CtrMem::KeysOffset, 8);
    port.Send(proto->m_rOutData);
    ASSERT_TRUE(port.Receive(*proto, input)) << emulator.Log().toStdString();
    // At least 8 rather than exactly 8, since a Portan body also carries the trailing check byte;
    // Copy then takes just the record.
    ASSERT_GE(proto->m_rInBody.Size(), 8);
    EXPECT_EQ(proto->m_rInBody.Copy(0, 8), QByteArray(reinterpret_cast<const char*>(record), 8));

    proto->ReadLockTimes(3, 2, 0);
    port.Send(proto->m_rOutData);
    ASSERT_TRUE(port.Receive(*proto, input));
    uint16_t open = 0, close = 0, ctlOpen = 0;
    bool big = true;
    // Decodes the reply grabbed last, so it has to run before the next exchange replaces that
    // reply.
    ASSERT_TRUE(proto->DecodeReadLockTimes(TCtrFlags{}, open, close, ctlOpen, big));
    EXPECT_EQ(open, 30);

    // A read outside the memory is refused.
    proto->CtrRead(3, 2, 9, CtrMem::AreaBank, 0, 8);
    port.Send(proto->m_rOutData);
    ASSERT_TRUE(port.Receive(*proto, input));
    // A refusal is still a complete reply: Receive returns true and only CheckNack tells it from
    // an acknowledgement.
    EXPECT_TRUE(proto->CheckNack());
}

TEST_P(EmulatorExchange, ControllerVersionAndSilence)
{
    TEmuProcess emulator;
    ASSERT_TRUE(emulator.Start(QString::fromLatin1(GetParam().sName), {QStringLiteral("--bank-size"), QStringLiteral("32768")}))
        << emulator.Error().toStdString();
    TRawTerminal port(emulator.Endpoint());
    std::unique_ptr<TCvtProto> proto = GetParam().create();
    TByteBuffer input;
    proto->GetCtrVersion(3);
    port.Send(proto->m_rOutData);
    ASSERT_TRUE(port.Receive(*proto, input));
    // The starting values differ from the expected ones, so the checks below pass only if the
    // decoder fills them in.
    uint32_t bankSize = 0;
    TCtrFlags flags;
    TPassPointType ppt = TPassPointType::pptUndef;
    ASSERT_TRUE(proto->DecodeGetCtrVersion(bankSize, flags, ppt));
    EXPECT_EQ(bankSize, 32768u);
    EXPECT_EQ(ppt, TPassPointType::pptDoor);

    // Another bus address: nothing answers.
    proto->GetCtrVersion(9);
    port.Send(proto->m_rOutData);
    // A grabbed packet that carries a converter error also counts as silence; the test fails only
    // on a reply with S_OK.
    EXPECT_FALSE(port.Receive(*proto, input, 300) && proto->m_nCvtError == S_OK);
}

TEST_P(EmulatorExchange, FaultsAreDroppedOrReported)
{
    // What the program sees of a write under each fault. A damaged Portan or Korvo frame is dropped
    // (no reply); a damaged advanced packet still pairs with its request and reads as a bad answer.
    enum class TSeen { Ack, Refusal, Nothing, BadAnswer };
    const bool bAdvanced = std::string(GetParam().sName) == "advanced";
    const struct
    {
        const char* sSwitch;
        TSeen seen;
    } faults[] = {
        {"--bad-checksum", bAdvanced ? TSeen::BadAnswer : TSeen::Nothing},
        {"--no-answer", TSeen::Nothing},
        {"--nack", TSeen::Refusal},
        {"--split", TSeen::Ack},
        {"--stale", TSeen::Ack},
    };
    const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const auto& f : faults) {
        // Each fault gets its own emulator, terminal and input buffer, so late bytes of one fault
        // can't be read under the next.
        TEmuProcess emulator;
        ASSERT_TRUE(emulator.Start(QString::fromLatin1(GetParam().sName), {QString::fromLatin1(f.sSwitch)}));
        TRawTerminal port(emulator.Endpoint());
        std::unique_ptr<TCvtProto> proto = GetParam().create();
        TByteBuffer input;
        // Two requests, so that --stale sends the first reply again ahead of the second.
        for (int i = 0; i < 2; ++i) {
            // The second request writes the next 8 bytes, right behind the first record.
            proto->CtrWrite(3, 3, 0, CtrMem::AreaBank, uint16_t(CtrMem::KeysOffset + i * 8), record, 8);
            port.Send(proto->m_rOutData);
            TSeen seen = TSeen::Nothing;
            // Where silence is expected the whole wait is spent, twice per fault, so it is cut to
            // 400 ms.
            if (port.Receive(*proto, input, f.seen == TSeen::Nothing ? 400 : 2000)) {
                // Tested before CheckNack, as a bad answer that is not a refusal would otherwise
                // be counted as an acknowledgement.
                if (proto->m_nCvtError == ZR_E_BADANSWER)
                    seen = TSeen::BadAnswer;
                else
                    seen = proto->CheckNack() ? TSeen::Refusal : TSeen::Ack;
            }
            EXPECT_EQ(int(seen), int(f.seen)) << f.sSwitch << " request " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, EmulatorExchange,
                         ::testing::Values(TFamily{"portan", [] { return std::unique_ptr<TCvtProto>(new TPortanProto); }},
                                           TFamily{"korvo", [] { return std::unique_ptr<TCvtProto>(new TKorvoProto); }},
                                           TFamily{"advanced",
                                                   [] { return std::unique_ptr<TCvtProto>(new TAdvancedProto); }}),
                         [](const ::testing::TestParamInfo<TFamily>& AInfo) { return std::string(AInfo.param.sName); });
