// Converter and port rows: tables cvt and port, and the loader of the device tree.

#include "model/uDbDevRows.h"

#include "database/uDb.h"
#include "database/uDbAccess.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesPortNames.h"

namespace TDbDevRows {
namespace {
// Table names handed to the general TDb calls that set a collapse flag or delete records.
const QString CvtTag = QStringLiteral("cvt");
const QString PortTag = QStringLiteral("port");

void SetBit(TCvtInfo& ACvt, TCvtInfoState AFlag, bool AValue)
{
    ACvt.SetState(AFlag, AValue);
}

// Fills a converter from the current row of "SELECT * FROM cvt" (columns by name).
void FillCvt(const TDbQuery& q, TCvtInfo& ACvt, bool ALoadCollapse)
{
    ACvt.m_nDbRecId = q.AsInt64(q.FieldIndex(QStringLiteral("cvt_id")));
    ACvt.m_sName = q.AsString(q.FieldIndex(QStringLiteral("title")));
    ACvt.m_sDescription = q.AsString(q.FieldIndex(QStringLiteral("description")));
    ACvt.m_nAuthKey = q.AsInt64(q.FieldIndex(QStringLiteral("auth_key")));
    ACvt.m_nFwVersion = static_cast<uint32_t>(q.AsInt64(q.FieldIndex(QStringLiteral("fw_version"))));
    ACvt.m_dtFwBuild = TDb::GetFieldDateTime(q, q.FieldIndex(QStringLiteral("fw_build")));
    // The numeric codes here and below are range-checked before the cast; a value outside leaves
    // the default of the new converter. The lock state is the one that admits a negative value, -1
    // to 1.
    const int64_t nFwType = q.AsInt64(q.FieldIndex(QStringLiteral("fw_type")));
    if (nFwType >= 0 && nFwType <= 2)
        ACvt.m_nFwType = static_cast<TCvtFwType>(nFwType);
    const int64_t nLock = q.AsInt64(q.FieldIndex(QStringLiteral("lock_state")));
    if (nLock >= -1 && nLock <= 1)
        ACvt.m_nLock = static_cast<int8_t>(nLock);
    const int64_t nMode = q.AsInt64(q.FieldIndex(QStringLiteral("cvt_mode")));
    if (nMode >= 0 && nMode <= 4)
        ACvt.m_nCvtMode = static_cast<TCvtMode>(nMode);
    ACvt.m_sInfoLines = q.AsString(q.FieldIndex(QStringLiteral("info_lines")));
    ACvt.SetRestoreConnect(q.AsBoolean(q.FieldIndex(QStringLiteral("restore_connect"))));
    ACvt.SetAutoConnect(q.AsBoolean(q.FieldIndex(QStringLiteral("auto_connect"))));
    if (ALoadCollapse) {
        // One stored value feeds both flags, so they agree right after loading. Without
        // ALoadCollapse neither is touched.
        const bool fCollapsed = q.AsBoolean(q.FieldIndex(QStringLiteral("collapsed")));
        SetBit(ACvt, TCvtInfoState::cvisDevCollapsed, fCollapsed);
        SetBit(ACvt, TCvtInfoState::cvisDbDevCollapsed, fCollapsed);
    }
    ACvt.SetHidden(q.AsBoolean(q.FieldIndex(QStringLiteral("hidden"))));
    ACvt.SetUseNormalMode(q.AsBoolean(q.FieldIndex(QStringLiteral("use_normal_mode"))));
    ACvt.m_nCtrsScanTypes =
        IntToCtrScanTypes(static_cast<uint32_t>(q.AsInt64(q.FieldIndex(QStringLiteral("scan_devs")))));
    const int64_t nMethod = q.AsInt64(q.FieldIndex(QStringLiteral("scan_method")));
    if (nMethod >= 0 && nMethod <= 2)
        ACvt.m_nCtrScanMethod = static_cast<TCtrScanMethod>(nMethod);
    ACvt.SetState(TCvtInfoState::cvisNewFwVersion, true);
}

// Takes the ports of a converter that could not be loaded whole out of the port map again.
void ForgetPorts(TCvtInfo& ACvt, TCvtPortToInfoMap& VPortMap)
{
    // The map holds plain pointers to ports the converter owns, so this has to run while the
    // converter is still alive; otherwise the map would keep pointers to freed ports.
    for (const auto& p : ACvt.m_oPorts)
        VPortMap.RemovePortInfo(p.get());
}

// Reads the ports of one converter, whose record id must already be set, and enters each in the
// converter's list and the shared port map. On an error the ports added so far remain in both, and
// GetDevices takes them out of the map.
void LoadPorts(TDbQuery& q, TCvtInfo& ACvt, const QString& AComputerName, bool ALoadConnectDates, bool ALoadCollapse,
               TCvtPortToInfoMap& VPortMap)
{
    q.OpenWith(
           QStringLiteral("SELECT port_id, port_type, port_name, speed, always_present, collapsed, "
                          "restore_connect, auto_connect, connect_date, auth_key, pc_name, is_default FROM "
                          "port WHERE cvt_id=:p0"),
           {ACvt.m_nDbRecId});
    // Closes the query on every way out, exceptions included, because the same query object is
    // reopened for the next converter.
    struct TClose
    {
        TDbQuery& q;
        ~TClose() { q.Close(); }
    } closeQuery{q};
    TCvtPortInfo* pFlaggedDefault = nullptr;
    while (!q.Eof()) {
        const int64_t nType = q.AsInt64(1);
        if (nType < 0 || nType > 5) {
            // Each skipping branch has to advance by itself, as continue passes over the Next at
            // the end of the loop and would repeat this row forever.
            q.Next();
            continue;
        }
        const TPortType nPortType = static_cast<TPortType>(nType);
        // A port of undefined type gets an empty name whatever the row holds, and the duplicate
        // test below uses that empty name.
        const QString sName = nPortType == TPortType::ptPortUndef ? QString() : q.AsString(2);
        // Serial ports are stored per computer.
        if ((nPortType == TPortType::ptComPort && q.AsString(10) != AComputerName) ||
            VPortMap.ContainsPort(nPortType, sName)) {
            // Skips serial ports stored for another computer and ports already in the map. The map
            // spans all converters, so a port listed under two of them stays with the one read
            // first.
            q.Next();
            continue;
        }
        auto pNew = std::make_unique<TCvtPortInfo>(&ACvt);
        TCvtPortInfo* pPort = pNew.get();
        pPort->m_nDbRecId = q.AsInt64(0);
        pPort->m_nPortType = nPortType;
        pPort->m_sPortName = sName;
        pPort->m_nSpeed = q.AsInteger(3);
        pPort->SetAlwaysPresent(q.AsBoolean(4));
        if (ALoadCollapse) {
            pPort->SetState(TPortInfoState::pisDevCollapsed, q.AsBoolean(5));
            pPort->SetState(TPortInfoState::pisDbDevCollapsed, q.AsBoolean(5));
        }
        pPort->SetRestoreConnect(q.AsBoolean(6));
        pPort->SetAutoConnect(q.AsBoolean(7));
        if (ALoadConnectDates)
            pPort->m_dtConnectDate = TDb::GetFieldDateTime(q, 8);
        pPort->m_nAuthKey = q.AsInt64(9);
        const bool fDefault = q.AsBoolean(11);
        // Entered once type and name are set, since the map looks ports up by these two. The list
        // then takes ownership, and the object keeps its address when the unique_ptr moves.
        VPortMap.AddPort(pPort);
        ACvt.m_oPorts.push_back(std::move(pNew));
        // The default port is chosen in steps: a flagged port wins, otherwise the first one
        // without a name, otherwise GetDevices takes the last port. If several rows are flagged,
        // the last one read counts.
        if (sName.isEmpty() && !ACvt.m_pDefaultPort)
            ACvt.m_pDefaultPort = pPort;
        if (fDefault)
            pFlaggedDefault = pPort;
        q.Next();
    }
    if (pFlaggedDefault)
        ACvt.m_pDefaultPort = pFlaggedDefault;
}
} // namespace

// Rebuilds the device tree from the top: each converter is filled, its ports are loaded, and then
// it joins the list. Controllers come last, through the callback, once the converter rows have
// been read to the end.
void GetDevices(TDb& ADb, const QString& AComputerName, bool ALoadConnectDates, bool ALoadCollapse, TCvtOwnList& VCvts,
                TCvtIdToObjMap& VCvtMap, TCvtPortToInfoMap& VPortMap, const TLoadPortCtrsProc& ALoadCtrs)
{
    // The two maps point at objects owned by this list, so all three are emptied together before
    // the new tree is built.
    VCvts.clear();
    VCvtMap.clear();
    VPortMap.Clear();
    // Ports need a query of their own because the converter query stays open, positioned on the
    // current row, while they are read.
    std::unique_ptr<TDbQuery> pQuery = TDbPlumbing::Query(ADb);
    {
        TDbQuery& q = TDbPlumbing::Open(ADb, QStringLiteral("SELECT * FROM cvt"));
        struct TClose
        {
            TDbQuery& q;
            ~TClose() { q.Close(); }
        } closeQuery{q};
        const int nModelField = q.FieldIndex(QStringLiteral("model"));
        const int nSnField = q.FieldIndex(QStringLiteral("sn"));
        while (!q.Eof()) {
            const int64_t nModel = q.AsInt64(nModelField);
            if (nModel < 0 || nModel > 15) {
                q.Next();
                continue;
            }
            const TCvtModel nCvtModel = static_cast<TCvtModel>(nModel);
            // Model 0 has no serial number of its own and is given -1, whatever the row holds.
            const int32_t nSn = nModel == 0 ? -1 : q.AsInteger(nSnField);
            // A known model without a serial number gets id 0, which stands for no identity. Such
            // converters skip the duplicate test and stay out of the map, so several can be loaded
            // side by side. Model 5 with serial number -1 gives 0; with serial number 120 it gets
            // its id from MakeCvtId.
            const uint64_t nId = (nModel != 0 && nSn == -1) ? 0 : MakeCvtId(nCvtModel, nSn);
            if (nId != 0 && VCvtMap.contains(nId)) {
                q.Next();
                continue;
            }
            auto pNew = std::make_unique<TCvtInfo>();
            pNew->m_nModel = nCvtModel;
            pNew->m_nSn = nSn;
            // If reading fails, the ports already in the map are removed before pNew is destroyed
            // with them. Converters finished earlier remain in the caller's containers.
            try {
                FillCvt(q, *pNew, ALoadCollapse);
                LoadPorts(*pQuery, *pNew, AComputerName, ALoadConnectDates, ALoadCollapse, VPortMap);
            } catch (...) {
                ForgetPorts(*pNew, VPortMap);
                throw;
            }
            // Last step of the default choice: neither a flag nor an unnamed port decided it. A
            // converter without ports keeps a null default.
            if (!pNew->m_pDefaultPort && !pNew->m_oPorts.empty())
                pNew->m_pDefaultPort = pNew->m_oPorts.back().get();
            if (nId != 0)
                VCvtMap.insert(nId, pNew.get());
            VCvts.push_back(std::move(pNew));
            q.Next();
        }
    }
    // Runs after the block above has closed the converter query. Ports are visited in the order of
    // the port map, and an empty callback leaves the tree without controllers.
    if (ALoadCtrs)
        for (int i = 0; i < VPortMap.Count(); ++i)
            ALoadCtrs(ADb, *VPortMap[i]);
}

// ---- converters ----

void AddCvt(TDb& ADb, TCvtInfo& ACvt)
{
    // Stores the converter row alone; its ports are added separately with AddPort, which needs the
    // id set here. Firmware type, info lines and the hidden, collapsed and auto-connect flags are
    // not in the statement and start with the column defaults.
    ACvt.m_nDbRecId = TDbPlumbing::Insert(
        ADb,
        QStringLiteral("INSERT INTO cvt(model, sn, title, description, auth_key, fw_version, fw_build, lock_state, "
                       "cvt_mode, restore_connect, use_normal_mode, scan_devs, scan_method) VALUES(:p0, :p1, :p2, "
                       ":p3, :p4, :p5, :p6, :p7, :p8, :p9, :p10, :p11, :p12)"),
        {ACvt.m_nModel, ACvt.m_nSn, ACvt.m_sName, ACvt.m_sDescription, ACvt.m_nAuthKey, ACvt.m_nFwVersion,
         TDb::DateTimeValue(ACvt.m_dtFwBuild), ACvt.m_nLock, ACvt.m_nCvtMode, ACvt.RestoreConnect(),
         ACvt.UseNormalMode(), CtrScanTypesToInt(ACvt.m_nCtrsScanTypes), ACvt.m_nCtrScanMethod});
}

// Replaces all six columns at once, so the caller has to pass the current value for anything that
// did not change. The title and the other user settings are not touched.
void SetCvtDeviceInfo(TDb& ADb, int64_t AId, uint32_t AFwVersion, TDateTime AFwBuild, TCvtFwType AFwType,
                      int64_t AAuthKey, TCvtMode AMode, const QString& AInfoLines)
{
    TDbPlumbing::Exec(ADb,
                      QStringLiteral("UPDATE cvt SET fw_version=:p1, fw_build=:p2, fw_type=:p3, auth_key=:p4, "
                                     "cvt_mode=:p5, info_lines=:p6 WHERE cvt_id=:p7"),
                      {AFwVersion, TDb::DateTimeValue(AFwBuild), AFwType, AAuthKey, AMode, AInfoLines, AId});
}

// Writes the complete set of properties, including firmware type and authorization key, which
// SetCvtDeviceInfo also writes; whichever call comes later decides those two.
void SetCvtProperties(TDb& ADb, int64_t AId, const QString& AName, const QString& AComment, bool AHidden,
                      bool AUseNormalMode, TCvtFwType AFwType, int64_t AAuthKey, TCtrScanMethod AScanMethod,
                      TCvtScanDevices ADevs)
{
    TDbPlumbing::Exec(
        ADb,
        QStringLiteral("UPDATE cvt SET title=:p1, description=:p2, hidden=:p3, use_normal_mode=:p4, "
                       "fw_type=:p5, auth_key=:p6, scan_devs=:p7, scan_method=:p8 WHERE cvt_id=:p9"),
        {AName, AComment, AHidden, AUseNormalMode, AFwType, AAuthKey, CtrScanTypesToInt(ADevs), AScanMethod, AId});
}

void SetCvtFwType(TDb& ADb, int64_t AId, TCvtFwType AType)
{
    // The statement names the id first.
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE cvt SET fw_type=:p1 WHERE cvt_id=:p0"), {AType, AId});
}

void SetCvtFwVersionAndLockState(TDb& ADb, int64_t AId, uint32_t AFwVersion, TDateTime AFwBuild, TCvtFwType AFwType,
                                 int8_t ALockState)
{
    TDbPlumbing::Exec(ADb,
                      QStringLiteral("UPDATE cvt SET fw_version=:p1, fw_build=:p2, fw_type=:p3, lock_state=:p4 WHERE "
                                     "cvt_id=:p5"),
                      {AFwVersion, TDb::DateTimeValue(AFwBuild), AFwType, ALockState, AId});
}

void SetCvtCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed)
{
    ADb.SetCollapsed(CvtTag, AId, ACollapsed);
}

