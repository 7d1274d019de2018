/*
 * Runs the device search over made-up USB and built-in ports and checks three results: the ports
 * it lists, the records it keeps in the document and database, and the bytes it sends. Most tests
 * set up ports and settings first, then enable the search, and pump the main loop so that later
 * plugging and unplugging is noticed. Pseudo-terminals stay silent and record what reaches them,
 * while emulator processes give real answers to a probe. The event log separates changes made
 * quietly by enabling or by settings from those reported for a port that comes or goes. The first
 * test needs no fixture, as it only calls the lookup functions.
 */
#include "DevSearchTestUtil.h"

#include "devices/uConverterPortOpener.h"
#include "devices/uDevPort.h"
#include "model/uDbTypesCvtInfo.h"
#include "platform/uEvent.h"
#include "support/PtyPair.h"

#include <thread>

namespace {

// The length is given explicitly, and the second escape ends before the i because i is no
// hexadecimal digit, which makes four bytes. An i occurs in this request too, so a check for the
// reader request has to look at the start of the received data, not merely for an i somewhere in
// it.
const QByteArray kCvtRequest("\xC8\x0Di\x0D", 4);

// One vendor and product pair with the expected lookup result. The desk reader flag and the model
// are compared only for known pairs, so their values in the unknown rows carry no meaning.
struct TUsbCase
{
    uint16_t nVendor;
    uint16_t nProduct;
    bool fKnown;
    bool fDeskReader;
    TRdModel nRdModel;
};

} // namespace

// Both halves of the identification: the numeric pair first, then the product text, which is
// looked up separately for converters and for readers.
TEST(DevSearchUsb, IdentitiesAndProductTexts)
{
    // Vendor and product count together: 0x1234 is known under 0x0403 but not under 0x2184.
    const TUsbCase aCases[] = {
        {0x0403, 0x1234, true, true, TRdModel::rmModelUndef},   {0x0403, 0x1237, true, false, TRdModel::rmModelUndef},
        {0x0403, 0x6001, true, false, TRdModel::rmModelUndef},  {0x2184, 0x0011, true, true, TRdModel::rmQ5Base},
        {0x3168, 0x0100, true, true, TRdModel::rmModelUndef},   {0x3168, 0x0106, true, true, TRdModel::rmQ5UsbMFI},
        {0x0403, 0x6015, false, false, TRdModel::rmModelUndef}, {0x2184, 0x1234, false, false, TRdModel::rmModelUndef},
    };
    for (const TUsbCase& c : aCases) {
        // The outputs start out wrong on purpose: the flag is the opposite of the expected one and
        // the model is one that no row expects. A lookup that returned true without filling them
        // in would therefore fail.
        bool fDesk = !c.fDeskReader;
        TRdModel nModel = TRdModel::rmOstrelV;
        EXPECT_EQ(LookupUsbIdentity(c.nVendor, c.nProduct, fDesk, nModel), c.fKnown) << std::hex << c.nProduct;
        if (c.fKnown) {
            EXPECT_EQ(fDesk, c.fDeskReader) << std::hex << c.nProduct;
            EXPECT_EQ(nModel, c.nRdModel) << std::hex << c.nProduct;
        }
    }

    // The text must match in case as well: the lower-case form of the VOSK name gives no model.
    // The plain serial converter text is unknown here, though the reader lookup below does know
    // it.
    EXPECT_EQ(UsbNameToCvtModel(QStringLiteral("USB <-> RS-485/422")), TCvtModel::CvtModelQ814);
    EXPECT_EQ(UsbNameToCvtModel(QStringLiteral("Q814 VOSK Converter")), TCvtModel::CvtModelQ814Vosk);
    EXPECT_EQ(UsbNameToCvtModel(QStringLiteral("USB Serial Converter")), TCvtModel::CvtModelUndef);
    EXPECT_EQ(UsbNameToCvtModel(QStringLiteral("q814 vosk converter")), TCvtModel::CvtModelUndef);
    // A single trailing blank or a change of case is enough to lose the match, so the text is
    // neither trimmed nor folded. The RS-485/422 text belongs to the converter lookup and yields
    // no reader model.
    const std::pair<const char*, TRdModel> aRd[] = {
        {"USB Adapter Q5-USB", TRdModel::rmQ5RdAll},       {"USB KR Mifare Adapter", TRdModel::rmQ5UsbMf},
        {"USB KR RF-73 Adapter", TRdModel::rmRf7305},      {"USB Tamberlyn Adapter Q-5 EHR", TRdModel::rmQ5Ehr},
        {"USB Tamberlyn RFID Adapter", TRdModel::rmQ5Usb}, {"USB Serial Converter", TRdModel::rmQ5Usb},
        {"USB Serial Converter ", TRdModel::rmModelUndef}, {"usb serial converter", TRdModel::rmModelUndef},
        {"USB <-> RS-485/422", TRdModel::rmModelUndef},
    };
    for (const auto& [sName, nModel] : aRd)
        EXPECT_EQ(UsbNameToRdModel(QString::fromLatin1(sName)), nModel) << sName;
}

