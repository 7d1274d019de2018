/*
 * Runs a Telegram sender against a local HTTPS server and compares what the server logged with
 * what the sender reported. SetUp starts the server and points the sender's static API base at it;
 * Send hands over a message under a key chosen by the test. The sender's notification only raises
 * a counter, which DeliverUntil turns into ProcessEvents calls until the results map holds the
 * wanted number of entries. The tests read results and the request log after that wait, because
 * sending goes on while the test continues.
 */
#include "app/uTelegramSender.h"
#include "foundation/uDebugLog.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The word SECRET in it is what the refusal test searches for in the debug log and in the error
// texts.
const QString kToken = QStringLiteral("123456:SECRET-token_value");

struct TgResult
{
    HRESULT status;
    QString error;
};

class TelegramSender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // certificates or a listening server.
        ASSERT_FALSE(SharedTestCerts().isEmpty());
        m_pServer = std::make_unique<TLoopbackServer>(
            QStringLiteral("https_server.py"),
            QStringList{m_oDir.filePath("requests.log"), "--cert", SharedTestCerts() + "/server.pem", "--key",
                        SharedTestCerts() + "/server.key"});
        ASSERT_NE(m_pServer->Port(), 0) << m_pServer->ErrorOutput().toStdString();
        // The base is static and outlives the fixture. Setting it before each test also undoes the
        // changes the refusal test makes.
        TTelegramSender::SetApiBase(QStringLiteral("https://127.0.0.1:%1").arg(m_pServer->Port()));
    }

    void Send(const QString& AKey, const QString& ATo, const QString& AText = QStringLiteral("hello"),
              TTgTextFormat AFormat = TTgTextFormat::ttfPlainText, bool ASilent = false, bool ANoPreview = false,
              const QString& AToken = kToken)
    {
        // The key is captured by value because the callback can run after Send has returned, when
        // the parameter is gone.
        m_oSender.SendMsg(AToken, ATo, AText, AFormat, ASilent, ANoPreview, [this, AKey](TTgMsg* AMsg) {
            // A repeated key would overwrite its entry and leave the map's size as it was, so the
            // keys within one test must differ.
            m_oResults[AKey] = {AMsg->m_nStatus.load(), AMsg->m_sErrorText};
        });
    }
    // ACount is the total since the test began, not the number of new results: the refusal test
    // waits for 3 and then for 5.
    bool DeliverUntil(size_t ACount)
    {
        return PollUntil([&] {
            // The counter is cleared before the events are processed, so a notification that
            // arrives during ProcessEvents is kept for the next round.
            if (m_nNotified.exchange(0) > 0)
                m_oSender.ProcessEvents();
            return m_oResults.size() == ACount;
        });
    }
    std::vector<QJsonObject> Requests() { return ReadJsonLines(m_oDir.filePath("requests.log")); }
    // The log holds the body as text. Parsing it loses the order of the members, so the test about
    // their order compares the text itself.
    static QJsonObject Body(const QJsonObject& ARequest)
    {
        return QJsonDocument::fromJson(ARequest.value("body").toString().toUtf8()).object();
    }

        QTemporaryDir m_oDir;
    std::unique_ptr<TLoopbackServer> m_pServer;
    std::map<QString, TgResult> m_oResults;
    std::atomic<int> m_nNotified{0};
    // Declared last and therefore destroyed first, while the counter and the map used by its
    // callbacks still exist.
    TTelegramSender m_oSender{[this] { m_nNotified.fetch_add(1); }};
};

TEST_F(TelegramSender, OneRequestPerChatIdWithTheTextIntact)
{
    const QString sText = QStringLiteral("Дверь 1\nline \"two\"\tand a \\ backslash\r\nend");
    // Split at the commas this gives " 123", " ", "456" and an empty piece; the blank ones drop
    // out and 123 loses its space. Both ids belong to one message, so two requests end in a single
    // result.
    Send("two ids", QStringLiteral(" 123, ,456,"), sText);
    ASSERT_TRUE(DeliverUntil(1));
    EXPECT_EQ(m_oResults["two ids"].status, S_OK);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const QJsonObject& r : requests) {
        EXPECT_EQ(r.value("path").toString(), "/bot" + kToken + "/sendMessage");
        EXPECT_EQ(r.value("type").toString(), QStringLiteral("application/json"));
        EXPECT_EQ(Body(r).value("text").toString(), sText);
        // Comparing the whole key list shows that options left at their defaults are omitted, not
        // sent as false.
        EXPECT_EQ(Body(r).keys(), QStringList({"chat_id", "text"}));
    }
    EXPECT_EQ(Body(requests[0]).value("chat_id").toString(), QStringLiteral("123"));
    EXPECT_EQ(Body(requests[1]).value("chat_id").toString(), QStringLiteral("456"));
}