// Changes the ports of one converter; the flag in the converter's own row stays as it is.
void SetAllCvtPortsCollapseFlag(TDb& ADb, int64_t ACvtId, bool ACollapsed)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET collapsed=:p1 WHERE cvt_id=:p2"), {ACollapsed, ACvtId});
}

// There is no WHERE clause, so every converter row takes the value.
void SetAllCvtsCollapseFlag(TDb& ADb, bool ACollapsed)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE cvt SET collapsed=:p1"), {ACollapsed});
}

void SetCvtScanParams(TDb& ADb, int64_t AId, TCvtScanDevices ADevs, TCtrScanMethod AMethod)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE cvt SET scan_devs=:p1, scan_method=:p2 WHERE cvt_id=:p3"),
                      {CtrScanTypesToInt(ADevs), AMethod, AId});
}

void SetCvtRestoreConnectFlag(TDb& ADb, int64_t AId, bool AValue)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE cvt SET restore_connect=:p1 WHERE cvt_id=:p2"), {AValue, AId});
}

void SetCvtAutoConnectFlag(TDb& ADb, int64_t AId, bool AValue)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE cvt SET auto_connect=:p1 WHERE cvt_id=:p2"), {AValue, AId});
}

void RemoveCvt(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(CvtTag, AId);
}

