/*
 * Holds a converter's data and keeps it in step with its database row and its observers. A setter
 * for stored values works out what differs, then gives WriteThrough one function that writes the
 * row and one that updates the fields and raises flags. Flags gather while a bracket is open, and
 * the outermost EndUpdate passes them to the observers in a single notification. Raising a flag
 * does not call the converter's observers by itself, so changes belong inside a bracket.
 * Activation and the collapsed state are changed without a row write.
 */
#include "model/uDbTypesCvtInfo.h"

#include "database/uDb.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocBase.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uRecordWriteThrough.h"

#include <QCoreApplication>
#include <cstdlib>

namespace {
// The converter's notifier knows its converter, so that observers can tell which one called.
class TCvtNotifier : public TSimpleNotifier
{
public:
    explicit TCvtNotifier(TCvtInfo* AOwner) : m_pOwner(AOwner) {}
    // Not owned: the converter owns the notifier, so this points back at the owner.
    TCvtInfo* m_pOwner;
};

const QString CvtTag = QStringLiteral("cvt");

template <class S, class E> void SetBit(S& ASet, E AMember, bool AValue)
{
    AValue ? ASet.Include(AMember) : ASet.Exclude(AMember);
}
} // namespace

TCvtInfo::TCvtInfo() = default;

TCvtInfo::~TCvtInfo()
{
    // The current and default port point into m_oPorts, so they are reset before the ports are
    // freed; code reached while a port is being destroyed then finds null instead of a dangling
    // pointer.
    m_pCurrentPort = nullptr;
    m_pDefaultPort = nullptr;
    m_oPorts.clear();
}

// ---- observers and brackets ----

void TCvtInfo::AddNotifyHandler(const TNotifyEvent& AHandler)
{
    // Created with the first handler, so a converter nobody observes has no notifier and EndUpdate
    // skips the notification.
    if (!m_oNotifier)
        m_oNotifier = std::make_unique<TCvtNotifier>(this);
    m_oNotifier->AddNotifyHandler(AHandler);
}

void TCvtInfo::RemoveNotifyHandler(const void* AObject)
{
    if (m_oNotifier)
        m_oNotifier->RemoveNotifyHandler(AObject);
}

TCvtInfo* TCvtInfo::FromSender(TSimpleNotifier* ASender)
{
    // The cast yields null for a null sender or a notifier of another kind, and the caller then
    // gets null instead of a wrong converter.
    auto* p = dynamic_cast<TCvtNotifier*>(ASender);
    return p ? p->m_pOwner : nullptr;
}

void TCvtInfo::BeginUpdate()
{
    // The document's bracket opens before the converter's own and closes after it, so the document
    // is still collecting changes while the converter's observers run.
    if (g_pDbDocBase)
        g_pDbDocBase->BeginUpdate();
    ++m_nUpdate;
}

void TCvtInfo::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored and leaves the document's bracket
    // alone, so the two counts stay paired.
    if (m_nUpdate <= 0)
        return;
    if (--m_nUpdate == 0 && m_oNotifier) {
        // Observers read what changed from m_nU and m_nPU. The collecting sets are cleared before
        // the call, so flags raised by an observer count as new changes. If an observer opens and
        // closes a bracket itself, this block runs again inside the first notification and
        // overwrites both copies, so an observer should read them before changing the converter.
        m_nU = m_nUpdates;
        m_nPU = m_nPortUpdates;
        m_nUpdates.Clear();
        m_nPortUpdates.Clear();
        try {
            m_oNotifier->DoNotifyAll();
        } catch (...) {
            // The document's bracket is closed whatever the observers do.
            if (g_pDbDocBase) {
                // A second exception from the document is swallowed so that the observer's own
                // exception is the one rethrown. The rethrow also leaves the function, so the
                // close at the end does not run a second time.
                try {
                    g_pDbDocBase->EndUpdate();
                } catch (...) {
                }
            }
            throw;
        }
    }
    if (g_pDbDocBase)
        g_pDbDocBase->EndUpdate();
}

void TCvtInfo::AddUpdateFlag(TCvtIUFlag AFlag)
{
    m_nUpdates.Include(AFlag);
    if (g_pDbDocBase)
        g_pDbDocBase->AddCvtInfoUpdateFlag(AFlag);
}

