/*
 * Probes sockets and device names to tell whether sound can be played, keeping nothing between
 * calls. HasAudioOutput tries the named servers, or the default sockets when none is named, then
 * the ALSA device folder, and stops at the first success.
 */
#include "platform/uAudioOutputs.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects instead of looking for the file, because a socket file can outlast the server that made
// it.
bool LocalSocketAnswers(const QString& APath)
{
    const QByteArray aPath = QFile::encodeName(APath);
    sockaddr_un addr{};
    // One byte stays free for the closing zero that addr{} supplies: with Linux's 108-byte
    // sun_path the longest path is 107 bytes.
    if (aPath.isEmpty() || size_t(aPath.size()) >= sizeof(addr.sun_path))
        return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, aPath.constData(), size_t(aPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool fOk = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return fOk;
}

// One entry of $PULSE_SERVER: "unix:/path", "/path", "tcp:host:port", each optionally prefixed by
// "{machine id}".
bool PulseServerAnswers(QString AEntry)
{
    if (AEntry.startsWith(QLatin1Char('{'))) {
        const qsizetype nEnd = AEntry.indexOf(QLatin1Char('}'));
        // "{id}unix:/run/p" becomes "unix:/run/p"; without a closing brace the entry becomes empty
        // and fails at the last return.
        AEntry = nEnd < 0 ? QString() : AEntry.mid(nEnd + 1);
    }
    if (AEntry.startsWith(QLatin1String("unix:")))
        return LocalSocketAnswers(AEntry.mid(5));
    if (AEntry.startsWith(QLatin1Char('/')))
        return LocalSocketAnswers(AEntry);
    return !AEntry.isEmpty();
}

} // namespace

TAudioOutputPlaces TAudioOutputPlaces::FromEnvironment()
{
    return {qEnvironmentVariable("PULSE_SERVER"), qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/dev/snd")};
}

// The device listing needs QDir::System, since device nodes are not regular files. A capture
// device such as pcmC0D0c does not match the pattern.
bool HasAudioOutput(const TAudioOutputPlaces& APlaces)
{
    const QStringList aServers = APlaces.m_sPulseServer.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& s : aServers)
        if (PulseServerAnswers(s))
            return true;
    // A named server is the only one the sound library asks.
    if (aServers.isEmpty() && !APlaces.m_sRuntimeDir.isEmpty()) {
        const QDir run(APlaces.m_sRuntimeDir);
        if (LocalSocketAnswers(run.filePath(QStringLiteral("pulse/native"))) ||
            LocalSocketAnswers(run.filePath(QStringLiteral("pipewire-0"))))
            return true;
    }
    // ALSA names its playback devices pcmC<card>D<device>p.
    return !QDir(APlaces.m_sSoundDevDir)
                .entryList({QStringLiteral("pcmC*D*p")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot)
                .isEmpty();
}
