// Converter and port records: the choice of the current port, presence, controller counts, the port
// index, observers and the write-through of their setters.

#include "storage/DevDocTestUtil.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"

#include <vector>

namespace {

// Checks converter and port records in a document backed by a database file. Tests create records
// through m_pDevs, change them through their setters, then look at the record in memory, the
// change flags gathered by the document and the row read back with SQL. State moves upwards:
// controllers change the counts of their port and converter, and the current port gives the
// converter its activation, presence and connection state. UpdateCurrentPort is therefore called
// before checks that depend on that port. Triggers that abort an UPDATE are used to show that a
// refused write changes nothing in memory and that unchanged values cause no write.
class CvtInfo : public DevDocFixture
{
protected:
    // The start values matter to later tests: a fresh record has firmware version 0, key -1 and
    // lock state -1, and passing those same values to a setter must count as no change.
    TCvtInfo* NewCvt(TCvtModel AModel = TCvtModel::CvtModelQ814IP, int32_t ASn = 77)
    {
        return m_pDevs->NewCvtInfo(AModel, ASn, {}, {}, false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                   TCvtMode::CvtModeUndef, {TCvtScanDevice::csdNetController},
                                   TCtrScanMethod::ctrsmAuto);
    }
    // Ports join the converter's m_oPorts in the order of creation, which the checks by index and
    // the numbered display names rely on.
    TCvtPortInfo* NewPort(TCvtInfo* ACvt, TPortType AType, const char* AName)
    {
        return m_pDevs->NewPortInfo(AType, QString::fromLatin1(AName), -1, false, false, false, -1, ACvt);
    }
    // Reads from the stored row, not from the record. Several columns can be joined with || into
    // one value, but a single NULL among them makes the whole result NULL.
    QString Cvt(const char* sColumns, int64_t nId)
    {
        return Scalar(QStringLiteral("SELECT ") + QString::fromLatin1(sColumns) +
                      QStringLiteral(" FROM cvt WHERE cvt_id=") + QString::number(nId));
    }
};

// One row of the current-port table. An empty {} for an array means false for the three ports.
struct TCurrCase
{
    const char* sName;
    TCvtModel nModel;
    // per port (3 ports, the second is the default): activated, present, always present
    bool aActivated[3];
    bool aPresent[3];
    bool aAlways[3];
    int nExpected; // index of the current port
};

class CurrentPort : public CvtInfo, public ::testing::WithParamInterface<TCurrCase>
{
};

TEST_P(CurrentPort, IsChosenByModelDefaultActivationAndPresence)
{
    const TCurrCase& c = GetParam();
    // The undefined model goes with serial number -1, the other models with 5.
    TCvtInfo* pCvt = NewCvt(c.nModel, c.nModel == TCvtModel::CvtModelUndef ? -1 : 5);
    TCvtPortInfo* aPorts[3] = {NewPort(pCvt, TPortType::ptServer, "a:1"), NewPort(pCvt, TPortType::ptServer, "b:1"),
                               NewPort(pCvt, TPortType::ptServer, "c:1")};
    pCvt->SetDefaultPort(aPorts[1], false);
    for (int i = 0; i < 3; ++i) {
        aPorts[i]->SetActivated(c.aActivated[i]);
        aPorts[i]->SetState(TPortInfoState::pisPresentInit, true);
        aPorts[i]->SetState(TPortInfoState::pisPresent, c.aPresent[i]);
        aPorts[i]->SetAlwaysPresent(c.aAlways[i]);
    }
    // The choice is made after the three ports have their final state, so the order in which the
    // loop set them does not matter.
    pCvt->UpdateCurrentPort();
    EXPECT_EQ(pCvt->m_pCurrentPort, aPorts[c.nExpected]);
    // The converter answers with the state of its current port. In the undefined-model row ports 0
    // and 2 are activated, but port 1 is current, so the answer is false.
    EXPECT_EQ(pCvt->Activated(), c.aActivated[c.nExpected]);
    EXPECT_EQ(pCvt->AlwaysPresent(), c.aAlways[c.nExpected]);
}

// The rows give the order of preference: a default port that is activated or always present, then
// another activated port, then a present one, then the default as it is. In the fourth row port 0
// is present and port 2 activated, and port 2 wins. The last row shows that being always present
// does not lift a port above the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentPort,
    ::testing::Values(
        TCurrCase{"undefined model takes the default",
                  TCvtModel::CvtModelUndef,
                  {true, false, true},
                  {true, false, true},
                  {false, false, false},
                  1},
        TCurrCase{"activated default", TCvtModel::CvtModelQ814IP, {true, true, false}, {}, {}, 1},
        TCurrCase{
            "always present default", TCvtModel::CvtModelQ814IP, {true, false, false}, {}, {false, true, false}, 1},
        TCurrCase{"activated port beats a bare default",
                  TCvtModel::CvtModelQ814IP,
                  {false, false, true},
                  {true, false, false},
                  {},
                  2},
        TCurrCase{"present port beats a bare default", TCvtModel::CvtModelQ814IP, {}, {false, false, true}, {}, 2},
        TCurrCase{"bare default when nothing is up", TCvtModel::CvtModelQ814IP, {}, {}, {true, false, true}, 1}),
    [](const auto& info) {
        // gtest names may hold letters, digits and underscores, so spaces are replaced; the row
        // names must still differ afterwards. The cast is needed because isalnum is undefined for
        // negative char values.
        std::string s = info.param.sName;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    });

