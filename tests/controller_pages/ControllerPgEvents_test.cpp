// The controller tab's events in the running main window over a real database, against the device
// emulator on a pseudo-terminal: the events the emulator records every 200 ms reach the event-log
// file in ring order across the ring's end while the tab is open, and logging resumes at the stored
// position after the program restarts; the log and monitor options move the fetch pointer (with
// neither, the event reads stop); zone and key changes rewrite the handbooks, and a handbook that
// cannot be written is a program message.

#include "main_window/MainWndTestUtil.h"

#include "app/uApp.h"
#include "controller_pages/ControllerPg.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"
#include "support/EmuProcess.h"
#include "support/EvLogPositions.h"

#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace {

// A ring of 1,024 events (bank size 8,192) whose pointers start at slot 1,016, and one new event every
// 200 ms.
const QStringList kEventEvery200Ms{QStringLiteral("--bank-size"),    QStringLiteral("8192"),
                                   QStringLiteral("--events-at"),    QStringLiteral("1016"),
                                   QStringLiteral("--event-period"), QStringLiteral("200")};

// The positions follow each other round a ring of ALen slots from AFirst on, none left out or twice.
void ExpectRingOrder(const std::vector<int32_t>& APositions, int32_t AFirst, int32_t ALen)
{
    for (size_t i = 0; i < APositions.size(); ++i)
        ASSERT_EQ(APositions[i], int32_t((AFirst + int32_t(i)) % ALen)) << "line " << i;
}

class ControllerPgEvents : public MainWndFixture
{
protected:
    void TearDown() override
    {
        if (!m_sReadOnly.isEmpty())
            QFile::setPermissions(m_sReadOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        MainWndFixture::TearDown();
        m_oEmu.Stop();
    }
    // The window, and the emulator's controller (address 3, serial 0x1234) in the document on the
    // emulator's port.
    TCtrInfo* StartWithEmulator(const QStringList& AArgs)
    {
        EXPECT_TRUE(m_oEmu.Start(QStringLiteral("portan"), AArgs)) << m_oEmu.Error().toStdString();
        SaveEmuScanRangeTimeOut();
        StartAndOpen();
        return NewEmulatorCtrRecord(*g_pDbDoc, m_oEmu.Endpoint(), 8192);
    }
    // The controller's tab, opened (or brought forward) and connected.
    TfmControllerPg* OpenAndConnect(TCtrInfo* ACtrI)
    {
        m_pForm->ConnectPage()->DevWork().OpenCtr(ACtrI, false, true, false);
        TDocTabData* pTab = m_pForm->DocTabs()->CurrTabData();
        auto* pPage = pTab != nullptr ? qobject_cast<TfmControllerPg*>(pTab->GetView()) : nullptr;
        EXPECT_NE(pPage, nullptr);
        if (pPage != nullptr)
            pPage->DoCtrConnect();
        return pPage;
    }
    static QString LogFile(TCtrInfo* ACtrI) { return ACtrI->GetRealLogDirPath(false) + QStringLiteral("/ZOZI.csv"); }
    static int16_t FetchPointer(TfmControllerPg* APage)
    {
        TCSLock oLock(APage->Work().CtrH()->m_pCvt->m_oCS);
        return APage->GetCtr()->m_nEvReadIdx;
    }
    // The emulator's reads of the event ring (bank 2 of the key area).
    int EventReads() const
    {
        static const QRegularExpression re(QStringLiteral("ctr-cmd [24] 02a0"));
        return int(m_oEmu.Log().count(re));
    }

    TEmuProcess m_oEmu;
    QString m_sReadOnly;
};

TEST_F(ControllerPgEvents, EventsReachTheLogInRingOrderAndLoggingResumesAfterARestart)
{
    TCtrInfo* pCtrI = StartWithEmulator(kEventEvery200Ms);
    const uint32_t nId = pCtrI->Id();
    pCtrI->EnableEventLog(true);
    m_pForm->resize(900, 560);
    ASSERT_NE(OpenAndConnect(pCtrI), nullptr);
    // The log starts where the controller's own read pointer stands, and crosses the ring's end.
    ASSERT_TRUE(WaitIdle([&] { return pCtrI->m_nEvLogIdx >= 3 && pCtrI->m_nEvLogIdx < 1000; }))
        << pCtrI->m_nEvLogIdx << "\n"
        << m_oEmu.Log().toStdString();
    const std::vector<int32_t> aBefore = LoggedPositions(LogFile(pCtrI));
    ASSERT_GE(aBefore.size(), 11u);
    ASSERT_NO_FATAL_FAILURE(ExpectRingOrder(aBefore, 1016, 1024));
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_tab_events"));

    // The emulator goes on recording while the program is not running.
    m_pForm->close();
    m_pForm.reset();
    AppExitProc();
    StartAndOpen();
    pCtrI = g_pDbDoc->GetCtrInfo(nId);
    ASSERT_NE(pCtrI, nullptr);
    EXPECT_NE(pCtrI->m_nEvLogIdx, -1) << "the position was stored";
    ASSERT_NE(OpenAndConnect(pCtrI), nullptr);
    const size_t nWanted = LoggedPositions(LogFile(pCtrI)).size() + 5;
    ASSERT_TRUE(WaitIdle([&] { return LoggedPositions(LogFile(pCtrI)).size() >= nWanted; }))
        << m_oEmu.Log().toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectRingOrder(LoggedPositions(LogFile(pCtrI)), 1016, 1024));
}

