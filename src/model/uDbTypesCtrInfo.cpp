/*
 * Keeps a controller's record in memory in step with its database rows and its observers. A
 * typical setter compares the new value with the old, writes the row, then changes the field and
 * adds an update flag. Flags gather while an update bracket is open and reach the handlers
 * together when the outermost one closes. Data reported by the device also drives derived values:
 * key and event limits and the number of door objects. Firmware lookup, cell assignment and key
 * sorting can be marked as pending and are then carried out by UpdateAutoParams.
 */
#include "model/uDbTypesCtrInfo.h"

#include "database/uDb.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCtrEventLog.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uRecordWriteThrough.h"

#include <QCoreApplication>
#include <exception>

namespace {

// The notifier of a controller record knows its record, so observers can tell which one changed.
class TCtrINotifier : public TSimpleNotifier
{
public:
    explicit TCtrINotifier(TCtrInfo* ACtrI) : m_pCtrI(ACtrI) {}
    TCtrInfo* m_pCtrI;
};

// No area is stored as id 0.
int64_t AreaId(const TArea* AArea)
{
    return AArea ? AArea->m_nDbRecId : 0;
}

} // namespace

// Door 0 exists from the start, which is why UpdateIOCount creates doors from index 1. The two
// mode zones take indexes 7 and 8, after the schedule zones 0 to 6.
TCtrInfo::TCtrInfo(TCvtPortInfo* APort) : m_pPort(APort)
{
    m_aIOs[0] = std::make_unique<TCtrIO>(this, 0);
    m_aModeTzs[0].Init(this, 0, 7);
    m_aModeTzs[1].Init(this, 0, 8);
    // The document and the settings may be absent; the members then keep their own defaults.
    if (g_pDbDocBase) {
        m_pKeyViewFmt = g_pDbDocBase->m_pKeyViewFmt;
        m_pKeyEditFmt = g_pDbDocBase->m_pKeyEditFmt;
    }
    if (g_pAppSettings)
        m_nKeyNumFlags = g_pAppSettings->m_nKeyNumFlags;
}

TCtrInfo::~TCtrInfo() = default;

TDb* TCtrInfo::OpenedDb()
{
    return DocOpenedDb();
}

// ---- notification --------------------------------------------------------------------------------

void TCtrInfo::BeginUpdate()
{
    // Brackets nest, and each call needs its own EndUpdate. The document's bracket is opened along
    // with this one.
    ++m_nUpdate;
    if (g_pDbDocBase)
        g_pDbDocBase->BeginUpdate();
}

void TCtrInfo::EndUpdate()
{
    // The document's observers come first; this bracket closes even when one of them raises.
    std::exception_ptr pDocError;
    if (g_pDbDocBase) {
        try {
            g_pDbDocBase->EndUpdate();
        } catch (...) {
            pDocError = std::current_exception();
        }
    }
    // With two open brackets the first EndUpdate takes the count from 2 to 1 and stays silent; the
    // second reaches 0 and notifies. The test for a positive count keeps a surplus call from
    // driving it below zero.
    if (m_nUpdate > 0 && --m_nUpdate == 0 && m_oNotifyer && !m_nUpdates.IsEmpty()) {
        // The flags are moved out and cleared before the handlers run. A handler that opens its
        // own bracket then gathers into an empty set and does not report the old flags again.
        m_nU = m_nUpdates;
        m_nUpdates.Clear();
        m_oNotifyer->DoNotifyAll();
    }
    if (pDocError)
        std::rethrow_exception(pDocError);
}

// Only records the flag here and in the document. Without an open bracket the flag waits for the
// next EndUpdate that brings the count to 0.
void TCtrInfo::AddUpdateFlag(TCtrIUFlag AFlag)
{
    m_nUpdates.Include(AFlag);
    if (g_pDbDocBase)
        g_pDbDocBase->AddCtrInfoUpdateFlag(AFlag);
}

void TCtrInfo::AddNotifyHandler(const TNotifyEvent& AEvent)
{
    // Created with the first handler; until then EndUpdate has nothing to call for this record.
    if (!m_oNotifyer)
        m_oNotifyer = std::make_unique<TCtrINotifier>(this);
    m_oNotifyer->AddNotifyHandler(AEvent);
}