// ---- ports ----

void AddPort(TDb& ADb, TCvtPortInfo& APort, bool ASaveConnectDate, const QString& AComputerName)
{
    // The link is the converter's record id, so a new converter has to go through AddCvt first. A
    // port without a converter is stored with 0.
    const int64_t nCvtId = APort.m_pCvtInfo ? APort.m_pCvtInfo->m_nDbRecId : 0;
    // The computer name is kept for serial ports alone, because LoadPorts compares it for that
    // type and accepts the others on any computer.
    const QString sPcName = APort.m_nPortType == TPortType::ptComPort ? AComputerName : QString();
    // Being the default is not a property of the port but follows from the converter's pointer, so
    // that pointer must be set before the port is added.
    const bool fDefault = APort.m_pCvtInfo && APort.m_pCvtInfo->m_pDefaultPort == &APort;
    // Without a date to save, connect_date is left out of the statement and takes the column
    // default.
    if (ASaveConnectDate)
        APort.m_nDbRecId = TDbPlumbing::Insert(
            ADb,
            QStringLiteral("INSERT INTO port(port_type, port_name, speed, always_present, restore_connect, cvt_id, "
                           "auth_key, pc_name, is_default, connect_date) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, "
                           ":p7, :p8, :p9)"),
            {APort.m_nPortType, APort.m_sPortName, APort.m_nSpeed, APort.AlwaysPresent(), APort.RestoreConnect(),
             nCvtId, APort.m_nAuthKey, sPcName, fDefault, TDb::DateTimeValue(APort.m_dtConnectDate)});
    else
        APort.m_nDbRecId = TDbPlumbing::Insert(
            ADb,
            QStringLiteral("INSERT INTO port(port_type, port_name, speed, always_present, restore_connect, cvt_id, "
                           "auth_key, pc_name, is_default) VALUES(:p0, :p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8)"),
            {APort.m_nPortType, APort.m_sPortName, APort.m_nSpeed, APort.AlwaysPresent(), APort.RestoreConnect(),
             nCvtId, APort.m_nAuthKey, sPcName, fDefault});
}