// What is listed, and what a converter adapter alone makes of the document.
TEST_F(DevSearchTest, ListsRecognisedUsbPortsOnlyAndBindsAQ814AdapterWithoutProbe)
{
    // Sits behind ttyUSB1 so that any byte sent to the converter adapter would be seen.
    TPtyPeer oQ814;
    ASSERT_FALSE(oQ814.Path().isEmpty());
    // An ASSERT inside a lambda leaves only the lambda, so after a failed call the test goes on
    // with the port missing.
    const auto Usb = [&](const char* n, uint16_t v, uint16_t p, std::optional<QString> t, const QString& target = {}) {
        ASSERT_TRUE(m_oFs.AddUsbPort(QString::fromLatin1(n), v, p, t, target)) << n;
    };
    Usb("ttyUSB0", 0x0403, 0x6001, QStringLiteral("USB Serial Converter"));
    Usb("ttyUSB1", 0x0403, 0x6001, QStringLiteral("USB <-> RS-485/422"), oQ814.Path());
    Usb("ttyUSB2", 0x0403, 0x6001, QStringLiteral("Some other adapter"));
    Usb("ttyUSB3", 0x0403, 0x6001, std::nullopt);
    Usb("ttyUSB4", 0x3168, 0x0106, QStringLiteral("USB Serial Converter"));
    Usb("ttyUSB5", 0x1a86, 0x7523, QStringLiteral("USB Serial Converter"));
    Usb("ttyUSB6", 0x0403, 0x6001, QStringLiteral("USB Serial Converter"));
    Usb("ttyACM0", 0x0403, 0x1234, QStringLiteral("Q814 VOSK Converter"));
    ASSERT_TRUE(m_oFs.AddBuiltinPort(QStringLiteral("ttyS0")));
    // The two lists act differently: an excluded port disappears from the listing, while a port
    // noted as no converter is still listed but is not probed.
    m_oSettings.m_aExcludeCom = {Node(QStringLiteral("ttyUSB6"))};
    m_oSettings.m_aNotCvtPorts = {Node(QStringLiteral("ttyUSB3"))};
    TCvtPortInfo* pBuiltin = AddComRecord(QStringLiteral("ttyS0"));

    Search().SetEnabled(true);
    const int nQ814 = static_cast<int>(TCvtModel::CvtModelQ814);
    const int nQ5Usb = static_cast<int>(TRdModel::rmQ5Usb);
    const int nMfi = static_cast<int>(TRdModel::rmQ5UsbMFI);
    // Each entry reads name, desk or a dash, converter model, reader model. For ttyUSB4 the text
    // alone would give rmQ5Usb, but the model from the numeric pair wins. ttyACM0 is a desk reader
    // by its pair, so its VOSK text sets no converter model. Left out are ttyUSB2 (unknown text),
    // ttyUSB5 (unknown pair), ttyUSB6 (excluded) and the built-in ttyS0.
    EXPECT_EQ(Listed(),
              (QStringList{QStringLiteral("ttyACM0 desk 0 0"), QStringLiteral("ttyUSB0 desk 0 %1").arg(nQ5Usb),
                           QStringLiteral("ttyUSB1 - %1 0").arg(nQ814), QStringLiteral("ttyUSB3 - 0 0"),
                           QStringLiteral("ttyUSB4 desk 0 %1").arg(nMfi)}));

    // The converter adapter is a converter without serial number, present, and was never asked.
    TCvtPortInfo* pQ814 = ComRecord(QStringLiteral("ttyUSB1"));
    ASSERT_NE(pQ814, nullptr);
    ASSERT_NE(pQ814->m_pCvtInfo, nullptr);
    EXPECT_EQ(pQ814->m_pCvtInfo->m_nModel, TCvtModel::CvtModelQ814);
    EXPECT_EQ(pQ814->m_pCvtInfo->m_nSn, -1);
    EXPECT_TRUE(pQ814->IsPresent());
    // The join checks that port and converter were written to the database and linked there, not
    // just created in memory.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM port p JOIN cvt c ON c.cvt_id = p.cvt_id "
                                    "WHERE p.port_name = '%1' AND c.model = %2 AND c.sn = -1")
                         .arg(Node(QStringLiteral("ttyUSB1")))
                         .arg(nQ814)),
              QStringLiteral("1"));
    // The built-in port stays absent although the user made a record for it; the search had its chance.
    EXPECT_FALSE(pBuiltin->HasState(TPortInfoState::pisPresent));
    EXPECT_TRUE(pBuiltin->HasState(TPortInfoState::pisPresentInit));
    // A probe would run in the background, so the check for silence is worth something only after
    // some time has passed.
    Settle();
    EXPECT_TRUE(oQ814.Received().isEmpty());
    // Quiet mode: enabling fires no port events.
    EXPECT_TRUE(m_oEvents.m_aLog.isEmpty()) << m_oEvents.m_aLog.join(QLatin1Char(',')).toStdString();

    // A second refresh keeps the same converter record rather than making a new one.
    TCvtInfo* pCvt = pQ814->m_pCvtInfo;
    // Comparing the pointer shows that the record is reused, and the row count shows that no
    // second one was stored.
    Search().Rescan(true, true);
    EXPECT_EQ(ComRecord(QStringLiteral("ttyUSB1"))->m_pCvtInfo, pCvt);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM cvt WHERE model = %1").arg(nQ814)), QStringLiteral("1"));

    // Disabling marks every serial-port record absent, quietly.
    Search().SetEnabled(false);
    EXPECT_FALSE(pQ814->IsPresent());
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_FALSE(m_oEvents.m_aLog.contains(QStringLiteral("Remove ttyUSB1")));
}

