// Key writes into the device emulator's controller on a pseudo-terminal by a program killed at any
// moment (tests/controller_work/programs/key_write_peer.cpp: keys changed, the key memory saved or not, all cells
// or the changed ones written): after each kill the document, opened again as the next start opens
// it, calls no cell in step that the controller does not hold.

#include "devices/DispatcherTestUtil.h"
#include "storage/DocTestUtil.h"

#include "devices/uCtrRecords.h"
#include "support/ChildProcess.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kBankSize = 8192;
constexpr int kKeyRecordSize = 8;
constexpr int kKeysOffset = 192;

QString PeerProgram()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2) +
           QStringLiteral("/tools/brelv_key_write_peer");
}

// The lines a child program writes on its standard output, as they come.
class TChildLines
{
public:
    explicit TChildLines(int AFd) : m_hFd(AFd) {}
    ~TChildLines() { ::close(m_hFd); }
    TChildLines(const TChildLines&) = delete;
    TChildLines& operator=(const TChildLines&) = delete;

    // The next whole line, waiting up to AWaitMs for it; false when none came or the output ended.
    bool Next(QByteArray& VLine, int AWaitMs)
    {
        for (;;) {
            const qsizetype nEnd = m_aBuf.indexOf('\n');
            if (nEnd >= 0) {
                VLine = m_aBuf.left(nEnd);
                m_aBuf.remove(0, nEnd + 1);
                return true;
            }
            pollfd p{m_hFd, POLLIN, 0};
            const int nReady = ::poll(&p, 1, AWaitMs);
            if (nReady < 0 && errno == EINTR)
                continue;
            if (nReady <= 0)
                return false;
            char c[512];
            const ssize_t n = ::read(m_hFd, c, sizeof(c));
            if (n <= 0) {
                m_fEnded = true;
                return false;
            }
            m_aBuf.append(c, n);
        }
    }
    bool Ended() const { return m_fEnded; }

private:
    int m_hFd;
    QByteArray m_aBuf;
    bool m_fEnded = false;
};

// Where a round kills the writer: after its n-th report of a kind, and, for a write, after the
// emulator has stored m more key blocks of it (or the write ended), m chosen for each kind of write.
struct TKillPlan
{
    QByteArray sAfter;
    int nNth = 1;
    int nBlocksOfAll = 0;
    int nBlocksOfChanged = 0;
};

