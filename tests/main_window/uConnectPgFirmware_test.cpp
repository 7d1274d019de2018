// The connection page's firmware actions in the running main window, against the device emulator on a
// pseudo-terminal: a file the operator picks and the newer supplied firmware, to the selected
// converters (through the emulator's serial bootloader) and to the selected controllers (boot mode on
// the bus; the emulator's other controllers have none and fail). Images that do not suit are refused
// before a byte is sent, rows that do not qualify are passed over, and a controller listed twice in
// the controller table gets one command.

#include "main_window/connection_page/ConnectPg.h"

#include "MainWndTestUtil.h"
#include "app/uAppMsgBox.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "main_window/connection_page/uConnectPgHandles.h"
#include "main_window/uDevFirmware.h"
#include "model/uDbDocDevices.h"
#include "storage/uDbDoc.h"
#include "support/EmuProcess.h"
#include "ui_kit/uTableCtrl.h"

#include <gtest/gtest.h>

namespace {

constexpr int kLong = 60000;
constexpr uint32_t kFlashingCtrSn = 4097;

void PutLE32(QByteArray& VData, qsizetype APos, uint32_t AValue)
{
    for (int i = 0; i < 4; ++i)
        VData[APos + i] = char((AValue >> (8 * i)) & 0xFF);
}

// Leading bytes, four blocks of 64 bytes and a final section of 16, then the two lengths; what the
// bootloader receives, in its order.
QByteArray CvtImage(int ASeed, QByteArray* VReceived = nullptr)
{
    QByteArray a(50 + 256, '\0');
    for (qsizetype i = 0; i < a.size(); ++i)
        a[i] = char((i * 7 + ASeed) & 0xFF);
    PutLE32(a, a.size() - 8, 16);
    PutLE32(a, a.size() - 4, 256);
    if (VReceived != nullptr)
        *VReceived = a.right(256) + a.mid(a.size() - 8 - 16, 16);
    return a;
}

// Leading bytes, then a payload of 300 bytes whose last 4 hold its length.
QByteArray CtrImage(int ASeed, QByteArray* VPayload = nullptr)
{
    QByteArray a(37 + 300, '\0');
    for (qsizetype i = 0; i < a.size(); ++i)
        a[i] = char((i * 11 + ASeed) & 0xFF);
    PutLE32(a, a.size() - 4, 300);
    if (VPayload != nullptr)
        *VPayload = a.right(300);
    return a;
}

void WriteBytes(const QString& APath, const QByteArray& AData)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << APath.toStdString();
    f.write(AData);
}

