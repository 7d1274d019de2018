// The document's device-tree operations on a real database file: declaring converters on ports,
// controllers that outlive their port, clearing devices, deleting marked devices, group paths and the
// triggers of removed controllers.

#include "storage/DocTestUtil.h"

#include "model/uDbTaskRows.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskTypes.h"

namespace {

constexpr TPortType Com = TPortType::ptComPort;

// Each test checks the document twice: first in memory through the pointers it holds, then after
// Reopen() on the document loaded from the file. Pointers taken before a Reopen() are not used
// after it; later checks look things up again by id, name or path, so keep to that when adding
// steps.
class DocTreeTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
    }
    // Returns the port, not the converter, which callers reach through m_pCvtInfo. For a model
    // with a serial number that converter can be the unknown one, as the test on deleting the
    // unknown converter relies on.
    TCvtPortInfo* Declare(const QString& sPort, TCvtModel nModel = TCvtModel::CvtModelQ814)
    {
        return m_pDoc->AddOrUpdateCvt(Com, sPort, nModel, -1, false, TCvtFwType::cvtfwUnknown, -1, false);
    }
    // The number gives both the id and the name: 11 makes MakeCtrId(0x25, 11, 0) and "c11". Within
    // a test each number can be used once, because a second controller with the same id is refused
    // with an exception. A null port puts the controller on the unknown port.
    TCtrInfo* NewCtr(uint32_t nSn, TCvtPortInfo* pPort)
    {
        return m_pDoc->NewCtrInfo(MakeCtrId(0x25, static_cast<int32_t>(nSn), 0), 1, 1024, {}, 0, 0,
                                  TPassPointType::pptUndef, false, pPort, QStringLiteral("c%1").arg(nSn), QString());
    }
    // The argument is pasted after FROM, so it may carry a condition, as in "cvt WHERE model=1".
    // The answer comes from the file as text, hence comparisons with "2" and not 2.
    QString Count(const QString& sTable) { return Sqlite(m_sFile, QStringLiteral("SELECT count(*) FROM ") + sTable); }
};

TEST_F(DocTreeTest, DeclaringASerialConverterTwiceReplacesItsRecord)
{
    TCvtPortInfo* pPort = Declare(QStringLiteral("COM5"));
    TCvtInfo* pFirst = pPort->m_pCvtInfo;
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->m_nModel, TCvtModel::CvtModelQ814);
    EXPECT_EQ(pPort->m_nSpeed, 57600);
    EXPECT_EQ(pFirst->DefaultPort(), pPort);
    // The port object survives the second declaration while its converter is exchanged. From here
    // on pFirst serves only as an address to compare with and must not be dereferenced.
    EXPECT_EQ(Declare(QStringLiteral("COM5")), pPort);
    EXPECT_NE(pPort->m_pCvtInfo, pFirst);
    // Counting over the whole list shows that the replaced converter left the document and was not
    // just detached from its port.
    std::size_t nSerialCvts = 0;
    for (const auto& p : m_pDoc->Devs().m_oCvts)
        if (p->m_nModel == TCvtModel::CvtModelQ814)
            ++nSerialCvts;
    EXPECT_EQ(nSerialCvts, 1u);
    // One converter of this model exists, yet a lookup by model with -1 finds nothing: without a
    // serial number it has to be looked up through its port.
    EXPECT_EQ(m_pDoc->GetCvtInfo(TCvtModel::CvtModelQ814, -1), nullptr);

    // A second port: a second converter of the same model, both reached through their ports.
    TCvtPortInfo* pOther = Declare(QStringLiteral("COM6"));
    EXPECT_NE(pOther->m_pCvtInfo, pPort->m_pCvtInfo);
    Reopen();
    EXPECT_EQ(m_pDoc->GetCvtInfo(Com, QStringLiteral("COM5"))->m_nModel, TCvtModel::CvtModelQ814);
    EXPECT_NE(m_pDoc->GetCvtInfo(Com, QStringLiteral("COM5")), m_pDoc->GetCvtInfo(Com, QStringLiteral("COM6")));
    // Three converters were created, two for COM5 and one for COM6. Two rows mean that the
    // replaced one left the table as well.
    EXPECT_EQ(Count(QStringLiteral("cvt WHERE model=1")), QStringLiteral("2"));
}