void TCtrInfo::RemoveNotifyHandler(const void* AObject)
{
    if (!m_oNotifyer)
        return;
    // One object may have several handlers registered, so removal repeats until none is found.
    while (m_oNotifyer->FindHandler(AObject) >= 0)
        m_oNotifyer->RemoveNotifyHandler(AObject);
}

// Gives null for a null sender and for a notifier that does not belong to a controller record.
TCtrInfo* TCtrInfo::FromSender(TSimpleNotifier* ASender)
{
    auto* p = dynamic_cast<TCtrINotifier*>(ASender);
    return p ? p->m_pCtrI : nullptr;
}

// Maps a device column to the update flag that covers it. A column not listed here counts as
// unchanged, so a new column needs a case of its own.
bool TCtrInfo::IsDevColumnChanged(TDevColumnId AColId, TCtrIUFlags AUpdates)
{
    using F = TCtrIUFlag;
    switch (AColId) {
    case TDevColumnId::dciName:
        return AUpdates.Contains(F::ciufName);
    case TDevColumnId::dciAddress:
        return AUpdates.Contains(F::ciufAddress);
    // The firmware columns share one flag, so a change of the build date also reports the version
    // columns as changed.
    case TDevColumnId::dciFwVersion:
    case TDevColumnId::dciFwBuild:
    case TDevColumnId::dciFwType:
    case TDevColumnId::dciNewFwVersion:
        return AUpdates.Contains(F::ciufFwInfo);
    case TDevColumnId::dciMode:
        return AUpdates.Contains(F::ciufCtrMode);
    case TDevColumnId::dciAutoConnect:
    case TDevColumnId::dciStatus:
    case TDevColumnId::dciConnectDate:
        return AUpdates.Contains(F::ciufConnect);
    case TDevColumnId::dciAlwaysPresent:
        return AUpdates.Contains(F::ciufPresent);
    case TDevColumnId::dciHidden:
        return AUpdates.Contains(F::ciufHidden);
    case TDevColumnId::dciDescription:
        return AUpdates.Contains(F::ciufDescription);
    default:
        return false;
    }
}

// The same mapping for the controller list, where unlisted columns also count as unchanged.
bool TCtrInfo::IsCtrColumnChanged(TCtrColumnId AColId, TCtrIUFlags AUpdates)
{
    using F = TCtrIUFlag;
    using C = TCtrColumnId;
    switch (AColId) {
    case C::cciName:
        return AUpdates.Contains(F::ciufName);
    case C::cciAddress:
        return AUpdates.Contains(F::ciufAddress);
    case C::cciFwVersion:
    case C::cciFwBuild:
    case C::cciFwType:
    case C::cciNewFwVersion:
        return AUpdates.Contains(F::ciufFwInfo);
    case C::cciCtrMode:
        return AUpdates.Contains(F::ciufCtrMode);
    case C::cciPassagePoint:
        return AUpdates.Contains(F::ciufPassPoint);
    case C::cciReaderMode:
    case C::cciCtrFlags:
        return AUpdates.Contains(F::ciufCtrFlags);
    // The key limit is computed from both the bank size and the flags in SetBankSizeAndFlags, so
    // either change affects it. The event limit below depends on the bank size alone.
    case C::cciMaxKeys:
        return AUpdates.Contains(F::ciufCtrFlags) || AUpdates.Contains(F::ciufBankSize);
    case C::cciMaxEvents:
        return AUpdates.Contains(F::ciufBankSize);
    // Both columns hang on ciufOptions, which SetReaderOptions raises as well, so they can be
    // reported as changed when only the reader options were.
    case C::cciQuickEvent:
    case C::cciAutoSyncClock:
        return AUpdates.Contains(F::ciufOptions);
    case C::cciEventLog:
        return AUpdates.Contains(F::ciufEvLogEnable);
    case C::cciEventCount:
        return AUpdates.Contains(F::ciufEventIdxs);
    case C::cciClockSync:
        return AUpdates.Contains(F::ciufClockSync);
    case C::cciLockDoor:
        return AUpdates.Contains(F::ciufLockDoor);
    case C::cciEvacuation:
        return AUpdates.Contains(F::ciufEvacuation);
    case C::cciSecurity:
        return AUpdates.Contains(F::ciufSecurityMode);
    case C::cciAlarm:
        return AUpdates.Contains(F::ciufAlarmMode);
    case C::cciEcPower:
        return AUpdates.Contains(F::ciufEcState);
    case C::cci12V:
    case C::cciCR2032:
    case C::cciTemperature:
        return AUpdates.Contains(F::ciufExtAsk);
    case C::cciInnerArea:
        return AUpdates.Contains(F::ciufInnerArea);
    case C::cciOuterArea:
        return AUpdates.Contains(F::ciufOuterArea);
    case C::cciAutoConnect:
    case C::cciStatus:
    case C::cciConnectDate:
        return AUpdates.Contains(F::ciufConnect);
    case C::cciDescription:
        return AUpdates.Contains(F::ciufDescription);
    default:
        return false;
    }
}