TEST_F(DevSearchTest, EnablingWithNoKindSearchedWatchesNothingListsNothingProbesNothing)
{
    TPtyPeer oPty;
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB3"), 0x0403, 0x6001, std::nullopt, oPty.Path()));
    m_oSettings.m_fCvtSearchOn = false;
    m_oSettings.m_nScanReaders = {};
    TCvtPortInfo* pRec = AddComRecord(QStringLiteral("ttyUSB3"));
    // The record is made present beforehand, so that the two checks after enabling show both flags
    // being cleared rather than never having been set.
    ASSERT_TRUE(pRec->SetPresentFlag(true, true, false));

    Search().SetEnabled(true);
    EXPECT_TRUE(Search().Enabled());
    // Enabling also installs the search as the global port opener, even with nothing to search
    // for. The cast matters because the address of a base class part may differ from that of the
    // whole object.
    EXPECT_EQ(&DevPortOpener(), static_cast<IDevPortOpener*>(&Search()));
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_FALSE(pRec->HasState(TPortInfoState::pisPresent));
    EXPECT_FALSE(pRec->HasState(TPortInfoState::pisPresentInit));
    // No watch: a new adapter changes nothing.
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB4"), 0x0403, 0x6001, std::nullopt));
    Settle();
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_TRUE(m_oEvents.m_aLog.isEmpty());
    EXPECT_TRUE(oPty.Received().isEmpty());

    Search().SetEnabled(false);
    EXPECT_NE(&DevPortOpener(), static_cast<IDevPortOpener*>(m_oSearch.get()));
}

