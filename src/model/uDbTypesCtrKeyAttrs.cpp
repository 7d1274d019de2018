// The controller record's operations on single keys: adding, changing attributes and numbers, lookups
// by number and cell, and sorting the key list.

#include "model/uDbTypesCtrInfo.h"

#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uStrUtils.h"
#include "model/uDbTypesFacPeople.h"

#include <QHash>
#include <cmath>
#include <memory>

namespace {

// Dates whose millisecond values lie less than one apart count as the same, so a tiny difference
// in the raw value is not taken for a change.
bool SameDate(TDateTime a, TDateTime b)
{
    return std::abs(DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b)) < 1;
}

// Needs nothing but operator<, so it serves numbers, enums and booleans alike. Cmp(false, true) is
// -1, which puts keys without a flag ahead of keys with it in ascending order.
template <class T> int Cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Appends the key and keeps a create date of 0 as it is, where InsertKey would put the present
// time.
int32_t TCtrInfo::AddKey(const TKeyNum& ANum, TKeyType AKeyType, uint8_t AKeyFlags, TDateTime ACreateDate)
{
    return DoInsertKey(ANum, AKeyType, AKeyFlags, ACreateDate, -1, false);
}

int32_t TCtrInfo::InsertKey(const TKeyNum& ANum, TKeyType AKeyType, uint8_t AKeyFlags, TDateTime ACreateDate,
                            int32_t AIdx)
{
    return DoInsertKey(ANum, AKeyType, AKeyFlags, ACreateDate, AIdx, true);
}

// AddKey and InsertKey both end here. The key memory must be open. No search is made for a key
// with the same number; the imports look the number up first. The returned position holds until
// the list is next sorted or changed.
int32_t TCtrInfo::DoInsertKey(const TKeyNum& ANum, TKeyType AKeyType, uint8_t AKeyFlags, TDateTime ACreateDate,
                              int32_t AIdx, bool AZeroIsNow)
{
    TCardsDump& rDump = *m_oCardsDump;
    TCtrUpdateGuard upd(*this);
    auto p = std::make_unique<TDKey>();
    p->m_rKeyNum = ANum;
    p->m_nKeyType = AKeyType;
    p->SetKeyFlags(AKeyFlags);
    p->m_dtCreateDate = ACreateDate == 0 && AZeroIsNow ? Now() : ACreateDate;
    // Taken before the move below, which leaves p empty. From then on the list owns the key and
    // the number map works with this plain pointer.
    TDKey* pKey = p.get();
    // A position outside the list means its end: with 5 keys, -1, 5 and 9 all give 5.
    int32_t nIdx = AIdx < 0 || AIdx > rDump.m_oKeys.Count() ? rDump.m_oKeys.Count() : AIdx;
    rDump.m_oKeys.Insert(nIdx, std::move(p));
    // While a batch is open the number map is left alone and marked stale instead of being updated
    // key by key.
    if (rDump.m_nIndexBatch > 0) {
        rDump.m_fIndexStale = true;
    } else {
        try {
            rDump.m_oKeyMap.Insert(pKey);
        } catch (...) {
            // List and map must hold the same keys, so a failed map insert takes the key out of
            // the list again before the error goes on. Nothing has moved since the insert, so nIdx
            // still names the new key.
            rDump.m_oKeys.Delete(nIdx);
            throw;
        }
    }
    rDump.m_fNeedAutoCell = true;
    if (rDump.m_nKeySort != 0)
        rDump.m_fNeedSortKeys = true;
    m_fCardsSync = false;
    MarkKeysChanged();
    return nIdx;
}

