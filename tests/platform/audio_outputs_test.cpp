// The audio output probe against folders of the test's own: sound-server sockets that a listener of
// the test answers on, a socket file that no server holds any more, and ALSA device names.

#include "platform/uAudioOutputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A Unix socket bound at a path; listening, or (AListen false) left as a file no server answers on.
class TUnixSocket
{
public:
    TUnixSocket(const QString& APath, bool AListen)
    {
        QDir().mkpath(QFileInfo(APath).absolutePath());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray a = QFile::encodeName(APath);
        std::memcpy(addr.sun_path, a.constData(), size_t(a.size()));
        m_nFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_fOk = m_nFd >= 0 && ::bind(m_nFd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
                (!AListen || ::listen(m_nFd, 4) == 0);
        if (!AListen && m_nFd >= 0) {
            ::close(m_nFd);
            m_nFd = -1;
        }
    }
    ~TUnixSocket()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    bool Ok() const { return m_fOk; }

private:
    int m_nFd = -1;
    bool m_fOk = false;
};

class AudioOutputs : public ::testing::Test
{
protected:
    QString Path(const char* AName) const { return m_oDir.filePath(QString::fromLatin1(AName)); }
    void Touch(const char* AName)
    {
        QDir().mkpath(QFileInfo(Path(AName)).absolutePath());
        QFile f(Path(AName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TAudioOutputPlaces Places(const QString& APulseServer = {}) const
    {
        return {APulseServer, Path("run"), Path("snd")};
    }

    QTemporaryDir m_oDir;
};

TEST_F(AudioOutputs, NoServerAndNoPlaybackDeviceIsNoOutput)
{
    QDir().mkpath(Path("run"));
    Touch("snd/controlC0");
    Touch("snd/pcmC0D0c"); // capture only
    EXPECT_FALSE(HasAudioOutput(Places()));
    // A socket file that no server holds any more (the server ended) is no server.
    TUnixSocket stale(Path("run/pulse/native"), false);
    ASSERT_TRUE(stale.Ok());
    EXPECT_FALSE(HasAudioOutput(Places()));
}

TEST_F(AudioOutputs, AnAlsaPlaybackDeviceIsAnOutput)
{
    Touch("snd/pcmC1D3p");
    EXPECT_TRUE(HasAudioOutput(Places()));
}

TEST_F(AudioOutputs, ASoundServerThatAnswersOnItsDefaultSocketIsAnOutput)
{
    for (const char* sSocket : {"run/pulse/native", "run/pipewire-0"}) {
        SCOPED_TRACE(sSocket);
        TUnixSocket server(Path(sSocket), true);
        ASSERT_TRUE(server.Ok());
        EXPECT_TRUE(HasAudioOutput(Places()));
    }
}

// A named server is the one the sound library asks: another socket does not stand in for it.
TEST_F(AudioOutputs, ANamedServerIsAskedInPlaceOfTheDefaultSockets)
{
    TUnixSocket deflt(Path("run/pulse/native"), true);
    TUnixSocket named(Path("other/native"), true);
    ASSERT_TRUE(deflt.Ok() && named.Ok());
    const QString sNamed = Path("other/native");
    const QString sMissing = Path("missing/native");
    struct TCase
    {
        QString sServer;
        bool fOutput;
    };
    const TCase aCases[] = {
        {QStringLiteral("unix:") + sNamed, true},
        {sNamed, true},
        {QStringLiteral("{0123abcd}unix:") + sNamed, true},
        {QStringLiteral("unix:") + sMissing + QStringLiteral(" unix:") + sNamed, true},
        {QStringLiteral("unix:") + sMissing, false},
        {QStringLiteral("tcp:sound.example:4713"), true}, // not probed: never refused on a guess
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sServer.toStdString());
        EXPECT_EQ(HasAudioOutput(Places(c.sServer)), c.fOutput);
    }
}

} // namespace
