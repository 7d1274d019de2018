/*
 * Drives the mail sender against small SMTP servers on the loopback address and compares two
 * records: the status each message reports and the log of what the server received. SendMsg queues
 * a message, the sender's notification raises a counter, and the polling loop in DeliverUntil
 * answers it with ProcessEvents, through which the callbacks fill m_oResults. Because of this a
 * test has to wait with DeliverUntil before it reads a result. The last test needs no server and
 * checks the encoding of the subject alone.
 */
#include "app/uCurlSession.h"
#include "app/uEMailSender.h"
#include "foundation/uLateLib.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

class EMailSender : public ::testing::Test
{
protected:
    // The servers with TLS need these certificates; a fatal failure in SetUp keeps the test body
    // from running.
    void SetUp() override { ASSERT_FALSE(SharedTestCerts().isEmpty()); }
    static QString Cert(const QString& AName) { return SharedTestCerts() + "/" + AName; }

    // A server with its own log: ATls "plain", "starttls" or "implicit"; ACert "server" or "foreign".
    std::unique_ptr<TLoopbackServer> StartServer(const QString& ALog, const QString& ATls,
                                                 const QString& ACert = QStringLiteral("server"),
                                                 const QString& AAuth = QString())
    {
        QStringList args{m_oDir.filePath(ALog), QStringLiteral("--tls"), ATls};
        // Only the TLS modes take a certificate. Its name chooses the pair of files, so "foreign"
        // gives a server the sender has no reason to trust.
        if (ATls != QLatin1String("plain"))
            args << QStringLiteral("--cert") << Cert(ACert + ".pem") << QStringLiteral("--key") << Cert(ACert + ".key");
        if (!AAuth.isEmpty())
            args << QStringLiteral("--auth") << AAuth;
        auto p = std::make_unique<TLoopbackServer>(QStringLiteral("smtp_server.py"), args);
        // An ASSERT cannot be used here, since it returns without a value; a server that failed to
        // start is reported and the test goes on.
        EXPECT_NE(p->Port(), 0) << p->ErrorOutput().toStdString();
        // Taken once the server is up, so that Connections can skip what its log already holds.
        m_oBaseline[ALog] = Events(ALog, QStringLiteral("connect")).size();
        return p;
    }
    std::vector<QJsonObject> Events(const QString& ALog, const QString& AEvent)
    {
        std::vector<QJsonObject> r;
        // The file is read anew on each call, which is what lets a polling test see lines the
        // server has just written.
        for (const QJsonObject& o : ReadJsonLines(m_oDir.filePath(ALog)))
            if (o.value(QStringLiteral("event")).toString() == AEvent)
                r.push_back(o);
        return r;
    }
    // Connections from the sender (the server's own start-up probe not counted).
    size_t Connections(const QString& ALog)
    {
        // Connections are told apart by their peer number, so repeated lines for one peer count
        // once.
        std::set<int> peers;
        const auto all = Events(ALog, QStringLiteral("connect"));
        for (size_t i = m_oBaseline[ALog]; i < all.size(); ++i)
            peers.insert(all[i].value(QStringLiteral("peer")).toInt());
        return peers.size();
    }

    TEMailMsg* Send(const TLoopbackServer& AServer, TEMailSSLMode AMode, const QString& ASubject,
                    const QString& ATo = QStringLiteral("to@example.org"), bool AAuth = false,
                    const QString& APassword = QStringLiteral("secret"))
    {
        // The subject is also the key of the result, so messages within a test need different
        // subjects. The body has a bare line feed on purpose, to show its conversion on the way
        // out.
        return m_oSender.SendMsg(QStringLiteral("from@example.org"), ATo, QStringLiteral("127.0.0.1"), AServer.Port(),
                                 AMode, AAuth, QStringLiteral("user"), APassword, ASubject,
                                 QStringLiteral("Line 1\nLine 2"), Recorder(ASubject));
    }
    std::function<void(TEMailMsg*)> Recorder(const QString& AKey)
    {
        // The key is captured by copy because the callback runs long after this function has
        // returned; the status is copied too, so nothing needs the message later.
        return [this, AKey](TEMailMsg* AMsg) { m_oResults[AKey] = AMsg->m_nStatus.load(); };
    }
    bool DeliverUntil(const std::function<bool()>& APred)
    {
        return PollUntil([&] {
            // The counter is cleared before the events are processed. A notification arriving
            // meanwhile then raises it again and is handled on the next round; cleared afterwards,
            // it would be lost.
            if (m_nNotified.exchange(0) > 0)
                m_oSender.ProcessEvents();
            return APred();
        });
    }

