#include "foundation/uException.h"
#include "foundation/uNetUtils.h"
#include "support/FakeIgd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

sockaddr_in V4(const char* ip, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

TEST(NetUtils, SockAddrTexts)
{
    const struct
    {
        const char* ip;
        uint16_t port;
        const char* full;
        const char* ipOnly;
    } cases[] = {
        {"192.168.1.5", 25001, "192.168.1.5:25001", "192.168.1.5"},
        {"10.0.0.1", 0, "10.0.0.1", "10.0.0.1"},
        {"255.255.255.255", 65535, "255.255.255.255:65535", "255.255.255.255"},
    };
    for (const auto& c : cases) {
        const sockaddr_in a = V4(c.ip, c.port);
        const auto* p = reinterpret_cast<const sockaddr*>(&a);
        EXPECT_EQ(SockAddrToStr(p, sizeof a).toStdString(), c.full);
        EXPECT_EQ(SockAddrToIpStr(p, sizeof a).toStdString(), c.ipOnly);
    }

    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "fe80::1", &a6.sin6_addr);
    const auto* p6 = reinterpret_cast<const sockaddr*>(&a6);
    EXPECT_EQ(SockAddrToStr(p6, sizeof a6), "fe80::1");
    EXPECT_EQ(SockAddrToIpStr(p6, sizeof a6), "fe80::1");
    a6.sin6_port = htons(443);
    EXPECT_EQ(SockAddrToStr(p6, sizeof a6), "[fe80::1]:443");
    EXPECT_EQ(SockAddrToIpStr(p6, sizeof a6), "fe80::1");

    const sockaddr_in a = V4("1.2.3.4", 1);
    EXPECT_THROW(SockAddrToStr(reinterpret_cast<const sockaddr*>(&a), 4), EOSError);
    sockaddr unix{};
    unix.sa_family = AF_UNIX;
    try {
        SockAddrToStr(&unix, sizeof unix);
        FAIL();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), EAFNOSUPPORT);
    }
}