// Tells apart two kinds of change. If the digits stay the same, the place in the number map stays
// valid and just the number's flags are replaced; otherwise the key has to be filed again. Returns
// false, with nothing marked as changed, when the numbers are equal.
bool TCtrInfo::SetKeyNum(TDKey* AKey, const TKeyNum& ANewKeyNum)
{
    if (AKey->m_rKeyNum == ANewKeyNum)
        return false;
    TCardsDump& rDump = *m_oCardsDump;
    TCtrUpdateGuard upd(*this);
    // Dropped ahead of both branches, so the mark goes even when nothing but the number's flags
    // change.
    AKey->m_nFlags &= ~dkmFacKeyKnown;
    if (AKey->m_rKeyNum.SameNumbers(ANewKeyNum)) {
        // Of the number's flags, the dual state alone decides whether the key counts as out of
        // sync; other flag differences are stored without touching the sync state.
        if (AKey->m_rKeyNum.IsDual() != ANewKeyNum.IsDual()) {
            rDump._SetKeySyncFlag(AKey, false);
            m_fCardsSync = false;
        }
        AKey->m_rKeyNum.nNumFlags = ANewKeyNum.nNumFlags;
        ResortMarkIf(TCtrKeyColumnId::ckciNumber);
        ResortMarkIf(TCtrKeyColumnId::ckciDual);
    } else {
        // The order matters: the map looks keys up by number, so the key leaves it while it still
        // carries the old number and returns once it has the new one.
        rDump.m_oKeyMap.Remove(AKey);
        AKey->m_rKeyNum = ANewKeyNum;
        rDump.m_oKeyMap.Insert(AKey);
        ResortMarkIf(TCtrKeyColumnId::ckciNumber);
        ResortMarkIf(TCtrKeyColumnId::ckciNumSize);
        ResortMarkIf(TCtrKeyColumnId::ckciShort);
        ResortMarkIf(TCtrKeyColumnId::ckciDual);
        rDump._SetKeySyncFlag(AKey, false);
        m_fCardsSync = false;
    }
    MarkKeysChanged();
    return true;
}

// AMask picks the arguments that apply; the others are ignored. A number change goes through
// SetKeyNum, which does its own marking, so fChanged tracks just the attributes changed directly
// here.
void TCtrInfo::SetKey(TDKey* AKey, uint32_t AMask, const TKeyNum* ANum, TKeyType AKeyType, uint8_t AKeyFlags)
{
    TCtrUpdateGuard upd(*this);
    bool fChanged = false;
    if ((AMask & ckmNumber) && ANum)
        SetKeyNum(AKey, *ANum);
    if ((AMask & ckmType) && AKey->m_nKeyType != AKeyType) {
        AKey->m_nKeyType = AKeyType;
        fChanged = true;
        ResortMarkIf(TCtrKeyColumnId::ckciType);
    }
    if (AMask & (ckmShort | ckmFunctional | ckmDual | ckmKeyFlags)) {
        // Handled before the short flag, because the length chosen there depends on whether the
        // number is dual by then.
        if (AMask & ckmDual) {
            const bool fDual = (AKeyFlags & dkfDual) != 0;
            if (fDual != AKey->m_rKeyNum.IsDual()) {
                AKey->m_rKeyNum.nNumFlags = fDual ? 3 : 0;
                fChanged = true;
                ResortMarkIf(TCtrKeyColumnId::ckciDual);
            }
        }
        if (AMask & ckmShort) {
            const bool fShort = (AKeyFlags & dkfShort) != 0;
            if (fShort != AKey->m_rKeyNum.IsShort()) {
                // Works on a copy: SetKeyNum compares with the key's present number and needs the
                // old one to take the key out of the map.
                TKeyNum rNum = AKey->m_rKeyNum;
                // A dual number keeps the full length even if short is asked for: short and not
                // dual gives 3, any other mix gives 6.
                rNum.SetLength(fShort && !rNum.IsDual() ? 3 : 6);
                SetKeyNum(AKey, rNum);
            }
        }
        if ((AMask & ckmFunctional) && ((AKeyFlags & dkfFunctional) != 0) != AKey->Functional()) {
            AKey->SetKeyFlags(AKeyFlags);
            fChanged = true;
            ResortMarkIf(TCtrKeyColumnId::ckciFunctional);
        }
        // The flag byte is stored whole as soon as one of the four mask bits is set, so callers
        // pass the complete set. ImportFacKeysFromJson, for example, starts from the key's current
        // flags and switches just the functional bit.
        if (AKeyFlags != AKey->m_nKeyFlags) {
            AKey->m_nKeyFlags = AKeyFlags;
            fChanged = true;
        }
    }
    if (fChanged) {
        m_oCardsDump->_SetKeySyncFlag(AKey, false);
        m_fCardsSync = false;
        MarkKeysChanged();
    }
}