TEST_F(DocTreeTest, ControllersOfADeletedPortMoveToTheUnknownPort)
{
    TCvtPortInfo* pPort = Declare(QStringLiteral("COM5"));
    TCtrInfo* pCtr = NewCtr(11, pPort);
    EXPECT_EQ(m_pDoc->GetCtrInfo(pCtr->m_nId), pCtr);
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    // The same number gives the same id, so this creation must throw. The size check after it
    // shows that the failed attempt left no half-made controller in the list.
    EXPECT_THROW(NewCtr(11, nullptr), std::exception);
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);

    // The id is copied out because the checks after Reopen() need a key that doesn't depend on the
    // old controller object.
    const uint32_t nId = pCtr->m_nId;
    ASSERT_TRUE(m_pDoc->RemovePortInfo(pPort));
    EXPECT_EQ(m_pDoc->GetPortInfo(Com, QStringLiteral("COM5")), nullptr);
    TCvtPortInfo* pUnk = m_pDoc->Devs().GetUnknownPortInfo(false);
    ASSERT_NE(pUnk, nullptr);
    EXPECT_EQ(m_pDoc->GetCtrInfo(nId)->m_pPort, pUnk);
    Reopen();
    ASSERT_NE(m_pDoc->GetCtrInfo(nId), nullptr);
    // After loading, the unknown port is recognised by its type, since the pointer pUnk belongs to
    // the earlier document.
    EXPECT_EQ(m_pDoc->GetCtrInfo(nId)->m_pPort->m_nPortType, TPortType::ptPortUndef);
    EXPECT_EQ(m_pDoc->GetCtrName(nId), QStringLiteral("c11"));
}

TEST_F(DocTreeTest, DeletingTheUnknownConverterDeletesTheControllersOfTheUnknownPort)
{
    // The three controllers sit in three places: 51 on a real port of a real converter, 52 on the
    // unknown port, and 53 on a real port that hangs on the unknown converter. Only 51 may
    // survive.
    TCvtPortInfo* pKeptPort = Declare(QStringLiteral("COM5"));
    NewCtr(51, pKeptPort);
    NewCtr(52, nullptr);
    // A port declared for a converter with a serial number stays on the unknown converter until it is found.
    TCvtPortInfo* pNetPort = Declare(QStringLiteral("COM7"), TCvtModel::CvtModelQ814Vosk);
    TCvtInfo* pUnkCvt = m_pDoc->Devs().GetUnknownCvtInfo(false);
    ASSERT_NE(pUnkCvt, nullptr);
    // An assertion and not an expectation, because the rest of the test means nothing if COM7
    // hangs on another converter.
    ASSERT_EQ(pNetPort->m_pCvtInfo, pUnkCvt);
    NewCtr(53, pNetPort);
    EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("3"));

    // Removing a port normally saves its controllers by moving them to the unknown port. Here that
    // port belongs to the converter being removed, so 53 is moved and must then still be deleted
    // together with 52.
    ASSERT_TRUE(m_pDoc->Devs().RemoveCvtInfo(pUnkCvt));
    EXPECT_EQ(m_pDoc->Devs().GetUnknownCvtInfo(false), nullptr);
    EXPECT_EQ(m_pDoc->Devs().GetUnknownPortInfo(false), nullptr);
    EXPECT_EQ(m_pDoc->GetPortInfo(Com, QStringLiteral("COM7")), nullptr);
    // The unknown port's own controller and the one moved there from the converter's other port are gone.
    EXPECT_EQ(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 52, 0)), nullptr);
    EXPECT_EQ(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 53, 0)), nullptr);
    ASSERT_NE(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 51, 0)), nullptr);
    // The list and the lookup map are checked separately. An entry left in the map alone would let
    // GetCtrInfo return a controller that has been deleted.
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    EXPECT_EQ(m_pDoc->m_oCtrMap.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("port WHERE port_type=0")), QStringLiteral("0"));
    // Loading again shows that no row remained from which the unknown converter or its controllers
    // could come back.
    Reopen();
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    EXPECT_EQ(m_pDoc->GetCtrName(MakeCtrId(0x25, 51, 0)), QStringLiteral("c51"));
    EXPECT_EQ(m_pDoc->Devs().GetUnknownCvtInfo(false), nullptr);
}