TEST_F(DevSearchTest, AnInsertedPortIsProbedOnlyAfterTheInsertDelayAndReportedReadyThen)
{
    // Long enough to catch the state between insertion and readiness; with no delay the check that
    // the ready report is still missing could fail.
    m_oSettings.m_nInsertComDelay = 400;
    TPtyPeer oKnown, oNew;
    AddComRecord(QStringLiteral("ttyUSB7"));
    Search().SetEnabled(true);
    EXPECT_TRUE(Listed().isEmpty());

    // A port the document knows: present at once, ready after the delay, never probed.
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB7"), 0x0403, 0x6001, std::nullopt, oKnown.Path()));
    ASSERT_TRUE(PumpUntil([&] { return m_oEvents.Has(QStringLiteral("Insert ttyUSB7")); }));
    EXPECT_FALSE(m_oEvents.Has(QStringLiteral("Ready ttyUSB7 -")));
    EXPECT_TRUE(ComRecord(QStringLiteral("ttyUSB7"))->IsPresent());
    ASSERT_TRUE(PumpUntil([&] { return m_oEvents.Has(QStringLiteral("Ready ttyUSB7 -")); }));

    // A port the document does not know: listed at once, asked only when it is reported ready. The
    // probe starts in the same step that reports the port ready, so it may have reached the port by
    // the time the report arrives; before the report, nothing may reach it.
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB8"), 0x0403, 0x6001, std::nullopt, oNew.Path()));
    ASSERT_TRUE(PumpUntil([&] { return IsListed(QStringLiteral("ttyUSB8")); }));
    EXPECT_EQ(ComRecord(QStringLiteral("ttyUSB8")), nullptr);
    bool fAskedBeforeReady = false;
    ASSERT_TRUE(PumpUntil([&] {
        // Only this thread starts a probe, and it reports the port ready in the same step: while the
        // report is missing here, no probe can have started.
        if (m_oEvents.Has(QStringLiteral("Ready ttyUSB8 -")))
            return true;
        // Once set, the flag stays set, so bytes seen in an early round are not forgotten by later
        // ones.
        fAskedBeforeReady = fAskedBeforeReady || !oNew.Received().isEmpty();
        return false;
    }));
    EXPECT_FALSE(fAskedBeforeReady);
    // The report and the start of the probe share a step, but the bytes may arrive later, so this
    // has to wait.
    EXPECT_TRUE(PumpUntil([&] { return !oNew.Received().isEmpty(); }));
    EXPECT_TRUE(oKnown.Received().isEmpty());

    // Unplugging fires the removal of the present record.
    ASSERT_TRUE(m_oFs.RemovePort(QStringLiteral("ttyUSB7")));
    ASSERT_TRUE(PumpUntil([&] { return m_oEvents.Has(QStringLiteral("Remove ttyUSB7")); }));
    EXPECT_FALSE(ComRecord(QStringLiteral("ttyUSB7"))->IsPresent());
    // Only the present flag goes when a port is unplugged. Switching the search off for its kind
    // clears this one as well.
    EXPECT_TRUE(ComRecord(QStringLiteral("ttyUSB7"))->HasState(TPortInfoState::pisPresentInit));
}

