// The parameter commands: reading and writing a selection of a controller's items by group mask,
// and the controller commands that run here.

#include "devices/uCtrData.h"

#include <algorithm>

namespace {

// Group numbers double as bit positions in the group masks, and the loops below walk them in
// ascending order between these two bounds.
constexpr int kFirstGroup = int(TCtrParamKind::ctrpInfoLines);
constexpr int kLastGroup = int(TCtrParamKind::ctrpCvd19Maxs);
// The most zones moved in one exchange. With seven zones pending, a door needs two: zones 0 to 5,
// then zone 6.
constexpr int kZoneWindow = 6;
constexpr int kZones = 7;
constexpr int kModeZones = 2;
constexpr int kLimits = 8;

// An item is work for a command only if its mode matches too, so a read command passes over items
// waiting to be written, and the other way round.
template <typename T> bool Pending(const T& A, TCtrSyncMode AMode)
{
    return A.m_nSyncStatus == TCtrSyncStatus::ssPending && A.m_nSyncMode == AMode;
}

bool HasBit(uint32_t AMask, TCtrParamKind AKind)
{
    // The shift binds tighter than the &, so this tests the single bit numbered AKind.
    return (AMask >> int(AKind) & 1) != 0;
}

// The read block at AFirst (pending): to the last pending item within the window; VPending counts
// the pending items in it.
template <typename TItem> int ReadBlockLen(const TItem* AItems, int AFirst, int AEnd, int AWindow, int& VPending)
{
    // Items in a gap are read along with the pending ones, which saves exchanges. With items 0, 2
    // and 5 pending and a window of 6, the block is 6 long and VPending is 3; with 0 and 7 pending
    // it is 1 long. AFirst itself must be pending, or the block starts with an item nobody asked
    // for.
    int nLast = AFirst;
    VPending = 0;
    for (int i = AFirst; i < std::min(AEnd, AFirst + AWindow); ++i)
        if (Pending(AItems[i], TCtrSyncMode::smRead)) {
            nLast = i;
            ++VPending;
        }
    return nLast - AFirst + 1;
}

// The write block at AFirst: the run of consecutive pending items, at most AWindow long.
template <typename TItem> int WriteBlockLen(const TItem* AItems, int AFirst, int AEnd, int AWindow)
{
    int n = 0;
    // Unlike a read, a write must not bridge gaps, because that would send cached values nobody
    // marked for writing. With items 0, 1 and 3 pending, the runs are 2 at index 0 and 1 at index
    // 3; index 2 gives 0, which callers take as nothing to do.
    while (AFirst + n < std::min(AEnd, AFirst + AWindow) && Pending(AItems[AFirst + n], TCtrSyncMode::smWrite))
        ++n;
    return n;
}

// Copies the items of the groups AGroups between a controller object's fields and a parameter
// command's items (the same layout on both sides).
template <class TBanks, class TModeZones, class TEc, class TSec, class TFire, class TApb, class TMaxs>
void CopyGroups(uint32_t AGroups, const TBanks& ASrcBanks, TBanks& ADstBanks, const TModeZones& ASrcModes,
                TModeZones& ADstModes, const TEc& ASrcEc, TEc& ADstEc, const TSec& ASrcSec, TSec& ADstSec,
                const TFire& ASrcFire, TFire& ADstFire, const TApb& ASrcApb, TApb& ADstApb, const TMaxs& ASrcMaxs,
                TMaxs& ADstMaxs)
{
    // Whole items are assigned, sync marks included, so pending requests travel to the controller
    // object and their outcome travels back. Groups outside the mask keep the destination's
    // values. The caller holds the lock.
    for (size_t b = 0; b < ASrcBanks.size(); ++b) {
        if (HasBit(AGroups, TCtrParamKind::ctrpLockTimes)) {
            ADstBanks[b].m_aLockTimes = ASrcBanks[b].m_aLockTimes;
            ADstBanks[b].m_fBigTime = ASrcBanks[b].m_fBigTime;
        }
        if (HasBit(AGroups, TCtrParamKind::ctrpTimeZones))
            ADstBanks[b].m_aTimeZones = ASrcBanks[b].m_aTimeZones;
        if (HasBit(AGroups, TCtrParamKind::ctrpKeys))
            ADstBanks[b].m_aKeys = ASrcBanks[b].m_aKeys;
    }
    // The mode zones have no bit of their own and go with the time zones.
    if (HasBit(AGroups, TCtrParamKind::ctrpTimeZones))
        ADstModes = ASrcModes;
    if (HasBit(AGroups, TCtrParamKind::ctrpEC)) {
        ADstEc = ASrcEc;
        // The power settings share a controller record with this zone of bank 0, so it is copied
        // even if the time zone group was not selected.
        ADstBanks[0].m_aTimeZones[TCtrParamItems::kEcZoneIdx] = ASrcBanks[0].m_aTimeZones[TCtrParamItems::kEcZoneIdx];
    }
    if (HasBit(AGroups, TCtrParamKind::ctrpSecurity))
        ADstSec = ASrcSec;
    if (HasBit(AGroups, TCtrParamKind::ctrpFire))
        ADstFire = ASrcFire;
    if (HasBit(AGroups, TCtrParamKind::ctrpApbTime))
        ADstApb = ASrcApb;
    if (HasBit(AGroups, TCtrParamKind::ctrpCvd19Maxs))
        ADstMaxs = ASrcMaxs;
}

} // namespace