// Unlike SetKey, this leaves the sync flags alone: a new date marks the keys as changed but not as
// out of sync.
bool TCtrInfo::SetKeyCreateDate(TDKey* AKey, TDateTime ADate)
{
    if (SameDate(AKey->m_dtCreateDate, ADate))
        return false;
    TCtrUpdateGuard upd(*this);
    AKey->m_dtCreateDate = ADate;
    ResortMarkIf(TCtrKeyColumnId::ckciCreated);
    MarkKeysChanged();
    return true;
}

// ---- lookups -------------------------------------------------------------------------------------

TDKey* TCtrInfo::GetKeyByNum(const TKeyNum& AKeyNum, bool AExact, uint32_t AWithFlag) const
{
    if (!m_oCardsDump)
        return nullptr;
    // With AWithFlag 0 any key qualifies; otherwise one of the given bits is enough. The paste
    // imports use this to pass over keys whose mark they have already taken away.
    return FindKeyByNum(m_oCardsDump->m_oKeyMap, AKeyNum, AExact,
                        [AWithFlag](const TDKey* p) { return AWithFlag == 0 || (p->m_nFlags & AWithFlag) != 0; });
}

// -1 stands for "no cell" and quietly gives null, while other values out of range are also logged.
// Callers check the result for null even when the cell number is valid.
TDKey* TCtrInfo::GetKeyByCell(uint8_t ABank, int32_t ACell) const
{
    if (ACell == -1 || !m_oCardsDump)
        return nullptr;
    if (ABank <= 1 && ACell >= 0 && ACell < m_oCardsDump->m_aBanks[ABank].CellCount())
        return m_oCardsDump->m_aBanks[ABank].m_aKeyCells[static_cast<std::size_t>(ACell)];
    if (DebugLog().IsLoggable(TLogLevel::llWarning, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmWarning, QString(),
                          Format(QStringLiteral("TCtrInfo.GetKeyByCell(%d, %d): wrong parameters (MaxBankKeys=%d, "
                                                "MaxKeys=%d"),
                                 {ABank, ACell, m_nMaxBankKeys, m_nMaxKeys}));
    return nullptr;
}

// The cell is a hint: the key found there counts only if its number is similar, else the number
// alone decides. Negative cells skip the cell lookup and so cause no warning.
TDKey* TCtrInfo::GetKeyByCellAndNum(uint8_t ABank, int32_t ACell, const TKeyNum& AKeyNum) const
{
    if (ACell >= 0) {
        TDKey* pKey = GetKeyByCell(ABank, ACell);
        if (pKey && pKey->m_rKeyNum.Similar(AKeyNum))
            return pKey;
    }
    return GetKeyByNum(AKeyNum, false, 0);
}

// The first bank has precedence: ACell2 is looked at only when ACell1 is -1, so (-1, 7) tries cell
// 7 of the second bank. AWithFlag narrows just the search by number.
TDKey* TCtrInfo::GetKeyForUpdate(int32_t ACell1, int32_t ACell2, const TKeyNum& AKeyNum, uint32_t AWithFlag) const
{
    if (ACell1 != -1 || ACell2 != -1) {
        TDKey* pKey = ACell1 != -1 ? GetKeyByCell(0, ACell1) : GetKeyByCell(1, ACell2);
        if (pKey && pKey->m_rKeyNum.Similar(AKeyNum))
            return pKey;
    }
    return GetKeyByNum(AKeyNum, false, AWithFlag);
}

// Scans in list order and returns a position, or -1. Passing the last result plus one as AStart
// continues the search; a negative start counts as 0.
int32_t TCtrInfo::FindDualHiNum(const TKeyNum& AKeyNum, int32_t AStart) const
{
    if (!m_oCardsDump)
        return -1;
    const TDKeyList& rKeys = m_oCardsDump->m_oKeys;
    for (int i = std::max(0, AStart); i < rKeys.Count(); ++i) {
        const TKeyNum& rNum = rKeys[i]->m_rKeyNum;
        if (!rNum.IsDual())
            continue;
        TKeyNum rHi;
        rNum.GetHiNumber(rHi);
        if (rHi.Similar(AKeyNum))
            return i;
    }
    return -1;
}

// ---- sorting -------------------------------------------------------------------------------------

bool TCtrInfo::SetKeysSort(int32_t ASort)
{
    // The value holds column and direction in one: its size is the column id, its sign the
    // direction, and 0 means unsorted.
    if (!m_oCardsDump || ASort == m_oCardsDump->m_nKeySort)
        return false;
    TCtrUpdateGuard upd(*this);
    m_oCardsDump->m_nKeySort = ASort;
    // Switching sorting off needs no sort run: the keys stay in the order they have. Otherwise the
    // work is left to UpdateKeysSort.
    if (ASort != 0)
        m_oCardsDump->m_fNeedSortKeys = true;
    MarkKeysChanged();
    return true;
}

// Changes the column and keeps the direction: a sort of -3 with column 5 becomes -5, while 3 or 0
// becomes 5.
bool TCtrInfo::SetKeysSortCol(TCtrKeyColumnId AColId)
{
    if (!m_oCardsDump)
        return false;
    const int32_t nCol = static_cast<int32_t>(AColId);
    return SetKeysSort(m_oCardsDump->m_nKeySort < 0 ? -nCol : nCol);
}

void TCtrInfo::UpdateKeysSort()
{
    if (!m_oCardsDump)
        return;
    TCardsDump& rDump = *m_oCardsDump;
    // Cleared before the early return, so the request also counts as done when there is nothing to
    // sort.
    rDump.m_fNeedSortKeys = false;
    if (rDump.m_nKeySort == 0 || rDump.m_oKeys.Count() < 2)
        return;
    // A sort of -4, for instance, asks for column 4 in descending order.
    const TKeysComparer cmp =
        GetKeysComparer(static_cast<TCtrKeyColumnId>(std::abs(rDump.m_nKeySort)), rDump.m_nKeySort > 0);
    // The comparer is empty for a column that has no order of its own; the list then stays as it
    // is.
    if (cmp)
        rDump.m_oKeys.Sort(cmp);
}

// Applies the direction itself instead of leaving it to GetKeysComparer, whose swapping of the
// arguments would bring keys without a holder to the front in descending order. The result
// captures this, so it must not outlive the controller record.
template <class FText> TCtrInfo::TKeysComparer TCtrInfo::HolderComparer(bool AAscending, FText AText)
{
    return [this, AAscending, AText](const TDKey* l, const TDKey* r) {
        const TEmployee* el = GetEmployee(const_cast<TDKey*>(l));
        const TEmployee* er = GetEmployee(const_cast<TDKey*>(r));
        if (!el || !er)
            return el ? -1 : (er ? 1 : 0); // keys without a holder last in both directions
        const int n = AnsiCompareText(AText(el), AText(er));
        return AAscending ? n : -n;
    };
}

// Most cases build an ascending comparer that the end of the method turns round if needed; the
// holder and description columns return early with the direction built in. Join mode and the view
// format are read once here, so a comparer should be made afresh for each sort, as UpdateKeysSort
// does.
TCtrInfo::TKeysComparer TCtrInfo::GetKeysComparer(TCtrKeyColumnId AColId, bool AAscending)
{
    using C = TCtrKeyColumnId;
    const bool fJoin = JoinMode();
    // In join mode the bank that counts differs from key to key; otherwise it is the first one.
    auto OwnBank = [fJoin](const TDKey* k) -> const TDKeyBankParams& {
        return k->m_aBanks[fJoin ? k->GetJoinBankN() : 0];
    };
    TKeysComparer cmp;
    switch (AColId) {
    case C::ckciNumber: {
        const TKeyFormat* pFmt = m_pKeyViewFmt;
        if (pFmt) {
            // Formatting runs the format's expressions: each key's text is made once per comparer.
            auto pTexts = std::make_shared<QHash<const TDKey*, QString>>();
            cmp = [pFmt, pTexts](const TDKey* l, const TDKey* r) {
                // Returns the text by value: the second call in the comparison may insert into the
                // table and move its entries, which would spoil a reference from the first.
                auto Text = [&](const TDKey* k) -> QString {
                    auto it = pTexts->find(k);
                    if (it == pTexts->end())
                        it = pTexts->insert(k, k->m_rKeyNum.FormatNumDef(pFmt, QString()));
                    return *it;
                };
                return QString::compare(Text(l), Text(r), Qt::CaseSensitive);
            };
        } else {
            cmp = [](const TDKey* l, const TDKey* r) {
                return Cmp(static_cast<int64_t>(l->m_rKeyNum.GetData()), static_cast<int64_t>(r->m_rKeyNum.GetData()));
            };
        }
        break;
    }
    case C::ckciNumSize:
        cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->m_rKeyNum.GetLength(), r->m_rKeyNum.GetLength()); };
        break;
    case C::ckciShort:
        cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->m_rKeyNum.IsShort(), r->m_rKeyNum.IsShort()); };
        break;
    case C::ckciFunctional:
        cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->Functional(), r->Functional()); };
        break;
    case C::ckciDual:
        cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->m_rKeyNum.IsDual(), r->m_rKeyNum.IsDual()); };
        break;
    case C::ckciType:
        cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->m_nKeyType, r->m_nKeyType); };
        break;
    case C::ckciBank:
        // Outside join mode no comparer is set, so sorting by this column changes nothing.
        if (fJoin)
            cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->GetJoinBankN(), r->GetJoinBankN()); };
        break;
    case C::ckciCell:
        cmp = [OwnBank](const TDKey* l, const TDKey* r) { return Cmp(OwnBank(l).m_nCell, OwnBank(r).m_nCell); };
        break;
    case C::ckciBlocked:
        cmp = [OwnBank](const TDKey* l, const TDKey* r) { return Cmp(OwnBank(l).m_fBlocked, OwnBank(r).m_fBlocked); };
        break;
    case C::ckciAccess:
        cmp = [OwnBank](const TDKey* l, const TDKey* r) { return Cmp(OwnBank(l).m_nAccess, OwnBank(r).m_nAccess); };
        break;
    case C::ckciCellOut:
        cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->m_aBanks[1].m_nCell, r->m_aBanks[1].m_nCell); };
        break;
    case C::ckciBlockedOut:
        cmp = [](const TDKey* l, const TDKey* r) { return Cmp(l->m_aBanks[1].m_fBlocked, r->m_aBanks[1].m_fBlocked); };
        break;
    case C::ckciAccessOut:
        cmp = [](const TDKey* l, const TDKey* r) {
            // Blocked outranks access: an open key with access 200 comes before a blocked one with
            // access 1.
            const int n = Cmp(l->m_aBanks[1].m_fBlocked, r->m_aBanks[1].m_fBlocked);
            return n != 0 ? n : Cmp(l->m_aBanks[1].m_nAccess, r->m_aBanks[1].m_nAccess);
        };
        break;
    case C::ckciCreated:
        cmp = [](const TDKey* l, const TDKey* r) {
            // Uses the same tolerance as SetKeyCreateDate, so dates that count as unchanged there
            // also tie here.
            return SameDate(l->m_dtCreateDate, r->m_dtCreateDate) ? 0 : Cmp(l->m_dtCreateDate, r->m_dtCreateDate);
        };
        break;
    case C::ckciEmployee:
        return HolderComparer(AAscending, [](const TEmployee* e) { return e->GetFullName(); });
    case C::ckciLastName:
        return HolderComparer(AAscending, [](const TEmployee* e) { return e->LastName(); });
    case C::ckciFirstName:
        return HolderComparer(AAscending, [](const TEmployee* e) { return e->FirstName(); });
    case C::ckciSecondName:
        return HolderComparer(AAscending, [](const TEmployee* e) { return e->SecondName(); });
    case C::ckciPhoto:
        return HolderComparer(AAscending, [](const TEmployee* e) { return e->Photo(); });
    case C::ckciDescription:
        return [this, AAscending](const TDKey* l, const TDKey* r) {
            const TFacKey* fl = GetFacKey(const_cast<TDKey*>(l));
            const TFacKey* fr = GetFacKey(const_cast<TDKey*>(r));
            if (!fl || !fr)
                return fl ? -1 : (fr ? 1 : 0); // keys without a facility key last in both directions
            const int n = AnsiCompareText(fl->Description(), fr->Description());
            return AAscending ? n : -n;
        };
    default:
        break;
    }
    // An empty comparer must go back as it is: wrapped below, it would look usable to the caller's
    // check and fail when called.
    if (!cmp || AAscending)
        return cmp;
    // Descending order swaps the arguments, so ties still give 0.
    return [cmp](const TDKey* l, const TDKey* r) { return cmp(r, l); };
}