TEST_F(DevSearchTest, ReplacingOnePortByAnotherInOneRefreshDropsTheWaitOfTheOldOne)
{
    // Longer than in the test before, so that ttyUSB1 is still waiting when it is replaced.
    m_oSettings.m_nInsertComDelay = 1500;
    Search().SetEnabled(true);
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB1"), 0x0403, 0x6001, std::nullopt));
    ASSERT_TRUE(PumpUntil([&] { return IsListed(QStringLiteral("ttyUSB1")); }));
    // Nothing is pumped between removing and adding, which lets one refresh see both changes.
    ASSERT_TRUE(m_oFs.RemovePort(QStringLiteral("ttyUSB1")));
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB2"), 0x0403, 0x6001, std::nullopt));
    ASSERT_TRUE(PumpUntil([&] { return IsListed(QStringLiteral("ttyUSB2")); }));
    EXPECT_FALSE(IsListed(QStringLiteral("ttyUSB1")));
    ASSERT_TRUE(PumpUntil([&] { return m_oEvents.Has(QStringLiteral("Ready ttyUSB2 -")); }));
    Settle();
    // The whole log is compared: there is no ready report for ttyUSB1, and neither port has a
    // record, so there is no insert or remove event either.
    EXPECT_EQ(m_oEvents.m_aLog, QStringList{QStringLiteral("Ready ttyUSB2 -")});
}

TEST_F(DevSearchTest, RescanForConvertersAsksAgainPortsThatGaveNoAnswerButNotConverterAdapters)
{
    TPtyPeer oNotCvt, oQ814;
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB3"), 0x0403, 0x6001, std::nullopt, oNotCvt.Path()));
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB1"), 0x0403, 0x6001, QStringLiteral("USB <-> RS-485/422"),
                                 oQ814.Path()));
    // Noted as no converter from the start, so enabling leaves the port silent and the bytes seen
    // later must come from the rescan.
    m_oSettings.m_aNotCvtPorts = {Node(QStringLiteral("ttyUSB3"))};
    Search().SetEnabled(true);
    Settle();
    EXPECT_TRUE(oNotCvt.Received().isEmpty());

    Search().Rescan(true, false);
    EXPECT_TRUE(PumpUntil([&] { return !oNotCvt.Received().isEmpty(); }));
    Settle();
    EXPECT_TRUE(oQ814.Received().isEmpty());
}

TEST_F(DevSearchTest, APortThatNeverAnswersIsRememberedAsNoConverter)
{
    TPtyPeer oSilent;
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB3"), 0x0403, 0x6001, std::nullopt, oSilent.Path()));
    m_oSettings.m_aNotCvtPorts = {QStringLiteral("/dev/ttyZ9"), QStringLiteral("COM1")};
    // Cleared after the list is filled, so that a set flag afterwards is the work of the search.
    m_oSettings.SetModifiedFlag(false);
    Search().SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return m_oSettings.IsNotCvtPort(Node(QStringLiteral("ttyUSB3"))); }));
    // Asked as a reader first, then as a converter.
    EXPECT_TRUE(oSilent.Received().startsWith("i"));
    EXPECT_TRUE(oSilent.Received().contains(kCvtRequest));
    EXPECT_TRUE(m_oSettings.Modified());
    // The new name has to take its sorted place among the two names already there, which makes
    // three entries.
    QStringList aSorted = m_oSettings.m_aNotCvtPorts;
    std::sort(aSorted.begin(), aSorted.end());
    EXPECT_EQ(m_oSettings.m_aNotCvtPorts, aSorted);
    EXPECT_EQ(m_oSettings.m_aNotCvtPorts.size(), 3);
    EXPECT_EQ(ComRecord(QStringLiteral("ttyUSB3")), nullptr);
}

TEST_F(DevSearchTest, AConverterThatAnswersTheProbeGetsItsConverterAndPortRecords)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("portan"), {})) << oEmu.Error().toStdString();
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB0"), 0x0403, 0x6001, std::nullopt, oEmu.Endpoint()));
    Search().SetEnabled(true);
    // The record appears only once the probe has been answered, so waiting for it covers the whole
    // exchange.
    ASSERT_TRUE(PumpUntil([&] { return ComRecord(QStringLiteral("ttyUSB0")) != nullptr; })) << oEmu.Log().toStdString();
    TCvtPortInfo* pPort = ComRecord(QStringLiteral("ttyUSB0"));
    ASSERT_NE(pPort->m_pCvtInfo, nullptr);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nModel, TCvtModel::CvtModelQ814Vosk);
    EXPECT_EQ(pPort->m_pCvtInfo->m_nSn, 12345);
    EXPECT_TRUE(pPort->IsPresent());
    EXPECT_FALSE(m_oSettings.IsNotCvtPort(Node(QStringLiteral("ttyUSB0"))));
    // The search is stopped and destroyed before reopening, so the records found afterwards come
    // from storage and not from a new probe.
    Search().SetEnabled(false);
    m_oSearch.reset();

    // Stored: the next start finds the converter on its port.
    Reopen();
    TCvtPortInfo* pLoaded = nullptr;
    ASSERT_TRUE(m_pDevs->m_oPortMap.TryGetPort(TPortType::ptComPort, Node(QStringLiteral("ttyUSB0")), pLoaded));
    EXPECT_EQ(pLoaded->m_pCvtInfo->m_nSn, 12345);
    EXPECT_EQ(pLoaded->m_pCvtInfo->m_nModel, TCvtModel::CvtModelQ814Vosk);
}

