// Firmware updates started from the pages, against the device emulator: the supplied firmware that
// the catalogues name, the offer after connecting and its conditions, and the images refused before a
// byte is sent (a truncated image, a file the catalogues list for another model). The converter is the
// emulator's serial bootloader on a pseudo-terminal, or a network converter over loopback TCP whose
// line is cut in the middle of the update.

#include "ConnDocTestUtil.h"
#include "devices/DispatcherTestUtil.h"

#include "app/uAppMsgBox.h"
#include "devices/uCvtAppCmd.h"
#include "foundation/uFileUtils.h"
#include "main_window/uDevFirmware.h"

#include <QDir>

namespace {

// Writes the value least significant byte first over four existing bytes, so 16 becomes 10 00 00
// 00. VData must already reach to APos + 3, since nothing here extends it.
void PutLE32(QByteArray& VData, qsizetype APos, uint32_t AValue)
{
    for (int i = 0; i < 4; ++i)
        VData[APos + i] = char((AValue >> (8 * i)) & 0xFF);
}

// Leading bytes, four blocks of 64 bytes and a final section of 16, then the two lengths.
QByteArray GoodCvtImage(QByteArray* VExpected = nullptr)
{
    QByteArray a(50 + 256, '\0');
    // Neighbouring bytes differ, and so do the four 64-byte blocks, so a lost, shifted or swapped
    // block shows up in the comparison.
    for (qsizetype i = 0; i < a.size(); ++i)
        a[i] = char((i * 7 + 3) & 0xFF);
    // The lengths go in after the pattern, which would overwrite them. In this image of 306 bytes
    // the final section's length, 16, is at offset 298 and the blocks' length, 256, at 302.
    PutLE32(a, a.size() - 8, 16);
    PutLE32(a, a.size() - 4, 256);
    // The converter is to receive the last 256 bytes, offsets 50 to 305, and then the 16 bytes
    // ahead of the two lengths, offsets 282 to 297. Those 16 thus arrive twice, and the 50 leading
    // bytes not at all.
    if (VExpected != nullptr)
        *VExpected = a.right(256) + a.mid(a.size() - 8 - 16, 16);
    return a;
}

uint32_t Version(const char* AText)
{
    uint32_t n = 0;
    TryStrToVersion(QString::fromLatin1(AText), n);
    return n;
}

// The document's converter and the connected one are separate objects: the checks before an update
// look at the model and versions in m_pCvt, while the bytes travel through m_pH. The flags and
// string lists among the fields steer the answers to the offer and record what was asked or shown.
class DevFirmware : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        // The supplied firmware folder is found from the executable's path, so this has to come
        // before the first use of SuppliedFwDir().
        TApp::SetExeFileName(Path(QStringLiteral("bin/Brelvapp")));
        ASSERT_TRUE(QDir().mkpath(SuppliedFwDir()));
        // q814v.rom is the supplied firmware of the Q814-Vosk; web.rom belongs to another model.
        WriteFile(SuppliedFwPath(QStringLiteral("ConverterFW.ini")),
                  "[q814v.rom]\nVersion=3.1\nModel=3\n[web.rom]\nVersion=2.0\nModel=5\n");
        WriteFile(SuppliedFwPath(QStringLiteral("q814v.rom")), GoodCvtImage(&m_aExpected));
        WriteFile(SuppliedFwPath(QStringLiteral("web.rom")), GoodCvtImage());
        // The first 200 of 306 bytes lack the lengths at the end. The catalogue has no entry for
        // short.rom, so its refusal comes from the integrity check alone.
        WriteFile(SuppliedFwPath(QStringLiteral("short.rom")), GoodCvtImage().left(200));
        m_pApp->LoadCvtFwInfoMap();
        // Message boxes are recorded and answered at once, since a real one would wait for a user.
        // The handler captures this fixture, so TearDown() has to put the old one back.
        m_oOldBox = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aBoxes << AText;
            return TMsgBoxResult::Ok;
        });
        m_oSettings.m_fCvtUpdateFW = true;
        m_pCvt = NewCvt(QStringLiteral("Lobby"), TCvtModel::CvtModelQ814Vosk, 501, {QStringLiteral("/dev/ttyEMU0")});
        // The converter starts with the conditions for an offer met: a known firmware type, 2.5
        // installed and 3.1 available. The cases of OfferConditions each spoil one thing.
        m_pCvt->m_nFwType = TCvtFwType::cvtfwStandard;
        m_pCvt->m_nFwVersion = Version("2.5");
        m_pCvt->m_nNewFwVersion = Version("3.1");
        m_oHost.CanConfirm = [this](TConfirmFlag) { return m_fAsk; };
        m_oHost.Confirm = [this](const QString& AText, TConfirmFlag AFlag) {
            EXPECT_EQ(AFlag, TConfirmFlag::cfAutoUpdateCvtFw);
            m_aQuestions << AText;
            return m_fYes;
        };
        m_oHost.ModalWindowOpen = [this] { return m_fModal; };
    }
    void TearDown() override
    {
        m_oCmd.reset();
        if (m_pH != nullptr)
            m_oRig.m_oDisp->DestroyCvtHandle(m_pH);
        SetAppMsgBoxHandler(m_oOldBox);
        TApp::SetExeFileName(QString());
        ConnDocTest::TearDown();
    }

    // A failed ASSERT returns from this method but not from the test that called it, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE. The emulator writes the firmware it receives to
    // Dump().
    void StartConverter(const QStringList& AArgs, bool ATcp = false)
    {
        TDispRig::TOptions o;
        o.sFamily = QStringLiteral("advanced");
        o.fTcp = ATcp;
        o.fCtrSearch = false;
        o.aArgs = AArgs + QStringList{QStringLiteral("--fw-dump"), Dump()};
        ASSERT_NO_FATAL_FAILURE(m_oRig.Start(o));
        m_pH = m_oRig.OpenCvt();
        ASSERT_TRUE(PumpUntil([this] { return m_pH->m_pCvt->GetConnectionStatus() == TConnectionStatus::csConnected; }))
            << m_oRig.m_oEmu.Log().toStdString();
    }
    // The sizes must match GoodCvtImage(): 4 blocks of 64 bytes make its 256, followed by the
    // final section of 16.
    void StartBootloader()
    {
        StartConverter({QStringLiteral("--boot-blocks"), QStringLiteral("4"), QStringLiteral("--boot-size"),
                        QStringLiteral("64"), QStringLiteral("--boot-final"), QStringLiteral("16")});
    }

    // The command just handed to the application, followed to its end.
    HRESULT FollowLastCmd(int AMs = kWaitBudgetMs)
    {
        if (m_pApp->m_oCmds.empty())
            return E_FAIL;
        // The reference is taken before events are pumped and kept in m_oCmd, because pCmd is
        // still read after the command has ended.
        m_oCmd = std::make_unique<TZAppCmdRef>(m_pApp->m_oCmds.back());
        TZAppCmd* pCmd = m_pApp->m_oCmds.back();
        // If the time runs out first, the status returned is still E_PENDING.
        PumpUntil([pCmd] { return pCmd->m_hrStatus != E_PENDING; }, AMs);
        return pCmd->m_hrStatus;
    }

    QString Dump() const { return Path(QStringLiteral("received.bin")); }
    bool SentNothing() const { return !QFile::exists(Dump()) && !m_oRig.m_oEmu.Log().contains("bootloader"); }

    TDispRig m_oRig;
    TCvtHandle* m_pH = nullptr;
    TCvtInfo* m_pCvt = nullptr;
    QByteArray m_aExpected;
    TMsgBoxHandler m_oOldBox;
    QStringList m_aBoxes;
    QStringList m_aQuestions;
    TFwOfferHost m_oHost;
    bool m_fAsk = true;
    bool m_fYes = true;
    bool m_fModal = false;
    std::unique_ptr<TZAppCmdRef> m_oCmd;
};