        QTemporaryDir m_oDir;
    std::map<QString, size_t> m_oBaseline;
    std::map<QString, HRESULT> m_oResults;
    // Atomic, so that the notification may come from another thread; it does no more than count,
    // and the callbacks are left to the polling loop.
    std::atomic<int> m_nNotified{0};
    // Declared last and so destroyed first: its notification uses the counter, and its callbacks
    // write to the results, which must both still exist.
    TEMailSender m_oSender{[this] { m_nNotified.fetch_add(1); }};
};

TEST_F(EMailSender, MessagesShareOneConnectionAndAnotherServerGetsItsOwn)
{
    // The login given here matches the user and password that Send passes by default.
    auto pStartTls = StartServer(QStringLiteral("starttls.log"), QStringLiteral("starttls"), QStringLiteral("server"),
                                 QStringLiteral("user:secret"));
    auto pImplicit = StartServer(QStringLiteral("implicit.log"), QStringLiteral("implicit"));
    const QString sCyrillic = QStringLiteral("Привет, это тема письма с довольно длинным русским текстом");
    // The list mixes a bare address, one with a display name and a trailing comma; the server must
    // see exactly two recipients.
    Send(*pStartTls, TEMailSSLMode::emsStartTLS, sCyrillic, QStringLiteral("a@example.org, B <b@example.org>,"), true);
    Send(*pStartTls, TEMailSSLMode::emsStartTLS, QStringLiteral("second"), QStringLiteral("a@example.org"), true);
    Send(*pImplicit, TEMailSSLMode::emsTLS, QStringLiteral("third"));
    ASSERT_TRUE(DeliverUntil([&] { return m_oResults.size() == 3; }));
    EXPECT_EQ(m_oResults[sCyrillic], S_OK);
    EXPECT_EQ(m_oResults["second"], S_OK);
    EXPECT_EQ(m_oResults["third"], S_OK);

    // Two messages to one server make one connection, and further down one login as well, so the
    // second message went over the session left open by the first.
    EXPECT_EQ(Connections(QStringLiteral("starttls.log")), 1u);
    EXPECT_EQ(Connections(QStringLiteral("implicit.log")), 1u);
    const auto data = Events(QStringLiteral("starttls.log"), QStringLiteral("data"));
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].value("subject").toString(), sCyrillic);
    // Mail lines end in CR LF, so the line feed in the body arrives as a pair.
    EXPECT_EQ(data[0].value("body").toString(), QStringLiteral("Line 1\r\nLine 2"));
    EXPECT_EQ(data[0].value("rcpt").toArray(), QJsonArray({"a@example.org", "b@example.org"}));
    EXPECT_EQ(data[0].value("from").toString(), QStringLiteral("from@example.org"));
    EXPECT_EQ(Events(QStringLiteral("starttls.log"), QStringLiteral("auth")).size(), 1u);
    EXPECT_EQ(Events(QStringLiteral("implicit.log"), QStringLiteral("data")).size(), 1u);
}

TEST_F(EMailSender, NoLoginWithoutTlsAndNoFallbackToClearText)
{
    auto pPlain = StartServer(QStringLiteral("plain.log"), QStringLiteral("plain"));
    auto pForeign = StartServer(QStringLiteral("foreign.log"), QStringLiteral("implicit"), QStringLiteral("foreign"));
    // The server offers no STARTTLS: the sender gives up before logging in or sending.
    Send(*pPlain, TEMailSSLMode::emsStartTLS, QStringLiteral("starttls refused"), QStringLiteral("a@example.org"), true);
    // A login over a connection without TLS is never tried.
    Send(*pPlain, TEMailSSLMode::emsNone, QStringLiteral("clear login"), QStringLiteral("a@example.org"), true);
    // A certificate the client does not trust.
    Send(*pForeign, TEMailSSLMode::emsTLS, QStringLiteral("foreign"));
    // A failure does not stop the next message.
    Send(*pPlain, TEMailSSLMode::emsNone, QStringLiteral("clear"));
    ASSERT_TRUE(DeliverUntil([&] { return m_oResults.size() == 4; }));
    EXPECT_EQ(m_oResults["starttls refused"], E_FAIL);
    // A login without TLS is a matter of the settings and has its own status, while the missing
    // STARTTLS and the untrusted certificate are failures of the attempt.
    EXPECT_EQ(m_oResults["clear login"], E_EMAIL_SETTINGS);
    EXPECT_EQ(m_oResults["foreign"], E_FAIL);
    EXPECT_EQ(m_oResults["clear"], S_OK);
    EXPECT_TRUE(Events(QStringLiteral("plain.log"), QStringLiteral("auth")).empty());
    const auto mails = Events(QStringLiteral("plain.log"), QStringLiteral("mail"));
    // Three messages went to this server, but only "clear" got as far as naming a sender.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(Events(QStringLiteral("foreign.log"), QStringLiteral("mail")).empty());
}

