// The device tree's and the flat controller list's sort settings and the two sorts, which the document
// runs in its notification step once a sort was asked for.

#include "storage/uDbDoc.h"

#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uFileUtils.h"
#include "foundation/uStrUtils.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <utility>

namespace {

// Three-way comparison: negative, zero or positive. An empty function means that the column does
// not apply to this type, and the two sorts test for that before they call it.
template <class T> using TComparer = std::function<int(const T&, const T&)>;

// Gives -1, 0 or 1 without subtracting the operands, so large or unsigned values cannot overflow
// or wrap. For 3 and 5 it is (5 < 3) - (3 < 5) = 0 - 1 = -1.
template <class T> int Cmp(T A, T B)
{
    return (B < A) - (A < B);
}
int CmpByte(uint8_t A, uint8_t B)
{
    return Cmp(A, B);
}
// Enumerators are ordered by ordinal, not by any text shown for them. The casts to a byte keep
// that order for ordinals 0 to 255.
template <class E> int CmpOrd(E A, E B)
{
    return Cmp(static_cast<uint8_t>(A), static_cast<uint8_t>(B));
}
// False comes before true: CmpFlag(false, true) is -1.
int CmpFlag(bool A, bool B)
{
    return Cmp(int(A), int(B));
}
// Values within the same millisecond are equal.
int CmpDate(TDateTime A, TDateTime B)
{
    // Both dates, counted in days, are rounded to whole milliseconds before they are compared; 0.5
    // becomes 43200000. Comparing with a tolerance instead could make A equal B and B equal C but
    // A less than C, which std::sort does not allow.
    return Cmp(std::llround(A * double(MSecsPerDay)), std::llround(B * double(MSecsPerDay)));
}
int CmpVersion(uint32_t A, uint32_t B)
{
    return CompareVersions(A, B);
}
int CmpLocale(const QString& A, const QString& B)
{
    return AnsiCompareText(A, B);
}
int CmpOrdinal(const QString& A, const QString& B)
{
    return CompareStr(A, B);
}
// An object that is missing comes first; two present ones compare with AThen.
template <class T, class F> int CmpRef(const T* A, const T* B, F AThen)
{
    // With both missing this is CmpFlag(false, false) = 0, with only A missing -1. AThen therefore
    // gets two valid references and needs no null check of its own.
    if (!A || !B)
        return CmpFlag(A != nullptr, B != nullptr);
    return AThen(*A, *B);
}
// The first comparison that is not equal decides.
template <class... R> int Chain(int AFirst, R... ARest)
{
    // Chain(0, -1, 1) drops the 0, goes on as Chain(-1, 1) and returns -1. The arguments are all
    // evaluated before the call, so a later comparison must be valid even when an earlier one
    // already decides. The constexpr test ends the recursion at the last argument, since there is
    // no Chain for an empty list.
    if constexpr (sizeof...(ARest) == 0)
        return AFirst;
    else
        return AFirst != 0 ? AFirst : Chain(ARest...);
}

// The connection status, then the restore-connection flag: the same for converters, ports and controllers.
template <class T> int CmpStatus(const T& A, const T& B)
{
    return Chain(CmpOrd(A.m_nConnectStatus, B.m_nConnectStatus), CmpFlag(A.RestoreConnect(), B.RestoreConnect()));
}

// The descending comparer mirrors the ascending one at every step: its arguments are swapped.
template <class T> TComparer<T> Directed(TComparer<T> AAsc, bool ADescending)
{
    // An empty comparer must come back empty. Wrapped in the lambda below it would test as
    // present, and the sort would then call an empty std::function, which throws.
    if (!AAsc || !ADescending)
        return AAsc;
    // Swapping leaves equal values equal and reverses everything else, so objects that are missing
    // come last when descending.
    return [AAsc = std::move(AAsc)](const T& A, const T& B) { return AAsc(B, A); };
}

// ACompare must be a strict "less than", which is why the callers turn the three-way result into <
// 0; with <= 0 equal rows would break the contract of std::sort. The sort is not stable, so the
// order among equal rows is not guaranteed.
template <class TList, class F> void SortList(TList& AList, const F& ACompare)
{
    std::sort(AList.begin(), AList.end(), ACompare);
}

// ---- device tree ----

// The columns that converters and ports compare alike: controller counts, automatic connection, status
// and connection date.
template <class TDev> TComparer<TDev> CvtOrPortComparer(TDevColumnId ACol)
{
    using C = TDevColumnId;
    using T = const TDev&;
    switch (ACol) {
    case C::dciMissingCtrs:
        return [](T A, T B) { return Cmp(A.GetMissingCtrs(), B.GetMissingCtrs()); };
    case C::dciPresentCtrs:
        return [](T A, T B) { return Cmp(A.m_nPresentCtrs, B.m_nPresentCtrs); };
    case C::dciConnectCtrs:
        return [](T A, T B) { return Cmp(A.m_nConnectCtrs, B.m_nConnectCtrs); };
    case C::dciAutoConnect:
        return [](T A, T B) { return CmpFlag(A.AutoConnect(), B.AutoConnect()); };
    case C::dciStatus:
        return CmpStatus<TDev>;
    case C::dciConnectDate:
        return [](T A, T B) { return CmpDate(A.m_dtConnectDate, B.m_dtConnectDate); };
    // Reached for a column that neither the caller's own switch nor this one knows; the empty
    // result leaves those rows in their present order.
    default:
        return {};
    }
}

// Columns with a meaning of their own for converters are handled here, and the rest fall through
// to CvtOrPortComparer.
TComparer<TCvtInfo> CvtComparer(TDevColumnId ACol)
{
    using C = TDevColumnId;
    using T = const TCvtInfo&;
    // The port type decides first, so names are compared only between ports of the same type.
    const auto portType = [](const TCvtPortInfo& A, const TCvtPortInfo& B) {
        return Chain(CmpOrd(A.m_nPortType, B.m_nPortType), CmpOrdinal(A.m_sPortName, B.m_sPortName));
    };
    switch (ACol) {
    case C::dciName:
        return [](T A, T B) { return CmpLocale(A.GetDisplayName(), B.GetDisplayName()); };
    case C::dciModel:
        return [](T A, T B) { return CmpOrd(A.m_nModel, B.m_nModel); };
    case C::dciSn:
        return [](T A, T B) { return Cmp(A.m_nSn, B.m_nSn); };
    case C::dciAddress:
        // A converter may have no current port; CmpRef then puts it first in ascending order. The
        // IP and busy columns below work the same way.
        return [portType](T A, T B) { return CmpRef(A.m_pCurrentPort, B.m_pCurrentPort, portType); };
    case C::dciIP:
        return [](T A, T B) {
            return CmpRef(A.m_pCurrentPort, B.m_pCurrentPort, [](const TCvtPortInfo& P, const TCvtPortInfo& Q) {
                return CmpOrdinal(P.m_sRemoteIP, Q.m_sRemoteIP);
            });
        };
    case C::dciBusy:
        return [](T A, T B) {
            return CmpRef(A.m_pCurrentPort, B.m_pCurrentPort, [](const TCvtPortInfo& P, const TCvtPortInfo& Q) {
                return CmpOrdinal(P.m_sBusy, Q.m_sBusy);
            });
        };
    case C::dciFwVersion:
        return [](T A, T B) { return CmpVersion(A.m_nFwVersion, B.m_nFwVersion); };
    case C::dciFwBuild:
        return [](T A, T B) { return CmpDate(A.m_dtFwBuild, B.m_dtFwBuild); };
    case C::dciFwType:
        return [](T A, T B) { return CmpOrd(A.m_nFwType, B.m_nFwType); };
    case C::dciNewFwVersion:
        return [](T A, T B) { return CmpVersion(A.m_nNewFwVersion, B.m_nNewFwVersion); };
    case C::dciMode:
        return [](T A, T B) { return CmpOrd(A.m_nCvtMode, B.m_nCvtMode); };
    case C::dciLock:
        return [](T A, T B) { return Cmp(A.m_nLock, B.m_nLock); };
    case C::dciAlwaysPresent:
        return [](T A, T B) { return CmpFlag(A.AlwaysPresent(), B.AlwaysPresent()); };
    case C::dciHidden:
        return [](T A, T B) { return CmpFlag(A.Hidden(), B.Hidden()); };
    case C::dciDescription:
        return [](T A, T B) { return CmpOrdinal(A.m_sDescription, B.m_sDescription); };
    default:
        return CvtOrPortComparer<TCvtInfo>(ACol);
    }
}

// A port has no model, so that column orders ports by type; the address column adds the port name.
// For a column such as dciName the result is empty, and the ports keep their order while the
// converters are sorted.
TComparer<TCvtPortInfo> PortComparer(TDevColumnId ACol)
{
    using C = TDevColumnId;
    using T = const TCvtPortInfo&;
    switch (ACol) {
    case C::dciModel:
        return [](T A, T B) { return CmpOrd(A.m_nPortType, B.m_nPortType); };
    case C::dciAddress:
        return [](T A, T B) {
            return Chain(CmpOrd(A.m_nPortType, B.m_nPortType), CmpOrdinal(A.m_sPortName, B.m_sPortName));
        };
    default:
        return CvtOrPortComparer<TCvtPortInfo>(ACol);
    }
}

// ---- controller list ----

int CmpStatePair(const TCtrInfo& A, const TCtrInfo& B, TCtrIStateFlag AValid, TCtrIStateFlag AOn)
{
    // The valid flag ranks above the state itself. In ascending order controllers without a valid
    // state come first, then valid ones that are off, then valid ones that are on.
    return Chain(CmpFlag(A.HasState(AValid), B.HasState(AValid)), CmpFlag(A.HasState(AOn), B.HasState(AOn)));
}

int CmpCtrFlags(const TCtrInfo& A, const TCtrInfo& B)
{
    using F = TCtrFlag;
    // The order of this list is the weight of the flags: the first one that differs decides. A
    // controller with only ctrfX2 therefore sorts after one that has all the others but not
    // ctrfX2.
    for (F f : {F::ctrfX2, F::ctrfJoin, F::ctrfModes, F::ctrfDualZone, F::ctrfExtAsk, F::ctrfAPB, F::ctrfBigTime,
                F::ctrfAntiCovid, F::ctrfDualCard})
        if (const int c = CmpFlag(A.HasFlag(f), B.HasFlag(f)))
            return c;
    return 0;
}

int CmpArea(const TArea* A, const TArea* B)
{
    // Areas are ordered by their path and not by their own name alone; a controller without an
    // area comes first in ascending order.
    return CmpRef(A, B, [](const TArea& P, const TArea& Q) { return CmpOrdinal(P.GetPath(), Q.GetPath()); });
}

// Serves the flat list directly and the device tree through DevCtrComparer, so a change to a
// column here can alter both orders.
TComparer<TCtrInfo> CtrComparer(TCtrColumnId ACol)
{
    using C = TCtrColumnId;
    using S = TCtrIStateFlag;
    using T = const TCtrInfo&;
    switch (ACol) {
    case C::cciName:
        return [](T A, T B) { return CmpLocale(A.GetDisplayName(), B.GetDisplayName()); };
    case C::cciModel:
        // The model code separates controllers that share the same m_nModel.
        return [](T A, T B) { return Chain(CmpOrd(A.m_nModel, B.m_nModel), CmpByte(A.m_nModelCode, B.m_nModelCode)); };
    case C::cciModelCode:
        return [](T A, T B) { return CmpByte(A.m_nModelCode, B.m_nModelCode); };
    case C::cciSn:
        return [](T A, T B) { return Cmp(A.m_nSn, B.m_nSn); };
    case C::cciAddress:
        return [](T A, T B) { return Cmp(A.m_nAddress, B.m_nAddress); };
    case C::cciPort:
        // The port pointer is followed without a check, so each controller being sorted must have
        // its port. The converter column below also needs the port's m_pCvtInfo.
        return [](T A, T B) { return CmpOrdinal(A.m_pPort->m_sPortName, B.m_pPort->m_sPortName); };
    case C::cciConverter:
        return [](T A, T B) {
            return CmpOrdinal(A.m_pPort->m_pCvtInfo->GetDisplayName(), B.m_pPort->m_pCvtInfo->GetDisplayName());
        };
    case C::cciFwVersion:
        return [](T A, T B) { return CmpVersion(A.m_nFwVersion, B.m_nFwVersion); };
    case C::cciFwBuild:
        return [](T A, T B) { return CmpDate(A.m_dtFwBuild, B.m_dtFwBuild); };
    case C::cciFwType:
        return [](T A, T B) { return CmpOrd(A.m_nFwType, B.m_nFwType); };
    case C::cciNewFwVersion:
        return [](T A, T B) { return CmpVersion(A.m_nNewFwVersion, B.m_nNewFwVersion); };
    case C::cciCtrMode:
        return [](T A, T B) { return CmpOrd(A.m_nCtrMode, B.m_nCtrMode); };
    case C::cciPassagePoint:
        return [](T A, T B) { return CmpOrd(A.m_nPassPoint, B.m_nPassPoint); };
    case C::cciReaderMode:
        return [](T A, T B) { return CmpFlag(A.Wiegand(), B.Wiegand()); };
    case C::cciCtrFlags:
        return CmpCtrFlags;
    case C::cciKeyBanks:
        return [](T A, T B) { return Cmp(A.KeyBankCount(), B.KeyBankCount()); };
    case C::cciMaxKeys:
        return [](T A, T B) { return Cmp(A.m_nMaxKeys, B.m_nMaxKeys); };
    case C::cciMaxEvents:
        return [](T A, T B) { return Cmp(A.m_nMaxEvents, B.m_nMaxEvents); };
    case C::cciQuickEvent:
        return [](T A, T B) { return CmpFlag(A.QuickEvent(), B.QuickEvent()); };
    case C::cciEventLog:
        return [](T A, T B) { return CmpFlag(A.EventLog(), B.EventLog()); };
    case C::cciEventCount:
        return [](T A, T B) { return Cmp(A.GetEventCount(), B.GetEventCount()); };
    case C::cciAutoSyncClock:
        return [](T A, T B) { return CmpFlag(A.AutoSyncClock(), B.AutoSyncClock()); };
    case C::cciClockSync:
        return [](T A, T B) { return CmpStatePair(A, B, S::ctrisClockSyncValid, S::ctrisClockSync); };
    case C::cciLockDoor:
        return [](T A, T B) { return CmpStatePair(A, B, S::ctrisLockDoorValid, S::ctrisLockDoor); };
    case C::cciEvacuation:
        return [](T A, T B) {
            const auto valid = [](T X) {
                return X.HasState(S::ctrisOldEmergOpenValid) || X.HasState(S::ctrisFireValid);
            };
            const auto on = [](T X) { return X.HasState(S::ctrisOldEmergOpen) && X.HasState(S::ctrisFireMode); };
            return Chain(CmpFlag(valid(A), valid(B)), CmpFlag(on(A), on(B)));
        };
    case C::cciSecurity:
        return [](T A, T B) { return CmpStatePair(A, B, S::ctrisSecurityValid, S::ctrisSecurityMode); };
    case C::cciAlarm:
        return [](T A, T B) { return CmpStatePair(A, B, S::ctrisAlarmModeValid, S::ctrisAlarmMode); };
    case C::cciEcPower:
        return [](T A, T B) { return CmpStatePair(A, B, S::ctrisEcPowerValid, S::ctrisEcPower); };
    case C::cci12V:
        return [](T A, T B) { return CmpByte(A.m_n12V, B.m_n12V); };
    case C::cciCR2032:
        return [](T A, T B) { return CmpByte(A.m_nCR2032, B.m_nCR2032); };
    case C::cciTemperature:
        return [](T A, T B) { return CmpByte(A.m_nTemperature, B.m_nTemperature); };
    case C::cciInnerArea:
        return [](T A, T B) { return CmpArea(A.m_pInArea, B.m_pInArea); };
    case C::cciOuterArea:
        return [](T A, T B) { return CmpArea(A.m_pOutArea, B.m_pOutArea); };
    case C::cciAutoConnect:
        return [](T A, T B) { return CmpFlag(A.AutoConnect(), B.AutoConnect()); };
    case C::cciStatus:
        // CmpStatus takes the plain type as its parameter, while T is a const reference here.
        return CmpStatus<std::remove_cvref_t<T>>;
    case C::cciConnectDate:
        return [](T A, T B) { return CmpDate(A.m_dtConnectDate, B.m_dtConnectDate); };
    case C::cciDescription:
        return [](T A, T B) { return CmpOrdinal(A.m_sDescription, B.m_sDescription); };
    default:
        return {};
    }
}

// The controllers of a port in the device tree compare as in the controller list, by the column of
// the same meaning; two columns are the tree's own.
TComparer<TCtrInfo> DevCtrComparer(TDevColumnId ACol)
{
    using D = TDevColumnId;
    using C = TCtrColumnId;
    using T = const TCtrInfo&;
    // The columns are paired by name, so the two enumerations need not number them alike. A tree
    // column that is to sort controllers as the list does needs a pair here.
    static const std::pair<D, C> c_aSame[] = {
        {D::dciName, C::cciName},
        {D::dciModel, C::cciModel},
        {D::dciSn, C::cciSn},
        {D::dciAddress, C::cciAddress},
        {D::dciFwVersion, C::cciFwVersion},
        {D::dciFwBuild, C::cciFwBuild},
        {D::dciFwType, C::cciFwType},
        {D::dciNewFwVersion, C::cciNewFwVersion},
        {D::dciMode, C::cciCtrMode},
        {D::dciMaxKeys, C::cciMaxKeys},
        {D::dciAutoConnect, C::cciAutoConnect},
        {D::dciStatus, C::cciStatus},
        {D::dciConnectDate, C::cciConnectDate},
        {D::dciDescription, C::cciDescription},
    };
    switch (ACol) {
    case D::dciAlwaysPresent:
        return [](T A, T B) { return CmpFlag(A.AlwaysPresent(), B.AlwaysPresent()); };
    case D::dciHidden:
        return [](T A, T B) { return CmpFlag(A.Hidden(), B.Hidden()); };
    default:
        // A column without a pair, such as dciIP, ends in the empty comparer below: converters are
        // sorted by it, but the controllers under each port stay as they are.
        for (const auto& [nDev, nCtr] : c_aSame)
            if (nDev == ACol)
                return CtrComparer(nCtr);
        return {};
    }
}

// Groups can be ordered by name or description only; for other columns they keep their order while
// the flat list is still sorted.
TComparer<TCtrGroup> GroupComparer(TCtrColumnId ACol)
{
    using T = const TCtrGroup&;
    switch (ACol) {
    case TCtrColumnId::cciName:
        return [](T A, T B) { return CmpOrdinal(A.m_sName, B.m_sName); };
    case TCtrColumnId::cciDescription:
        return [](T A, T B) { return CmpOrdinal(A.m_sDescription, B.m_sDescription); };
    default:
        return {};
    }
}

// A group member refers to its controller through m_pCtrI, so the values compared are the
// controller's own.
TComparer<TCtrGroup::TCGCtr> MemberComparer(TCtrColumnId ACol)
{
    using T = const TCtrGroup::TCGCtr&;
    switch (ACol) {
    case TCtrColumnId::cciName:
        return [](T A, T B) { return CmpLocale(A.m_pCtrI->GetDisplayName(), B.m_pCtrI->GetDisplayName()); };
    case TCtrColumnId::cciDescription:
        return [](T A, T B) { return CmpLocale(A.m_pCtrI->m_sDescription, B.m_pCtrI->m_sDescription); };
    default:
        return {};
    }
}

} // namespace