// Takes a snapshot of the selected groups under one lock, so the parts fit together. Groups not
// selected keep the defaults of a new TCtrParamItems.
TCtrParamItems TCtrData::ParamItems(uint32_t AGroups) const
{
    TCtrParamItems r;
    const TController& c = m_oCtr;
    TCSLock oLock(m_pCvt->m_oCS);
    CopyGroups(AGroups, c.m_aBanks, r.aBanks, c.m_aModeTZs, r.aModeTZs, c.m_rElConfig, r.rElConfig, c.m_rSecurity,
               r.rSecurity, c.m_rFire, r.rFire, c.m_rApbTime, r.rApbTime, c.m_aCvd19Maxs, r.aCvd19Maxs);
    // The key top indexes and the bank size go out whatever the mask says. PutParamItems does not
    // bring them back, so a command cannot change them in the controller object.
    r.aKeyTopIdxs = c.m_aKeyTopIdxs;
    r.nBankMaxKeys = c.m_nBankMaxKeys;
    return r;
}

// The reverse of ParamItems: overwrites the selected groups of the controller object, pending
// marks included, which is what the read and write loops then search for.
void TCtrData::PutParamItems(uint32_t AGroups, const TCtrParamItems& AItems)
{
    TController& c = m_oCtr;
    TCSLock oLock(m_pCvt->m_oCS);
    CopyGroups(AGroups, AItems.aBanks, c.m_aBanks, AItems.aModeTZs, c.m_aModeTZs, AItems.rElConfig, c.m_rElConfig,
               AItems.rSecurity, c.m_rSecurity, AItems.rFire, c.m_rFire, AItems.rApbTime, c.m_rApbTime,
               AItems.aCvd19Maxs, c.m_aCvd19Maxs);
}

// Runs one parameter command in a fixed order: load its items into the controller object, do the
// exchanges, hand the results back, end the command. Loading has to come first, as the exchanges
// find their work by the pending marks in the controller object.
void TCtrData::RunParamsCmd(bool AWrite)
{
    TCtrParamsArgs& rArgs = m_pCvt->CurrCmd()->Args<TCtrParamsArgs>();
    const TCtrSyncMode nMode = AWrite ? TCtrSyncMode::smWrite : TCtrSyncMode::smRead;
    // A command without items works on whatever is already pending in the controller object.
    if (rArgs.oItems)
        PutParamItems(rArgs.nGroups, *rArgs.oItems);
    // What was read or confirmed goes back with the command before it ends, also when it fails midway.
    auto fnHandBack = [&] {
        rArgs.oItems = ParamItems(rArgs.nGroups);
        // Groups this controller or converter mode cannot serve are not an error of the command.
        // The first such refusal is reported here, beside the S_OK given at the end.
        rArgs.nPassedOver = PassedOverResult(rArgs.nGroups, nMode);
    };
    try {
        if (AWrite)
            DoCmdWriteCtrParams(rArgs.nGroups);
        else
            DoCmdReadCtrParams(rArgs.nGroups);
    } catch (...) {
        fnHandBack();
        // The command is not ended on this path; the exception goes on to the caller with the
        // partial results already stored.
        throw;
    }
    fnHandBack();
    m_pCvt->StopCurrCmd(S_OK);
}