TEST_F(DevSearchTest, SwitchingTheUsbSearchOffAndOnInTheSettingsTakesEffectWithoutEvents)
{
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB1"), 0x0403, 0x6001, QStringLiteral("USB <-> RS-485/422")));
    // With no readers to scan for, the converter search types alone decide whether the USB port is
    // listed.
    m_oSettings.m_nScanReaders = {};
    Search().SetEnabled(true);
    TCvtPortInfo* pPort = ComRecord(QStringLiteral("ttyUSB1"));
    ASSERT_NE(pPort, nullptr);
    EXPECT_TRUE(pPort->IsPresent());

    // Nothing is pumped before the checks, so the search must react within the setter call itself.
    m_oSettings.SetCvtSearchTypes({TCvtType::cvtIP});
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_FALSE(pPort->HasState(TPortInfoState::pisPresent));
    EXPECT_FALSE(pPort->HasState(TPortInfoState::pisPresentInit));

    m_oSettings.SetCvtSearchTypes({TCvtType::cvtUSB});
    EXPECT_TRUE(pPort->IsPresent());
    EXPECT_EQ(Listed().size(), 1);
    EXPECT_TRUE(m_oEvents.m_aLog.isEmpty());
}

TEST_F(DevSearchTest, OpensAPortForAnotherThreadAndRefusesCommandsWhileStopped)
{
    TPtyPeer oPty;
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB9"), 0x0403, 0x6001, std::nullopt, oPty.Path()));
    // Keeps the search's own probe off the port, so that the worker is the only one to open it.
    m_oSettings.m_aNotCvtPorts = {Node(QStringLiteral("ttyUSB9"))};
    EXPECT_THROW(Search().OpenPortAsync(TPortType::ptComPort, Node(QStringLiteral("ttyUSB9")), 0, nullptr), Exception);
    Search().SetEnabled(true);

    TEvent oDone;
    HRESULT nStatus = E_PENDING;
    bool fOpen = false;
    std::thread oWorker([&] {
        IDevPortOpener& oOpener = DevPortOpener();
        TPortOpenCmd* pCmd = oOpener.OpenPortAsync(TPortType::ptComPort, Node(QStringLiteral("ttyUSB9")), 0, &oDone);
        // The status decides, not the event: the wait merely shortens the polling, and a wake-up
        // or expiry leads to another look at the status.
        while (pCmd->Pending())
            oDone.Wait(100);
        nStatus = pCmd->m_nStatus.load();
        // The port is taken out before the command is removed, because the command must not be
        // touched afterwards.
        std::unique_ptr<TDevPort> oPort = std::move(pCmd->m_oPort);
        fOpen = oPort && oPort->IsOpened();
        oOpener.RemoveAsyncCmd(pCmd);
    });
    // The main thread is blocked here and runs no event loop, so opening must finish without its
    // help. The join also makes the worker's plain variables readable below.
    oWorker.join();
    EXPECT_EQ(nStatus, S_OK);
    EXPECT_TRUE(fOpen);
}