void TCvtInfo::AddCurrPortUpdateFlag(TPortIUFlag AFlag)
{
    // Called by a port only while it is the current one. The port flag says what changed, and the
    // converter flag tells observers to look at the port flags at all.
    m_nPortUpdates.Include(AFlag);
    AddUpdateFlag(TCvtIUFlag::cviufCurrPortParam);
}

// ---- options and state ----

void TCvtInfo::SetState(TCvtInfoState AFlag, bool AValue)
{
    SetBit(m_nState, AFlag, AValue);
}

void TCvtInfo::SetOption(TCvtInfoOption AOpt, bool AValue)
{
    SetBit(m_nOptions, AOpt, AValue);
}

int TCvtInfo::IndexOfPort(const TCvtPortInfo* APortI) const
{
    for (std::size_t i = 0; i < m_oPorts.size(); ++i)
        if (m_oPorts[i].get() == APortI)
            return static_cast<int>(i);
    return -1;
}

// ---- write-through setters ----

bool TCvtInfo::SetCvtName(const QString& AName)
{
    return WriteThroughField(
        *this, m_sName, AName, DocOpenedDb(), [&](TDb& db) { db.SetTitle(CvtTag, m_nDbRecId, AName); },
        [&] { AddUpdateFlag(TCvtIUFlag::cviufName); });
}

bool TCvtInfo::SetDescription(const QString& AText)
{
    return WriteThroughField(
        *this, m_sDescription, AText, DocOpenedDb(), [&](TDb& db) { db.SetDescription(CvtTag, m_nDbRecId, AText); },
        [&] { AddUpdateFlag(TCvtIUFlag::cviufDescription); });
}

namespace {
// The newest supplied firmware of the model for a firmware version and type; settles an unknown type.
uint32_t LookupNewFw(TCvtModel AModel, uint32_t AVersion, TCvtFwType& VType)
{
    // VType is both input and output: the caller passes the type it knows and may get a settled
    // one back. Without an application environment the result is 0 and VType stays as it was.
    return g_pAppEnv ? g_pAppEnv->GetNewCvtFwVersion(AModel, AVersion, VType) : 0;
}
} // namespace

bool TCvtInfo::SetDeviceInfo(uint32_t AFwVersion, TDateTime AFwBuild, int64_t AAuthKey, TCvtMode ACvtMode,
                             const QString& AInfoLines)
{
    const bool fVersion = AFwVersion != m_nFwVersion;
    // The lookup works on a local copy of the type, so the row and the record later receive the
    // same settled type while m_nFwType is untouched until the change is applied. An unchanged
    // version skips the lookup and keeps the known newest version.
    TCvtFwType nFwType = m_nFwType;
    const uint32_t nNewFw = fVersion ? LookupNewFw(m_nModel, AFwVersion, nFwType) : m_nNewFwVersion;
    const bool fChanged = fVersion || AFwBuild != m_dtFwBuild || AAuthKey != m_nAuthKey || ACvtMode != m_nCvtMode ||
                          AInfoLines != m_sInfoLines;
    return WriteThrough(
        *this, fChanged, DocOpenedDb(),
        [&](TDb& db) {
            TDbDevRows::SetCvtDeviceInfo(db, m_nDbRecId, AFwVersion, AFwBuild, nFwType, AAuthKey, ACvtMode, AInfoLines);
        },
        [&] {
            if (fVersion)
                StoreFwVersion(AFwVersion, AFwBuild, nFwType, nNewFw);
            // After a version change StoreFwVersion has already set the build time, so this test
            // is true only when the build time changed and the version did not.
            if (AFwBuild != m_dtFwBuild) {
                m_dtFwBuild = AFwBuild;
                AddUpdateFlag(TCvtIUFlag::cviufFwInfo);
            }
            if (AInfoLines != m_sInfoLines) {
                m_sInfoLines = AInfoLines;
                AddUpdateFlag(TCvtIUFlag::cviufInfoLines);
            }
            m_nAuthKey = AAuthKey;
            AddUpdateFlag(TCvtIUFlag::cviufXParam);
            if (ACvtMode != m_nCvtMode) {
                m_nCvtMode = ACvtMode;
                AddUpdateFlag(TCvtIUFlag::cviufCvtMode);
            }
        });
}