// Changes memory only: no row is written and no update flag is added, so a caller that needs them
// does both itself.
void TCtrInfo::SetOption(TCtrInfoOption AOpt, bool AValue)
{
    if (AValue)
        m_nOptions.Include(AOpt);
    else
        m_nOptions.Exclude(AOpt);
}

// Adds no update flag. ctrisNewFwVersion, for example, marks a firmware lookup that
// UpdateAutoParams still has to make.
void TCtrInfo::SetState(TCtrIStateFlag AFlag, bool AValue)
{
    if (AValue)
        m_nState.Include(AFlag);
    else
        m_nState.Exclude(AFlag);
}

// ---- identity ------------------------------------------------------------------------------------

void TCtrInfo::SetId(uint32_t Id, uint32_t ABankSize)
{
    m_nId = Id;
    // The model code is the top byte of a four-byte or a three-byte id: 0x12345678 gives 0x12, and
    // 0x345678 gives 0x34.
    m_nModelCode = static_cast<uint8_t>(Id > 0xFFFFFF ? Id >> 24 : Id >> 16);
    m_nModel = CtrModelCodeToModel(m_nModelCode, ABankSize);
    m_nSn = CtrIdToSn(Id);
    // The address is taken from the id only when the id yields no serial number (-1); otherwise
    // the present address is kept.
    if (m_nSn == -1)
        m_nAddress = CtrIdToAddr(Id);
}

QString TCtrInfo::GetDisplayName() const
{
    // A name given to the controller wins; the model, serial number and address serve as the
    // fallback.
    if (!m_sName.isEmpty())
        return m_sName;
    return GetCtrDisplayName(m_nModel, m_nModelCode, m_nSn, m_nAddress);
}

QString TCtrInfo::GetModelName() const
{
    // Derived afresh from the id and the current bank size. m_nModel may rest on another size,
    // since SetId uses the one passed to it.
    const TCtrModel nModel = CtrModelCodeToModel(CtrIdToModelCode(m_nId), m_nBankSize);
    return nModel == TCtrModel::ctrModelUndef ? QString() : CtrModelToStr(nModel);
}

QString TCtrInfo::GetCtrModeName() const
{
    switch (m_nCtrMode) {
    case TCtrMode::cmNormal:
        return QCoreApplication::translate("TCtrInfo", "Normal");
    case TCtrMode::cmBlock:
        return QCoreApplication::translate("TCtrInfo", "Block");
    case TCtrMode::cmFree:
        return QCoreApplication::translate("TCtrInfo", "Free");
    case TCtrMode::cmWait:
        return QCoreApplication::translate("TCtrInfo", "Wait");
    // A mode without a name here gives an empty string.
    default:
        return QString();
    }
}

QString TCtrInfo::GetPassagePointName() const
{
    using P = TPassPointType;
    // The English names are also the lookup keys for translation, so changing one detaches it from
    // its translations.
    const char* s = nullptr;
    switch (m_nPassPoint) {
    case P::pptDoor:
        s = "Door";
        break;
    case P::pptTurnstile:
    case P::pptTurnstile2:
        s = "Turnstile";
        break;
    case P::pptGateway:
        s = "Gateway";
        break;
    case P::pptBarrier:
        s = "Barrier";
        break;
    case P::pptEMagnetic:
        s = "Electromagnetic lock";
        break;
    case P::pptEMechanical:
        s = "Electromechanical lock";
        break;
    case P::pptMotorTwoRelays:
        s = "Motor lock via two relays";
        break;
    case P::pptMotorOneRelays:
        s = "Motor lock through one relay";
        break;
    case P::pptElectroControl:
        s = "ElectroControl";
        break;
    case P::pptAutoControl:
        s = "AutoControl";
        break;
    default:
        return QString();
    }
    // The default case has already returned, so s is set on every path that gets here.
    return QCoreApplication::translate("TCtrInfo", s);
}