// Touches this one row and does not clear the flag on the converter's other ports. When the
// default changes, the old port needs a call with false, or LoadPorts will find two flagged rows
// and take the later one.
void SetPortDefaultFlag(TDb& ADb, int64_t AId, bool AValue)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET is_default=:p1 WHERE port_id=:p2"), {AValue, AId});
}

void SetPortSpeedAndAlwaysPresentFlag(TDb& ADb, int64_t AId, int32_t ASpeed, bool AAlwaysPresent)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET speed=:p1, always_present=:p2 WHERE port_id=:p3"),
                      {ASpeed, AAlwaysPresent, AId});
}

void SetPortSpeedAndAuthKey(TDb& ADb, int64_t AId, int32_t ASpeed, int64_t AAuthKey)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET speed=:p1, auth_key=:p2 WHERE port_id=:p3"),
                      {ASpeed, AAuthKey, AId});
}

void SetPortConnectDate(TDb& ADb, int64_t AId, TDateTime ADate)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET connect_date=:p1 WHERE port_id=:p2"),
                      {TDb::DateTimeValue(ADate), AId});
}

void SetPortRestoreConnectFlag(TDb& ADb, int64_t AId, bool AValue)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET restore_connect=:p1 WHERE port_id=:p2"), {AValue, AId});
}

