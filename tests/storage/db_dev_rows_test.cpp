// Converters, ports, controllers and controller groups written through to a database file, closed and
// loaded again; the loader's rules checked on a database file built by the sqlite3 program.

#include "storage/DevDocTestUtil.h"

#include "model/uDbDevRows.h"
#include "model/uDbTypesPortNames.h"

#include <QFile>
#include <QTextStream>
#include <functional>

namespace {

// Checks that the tree of converters, ports and controllers, and the controller groups beside it,
// stay the same in memory and in the database file. Most tests change the objects through their
// own methods, then compare counts and links in memory with SQL read from the file; some also call
// Reopen and look at a freshly loaded tree. Controllers without a real port live on a placeholder
// port of a placeholder converter, which is created on demand. Two tests go below the objects: one
// runs the row statements directly, the other feeds the loader a file filled by a script.
class DevRows : public DevDocFixture
{
};

TEST_F(DevRows, DevicesAndNestedGroupsSurviveWriteCloseAndReload)
{
    // This reference serves up to Reopen; after that the test takes m_pDevs again and looks the
    // objects up afresh.
    TDbDocDevices& devs = *m_pDevs;
    const TDateTime dtBuild = EncodeDateTime(2023, 4, 5, 6, 7, 8, 0);
    TCvtInfo* pCvt =
        devs.NewCvtInfo(TCvtModel::CvtModelQ814IP, 4321, QStringLiteral("Gate"), QStringLiteral("east"), true, false,
                        true, TCvtFwType::cvtfwStandard, 0xABCDEF, 1, 0x01020304, dtBuild, TCvtMode::CvtModeAdvanced,
                        {TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmPollAddrs);
    TCvtPortInfo* pServer =
        devs.NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.5:1000"), 115200, true, false, false, -1, pCvt);
    TCvtPortInfo* pProxy = devs.NewPortInfo(TPortType::ptProxy, QStringLiteral("4321@proxy.example:25001"), -1, false,
                                            false, true, 0x1F, pCvt);
    // The proxy port is made the default although the server port was added first, so the reloaded
    // default cannot come from creation order.
    ASSERT_TRUE(pCvt->SetDefaultPort(pProxy, true));
    // These setters replace values given at creation, such as the scan method ctrsmPollAddrs and
    // the server port's speed 115200. The checks after reloading expect the new values, which
    // shows that the setters reach the file too.
    EXPECT_TRUE(
        pCvt->SetScanParams({TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock}, TCtrScanMethod::ctrsmFast));
    EXPECT_TRUE(pCvt->SetAutoConnectFlag(true));
    EXPECT_TRUE(pServer->SetSpeedAndAuthKey(9600, 77));
    EXPECT_TRUE(pProxy->SetAutoConnectFlag(true));
    TCtrInfo* pCtrA = AddCtr(pServer, 1001, QStringLiteral("Door A"));
    TCtrInfo* pCtrB = AddCtr(pServer, 1002, QStringLiteral("Door B"));
    // Passing true creates the placeholder port when there is none; passing false only looks it up
    // and may give null.
    TCtrInfo* pCtrU = AddCtr(devs.GetUnknownPortInfo(true), 1003, QStringLiteral("Lost"));
    // Door A and Door B count here, but Lost does not, as it sits under the placeholder converter.
    EXPECT_EQ(pCvt->m_nCtrCount, 2);

    TCtrGroup* pBuilding = devs.NewCtrGroup(QStringLiteral("Building"), QStringLiteral("main"), false, nullptr, -1);
    TCtrGroup* pFloor = pBuilding->NewGroup(QStringLiteral("Floor 1"), QString(), -1);
    TCtrGroup* pRoom = pFloor->NewGroup(QStringLiteral("Room"), QStringLiteral("r"), -1);
    devs.NewCtrGroup(QStringLiteral("Outside"), QString(), false, nullptr, -1);
    // Membership is independent of ports and may repeat: Door B goes into both Room and Building,
    // and Lost joins Room from the placeholder port.
    pFloor->AddCtr(pCtrA);
    pRoom->AddCtr(pCtrB);
    pRoom->AddCtr(pCtrU);
    pBuilding->AddCtr(pCtrB);
    // Renaming after the group was filled also changes its path, which is looked up as Room 12
    // after the reload.
    EXPECT_TRUE(pRoom->SetTitle(QStringLiteral("Room 12")));

    Reopen();
    TDbDocDevices& d2 = *m_pDevs;
    // The two converters are Gate and the placeholder made for Lost.
    ASSERT_EQ(d2.m_oCvts.size(), 2u);
    TCvtInfo* p = d2.GetCvtInfo(TCvtModel::CvtModelQ814IP, 4321);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_sName, QStringLiteral("Gate"));
    EXPECT_EQ(p->m_sDescription, QStringLiteral("east"));
    EXPECT_TRUE(p->UseNormalMode());
    EXPECT_TRUE(p->RestoreConnect());
    EXPECT_TRUE(p->AutoConnect());
    EXPECT_EQ(p->m_nFwType, TCvtFwType::cvtfwStandard);
    EXPECT_EQ(p->m_nAuthKey, 0xABCDEF);
    EXPECT_EQ(p->m_nLock, 1);
    EXPECT_EQ(p->m_nFwVersion, 0x01020304u);
    EXPECT_EQ(p->m_dtFwBuild, dtBuild);
    EXPECT_EQ(p->m_nCvtMode, TCvtMode::CvtModeAdvanced);
    EXPECT_TRUE((p->m_nCtrsScanTypes == TCvtScanDevices{TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock}));
    EXPECT_EQ(p->m_nCtrScanMethod, TCtrScanMethod::ctrsmFast);
    ASSERT_EQ(p->PortCount(), 2);
    TCvtPortInfo* pS = nullptr;
    TCvtPortInfo* pP = nullptr;
    ASSERT_TRUE(d2.m_oPortMap.TryGetPort(TPortType::ptServer, QStringLiteral("10.0.0.5:1000"), pS));
    ASSERT_TRUE(d2.m_oPortMap.TryGetPort(TPortType::ptProxy, QStringLiteral("4321@proxy.example:25001"), pP));
    EXPECT_EQ(pS->m_pCvtInfo, p);
    EXPECT_EQ(pS->m_nSpeed, 9600);
    EXPECT_EQ(pS->m_nAuthKey, 77);
    EXPECT_TRUE(pS->AlwaysPresent());
    // The proxy port was created with speed -1 and comes back with 57600.
    EXPECT_EQ(pP->m_nSpeed, 57600);
    EXPECT_EQ(pP->m_nAuthKey, 0x1F);
    EXPECT_TRUE(pP->RestoreConnect());
    EXPECT_TRUE(pP->AutoConnect());
    EXPECT_EQ(p->m_pDefaultPort, pP);
    // Neither port is activated or present: the default port is the current one.
    EXPECT_EQ(p->m_pCurrentPort, pP);
    ASSERT_EQ(pS->CtrCount(), 2);
    EXPECT_EQ(p->m_nCtrCount, 2);
    EXPECT_EQ(pS->m_oCtrs[0]->m_sName, QStringLiteral("Door A"));
    EXPECT_EQ(pS->m_oCtrs[1]->m_sName, QStringLiteral("Door B"));

    TCvtPortInfo* pUnk = d2.GetUnknownPortInfo(false);
    ASSERT_NE(pUnk, nullptr);
    EXPECT_EQ(pUnk->m_pCvtInfo, d2.GetUnknownCvtInfo(false));
    // The placeholder port is also the default port of its converter.
    EXPECT_EQ(pUnk->m_pCvtInfo->m_pDefaultPort, pUnk);
    ASSERT_EQ(pUnk->CtrCount(), 1);
    EXPECT_EQ(pUnk->m_oCtrs[0]->m_sName, QStringLiteral("Lost"));

    ASSERT_EQ(d2.m_oCtrGroups.size(), 2u);
    TCtrGroup* g1 = d2.FindCtrGroupByPath(QStringLiteral("Building"));
    // A path joins the titles from the root group down with backslashes.
    TCtrGroup* g3 = d2.FindCtrGroupByPath(QStringLiteral("Building\\Floor 1\\Room 12"));
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(g3, nullptr);
    EXPECT_EQ(g1->m_sDescription, QStringLiteral("main"));
    EXPECT_EQ(g3->GetPath(), QStringLiteral("Building\\Floor 1\\Room 12"));
    EXPECT_EQ(g3->m_sDescription, QStringLiteral("r"));
    ASSERT_EQ(g3->CtrCount(), 2);
    EXPECT_EQ(g3->m_oCtrs[0].m_pCtrI->m_sName, QStringLiteral("Door B"));
    EXPECT_EQ(g3->m_oCtrs[1].m_pCtrI->m_sName, QStringLiteral("Lost"));
    ASSERT_EQ(g1->CtrCount(), 1);
    // A group entry points at the very object the port holds, not at a second copy of the
    // controller.
    EXPECT_EQ(g1->m_oCtrs[0].m_pCtrI, pS->m_oCtrs[1].get());
    // Door A is a member of Floor 1, not of Building itself. With true the search goes down into
    // subgroups and finds it; with false it looks at direct members only.
    EXPECT_TRUE(g1->ContainCtr(pS->m_oCtrs[0].get(), true));
    EXPECT_FALSE(g1->ContainCtr(pS->m_oCtrs[0].get(), false));
    // The map holds groups of every level: Building, Floor 1, Room 12 and Outside. The list of
    // root groups above has just two.
    EXPECT_EQ(d2.m_oCtrGroupMap.size(), 4);
}

TEST_F(DevRows, MovingTheOnlyPortAwayRemovesTheEmptiedConverterFromMemoryAndFile)
{
    TDbDocDevices& devs = *m_pDevs;
    TCvtPortInfo* pPort = devs.NewPortInfo(TPortType::ptServer, QStringLiteral("h:1"), -1, false, false, false, -1,
                                           nullptr); // on the placeholder converter
    TCvtInfo* pCvt =
        devs.NewCvtInfo(TCvtModel::CvtModelQ814IP, 5, {}, {}, false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0,
                        0, TCvtMode::CvtModeUndef, {TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
    // The controller is added while the port is still on the placeholder converter, so its count
    // has to travel with the port.
    TCtrInfo* pCtrI = AddCtr(pPort, 42);
    ASSERT_EQ(devs.m_oCvts.size(), 2u);
    EXPECT_EQ(devs.GetUnknownCvtInfo(false)->m_nCtrCount, 1);
    ASSERT_TRUE(pPort->SetCvt(pCvt));
    // Moving a port to the converter it is already on changes nothing and returns false.
    EXPECT_FALSE(pPort->SetCvt(pCvt));
    ASSERT_EQ(devs.m_oCvts.size(), 1u);
    // The placeholder converter had lost its last port, so the move removed it; a lookup with
    // false finds nothing and creates nothing.
    EXPECT_EQ(devs.GetUnknownCvtInfo(false), nullptr);
    EXPECT_EQ(pCvt->m_nCtrCount, 1);
    EXPECT_EQ(pCtrI->m_pPort->m_pCvtInfo, pCvt);
    // One row of model 4 is left. A surviving placeholder row would add a 0 to the list.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(model) FROM cvt")), QStringLiteral("4"));
    Reopen();
    ASSERT_EQ(m_pDevs->m_oCvts.size(), 1u);
    ASSERT_EQ(m_pDevs->m_oCvts[0]->PortCount(), 1);
    EXPECT_EQ(m_pDevs->m_oCvts[0]->m_oPorts[0]->CtrCount(), 1);
}

TEST_F(DevRows, DeletingAConverterMovesItsControllersToThePlaceholderPort)
{
    TDbDocDevices& devs = *m_pDevs;
    TCvtInfo* pCvt =
        devs.NewCvtInfo(TCvtModel::CvtModelQ814IP, 8, {}, {}, false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0,
                        0, TCvtMode::CvtModeUndef, {TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
    TCvtPortInfo* a = devs.NewPortInfo(TPortType::ptServer, QStringLiteral("a:1"), -1, false, false, false, -1, pCvt);
    TCvtPortInfo* b = devs.NewPortInfo(TPortType::ptServer, QStringLiteral("b:1"), -1, false, false, false, -1, pCvt);
    // The controllers sit on two different ports, and both must end up on the single placeholder
    // port.
    TCtrInfo* pCtrA = AddCtr(a, 1);
    AddCtr(b, 2);
    TCtrGroup* g = devs.NewCtrGroup(QStringLiteral("G"), {}, false, nullptr, -1);
    g->AddCtr(pCtrA);
    ASSERT_TRUE(devs.RemoveCvtInfo(pCvt));
    // A converter that is no longer in the list is refused with false.
    EXPECT_FALSE(devs.RemoveCvtInfo(pCvt));
    ASSERT_EQ(devs.m_oCvts.size(), 1u);
    // No placeholder existed before the removal, so RemoveCvtInfo must have created it to take the
    // controllers in.
    TCvtPortInfo* pUnk = devs.GetUnknownPortInfo(false);
    ASSERT_NE(pUnk, nullptr);
    EXPECT_EQ(pUnk->CtrCount(), 2);
    // The controller object itself was moved, not rebuilt, so the old pointer still works and the
    // group keeps its member.
    EXPECT_EQ(pCtrA->m_pPort, pUnk);
    EXPECT_EQ(g->CtrCount(), 1);
    EXPECT_EQ(devs.m_oPortMap.Count(), 1);
    // The remaining row has model 0, which is how the placeholder converter is stored.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(model) FROM cvt")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr WHERE port_id=") + QString::number(pUnk->m_nDbRecId)),
              QStringLiteral("2"));
    // The placeholder converter goes with its controllers.
    ASSERT_TRUE(devs.RemoveCvtInfo(pUnk->m_pCvtInfo));
    // Removing the placeholder has nowhere to move controllers to, so they are deleted, and they
    // leave the group and the document as well. The group itself stays, empty.
    EXPECT_TRUE(devs.m_oCvts.empty());
    EXPECT_EQ(g->CtrCount(), 0);
    EXPECT_TRUE(m_pDoc->m_oCtrs.empty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT (SELECT count(*) FROM cvt)+(SELECT count(*) FROM port)+(SELECT count(*) "
                                    "FROM ctr)")),
              QStringLiteral("0"));
}

TEST_F(DevRows, DeletingAControllerTakesItOutOfGroupsDocumentAndFile)
{
    TDbDocDevices& devs = *m_pDevs;
    TCvtPortInfo* pPort = devs.GetUnknownPortInfo(true);
    TCtrInfo* pA = AddCtr(pPort, 1);
    AddCtr(pPort, 2);
    TCtrGroup* g = devs.NewCtrGroup(QStringLiteral("G"), {}, false, nullptr, -1);
    TCtrGroup* h = g->NewGroup(QStringLiteral("H"), {}, -1);
    g->AddCtr(pA);
    h->AddCtr(pA);
    // The argument is a position in the port's list, not a record id or serial number; position 0
    // is pA. It is a member of both the outer and the nested group, so both must let go of it.
    pPort->DeleteCtrInfo(0);
    EXPECT_EQ(g->CtrCount(), 0);
    EXPECT_EQ(h->CtrCount(), 0);
    EXPECT_EQ(m_pDoc->m_oCtrs.size(), 1u);
    // The key is built from the model code 0x25, the serial number 1 and a final 0, so the id map
    // has to be cleaned along with the list.
    EXPECT_FALSE(m_pDoc->m_oCtrMap.contains(MakeCtrId(0x25, 1, 0)));
    EXPECT_EQ(pPort->m_pCvtInfo->m_nCtrCount, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr_ctrgr")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(sn) FROM ctr")), QStringLiteral("2"));
}

TEST_F(DevRows, ClearingAPortMovesItsControllersToThePlaceholderPortUnlessItIsThePlaceholder)
{
    TDbDocDevices& devs = *m_pDevs;
    TCvtInfo* pCvt =
        devs.NewCvtInfo(TCvtModel::CvtModelQ814IP, 9, {}, {}, false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0,
                        0, TCvtMode::CvtModeUndef, {TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
    TCvtPortInfo* pPort =
        devs.NewPortInfo(TPortType::ptServer, QStringLiteral("x:2"), -1, false, false, false, -1, pCvt);
    AddCtr(pPort, 11);
    AddCtr(pPort, 12);
    // Clearing keeps the port and its converter; just the controllers leave, and the converter's
    // count drops to 0 while the placeholder's rises to 2.
    pPort->ClearCtrs(true);
    TCvtPortInfo* pUnk = devs.GetUnknownPortInfo(false);
    ASSERT_NE(pUnk, nullptr);
    EXPECT_EQ(pPort->CtrCount(), 0);
    ASSERT_EQ(pUnk->CtrCount(), 2);
    // The back pointer must follow the move, or the controller would still name its old port.
    EXPECT_EQ(pUnk->m_oCtrs[0]->m_pPort, pUnk);
    EXPECT_EQ(pCvt->m_nCtrCount, 0);
    EXPECT_EQ(pUnk->m_pCvtInfo->m_nCtrCount, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr WHERE port_id=") + QString::number(pUnk->m_nDbRecId)),
              QStringLiteral("2"));
    // The placeholder port itself deletes them instead.
    pUnk->ClearCtrs(true);
    // There is no further port to fall back on, so memory and table both end up empty.
    EXPECT_EQ(pUnk->CtrCount(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr")), QStringLiteral("0"));
}

TEST_F(DevRows, DeletingAGroupDeletesItsSubtreeRowsAndMemberships)
{
    TDbDocDevices& devs = *m_pDevs;
    TCtrInfo* pA = AddCtr(devs.GetUnknownPortInfo(true), 1);
    TCtrGroup* g = devs.NewCtrGroup(QStringLiteral("G"), {}, false, nullptr, -1);
    TCtrGroup* h = g->NewGroup(QStringLiteral("H"), {}, -1);
    // The member sits two levels below G, in a child of the group to be deleted, so its membership
    // row goes only if the deletion walks the whole subtree.
    h->NewGroup(QStringLiteral("I"), {}, -1)->AddCtr(pA);
    g->NewGroup(QStringLiteral("K"), {}, -1);
    g->DeleteGroup(0);
    EXPECT_EQ(g->GroupCount(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(title) FROM ctrgr")), QStringLiteral("G,K"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ctr_ctrgr")), QStringLiteral("0"));
    EXPECT_EQ(devs.m_oCtrGroupMap.size(), 2);
}

TEST_F(DevRows, StatementsWriteTheirColumnsOfTheOneRow)
{
    // Works on a connection of its own and calls the row statements directly, with no converter or
    // port objects involved.
    TTestDb db;
    db.SetFileName(m_sFile);
    db.Open();
    // Two converters with one port each: a statement that forgot its WHERE clause would change the
    // second row too.
    db.ExecSql(QStringLiteral("INSERT INTO cvt (cvt_id, model, sn) VALUES (1, 4, 1), (2, 4, 2)"));
    db.ExecSql(QStringLiteral("INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (10, 2, 'a:1', 1), "
                              "(11, 2, 'b:1', 2)"));
    const TDateTime dt = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); // 1714979289
    // Unlike a column list, a full query lets a case read both rows through group_concat; "1,0"
    // then proves that the neighbour was left alone.
    struct TCase
    {
        const char* sName;
        std::function<void(TDb&)> fSet;
        const char* sQuery;
        const char* sExpected;
    };
    const TCase aCases[] = {
        {"device info",
         [dt](TDb& d) {
             // The key 0x1122334455 does not fit in 32 bits, so 73588229205 comes back only if it
             // is handled as a 64-bit number throughout. The version 0x0203 reads back as 515.
             TDbDevRows::SetCvtDeviceInfo(d, 1, 0x0203, dt, TCvtFwType::cvtfwFire, 0x1122334455LL,
                                          TCvtMode::CvtModeTest, QStringLiteral("l1\nl2"));
         },
         "SELECT fw_version||'|'||fw_build||'|'||fw_type||'|'||auth_key||'|'||cvt_mode||'|'||info_lines FROM cvt "
         "WHERE cvt_id=1",
         "515|1714979289|2|73588229205|3|l1\nl2"},
        {"firmware type", [](TDb& d) { TDbDevRows::SetCvtFwType(d, 1, TCvtFwType::cvtfwStandard); },
         "SELECT fw_type FROM cvt WHERE cvt_id=1", "1"},
        {"firmware and lock",
         [](TDb& d) { TDbDevRows::SetCvtFwVersionAndLockState(d, 1, 7, 0, TCvtFwType::cvtfwFire, 1); },
         "SELECT fw_version||'|'||fw_build||'|'||fw_type||'|'||lock_state FROM cvt WHERE cvt_id=1", "7|0|2|1"},
        {"scan",
         [](TDb& d) { TDbDevRows::SetCvtScanParams(d, 1, {TCvtScanDevice::csdELock}, TCtrScanMethod::ctrsmFast); },
         "SELECT scan_devs||'|'||scan_method FROM cvt WHERE cvt_id=1", "2|1"},
        {"converter collapsed", [](TDb& d) { TDbDevRows::SetCvtCollapseFlag(d, 1, true); },
         "SELECT group_concat(collapsed) FROM cvt", "1,0"},
        {"all converters collapsed", [](TDb& d) { TDbDevRows::SetAllCvtsCollapseFlag(d, true); },
         "SELECT group_concat(collapsed) FROM cvt", "1,1"},
        {"ports of a converter collapsed", [](TDb& d) { TDbDevRows::SetAllCvtPortsCollapseFlag(d, 2, true); },
         "SELECT group_concat(collapsed) FROM port", "0,1"},
        {"default flag", [](TDb& d) { TDbDevRows::SetPortDefaultFlag(d, 10, true); },
         "SELECT group_concat(is_default) FROM port", "1,0"},
        {"speed and always present", [](TDb& d) { TDbDevRows::SetPortSpeedAndAlwaysPresentFlag(d, 10, 19200, true); },
         "SELECT speed||'|'||always_present FROM port WHERE port_id=10", "19200|1"},
        {"speed and key", [](TDb& d) { TDbDevRows::SetPortSpeedAndAuthKey(d, 10, 4800, -1); },
         "SELECT speed||'|'||auth_key FROM port WHERE port_id=10", "4800|-1"},
        {"connect date", [dt](TDb& d) { TDbDevRows::SetPortConnectDate(d, 11, dt); },
         "SELECT connect_date FROM port WHERE port_id=11", "1714979289"},
        {"port flags",
         [](TDb& d) {
             // Two port setters and two converter setters, each giving one digit of the expected
             // 1111.
             TDbDevRows::SetPortRestoreConnectFlag(d, 11, true);
             TDbDevRows::SetPortAutoConnectFlag(d, 11, true);
             TDbDevRows::SetCvtRestoreConnectFlag(d, 2, true);
             TDbDevRows::SetCvtAutoConnectFlag(d, 2, true);
         },
         "SELECT (SELECT restore_connect||auto_connect FROM port WHERE port_id=11)||(SELECT "
         "restore_connect||auto_connect FROM cvt WHERE cvt_id=2)",
         "1111"},
        {"port moved", [](TDb& d) { TDbDevRows::SetPortCvt(d, 11, 1); }, "SELECT group_concat(cvt_id) FROM port",
         "1,1"},
        {"port removed", [](TDb& d) { TDbDevRows::RemovePort(d, 11); }, "SELECT group_concat(port_id) FROM port", "10"},
        {"everything cleared", [](TDb& d) { TDbDevRows::ClearDevices(d); },
         "SELECT (SELECT count(*) FROM cvt)+(SELECT count(*) FROM port)", "0"},
    };
    // The order of the cases matters: port 11 is moved before it is removed, "1,1" for the
    // collapsed flags builds on the row set just before, and the case that empties both tables has
    // to be last.
    for (const TCase& c : aCases) {
        c.fSet(db);
        EXPECT_EQ(db.Scalar(QString::fromUtf8(c.sQuery)), QString::fromUtf8(c.sExpected)) << c.sName;
    }
    db.Close();
}

// ---- the loader's rules on a file made by another program ----

class DevRowsFixtureFile : public DbFileTest
{
protected:
    // Runs the script on the current-schema file through the sqlite3 program.
    void RunScript(const QString& sFile, const QString& sScript)
    {
        const QString sScriptFile = Path(QStringLiteral("fixture.sql"));
        QFile f(sScriptFile);
        // The ASSERT macros need a function that returns void, so this helper reports failure
        // through the test framework and not through a result.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(sScript.toUtf8());
        // The file has to be closed before sqlite3 starts, so that the buffered script text is on
        // disk when the other process reads it.
        f.close();
        const TSqliteResult r = RunSqlite(sFile, QString(), sScriptFile);
        ASSERT_EQ(r.nExitCode, 0) << r.sErr.toStdString();
    }
};

TEST_F(DevRowsFixtureFile, LoaderSkipsWhatItMustAndPicksDefaultPorts)
{
    const QString sFile = MakeCurrentDb();
    // The loader compares a serial port's pc_name with this name, so the script has to carry the
    // name of the machine the test runs on.
    const QString sHost = DocComputerName();
    ASSERT_FALSE(sHost.isEmpty());
    // Of the nine converters four must be skipped: row 2 repeats the model and serial number of
    // row 1, rows 3 and 4 have the models 16 and -1, and row 6 is a second one of model 0. Row 9,
    // with model 15, is still accepted.
    QString sScript = QStringLiteral(
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (1, 4, 100, 'first');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (2, 4, 100, 'same id');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (3, 16, 1, 'model 16');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (4, -1, 1, 'model -1');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (5, 0, 55, 'unknown');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (6, 0, 56, 'second unknown');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (7, 1, -1, 'no sn a');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (8, 1, -1, 'no sn b');\n"
        "INSERT INTO cvt (cvt_id, model, sn, title) VALUES (9, 15, 7, 'model 15');\n"
        // converter 1: a serial port of another computer, one of this computer, a nameless port of kind 0
        // that becomes the default first, then two flagged defaults of which the last wins
        "INSERT INTO port (port_id, port_type, port_name, cvt_id, pc_name) VALUES (10, 1, 'COM3', 1, 'other-pc');\n"
        "INSERT INTO port (port_id, port_type, port_name, cvt_id, pc_name) VALUES (11, 1, 'COM4', 1, '%1');\n"
        "INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (12, 0, 'ignored name', 1);\n"
        "INSERT INTO port (port_id, port_type, port_name, cvt_id, is_default) VALUES (13, 2, 'h:1', 1, 1);\n"
        "INSERT INTO port (port_id, port_type, port_name, cvt_id, is_default) VALUES (14, 3, '100@4000', 1, 1);\n"
        "INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (15, 6, 'kind 6', 1);\n"
        // converter 7: no default flagged and no nameless port: its last port is the default
        "INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (20, 2, 'a:1', 7);\n"
        "INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (21, 2, 'b:1', 7);\n"
        // converter 8: a port of the same kind and name as one loaded before
        "INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (22, 2, 'a:1', 8);\n"
        // a skipped converter's port is not loaded
        "INSERT INTO port (port_id, port_type, port_name, cvt_id) VALUES (23, 2, 'c:1', 2);\n"
        "INSERT INTO ctr (ctr_id, model_code, sn, addr, bank_size, ctr_flags, pass_point, port_id) VALUES (30, 37, "
        "500, -1, 8192, 0, 0, 13);\n");
    // Fills in the host name for port 11 while the script has just this one placeholder; the group
    // rows appended below have their own filled in first.
    sScript = sScript.arg(sHost);
    // nine nested groups; the ninth is below the depth the loader reads
    sScript += QStringLiteral("INSERT INTO ctrgr (ctrgr_id, title, parent_ctrgr_id) VALUES (100, 'L1', NULL);\n");
    // Group i gets id 99 + i and the group before it as parent: i = 2 gives id 101 under 100, and
    // i = 9 gives id 108 under 107.
    for (int i = 2; i <= 9; ++i)
        sScript += QStringLiteral("INSERT INTO ctrgr (ctrgr_id, title, parent_ctrgr_id) VALUES (%1, 'L%2', %3);\n")
                       .arg(99 + i)
                       .arg(i)
                       .arg(98 + i);
    // Top has no parent and is stored collapsed. Of the memberships, two name the real controller
    // 30, in L1 and in L8 (id 107), and one names controller 999, which does not exist. The
    // sqlite3 program does not enforce foreign keys unless told to, so such a row can be in a
    // file.
    sScript += QStringLiteral("INSERT INTO ctrgr (ctrgr_id, title, collapsed) VALUES (200, 'Top', 1);\n"
                              "INSERT INTO ctr_ctrgr (ctrgr_id, ctr_id) VALUES (100, 30);\n"
                              "INSERT INTO ctr_ctrgr (ctrgr_id, ctr_id) VALUES (100, 999);\n"
                              "INSERT INTO ctr_ctrgr (ctrgr_id, ctr_id) VALUES (107, 30);\n");
    RunScript(sFile, sScript);

    TDbDoc doc;
    TDbDocDevices& devs = doc.Devs();
    // The globals are pointed at this local document for the length of the test and put back at
    // the end; left as they are, they would point at a destroyed object.
    TDbDoc* pOldDoc = g_pDbDoc;
    TDbDocDevices* pOldDevs = g_pDocDevices;
    g_pDbDoc = &doc;
    g_pDocDevices = &devs;
    doc.Db().SetFileName(sFile);
    doc.Db().Open();
    doc.Db().Prepare();
    // Maps record ids to loaded controllers. It is empty when Load gets its address, and the
    // callback fills it port by port, so the group memberships, which hold record ids, can be
    // turned into pointers.
    QHash<int64_t, TCtrInfo*> oByRecId;
    devs.Load(
        doc.Db(), false, true,
        [&](TDb& ADb, TCvtPortInfo& APort) {
            // The callback reads the controllers of the port it is given and then registers them
            // by record id. Without the second step the groups would find no members.
            TDbCtrRows::GetPortCtrs(ADb, APort, {}, {}, false, {}, doc.m_oCtrMap);
            for (const auto& p : APort.m_oCtrs)
                oByRecId.insert(p->m_nDbRecId, p.get());
        },
        &oByRecId);

    QStringList aTitles;
    for (const auto& p : devs.m_oCvts)
        aTitles << p->m_sName;
    EXPECT_EQ(aTitles.join(QLatin1Char(',')), QStringLiteral("first,unknown,no sn a,no sn b,model 15"));
    // The three are first, unknown and model 15.
    EXPECT_EQ(devs.m_oCvtMap.size(), 3); // neither converter without a serial number is in the map
    // The row holds serial number 55, but a converter of model 0 is loaded with -1, and that is
    // the key it is found under.
    TCvtInfo* pUnknown = devs.GetCvtInfo(TCvtModel::CvtModelUndef, -1);
    ASSERT_NE(pUnknown, nullptr);
    EXPECT_EQ(pUnknown->m_nSn, -1);

    TCvtInfo* pFirst = devs.GetCvtInfo(TCvtModel::CvtModelQ814IP, 100);
    ASSERT_NE(pFirst, nullptr);
    QStringList aPorts;
    for (const auto& p : pFirst->m_oPorts)
        aPorts << QString::number(p->m_nDbRecId) + QLatin1Char('=') + p->m_sPortName;
    // Port 10 belongs to another computer and port 15 has kind 6, so both are left out. Port 12 is
    // kept, but its stored name is dropped.
    EXPECT_EQ(aPorts.join(QLatin1Char(',')), QStringLiteral("11=COM4,12=,13=h:1,14=100@4000"));
    ASSERT_NE(pFirst->m_pDefaultPort, nullptr);
    // The default passes from 12 to 13 and then to 14 as the rows are read.
    EXPECT_EQ(pFirst->m_pDefaultPort->m_nDbRecId, 14);

    TCvtInfo* pNoSnA = devs.m_oCvts[2].get();
    ASSERT_EQ(pNoSnA->PortCount(), 2);
    // With no flagged port the choice falls on the last one read, not on the first.
    EXPECT_EQ(pNoSnA->m_pDefaultPort->m_sPortName, QStringLiteral("b:1"));
    EXPECT_EQ(devs.m_oCvts[3]->PortCount(), 0); // its only port duplicates one loaded before
    EXPECT_EQ(devs.m_oCvts[3]->m_pDefaultPort, nullptr);
    // The six are 11, 12, 13 and 14 of the first converter and 20 and 21 of the seventh row. Port
    // 22 repeats the kind and name of port 20, and port 23 belongs to a skipped converter.
    EXPECT_EQ(devs.m_oPortMap.Count(), 6);

    // The controller is loaded on its port; the groups to the eighth level, with known members only.
    ASSERT_EQ(pFirst->m_oPorts[2]->CtrCount(), 1);
    // Index 2 is port 13, because the skipped port 10 takes no place in the list.
    TCtrInfo* pCtrI = pFirst->m_oPorts[2]->m_oCtrs[0].get();
    EXPECT_EQ(pCtrI->m_nSn, 500);
    EXPECT_EQ(pFirst->m_nCtrCount, 1);
    EXPECT_EQ(devs.m_oCtrGroupMap.size(), 9); // L1..L8 and Top
    // Id 108 is L9, one level below the last one loaded.
    EXPECT_FALSE(devs.m_oCtrGroupMap.contains(108));
    TCtrGroup* pL8 = devs.m_oCtrGroupMap.value(107);
    ASSERT_NE(pL8, nullptr);
    EXPECT_EQ(pL8->GetPath(), QStringLiteral("L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8"));
    EXPECT_EQ(pL8->GroupCount(), 0);
    ASSERT_EQ(pL8->CtrCount(), 1);
    EXPECT_EQ(pL8->m_oCtrs[0].m_pCtrI, pCtrI);
    TCtrGroup* pL1 = devs.m_oCtrGroupMap.value(100);
    // The membership of controller 999 was dropped without failing the load, which leaves one
    // member.
    ASSERT_EQ(pL1->CtrCount(), 1);
    EXPECT_EQ(pL1->m_oCtrs[0].m_pCtrI, pCtrI);
    TCtrGroup* pTop = devs.m_oCtrGroupMap.value(200);
    ASSERT_NE(pTop, nullptr);
    EXPECT_TRUE(pTop->Collapsed());
    // The stored flag is kept as a state of its own beside the answer of Collapsed().
    EXPECT_TRUE(pTop->m_nState.Contains(TCtrGroupState::cgsDbCollapsed));
    EXPECT_EQ(devs.m_oCtrGroups.size(), 2u);

    // The tree is emptied while the database is still open and the globals still point at this
    // document; the connection is closed next and the old pointers come back last.
    devs.Clear();
    doc.Db().Close();
    g_pDbDoc = pOldDoc;
    g_pDocDevices = pOldDevs;
}

} // namespace