// ---- device information --------------------------------------------------------------------------

bool TCtrInfo::SetBankSizeAndFlags(uint32_t ABankSize, TCtrFlags ACtrFlags)
{
    // The limits below depend on these two values alone, so equal input needs no new calculation.
    if (ABankSize == m_nBankSize && ACtrFlags == m_nCtrFlags)
        return false;
    m_nBankSize = ABankSize;
    m_nCtrFlags = ACtrFlags;
    // A bank size of 8192 gives (8192 - 192) / 8 = 1000 keys. Sizes below 192 are caught first
    // because the unsigned subtraction would wrap to a huge number.
    m_nMaxBankKeys = ABankSize < 192 ? 0 : static_cast<int32_t>((ABankSize - 192) / 8);
    if (X2Mode())
        m_nMaxBankKeys *= 2;
    // X2Mode has already doubled the limit per bank, 1000 to 2000 in the example. JoinMode doubles
    // only the total and leaves the limit per bank alone.
    m_nMaxKeys = JoinMode() ? m_nMaxBankKeys * 2 : m_nMaxBankKeys;
    m_nMaxEvents = static_cast<int32_t>(ABankSize / 8);
    // The doors are adjusted before the card dump, because SetMaxBankKeys below takes the new door
    // count.
    UpdateIOCount();
    if (m_oCardsDump) {
        m_oCardsDump->SetMaxBankKeys(IOCount(), m_nMaxBankKeys);
        m_oCardsDump->CorrectKeyCells(JoinMode());
    }
    return true;
}

// Brings the door objects to the number the controller needs. A repeated call finds the counts
// equal and returns false.
bool TCtrInfo::UpdateIOCount()
{
    const int n = NeedIOCount();
    if (n == IOCount())
        return false;
    TCtrUpdateGuard upd(*this);
    // With n = 1 this visits slot 1 only; with n = 2 it does nothing. Door 0 is kept as long as n
    // is at least 1.
    for (int i = n; i < 2; ++i) {
        auto& pIO = m_aIOs[static_cast<std::size_t>(i)];
        if (!pIO)
            continue;
        // The row goes before the object, so a delete that throws leaves the door in memory. A
        // door with id 0 was never stored and has no row to remove.
        if (TDb* pDb = OpenedDb(); pDb && pIO->m_nDbRecId != 0)
            pDb->RemoveCtrIO(pIO->m_nDbRecId);
        pIO.reset();
    }
    // A new door starts with record id 0, which means not yet stored.
    for (int i = 1; i < n; ++i)
        if (!m_aIOs[static_cast<std::size_t>(i)])
            m_aIOs[static_cast<std::size_t>(i)] = std::make_unique<TCtrIO>(this, static_cast<uint8_t>(i));
    return true;
}

