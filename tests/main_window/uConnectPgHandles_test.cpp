// The connection page's device handles without the page: the set of converter handles kept in port
// order and found again, nothing left behind when no dispatcher runs, and a controller kept attached
// on the device emulator's bus whose messages reach the set's owner until it is let go.

#include "main_window/connection_page/uConnectPgHandles.h"

#include "ConnDocTestUtil.h"
#include "devices/DispatcherTestUtil.h"
#include "foundation/uException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// A dispatcher whose converters stay switched off: handles are made and released, nothing is opened.
struct TIdleDispatcher
{
    // The dispatcher member is already built when this body runs. The hook is in place before a
    // test can ask for a handle, so each converter prepared later is switched off.
    TIdleDispatcher()
    {
        TestApp();
        d.m_fnPrepareCvt = [](TDispCvt* c) { c->SetEnabled(false); };
    }
    TDevDispatcher d;
};

// Keeps the set's own order and does not sort, so that comparing the result also checks the order.
std::vector<std::pair<TPortType, QString>> PortsOf(const TConnDevHandles& AHs)
{
    std::vector<std::pair<TPortType, QString>> a;
    for (const auto& p : AHs.Items())
        a.emplace_back(p->Cvt()->PortType(), p->Cvt()->PortName());
    return a;
}