void TCvtInfo::StoreFwVersion(uint32_t AFwVersion, TDateTime AFwBuild, TCvtFwType AFwType, uint32_t ANewFwVersion)
{
    // Opens no bracket of its own, so it is called from inside a setter's change. The
    // cvisNewFwVersion bit is cleared with every version stored here and has to be set again if it
    // applies to the new one.
    m_nFwVersion = AFwVersion;
    m_dtFwBuild = AFwBuild;
    m_nFwType = AFwType;
    m_nNewFwVersion = ANewFwVersion;
    AddUpdateFlag(TCvtIUFlag::cviufFwInfo);
    SetState(TCvtInfoState::cvisNewFwVersion, false);
}

bool TCvtInfo::SetFwVersion(uint32_t AFwVersion)
{
    // Passing the current lock state makes that half of the comparison equal, so only a different
    // version counts as a change.
    return SetFwVersionAndLockState(AFwVersion, m_nLock);
}

bool TCvtInfo::SetFwVersionAndLockState(uint32_t AFwVersion, int8_t ALockState)
{
    // A new version has no known build time yet.
    const bool fVersion = AFwVersion != m_nFwVersion;
    // When only the lock state changes, the known build time and type are written back to the row
    // unchanged; with a new version the row and the record both get build time 0.
    const TDateTime dtBuild = fVersion ? TDateTime(0) : m_dtFwBuild;
    TCvtFwType nFwType = m_nFwType;
    const uint32_t nNewFw = fVersion ? LookupNewFw(m_nModel, AFwVersion, nFwType) : m_nNewFwVersion;
    return WriteThrough(
        *this, fVersion || ALockState != m_nLock, DocOpenedDb(),
        [&](TDb& db) {
            TDbDevRows::SetCvtFwVersionAndLockState(db, m_nDbRecId, AFwVersion, dtBuild, nFwType, ALockState);
        },
        [&] {
            if (fVersion)
                StoreFwVersion(AFwVersion, dtBuild, nFwType, nNewFw);
            if (ALockState != m_nLock) {
                m_nLock = ALockState;
                AddUpdateFlag(TCvtIUFlag::cviufLockState);
            }
        });
}

bool TCvtInfo::SetProperties(const QString& AName, const QString& ADescription, bool AHidden, bool AUseNormalMode,
                             TCvtFwType AFwType, int64_t AAuthKey, TCtrScanMethod AScanMethod,
                             TCvtScanDevices ADevTypes)
{
    // The differences are taken before anything is assigned, because the fields are overwritten
    // one by one below. Each group raises its own flag, so renaming a converter raises cviufName
    // alone, while a new key or mode raises cviufXParam.
    const bool fName = AName != m_sName;
    const bool fDescr = ADescription != m_sDescription;
    const bool fHidden = AHidden != Hidden();
    const bool fXParam = AUseNormalMode != UseNormalMode() || AAuthKey != m_nAuthKey;
    const bool fScan = AScanMethod != m_nCtrScanMethod || !(ADevTypes == m_nCtrsScanTypes);
    const bool fFwType = AFwType != m_nFwType;
    return WriteThrough(
        *this, fName || fDescr || fHidden || fXParam || fScan || fFwType, DocOpenedDb(),
        [&](TDb& db) {
            TDbDevRows::SetCvtProperties(db, m_nDbRecId, AName, ADescription, AHidden, AUseNormalMode, AFwType,
                                         AAuthKey, AScanMethod, ADevTypes);
        },
        [&] {
            if (fFwType) {
                m_nFwType = AFwType;
                AddUpdateFlag(TCvtIUFlag::cviufFwInfo);
                m_nNewFwVersion = LookupNewFw(m_nModel, m_nFwVersion, m_nFwType);
                SetState(TCvtInfoState::cvisNewFwVersion, false);
            }
            if (fName) {
                m_sName = AName;
                AddUpdateFlag(TCvtIUFlag::cviufName);
            }
            if (fDescr) {
                m_sDescription = ADescription;
                AddUpdateFlag(TCvtIUFlag::cviufDescription);
            }
            if (fHidden) {
                SetHidden(AHidden);
                AddUpdateFlag(TCvtIUFlag::cviufHidden);
            }
            if (fXParam) {
                SetUseNormalMode(AUseNormalMode);
                m_nAuthKey = AAuthKey;
                AddUpdateFlag(TCvtIUFlag::cviufXParam);
            }
            if (fScan) {
                m_nCtrScanMethod = AScanMethod;
                m_nCtrsScanTypes = ADevTypes;
                AddUpdateFlag(TCvtIUFlag::cviufScanCtrs);
            }
        });
}