// Takes over the information reported by the device as one change and returns false when nothing
// differs. A null AInfoLines means the lines were not supplied, and the stored ones are kept.
bool TCtrInfo::SetDeviceInfo(int32_t AAddress, TCtrFlags ACtrFlags, uint32_t AFwVersion, TDateTime AFwBuild,
                             uint32_t ABankSize, TPassPointType APassPoint, TCtrMode ACtrMode,
                             const QString* AInfoLines)
{
    if (AAddress == m_nAddress && ACtrFlags == m_nCtrFlags && AFwVersion == m_nFwVersion && AFwBuild == m_dtFwBuild &&
        ABankSize == m_nBankSize && APassPoint == m_nPassPoint && ACtrMode == m_nCtrMode &&
        (!AInfoLines || *AInfoLines == m_sInfoLines))
        return false;
    const bool fFwChanged = AFwVersion != m_nFwVersion;
    // The lookup below may replace the type, so it works on a local copy that reaches the record
    // only after the rows are written.
    TCtrFwType nFwType = m_nFwType;
    const uint32_t nNewFwVersion =
        !fFwChanged ? m_nNewFwVersion : g_pAppEnv ? g_pAppEnv->GetNewCtrFwVersion(m_nModel, AFwVersion, nFwType) : 0;
    // Worked out from the incoming flags, as m_nCtrFlags still holds the old ones at this point.
    const bool fDropDoor = NeedIOCount(ACtrFlags) < IOCount();
    TCtrUpdateGuard upd(*this);
    // The rows first (the record's and, when the flags leave one door, the second door's), so a refused
    // write leaves the record as it was.
    if (TDb* pDb = OpenedDb()) {
        // Both row changes share one transaction, so the new flags and the removal of the second
        // door's row are stored together.
        TDbTransactionPtr pTrans = pDb->BeginTransaction();
        pDb->SetCtrDeviceInfo(m_nDbRecId, AAddress, ACtrFlags, AFwVersion, AFwBuild, nFwType, ABankSize, APassPoint,
                              ACtrMode, AInfoLines);
        if (fDropDoor && m_aIOs[1]->m_nDbRecId != 0)
            pDb->RemoveCtrIO(m_aIOs[1]->m_nDbRecId);
        pDb->EndTransaction(pTrans, true);
        if (fDropDoor)
            m_aIOs[1]->m_nDbRecId = 0; // its row is gone: dropping the door below deletes nothing more
    }
    if (AAddress != m_nAddress) {
        m_nAddress = AAddress;
        AddUpdateFlag(TCtrIUFlag::ciufAddress);
    }
    if (fFwChanged) {
        m_nFwVersion = AFwVersion;
        AddUpdateFlag(TCtrIUFlag::ciufFwInfo);
        m_nNewFwVersion = nNewFwVersion;
        m_nFwType = nFwType;
        // The lookup was made above for the new version, so a pending one is no longer needed.
        SetState(TCtrIStateFlag::ctrisNewFwVersion, false);
    }
    if (AFwBuild != m_dtFwBuild) {
        m_dtFwBuild = AFwBuild;
        AddUpdateFlag(TCtrIUFlag::ciufFwInfo);
    }
    if (APassPoint != m_nPassPoint) {
        m_nPassPoint = APassPoint;
        AddUpdateFlag(TCtrIUFlag::ciufPassPoint);
    }
    if (ACtrMode != m_nCtrMode) {
        m_nCtrMode = ACtrMode;
        AddUpdateFlag(TCtrIUFlag::ciufCtrMode);
    }
    // Both comparisons must come before SetBankSizeAndFlags, which overwrites the old values.
    const bool fBankSizeChanged = ABankSize != m_nBankSize;
    const bool fFlagsChanged = !(ACtrFlags == m_nCtrFlags);
    SetBankSizeAndFlags(ABankSize, ACtrFlags);
    if (fBankSizeChanged)
        AddUpdateFlag(TCtrIUFlag::ciufBankSize);
    if (fFlagsChanged) {
        UpdateIOCount();
        AddUpdateFlag(TCtrIUFlag::ciufCtrFlags);
    }
    if (AInfoLines && *AInfoLines != m_sInfoLines) {
        m_sInfoLines = *AInfoLines;
        AddUpdateFlag(TCtrIUFlag::ciufInfoLines);
    }
    return true;
}

// Looks up the newest firmware for the present version. The result is kept in memory; only a
// changed firmware type is written to the row.
void TCtrInfo::UpdateNewFwVersion()
{
    TCtrFwType nType = m_nFwType;
    const uint32_t nVersion = g_pAppEnv ? g_pAppEnv->GetNewCtrFwVersion(m_nModel, m_nFwVersion, nType) : 0;
    // An unknown type from the lookup does not count as a change, so it cannot replace the stored
    // type.
    const bool fTypeChanged = nType != TCtrFwType::ctrfwUnknown && nType != m_nFwType;
    if (nVersion == m_nNewFwVersion && !fTypeChanged) {
        // The mark is cleared even when nothing changed; otherwise UpdateAutoParams would repeat
        // the lookup on every call.
        SetState(TCtrIStateFlag::ctrisNewFwVersion, false);
        return;
    }
    TCtrUpdateGuard upd(*this);
    if (fTypeChanged)
        if (TDb* pDb = OpenedDb())
            pDb->SetCtrFwType(m_nDbRecId, nType);
    // Looked up and stored: the pending lookup is done (a refused write leaves it pending).
    SetState(TCtrIStateFlag::ctrisNewFwVersion, false);
    m_nNewFwVersion = nVersion;
    if (fTypeChanged)
        m_nFwType = nType;
    AddUpdateFlag(TCtrIUFlag::ciufFwInfo);
}

