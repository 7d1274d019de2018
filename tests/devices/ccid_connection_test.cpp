// PC/SC readers against a private pcscd with the virtual reader driver: cards put on a reader and
// taken away arrive on the main thread through the posted messages, with their types from the
// answer to reset and their UIDs from the get-data command; reader slots are reused.

#include "DispatcherTestUtil.h"
#include "PcscdTestUtil.h"
#include "devices/uCcidConnection.h"
#include "foundation/uLateLib.h"
#include "platform/uMessageWindow.h"

#include <gtest/gtest.h>

#include <QThread>

#include <set>

namespace {

constexpr uintptr_t kRdListChanged = 1;
constexpr uintptr_t kRdStateChanged = 2;
constexpr uintptr_t kCardChanged = 3;

// What the main thread saw of one posted message: its kind, the handle, and the card then.
struct TSeen
{
    uintptr_t nKind;
    uintptr_t nHandle;
    bool fOnMain;
    bool fCardPresent;
    TCcidCardInfo rCard;
};

class CcidConnection : public ::testing::Test
{
protected:
    // The client library reads the daemon's socket name once: one daemon serves every suite of
    // the program and ends with it.
    static void SetUpTestSuite()
    {
        TestApp();
        if (s_pPcscd != nullptr)
            return;
        s_pPcscd = new TPrivatePcscd();
        if (!s_pPcscd->Start())
            s_sSkip = s_pPcscd->Error();
        std::atexit([] { delete s_pPcscd; });
    }

    void SetUp() override
    {
        if (!s_sSkip.isEmpty())
            GTEST_SKIP() << "no private pcscd here: " << s_sSkip.toStdString();
        m_oWnd = std::make_unique<TMessageWindow>([this](TMessage& m) {
            if (m.Msg != WM_USER + 3)
                return;
            TSeen r{m.WParam, static_cast<uintptr_t>(m.LParam), QThread::currentThread() == TestApp().thread(), false,
                    {}};
            bool fRdPresent = false;
            if (r.nKind != kRdListChanged)
                m_oConn->GetCardInfo(r.nHandle, r.rCard, r.fCardPresent, fRdPresent);
            m_aSeen.push_back(r);
        });
        m_oConn = std::make_unique<TCcidConnection>();
    }
    void TearDown() override
    {
        m_oConn.reset();
        for (auto& p : m_aCards)
            p->Stop();
        // The next test's card goes on an empty slot. (Asked once no other client thread runs:
        // pcsc-lite's client keeps the reader states of all its contexts in one unguarded table.)
        for (const int nSlot : m_aSlots)
            EXPECT_TRUE(s_pPcscd->WaitSlotEmpty(nSlot, kWaitBudgetMs)) << Logs();
    }

    TEmuProcess& PutCard(int ASlot, const QStringList& AArgs = {})
    {
        m_aSlots.insert(ASlot);
        m_aCards.push_back(std::make_unique<TEmuProcess>());
        TEmuProcess& r = *m_aCards.back();
        const QStringList aArgs = QStringList{QStringLiteral("--port"), QString::number(s_pPcscd->SlotPort(ASlot))}
                                  + AArgs;
        EXPECT_TRUE(r.StartScript(TEmuProcess::SupportPath(QStringLiteral("virtual_card.py")), aArgs))
            << r.Error().toStdString();
        return r;
    }
    uintptr_t Connect(const char* AReader)
    {
        uintptr_t nHandle = 0;
        EXPECT_TRUE(m_oConn->ConnectReader(QString::fromLatin1(AReader),
                                           TCcidConnection::PostReaderEventTo(m_oWnd->Handle()), nHandle))
            << m_oConn->ErrorText().toStdString();
        return nHandle;
    }
    int Count(uintptr_t AKind, uintptr_t AHandle) const
    {
        return static_cast<int>(std::count_if(m_aSeen.begin(), m_aSeen.end(), [&](const TSeen& r) {
            return r.nKind == AKind && (AHandle == 0 || r.nHandle == AHandle);
        }));
    }
    // The last card message of the handle whose card presence is AWithCard.
    const TSeen* LastCardMessage(uintptr_t AHandle, bool AWithCard) const
    {
        for (auto it = m_aSeen.rbegin(); it != m_aSeen.rend(); ++it) {
            if (it->nKind == kCardChanged && it->nHandle == AHandle && it->fCardPresent == AWithCard)
                return &*it;
        }
        return nullptr;
    }
    std::string Logs() const
    {
        std::string s = s_pPcscd->Log().toStdString();
        for (const auto& p : m_aCards)
            s += "\n--- card:\n" + p->Log().toStdString();
        return s;
    }