QByteArray ReadBytes(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// As WaitIdle, with a longer limit (firmware transfers and scans on a busy machine).
bool WaitIdleLong(const std::function<bool()>& APredicate)
{
    return WaitFor(
        [&] {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
            return APredicate();
        },
        kLong);
}

uint32_t Version(const char* AText)
{
    uint32_t n = 0;
    TryStrToVersion(QString::fromLatin1(AText), n);
    return n;
}

class ConnectPgFirmware : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        m_oOldBox = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon, TMsgBoxButtons) {
            m_aBoxes << AText;
            return TMsgBoxResult::Ok;
        });
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        m_aFollowed.clear();
        MainWndFixture::TearDown();
        SetAppMsgBoxHandler(m_oOldBox);
        m_oEmu.Stop();
    }

    // The window started on the emulator's pty (given on the command line); the converter connected
    // and AControllers controllers present.
    void StartOnEmulator(const QString& AFamily, const QStringList& AArgs, int AControllers)
    {
        ASSERT_TRUE(m_oEmu.Start(AFamily, AArgs + QStringList{QStringLiteral("--fw-dump"), Dump()}))
            << m_oEmu.Error().toStdString();
        ASSERT_TRUE(AppStartup({QStringLiteral("-n"), QStringLiteral("-p=") + m_oEmu.Endpoint()}));
        std::unique_ptr<QObject> p = TfmMain::Create();
        m_pForm.reset(static_cast<TfmMain*>(p.release()));
        ASSERT_TRUE(WaitFor([this] { return m_pForm->PostInitDone(); }));
        m_pPage = m_pForm->ConnectPage();
        ASSERT_NE(m_pPage, nullptr);
        ASSERT_TRUE(WaitIdle([&] {
            m_pPort = g_pDbDoc->GetPortInfo(TPortType::ptComPort, m_oEmu.Endpoint());
            return m_pPort && m_pPort->m_nConnectStatus == TConnectionStatus::csConnected && m_pPort->m_pCvtInfo;
        })) << m_oEmu.Log().toStdString();
        ASSERT_TRUE(WaitIdleLong(
            [&] {
                int n = 0;
                for (const auto& pCtr : m_pPort->m_oCtrs)
                    n += pCtr->IsPresent() ? 1 : 0;
                return n == AControllers;
            }));
        ASSERT_NE(m_pPage->DevHandles().CvtByPort(TPortType::ptComPort, m_oEmu.Endpoint(), false), nullptr);
        ASSERT_TRUE(QDir().mkpath(SuppliedFwDir()));
    }

    TCtrInfo* CtrBySn(int32_t ASn) const
    {
        for (const auto& p : m_pPort->m_oCtrs)
            if (p->m_nSn == ASn)
                return p.get();
        return nullptr;
    }

    // Selects the device-tree rows of the objects shown, as the operator would; how many there are.
    int SelectDevRows(const std::vector<const void*>& AObjects)
    {
        TDevViewData& v = m_pPage->DevViewData();
        std::vector<int> aRows;
        for (int i = 0; i < v.GetCount(); ++i) {
            const TDevViewData::TDvdRec& r = v.GetRec(i);
            const void* pObj = r.m_nType == TDvdItemType::DvdItemCvt    ? static_cast<const void*>(r.Cvt())
                               : r.m_nType == TDvdItemType::DvdItemPort ? static_cast<const void*>(r.Port())
                                                                        : static_cast<const void*>(r.Ctr());
            if (std::find(AObjects.begin(), AObjects.end(), pObj) != AObjects.end())
                aRows.push_back(i);
        }
        m_pPage->lvDevices()->SelectRows(aRows, aRows.empty() ? -1 : aRows.front());
        return int(aRows.size());
    }

    // The commands handed to the application since the snapshot ABefore was taken, held until the test ends.
    std::vector<TZAppCmd*> NewCmds(const std::vector<TZAppCmd*>& ABefore)
    {
        std::vector<TZAppCmd*> a;
        for (TZAppCmd* p : g_pApp->m_oCmds)
            if (std::find(ABefore.begin(), ABefore.end(), p) == ABefore.end()) {
                a.push_back(p);
                m_aFollowed.push_back(std::make_unique<TZAppCmdRef>(p));
            }
        return a;
    }
    // Their ends.
    static std::vector<HRESULT> Follow(const std::vector<TZAppCmd*>& ACmds)
    {
        std::vector<HRESULT> a;
        for (TZAppCmd* p : ACmds) {
            WaitIdleLong([p] { return p->m_hrStatus != E_PENDING; });
            a.push_back(p->m_hrStatus);
        }
        return a;
    }
    static std::vector<TZAppCmd*> Cmds() { return g_pApp->m_oCmds; }

    QString Dump() const { return Path(QStringLiteral("received.bin")); }
    QString Rom(const char* AName) const { return SuppliedFwPath(QString::fromLatin1(AName)); }

    TEmuProcess m_oEmu;
    TfmConnectPg* m_pPage = nullptr;
    TCvtPortInfo* m_pPort = nullptr;
    TMsgBoxHandler m_oOldBox;
    QStringList m_aBoxes;
    std::vector<std::unique_ptr<TZAppCmdRef>> m_aFollowed;
};