TEST_F(DevFirmware, NewerSuppliedFirmwareIsOfferedAndWritten)
{
    ASSERT_NO_FATAL_FAILURE(StartBootloader());
    ASSERT_TRUE(OfferCvtFirmwareUpdate(m_pH, *m_pCvt, false, m_oHost));
    EXPECT_EQ(m_aQuestions, QStringList{QStringLiteral("Update the converter firmware to a new version (2.5->3.1)?")});
    EXPECT_FALSE(m_pApp->m_oCmds.back()->m_fBgMode);
    EXPECT_EQ(m_pApp->m_oCmds.back()->m_sInitiator, m_pCvt->GetDisplayName());
    EXPECT_EQ(FollowLastCmd(), S_OK) << m_oRig.m_oEmu.Log().toStdString();
    ASSERT_TRUE(PumpUntil([this] { return QFile::exists(Dump()); }));
    EXPECT_EQ(ReadFile(Dump()).toHex().toStdString(), m_aExpected.toHex().toStdString());
    EXPECT_TRUE(m_aBoxes.isEmpty());
}

TEST_F(DevFirmware, OfferConditions)
{
    ASSERT_NO_FATAL_FAILURE(StartBootloader());
    struct
    {
        const char* sCase;
        std::function<void()> fnSet;
        bool fAuto;
        int nQuestions;
    } aCases[] = {
        {"automatic open", [] {}, true, 0},
        {"setting off", [this] { m_oSettings.m_fCvtUpdateFW = false; }, false, 0},
        {"same version", [this] { m_pCvt->m_nFwVersion = Version("3.1"); }, false, 0},
        {"newer installed", [this] { m_pCvt->m_nFwVersion = Version("4.0"); }, false, 0},
        {"no version read", [this] { m_pCvt->m_nFwVersion = 0; }, false, 0},
        {"unknown firmware type", [this] { m_pCvt->m_nFwType = TCvtFwType::cvtfwUnknown; }, false, 0},
        {"no catalogue entry", [this] { m_pCvt->m_nFwType = TCvtFwType::cvtfwFire; }, false, 0},
        {"supplied file missing",
         [] { QFile::rename(SuppliedFwPath("q814v.rom"), SuppliedFwPath("gone.rom")); }, false, 0},
        {"modal window open", [this] { m_fModal = true; }, false, 0},
        {"answered no", [this] { m_fYes = false; }, false, 1},
    };
    // Each pass changes one condition, expects no new command, and then restores the starting
    // state for the next. A question is counted in the last case alone, where the offer gets as
    // far as the user and is declined.
    for (const auto& c : aCases) {
        const TCvtInfo& r = *m_pCvt;
        const auto nType = r.m_nFwType;
        const auto nVersion = r.m_nFwVersion;
        m_aQuestions.clear();
        c.fnSet();
        const size_t nCmds = m_pApp->m_oCmds.size();
        EXPECT_FALSE(OfferCvtFirmwareUpdate(m_pH, *m_pCvt, c.fAuto, m_oHost)) << c.sCase;
        EXPECT_EQ(m_aQuestions.size(), c.nQuestions) << c.sCase;
        EXPECT_EQ(m_pApp->m_oCmds.size(), nCmds) << c.sCase;
        m_oSettings.m_fCvtUpdateFW = true;
        m_fModal = false;
        m_fYes = true;
        m_pCvt->m_nFwType = nType;
        m_pCvt->m_nFwVersion = nVersion;
        // In the passes that did not move the file there is no gone.rom, so the rename fails and
        // changes nothing.
        QFile::rename(SuppliedFwPath("gone.rom"), SuppliedFwPath("q814v.rom"));
    }
    EXPECT_TRUE(SentNothing());

    // With its confirmation switched off the update starts without a question, modal window or not.
    m_aQuestions.clear();
    m_fAsk = false;
    m_fModal = true;
    ASSERT_TRUE(OfferCvtFirmwareUpdate(m_pH, *m_pCvt, false, m_oHost));
    EXPECT_TRUE(m_aQuestions.isEmpty());
    EXPECT_EQ(FollowLastCmd(), S_OK);
}