TEST(NetUtils, PeerAddressOfALoopbackConnection)
{
    const int srv = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = V4("127.0.0.1", 0);
    ASSERT_EQ(bind(srv, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(srv, 1), 0);
    socklen_t len = sizeof a;
    getsockname(srv, reinterpret_cast<sockaddr*>(&a), &len);

    const int cli = socket(AF_INET, SOCK_STREAM, 0);
    try {
        GetSocketPeerAddr(cli);
        FAIL() << "not connected";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), ENOTCONN);
    }
    ASSERT_EQ(connect(cli, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int acc = accept(srv, nullptr, nullptr);
    sockaddr_in local{};
    len = sizeof local;
    getsockname(cli, reinterpret_cast<sockaddr*>(&local), &len);

    EXPECT_EQ(GetSocketPeerAddr(acc), QString("127.0.0.1:%1").arg(ntohs(local.sin_port)));
    EXPECT_EQ(GetSocketPeerAddr(cli), QString("127.0.0.1:%1").arg(ntohs(a.sin_port)));
    close(acc);
    close(cli);
    close(srv);
    EXPECT_THROW(GetSocketPeerAddr(-1), EOSError);
}

TEST(NetUtils, CrackUrl)
{
    QString scheme, host, user, pass, path, extra;
    uint16_t port = 0;
    CrackUrl("https://bob:s%40cret@updates.example.org:8443/files/Brelv%20app.txt?x=1&y=%32#top", &scheme, &host, &user,
             &pass, &path, &extra, &port);
    EXPECT_EQ(scheme, "https");
    EXPECT_EQ(host, "updates.example.org");
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(pass, "s@cret");
    EXPECT_EQ(path, "/files/Brelv app.txt");
    EXPECT_EQ(extra, "?x=1&y=2#top");
    EXPECT_EQ(port, 8443);

    const struct
    {
        const char* url;
        uint16_t port;
    } ports[] = {{"https://a.example/", 443},
                 {"http://a.example", 80},
                 {"ftp://a.example/f", 21},
                 {"HTTPS://a.example/", 443},
                 {"gopher://a.example/", 0}};
    for (const auto& c : ports) {
        uint16_t p = 1;
        QString h;
        CrackUrl(c.url, nullptr, &h, nullptr, nullptr, nullptr, nullptr, &p);
        EXPECT_EQ(p, c.port) << c.url;
        EXPECT_EQ(h, "a.example") << c.url;
    }

    for (const char* bad : {"", "no scheme here", "http://exa mple.org/", "http://a.example:99999/"})
        EXPECT_THROW(CrackUrl(bad, &scheme), EOSError) << bad;
    // A part longer than its limit fails only when it is asked for.
    const QString longPath = "http://a.example/" + QString(2100, 'p');
    EXPECT_THROW(CrackUrl(longPath, nullptr, nullptr, nullptr, nullptr, &path), EOSError);
    EXPECT_NO_THROW(CrackUrl(longPath, nullptr, &host));
}

TEST(NetUtils, LocalIpAddrIsDottedIPv4)
{
    const QString ip = GetLocalIpAddr(0x202);
    if (ip.isEmpty())
        GTEST_SKIP() << "the host name does not resolve here";
    in_addr a{};
    EXPECT_EQ(inet_pton(AF_INET, ip.toLatin1().constData(), &a), 1) << ip.toStdString();
}

bool Has(const std::string& s, const std::string& part)
{
    return s.find(part) != std::string::npos;
}

class UPnP : public ::testing::Test
{
protected:
    void TearDown() override { TUPnP_PortMapTable::SetRootDescUrl(QString()); }
};

TEST_F(UPnP, AddAndRemoveTalkToTheRouter)
{
    FakeIgd igd;
    TUPnP_PortMapTable::SetRootDescUrl(igd.DescUrl());
    if (!TUPnP_PortMapTable::Add(true, 25000, 25001, "192.168.1.7", "tcp", "Brelvane/1.13") && igd.Calls().empty())
        GTEST_SKIP() << "miniupnpc is not installed";
    ASSERT_EQ(igd.Calls().size(), 1u);
    const std::string add = igd.Calls()[0];
    EXPECT_TRUE(Has(add, "AddPortMapping")) << add;
    EXPECT_TRUE(Has(add, "<NewExternalPort>25000</NewExternalPort>")) << add;
    EXPECT_TRUE(Has(add, "<NewInternalPort>25001</NewInternalPort>")) << add;
    EXPECT_TRUE(Has(add, "<NewProtocol>TCP</NewProtocol>")) << add;
    EXPECT_TRUE(Has(add, "<NewInternalClient>192.168.1.7</NewInternalClient>")) << add;
    EXPECT_TRUE(Has(add, "<NewEnabled>1</NewEnabled>")) << add;
    EXPECT_TRUE(Has(add, "<NewPortMappingDescription>Brelvane/1.13</NewPortMappingDescription>")) << add;

    EXPECT_TRUE(TUPnP_PortMapTable::Remove(25000, "udp"));
    ASSERT_EQ(igd.Calls().size(), 2u);
    EXPECT_TRUE(Has(igd.Calls()[1], "DeletePortMapping"));
    EXPECT_TRUE(Has(igd.Calls()[1], "<NewProtocol>UDP</NewProtocol>"));

    // A refused mapping is false, and an inactive one is not sent.
    igd.m_nErrorCode = 718;
    EXPECT_FALSE(TUPnP_PortMapTable::Add(true, 25000, 25001, "192.168.1.7", "TCP", "x"));
    EXPECT_FALSE(TUPnP_PortMapTable::Remove(25000, "TCP"));
    const size_t nCalls = igd.Calls().size();
    EXPECT_EQ(nCalls, 4u);
    EXPECT_FALSE(TUPnP_PortMapTable::Add(false, 25000, 25001, "192.168.1.7", "TCP", "x"));
    EXPECT_EQ(igd.Calls().size(), nCalls);
}

TEST_F(UPnP, NoRouterGivesFalse)
{
    // A port nobody listens on: the description cannot be fetched.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = V4("127.0.0.1", 0);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    TUPnP_PortMapTable::SetRootDescUrl(QString("http://127.0.0.1:%1/rootDesc.xml").arg(ntohs(a.sin_port)));
    EXPECT_FALSE(TUPnP_PortMapTable::Add(true, 1, 1, "127.0.0.1", "tcp", "x"));
    EXPECT_FALSE(TUPnP_PortMapTable::Remove(1, "tcp"));
}

} // namespace