TEST_F(ConnectPgFirmware, ConvertersTakeTheChosenFileAndTheSuppliedOne)
{
    // A converter in advanced mode (its serial bootloader is reached from there).
    ASSERT_NO_FATAL_FAILURE(StartOnEmulator(QStringLiteral("advanced"), {QStringLiteral("--boot-blocks"), QStringLiteral("4"),
                                             QStringLiteral("--boot-size"), QStringLiteral("64"),
                                             QStringLiteral("--boot-final"), QStringLiteral("16")},
                                            1));
    TCvtInfo* pCvt = m_pPort->m_pCvtInfo;
    const int nModel = int(pCvt->m_nModel);
    // The converter's supplied firmware, and a file the catalogue lists for another model only.
    WriteBytes(Path("bin/ROM/ConverterFW.ini"),
               QStringLiteral("[own.rom]\nVersion=9.1\nModel=%1\n[other.rom]\nVersion=2.0\nModel=%2\n")
                   .arg(nModel)
                   .arg(nModel == 5 ? 6 : 5)
                   .toLatin1());
    QByteArray aSupplied, aChosen;
    WriteBytes(Rom("own.rom"), CvtImage(3, &aSupplied));
    WriteBytes(Rom("other.rom"), CvtImage(5));
    WriteBytes(Path("mine.rom"), CvtImage(9, &aChosen));
    WriteBytes(Path("short.rom"), CvtImage(9).left(200));
    g_pApp->LoadCvtFwInfoMap();
    // Nothing selected: no dialog.
    SelectDevRows({});
    EXPECT_FALSE(m_pPage->MyActionExecute(TMyActionKind::maCvtSetFirmware));
    EXPECT_EQ(int(AskedFiles().size()), 0);

    // The converter with its port's and controller's rows, as far as shown; the dialog cancelled.
    ASSERT_GE(SelectDevRows({pCvt, m_pPort, m_pPort->m_oCtrs.empty() ? nullptr : m_pPort->m_oCtrs.front().get()}), 1);
    const std::vector<TZAppCmd*> aBefore = Cmds();
    EXPECT_FALSE(m_pPage->MyActionExecute(TMyActionKind::maCvtSetFirmware));
    EXPECT_EQ(int(AskedFiles().size()), 1);
    // Refused before a byte is sent: a broken image (said once), a file for another model.
    SetNextFileName(Path("short.rom"));
    EXPECT_FALSE(m_pPage->DoCvtSetFirmware());
    SetNextFileName(Rom("other.rom"));
    EXPECT_FALSE(m_pPage->DoCvtSetFirmware());
    EXPECT_EQ(m_aBoxes, (QStringList{QStringLiteral("Incorrect firmware image:\n") + Path("short.rom"),
                                     QStringLiteral("Not suitable for this device model:\n") + Rom("other.rom")}));
    EXPECT_TRUE(NewCmds(aBefore).empty());
    EXPECT_FALSE(m_oEmu.Log().contains(QStringLiteral("bootloader")));

    // The chosen file: one command, to the converter only, written whole.
    SetNextFileName(Path("mine.rom"));
    const std::vector<TZAppCmd*> aBeforeChosen = Cmds();
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maCvtSetFirmware));
    const std::vector<TZAppCmd*> aChosenCmds = NewCmds(aBeforeChosen);
    ASSERT_EQ(aChosenCmds.size(), 1u);
    EXPECT_FALSE(aChosenCmds[0]->m_fBgMode);
    EXPECT_EQ(aChosenCmds[0]->m_sInitiator, pCvt->GetDisplayName());
    EXPECT_EQ(Follow(aChosenCmds), std::vector<HRESULT>{S_OK}) << m_oEmu.Log().toStdString();
    ASSERT_TRUE(WaitIdle([&] { return ReadBytes(Dump()).size() == aChosen.size(); })) << m_oEmu.Log().toStdString();
    EXPECT_EQ(ReadBytes(Dump()).toHex().toStdString(), aChosen.toHex().toStdString());
    QFile::remove(Dump());

    // The supplied firmware: only while the installed version is older than the newest known.
    ASSERT_TRUE(WaitIdle([&] { return m_pPort->m_nConnectStatus == TConnectionStatus::csConnected; }));
    pCvt->m_nFwType = TCvtFwType::cvtfwStandard;
    pCvt->UpdateNewFwVersion();
    ASSERT_EQ(pCvt->m_nNewFwVersion, Version("9.1"));
    const uint32_t nInstalled = pCvt->m_nFwVersion;
    pCvt->m_nFwVersion = Version("9.1");
    const std::vector<TZAppCmd*> aBeforeSame = Cmds();
    EXPECT_FALSE(m_pPage->MyActionExecute(TMyActionKind::maCvtUpgradeFW));
    EXPECT_TRUE(NewCmds(aBeforeSame).empty());
    pCvt->m_nFwVersion = nInstalled;
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maCvtUpgradeFW));
    EXPECT_EQ(Follow(NewCmds(aBeforeSame)), std::vector<HRESULT>{S_OK}) << m_oEmu.Log().toStdString();
    ASSERT_TRUE(WaitIdle([&] { return ReadBytes(Dump()).size() == aSupplied.size(); }));
    EXPECT_EQ(ReadBytes(Dump()).toHex().toStdString(), aSupplied.toHex().toStdString());
    EXPECT_EQ(int(AskedFiles().size()), 4);
}