// Carries out work that other methods only marked as pending, such as the sort requested by
// SetKeyViewFmt. With no mark set it does nothing, so it can be called repeatedly.
void TCtrInfo::UpdateAutoParams()
{
    if (HasState(TCtrIStateFlag::ctrisNewFwVersion))
        UpdateNewFwVersion();
    if (m_oCardsDump) {
        if (m_oCardsDump->m_fNeedAutoCell)
            DoAutoSetKeyCell();
        if (m_oCardsDump->m_fNeedSortKeys)
            UpdateKeysSort();
    }
    if (m_fUpdateCardSyncFlag)
        UpdateCardsSyncFlag();
}

// ---- general properties --------------------------------------------------------------------------

bool TCtrInfo::SetCtrName(const QString& Value)
{
    // The two lambdas are the row write and the follow-up. The assignment to m_sName is left to
    // WriteThroughField, which receives the field itself.
    return WriteThroughField(
        *this, m_sName, Value, OpenedDb(), [&](TDb& db) { db.SetTitle(QStringLiteral("ctr"), m_nDbRecId, Value); },
        [&] { AddUpdateFlag(TCtrIUFlag::ciufName); });
}

bool TCtrInfo::SetDescription(const QString& Value)
{
    return WriteThroughField(
        *this, m_sDescription, Value, OpenedDb(),
        [&](TDb& db) { db.SetDescription(QStringLiteral("ctr"), m_nDbRecId, Value); },
        [&] { AddUpdateFlag(TCtrIUFlag::ciufDescription); });
}

// Moves one controller from the count of the old area to that of the new one; either may be null.
// It does not compare them, so StoreAreas calls it only for a real change.
void TCtrInfo::ChangeAreaCount(TArea* AOld, TArea* ANew)
{
    if (AOld)
        AOld->DecControllers();
    if (ANew)
        ANew->IncControllers();
    if (g_pDbDocBase)
        g_pDbDocBase->m_fResetKeyLinks = true;
}

bool TCtrInfo::SetProperties(const QString& AName, const QString& ADescription, TArea* AInArea, TArea* AOutArea,
                             bool AHidden, bool AAlwaysPresent, bool AEventLog, bool AQuickEvent, TCtrFwType AFwType)
{
    const bool fChanged = AName != m_sName || ADescription != m_sDescription || AInArea != m_pInArea ||
                          AOutArea != m_pOutArea || AHidden != Hidden() || AAlwaysPresent != AlwaysPresent() ||
                          AEventLog != EventLog() || AQuickEvent != QuickEvent() || AFwType != m_nFwType;
    if (!fChanged)
        return false;
    // The firmware lookup only decides the type to store; the record changes after the write.
    TCtrFwType nFwType = m_nFwType;
    uint32_t nNewFwVersion = m_nNewFwVersion;
    const bool fFwTypeChanged = AFwType != m_nFwType;
    if (fFwTypeChanged) {
        nFwType = AFwType;
        // The lookup gets its own copy because it may overwrite it. If it answers unknown, the
        // type chosen by the caller stands.
        TCtrFwType nLookup = AFwType;
        nNewFwVersion = g_pAppEnv ? g_pAppEnv->GetNewCtrFwVersion(m_nModel, m_nFwVersion, nLookup) : 0;
        if (nLookup != TCtrFwType::ctrfwUnknown)
            nFwType = nLookup;
    }
    return WriteThrough(
        *this, fChanged, OpenedDb(),
        [&](TDb& db) {
            // The row receives the full set of properties, including those that did not change;
            // the areas go in as record ids.
            db.SetCtrProperties(m_nDbRecId, AName, ADescription, AreaId(AInArea), AreaId(AOutArea), AHidden,
                                AAlwaysPresent, AEventLog, AQuickEvent, nFwType);
        },
        [&] {
            // Each property is compared again so that only the changed ones raise their flag. The
            // comparison has to come before the assignment.
            if (fFwTypeChanged) {
                m_nFwType = nFwType;
                m_nNewFwVersion = nNewFwVersion;
                AddUpdateFlag(TCtrIUFlag::ciufFwInfo);
            }
            if (AName != m_sName) {
                m_sName = AName;
                AddUpdateFlag(TCtrIUFlag::ciufName);
            }
            if (ADescription != m_sDescription) {
                m_sDescription = ADescription;
                AddUpdateFlag(TCtrIUFlag::ciufDescription);
            }
            StoreAreas(AInArea, AOutArea);
            if (AHidden != Hidden()) {
                SetHidden(AHidden);
                AddUpdateFlag(TCtrIUFlag::ciufHidden);
            }
            if (AAlwaysPresent != AlwaysPresent()) {
                SetAlwaysPresent(AAlwaysPresent);
                AddUpdateFlag(TCtrIUFlag::ciufPresent);
                // Turning the option on forgets an earlier successful automatic connection;
                // turning it off leaves that state alone.
                if (AAlwaysPresent)
                    SetState(TCtrIStateFlag::ctrisAutoConnectOk, false);
                // The port is told after the option is stored, so it finds the new value in the
                // record.
                if (m_pPort)
                    m_pPort->CallCtrAlwaysPresentChanged(this);
            }
            if (AEventLog != EventLog()) {
                SetEventLog(AEventLog);
                AddUpdateFlag(TCtrIUFlag::ciufEvLogEnable);
            }
            if (AQuickEvent != QuickEvent()) {
                SetQuickEvent(AQuickEvent);
                AddUpdateFlag(TCtrIUFlag::ciufOptions);
            }
        });
}