TEST_F(DocTreeTest, ClearDevicesKeepsGroupsAndFacilitiesWithoutControllerReferences)
{
    TCvtPortInfo* pPort = Declare(QStringLiteral("COM5"));
    TCtrInfo* pCtr = NewCtr(12, pPort);
    TCtrGroup* pGroup = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Top"), QString(), false, nullptr, -1);
    TCtrGroup* pChild = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Child"), QString(), false, pGroup, -1);
    // The controller is referenced from two sides, the child group and the access right below, so
    // that clearing has to release both kinds of reference.
    pChild->AddCtr(pCtr);
    TFacility* pFac = m_pDoc->GetDefFacility(false);
    TAccessRight* pAr = pFac->NewAccessRight(QStringLiteral("All"), QString(), false, nullptr, -1);
    TArCtrPermsList oPerms;
    oPerms.Insert(TArCtrPerms{pCtr, {1, 1}});
    pAr->SetCtrPerms(oPerms);
    EXPECT_EQ(Count(QStringLiteral("ar_ctr")), QStringLiteral("1"));

    // Path steps are separated by a single backslash, doubled here for the string literal. A path
    // whose last step doesn't exist gives null and not the deepest group found.
    EXPECT_EQ(m_pDoc->GetCtrGroupByPath(QStringLiteral("Top\\Child")), pChild);
    EXPECT_EQ(m_pDoc->GetCtrGroupByPath(QStringLiteral("Top\\None")), nullptr);
    // The group is called "Top", so the name search distinguishes upper and lower case.
    EXPECT_EQ(m_pDoc->FindCtrGroupByName(QStringLiteral("top")), -1);

    // The result tells whether anything was removed: true now, and false for the second call
    // below, when no device is left.
    EXPECT_TRUE(m_pDoc->ClearDevices());
    EXPECT_TRUE(m_pDoc->m_oCtrs.empty());
    EXPECT_TRUE(m_pDoc->Devs().m_oCvts.empty());
    // The groups and access rights themselves stay, so pChild and pAr are still valid here and
    // only their references to the controller have to be gone.
    EXPECT_EQ(pChild->CtrCount(), 0);
    // The controller is gone, so only the list's size can be asked, not its entry for the controller.
    EXPECT_EQ(pAr->m_oCtrPerms.Count(), 0);
    EXPECT_FALSE(m_pDoc->ClearDevices());
    Reopen();
    EXPECT_EQ(Count(QStringLiteral("ctr")), QStringLiteral("0"));
    EXPECT_EQ(Count(QStringLiteral("ar_ctr")), QStringLiteral("0"));
    EXPECT_NE(m_pDoc->GetCtrGroupByPath(QStringLiteral("Top\\Child")), nullptr);
    EXPECT_EQ(m_pDoc->m_oFacs.size(), 1u);
}

TEST_F(DocTreeTest, AMarkedConverterThatLosesItsLastPortIsDeletedOnce)
{
    TCvtPortInfo* pPort = Declare(QStringLiteral("COM5"));
    TCvtInfo* pCvt = pPort->m_pCvtInfo;
    TCtrInfo* pCtr = NewCtr(13, pPort);
    TCtrInfo* pKept = NewCtr(14, pPort);
    // Only 13 is marked among the controllers, while its port and converter are marked too.
    // Deleting the port leaves the converter without ports, so the converter could be reached for
    // deletion by two ways and must go just once.
    pCtr->SetState(TCtrIStateFlag::ctrisMarked, true);
    pPort->SetState(TPortInfoState::pisMarked, true);
    pCvt->SetState(TCvtInfoState::cvisMarked, true);
    // An unmarked converter beside the marked one shows that the deletion keeps to the marks.
    Declare(QStringLiteral("COM6"));
    EXPECT_TRUE(m_pDoc->DeleteMarkedDevices());
    EXPECT_EQ(m_pDoc->GetCvtInfo(Com, QStringLiteral("COM5")), nullptr);
    EXPECT_NE(m_pDoc->GetCvtInfo(Com, QStringLiteral("COM6")), nullptr);
    EXPECT_EQ(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 13, 0)), nullptr);
    // The unmarked controller of the deleted port lives on under the unknown port.
    ASSERT_EQ(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 14, 0)), pKept);
    EXPECT_EQ(pKept->m_pPort->m_nPortType, TPortType::ptPortUndef);
    // Nothing marked may remain after the first call, so the second has nothing to delete and says
    // so.
    EXPECT_FALSE(m_pDoc->DeleteMarkedDevices());
}