void TCvtInfo::UpdateNewFwVersion()
{
    // Cleared even when the lookup finds nothing new and the method returns early.
    SetState(TCvtInfoState::cvisNewFwVersion, false);
    TCvtFwType nType = m_nFwType;
    const uint32_t nVersion = LookupNewFw(m_nModel, m_nFwVersion, nType);
    // True when the stored type is unknown and the lookup settled it in the local copy. That alone
    // is reason to go on, even if the newest version is the same as before.
    const bool fTypeFound = m_nFwType == TCvtFwType::cvtfwUnknown && nType != TCvtFwType::cvtfwUnknown;
    if (nVersion == m_nNewFwVersion && !fTypeFound)
        return;
    TCvtUpdateGuard upd(*this);
    // Only the settled type goes to the row; the newest version is kept in the record alone.
    if (fTypeFound)
        if (TDb* pDb = DocOpenedDb())
            TDbDevRows::SetCvtFwType(*pDb, m_nDbRecId, nType);
    m_nNewFwVersion = nVersion;
    m_nFwType = nType;
    AddUpdateFlag(TCvtIUFlag::cviufFwInfo);
}

bool TCvtInfo::SetDefaultPort(TCvtPortInfo* APortI, bool AUpdateCurrPort)
{
    if (APortI == m_pDefaultPort)
        return false;
    TCvtUpdateGuard upd(*this);
    if (TDb* pDb = DocOpenedDb()) {
        // Both rows change in one transaction, so the old port losing the flag and the new one
        // gaining it belong together. Either port may be null: with no old default only the new
        // row is written, and a null APortI just removes the default.
        TDbTransactionPtr pTrans = pDb->BeginTransaction();
        if (m_pDefaultPort)
            TDbDevRows::SetPortDefaultFlag(*pDb, m_pDefaultPort->m_nDbRecId, false);
        if (APortI)
            TDbDevRows::SetPortDefaultFlag(*pDb, APortI->m_nDbRecId, true);
        pDb->EndTransaction(pTrans, true);
    }
    // Set after the rows are written and before UpdateCurrentPort, which therefore runs with the
    // new default in place.
    m_pDefaultPort = APortI;
    AddUpdateFlag(TCvtIUFlag::cviufXParam);
    // The sign of m_nDevSort is ignored, so both 4 and -4 ask for the device list to be sorted
    // again.
    if (g_pAppSettings && std::abs(g_pAppSettings->m_nDevSort) == 4 && g_pDocDevices)
        g_pDocDevices->RequestDevSort();
    if (AUpdateCurrPort)
        UpdateCurrentPort();
    return true;
}

bool TCvtInfo::SetScanParams(TCvtScanDevices ADevs, TCtrScanMethod AMethod)
{
    return WriteThrough(
        *this, !(ADevs == m_nCtrsScanTypes) || AMethod != m_nCtrScanMethod, DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetCvtScanParams(db, m_nDbRecId, ADevs, AMethod); },
        [&] {
            m_nCtrsScanTypes = ADevs;
            m_nCtrScanMethod = AMethod;
            AddUpdateFlag(TCvtIUFlag::cviufScanCtrs);
        });
}

bool TCvtInfo::SetRestoreConnectFlag(bool Value)
{
    return WriteThrough(
        *this, Value != RestoreConnect(), DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetCvtRestoreConnectFlag(db, m_nDbRecId, Value); },
        [&] {
            SetRestoreConnect(Value);
            AddUpdateFlag(TCvtIUFlag::cviufConnect);
        });
}

bool TCvtInfo::SetAutoConnectFlag(bool Value)
{
    return WriteThrough(
        *this, Value != AutoConnect(), DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetCvtAutoConnectFlag(db, m_nDbRecId, Value); },
        [&] {
            SetAutoConnect(Value);
            // Switching automatic connection on discards the earlier cvisAutoConnectOk result;
            // switching it off leaves that bit alone.
            if (Value)
                SetAutoConnectOk(false);
            AddUpdateFlag(TCvtIUFlag::cviufConnect);
        });
}