// With no default and no port activated or present, the list order decides.
TEST_F(CvtInfo, WithoutDefaultTheFirstDefinedPortIsCurrent)
{
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* a = NewPort(pCvt, TPortType::ptServer, "a:1");
    NewPort(pCvt, TPortType::ptServer, "b:1");
    pCvt->UpdateCurrentPort();
    EXPECT_EQ(pCvt->m_pCurrentPort, a);
}

TEST_F(CvtInfo, PresenceFollowsThePortsAndClearsConnectBookkeeping)
{
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* a = NewPort(pCvt, TPortType::ptServer, "a:1");
    TCvtPortInfo* b = NewPort(pCvt, TPortType::ptServer, "b:1");
    // Raised by hand so that the presence change below has something to clear.
    pCvt->SetAutoConnectOk(true);
    // No port has reported its presence yet, so there is nothing for the converter to take over.
    EXPECT_FALSE(pCvt->UpdatePresentFlag(false));
    // The port is now known to be absent. Going from unknown to absent counts as a change, so the
    // result is true although IsPresent stays false.
    EXPECT_TRUE(a->SetPresentFlag(true, false, true));
    EXPECT_TRUE(pCvt->HasState(TCvtInfoState::cvisPresentInit));
    EXPECT_FALSE(pCvt->IsPresent());
    EXPECT_FALSE(pCvt->AutoConnectOk());
    // A present port makes the converter present and also becomes its current port, without a call
    // to UpdateCurrentPort here.
    EXPECT_TRUE(b->SetPresentFlag(true, true, true));
    EXPECT_TRUE(pCvt->IsPresent());
    EXPECT_EQ(pCvt->m_pCurrentPort, b);
    EXPECT_FALSE(b->SetPresentFlag(true, true, true));
}