// Returns true when the command was taken here, even if it ended in an error, and false when there
// is no command or its kind is not one of these five.
bool TCtrData::ExecuteCmd()
{
    TCvtCmd* pCmd = m_pCvt->CurrCmd();
    if (pCmd == nullptr)
        return false;
    using K = TController::TCmdKind;
    const auto nKind = K(pCmd->m_nCmdKind);
    if (nKind != K::cReadCtrParams && nKind != K::cWriteCtrParams && nKind != K::cReadEvents &&
        nKind != K::cSyncClock && nKind != K::cExtAsk)
        return false;
    if (!m_oCtr.EnsureConnected()) {
        // A failed connection ends the command with the converter's error, and true is returned
        // because the command is finished.
        m_pCvt->StopCurrCmd(m_pCvt->LastError());
        return true;
    }
    switch (nKind) {
    case K::cReadCtrParams:
    case K::cWriteCtrParams:
        RunParamsCmd(nKind == K::cWriteCtrParams);
        break;
    case K::cReadEvents:
        // Unlike the other cases, no StopCurrCmd follows at this level once the call returns.
        DoCmdReadEvents();
        break;
    case K::cSyncClock:
        SyncClock();
        m_pCvt->StopCurrCmd(S_OK);
        break;
    // The filter above leaves cExtAsk as the one kind that gets here. A kind added to the filter
    // without its own case would run ExtAsk instead.
    default:
        ExtAsk();
        m_pCvt->StopCurrCmd(S_OK);
        break;
    }
    return true;
}

// Adds up the progress units of a command before it starts. Its conditions have to follow those of
// the read and write loops, or the total would not fit the work. Five pending keys plus pending
// power settings make 6.
uint32_t TCtrData::CountSyncItems(uint32_t AMask, TCtrSyncMode AMode)
{
    const bool fAdv = m_pCvt->AdvancedMode();
    TCSLock oLock(m_pCvt->m_oCS);
    uint32_t n = 0;
    if (HasBit(AMask, TCtrParamKind::ctrpInfoLines))
        ++n;
    for (int b = 0; b < BankCount(); ++b) {
        const TCtrBank& rBank = m_oCtr.m_aBanks[size_t(b)];
        // Lock times count as one unit per bank however many are pending, matching the single
        // progress step per bank in the loops.
        if (HasBit(AMask, TCtrParamKind::ctrpLockTimes) &&
            std::any_of(rBank.m_aLockTimes.begin(), rBank.m_aLockTimes.end(),
                        [AMode](const TCtrLockTime& t) { return Pending(t, AMode); }))
            ++n;
        if (HasBit(AMask, TCtrParamKind::ctrpKeys)) {
            // The smaller of the two sizes limits the scan, so neither a short key array nor a
            // lower bank capacity is overrun.
            const size_t nMax = std::min<size_t>(m_oCtr.m_nBankMaxKeys, rBank.m_aKeys.size());
            for (size_t k = 0; k < nMax; ++k)
                n += Pending(rBank.m_aKeys[k], AMode) ? 1 : 0;
        }
    }
    if (HasBit(AMask, TCtrParamKind::ctrpTimeZones)) {
        for (int d = 0; d < DoorCount(); ++d)
            for (const TCtrTimeZone& z : m_oCtr.m_aBanks[size_t(d)].m_aTimeZones)
                n += Pending(z, AMode) ? 1 : 0;
        if (HasFlag(TCtrFlag::ctrfModes))
            for (const TCtrTimeZone& z : m_oCtr.m_aModeTZs)
                n += Pending(z, AMode) ? 1 : 0;
    }
    if (HasBit(AMask, TCtrParamKind::ctrpEC) && HasFlag(TCtrFlag::ctrfElectro) && Pending(m_oCtr.m_rElConfig, AMode))
        ++n;
    // These two groups need the extended poll feature and a converter in advanced mode, the same
    // test as in GroupServed.
    if (HasFlag(TCtrFlag::ctrfExtAsk) && fAdv) {
        if (HasBit(AMask, TCtrParamKind::ctrpSecurity) && Pending(m_oCtr.m_rSecurity, AMode))
            ++n;
        if (HasBit(AMask, TCtrParamKind::ctrpFire) && Pending(m_oCtr.m_rFire, AMode))
            ++n;
    }
    if (HasBit(AMask, TCtrParamKind::ctrpApbTime) && HasFlag(TCtrFlag::ctrfAPB) && Pending(m_oCtr.m_rApbTime, AMode))
        ++n;
    if (HasBit(AMask, TCtrParamKind::ctrpCvd19Maxs) && HasFlag(TCtrFlag::ctrfAntiCovid))
        for (const TCvd19Max& m : m_oCtr.m_aCvd19Maxs)
            n += Pending(m, AMode) ? 1 : 0;
    return n;
}