void SetPortAutoConnectFlag(TDb& ADb, int64_t AId, bool AValue)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET auto_connect=:p1 WHERE port_id=:p2"), {AValue, AId});
}

// Controllers refer to the port by its id, so they follow it to the new converter without a change
// of their own. The default flag moves along with the row unchanged.
void SetPortCvt(TDb& ADb, int64_t APortId, int64_t ACvtId)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET cvt_id=:p1 WHERE port_id=:p2"), {ACvtId, APortId});
}

void SetPortCollapseFlag(TDb& ADb, int64_t AId, bool ACollapsed)
{
    ADb.SetCollapsed(PortTag, AId, ACollapsed);
}

// Applies to the ports of all converters, unlike SetAllCvtPortsCollapseFlag.
void SetAllPortsCollapseFlag(TDb& ADb, bool ACollapsed)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE port SET collapsed=:p1"), {ACollapsed});
}

void RemovePort(TDb& ADb, int64_t AId)
{
    ADb.DeleteRecord(PortTag, AId);
}

// Hands every controller of the old port to the new one in a single statement. Both port rows
// stay, so an old port that is no longer wanted has to be removed afterwards.
void MoveCtrs(TDb& ADb, int64_t AOldPortId, int64_t ANewPortId)
{
    TDbPlumbing::Exec(ADb, QStringLiteral("UPDATE ctr SET port_id=:p1 WHERE port_id=:p2"), {ANewPortId, AOldPortId});
}

void ClearDevices(TDb& ADb)
{
    // The three deletes share one transaction, so the device tree is not left half cleared between
    // them. Controllers go before ports and ports before converters, so no row outlives the one it
    // refers to along the way.
    TDbTransactionPtr pTrans = ADb.BeginTransaction();
    ADb.DeleteAllRecords(QStringLiteral("ctr"));
    ADb.DeleteAllRecords(PortTag);
    ADb.DeleteAllRecords(CvtTag);
    ADb.EndTransaction(pTrans, true);
}
} // namespace TDbDevRows