TEST_F(DevFirmware, RefusedImagesSendNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartBootloader());
    EXPECT_FALSE(UpdateCvtFirmware(m_pH, SuppliedFwPath(QStringLiteral("short.rom")), *m_pCvt));
    // web.rom has the same well-formed bytes as q814v.rom; what keeps it out is its catalogue
    // entry for model 5.
    EXPECT_FALSE(UpdateCvtFirmware(m_pH, SuppliedFwPath(QStringLiteral("web.rom")), *m_pCvt));
    const QString sNative = QDir::toNativeSeparators(SuppliedFwPath(QStringLiteral("")));
    EXPECT_EQ(m_aBoxes, (QStringList{QStringLiteral("Incorrect firmware image:\n%1short.rom").arg(sNative),
                                     QStringLiteral("Not suitable for this device model:\n%1web.rom").arg(sNative)}));
    EXPECT_TRUE(m_pApp->m_oCmds.empty());
    // A file that cannot be opened raises an exception instead of returning false with a message
    // box.
    EXPECT_THROW(UpdateCvtFirmware(m_pH, SuppliedFwPath(QStringLiteral("none.rom")), *m_pCvt), EFOpenError);
    // A file the catalogues do not list passes on its integrity alone, as does any file for a
    // converter whose model is not known.
    const QString sOwn = Path(QStringLiteral("own.rom"));
    WriteFile(sOwn, GoodCvtImage());
    EXPECT_EQ(CheckCvtFirmware(GoodCvtImage(), sOwn, TCvtModel::CvtModelQ814Vosk), TFwImageFit::fifSuitable);
    // The catalogue entry is found by file name alone, whatever the folder or letter case: WEB.ROM
    // matches web.rom. An undefined model skips the comparison, while Q814 in the next check is
    // refused. The path need not exist, as the bytes are passed in.
    EXPECT_EQ(CheckCvtFirmware(GoodCvtImage(), QStringLiteral("/elsewhere/WEB.ROM"), TCvtModel::CvtModelUndef),
              TFwImageFit::fifSuitable);
    EXPECT_EQ(CheckCvtFirmware(GoodCvtImage(), QStringLiteral("/elsewhere/WEB.ROM"), TCvtModel::CvtModelQ814),
              TFwImageFit::fifOtherModel);
    // This has to stand before the accepted update below, which does send an image.
    EXPECT_TRUE(SentNothing());
    ASSERT_TRUE(UpdateCvtFirmware(m_pH, sOwn, *m_pCvt));
    EXPECT_EQ(FollowLastCmd(), S_OK);
}