// Tells whether this controller, with the converter in its present mode, can carry a group at all.
// It looks at features only, not at pending items.
bool TCtrData::GroupServed(int ABit)
{
    // Served groups 5 to 8 need their item pending in the command's mode; the caller checks that.
    switch (TCtrParamKind(ABit)) {
    case TCtrParamKind::ctrpEC:
        return HasFlag(TCtrFlag::ctrfElectro);
    case TCtrParamKind::ctrpSecurity:
    case TCtrParamKind::ctrpFire:
        return HasFlag(TCtrFlag::ctrfExtAsk) && m_pCvt->AdvancedMode();
    case TCtrParamKind::ctrpApbTime:
        return HasFlag(TCtrFlag::ctrfAPB);
    case TCtrParamKind::ctrpCvd19Maxs:
        return HasFlag(TCtrFlag::ctrfAntiCovid);
    // The remaining groups depend on no feature flag.
    default:
        return true;
    }
}

bool TCtrData::SingleItemPending(int ABit, TCtrSyncMode AMode)
{
    TCSLock oLock(m_pCvt->m_oCS);
    switch (TCtrParamKind(ABit)) {
    case TCtrParamKind::ctrpEC:
        return Pending(m_oCtr.m_rElConfig, AMode);
    case TCtrParamKind::ctrpSecurity:
        return Pending(m_oCtr.m_rSecurity, AMode);
    case TCtrParamKind::ctrpFire:
        return Pending(m_oCtr.m_rFire, AMode);
    case TCtrParamKind::ctrpApbTime:
        return Pending(m_oCtr.m_rApbTime, AMode);
    // Groups with several items get true here, as their own loops look for pending items one by
    // one. For them true does not mean that something is pending.
    default:
        return true;
    }
}

// Explains why a group is not served, or returns S_OK if it is. With the extended poll feature but
// no advanced mode, the security group gives ZR_E_CVTMODE, which changing the mode can cure;
// without the feature it gives ZR_E_CTRUNSUPPORTED.
HRESULT TCtrData::GroupRefusal(TCtrParamKind AKind)
{
    TCSLock oLock(m_pCvt->m_oCS);
    if (GroupServed(int(AKind)))
        return S_OK;
    // The controller has these settings, but a converter in its normal mode cannot carry them.
    const bool fCvtMode = (AKind == TCtrParamKind::ctrpSecurity || AKind == TCtrParamKind::ctrpFire) &&
                          HasFlag(TCtrFlag::ctrfExtAsk);
    return fCvtMode ? ZR_E_CVTMODE : ZR_E_CTRUNSUPPORTED;
}

HRESULT TCtrData::PassedOverResult(uint32_t AMask, TCtrSyncMode AMode)
{
    // The lock is held while SingleItemPending and GroupRefusal take it again, so this relies on
    // the same thread being able to enter it more than once.
    TCSLock oLock(m_pCvt->m_oCS);
    for (int nBit = kFirstGroup; nBit <= kLastGroup; ++nBit) {
        if ((AMask >> nBit & 1) == 0 || GroupServed(nBit))
            continue;
        // The occupancy limits need their own search, because SingleItemPending answers true for
        // them without looking.
        const bool fPending =
            TCtrParamKind(nBit) == TCtrParamKind::ctrpCvd19Maxs
                ? std::any_of(m_oCtr.m_aCvd19Maxs.begin(), m_oCtr.m_aCvd19Maxs.end(),
                              [AMode](const TCvd19Max& m) { return Pending(m, AMode); })
                : SingleItemPending(nBit, AMode);
        // An unserved group with nothing pending is passed over silently. The lowest-numbered one
        // with pending work decides the result, and later ones are not looked at.
        if (fPending)
            return GroupRefusal(TCtrParamKind(nBit));
    }
    return S_OK;
}

QString TCtrData::GroupStatusText(int ABit, bool AWrite) const
{
    return TController::ParamsTitle(AWrite, 1u << ABit) + QStringLiteral("...");
}