TEST_F(DevSearchTest, ADoneCallbackThatRemovesItsCommandIsCalledOnceOneThatKeepsItAgainLater)
{
    Search().SetEnabled(true);
    // Nobody listens on this port, so each command ends by itself with a failed connection.
    const QString sNobody = QStringLiteral("127.0.0.1:%1").arg(FreeTcpPort());
    int nRemoving = 0, nKeeping = 0;
    HRESULT nStatus = E_PENDING;
    Search().GetProxySnAsync(sNobody, 0, [&](TDevSearchCmd* c) {
        ++nRemoving;
        // Read before the removal, after which the command may no longer exist.
        nStatus = c->m_nStatus.load();
        Search().RemoveAsyncCmd(c);
    });
    ASSERT_TRUE(PumpUntil([&] { return nRemoving > 0; }));
    // E_PENDING is negative like any failure code, so the check for a negative status would not
    // rule it out.
    EXPECT_NE(nStatus, E_PENDING);
    EXPECT_LT(nStatus, 0);

    Search().GetProxySnAsync(sNobody, 0, [&](TDevSearchCmd* c) {
        // Kept at the first call, removed at the second.
        if (++nKeeping == 2)
            Search().RemoveAsyncCmd(c);
    });
    ASSERT_TRUE(PumpUntil([&] { return nKeeping > 0; }));
    // A kept command is not reported over and over: its count stays at 1 until another command
    // ends. The third command then raises it to 2, where the callback removes it.
    EXPECT_EQ(nKeeping, 1);
    // The next ended command brings the kept one round again.
    int nThird = 0;
    Search().GetProxySnAsync(sNobody, 0, [&](TDevSearchCmd* c) {
        ++nThird;
        Search().RemoveAsyncCmd(c);
    });
    ASSERT_TRUE(PumpUntil([&] { return nThird > 0 && nKeeping > 1; }));
    Settle();
    EXPECT_EQ(nRemoving, 1);
    EXPECT_EQ(nKeeping, 2);
    EXPECT_EQ(nThird, 1);
}

TEST_F(DevSearchTest, ADeskReaderThatAnswersGetsItsReaderRecord)
{
    TEmuProcess oEmu;
    ASSERT_TRUE(oEmu.Start(QStringLiteral("deskreader"), {})) << oEmu.Error().toStdString();
    ASSERT_TRUE(m_oFs.AddUsbPort(QStringLiteral("ttyUSB0"), 0x0403, 0x6001, QStringLiteral("USB Serial Converter"),
                                 oEmu.Endpoint()));
    Search().SetEnabled(true);
    const QString sNode = Node(QStringLiteral("ttyUSB0"));
    ASSERT_TRUE(PumpUntil([&] {
        // The index is negative while there is no record, so it is tested before it is used.
        // Waiting for the serial number as well makes sure that the reader's answer has been
        // stored.
        const int i = m_pDoc->FindRdInfoByPort(TPortType::ptComPort, sNode);
        return i >= 0 && m_pDoc->m_oReaders[static_cast<std::size_t>(i)].m_nSn == 4321;
    })) << oEmu.Log().toStdString();
    const TRdInfo& r =
        m_pDoc->m_oReaders[static_cast<std::size_t>(m_pDoc->FindRdInfoByPort(TPortType::ptComPort, sNode))];
    EXPECT_NE(r.m_nModel, TRdModel::rmModelUndef);
    EXPECT_TRUE(r.m_fPresent);
    // A reader port gets no converter record.
    EXPECT_EQ(ComRecord(QStringLiteral("ttyUSB0")), nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sn FROM rd WHERE port_name = '%1'").arg(sNode)), QStringLiteral("4321"));

    // Unplugged: the reader record stays but is no longer present.
    ASSERT_TRUE(m_oFs.RemovePort(QStringLiteral("ttyUSB0")));
    ASSERT_TRUE(PumpUntil([&] { return !IsListed(QStringLiteral("ttyUSB0")); }));
    // The record is looked up again instead of using the earlier reference, which a change to the
    // reader list could have left dangling.
    EXPECT_FALSE(
        m_pDoc->m_oReaders[static_cast<std::size_t>(m_pDoc->FindRdInfoByPort(TPortType::ptComPort, sNode))].m_fPresent);
}