TEST_F(CvtInfo, ControllerCountsFollowTheControllers)
{
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* pPort = NewPort(pCvt, TPortType::ptServer, "a:1");
    TCtrInfo* a = AddCtr(pPort, 1);
    TCtrInfo* b = AddCtr(pPort, 2);
    EXPECT_EQ(pCvt->m_nCtrCount, 2);
    // Missing controllers are the total less those counted as present: 2 - 0 here, and 2 - 2
    // further down.
    EXPECT_EQ(pCvt->GetMissingCtrs(), 2);
    a->SetPresentFlag(true, true);
    EXPECT_EQ(pPort->m_nPresentCtrs, 1);
    EXPECT_EQ(pCvt->m_nPresentCtrs, 1);
    // A present controller that gains the always-present option leaves the count; one not present raises it.
    a->SetAlwaysPresent(true);
    // The setter is followed by this call, which lets the port and converter adjust their counts.
    // Controller a was already counted as present, so the count stays 1.
    pPort->CallCtrAlwaysPresentChanged(a);
    EXPECT_EQ(pCvt->m_nPresentCtrs, 1);
    b->SetAlwaysPresent(true);
    // Controller b is not present, but the always-present option makes it count as such: 1 becomes
    // 2.
    pPort->CallCtrAlwaysPresentChanged(b);
    EXPECT_EQ(pCvt->m_nPresentCtrs, 2);
    EXPECT_EQ(pCvt->GetMissingCtrs(), 0);
    b->SetActivateFlag(true);
    EXPECT_EQ(pPort->m_nConnectCtrs, 1);
    EXPECT_EQ(pCvt->m_nConnectCtrs, 1);
    // A full recount agrees with the running counts.
    pCvt->UpdateAutoParams(true);
    EXPECT_EQ(pCvt->m_nCtrCount, 2);
    EXPECT_EQ(pCvt->m_nPresentCtrs, 2);
    EXPECT_EQ(pCvt->m_nConnectCtrs, 1);
    // The argument is a list index, so this removes b, which was both counted as present and
    // activated. The three converter counts each drop by one.
    pPort->DeleteCtrInfo(1);
    EXPECT_EQ(pCvt->m_nCtrCount, 1);
    EXPECT_EQ(pCvt->m_nPresentCtrs, 1);
    EXPECT_EQ(pCvt->m_nConnectCtrs, 0);
}

TEST_F(CvtInfo, PortIndexOrdersByKindThenExactNameAndKeepsDuplicates)
{
    // These ports live on the stack and belong to no converter; the index merely points to them
    // and does not own them.
    TCvtPortInfo a, b, c, d, e;
    a.m_nPortType = TPortType::ptServer, a.m_sPortName = QStringLiteral("b");
    b.m_nPortType = TPortType::ptComPort, b.m_sPortName = QStringLiteral("z");
    c.m_nPortType = TPortType::ptServer, c.m_sPortName = QStringLiteral("B");
    d.m_nPortType = TPortType::ptServer, d.m_sPortName = QStringLiteral("b");
    e.m_nPortType = TPortType::ptServer, e.m_sPortName = QStringLiteral("a");
    TCvtPortToInfoMap m;
    for (TCvtPortInfo* p : {&a, &b, &c, &d, &e})
        m.AddPort(p);
    ASSERT_EQ(m.Count(), 5);
    // The kind is compared first, so the COM port comes first despite its name "z". The full order
    // is z, B, a, b, b.
    EXPECT_EQ(m[0], &b);
    EXPECT_EQ(m[1], &c); // "B" sorts before "a" code unit by code unit
    EXPECT_EQ(m[2], &e);
    TCvtPortInfo* pFound = nullptr;
    ASSERT_TRUE(m.TryGetPort(TPortType::ptServer, QStringLiteral("b"), pFound));
    // With equal entries, either one is a valid answer from TryGetPort; SearchPort below is
    // stricter about the index.
    EXPECT_TRUE(pFound == &a || pFound == &d);
    int nIdx = -1;
    EXPECT_TRUE(m.SearchPort(TPortType::ptServer, QStringLiteral("b"), nIdx));
    EXPECT_EQ(nIdx, 3); // the first of the equal entries
    EXPECT_FALSE(m.ContainsPort(TPortType::ptClient, QStringLiteral("b")));
    EXPECT_FALSE(m.SearchPort(TPortType::ptServer, QStringLiteral("c"), nIdx));
    // On a miss the index is the place where the entry would be inserted: "c" sorts after the five
    // entries, so 5. For the empty index it is 0.
    EXPECT_EQ(nIdx, 5);
    // The order among equal entries is not fixed, so the test first finds out where d stands.
    const int nIdxOfD = m[3] == &d ? 3 : 4;
    // Removal by pointer must take d itself and not its equal twin a. The remaining "b" is then at
    // index 3, and a further removal by name returns -1.
    EXPECT_EQ(m.RemovePortInfo(&d), nIdxOfD);
    EXPECT_EQ(m.RemovePort(TPortType::ptServer, QStringLiteral("b")), 3);
    EXPECT_EQ(m.RemovePort(TPortType::ptServer, QStringLiteral("b")), -1);
    TCvtPortToInfoMap empty;
    EXPECT_FALSE(empty.SearchPort(TPortType::ptServer, QStringLiteral("x"), nIdx));
    EXPECT_EQ(nIdx, 0);
}