    static TPrivatePcscd* s_pPcscd;
    static QString s_sSkip;
    std::unique_ptr<TMessageWindow> m_oWnd;
    std::unique_ptr<TCcidConnection> m_oConn;
    std::vector<std::unique_ptr<TEmuProcess>> m_aCards;
    std::set<int> m_aSlots;
    std::vector<TSeen> m_aSeen;
};

TPrivatePcscd* CcidConnection::s_pPcscd = nullptr;
QString CcidConnection::s_sSkip;

TCardNum Uid(const char* AHex)
{
    const QByteArray a = QByteArray::fromHex(AHex);
    TCardNum r;
    r.SetUID(reinterpret_cast<const uint8_t*>(a.constData()), static_cast<int>(a.size()));
    return r;
}

} // namespace

TEST_F(CcidConnection, CardPutOnTakenAwayAndPutBackArrivesOnTheMainThread)
{
    const uintptr_t nHandle = Connect(TPrivatePcscd::kReader0);
    ASSERT_EQ(nHandle, 1u);
    TEmuProcess& oCard = PutCard(0, {QStringLiteral("--uid"), QStringLiteral("04A1B2C3D4E5F6")});

    ASSERT_TRUE(PumpUntil([&] { return Count(kCardChanged, nHandle) >= 1; })) << Logs();
    const TSeen* p = LastCardMessage(nHandle, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->fOnMain);
    EXPECT_EQ(p->rCard.nCardType, TCardType::cMifare1K);
    EXPECT_TRUE(p->rCard.rCardNum == Uid("04A1B2C3D4E5F6")) << p->rCard.rCardNum.ToString().toStdString();
    EXPECT_EQ(p->rCard.nSL, -1);

    ASSERT_TRUE(oCard.Command("remove"));
    ASSERT_TRUE(PumpUntil([&] { return LastCardMessage(nHandle, false) != nullptr; })) << Logs();
    const int nInserts = Count(kCardChanged, nHandle) - 1;
    ASSERT_TRUE(oCard.Command("insert"));
    ASSERT_TRUE(PumpUntil([&] { return Count(kCardChanged, nHandle) > nInserts + 1; }))
        << m_oConn->ErrorText().toStdString() << Logs();
    p = LastCardMessage(nHandle, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(m_aSeen.back().fCardPresent);
    EXPECT_TRUE(p->rCard.rCardNum == Uid("04A1B2C3D4E5F6"));
    for (const TSeen& r : m_aSeen)
        EXPECT_TRUE(r.fOnMain);
}

struct TUidCase
{
    const char* sName;
    const char* sAtr;
    const char* sUid;
    TCardType nType;
    const char* sExpectedUid;
};

class CcidCards : public CcidConnection, public ::testing::WithParamInterface<TUidCase>
{
};

TEST_P(CcidCards, TypeFromTheAnswerToResetAndUidFromGetData)
{
    const TUidCase& c = GetParam();
    const uintptr_t nHandle = Connect(TPrivatePcscd::kReader1);
    PutCard(1, {QStringLiteral("--atr"), QString::fromLatin1(c.sAtr), QStringLiteral("--uid"),
                QString::fromLatin1(c.sUid)});
    ASSERT_TRUE(PumpUntil([&] { return LastCardMessage(nHandle, true) != nullptr; })) << Logs();
    const TSeen* p = LastCardMessage(nHandle, true);
    EXPECT_EQ(p->rCard.nCardType, c.nType);
    EXPECT_TRUE(p->rCard.rCardNum == Uid(c.sExpectedUid)) << p->rCard.rCardNum.ToString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CcidCards,
    ::testing::Values(
        TUidCase{"SevenByteUid", "3B8F8001804F0CA000000306030001000000006A", "04112233445566", TCardType::cMifare1K,
                 "04112233445566"},
        TUidCase{"ElevenByteUid", "3B8F8001804F0CA000000306030002000000006A", "0102030405060708090A0B",
                 TCardType::cMifare4K, "0102030405060708090A0B"},
        // More than 11 bytes: the number keeps the first 11.
        TUidCase{"LongAnswerCut", "3B8F8001804F0CA000000306030002000000006A", "0102030405060708090A0B0C",
                 TCardType::cMifare4K, "0102030405060708090A0B"},
        TUidCase{"PlusByHistoricalBytes", "3B878001C1052F2F01BCD6A9", "04A0A1A2A3A4A5", TCardType::cMifarePlus4K,
                 "04A0A1A2A3A4A5"},
        // An answer to reset that names no type still gives the card with its number.
        TUidCase{"UnknownType", "3B8F8001804F0CA0000003060300FF000000006A", "DEADBEEF", TCardType::cCardUndef,
                 "DEADBEEF"}),
    [](const ::testing::TestParamInfo<TUidCase>& i) { return std::string(i.param.sName); });

TEST_F(CcidConnection, GetDataFailureReportsNoCardAndKeepsTheStatus)
{
    const uintptr_t nHandle = Connect(TPrivatePcscd::kReader0);
    PutCard(0, {QStringLiteral("--status"), QStringLiteral("6A82")});
    ASSERT_TRUE(PumpUntil([&] { return m_oConn->ErrorCode() == E_FAIL; })) << Logs();
    EXPECT_EQ(m_oConn->ErrorText(), QStringLiteral("0x826A"));
    // The reader's other messages may come, but no card.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(LastCardMessage(nHandle, true), nullptr);
    TCcidCardInfo r;
    bool fCard = true, fReader = false;
    ASSERT_TRUE(m_oConn->GetCardInfo(nHandle, r, fCard, fReader));
    EXPECT_FALSE(fCard);
    EXPECT_TRUE(fReader);
}

TEST_F(CcidConnection, ReaderListAndDetection)
{
    TCcidConnection oOther;
    ASSERT_TRUE(oOther.PrepareScardContext()) << oOther.ErrorText().toStdString();
    QStringList aReaders;
    ASSERT_EQ(TCcidConnection::ListScardReaders(oOther.SCCxt(), aReaders), 0);
    EXPECT_EQ(aReaders, (QStringList{QString::fromLatin1(TPrivatePcscd::kReader0),
                                     QString::fromLatin1(TPrivatePcscd::kReader1)}));

    // Detection on and off restarts the watch; a reader followed meanwhile keeps being served.
    // (The reader list of this daemon does not change, so no list change is reported.)
    m_oConn->SetOnRdListChange(TCcidConnection::PostRdListTo(m_oWnd->Handle()));
    ASSERT_TRUE(m_oConn->EnableRdDetect(true)) << m_oConn->ErrorText().toStdString();
    EXPECT_TRUE(m_oConn->EnableRdDetect(true));
    const uintptr_t nHandle = Connect(TPrivatePcscd::kReader0);
    ASSERT_TRUE(m_oConn->EnableRdDetect(false));
    ASSERT_TRUE(m_oConn->EnableRdDetect(true));
    PutCard(0, {QStringLiteral("--uid"), QStringLiteral("11223344")});
    ASSERT_TRUE(PumpUntil([&] { return LastCardMessage(nHandle, true) != nullptr; })) << Logs();
    EXPECT_TRUE(LastCardMessage(nHandle, true)->rCard.rCardNum == Uid("11223344"));
    EXPECT_EQ(Count(kRdListChanged, 0), 0);
}

TEST_F(CcidConnection, AReaderThatIsNotThereIsReportedGoneAndDoesNotStopTheOthers)
{
    const uintptr_t hAbsent = Connect("Reader that is not there");
    const uintptr_t hReader = Connect(TPrivatePcscd::kReader1);
    ASSERT_TRUE(PumpUntil([&] { return Count(kRdStateChanged, hAbsent) == 1; })) << Logs();
    TCcidCardInfo r;
    bool fCard = true, fReader = true;
    ASSERT_TRUE(m_oConn->GetCardInfo(hAbsent, r, fCard, fReader));
    EXPECT_FALSE(fReader);
    EXPECT_FALSE(fCard);

    PutCard(1, {QStringLiteral("--uid"), QStringLiteral("55667788")});
    ASSERT_TRUE(PumpUntil([&] { return LastCardMessage(hReader, true) != nullptr; })) << Logs();
    EXPECT_EQ(Count(kRdStateChanged, hAbsent), 1);
    EXPECT_EQ(Count(kRdStateChanged, hReader), 0);
}

TEST_F(CcidConnection, DisconnectingTheMiddleReaderFreesItsHandleForTheNext)
{
    const uintptr_t h1 = Connect(TPrivatePcscd::kReader0);
    const uintptr_t h2 = Connect(TPrivatePcscd::kReader1);
    const uintptr_t h3 = Connect("Reader that is not there");
    EXPECT_EQ(h1, 1u);
    EXPECT_EQ(h2, 2u);
    EXPECT_EQ(h3, 3u);

    ASSERT_TRUE(m_oConn->DisconnectReader(h2));
    ASSERT_NE(m_oConn->GetReaderByHandle(h2), nullptr);
    EXPECT_TRUE(m_oConn->GetReaderByHandle(h2)->m_sReader.isEmpty());
    EXPECT_TRUE(m_oConn->DisconnectReader(0));
    EXPECT_FALSE(m_oConn->DisconnectReader(h2));

    // The freed slot is taken again, and the reader in it is followed.
    const uintptr_t hAgain = Connect(TPrivatePcscd::kReader1);
    EXPECT_EQ(hAgain, h2);
    EXPECT_EQ(m_oConn->GetReaderByHandle(hAgain)->m_sReader, QString::fromLatin1(TPrivatePcscd::kReader1));
    PutCard(1, {QStringLiteral("--uid"), QStringLiteral("0A0B0C0D")});
    ASSERT_TRUE(PumpUntil([&] { return LastCardMessage(hAgain, true) != nullptr; })) << Logs();
    EXPECT_TRUE(LastCardMessage(hAgain, true)->rCard.rCardNum == Uid("0A0B0C0D"));

    // The last handle is removed from the list, not kept as a free slot.
    ASSERT_TRUE(m_oConn->DisconnectReader(h3));
    EXPECT_EQ(m_oConn->GetReaderByHandle(h3), nullptr);
    EXPECT_EQ(Connect("Reader that is not there"), h3);
}

// Without the client library no context is made, the error names the library, and nothing else breaks;
// the library opens once it is there again.
TEST(CcidClientLibrary, AMissingLibraryIsReportedByName)
{
    SetLateLibFileName("libpcsclite.so.1", QStringLiteral("libbrelv-no-such-pcsclite.so.1"));
    TCcidConnection oConn;
    EXPECT_FALSE(oConn.PrepareScardContext());
    EXPECT_EQ(oConn.ErrorCode(), static_cast<HRESULT>(SCARD_E_NO_SERVICE));
    EXPECT_TRUE(oConn.ErrorText().contains(QLatin1String("\"libpcsclite.so.1\""))) << oConn.ErrorText().toStdString();
    EXPECT_EQ(oConn.SCCxt(), 0);
    EXPECT_FALSE(oConn.EnableRdDetect(true));
    QString sError;
    EXPECT_FALSE(TCcidConnection::OpenLibrary(sError));
    EXPECT_EQ(sError, oConn.ErrorText());

    SetLateLibFileName("libpcsclite.so.1", QString());
    sError.clear();
    EXPECT_TRUE(TCcidConnection::OpenLibrary(sError)) << sError.toStdString();
    EXPECT_TRUE(sError.isEmpty());
}