// The counts are changed while the old pointer is still held. A controller with the same area on
// both sides counts twice in it.
void TCtrInfo::StoreAreas(TArea* AInArea, TArea* AOutArea)
{
    if (AInArea != m_pInArea) {
        ChangeAreaCount(m_pInArea, AInArea);
        m_pInArea = AInArea;
        AddUpdateFlag(TCtrIUFlag::ciufInnerArea);
    }
    if (AOutArea != m_pOutArea) {
        ChangeAreaCount(m_pOutArea, AOutArea);
        m_pOutArea = AOutArea;
        AddUpdateFlag(TCtrIUFlag::ciufOuterArea);
    }
}

bool TCtrInfo::SetAreas(TArea* AInArea, TArea* AOutArea, bool ASaveDb)
{
    // With ASaveDb false a null database is passed, so the change stays in memory.
    return WriteThrough(
        *this, AInArea != m_pInArea || AOutArea != m_pOutArea, ASaveDb ? OpenedDb() : nullptr,
        [&](TDb& db) { db.SetCtrAreas(m_nDbRecId, AreaId(AInArea), AreaId(AOutArea)); },
        [&] { StoreAreas(AInArea, AOutArea); });
}

bool TCtrInfo::SetPort(TCvtPortInfo* APortI)
{
    // A null port counts as no change, so a controller cannot be detached through this method.
    return WriteThrough(
        *this, APortI && APortI != m_pPort, OpenedDb(),
        [&](TDb& db) { db.SetCtrPort(m_nDbRecId, APortI->m_nDbRecId); },
        [&] {
            TCvtPortInfo* pOld = m_pPort;
            // The old port hands over ownership of this record. Holding it in pSelf keeps the
            // object alive until the new port takes it.
            std::unique_ptr<TCtrInfo> pSelf = pOld ? pOld->_RemoveCtr(this) : nullptr;
            if (pOld)
                pOld->AddUpdateFlag(TPortIUFlag::piufCtrList);
            m_pPort = APortI;
            // With no owner handed over, because there was no old port or it returned null, the
            // new port gets only the list flag and not the record.
            if (pSelf)
                APortI->_AddCtr(std::move(pSelf));
            else
                APortI->AddUpdateFlag(TPortIUFlag::piufCtrList);
            // The move can change the order of devices, so the document is marked for sorting
            // instead of being sorted here.
            if (g_pDbDocBase)
                g_pDbDocBase->m_fSortDevs = true;
            AddUpdateFlag(TCtrIUFlag::ciufPort);
        });
}

bool TCtrInfo::SetCurrPageN(uint8_t APage)
{
    if (APage == m_nCurrPageN)
        return false;
    m_nCurrPageN = APage;
    // The page has no row write of its own. It marks the document as modified only when the
    // settings ask for the current page to be saved.
    if (g_pDbDocBase && g_pAppSettings && g_pAppSettings->m_nSaveParams.Contains(THistoryFlag::hfCtrCurrPage))
        g_pDbDocBase->SetModified(true);
    return true;
}