// Notes the order of calls as 'c' for the converter and 'd' for the document, with copies of the
// flags seen in each converter call.
struct TCvtObserver
{
    std::vector<TCvtIUFlags> m_aCalls;
    std::vector<TPortIUFlags> m_aPortCalls;
    std::vector<char> m_aOrder;
    void OnCvt(TSimpleNotifier* ASender)
    {
        TCvtInfo* p = TCvtInfo::FromSender(ASender);
        ASSERT_NE(p, nullptr);
        // The flags have to be copied during the call, since they are cleared once delivered.
        m_aCalls.push_back(p->m_nU);
        m_aPortCalls.push_back(p->m_nPU);
        m_aOrder.push_back('c');
    }
    void OnDoc(TSimpleNotifier*) { m_aOrder.push_back('d'); }
};

TEST_F(CvtInfo, ObserversOfTheConverterComeBeforeTheDocumentsAndSeeCurrentPortFlags)
{
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* pPort = NewPort(pCvt, TPortType::ptServer, "a:1");
    pCvt->UpdateCurrentPort();
    // The port must be the current one, because the test expects its change to appear in the
    // converter's flags.
    ASSERT_EQ(pCvt->m_pCurrentPort, pPort);
    TCvtObserver obs;
    pCvt->AddNotifyHandler<&TCvtObserver::OnCvt>(&obs);
    m_pDoc->AddNotifyHandler<&TCvtObserver::OnDoc>(&obs);
    // Outside a converter bracket this notifies the document alone. The busy flag stays pending
    // and is delivered with the converter's next bracket.
    EXPECT_TRUE(pPort->SetBusy(QStringLiteral("other program")));
    EXPECT_TRUE(obs.m_aCalls.empty()); // a port has no bracket of its own
    {
        // The guard holds notifications back until it goes out of scope, so the two effective
        // setters and the pending port flag arrive in one call.
        TCvtUpdateGuard upd(*pCvt);
        EXPECT_TRUE(pCvt->SetCvtName(QStringLiteral("N")));
        EXPECT_FALSE(pCvt->SetCvtName(QStringLiteral("N")));
        EXPECT_TRUE(pCvt->SetDescription(QStringLiteral("D")));
    }
    ASSERT_EQ(obs.m_aCalls.size(), 1u);
    EXPECT_TRUE(obs.m_aCalls[0].ContainsAll(
        TCvtIUFlags{TCvtIUFlag::cviufName, TCvtIUFlag::cviufDescription, TCvtIUFlag::cviufCurrPortParam}));
    EXPECT_TRUE(obs.m_aPortCalls[0].Contains(TPortIUFlag::piufBusy));
    // Once delivered, the flags are gone: the next bracket reports only its own.
    {
        TCvtUpdateGuard upd(*pCvt);
        pCvt->SetCvtName(QStringLiteral("M"));
    }
    ASSERT_EQ(obs.m_aCalls.size(), 2u);
    EXPECT_TRUE((obs.m_aCalls[1] == TCvtIUFlags{TCvtIUFlag::cviufName}));
    EXPECT_TRUE(obs.m_aPortCalls[1].IsEmpty());
    // The first d comes from SetBusy. Each of the two guards then adds c followed by d.
    EXPECT_EQ(std::string(obs.m_aOrder.begin(), obs.m_aOrder.end()), "dcdcd");
    // The observer is a local object and the handlers hold its address, so both must be removed
    // before it goes out of scope.
    pCvt->RemoveNotifyHandler(&obs);
    m_pDoc->RemoveNotifyHandler(&obs);
}