TEST_F(ControllerPgEvents, TheOptionsMoveTheFetchPointerAndWithNeitherTheReadsStop)
{
    TCtrInfo* pCtrI = StartWithEmulator(kEventEvery200Ms);
    pCtrI->EnableEventLog(true);
    pCtrI->EnableEventMonitor(true);
    TfmControllerPg* pPage = OpenAndConnect(pCtrI);
    ASSERT_NE(pPage, nullptr);
    // Logging has begun (the log moved on from the controller's read pointer).
    ASSERT_TRUE(
        WaitIdle([&] { return pCtrI->m_nEvLogIdx != -1 && pCtrI->m_nEvLogIdx != 1016 && pPage->IsCtrConnected(); }));
    // The log off, the monitor on: the events are still fetched, the log stays where it is.
    pCtrI->EnableEventLog(false);
    const int32_t nLogIdx = pCtrI->m_nEvLogIdx;
    EXPECT_NE(FetchPointer(pPage), -1);
    const int16_t nFetch = FetchPointer(pPage);
    ASSERT_TRUE(WaitIdle([&] { return FetchPointer(pPage) != nFetch; })) << "fetching goes on";
    EXPECT_EQ(pCtrI->m_nEvLogIdx, nLogIdx);
    // Both off (the log last, whose change sets the pointer): no fetch pointer, and the ring is no
    // longer read while the controller records on.
    pCtrI->EnableEventLog(true);
    pCtrI->EnableEventMonitor(false);
    EXPECT_NE(FetchPointer(pPage), -1);
    pCtrI->EnableEventLog(false);
    EXPECT_EQ(FetchPointer(pPage), -1);
    auto fnWritePointer = [&] {
        TCSLock oLock(pPage->Work().CtrH()->m_pCvt->m_oCS);
        return pPage->GetCtr()->m_nEvWrIdx;
    };
    // A read already under way ends first; then the write pointer moves on twice without a read.
    int16_t nWrite = fnWritePointer();
    ASSERT_TRUE(WaitIdle([&] { return fnWritePointer() != nWrite; }));
    const int nReads = EventReads();
    nWrite = fnWritePointer();
    ASSERT_TRUE(WaitIdle([&] { return fnWritePointer() != nWrite; }));
    nWrite = fnWritePointer();
    ASSERT_TRUE(WaitIdle([&] { return fnWritePointer() != nWrite; }));
    EXPECT_EQ(EventReads(), nReads) << m_oEmu.Log().toStdString();
    EXPECT_EQ(FetchPointer(pPage), -1);
}

TEST_F(ControllerPgEvents, ZoneAndKeyChangesRewriteTheHandbooksAndAFailureIsAProgramMessage)
{
    TCtrInfo* pCtrI = StartWithEmulator({});
    pCtrI->EnableEventLog(true);
    m_pForm->ConnectPage()->DevWork().OpenCtr(pCtrI, false, true, false);
    const QString sDir = pCtrI->GetRealLogDirPath(true);
    const QString sTz = sDir + QStringLiteral("/tz.csv"), sKeys = sDir + QStringLiteral("/keys.csv");
    QFile::remove(sTz);
    QFile::remove(sKeys);
    pCtrI->SetTz(0, 0, true, 8, 30, 17, 45, 0x1F, false, false);
    ASSERT_TRUE(QFile::exists(sTz));
    EXPECT_FALSE(QFile::exists(sKeys)) << "a zone change rewrites only the zones";
    QFile fTz(sTz);
    ASSERT_TRUE(fTz.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fTz.readAll().contains("08:30-17:45"));
    ASSERT_NE(pCtrI->m_oCardsDump, nullptr) << "the tab holds the key memory";
    pCtrI->AddKey(TKeyNum(0x5A0042ull), TKeyType::ktSimple, 0, 1);
    ASSERT_TRUE(QFile::exists(sKeys));
    EXPECT_EQ(LoggedPositions(LogFile(pCtrI)).size(), 0u);

    // The folder read-only (and, since the superuser writes anyway, a folder where the file was).
    g_pApp->ClearAppMsgs();
    ASSERT_TRUE(QFile::remove(sKeys));
    ASSERT_TRUE(QDir().mkdir(sKeys));
    ASSERT_TRUE(QFile::setPermissions(sDir, QFile::ReadOwner | QFile::ExeOwner));
    m_sReadOnly = sDir;
    pCtrI->AddKey(TKeyNum(0x5A0043ull), TKeyType::ktSimple, 0, 1);
    ASSERT_FALSE(g_pApp->m_oAppMsgs.empty());
    const TAppCmdMsg& m = g_pApp->m_oAppMsgs.back();
    EXPECT_EQ(m.m_nType, TLogMsgType::lmError);
    EXPECT_EQ(m.m_sSource, pCtrI->GetDisplayName());
    EXPECT_TRUE(m.m_sText.startsWith(QStringLiteral("Failed to update handbook \"keys.csv\": ")))
        << m.m_sText.toStdString();
    EXPECT_GT(m.m_sText.size(), QStringLiteral("Failed to update handbook \"keys.csv\": ").size()) << "with the reason";
    EXPECT_EQ(pCtrI->m_oCardsDump->m_oKeys.Count(), 2) << "the change itself stands";
}

} // namespace
