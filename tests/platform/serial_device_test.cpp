#include "platform/uSerialDevice.h"
#include "support/WaitBudget.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

extern char** environ;

namespace {

// A pseudo-terminal pair: the test plays the device on the master side.
class SerialDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int hSlave = -1;
        char sName[128];
        ASSERT_EQ(openpty(&m_hMaster, &hSlave, sName, nullptr, nullptr), 0);
        close(hSlave);
        m_sSlave = sName;
    }
    void TearDown() override
    {
        if (m_hMaster >= 0)
            close(m_hMaster);
    }

    // Waits until fd is readable; pseudo-terminals pass data on a little later.
    static bool Readable(int fd, int nMs = 2000)
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, nMs) > 0;
    }
    std::string ReadAll(TSerialDevice& d, size_t nWant)
    {
        std::string s;
        while (s.size() < nWant && Readable(d.Fd())) {
            char buf[256];
            ssize_t n = d.Read(buf, sizeof(buf));
            if (n <= 0)
                break;
            s.append(buf, n);
        }
        return s;
    }

    int m_hMaster = -1;
    std::string m_sSlave;
};

} // namespace

TEST_F(SerialDevice, RawEightBitsPassUnchangedBothWays)
{
    TSerialDevice d;
    ASSERT_EQ(d.Open(m_sSlave.c_str()), 0);
    ASSERT_EQ(d.Configure(57600, 0), 0);
    // CR, LF, XON, XOFF, NUL, 0xFF and the interrupt character must not be interpreted.
    const std::string sData("\r\n\x11\x13\x00\xff\x03\x7f", 8);
    ASSERT_EQ(write(m_hMaster, sData.data(), sData.size()), 8);
    EXPECT_EQ(ReadAll(d, 8), sData);

    EXPECT_EQ(d.Write(sData.data(), sData.size()), 8);
    std::string sBack;
    while (sBack.size() < 8 && Readable(m_hMaster)) {
        char buf[64];
        ssize_t n = read(m_hMaster, buf, sizeof(buf));
        ASSERT_GT(n, 0);
        sBack.append(buf, n);
    }
    EXPECT_EQ(sBack, sData); // no LF to CR LF on output
    char c;
    EXPECT_EQ(d.Read(&c, 1), 0); // nothing waiting: 0, not an error
}

TEST_F(SerialDevice, RatesBeyondTheStandardTableAreSetExactly)
{
    TSerialDevice d;
    ASSERT_EQ(d.Open(m_sSlave.c_str()), 0);
    for (uint32_t nBaud : {9600u, 115200u, 230400u, 256000u, 57600u}) {
        ASSERT_EQ(d.Configure(nBaud, 0), 0);
        uint32_t nGot = 0;
        ASSERT_EQ(d.GetBaud(nGot), 0);
        EXPECT_EQ(nGot, nBaud);
    }
    // Rate 0 keeps what the device has.
    ASSERT_EQ(d.Configure(0, 2), 0);
    uint32_t nGot = 0;
    ASSERT_EQ(d.GetBaud(nGot), 0);
    EXPECT_EQ(nGot, 57600u);
    // Asking leaves the device's rate as it was.
    EXPECT_TRUE(d.CanSetBaud(256000));
    ASSERT_EQ(d.GetBaud(nGot), 0);
    EXPECT_EQ(nGot, 57600u);
    EXPECT_FALSE(d.CanSetBaud(0));
}

TEST_F(SerialDevice, InQueueAndPurge)
{
    TSerialDevice d;
    ASSERT_EQ(d.Open(m_sSlave.c_str()), 0);
    ASSERT_EQ(d.Configure(9600, 0), 0);
    ASSERT_EQ(write(m_hMaster, "hello", 5), 5);
    ASSERT_TRUE(Readable(d.Fd()));
    int n = 0;
    ASSERT_EQ(d.InQueue(n), 0);
    EXPECT_EQ(n, 5);
    ASSERT_EQ(d.Purge(true, false), 0);
    ASSERT_EQ(d.InQueue(n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(Readable(d.Fd(), 0));
}

TEST_F(SerialDevice, SecondOpenIsBusyUntilTheFirstCloses)
{
    TSerialDevice d1, d2;
    ASSERT_EQ(d1.Open(m_sSlave.c_str()), 0);
    EXPECT_EQ(d2.Open(m_sSlave.c_str()), EBUSY);
    EXPECT_FALSE(d2.IsOpen());
    d1.Close();
    EXPECT_EQ(d2.Open(m_sSlave.c_str()), 0);
}

TEST_F(SerialDevice, DeviceLockedByAnotherProgramIsBusy)
{
    // flock(1) holds the advisory lock on the device while its command sleeps (-o: only flock holds it).
    // Both run in a process group of their own, ended together below; the sleep only has to outlast
    // the test.
    pid_t pid;
    std::string sPath = m_sSlave;
    char sFlock[] = "flock", sArgX[] = "-xo", sSleep[] = "sleep", sSecs[] = "120";
    char* argv[] = {sFlock, sArgX, sPath.data(), sSleep, sSecs, nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int nSpawn = posix_spawnp(&pid, "flock", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(nSpawn, 0);
    TSerialDevice d;
    int nErr = 0;
    const auto tLocked = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBudgetMs);
    while (std::chrono::steady_clock::now() < tLocked) { // until flock has taken the lock
        nErr = d.Open(m_sSlave.c_str());
        if (nErr != 0)
            break;
        d.Close();
        usleep(20000);
    }
    EXPECT_EQ(nErr, EBUSY);
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    // flock's command may hold the descriptor a moment longer, between its fork and closing it.
    const auto tFreed = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBudgetMs);
    while ((nErr = d.Open(m_sSlave.c_str())) == EBUSY && std::chrono::steady_clock::now() < tFreed)
        usleep(20000);
    EXPECT_EQ(nErr, 0);
}

TEST_F(SerialDevice, ExclusiveModeRefusesOtherUsers)
{
    TSerialDevice d;
    ASSERT_EQ(d.Open(m_sSlave.c_str()), 0);
    chmod(m_sSlave.c_str(), 0666);
    // The kernel lets the superuser through TIOCEXCL, so the other user is played by "nobody".
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(2);
        const int fd = open(m_sSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        _exit(fd < 0 && errno == EBUSY ? 0 : 1);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
}

TEST_F(SerialDevice, MissingDevice)
{
    TSerialDevice d;
    EXPECT_EQ(d.Open("/dev/ttyBrelvNoSuchPort"), ENOENT);
    EXPECT_FALSE(d.IsOpen());
}

TEST_F(SerialDevice, ClosedFarEndReadsAsIoError)
{
    TSerialDevice d;
    ASSERT_EQ(d.Open(m_sSlave.c_str()), 0);
    ASSERT_EQ(d.Configure(9600, 0), 0);
    close(m_hMaster);
    m_hMaster = -1;
    pollfd p{d.Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & (POLLHUP | POLLERR));
    char buf[8];
    EXPECT_EQ(d.Read(buf, sizeof(buf)), -EIO);
}

TEST_F(SerialDevice, AttachAndDetachHandTheDescriptorOver)
{
    TSerialDevice d;
    ASSERT_EQ(d.Open(m_sSlave.c_str()), 0);
    const int fd = d.Detach();
    EXPECT_FALSE(d.IsOpen());
    EXPECT_GE(fcntl(fd, F_GETFD), 0); // still open
    TSerialDevice d2;
    d2.Attach(fd);
    EXPECT_EQ(d2.Fd(), fd);
    d2.Close();
    EXPECT_LT(fcntl(fd, F_GETFD), 0);
}