TEST_F(CvtInfo, SettersWriteTheirColumnsAndWriteNothingWhenUnchanged)
{
    TCvtInfo* pCvt = NewCvt();
    const int64_t nId = pCvt->m_nDbRecId;
    EXPECT_TRUE(pCvt->SetProperties(QStringLiteral("Gate"), QStringLiteral("d"), true, true, TCvtFwType::cvtfwFire, 5,
                                    TCtrScanMethod::ctrsmPollAddrs, {TCvtScanDevice::csdELock}));
    // Joining the columns checks the whole row with one query; the last four values are firmware
    // type 2, key 5, scan devices 2 and scan method 2.
    EXPECT_EQ(Cvt("title || '|' || description || '|' || hidden || '|' || use_normal_mode || '|' || fw_type || '|' "
                  "|| auth_key || '|' || scan_devs || '|' || scan_method",
                  nId),
              QStringLiteral("Gate|d|1|1|2|5|2|2"));
    EXPECT_FALSE(pCvt->SetProperties(QStringLiteral("Gate"), QStringLiteral("d"), true, true, TCvtFwType::cvtfwFire, 5,
                                     TCtrScanMethod::ctrsmPollAddrs, {TCvtScanDevice::csdELock}));
    // Only a new key: the row is written and cviufXParam raised.
    m_pDoc->BeginUpdate();
    // Version, build date, mode and text repeat the stored values, so the key is the sole
    // difference. The surrounding BeginUpdate keeps the gathered flags readable until EndUpdate.
    EXPECT_TRUE(pCvt->SetDeviceInfo(0, 0, 9, TCvtMode::CvtModeUndef, QString()));
    EXPECT_TRUE(m_pDoc->ChangeInfo().m_nCvtInfo.Contains(TCvtIUFlag::cviufXParam));
    EXPECT_FALSE(m_pDoc->ChangeInfo().m_nCvtInfo.Contains(TCvtIUFlag::cviufFwInfo));
    m_pDoc->EndUpdate();
    EXPECT_EQ(Cvt("auth_key", nId), QStringLiteral("9"));
    EXPECT_TRUE(pCvt->SetFwVersionAndLockState(0x0102, 0));
    // The version is stored as a plain number: 0x0102 is 1 * 256 + 2 = 258.
    EXPECT_EQ(Cvt("fw_version || '|' || lock_state", nId), QStringLiteral("258|0"));
    EXPECT_TRUE(pCvt->SetRestoreConnectFlag(true));
    EXPECT_TRUE(pCvt->SetAutoConnectFlag(true));
    EXPECT_EQ(Cvt("restore_connect || auto_connect", nId), QStringLiteral("11"));
    // Switching auto-connect on clears the ok state; switching it off leaves it.
    pCvt->SetAutoConnectOk(true);
    EXPECT_TRUE(pCvt->SetAutoConnectFlag(false));
    EXPECT_TRUE(pCvt->AutoConnectOk());
    EXPECT_TRUE(pCvt->SetAutoConnectFlag(true));
    EXPECT_FALSE(pCvt->AutoConnectOk());
}

TEST_F(CvtInfo, AFailedWriteLeavesTheConverterAsItWas)
{
    TCvtInfo* pCvt = NewCvt();
    {
        // A trigger is part of the database schema, so one created over this second connection
        // also applies to the document's own writes to the same file.
        TTestDb db;
        db.SetFileName(m_sFile);
        db.Open();
        db.ExecSql(QStringLiteral("CREATE TRIGGER no_title BEFORE UPDATE OF title ON cvt BEGIN SELECT RAISE(ABORT, "
                                  "'refused'); END"));
        db.Close();
    }
    EXPECT_THROW(pCvt->SetProperties(QStringLiteral("X"), {}, false, false, TCvtFwType::cvtfwFire, -1,
                                     TCtrScanMethod::ctrsmAuto, {TCvtScanDevice::csdNetController}),
                 EDbError);
    // Name and type keep their old values because the setter changes memory after the write has
    // succeeded.
    EXPECT_EQ(pCvt->m_sName, QString());
    EXPECT_EQ(pCvt->m_nFwType, TCvtFwType::cvtfwUnknown);
    // An update bracket left open by the exception would hold back later notifications, so the
    // count must be back at 0.
    EXPECT_EQ(m_pDoc->UpdateCount(), 0);
}