// ---- settings ----

int32_t TDbDoc::GetDevSort() const
{
    // The setting packs column and direction into one number: the magnitude is the column's
    // ordinal, a negative sign means descending, and 0 means no sorting. So -3 is column 3,
    // descending. Without settings there is no sorting.
    return g_pAppSettings ? g_pAppSettings->m_nDevSort : 0;
}

// Stores the setting and only requests the sort; _UpdateDevSort does the work later. An unchanged
// value returns early and raises no update flags.
void TDbDoc::SetDevSort(int32_t Value)
{
    if (!g_pAppSettings || Value == GetDevSort())
        return;
    g_pAppSettings->SetDevSort(Value);
    // Set before the update bracket opens, so that the notification step finds the request. With 0
    // nothing is requested, and the rows stay in the order they last had.
    if (Value != 0)
        m_fSortDevs = true;
    TUpdateGuard<TDbDoc> upd(*this);
    // Raised also when sorting is switched off, so that the tree is drawn again.
    for (TDbDocUFlag f :
         {TDbDocUFlag::ddufCvtList, TDbDocUFlag::ddufCvtInfo, TDbDocUFlag::ddufPortInfo, TDbDocUFlag::ddufCtrInfo})
        AddUpdateFlag(f);
}

void TDbDoc::SetDevSortCol(TDevColumnId AColId)
{
    const int32_t nCol = static_cast<int32_t>(AColId);
    // Keeps the present direction: with -3 stored, column 5 becomes -5; with 3 or 0 stored it
    // becomes 5.
    SetDevSort(GetDevSort() < 0 ? -nCol : nCol);
}