TEST_F(DocTreeTest, SelectionAndCollapseFlagsInBulk)
{
    TCvtPortInfo* pPort = Declare(QStringLiteral("COM5"));
    TCtrInfo* pCtr = NewCtr(15, pPort);
    TCtrGroup* pGroup = m_pDoc->Devs().NewCtrGroup(QStringLiteral("G"), QString(), false, nullptr, -1);
    TCtrGroup* pChild = m_pDoc->Devs().NewCtrGroup(QStringLiteral("H"), QString(), false, pGroup, -1);
    pChild->AddCtr(pCtr);
    m_pDoc->SetAllCtrGroupAndCtrSelectFlag(true);
    EXPECT_TRUE(pGroup->Selected());
    EXPECT_TRUE(pChild->Selected());
    // The selection of a controller inside a group is kept in the group's own entry for it, not in
    // the controller.
    EXPECT_TRUE(pChild->m_oCtrs[0].m_nState.Contains(TCGCtrState::cgcsCtrSelected));

    m_pDoc->SetAllDevicesCollapseFlag(true);
    EXPECT_TRUE(pPort->DevCollapsed());
    EXPECT_TRUE(pPort->m_pCvtInfo->DevCollapsed());
    EXPECT_TRUE(m_pDoc->Modified());
    // Only the port is selected, so only the port is expanded. Its converter stays collapsed,
    // which the checks after loading confirm as well.
    pPort->SetDevSelected(true);
    m_pDoc->ExpandBranchSelDevices();
    EXPECT_FALSE(pPort->DevCollapsed());
    EXPECT_TRUE(pPort->m_pCvtInfo->DevCollapsed());
    // The flags reach the file through Save(), so it has to come before the query and before
    // Reopen().
    m_pDoc->Save();
    EXPECT_EQ(Sqlite(m_sFile, QStringLiteral("SELECT collapsed FROM port WHERE port_name='COM5'")),
              QStringLiteral("0"));
    Reopen();
    EXPECT_TRUE(m_pDoc->GetCvtInfo(Com, QStringLiteral("COM5"))->DevCollapsed());
    EXPECT_FALSE(m_pDoc->GetPortInfo(Com, QStringLiteral("COM5"))->DevCollapsed());
}

using TSel = TCtrTaskTrigger::TCtrSelType;

TEST_F(DocTreeTest, TriggersOfDeletedControllersAndGroupsSelectNothingAfterwards)
{
    TCvtPortInfo* pPort = Declare(QStringLiteral("COM5"));
    TCtrInfo* pGone = NewCtr(21, pPort);
    TCtrInfo* pKept = NewCtr(22, pPort);
    TCtrGroup* pTop = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Top"), QString(), false, nullptr, -1);
    TCtrGroup* pChild = m_pDoc->Devs().NewCtrGroup(QStringLiteral("Child"), QString(), false, pTop, -1);
    auto pTask = std::make_unique<TTask>();
    pTask->m_sName = QStringLiteral("t");
    for (int i = 0; i < 3; ++i) {
        auto pTrig = std::make_unique<TCtrTaskTrigger>();
        pTrig->m_nType = TTaskTriggerType::tttCtrConnectLost;
        pTask->m_oTriggers.Insert(-1, std::move(pTrig));
    }
    // The unchecked cast is valid because the loop above puts nothing but TCtrTaskTrigger objects
    // into the task. A trigger of another class added there would need its own access.
    auto trig = [&](TTask* p, int i) { return static_cast<TCtrTaskTrigger*>(p->m_oTriggers[i]); };
    trig(pTask.get(), 0)->SetCtr(TSel::cstCtr, nullptr, pGone);
    trig(pTask.get(), 1)->SetCtr(TSel::cstGroup, pChild, nullptr);
    trig(pTask.get(), 2)->SetCtr(TSel::cstCtr, nullptr, pKept);
    // The rows are written while pTask still owns the task. The next line moves it into the
    // document's list, after which only p may be used.
    TDbTaskRows::AddTask(m_pDoc->Db(), *pTask);
    TTask* p = m_pDoc->m_oTasks.Insert(-1, std::move(pTask));

    // The trigger names the child group, but the parent is removed. It must lose its selection all
    // the same, because the child goes with the parent.
    ASSERT_TRUE(m_pDoc->Devs().RemoveCtrGroup(pTop));
    EXPECT_EQ(trig(p, 1)->m_nSelType, TSel::cstNone);
    // Deleting through the port's index removes the controller for good, unlike removing the port,
    // which would move it to the unknown port.
    pPort->DeleteCtrInfo(pPort->IndexOfCtr(pGone));
    EXPECT_EQ(trig(p, 0)->m_nSelType, TSel::cstNone);
    EXPECT_EQ(trig(p, 2)->SelCtr(), pKept);

    Reopen();
    ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
    TTask* pLoaded = m_pDoc->m_oTasks[0];
    // The triggers stay in the task at their old positions and merely select nothing, so the
    // indexes 0 to 2 still fit after loading.
    EXPECT_EQ(trig(pLoaded, 0)->m_nSelType, TSel::cstNone);
    EXPECT_EQ(trig(pLoaded, 1)->m_nSelType, TSel::cstNone);
    ASSERT_NE(trig(pLoaded, 2)->SelCtr(), nullptr);
    EXPECT_EQ(trig(pLoaded, 2)->SelCtr()->m_nId, MakeCtrId(0x25, 22, 0));

    // Clearing the controllers leaves no trigger on a controller.
    EXPECT_TRUE(m_pDoc->ClearCtrs());
    EXPECT_EQ(trig(pLoaded, 2)->m_nSelType, TSel::cstNone);
    EXPECT_TRUE(m_pDoc->GetPortInfo(Com, QStringLiteral("COM5"))->m_oCtrs.empty());
    Reopen();
    EXPECT_EQ(trig(m_pDoc->m_oTasks[0], 2)->m_nSelType, TSel::cstNone);
    // Unlike ClearDevices(), clearing the controllers leaves the ports in place.
    EXPECT_NE(m_pDoc->GetPortInfo(Com, QStringLiteral("COM5")), nullptr);
}