bool TCvtInfo::SetActivateFlag(bool AActivated, bool AUpdateCurrentPort)
{
    if (AActivated == Activated())
        return false;
    TCvtUpdateGuard upd(*this);
    // Run-time state only: nothing is written to the database. The bit is set before
    // UpdateCurrentPort, so that call runs with the new activation.
    SetState(TCvtInfoState::cvisActivated, AActivated);
    AddUpdateFlag(TCvtIUFlag::cviufActivated);
    if (AUpdateCurrentPort)
        UpdateCurrentPort();
    return true;
}

bool TCvtInfo::SetDevCollapseFlag(bool ACollapsed)
{
    if (ACollapsed == DevCollapsed())
        return false;
    TCvtUpdateGuard upd(*this);
    SetDevCollapsed(ACollapsed);
    AddUpdateFlag(TCvtIUFlag::cviufDevCollapsed);
    // No row is written here. The document is marked as modified instead, and only while
    // m_fTablesCollapse is on.
    if (g_pAppSettings && g_pAppSettings->m_fTablesCollapse && g_pDbDocBase)
        g_pDbDocBase->SetModified(true);
    return true;
}

// ---- display ----

bool TCvtInfo::IsDevColumnChanged(TDevColumnId AColId, TCvtIUFlags AUpdates)
{
    using F = TCvtIUFlag;
    // Maps each column to the flags that can alter its cell, so a view can skip the cells a
    // notification did not touch. A new column that depends on converter data needs a case here,
    // since unlisted columns report no change.
    switch (AColId) {
    case TDevColumnId::dciName:
        return AUpdates.Contains(F::cviufName);
    case TDevColumnId::dciAddress:
        return AUpdates.Contains(F::cviufCurrPort);
    case TDevColumnId::dciFwVersion:
    case TDevColumnId::dciFwBuild:
    case TDevColumnId::dciFwType:
    case TDevColumnId::dciNewFwVersion:
        return AUpdates.Contains(F::cviufFwInfo);
    case TDevColumnId::dciMode:
        return AUpdates.Contains(F::cviufCvtMode);
    case TDevColumnId::dciMissingCtrs:
        // The missing number depends on both the total and the present count: with 5 controllers
        // and 3 present, 2 are missing, and adding an absent one makes it 3 although the present
        // count stays the same.
        return AUpdates.Contains(F::cviufCtrCount) || AUpdates.Contains(F::cviufPresentCtrs);
    case TDevColumnId::dciPresentCtrs:
        return AUpdates.Contains(F::cviufPresentCtrs);
    case TDevColumnId::dciConnectCtrs:
        return AUpdates.Contains(F::cviufConnectCtrs);
    case TDevColumnId::dciAutoConnect:
    case TDevColumnId::dciStatus:
    case TDevColumnId::dciConnectDate:
        return AUpdates.Contains(F::cviufConnect);
    case TDevColumnId::dciAlwaysPresent:
        return AUpdates.Contains(F::cviufPresent);
    case TDevColumnId::dciHidden:
        return AUpdates.Contains(F::cviufHidden);
    case TDevColumnId::dciDescription:
        return AUpdates.Contains(F::cviufDescription);
    default:
        return false;
    }
}

QString TCvtInfo::GetDisplayName() const
{
    // The checks run from the most specific name to the least. An undefined model comes first, so
    // even a converter with a name of its own is shown as unknown.
    if (m_nModel == TCvtModel::CvtModelUndef)
        return QCoreApplication::translate("Converters", "Unknown converter");
    if (!m_sName.isEmpty())
        return m_sName;
    // A serial number of -1 means there is none. The name then comes from the current port: with
    // port name COM3 the result is the model name, a space and COM3; without a port it is the
    // model name alone.
    if (m_nSn != -1)
        return GetCvtDisplayName(m_nModel, m_nSn, QString());
    if (m_pCurrentPort)
        return GetModelName() + QLatin1Char(' ') + m_pCurrentPort->m_sPortName;
    return GetModelName();
}

QString TCvtInfo::GetModelName() const
{
    // An undefined model gives an empty string here, whereas GetDisplayName replaces it with a
    // translated text.
    return m_nModel == TCvtModel::CvtModelUndef ? QString() : CvtModelToStr(m_nModel);
}

QString TCvtInfo::GetCvtModeName() const
{
    return CvtModeToStr(m_nCvtMode);
}