TEST_F(CvtInfo, ARefusedFirmwareOrConnectDateWriteLeavesMemoryAsItWas)
{
    TAppSettings settings(false);
    // The global pointer is redirected to a local object, so the old value has to be put back
    // before the test ends.
    TAppSettings* pOld = g_pAppSettings;
    g_pAppSettings = &settings;
    // With this option on, connecting writes connect_date and so runs into the second trigger.
    settings.m_fSaveConnectDate = true;
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* pPort = NewPort(pCvt, TPortType::ptServer, "a:1");
    pCvt->UpdateCurrentPort();
    {
        TTestDb db;
        db.SetFileName(m_sFile);
        db.Open();
        db.ExecSql(QStringLiteral("CREATE TRIGGER no_fw BEFORE UPDATE OF fw_version ON cvt BEGIN SELECT RAISE(ABORT, "
                                  "'refused'); END"));
        db.ExecSql(QStringLiteral("CREATE TRIGGER no_date BEFORE UPDATE OF connect_date ON port BEGIN SELECT "
                                  "RAISE(ABORT, 'refused'); END"));
        db.Close();
    }
    // These three setters all write fw_version, so the first trigger refuses each of them, and the
    // other values in the same call must not get through either.
    EXPECT_THROW(pCvt->SetDeviceInfo(0x0203, 5, 9, TCvtMode::CvtModeUndef, QStringLiteral("info")), EDbError);
    EXPECT_THROW(pCvt->SetFwVersion(0x0203), EDbError);
    EXPECT_THROW(pCvt->SetFwVersionAndLockState(0x0203, 1), EDbError);
    EXPECT_EQ(pCvt->m_nFwVersion, 0u);
    EXPECT_EQ(pCvt->m_dtFwBuild, 0);
    EXPECT_EQ(pCvt->m_nAuthKey, -1);
    EXPECT_EQ(pCvt->m_nLock, -1);
    EXPECT_EQ(pCvt->m_sInfoLines, QString());
    EXPECT_THROW(pPort->SetConnectionStatus(TConnectionStatus::csConnected), EDbError);
    EXPECT_THROW(pPort->SetConnectDate(7), EDbError);
    EXPECT_NE(pPort->m_nConnectStatus, TConnectionStatus::csConnected);
    EXPECT_EQ(pPort->m_dtConnectDate, 0);
    // The converter takes its date from the port, so a refused port write must not leave a stamp
    // here.
    EXPECT_EQ(pCvt->m_dtConnectDate, 0);
    EXPECT_EQ(m_pDoc->UpdateCount(), 0);
    // Without kept dates nothing is written and the port connects.
    settings.m_fSaveConnectDate = false;
    EXPECT_TRUE(pPort->SetConnectionStatus(TConnectionStatus::csConnected));
    // The date is kept in memory even when it is not stored.
    EXPECT_NE(pPort->m_dtConnectDate, 0);
    g_pAppSettings = pOld;
}