TEST_F(DocTreeTest, DeletingAFacilityClearsOnlyTheControllerAreasThatPointedIntoIt)
{
    TCtrInfo* pCtr = NewCtr(31, Declare(QStringLiteral("COM5")));
    TFacility* pSite = m_pDoc->NewFacility(QStringLiteral("Site"), QString(), -1);
    TArea* pIn = pSite->NewArea(QStringLiteral("In"), QString(), false, nullptr, -1);
    TArea* pOut = m_pDoc->GetDefFacility(false)->NewArea(QStringLiteral("Out"), QString(), false, nullptr, -1);
    // The two areas come from different facilities, so deleting "Site" must reset the inner area
    // and leave the outer one alone.
    ASSERT_TRUE(pCtr->SetAreas(pIn, pOut, true));
    m_pDoc->DeleteFacility(m_pDoc->FindFacilityByName(QStringLiteral("Site")));
    EXPECT_EQ(pCtr->m_pInArea, nullptr);
    EXPECT_EQ(pCtr->m_pOutArea, pOut);
    Reopen();
    TCtrInfo* pLoaded = m_pDoc->GetCtrInfo(MakeCtrId(0x25, 31, 0));
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->m_pInArea, nullptr);
    ASSERT_NE(pLoaded->m_pOutArea, nullptr);
    // The name is compared because the loaded area is a new object and pOut belongs to the earlier
    // document.
    EXPECT_EQ(pLoaded->m_pOutArea->m_sName, QStringLiteral("Out"));
}

TEST_F(DocTreeTest, DeletingTheDefaultPortMakesTheCurrentOneTheDefault)
{
    TCvtInfo* pCvt = m_pDoc->Devs().NewCvtInfo(TCvtModel::CvtModelQ814Vosk, 4321, QStringLiteral("Net"), QString(),
                                               false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                               TCvtMode::CvtModeUndef, {}, TCtrScanMethod::ctrsmAuto);
    TCvtPortInfo* pFirst = m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.1:1000"), -1, false,
                                                      false, false, -1, pCvt);
    TCvtPortInfo* pSecond = m_pDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.2:1000"), -1, false,
                                                       false, false, -1, pCvt);
    NewCtr(41, pFirst);
    // The first port is made the default explicitly, so the change seen after its removal can't
    // come from a default that was never set.
    pCvt->SetDefaultPort(pFirst, true);
    ASSERT_EQ(pCvt->DefaultPort(), pFirst);
    ASSERT_TRUE(m_pDoc->RemovePortInfo(pFirst));
    EXPECT_EQ(pCvt->PortCount(), 1);
    // With the default port gone, the remaining one has to be both current and default; the check
    // after Reopen() shows that this choice was stored or derived again.
    EXPECT_EQ(pCvt->m_pCurrentPort, pSecond);
    EXPECT_EQ(pCvt->DefaultPort(), pSecond);
    Reopen();
    EXPECT_EQ(m_pDoc->GetCvtInfo(TCvtModel::CvtModelQ814Vosk, 4321)->DefaultPort(),
              m_pDoc->GetPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.2:1000")));
    // The controller of the deleted port must still exist, as in the test on ports above.
    EXPECT_NE(m_pDoc->GetCtrInfo(MakeCtrId(0x25, 41, 0)), nullptr);
}

} // namespace