TEST_F(TelegramSender, AMessageThatReachesNoChatFailsAndSaysWhatIsMissing)
{
    const struct
    {
        const char* key;
        QString to;
        QString token;
        const char* missing;
    } cases[] = {
        {"no ids", QStringLiteral(" , "), kToken, "no chat id"},
        {"empty list", QString(), kToken, "no chat id"},
        {"no token", QStringLiteral("123"), QString(), "no bot token"},
        {"blank token", QStringLiteral("123"), QStringLiteral("  "), "no bot token"},
    };
    for (const auto& c : cases)
        Send(c.key, c.to, QStringLiteral("hello"), TTgTextFormat::ttfPlainText, false, false, c.token);
    ASSERT_TRUE(DeliverUntil(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_oResults[c.key].status, E_FAIL);
        EXPECT_TRUE(m_oResults[c.key].error.contains(QLatin1String(c.missing))) << m_oResults[c.key].error.toStdString();
    }
    EXPECT_TRUE(Requests().empty()) << "nothing goes to the service";
}

TEST_F(TelegramSender, OptionalMembersFollowInTheirOrder)
{
    // With both flags set each has its own member; the second message is not silent, so
    // disable_notification is missing from its body instead of being false.
    Send("markdown", "1", "*b*", TTgTextFormat::ttfMarkdown, true, true);
    Send("html", "2", "<b>b</b>", TTgTextFormat::ttfHTML, false, true);
    ASSERT_TRUE(DeliverUntil(2));
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].value("body").toString(),
              QStringLiteral(R"({"chat_id":"1","text":"*b*","parse_mode":"Markdown","disable_notification":true,)"
                             R"("disable_web_page_preview":true})"));
    EXPECT_EQ(requests[1].value("body").toString(),
              QStringLiteral(R"({"chat_id":"2","text":"<b>b</b>","parse_mode":"HTML","disable_web_page_preview":true})"));
}

TEST_F(TelegramSender, ARefusalStopsTheMessageWithTheServicesDescription)
{
    QTemporaryDir logDir;
    const QString sLog = logDir.filePath("debug.log");
    DebugLog().Setup(sLog, TLogLevel::llDebug, TLogComponents::FromBits(0xFF), TDebugLog::NoSizeLimit, true);
    Send("refused", "999, 456");
    Send("http 403", "403");
    Send("not json", "garbage");
    // No server on the port: the connection's own error, which names the address.
    const TgResult* pUnreachable = nullptr;
    // These three must be finished before the static base changes, or they could go to the next
    // address.
    ASSERT_TRUE(DeliverUntil(3));
    TTelegramSender::SetApiBase(QStringLiteral("https://127.0.0.1:1"));
    Send("unreachable", "1");
    // Plain HTTP is refused before any request.
    TTelegramSender::SetApiBase(QStringLiteral("http://127.0.0.1:%1").arg(m_pServer->Port()));
    Send("plain http", "1");
    ASSERT_TRUE(DeliverUntil(5));
    // Later lookups in a std::map do not move its elements, so the pointer stays valid.
    pUnreachable = &m_oResults["unreachable"];
    // The logger is global and must let go of a file in logDir, which is deleted when the test
    // ends.
    DebugLog().Setup(QString(), TLogLevel::llDisabled, TLogComponents(), TDebugLog::NoSizeLimit, false);

    EXPECT_EQ(m_oResults["refused"].status, E_FAIL);
    EXPECT_EQ(m_oResults["refused"].error, QStringLiteral("Bad Request: chat not found"));
    EXPECT_EQ(m_oResults["http 403"].status, E_FAIL);
    EXPECT_EQ(m_oResults["http 403"].error, QStringLiteral("Forbidden: bot was blocked by the user"));
    EXPECT_EQ(m_oResults["not json"].status, E_FAIL);
    EXPECT_FALSE(m_oResults["not json"].error.isEmpty());
    EXPECT_EQ(pUnreachable->status, E_FAIL);
    EXPECT_EQ(m_oResults["plain http"].status, E_FAIL);
    const auto requests = Requests();
    // One request each for 999, 403 and garbage. The unreachable and the plain HTTP message add
    // none.
    ASSERT_EQ(requests.size(), 3u) << "the second chat id after a refusal gets nothing";
    EXPECT_EQ(Body(requests[0]).value("chat_id").toString(), QStringLiteral("999"));

    QFile f(sLog);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray sLogText = f.readAll();
    EXPECT_TRUE(sLogText.contains("TgSender"));
    EXPECT_TRUE(sLogText.contains("chat not found"));
    EXPECT_FALSE(sLogText.contains("SECRET"));
    for (const auto& [key, result] : m_oResults)
        EXPECT_FALSE(result.error.contains(QStringLiteral("SECRET"))) << key.toStdString();
}

} // namespace