TEST_F(DevFirmware, UpdateCutOffMidwayFails)
{
    ASSERT_NO_FATAL_FAILURE(StartConverter(
        {QStringLiteral("--model-name"), QStringLiteral("Q814-IP"), QStringLiteral("--net-fw"),
         QStringLiteral("--fw-cut-after"), QStringLiteral("1")},
        true));
    // The fixture's converter is a Q814-Vosk, so its model is brought in line with the emulated
    // Q814-IP.
    m_pCvt->m_nModel = TCvtModel::CvtModelQ814IP;
    const QString sOwn = Path(QStringLiteral("own.rom"));
    WriteFile(sOwn, GoodCvtImage());
    ASSERT_TRUE(UpdateCvtFirmware(m_pH, sOwn, *m_pCvt)) << m_aBoxes.join('|').toStdString();
    const HRESULT nStatus = FollowLastCmd();
    EXPECT_LT(nStatus, 0);
    // E_PENDING is itself a negative HRESULT, so the check above would also pass for a command
    // that never ended. This one makes sure that the update really finished with a failure.
    EXPECT_NE(nStatus, E_PENDING);
    EXPECT_TRUE(m_oRig.m_oEmu.Log().contains(QStringLiteral("cut off"))) << m_oRig.m_oEmu.Log().toStdString();
}

} // namespace
