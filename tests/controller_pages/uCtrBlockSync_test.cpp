// The fire, security and anti-passback blocks kept in step with the device emulator's controller on a
// pseudo-terminal, without a screen: a read stores the controller's values in step, a write marks the
// record in step only when it still holds what was written (an edit made while the write runs stays
// out of step), an anti-passback time read while the function is off keeps the record's minutes, and
// a command the controller refuses changes nothing.

#include "controller_work/CtrTabWorkFixture.h"

#include "controller_pages/uCtrBlockSync.h"

namespace {

class CtrBlockSync : public CtrTabWorkFixture
{
protected:
    // Feature bits 5 and 6: the controller answers the extended questions and keeps an anti-passback time;
    // the converter serves the extended questions in its advanced mode.
    TCtrInfo* StartConnected(QStringList AArgs = {})
    {
        TCtrInfo* pCtrI = StartEmulator(AArgs << QStringLiteral("--features") << QStringLiteral("0x60"), 0x24,
                                        QStringLiteral("advanced"));
        ConnectAndSettle();
        return pCtrI;
    }
    // Starts one block's command and waits until its result is in the record.
    void Sync(TCtrParamBlock ABlock, bool ASave, const std::function<void()>& AWhileRunning = {})
    {
        int nDone = 0;
        ASSERT_TRUE(StartBlockSync(*m_pWork, ABlock, ASave, [&] { ++nDone; }));
        if (AWhileRunning)
            AWhileRunning();
        ASSERT_TRUE(PumpUntil([&] { return m_pWork->CmdCount() == 0; })) << m_oEmu.Log().toStdString();
        m_nDone = nDone;
    }
    QByteArray ApbRecord() { return m_oEmu.Memory(0, 0xA0, 176, 8); }

    int m_nDone = 0;
};

TEST_F(CtrBlockSync, AReadStoresTheControllersValuesInStep)
{
    TCtrInfo* pCtrI = StartConnected({QStringLiteral("--apb-minutes"), QStringLiteral("15")});
    pCtrI->SetFireParams(0, 1, false);
    pCtrI->SetSecurityParams(6, 2, false);
    pCtrI->SetApbTime(false, 1, false);
    Sync(TCtrParamBlock::pbFire, false);
    EXPECT_EQ(m_nDone, 1);
    Sync(TCtrParamBlock::pbSecurity, false);
    Sync(TCtrParamBlock::pbApbTime, false);
    EXPECT_EQ(std::tuple(pCtrI->m_nFireSrcFlags, pCtrI->m_nFireTemp, pCtrI->m_fFireSync), std::tuple(3, 60, true));
    EXPECT_EQ(std::tuple(pCtrI->m_nSecSrcFlags, pCtrI->m_nSecAlarmTime, pCtrI->m_fSecSync), std::tuple(1, 10, true));
    EXPECT_EQ(std::tuple(pCtrI->m_fApbEnable, pCtrI->m_nApbTime, pCtrI->m_fApbSync), std::tuple(true, 15, true));
}

TEST_F(CtrBlockSync, AnAntipassbackTimeReadWhileOffKeepsTheRecordsMinutes)
{
    TCtrInfo* pCtrI = StartConnected({QStringLiteral("--apb-minutes"), QStringLiteral("-1")});
    pCtrI->SetApbTime(true, 42, false);
    Sync(TCtrParamBlock::pbApbTime, false);
    EXPECT_EQ(std::tuple(pCtrI->m_fApbEnable, pCtrI->m_nApbTime, pCtrI->m_fApbSync), std::tuple(false, 42, true));
}

TEST_F(CtrBlockSync, AWriteCountsOnlyWhileTheRecordHoldsWhatWasWritten)
{
    TCtrInfo* pCtrI = StartConnected();
    pCtrI->SetFireParams(1, 70, false);
    Sync(TCtrParamBlock::pbFire, true);
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("ctr-cmd 19 0146"))) << m_oEmu.Log().toStdString();
    EXPECT_TRUE(pCtrI->m_fFireSync);
    EXPECT_EQ(pCtrI->m_nFireTemp, 70);

    // The operator changes the siren time while its write runs: the new time stays out of step.
    pCtrI->SetSecurityParams(5, 30, false);
    Sync(TCtrParamBlock::pbSecurity, true, [&] { pCtrI->SetSecurityParams(5, 31, false); });
    EXPECT_TRUE(m_oEmu.Log().contains(QStringLiteral("ctr-cmd 21 051e"))) << m_oEmu.Log().toStdString();
    EXPECT_EQ(std::tuple(pCtrI->m_nSecSrcFlags, pCtrI->m_nSecAlarmTime, pCtrI->m_fSecSync), std::tuple(5, 31, false));

    // Anti-passback: the minutes written into the controller's record, then switched off (the minutes of
    // a disabled time do not count).
    pCtrI->SetApbTime(true, 300, false);
    Sync(TCtrParamBlock::pbApbTime, true);
    EXPECT_EQ(ApbRecord().left(7).toHex(), QByteArray("2c010000000000")) << "300 minutes, low byte first";
    EXPECT_TRUE(pCtrI->m_fApbSync);
    pCtrI->SetApbTime(false, 300, false);
    Sync(TCtrParamBlock::pbApbTime, true, [&] { pCtrI->SetApbTime(false, 301, false); });
    EXPECT_EQ(ApbRecord(), QByteArray(8, char(0xFF)));
    EXPECT_TRUE(pCtrI->m_fApbSync) << "off is off, whatever the minutes";
    EXPECT_EQ(pCtrI->m_nApbTime, 301);
}

TEST_F(CtrBlockSync, ARefusedCommandChangesNothing)
{
    TCtrInfo* pCtrI = StartConnected();
    m_oEmu.Stop();
    pCtrI->SetFireParams(2, 50, false);
    Sync(TCtrParamBlock::pbFire, false);
    EXPECT_EQ(m_nDone, 0);
    EXPECT_EQ(std::tuple(pCtrI->m_nFireSrcFlags, pCtrI->m_nFireTemp, pCtrI->m_fFireSync), std::tuple(2, 50, false));
}

TEST_F(CtrBlockSync, NothingStartsWithoutASwitchedOnController)
{
    TCtrInfo* pCtrI = StartEmulator({});
    EXPECT_FALSE(StartBlockSync(*m_pWork, TCtrParamBlock::pbFire, true, [] {}));
    EXPECT_EQ(m_pWork->CmdCount(), 0);
    EXPECT_FALSE(pCtrI->m_fFireSync);
}

} // namespace