TEST_F(CvtInfo, UnchangedValuesTouchNeitherTheDatabaseNorTheFlags)
{
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* pPort = NewPort(pCvt, TPortType::ptServer, "a:1");
    TCvtPortInfo* pOther = NewPort(pCvt, TPortType::ptServer, "b:1");
    // These three calls store values other than the defaults, so the repeats below are compared
    // with changed values as well as with fresh ones.
    ASSERT_TRUE(pCvt->SetDefaultPort(pOther, true));
    ASSERT_TRUE(pCvt->SetScanParams({TCvtScanDevice::csdELock}, TCtrScanMethod::ctrsmFast));
    ASSERT_TRUE(pPort->SetSpeedAndAlwaysPresentFlag(9600, true));
    // One figure per port: the first is not the default, the second is.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(is_default) FROM port")), QStringLiteral("0,1"));
    {
        // From here on any write to these tables fails.
        TTestDb db;
        db.SetFileName(m_sFile);
        db.Open();
        // Without a column list the trigger fires on an update of any column, so even a write of
        // identical values would raise an error.
        for (const char* sTable : {"cvt", "port"})
            db.ExecSql(QStringLiteral("CREATE TRIGGER no_%1 BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, 'written'); "
                                      "END")
                           .arg(QString::fromLatin1(sTable)));
        db.Close();
    }
    // The open bracket keeps the change flags from being delivered and cleared, so they can be
    // checked for emptiness after the calls.
    m_pDoc->BeginUpdate();
    EXPECT_FALSE(pCvt->SetDefaultPort(pOther, true));
    EXPECT_FALSE(pCvt->SetScanParams({TCvtScanDevice::csdELock}, TCtrScanMethod::ctrsmFast));
    EXPECT_FALSE(pCvt->SetCvtName(QString()));
    EXPECT_FALSE(pCvt->SetRestoreConnectFlag(false));
    EXPECT_FALSE(pCvt->SetAutoConnectFlag(false));
    // Repeats the start values given by NewCvt; if those change, this call has to change with
    // them.
    EXPECT_FALSE(pCvt->SetDeviceInfo(0, 0, -1, TCvtMode::CvtModeUndef, QString()));
    EXPECT_FALSE(pCvt->SetFwVersionAndLockState(0, -1));
    EXPECT_FALSE(pPort->SetSpeedAndAlwaysPresentFlag(9600, true));
    EXPECT_FALSE(pPort->SetSpeedAndAuthKey(9600, -1));
    EXPECT_FALSE(pPort->SetRestoreConnectFlag(false));
    EXPECT_FALSE(pPort->SetConnectDate(0));
    EXPECT_TRUE(m_pDoc->ChangeInfo().m_nCvtInfo.IsEmpty());
    EXPECT_TRUE(m_pDoc->ChangeInfo().m_nPortInfo.IsEmpty());
    m_pDoc->EndUpdate();
    // A refused write of a new default port leaves the old one in memory and in the file.
    EXPECT_THROW(pCvt->SetDefaultPort(pPort, true), EDbError);
    // Moving the default touches two ports, so both the pointer and the two stored rows are
    // checked after the failure.
    EXPECT_EQ(pCvt->m_pDefaultPort, pOther);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT group_concat(is_default) FROM port")), QStringLiteral("0,1"));
}

TEST_F(CvtInfo, ConnectingStampsPortAndConverterAndStoresTheDateOnlyWhenConfigured)
{
    TAppSettings settings(false);
    TAppSettings* pOld = g_pAppSettings;
    g_pAppSettings = &settings;
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* pPort = NewPort(pCvt, TPortType::ptServer, "a:1");
    pCvt->UpdateCurrentPort();
    settings.m_fSaveConnectDate = false;
    // Taken before connecting as a lower bound, since the exact time of the stamp cannot be known.
    const TDateTime dtBefore = Now();
    EXPECT_TRUE(pPort->SetConnectionStatus(TConnectionStatus::csConnected));
    EXPECT_GE(pPort->m_dtConnectDate, dtBefore);
    // Port and converter must hold the very same stamp, not two separate readings of the clock.
    EXPECT_EQ(pCvt->m_dtConnectDate, pPort->m_dtConnectDate);
    EXPECT_EQ(pCvt->m_nConnectStatus, TConnectionStatus::csConnected);
    const QString sQuery =
        QStringLiteral("SELECT connect_date FROM port WHERE port_id=") + QString::number(pPort->m_nDbRecId);
    // The option is off, so the row keeps its 0 while the record in memory already has the date.
    EXPECT_EQ(Scalar(sQuery), QStringLiteral("0"));
    settings.m_fSaveConnectDate = true;
    // Disconnecting first makes the second connect a real change of state, now with storing
    // switched on.
    EXPECT_TRUE(pPort->SetConnectionStatus(TConnectionStatus::csDisconnected));
    EXPECT_TRUE(pPort->SetConnectionStatus(TConnectionStatus::csConnected));
    EXPECT_NE(Scalar(sQuery), QStringLiteral("0"));
    // Deactivating a connected port disconnects it.
    pPort->SetActivated(true);
    // The port was marked as activated just before, so this call has something to switch off.
    EXPECT_TRUE(pPort->SetActivateFlag(false, true));
    EXPECT_EQ(pPort->m_nConnectStatus, TConnectionStatus::csDisconnected);
    g_pAppSettings = pOld;
}