bool TCtrInfo::SetKeyViewFmt(TKeyFormat* AFmt)
{
    return WriteThroughField(*this, m_pKeyViewFmt, AFmt, OpenedDb(),
                             [&](TDb& db) { db.SetCtrKeyViewFmt(m_nDbRecId, AFmt); },
                             [&] {
                                 AddUpdateFlag(TCtrIUFlag::ciufKeyViewFmt);
                                 // The sort column is compared without its sign, so a sort by key
                                 // number is matched whether the value is positive or negative.
                                 // The new format changes the text of the numbers, and the sort
                                 // itself is left to UpdateAutoParams.
                                 if (m_oCardsDump && std::abs(m_oCardsDump->m_nKeySort) ==
                                                         static_cast<int>(TCtrKeyColumnId::ckciNumber)) {
                                     m_oCardsDump->m_fNeedSortKeys = true;
                                     AddUpdateFlag(TCtrIUFlag::ciufKeys);
                                 }
                             });
}

bool TCtrInfo::SetKeyEditFmt(TKeyFormat* AFmt, TKeyNumFlags ANumFlags)
{
    // The format and the number flags go into one row write, so changing either stores both. No
    // update flag is raised.
    return WriteThrough(
        *this, AFmt != m_pKeyEditFmt || ANumFlags != m_nKeyNumFlags, OpenedDb(),
        [&](TDb& db) { db.SetCtrKeyEditFmt(m_nDbRecId, AFmt, ANumFlags); },
        [&] {
            m_pKeyEditFmt = AFmt;
            m_nKeyNumFlags = ANumFlags;
        });
}

bool TCtrInfo::SetCardsUpdated(bool Value)
{
    // The follow-up is empty: this field is stored without telling the observers.
    return WriteThroughField(
        *this, m_fCardsUpdated, Value, OpenedDb(), [&](TDb& db) { db.SetCtrCardsUpdated(m_nDbRecId, Value); },
        [] {});
}

// Common path for the on/off options. The caller passes the present value, the database method
// that writes the row, the method that stores the option in memory, and the flag to raise. The
// flag is added after the store, so handlers find the new value.
bool TCtrInfo::WriteOption(bool AOld, bool AValue, void (TDb::*AWriteRow)(int64_t, bool),
                           void (TCtrInfo::*AStore)(bool), TCtrIUFlag AFlag)
{
    return WriteThrough(
        *this, AValue != AOld, OpenedDb(), [&](TDb& db) { (db.*AWriteRow)(m_nDbRecId, AValue); },
        [&] {
            (this->*AStore)(AValue);
            AddUpdateFlag(AFlag);
        });
}

bool TCtrInfo::EnableAutoSyncClock(bool Value)
{
    return WriteOption(AutoSyncClock(), Value, &TDb::SetCtrAutoSyncClock, &TCtrInfo::SetAutoSyncClock,
                       TCtrIUFlag::ciufOptions);
}

bool TCtrInfo::SetReaderOptions(bool AOneReader, bool AInvertReaders)
{
    // Both reader options are written and stored as a pair and raise a single flag, even when only
    // one differs.
    return WriteThrough(
        *this, AOneReader != OneReader() || AInvertReaders != InvertReaders(), OpenedDb(),
        [&](TDb& db) { db.SetCtrReaderOptions(m_nDbRecId, AOneReader, AInvertReaders); },
        [&] {
            SetOneReader(AOneReader);
            SetInvertReaders(AInvertReaders);
            AddUpdateFlag(TCtrIUFlag::ciufOptions);
        });
}

bool TCtrInfo::SetQuickEventPolling(bool Value)
{
    return WriteOption(QuickEvent(), Value, &TDb::SetCtrQuickEventPolling, &TCtrInfo::SetQuickEvent,
                       TCtrIUFlag::ciufOptions);
}

bool TCtrInfo::EnableEventMonitor(bool AEnable)
{
    // Neither column mapping above uses ciufEvMonEnable, so observers have to test the flag
    // directly.
    return WriteOption(EventMonitor(), AEnable, &TDb::SetCtrEventMonitor, &TCtrInfo::SetEventMonitor,
                       TCtrIUFlag::ciufEvMonEnable);
}

bool TCtrInfo::EnableEventLog(bool AEnabled)
{
    // Raises the same flag as SetProperties does for this option, so both routes look alike to the
    // event log column.
    return WriteOption(EventLog(), AEnabled, &TDb::SetEventLog, &TCtrInfo::SetEventLog, TCtrIUFlag::ciufEvLogEnable);
}

bool TCtrInfo::EnableShowCells(bool AEnable)
{
    // As with the event monitor, no column depends on ciufShowCells.
    return WriteOption(ShowCells(), AEnable, &TDb::SetCtrShowCells, &TCtrInfo::SetShowCells,
                       TCtrIUFlag::ciufShowCells);
}