class CtrKeyWriteKill : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        TestApp();
        ASSERT_TRUE(m_oEmu.Start(QStringLiteral("portan"), {QStringLiteral("--bank-size"), QString::number(kBankSize)}))
            << m_oEmu.Error().toStdString();
        m_pDoc->Open(true);
        NewEmulatorCtrRecord(*m_pDoc, m_oEmu.Endpoint(), kBankSize);
        FreeDoc();
    }
    void TearDown() override
    {
        m_oEmu.Stop();
        DocFileTest::TearDown();
    }

    // Starts the writer and kills it where the plan says; false when it did not get there. VMidWrite
    // tells whether the kill came while a write was under way, after the emulator stored a block of it.
    bool RunAndKill(unsigned ASeed, const TKillPlan& APlan, bool& VMidWrite)
    {
        VMidWrite = false;
        int aOut[2];
        if (pipe2(aOut, O_CLOEXEC) != 0)
            return false;
        const QString sErr = Path(QStringLiteral("peer.err"));
        const pid_t nPid = SpawnChild({PeerProgram(), m_sFile, QString::number(ASeed)}, -1, aOut[1], sErr);
        ::close(aOut[1]);
        TChildLines oLines(aOut[0]);
        bool fThere = nPid > 0 && ReachKillPoint(oLines, APlan, VMidWrite);
        if (nPid > 0) {
            ::kill(nPid, SIGKILL);
            int nStatus = 0;
            waitpid(nPid, &nStatus, 0);
            if (!(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL)) {
                ADD_FAILURE() << "the writer ended by itself: " << nStatus;
                fThere = false;
            }
        }
        if (!fThere) {
            QFile f(sErr);
            ADD_FAILURE() << "the writer did not reach its kill point; it said: "
                          << (f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string());
        }
        return fThere;
    }

    bool ReachKillPoint(TChildLines& ALines, const TKillPlan& APlan, bool& VMidWrite)
    {
        static const QRegularExpression reBlock(QStringLiteral("ctr-cmd [35] 00a0"));
        QElapsedTimer t;
        t.start();
        int nSeen = 0;
        bool fWriting = false;
        int nBlocks = 0;
        int nBlocksToKill = 0;
        QByteArray sLine;
        while (t.elapsed() < kWaitBudgetMs) {
            const bool fLine = ALines.Next(sLine, 5);
            if (fWriting) {
                nBlocks += int(m_oEmu.LogSince(m_nLogPos).count(reBlock));
                if (nBlocks >= nBlocksToKill) {
                    VMidWrite = nBlocks > 0 && !(fLine && sLine == "written");
                    return true;
                }
            }
            if (!fLine) {
                if (ALines.Ended())
                    return false;
                continue;
            }
            if (fWriting && sLine == "written")
                return true;
            if (!sLine.startsWith(APlan.sAfter) || ++nSeen < APlan.nNth)
                continue;
            if (APlan.sAfter != "write ")
                return true;
            m_oEmu.LogSince(m_nLogPos);
            fWriting = true;
            nBlocksToKill = sLine == "write all" ? APlan.nBlocksOfAll : APlan.nBlocksOfChanged;
        }
        return false;
    }

    // Opens the document again, as the next start does, and counts the cells it calls in step (its
    // sync bit set, or the memory's flag) that the emulator's controller does not hold.
    int WrongCellsInStep()
    {
        NewDoc();
        m_pDoc->Open(false);
        EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
        if (m_pDoc->m_oCtrs.empty())
            return -1;
        TCtrInfo& c = *m_pDoc->m_oCtrs.front();
        const bool fAllInStep = c.m_fCardsSync;
        c.OpenCardsDump();
        const int nCells = c.m_oCardsDump->m_aBanks[0].CellCount();
        const QByteArray aMemory = m_oEmu.Memory(0, 0xA0, kKeysOffset, nCells * kKeyRecordSize);
        EXPECT_EQ(aMemory.size(), nCells * kKeyRecordSize) << "the emulator's key cells";
        int nWrong = 0;
        for (int i = 0; i < nCells && (i + 1) * kKeyRecordSize <= aMemory.size(); ++i) {
            if (!fAllInStep && !c.GetKeyCellSyncFlag(0, i))
                continue;
            TCtrKey rCell;
            DecodeCtrKey(reinterpret_cast<const uint8_t*>(aMemory.constData()) + i * kKeyRecordSize, kKeyRecordSize,
                         false, rCell);
            if (!Holds(rCell, c.GetKeyByCell(0, i)))
                ++nWrong;
        }
        c.CloseCardsDump(false);
        FreeDoc();
        return nWrong;
    }

    // The controller's cell holds the key (or is empty without one), as the controller uses it.
    static bool Holds(const TCtrKey& ACell, const TDKey* AKey)
    {
        if (AKey == nullptr)
            return !ACell.m_fEnabled;
        const TDKeyBankParams& r = AKey->m_aBanks[0];
        return ACell.m_fEnabled && ACell.m_rKeyNum.Similar(AKey->m_rKeyNum) && ACell.m_nKeyType == AKey->m_nKeyType &&
               ACell.m_nKeyFlags == AKey->m_nKeyFlags && (ACell.m_nAccess == 0) == r.m_fBlocked &&
               (ACell.m_nAccess == 0 || ACell.m_nAccess == r.m_nAccess);
    }

    TEmuProcess m_oEmu;
    qint64 m_nLogPos = 0;
};

TEST_F(CtrKeyWriteKill, NoCellIsCalledInStepThatTheControllerDoesNotHold)
{
    const unsigned nSeed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << nSeed);
    std::mt19937 rnd(nSeed);
    constexpr int nRounds = 56;
    int nWrongKills = 0, nWrongCells = 0, nMidWrite = 0;
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        SCOPED_TRACE(::testing::Message() << "round " << nRound);
        // Most kills come during a write ("Write all" stores 167 blocks, "Write changed" a few, or all
        // of them while the memory was never written); the others between the steps around it.
        TKillPlan plan;
        switch (rnd() % 8) {
        case 0:
            plan.sAfter = "edited";
            break;
        case 1:
            plan.sAfter = "saved";
            break;
        default:
            plan.sAfter = "write ";
            plan.nBlocksOfAll = 1 + int(rnd() % 167);
            plan.nBlocksOfChanged = 1 + int(rnd() % 3);
            break;
        }
        plan.nNth = 1 + int(rnd() % 3);
        bool fMidWrite = false;
        ASSERT_TRUE(RunAndKill(unsigned(rnd()), plan, fMidWrite));
        nMidWrite += fMidWrite ? 1 : 0;
        const int nWrong = WrongCellsInStep();
        ASSERT_GE(nWrong, 0);
        if (nWrong > 0) {
            ++nWrongKills;
            nWrongCells += nWrong;
        }
    }
    std::cout << "kills " << nRounds << ", during a write " << nMidWrite << ", with a cell wrongly in step "
              << nWrongKills << " (" << nWrongCells << " cells)" << std::endl;
    EXPECT_EQ(nWrongKills, 0) << nWrongCells << " cells wrongly in step";
    EXPECT_GE(nMidWrite, nRounds / 5) << "too few kills came during a write";
}

} // namespace