TEST_F(CvtInfo, BulkStateChangeVisitsPortsAndControllersOnlyWhenAsked)
{
    TCvtInfo* pCvt = NewCvt();
    TCvtPortInfo* pPort = NewPort(pCvt, TPortType::ptServer, "a:1");
    TCtrInfo* pCtrI = AddCtr(pPort, 3);
    pPort->SetState(TPortInfoState::pisMarked, true);
    // The empty sets stand for levels to leave alone: the port was marked before the call and is
    // still marked after it.
    ModifyCvtListStates(m_pDevs->m_oCvts, {TCvtInfoState::cvisMarked}, {}, {}, {}, {}, {});
    EXPECT_TRUE(pCvt->HasState(TCvtInfoState::cvisMarked));
    EXPECT_TRUE(pPort->HasState(TPortInfoState::pisMarked));
    // The sets come in pairs of states to set and to clear, for converters, ports and controllers
    // in turn. Here the converter and port lose their mark while the controller gains one.
    ModifyCvtListStates(m_pDevs->m_oCvts, {}, {TCvtInfoState::cvisMarked}, {}, {TPortInfoState::pisMarked},
                        {TCtrIStateFlag::ctrisMarked}, {});
    EXPECT_FALSE(pCvt->HasState(TCvtInfoState::cvisMarked));
    EXPECT_FALSE(pPort->HasState(TPortInfoState::pisMarked));
    EXPECT_TRUE(pCtrI->HasState(TCtrIStateFlag::ctrisMarked));
}

TEST_F(CvtInfo, DisplayNames)
{
    TCvtInfo* pUnk = m_pDevs->GetUnknownCvtInfo(true);
    EXPECT_EQ(pUnk->GetDisplayName(), QStringLiteral("Unknown converter"));
    EXPECT_EQ(pUnk->GetModelName(), QString());
    TCvtPortInfo* pPh = m_pDevs->GetUnknownPortInfo(true);
    EXPECT_EQ(pPh->GetDisplayName(), QStringLiteral("Unknown port"));
    TCvtInfo* pCvt = NewCvt(TCvtModel::CvtModelQ814, -1);
    // Without a serial number, a name or a port, the model name is what remains to show.
    EXPECT_EQ(pCvt->GetDisplayName(), pCvt->GetModelName());
    TCvtPortInfo* pPort = NewPort(pCvt, TPortType::ptServer, "h:1");
    NewPort(pCvt, TPortType::ptServer, "h:2");
    pCvt->UpdateCurrentPort();
    // Once there is a current port, its name is appended to the model name. A name given by
    // SetCvtName, as below, replaces both.
    EXPECT_EQ(pCvt->GetDisplayName(), pCvt->GetModelName() + QStringLiteral(" h:1"));
    // A port shows its position in the converter's list, counted from 1, and not its own name h:1.
    EXPECT_EQ(pPort->GetDisplayName(), QStringLiteral("Port #1"));
    EXPECT_EQ(pCvt->m_oPorts[1]->GetDisplayName(), QStringLiteral("Port #2"));
    pCvt->SetCvtName(QStringLiteral("Mine"));
    EXPECT_EQ(pCvt->GetDisplayName(), QStringLiteral("Mine"));
    pCvt->m_nCvtMode = TCvtMode::CvtModeAccept;
    EXPECT_EQ(pCvt->GetCvtModeName(), QStringLiteral("Accept"));
    // Tells whether a device-table column depends on the given change flags: a new controller
    // count affects the missing-controllers column but not the IP column.
    EXPECT_TRUE(TCvtInfo::IsDevColumnChanged(TDevColumnId::dciMissingCtrs, {TCvtIUFlag::cviufCtrCount}));
    EXPECT_FALSE(TCvtInfo::IsDevColumnChanged(TDevColumnId::dciIP, {TCvtIUFlag::cviufCtrCount}));
    EXPECT_TRUE(TCvtPortInfo::IsDevColumnChanged(TDevColumnId::dciIP, {TPortIUFlag::piufRemoteIP}));
    // The port name does not feed the name column, which agrees with the display name being built
    // from the port's position.
    EXPECT_FALSE(TCvtPortInfo::IsDevColumnChanged(TDevColumnId::dciName, {TPortIUFlag::piufName}));
}

} // namespace