int32_t TDbDoc::GetCtrSort() const
{
    return g_pAppSettings ? g_pAppSettings->m_nCtrSort : 0;
}

void TDbDoc::SetCtrSort(int32_t Value)
{
    // Same early return as in SetDevSort: nothing is stored or announced when there are no
    // settings or the value is the same.
    if (!g_pAppSettings || Value == GetCtrSort())
        return;
    g_pAppSettings->SetCtrSort(Value);
    if (Value != 0)
        m_fSortCtrs = true;
    TUpdateGuard<TDbDoc> upd(*this);
    AddUpdateFlag(TDbDocUFlag::ddufCtrList);
}

void TDbDoc::SetCtrSortCol(TCtrColumnId AColId)
{
    const int32_t nCol = static_cast<int32_t>(AColId);
    // Choosing the current column again gives the same number and so changes nothing. To reverse
    // the direction, call SetCtrSort with the opposite sign.
    SetCtrSort(GetCtrSort() < 0 ? -nCol : nCol);
}

// ---- the sorts ----

void TDbDoc::_UpdateDevSort()
{
    // Cleared before the early return, so a request is used up even when there is nothing to sort.
    m_fSortDevs = false;
    TCvtList& oCvts = m_oDevs->m_oCvts;
    const int32_t nSort = GetDevSort();
    if (oCvts.empty() || nSort == 0)
        return;
    const auto nCol = static_cast<TDevColumnId>(std::abs(nSort));
    const bool fDesc = nSort < 0;
    // One column gives three comparers, and each may be empty on its own. For dciMaxKeys only the
    // controller comparer exists, so converters and ports are left alone.
    const TComparer<TCvtInfo> cvtCmp = Directed(CvtComparer(nCol), fDesc);
    const TComparer<TCvtPortInfo> portCmp = Directed(PortComparer(nCol), fDesc);
    const TComparer<TCtrInfo> ctrCmp = Directed(DevCtrComparer(nCol), fDesc);
    // A single row cannot change place, so neither the sort nor the update flag is needed for it.
    if (cvtCmp && oCvts.size() > 1) {
        // The list holds pointers, so sorting moves those and not the converters themselves; raw
        // pointers kept elsewhere stay valid.
        SortList(oCvts, [&cvtCmp](const auto& A, const auto& B) { return cvtCmp(*A, *B) < 0; });
        AddUpdateFlag(TDbDocUFlag::ddufCvtList);
    }
    for (const auto& pCvt : oCvts) {
        if (portCmp && pCvt->m_oPorts.size() > 1) {
            SortList(pCvt->m_oPorts, [&portCmp](const auto& A, const auto& B) { return portCmp(*A, *B) < 0; });
            AddCvtInfoUpdateFlag(TCvtIUFlag::cviufPortList);
        }
        if (!ctrCmp)
            continue;
        // Controllers are sorted within their own port and never move to another one.
        for (const auto& pPort : pCvt->m_oPorts)
            if (pPort->m_oCtrs.size() > 1) {
                SortList(pPort->m_oCtrs, [&ctrCmp](const auto& A, const auto& B) { return ctrCmp(*A, *B) < 0; });
                AddPortInfoUpdateFlag(TPortIUFlag::piufCtrList);
            }
    }
}