TEST_F(ConnectPgFirmware, ControllersOnceEachAndOneFailingDoesNotStopTheOthers)
{
    ASSERT_NO_FATAL_FAILURE(StartOnEmulator(QStringLiteral("portan"), {QStringLiteral("--serial"), QString::number(kFlashingCtrSn),
                                             QStringLiteral("--fw-payload"), QStringLiteral("300"),
                                             QStringLiteral("--ctr"), QStringLiteral("7:0x1002")},
                                            2));
    TCtrInfo* pFlashing = CtrBySn(kFlashingCtrSn);
    TCtrInfo* pPlain = CtrBySn(0x1002);
    ASSERT_NE(pFlashing, nullptr);
    ASSERT_NE(pPlain, nullptr);
    // Listed in a group and at the top level; one more controller behind a converter the page does not hold.
    TCtrGroup* pGroup = g_pDocDevices->NewCtrGroup(QStringLiteral("Doors"), QString(), false, nullptr, -1);
    pGroup->AddCtr(pFlashing);
    TCvtPortInfo* pOther = g_pDbDoc->AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyS9"),
                                                    TCvtModel::CvtModelQ814, 19200, false,
                                                    TCvtFwType::cvtfwUnknown, -1, false);
    TCtrInfo* pElsewhere = g_pDbDoc->NewCtrInfo(MakeCtrId(0x25, 0x6007, 0), 9, 1024, {}, 0, 0,
                                                TPassPointType::pptUndef, true, pOther, QStringLiteral("elsewhere"),
                                                QString());
    TCtrViewData& v = m_pPage->CtrViewData();
    auto rowsOf = [&](const TCtrInfo* ACtrI) {
        int n = 0;
        for (int i = 0; i < v.GetCount(); ++i)
            n += v.GetCtrInfo(i) == ACtrI ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(WaitIdle([&] { return rowsOf(pFlashing) == 2 && rowsOf(pElsewhere) == 1; })) << v.GetCount();
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiCtrs, true);
    std::vector<int> aCtrRows;
    for (int i = 0; i < v.GetCount(); ++i)
        if (v.GetRec(i).Group() == nullptr)
            aCtrRows.push_back(i);
    ASSERT_EQ(aCtrRows.size(), 4u);
    m_pPage->lvCtrs()->SelectRows(aCtrRows, aCtrRows.front());

    // A file the catalogue lists for another model: refused for each controller, nothing sent.
    WriteBytes(Path("bin/ROM/ControllerFW.ini"),
               QStringLiteral("[ctr.rom]\nVersion=9.1\nModel=%1\n[other.rom]\nVersion=2.0\nModel=%2\n")
                   .arg(int(pFlashing->m_nModel))
                   .arg(int(pFlashing->m_nModel) == 5 ? 6 : 5)
                   .toLatin1());
    QByteArray aPayload, aSupplied;
    WriteBytes(Rom("other.rom"), CtrImage(1));
    WriteBytes(Rom("ctr.rom"), CtrImage(2, &aSupplied));
    WriteBytes(Path("Mine v2.rom"), CtrImage(3, &aPayload));
    g_pApp->LoadCtrFwInfoMap();
    SetNextFileName(Rom("other.rom"));
    const std::vector<TZAppCmd*> aBefore = Cmds();
    EXPECT_FALSE(m_pPage->MyActionExecute(TMyActionKind::maCtrSetFirmware));
    EXPECT_EQ(m_aBoxes.size(), 2) << m_aBoxes.join('|').toStdString();
    EXPECT_TRUE(NewCmds(aBefore).empty());

    // The chosen file: one command per controller although one is listed twice; none for the
    // controller whose converter the page does not hold. The plain controller has no boot mode.
    SetNextFileName(Path("Mine v2.rom"));
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maCtrSetFirmware));
    const std::vector<TZAppCmd*> aCmds = NewCmds(aBefore);
    ASSERT_EQ(aCmds.size(), 2u);
    EXPECT_EQ(aCmds[0]->m_sInitiator, pFlashing->GetDisplayName());
    EXPECT_EQ(aCmds[0]->m_sCmdName, QStringLiteral("Update controller firmware"));
    EXPECT_FALSE(aCmds[0]->m_fBgMode);
    EXPECT_EQ(aCmds[1]->m_sInitiator, pPlain->GetDisplayName());
    const std::vector<HRESULT> aResults = Follow(aCmds);
    EXPECT_EQ(aResults[0], S_OK) << m_oEmu.Log().toStdString();
    EXPECT_LT(aResults[1], 0);
    ASSERT_TRUE(WaitIdle([&] { return QFile::exists(Dump()); }));
    EXPECT_EQ(ReadBytes(Dump()), aPayload + "|Mine v2.rom");
    QFile::remove(Dump());

    // The supplied firmware from the device tree: the controller whose version is older than the
    // newest known; the other has an unknown firmware type and is left alone.
    m_pPage->SelectTable(TfmConnectPg::TTableId::tiDevs, true);
    ASSERT_EQ(SelectDevRows({pFlashing, pPlain}), 2);
    pFlashing->m_nFwType = TCtrFwType::ctrfwStandard;
    pFlashing->m_nFwVersion = Version("1.0");
    pFlashing->UpdateNewFwVersion();
    ASSERT_EQ(pFlashing->m_nNewFwVersion, Version("9.1"));
    const std::vector<TZAppCmd*> aBeforeSupplied = Cmds();
    ASSERT_TRUE(m_pPage->MyActionExecute(TMyActionKind::maCtrUpgradeFW));
    const std::vector<TZAppCmd*> aSuppliedCmds = NewCmds(aBeforeSupplied);
    ASSERT_EQ(aSuppliedCmds.size(), 1u);
    EXPECT_EQ(Follow(aSuppliedCmds), std::vector<HRESULT>{S_OK}) << m_oEmu.Log().toStdString();
    ASSERT_TRUE(WaitIdle([&] { return QFile::exists(Dump()); }));
    EXPECT_EQ(ReadBytes(Dump()), aSupplied.right(300) + "|ctr.rom");
}

} // namespace
