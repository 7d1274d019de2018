/*
 * A loopback listener on a port the kernel picks, served by one background thread that handles
 * connections one after another. A test passes DescUrl() to the client, which reads the control
 * path from the description and posts its SOAP calls there. Each call's body is stored under a
 * mutex before the answer goes out, and Calls() reads the list from the test's thread. The atomic
 * error code switches answers between success and a SOAP fault while the thread runs.
 */
#pragma once

// A router for the tests of UPnP port mapping: it answers over loopback HTTP with its root
// description and takes the control calls of its WANIPConnection service, recording each SOAP body.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeIgd
{
public:
    FakeIgd()
    {
        // The zeroed address leaves the port at 0, so bind takes a free one and getsockname reads
        // back which it was; tests running in parallel therefore do not collide.
        m_nListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_nListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_nListen, 8);
        socklen_t len = sizeof a;
        getsockname(m_nListen, reinterpret_cast<sockaddr*>(&a), &len);
        m_nPort = ntohs(a.sin_port);
        // Started last, because Serve() uses the listening socket at once.
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeIgd()
    {
        // The order matters: shutdown makes a blocked accept fail, which ends Serve(), and the
        // join keeps the members alive until the thread has gone.
        m_bStop = true;
        shutdown(m_nListen, SHUT_RDWR);
        close(m_nListen);
        m_thread.join();
    }

    QString DescUrl() const { return QString("http://127.0.0.1:%1/rootDesc.xml").arg(m_nPort); }
    // Returns a copy, since the serving thread may append while the caller looks through the
    // result.
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    std::atomic<int> m_nErrorCode{0}; // a UPnP error to answer control calls with; 0: success

private:
    int m_nListen = -1;
    uint16_t m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_calls;

    // The controlURL here must stay the path Serve() matches for POST requests; other paths get a
    // 404.
    static std::string Desc()
    {
        return "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
               "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
               "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
               "<friendlyName>Test router</friendlyName><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
               "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
               "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId><controlURL>/ctl/IPConn</controlURL>"
               "<eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>"
               "</service></serviceList></device></deviceList></device></deviceList></device></root>";
    }

    std::string Answer(const std::string& body)
    {
        if (m_nErrorCode != 0)
            return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                   "<s:Body><s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                   "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                   std::to_string(m_nErrorCode) +
                   "</errorCode><errorDescription>Refused</errorDescription></UPnPError></detail></s:Fault>"
                   "</s:Body></s:Envelope>";
        // Any body that does not mention DeletePortMapping is answered as AddPortMapping.
        const std::string action =
            body.find("DeletePortMapping") != std::string::npos ? "DeletePortMapping" : "AddPortMapping";
        return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
               "<u:" +
               action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"></u:" + action +
               "Response></s:Body></s:Envelope>";
    }

    void Serve()
    {
        while (!m_bStop) {
            const int c = accept(m_nListen, nullptr, nullptr);
            if (c < 0)
                return;
            std::string req;
            char buf[4096];
            size_t nBodyStart = std::string::npos, nLength = 0;
            while (true) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                req.append(buf, size_t(n));
                // nBodyStart stays npos until the blank line ending the headers has arrived,
                // perhaps over several reads.
                if (nBodyStart == std::string::npos && (nBodyStart = req.find("\r\n\r\n")) != std::string::npos) {
                    nBodyStart += 4;
                    // Leaving out the first letter accepts "Content-Length" and "content-Length";
                    // the 14 skips the searched text. With headers of 120 bytes and a length of
                    // 300, reading stops at 420 bytes. Without the header the length is 0.
                    const size_t p = req.find("ontent-Length:");
                    nLength = p == std::string::npos ? 0 : std::stoul(req.substr(p + 14));
                }
                if (nBodyStart != std::string::npos && req.size() >= nBodyStart + nLength)
                    break;
            }
            std::string body, status = "200 OK";
            if (req.rfind("GET /rootDesc.xml", 0) == 0) {
                body = Desc();
            } else if (req.rfind("POST /ctl/IPConn", 0) == 0) {
                const std::string soap = nBodyStart == std::string::npos ? "" : req.substr(nBodyStart);
                {
                    // Recorded before the reply is sent, so a client holding its answer finds the
                    // call already in Calls(), refused ones included.
                    std::lock_guard lock(m_lock);
                    m_calls.push_back(soap);
                }
                body = Answer(soap);
                if (m_nErrorCode != 0)
                    status = "500 Internal Server Error";
            } else {
                status = "404 Not Found";
            }
            const std::string resp = "HTTP/1.1 " + status +
                                     "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body;
            // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a
            // SIGPIPE that would end the test process.
            send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
            close(c);
        }
    }
};