void TDbDoc::_UpdateCtrSort()
{
    // As in _UpdateDevSort, the request is dropped first, whether or not a sort follows.
    m_fSortCtrs = false;
    const int32_t nSort = GetCtrSort();
    if (m_oCtrs.empty() || nSort == 0)
        return;
    const auto nCol = static_cast<TCtrColumnId>(std::abs(nSort));
    const bool fDesc = nSort < 0;
    // Only the top level of the group tree is sorted, and only by name or description.
    if (const TComparer<TCtrGroup> groupCmp = Directed(GroupComparer(nCol), fDesc))
        SortList(m_oDevs->m_oCtrGroups, [&groupCmp](const auto& A, const auto& B) { return groupCmp(*A, *B) < 0; });
    // Members are compared as objects, without the dereference that the lists of pointers need.
    // The loop covers the members of top-level groups and does not go down into subgroups.
    if (const TComparer<TCtrGroup::TCGCtr> memberCmp = Directed(MemberComparer(nCol), fDesc))
        for (const auto& pGroup : m_oDevs->m_oCtrGroups)
            SortList(pGroup->m_oCtrs, [&memberCmp](const auto& A, const auto& B) { return memberCmp(A, B) < 0; });
    // This list has its own pointers to the controllers, so reordering it leaves the order under
    // each port in the device tree untouched.
    if (const TComparer<TCtrInfo> ctrCmp = Directed(CtrComparer(nCol), fDesc))
        SortList(m_oCtrs, [&ctrCmp](const TCtrInfo* A, const TCtrInfo* B) { return ctrCmp(*A, *B) < 0; });
}