TEST_F(EMailSender, IncompleteSettingsFinishWithoutSending)
{
    auto pPlain = StartServer(QStringLiteral("plain.log"), QStringLiteral("plain"));
    struct Case
    {
        const char* key;
        QString to, server;
        uint16_t port;
        bool auth;
        QString password;
    };
    // Each row spoils one setting and leaves the others usable: a list without an address, a blank
    // server name, port 0, and a login without a password.
    const Case cases[] = {
        {"no recipient", " , ", "127.0.0.1", pPlain->Port(), false, "x"},
        {"no server", "a@example.org", " ", pPlain->Port(), false, "x"},
        {"port 0", "a@example.org", "127.0.0.1", 0, false, "x"},
        {"no password", "a@example.org", "127.0.0.1", pPlain->Port(), true, ""},
    };
    for (const Case& c : cases)
        m_oSender.SendMsg("from@example.org", c.to, c.server, c.port, TEMailSSLMode::emsStartTLS, c.auth, "user",
                          c.password, c.key, "body", Recorder(c.key));
    // Line breaks cannot smuggle headers or commands in.
    m_oSender.SendMsg("from@example.org\r\nRCPT TO:<evil@example.org>", "a@example.org\r\n", "127.0.0.1", pPlain->Port(),
                      TEMailSSLMode::emsNone, false, "", "", "ok\r\nBcc: evil@example.org", "body", Recorder("ok"));
    ASSERT_TRUE(DeliverUntil([&] { return m_oResults.size() == 5; }));
    for (const Case& c : cases)
        EXPECT_EQ(m_oResults[c.key], E_EMAIL_SETTINGS) << c.key;
    EXPECT_EQ(m_oResults["ok"], S_OK);
    const auto data = Events(QStringLiteral("plain.log"), QStringLiteral("data"));
    // Only the fifth message reached the server; the four incomplete ones left no data there.
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].value("rcpt").toArray(), QJsonArray({"a@example.org"}));
    // The line break is removed and the rest joined on, so the would-be header stays part of the
    // subject, and the recipients above are still just one.
    EXPECT_EQ(data[0].value("subject").toString(), QStringLiteral("okBcc: evil@example.org"));
}

TEST_F(EMailSender, CancelledMessagesAreNeverReported)
{
    auto pPlain = StartServer(QStringLiteral("plain.log"), QStringLiteral("plain"));
    // This subject makes the server hold the message until the release file appears, which keeps
    // the sender busy for as long as the test needs.
    TEMailMsg* pHeld = Send(*pPlain, TEMailSSLMode::emsNone, QStringLiteral("hold"));
    TEMailMsg* pQueued = Send(*pPlain, TEMailSSLMode::emsNone, QStringLiteral("queued"));
    // The first is being sent (the server holds its data); the second waits behind it.
    ASSERT_TRUE(PollUntil([&] { return !Events(QStringLiteral("plain.log"), QStringLiteral("mail")).empty(); }));
    // Both are cancelled before the server is released; otherwise the second could start, or the
    // first be reported, before its cancellation. Neither pointer is used after this.
    m_oSender.CancelMsg(pQueued);
    m_oSender.CancelMsg(pHeld);
    QFile(m_oDir.filePath("plain.log.release")).open(QIODevice::WriteOnly);
    // Sent last as a marker: once its result is in, the sender is past the two earlier messages,
    // and a report from them would show in the count below.
    Send(*pPlain, TEMailSSLMode::emsNone, QStringLiteral("after"));
    ASSERT_TRUE(DeliverUntil([&] { return m_oResults.count("after") == 1; }));
    EXPECT_EQ(m_oResults.size(), 1u);
    EXPECT_EQ(m_oSender.QueueSize(), 0);
    const auto data = Events(QStringLiteral("plain.log"), QStringLiteral("data"));
    // Cancelling the message under way only silences its report, and the server still receives it;
    // the one waiting in the queue is never sent.
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].value("subject").toString(), QStringLiteral("hold"));
    EXPECT_EQ(data[1].value("subject").toString(), QStringLiteral("after"));
}