TEST(ConnDevHandles, PortsAreKeptInOrderAndFoundAgain)
{
    // Declared before the handle set, so it is destroyed after it and the set can still release
    // its handles through the dispatcher.
    TIdleDispatcher oDisp;
    TConnDevHandles oHs([&] { return &oDisp.d; }, nullptr, nullptr);
    // The types alternate and the names run backwards, so keeping the order of insertion would not
    // pass for sorting.
    const std::vector<std::pair<TPortType, QString>> aPorts{
        {TPortType::ptServer, QStringLiteral("127.0.0.2:1000")},
        {TPortType::ptComPort, QStringLiteral("/dev/ttyEMUz")},
        {TPortType::ptServer, QStringLiteral("127.0.0.1:1000")},
        {TPortType::ptComPort, QStringLiteral("/dev/ttyEMUa")}};
    std::vector<TConnCvtH*> aMade;
    for (const auto& [nType, sName] : aPorts) {
        // With false as the last argument the call only looks the port up and makes nothing; with
        // true it makes the missing handle.
        EXPECT_EQ(oHs.CvtByPort(nType, sName, false), nullptr) << sName.toStdString();
        aMade.push_back(oHs.CvtByPort(nType, sName, true));
        ASSERT_NE(aMade.back(), nullptr);
    }
    std::vector<std::pair<TPortType, QString>> aSorted = aPorts;
    // The type decides first and the name only within one type: "/dev/ttyEMUa" comes before
    // "/dev/ttyEMUz" wherever the server ports stand.
    std::sort(aSorted.begin(), aSorted.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : a.second < b.second; });
    EXPECT_EQ(PortsOf(oHs), aSorted);
    // Asking again with true must give back the first pointer, also for entries that had others
    // inserted before them afterwards.
    for (size_t i = 0; i < aPorts.size(); ++i)
        EXPECT_EQ(oHs.CvtByPort(aPorts[i].first, aPorts[i].second, true), aMade[i]) << "made once";
    EXPECT_EQ(oHs.Count(), 4);

    oHs.CloseCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUz"));
    // Closing a port the set does not hold is harmless: exactly one entry is missing afterwards.
    oHs.CloseCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUnone"));
    aSorted.erase(std::find(aSorted.begin(), aSorted.end(),
                            std::make_pair(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUz"))));
    EXPECT_EQ(PortsOf(oHs), aSorted);
    EXPECT_FALSE(oDisp.d.IsCvtOpened(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUz")));
    oHs.Clear();
    EXPECT_TRUE(oHs.Empty());
    EXPECT_FALSE(oDisp.d.IsCvtOpened(TPortType::ptServer, QStringLiteral("127.0.0.1:1000")));
}

TEST(ConnDevHandles, WithoutADispatcherNothingIsMadeAndNothingIsLeft)
{
    TConnDevHandles oHs([] { return nullptr; }, nullptr, nullptr);
    // The failure must happen without leaving a half-made entry behind, which the next line
    // checks.
    EXPECT_THROW(oHs.CvtByPort(TPortType::ptComPort, QStringLiteral("/dev/ttyEMUa"), true), Exception);
    EXPECT_TRUE(oHs.Empty());
    // Lookups and closing answer null or false without a dispatcher; only the request to make a
    // handle throws.
    EXPECT_EQ(oHs.CtrHandleByCtrId(MakeCtrId(0x25, 7, 0)), nullptr);
    EXPECT_FALSE(oHs.CloseCtr(MakeCtrId(0x25, 7, 0), nullptr));
    oHs.Clear();
    EXPECT_TRUE(oHs.Empty());
}

// Adds nothing to the document fixture; it only gives the bus test a suite of its own.
class ConnDevHandlesOnTheBus : public ConnDocTest
{
};

// A controller of the document attached on the emulator's converter: found by its id, attached once,
// its messages reach the owner; let go when the document drops the record, and released by CloseCtr.
TEST_F(ConnDevHandlesOnTheBus, AnAttachedControllerReportsUntilItIsLetGo)
{
    TDispRig oRig;
    TDispRig::TOptions o;
    o.fCtrSearch = false;
    o.aArgs = QStringList{QStringLiteral("--address"), QStringLiteral("3"), QStringLiteral("--serial"),
                          QStringLiteral("4097"), QStringLiteral("--ctr"), QStringLiteral("7:0x1002")};
    ASSERT_NO_FATAL_FAILURE(oRig.Start(o));
    TCvtInfo* pCvtI = NewCvt(QStringLiteral("bus"), TCvtModel::CvtModelQ814, 12345, {oRig.PortName()});
    TCvtPortInfo* pPort = pCvtI->CurrentPort();
    ASSERT_NE(pPort, nullptr);
    TCtrInfo* pNear = NewCtr(pPort, 0x1002, QStringLiteral("near"));
    TCtrInfo* pOther = NewCtr(pPort, 0x2003, QStringLiteral("other"));
    // Must equal the 7 in the emulator's "7:0x1002", just as the record's number equals 0x1002.
    // The second controller has no such argument, so no messages are awaited from it.
    pNear->m_nAddress = 7;

    // The counters are declared before the handle set because its callbacks write to them for as
    // long as the set exists.
    int nCvtMsgs = 0;
    int nNearMsgs = 0;
    TConnDevHandles oHs([&] { return oRig.m_oDisp.get(); },
                        [&](TCvtHandle*, TCvtNotifs) { ++nCvtMsgs; },
                        [&](TCtrHandle* AH, TCtrNotifs) { nNearMsgs += AH->m_pCtr->CtrId() == pNear->Id() ? 1 : 0; });
    TConnCvtH* pCvtH = oHs.CvtByPort(pPort->m_nPortType, pPort->m_sPortName, true);
    ASSERT_NE(pCvtH, nullptr);
    // No controller is attached yet at this point, so the lookup by controller id cannot depend on
    // controller handles.
    EXPECT_EQ(oHs.CvtByCtrId(pNear->Id()), pCvtH);
    TCtrHandle* pH = oHs.OpenCtr(pCvtH, pNear);
    ASSERT_NE(pH, nullptr);
    EXPECT_EQ(oHs.OpenCtr(pCvtH, pNear), pH) << "attached once";
    EXPECT_EQ(oHs.CtrHandleByCtrId(pNear->Id()), pH);
    // The record exists in the document but was never opened: this lookup finds attached handles,
    // not records.
    EXPECT_EQ(oHs.CtrHandleByCtrId(pOther->Id()), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return nCvtMsgs > 0 && nNearMsgs > 0; }, kWaitBudgetMs));

    ASSERT_NE(oHs.OpenCtr(pCvtH, pOther), nullptr);
    EXPECT_EQ(pCvtH->m_oCtrs.size(), 2u);
    m_pDoc->RemoveCtrInfo(pOther);
    // Drops the handle whose record has just left the document. pOther must not be used after the
    // removal, so the remaining handle is checked through pNear.
    oHs.DropStale();
    ASSERT_EQ(pCvtH->m_oCtrs.size(), 1u);
    EXPECT_EQ(pCvtH->m_oCtrs.front()->m_pCtrI, pNear);

    EXPECT_TRUE(oHs.CloseCtr(pNear->Id(), nullptr));
    // The result tells whether a handle was there to close, so the second call for the same id
    // returns false.
    EXPECT_FALSE(oHs.CloseCtr(pNear->Id(), nullptr));
    EXPECT_EQ(oHs.CtrHandleByCtrId(pNear->Id()), nullptr);
    oHs.Clear();
    // Clearing the set also closes the converter in the dispatcher, not just the set's own entry.
    EXPECT_FALSE(oRig.m_oDisp->IsCvtOpened(pPort->m_nPortType, pPort->m_sPortName));
}

} // namespace
