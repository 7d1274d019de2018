/*
 * Turns socket addresses into text, splits URLs into parts and finds this computer's IPv4 address.
 * The address functions all go through SplitSockAddr, which checks the family and length; the
 * callers only choose how to join the pieces. Failures are raised with an errno code through
 * RaiseOSError, except in GetLocalIpAddr, which returns an empty string.
 */
#include "foundation/uNetUtils.h"

#include "foundation/uShellUtils.h"

#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The port is in host byte order; bV6 tells the formatter that the address needs brackets before a
// port.
struct TAddrParts
{
    QString sIp;
    uint16_t nPort = 0;
    bool bV6 = false;
};

TAddrParts SplitSockAddr(const sockaddr* AAddr, int ALen)
{
    if (AAddr == nullptr)
        RaiseOSError(EFAULT);
    char buf[INET6_ADDRSTRLEN + 1] = {};
    TAddrParts r;
    if (AAddr->sa_family == AF_INET) {
        // The length is tested before the cast, so that no field is read beyond what the caller
        // supplied.
        if (ALen < int(sizeof(sockaddr_in)))
            RaiseOSError(EINVAL);
        const auto* p = reinterpret_cast<const sockaddr_in*>(AAddr);
        inet_ntop(AF_INET, &p->sin_addr, buf, sizeof buf);
        r.sIp = QString::fromLatin1(buf);
        r.nPort = ntohs(p->sin_port);
        return r;
    }
    if (AAddr->sa_family == AF_INET6) {
        if (ALen < int(sizeof(sockaddr_in6)))
            RaiseOSError(EINVAL);
        const auto* p = reinterpret_cast<const sockaddr_in6*>(AAddr);
        inet_ntop(AF_INET6, &p->sin6_addr, buf, sizeof buf);
        r.sIp = QString::fromLatin1(buf);
        // A link-local address is ambiguous without its interface, so a nonzero scope is appended
        // as a number: fe80::1 with scope 2 gives "fe80::1%2".
        if (p->sin6_scope_id != 0)
            r.sIp += QLatin1Char('%') + QString::number(p->sin6_scope_id);
        r.nPort = ntohs(p->sin6_port);
        r.bV6 = true;
        return r;
    }
    RaiseOSError(EAFNOSUPPORT);
}

// The limit counts a terminating null, as for a character buffer: with 32, a part of 31 characters
// passes and one of 32 raises. A part the caller did not ask for is not checked.
void CheckLength(const QString* AOut, const QString& AValue, int ABufferChars)
{
    if (AOut != nullptr && AValue.size() >= ABufferChars)
        RaiseOSError(ENOBUFS);
}

} // namespace

QString GetSocketPeerAddr(int ASocket)
{
    // This type is large enough for an address of either family; nLen goes in as its size and
    // comes back as the length used.
    sockaddr_storage addr{};
    socklen_t nLen = sizeof addr;
    if (getpeername(ASocket, reinterpret_cast<sockaddr*>(&addr), &nLen) != 0)
        RaiseOSError(errno);
    return SockAddrToStr(reinterpret_cast<const sockaddr*>(&addr), int(nLen));
}

QString SockAddrToStr(const sockaddr* AAddr, int ALen)
{
    const TAddrParts a = SplitSockAddr(AAddr, ALen);
    if (a.nPort == 0)
        return a.sIp;
    const QString sPort = QString::number(a.nPort);
    return a.bV6 ? QLatin1Char('[') + a.sIp + QLatin1String("]:") + sPort : a.sIp + QLatin1Char(':') + sPort;
}

QString SockAddrToIpStr(const sockaddr* AAddr, int ALen)
{
    return SplitSockAddr(AAddr, ALen).sIp;
}

void CrackUrl(const QString& AUrl, QString* AScheme, QString* AHost, QString* AUser, QString* APassword, QString* APath,
              QString* AExtra, uint16_t* APort)
{
    // Strict mode rejects a malformed URL where the tolerant one would try to repair it.
    const QUrl url(AUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        RaiseOSError(EINVAL);
    const QString sScheme = url.scheme();
    const QString sHost = url.host(QUrl::FullyDecoded);
    const QString sUser = url.userName(QUrl::FullyDecoded);
    const QString sPassword = url.password(QUrl::FullyDecoded);
    const QString sPath = url.path(QUrl::FullyDecoded);
    QString sExtra;
    if (url.hasQuery())
        sExtra += QLatin1Char('?') + url.query(QUrl::FullyDecoded);
    if (url.hasFragment())
        sExtra += QLatin1Char('#') + url.fragment(QUrl::FullyDecoded);
    CheckLength(AScheme, sScheme, 32);
    CheckLength(AHost, sHost, 256);
    CheckLength(AUser, sUser, 128);
    CheckLength(APassword, sPassword, 128);
    CheckLength(APath, sPath, 2048);
    CheckLength(AExtra, sExtra, 1024);

    int nDefault = 0;
    const QString sLower = sScheme.toLower();
    if (sLower == QLatin1String("http"))
        nDefault = 80;
    else if (sLower == QLatin1String("https"))
        nDefault = 443;
    else if (sLower == QLatin1String("ftp"))
        nDefault = 21;

    if (AScheme != nullptr)
        *AScheme = sScheme;
    if (AHost != nullptr)
        *AHost = sHost;
    if (AUser != nullptr)
        *AUser = sUser;
    if (APassword != nullptr)
        *APassword = sPassword;
    if (APath != nullptr)
        *APath = sPath;
    if (AExtra != nullptr)
        *AExtra = sExtra;
    if (APort != nullptr)
        *APort = uint16_t(url.port(nDefault));
}

QString GetLocalIpAddr(int /*AVersion*/)
{
    // One byte more than gethostname may fill stays zero, so the name is terminated even if it was
    // cut.
    char name[257] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* pList = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &pList) != 0 || pList == nullptr)
        return {};
    char buf[INET_ADDRSTRLEN] = {};
    const auto* p = reinterpret_cast<const sockaddr_in*>(pList->ai_addr);
    const QString s =
        inet_ntop(AF_INET, &p->sin_addr, buf, sizeof buf) != nullptr ? QString::fromLatin1(buf) : QString();
    // The text has been copied into s by now; the list must not be read after this.
    freeaddrinfo(pList);
    return s;
}