TEST_F(EMailSender, WithoutTheTransferLibraryAMessageFailsNamingItAndTheNextOneGoesOnceItIsThere)
{
    auto pPlain = StartServer(QStringLiteral("plain.log"), QStringLiteral("plain"));
    QString sError;
    SetLateLibFileName(CurlLibFileName, QStringLiteral("libbrelv-no-such-curl.so.4"));
    // Has its own callback because Recorder keeps no error text. It captures by reference, so
    // sError is declared before the wait.
    m_oSender.SendMsg("from@example.org", "a@example.org", "127.0.0.1", pPlain->Port(), TEMailSSLMode::emsNone, false,
                      "", "", "missing", "body", [&](TEMailMsg* AMsg) {
                          m_oResults["missing"] = AMsg->m_nStatus.load();
                          sError = AMsg->m_sErrorText;
                      });
    // The outcome is kept instead of asserted at once: a failed ASSERT would leave the test with
    // the library name still replaced, and later tests would find no library.
    const bool fDelivered = DeliverUntil([&] { return m_oResults.count("missing") == 1; });
    SetLateLibFileName(CurlLibFileName, QString());
    ASSERT_TRUE(fDelivered);
    EXPECT_EQ(m_oResults["missing"], E_FAIL);
    // The message gives the library's usual name, and the next check looks for the file name that
    // was really tried.
    EXPECT_TRUE(sError.contains(QStringLiteral("\"libcurl.so.4\", which cannot be loaded"))) << sError.toStdString();
    EXPECT_TRUE(sError.contains(QStringLiteral("libbrelv-no-such-curl.so.4"))) << sError.toStdString();
    EXPECT_TRUE(Events(QStringLiteral("plain.log"), QStringLiteral("mail")).empty());

    // The same sender object is used again, so a failed load must not be remembered.
    Send(*pPlain, TEMailSSLMode::emsNone, QStringLiteral("found"));
    ASSERT_TRUE(DeliverUntil([&] { return m_oResults.count("found") == 1; }));
    EXPECT_EQ(m_oResults["found"], S_OK);
}

TEST(EMailText, SubjectIsEncodedInWordsThatKeepCharactersWhole)
{
    // Forty letters of two bytes each make 80 bytes, or 108 characters in Base64. That is more
    // than one encoded word can hold, so the subject has to be divided.
    const QByteArray s = BuildEMailText("a@b", {"c@d"}, QString(40, QChar(0x0416)), "x");
    const qsizetype nStart = s.indexOf("Subject: ");
    // Takes the header with its folded lines, relying on the MIME header to follow the subject
    // directly.
    const QByteArray sSubject = s.mid(nStart, s.indexOf("\r\nMIME") - nStart);
    QByteArray sDecoded;
    // The first 9 characters are "Subject: "; the words are separated by spaces, and trimming
    // removes the line ends left by folding.
    for (const QByteArray& word : sSubject.mid(9).split(' ')) {
        const QByteArray w = word.trimmed();
        ASSERT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?=")) << w.constData();
        // The mail standard allows an encoded word 75 characters, its markers included.
        EXPECT_LE(w.size(), 75);
        // The opening marker is 10 characters and the closing one 2, hence the start at 10 and the
        // length less 12.
        const QByteArray part = QByteArray::fromBase64(w.mid(10, w.size() - 12));
        // Half a character would decode to a replacement character and come back as other bytes,
        // so each word has to survive the round trip by itself.
        EXPECT_TRUE(QString::fromUtf8(part).toUtf8() == part) << "a character was split";
        sDecoded += part;
    }
    EXPECT_EQ(QString::fromUtf8(sDecoded), QString(40, QChar(0x0416)));
}

} // namespace
