// The clipboard exchange: the header rules as a table (offscreen, in process), and two running
// instances on a real X server (Xvfb, started by the test) with foreign clipboard owners played by
// xclip.

#include "main_window/uClpbrdExchange.h"

#include "support/gui/GuiWait.h"
#include "support/gui/LineProcess.h"
#include "support/gui/XvfbDisplay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ClipType = TClpbrdDataType;

// Each row goes to ParseHeader as raw bytes. The version is not compared, since 7.3 is accepted,
// and the key order does not matter. The name is case-sensitive, and the type must be a JSON
// integer: "1" and 1.5 give cdtNone, as do the numbers 0 and 10. Text that is no JSON object, or
// is empty, also gives cdtNone.
TEST(ClpbrdHeader, OnlyTheProgramsNameWithAKnownIntegerTypeCounts)
{
    const struct
    {
        const char* m_sHeader;
        ClipType m_nType;
    } cases[] = {
        {R"({"name":"Brelvapp","version":"1.0","type":5})", ClipType::cdtCtrKeys},
        {R"({"name":"Brelvapp","version":"7.3","type":1})", ClipType::cdtTasks},
        {R"({"type":9,"name":"Brelvapp"})", ClipType::cdtCtrs},
        {R"({"name":"Brelvapp","version":"1.0","type":10})", ClipType::cdtNone},
        {R"({"name":"Brelvapp","version":"1.0","type":0})", ClipType::cdtNone},
        {R"({"name":"Brelvapp","version":"1.0","type":"1"})", ClipType::cdtNone},
        {R"({"name":"Brelvapp","version":"1.0","type":1.5})", ClipType::cdtNone},
        {R"({"name":"Brelvapp","version":"1.0"})", ClipType::cdtNone},
        {R"({"name":"brelvapp","version":"1.0","type":5})", ClipType::cdtNone},
        {R"({"name":"Other","version":"1.0","type":5})", ClipType::cdtNone},
        {R"([5])", ClipType::cdtNone},
        {"plain text", ClipType::cdtNone},
        {"", ClipType::cdtNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TClpbrdExchange::ParseHeader(QByteArray(c.m_sHeader)), c.m_nType) << c.m_sHeader;
    // The zero bytes are appended as a separate QByteArray with an explicit length, because the
    // constructor from const char* would stop at the first zero and the padding would never reach
    // the parser.
    EXPECT_EQ(TClpbrdExchange::ParseHeader(QByteArray(R"({"name":"Brelvapp","type":2})") + QByteArray(7, '\0')),
              ClipType::cdtTimeZones)
        << "trailing zero bytes are ignored";
    // This compares exact bytes, so the key order and the absence of spaces are fixed here too,
    // although ParseHeader accepts other orders.
    EXPECT_EQ(TClpbrdExchange::HeaderText(ClipType::cdtTasks), QByteArray(R"({"name":"Brelvapp","version":"1.0","type":1})"));
}

TEST(ClpbrdExchange, WritesBothFormatsAndReadsOnlyItsOwnValidType)
{
    TClpbrdExchange exchange;
    TJSONValue keys = TJSONValue::object();
    keys["keys"] = TJSONValue::array({1, 2, 3});
    exchange.SaveClpbrdData(ClipType::cdtCtrKeys, keys);
    // The type is polled rather than read once, and the test stops here if it never arrives,
    // because the checks below rely on the written content.
    ASSERT_TRUE(WaitFor([&] { return exchange.DataType() == ClipType::cdtCtrKeys; }));
    // The clipboard owns this object, so the pointer must not be used after the setMimeData calls
    // further down.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->data(QStringLiteral("Brelvapp.Data")), QByteArray(R"({"keys":[1,2,3]})"));
    EXPECT_EQ(mime->data(QStringLiteral("Brelvapp.Info")), TClpbrdExchange::HeaderText(ClipType::cdtCtrKeys));
    EXPECT_EQ(exchange.LoadClpbrdData(ClipType::cdtCtrKeys), keys);
    EXPECT_EQ(exchange.LoadClpbrdData(ClipType::cdtFacKeys), std::nullopt) << "another type is not read";

    // Data that is not JSON under a valid header.
    auto* broken = new QMimeData;
    broken->setData(QStringLiteral("Brelvapp.Info"), TClpbrdExchange::HeaderText(ClipType::cdtCtrKeys));
    broken->setData(QStringLiteral("Brelvapp.Data"), QByteArray("{not json"));
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(broken);
    ASSERT_TRUE(WaitFor([&] { return exchange.DataType() == ClipType::cdtCtrKeys; }));
    // DataType comes from the header alone and still says cdtCtrKeys. The body is parsed only on
    // loading, and a parse failure gives nullopt rather than an exception.
    EXPECT_EQ(exchange.LoadClpbrdData(ClipType::cdtCtrKeys), std::nullopt);

    // Data without a header.
    auto* headless = new QMimeData;
    headless->setData(QStringLiteral("Brelvapp.Data"), QByteArray("{}"));
    QGuiApplication::clipboard()->setMimeData(headless);
    ASSERT_TRUE(WaitFor([&] { return exchange.DataType() == ClipType::cdtNone; }));
    // The requested type equals the current one here, yet nothing is loaded: cdtNone is never a
    // readable type, even with well-formed JSON in the data format.
    EXPECT_EQ(exchange.LoadClpbrdData(ClipType::cdtNone), std::nullopt);
}

// Runs the peers and xclip as child processes on a private X server. The display is passed only
// through m_oEnv, so the test process keeps its own platform and clipboard.
class ClipboardDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves SetUp before the server starts, but GoogleTest still runs TearDown,
        // which therefore has to cope with null peers and a display that was not started.
        for (const char* p : {"Xvfb", "xclip"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
                GTEST_SKIP() << p << " is not installed";
        ASSERT_TRUE(m_oXvfb.Start(QStringLiteral("640x480x24")));
        m_oEnv = QProcessEnvironment::systemEnvironment();
        // The display name is read only after Start has succeeded.
        m_oEnv.insert(QStringLiteral("DISPLAY"), m_oXvfb.Display());
        // This replaces an inherited platform such as offscreen, under which the peers would not
        // use the X server's clipboard.
        m_oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        // The peers go before the display, so that they do not lose their server while still
        // running.
        m_pA.reset();
        m_pB.reset();
        m_oXvfb.Stop(); // a foreign owner (xclip) ends with its display
    }
    std::unique_ptr<TLineProcess> StartPeer()
    {
        auto peer = std::make_unique<TLineProcess>(m_oEnv);
        peer->Process().start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_clip_peer"), {});
        // EXPECT is used because ASSERT needs a function returning void. After a failed start the
        // caller still gets an object, and its first WaitLine has to report the failure.
        EXPECT_TRUE(peer->Process().waitForStarted());
        return peer;
    }
    QByteArray Xclip(const QStringList& AArgs, const QByteArray& AInput = {})
    {
        QProcess p;
        p.setProcessEnvironment(m_oEnv);
        p.start(QStringLiteral("xclip"), QStringList{QStringLiteral("-selection"), QStringLiteral("clipboard")} + AArgs);
        // Null means that there is no input at all, while an empty but non-null array still closes
        // the channel.
        if (!AInput.isNull()) {
            p.write(AInput);
            // With -i xclip reads until end of input, so without this it would wait until the
            // timeout below.
            p.closeWriteChannel();
        }
        // When it offers data, xclip leaves a background process owning the selection and its
        // foreground process exits, so this wait ends while the content stays available.
        EXPECT_TRUE(p.waitForFinished(20000));
        return p.readAllStandardOutput();
    }
    // A foreign owner offering the bytes under one target.
    void Offer(const char* ATarget, const QByteArray& ABytes)
    {
        // Only the named target is offered, so Brelvapp.Data offered this way comes without a
        // header.
        Xclip({QStringLiteral("-t"), QString::fromLatin1(ATarget), QStringLiteral("-i")}, ABytes);
    }

    TXvfbDisplay m_oXvfb;
    QProcessEnvironment m_oEnv;
    std::unique_ptr<TLineProcess> m_pA;
    std::unique_ptr<TLineProcess> m_pB;
};

TEST_F(ClipboardDesktop, DataCopiedInOneInstanceIsOfferedInAnotherAndForeignContentIsNot)
{
    m_pB = StartPeer();
    // B must have reported the empty clipboard before A copies. Then the later "type 5" is a
    // change B noticed while running, not its state at startup.
    ASSERT_TRUE(m_pB->WaitLine(QStringLiteral("type 0")));
    m_pA = StartPeer();
    ASSERT_TRUE(m_pA->WaitLine(QStringLiteral("type 0")));
    m_pA->Send(R"(save 5 {"keys":[{"num":"00A1B2C3D4"}],"count":1})");
    ASSERT_TRUE(m_pA->WaitLine(QStringLiteral("saved")));

    // TARGETS asks the selection's owner, here A, for the list of formats it offers.
    const QByteArray targets = Xclip({QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")});
    EXPECT_TRUE(targets.contains("Brelvapp.Info")) << targets.constData();
    EXPECT_TRUE(targets.contains("Brelvapp.Data")) << targets.constData();
    EXPECT_EQ(Xclip({QStringLiteral("-t"), QStringLiteral("Brelvapp.Info"), QStringLiteral("-o")}),
              QByteArray(R"({"name":"Brelvapp","version":"1.0","type":5})"));

    ASSERT_TRUE(m_pB->WaitLine(QStringLiteral("type 5"))) << "the other instance sees the change";
    m_pB->Send("load 5");
    // "keys" stays ahead of "count", so the members keep their written order across both processes
    // instead of being sorted.
    EXPECT_EQ(m_pB->NextLine(QStringLiteral("load ")),
              QStringLiteral(R"(load {"keys":[{"num":"00A1B2C3D4"}],"count":1})"));
    // The clipboard still holds type 5, so asking for 6 must give nothing.
    m_pB->Send("load 6");
    EXPECT_EQ(m_pB->NextLine(QStringLiteral("load ")), QStringLiteral("load none"));

    // Foreign owners, each after a valid header again so that every change is seen.
    const struct
    {
        const char* m_sTarget;
        const char* m_sBytes;
        const char* m_sExpected;
    } foreign[] = {
        {"Brelvapp.Info", R"({"name":"Otherapp","version":"1.0","type":5})", "type 0"},
        {"Brelvapp.Info", R"({"name":"Brelvapp","version":"1.0","type":10})", "type 0"},
        {"Brelvapp.Info", R"({"name":"Brelvapp","version":"1.0","type":"1"})", "type 0"},
        {"Brelvapp.Info", R"({"name":"Brelvapp","version":"2.5","type":3})", "type 3"},
        {"UTF8_STRING", "plain text copied elsewhere", "type 0"},
        {"Brelvapp.Data", "{}", "type 0"},
    };
    for (const auto& f : foreign) {
        // Most rows expect "type 0". Without type 7 in between, two such rows in a row would leave
        // B's type unchanged, with no new line to wait for.
        Offer("Brelvapp.Info", R"({"name":"Brelvapp","version":"1.0","type":7})");
        // A row without this starting point proves nothing, so the test ends here, whereas a wrong
        // result below only fails its own row.
        ASSERT_TRUE(m_pB->WaitLine(QStringLiteral("type 7"))) << f.m_sBytes;
        Offer(f.m_sTarget, f.m_sBytes);
        EXPECT_TRUE(m_pB->WaitLine(QString::fromLatin1(f.m_sExpected))) << f.m_sBytes;
    }
}

} // namespace