// Reads the pending keys of one bank in blocks. The lock is held to choose a block and released
// for the exchange, so the array size is checked anew on each pass.
void TCtrData::ReadKeyGroup(int ABank)
{
    const int W = KeyBlockRecords();
    const int nMax = int(m_oCtr.m_nBankMaxKeys);
    for (int k = 0; k < nMax; ++k) {
        int nLen = 0, nPending = 0;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            const auto& aKeys = m_oCtr.m_aBanks[size_t(ABank)].m_aKeys;
            if (size_t(k) >= aKeys.size() || !Pending(aKeys[size_t(k)], TCtrSyncMode::smRead))
                continue;
            nLen = ReadBlockLen(aKeys.data(), k, std::min<int>(nMax, int(aKeys.size())), W, nPending);
        }
        ReadKeys(ABank, k, nLen);
        // Progress counts the pending keys, not the block length, because keys read only to bridge
        // a gap are missing from the total.
        AddProgress(nPending);
    }
}

// Writes the pending keys of one bank in unbroken runs. After a block the loop goes on at k + 1,
// not behind the block: confirmed keys give length 0 and are skipped, while a key still pending
// there starts another write.
void TCtrData::WriteKeyGroup(int ABank)
{
    const int W = KeyBlockRecords();
    const int nMax = int(m_oCtr.m_nBankMaxKeys);
    for (int k = 0; k < nMax; ++k) {
        int nLen = 0;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            const auto& aKeys = m_oCtr.m_aBanks[size_t(ABank)].m_aKeys;
            if (size_t(k) >= aKeys.size())
                break;
            nLen = WriteBlockLen(aKeys.data(), k, std::min<int>(nMax, int(aKeys.size())), W);
        }
        if (nLen == 0)
            continue;
        WriteKeys(ABank, k, nLen);
        // A write run holds pending keys only, so its length is also the number of finished units.
        AddProgress(nLen);
    }
}

// Serves both the zones of a door and the two mode zones; ADoor is ignored for the latter.
void TCtrData::ReadZoneGroup(bool AModeZones, int ADoor)
{
    const int nEnd = AModeZones ? kModeZones : kZones;
    for (int k = 0; k < nEnd; ++k) {
        int nLen = 0, nPending = 0;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            // The pointer is used only inside this lock block. What leaves the block is an index
            // and a length.
            const TCtrTimeZone* p =
                AModeZones ? m_oCtr.m_aModeTZs.data() : m_oCtr.m_aBanks[size_t(ADoor)].m_aTimeZones.data();
            if (!Pending(p[k], TCtrSyncMode::smRead))
                continue;
            // With zones 1 and 6 pending, the window starting at 1 reaches 6, so one read of six
            // zones covers both and adds 2 to the progress.
            nLen = ReadBlockLen(p, k, nEnd, kZoneWindow, nPending);
        }
        if (AModeZones)
            ReadModeTimeZones(k, nLen);
        else
            ReadTimeZones(ADoor, k, nLen);
        AddProgress(nPending);
    }
}

void TCtrData::WriteZoneGroup(bool AModeZones, int ADoor)
{
    const int nEnd = AModeZones ? kModeZones : kZones;
    for (int k = 0; k < nEnd; ++k) {
        int nLen = 0;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            const TCtrTimeZone* p =
                AModeZones ? m_oCtr.m_aModeTZs.data() : m_oCtr.m_aBanks[size_t(ADoor)].m_aTimeZones.data();
            // With zones 1 and 6 pending this takes two writes of one zone each, since the zones
            // between them must stay as the controller has them.
            nLen = WriteBlockLen(p, k, nEnd, kZoneWindow);
        }
        if (nLen == 0)
            continue;
        if (AModeZones)
            WriteModeTimeZones(k, nLen);
        else
            WriteTimeZones(ADoor, k, nLen);
        AddProgress(nLen);
    }
}

void TCtrData::DoCmdReadCtrParams(uint32_t AMask)
{
    TCvtCmd* pCmd = m_pCvt->CurrCmd();
    pCmd->m_nCurrent = 0;
    pCmd->m_nTotal = int32_t(CountSyncItems(AMask, TCtrSyncMode::smRead));
    // With nothing pending in any served group, the command ends without an exchange.
    if (pCmd->m_nTotal == 0)
        return;
    for (int nBit = kFirstGroup; nBit <= kLastGroup; ++nBit) {
        // Unserved groups are skipped silently here; RunParamsCmd reports them afterwards through
        // PassedOverResult.
        if ((AMask >> nBit & 1) == 0 || !GroupServed(nBit))
            continue;
        if (!SingleItemPending(nBit, TCtrSyncMode::smRead))
            continue;
        // The text changes per group only when the command covers more than this one group.
        if (AMask != (1u << nBit))
            m_pCvt->SetCurrCmdStatusText(GroupStatusText(nBit, false));
        switch (TCtrParamKind(nBit)) {
        case TCtrParamKind::ctrpInfoLines:
            m_oCtr.ReadInfoLines();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpLockTimes:
            for (int b = 0; b < BankCount(); ++b) {
                ReadLockTimes(b);
                AddProgress(1);
            }
            break;
        case TCtrParamKind::ctrpTimeZones:
            for (int d = 0; d < DoorCount(); ++d)
                ReadZoneGroup(false, d);
            if (HasFlag(TCtrFlag::ctrfModes))
                ReadZoneGroup(true, 0);
            break;
        case TCtrParamKind::ctrpKeys:
            for (int b = 0; b < BankCount(); ++b)
                ReadKeyGroup(b);
            break;
        case TCtrParamKind::ctrpEC:
            ReadEcParams();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpSecurity:
            ReadSecurityParams();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpFire:
            ReadFireParams();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpApbTime:
            ReadApbTime();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpCvd19Maxs: {
            // The pending limits are counted before the read, because the read itself settles them
            // and a later count would miss them.
            int n = 0;
            {
                TCSLock oLock(m_pCvt->m_oCS);
                for (const TCvd19Max& m : m_oCtr.m_aCvd19Maxs)
                    n += Pending(m, TCtrSyncMode::smRead) ? 1 : 0;
            }
            ReadCvd19Maxs();
            AddProgress(n);
            break;
        }
        default:
            break;
        }
    }
}

void TCtrData::DoCmdWriteCtrParams(uint32_t AMask)
{
    TCvtCmd* pCmd = m_pCvt->CurrCmd();
    // A nonzero event count is dealt with before the progress is reset and before any parameter is
    // written.
    if (m_oCtr.m_rReadEvents.nCount != 0)
        ContinueReadEvents(false);
    pCmd->m_nCurrent = 0;
    pCmd->m_nTotal = int32_t(CountSyncItems(AMask, TCtrSyncMode::smWrite));
    if (pCmd->m_nTotal == 0)
        return;
    // The loop starts behind the info lines, which have no write case.
    for (int nBit = int(TCtrParamKind::ctrpLockTimes); nBit <= kLastGroup; ++nBit) {
        if ((AMask >> nBit & 1) == 0 || !GroupServed(nBit))
            continue;
        if (!SingleItemPending(nBit, TCtrSyncMode::smWrite))
            continue;
        if (AMask != (1u << nBit))
            m_pCvt->SetCurrCmdStatusText(GroupStatusText(nBit, true));
        switch (TCtrParamKind(nBit)) {
        case TCtrParamKind::ctrpLockTimes:
            for (int b = 0; b < BankCount(); ++b) {
                WriteLockTimes(b);
                AddProgress(1);
            }
            break;
        case TCtrParamKind::ctrpTimeZones:
            for (int d = 0; d < DoorCount(); ++d)
                WriteZoneGroup(false, d);
            if (HasFlag(TCtrFlag::ctrfModes))
                WriteZoneGroup(true, 0);
            break;
        case TCtrParamKind::ctrpKeys:
            for (int b = 0; b < BankCount(); ++b)
                WriteKeyGroup(b);
            break;
        case TCtrParamKind::ctrpEC:
            WriteEcParams();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpSecurity:
            WriteSecurityParams();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpFire:
            WriteFireParams();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpApbTime:
            WriteApbTime();
            AddProgress(1);
            break;
        case TCtrParamKind::ctrpCvd19Maxs:
            for (int i = 0; i < kLimits; ++i) {
                int nLen;
                {
                    TCSLock oLock(m_pCvt->m_oCS);
                    // At most six limits go in one write. With all eight pending, limits 0 to 5 go
                    // as 12 bytes at offset 0, then 6 and 7 as 4 bytes at offset 12.
                    nLen = WriteBlockLen(m_oCtr.m_aCvd19Maxs.data(), i, kLimits, 6);
                }
                if (nLen == 0)
                    continue;
                WriteCvd19Maxs(i, nLen);
                AddProgress(nLen);
            }
            break;
        default:
            break;
        }
    }
}
