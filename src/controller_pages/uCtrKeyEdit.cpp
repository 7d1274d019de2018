/*
 * Changes a controller's key memory on behalf of the keys page: deletion, clearing, flag clicks,
 * duplicate selection and cards presented to a reader. Deletion runs in two steps, a mark on the
 * keys concerned and then one DeleteKeysWithFlag call, with a guard that wipes the marks
 * afterwards. The deleting, clearing and card functions make their changes inside a
 * TKeEditBracket, which joins the document's update with the record's. Number lookups combine the
 * number index with a separate search for the second parts of dual keys, which the index range of
 * a number does not reach.
 */
#include "controller_pages/uCtrKeyEdit.h"

#include "controller_pages/uCtrKeyViewData.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTime.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uKeyNumEntry.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace {

using KeCol = TCtrKeyColumnId;
constexpr uint32_t kKeBothMarks = dkmSelected | dkmSelectedOut;

QString KeTr(const char* AText)
{
    // The context and the English text together are the lookup key, so rewording a literal passed
    // to KeTr loses its translation and the English text is shown instead.
    return QCoreApplication::translate("TfmCtrKeysPg", AText);
}

QString KeNumText(const TCtrInfo& ACtrI, const TKeyNum& ANum)
{
    return ANum.FormatNumDef(ACtrI.m_pKeyViewFmt, QString());
}

// The document's update bracket (when there is a document) and the record's, closed on every way out.
class TKeEditBracket
{
public:
    explicit TKeEditBracket(TCtrInfo& ACtrI) : m_oCtr(ACtrI)
    {
        if (g_pDbDoc != nullptr)
            m_oDoc.emplace(*g_pDbDoc);
    }

private:
    // Members are destroyed in reverse order of declaration, so the record's guard closes first,
    // while the document's update is still open. Swapping the two would turn that around.
    std::optional<TUpdateGuard<TDbDoc>> m_oDoc;
    TCtrUpdateGuard m_oCtr;
};

// Clears the deletion mark on every key when it goes, also after a failure.
class TKeDeleteMarkGuard
{
public:
    explicit TKeDeleteMarkGuard(TCardsDump& ADump) : m_rDump(ADump) {}
    // A mark left behind would make its key go with the next DeleteKeysWithFlag(dkmDelete),
    // whatever that call was meant for.
    ~TKeDeleteMarkGuard() { m_rDump.m_oKeys.ModifyAllKeyFlags(0, dkmDelete); }
    TKeDeleteMarkGuard(const TKeDeleteMarkGuard&) = delete;
    TKeDeleteMarkGuard& operator=(const TKeDeleteMarkGuard&) = delete;

private:
    TCardsDump& m_rDump;
};

// Takes the key out of one bank of entry/exit mode: its cell there freed, the key kept.
void KeLeaveBank(TCtrInfo& ACtrI, TDKey* AKey, uint8_t ABank)
{
    // A bank whose cell is already -2 is passed over, so clearing a bank twice changes nothing the
    // second time. The mask names the cell of this one bank alone.
    if (AKey->m_aBanks[ABank].m_nCell != -2)
        ACtrI.SetKeyBankParams(AKey, ABank, ABank == 0 ? ckmCell : ckmCellOut, -2, false, 0);
}

// The keys whose number, or one of whose dual parts, is similar to ANum, in key-list order of their
// finding (the number index first, then the dual keys' second parts).
std::vector<TDKey*> KeKeysSimilarTo(const TCtrInfo& ACtrI, const TKeyNum& ANum)
{
    std::vector<TDKey*> a;
    const TCardsDump& rDump = *ACtrI.m_oCardsDump;
    int nFound = 0;
    int nLo = 0;
    int nHi = -1;
    // The index range only narrows the candidates; Similar makes the decision for each of them.
    if (rDump.m_oKeyMap.FindSimilarRange(ANum, nFound, nLo, nHi))
        for (int i = nLo; i <= nHi; ++i)
            if (rDump.m_oKeyMap[i]->m_rKeyNum.Similar(ANum))
                a.push_back(rDump.m_oKeyMap[i]);
    // Each search resumes one past the last hit and a negative index ends it. A dual key similar
    // in both parts was already found through the index, hence the test against the list so far.
    for (int i = ACtrI.FindDualHiNum(ANum, 0); i >= 0; i = ACtrI.FindDualHiNum(ANum, i + 1))
        if (std::find(a.begin(), a.end(), rDump.m_oKeys[i]) == a.end())
            a.push_back(rDump.m_oKeys[i]);
    return a;
}

void KeSelectAlone(TCardsDump& ADump, TDKey* AKey)
{
    ADump.m_oKeys.ModifyAllKeyFlags(0, kKeBothMarks);
    AKey->m_nFlags |= kKeBothMarks;
}

// The number with the key's own flags but the short bit, as a presented card updates a key.
void KeTakeCardNumber(TCtrInfo& ACtrI, TDKey* AKey, const TKeyNum& ANum)
{
    // The key type is passed as it stands and is not in the mask. The short bit is dropped so that
    // the flag of the old number is not carried over to the card's number.
    ACtrI.SetKey(AKey, ckmNumber | ckmShort | ckmFunctional | ckmDual | ckmKeyFlags, &ANum, AKey->m_nKeyType,
                 uint8_t(AKey->m_nKeyFlags & ~dkfShort));
}

// The first three number bytes (the rest of a shorter number zero) as the key of the index of second
// parts.
uint32_t KeLow3(const TKeyNum& ANum)
{
    // The bytes 12, 34, 56 (hex) give 0x563412. Different numbers may share this value, so a hit
    // must still be checked with Similar.
    return uint32_t(ANum.aDallas[0]) | uint32_t(ANum.aDallas[1]) << 8 | uint32_t(ANum.aDallas[2]) << 16;
}

// The numbers a key stands for: its number, or the two parts of a dual number.
int KeKeyParts(const TKeyNum& ANum, std::array<TKeyNum, 2>& VParts)
{
    if (!ANum.IsDual()) {
        VParts[0] = ANum;
        // The second element is left untouched here. A caller that reuses its array may therefore
        // read only as many parts as the returned count.
        return 1;
    }
    ANum.GetLoNumber(VParts[0]);
    ANum.GetHiNumber(VParts[1]);
    return 2;
}

} // namespace

uint32_t CtrKeyViewSelectMask(int8_t ABank)
{
    return ABank < 0 ? kKeBothMarks : ABank == 0 ? dkmSelected : dkmSelectedOut;
}

QString CtrKeyDeleteQuestion(const TCtrInfo& ACtrI, const std::vector<TDKey*>& AKeys)
{
    // An empty list falls through to the counting form with 0, so front() is called only when
    // there is a key.
    if (AKeys.size() == 1)
        return KeTr("Delete \"%1\"?").arg(KeNumText(ACtrI, AKeys.front()->m_rKeyNum));
    return KeTr("Delete selected items (%1 pcs.)?").arg(int(AKeys.size()));
}

void DeleteCtrKeyRows(TCtrInfo& ACtrI, const TCtrKeyViewData& AView, const std::vector<int>& ARows)
{
    if (!ACtrI.m_oCardsDump)
        return;
    TKeEditBracket upd(ACtrI);
    // Declared after the bracket and therefore destroyed before it: the marks are gone by the time
    // the update closes.
    TKeDeleteMarkGuard marks(*ACtrI.m_oCardsDump);
    const bool fOutMode = ACtrI.OutKeyMode();
    // Rows are resolved through their positions in the key list, so nothing is deleted inside the
    // loop; removing a key would shift the positions behind the remaining rows. A key reached
    // through two rows is merely marked twice.
    for (int nRow : ARows) {
        TDKey* pKey = AView.GetKey(nRow);
        if (pKey == nullptr)
            continue;
        // A bank of -1 means the whole key goes. In entry/exit mode the cell view asks the row, so
        // with both banks shown row 7 stands for cell 3 of bank 1 and its key loses that cell
        // only; the key list asks the view, which has one bank for all rows or -1.
        const int8_t nBank = !fOutMode ? int8_t(-1) : AView.CellView() ? AView.GetKeyBank(nRow) : AView.Bank();
        if (nBank < 0)
            pKey->m_nFlags |= dkmDelete;
        else
            KeLeaveBank(ACtrI, pKey, uint8_t(nBank));
    }
    ACtrI.DeleteKeysWithFlag(dkmDelete, true);
}

void DeleteCtrKeysWithMarks(TCtrInfo& ACtrI, uint32_t AMarks)
{
    if (!ACtrI.m_oCardsDump)
        return;
    TKeEditBracket upd(ACtrI);
    TKeDeleteMarkGuard marks(*ACtrI.m_oCardsDump);
    // The deletion mark is written on each key, set or cleared, so the deletion matches AMarks
    // exactly, whatever marks were there before.
    for (const auto& p : ACtrI.m_oCardsDump->m_oKeys)
        p->m_nFlags = (p->m_nFlags & AMarks) != 0 ? p->m_nFlags | dkmDelete : p->m_nFlags & ~dkmDelete;
    ACtrI.DeleteKeysWithFlag(dkmDelete, true);
}

void ClearCtrKeys(TCtrInfo& ACtrI, int8_t ABank)
{
    // Tested before the bracket is opened, so clearing an empty key memory starts no document
    // update.
    if (!ACtrI.m_oCardsDump || ACtrI.m_oCardsDump->m_oKeys.Count() == 0)
        return;
    TKeEditBracket upd(ACtrI);
    if (!ACtrI.OutKeyMode() || ABank < 0) {
        ACtrI.ClearKeys();
        return;
    }
    TKeDeleteMarkGuard marks(*ACtrI.m_oCardsDump);
    // The pointers are copied first so that the loop making the changes does not iterate over the
    // key list itself. They stay valid because leaving a bank keeps the key.
    std::vector<TDKey*> aKeys;
    for (const auto& p : ACtrI.m_oCardsDump->m_oKeys)
        aKeys.push_back(p.get());
    for (TDKey* p : aKeys)
        KeLeaveBank(ACtrI, p, uint8_t(ABank));
}

bool ToggleCtrKeyFlag(TCtrInfo& ACtrI, TDKey& AKey, TCtrKeyColumnId ACol, int8_t ABank,
                      const TCtrKeyConfirm& AConfirm)
{
    uint8_t nFlags = AKey.m_nKeyFlags;
    switch (ACol) {
    case KeCol::ckciShort: {
        // The new state follows from the number's length, not from the flag bit: a 3-byte number
        // loses the short flag, and one of another length gains it.
        const bool fShort = AKey.m_rKeyNum.GetLength() != 3;
        if (fShort) {
            // Asked only when the cut would lose something: a longer number with a zero high part
            // is shortened without a question. Declining returns before SetKey, so the key is
            // unchanged.
            if (AKey.m_rKeyNum.GetHiNumber() != 0 &&
                !AConfirm(TKeyNumEntry::ShortenQuestion(), TConfirmFlag::cfShortenKeyNum))
                return false;
            // Short and dual exclude each other, so setting one clears the other, here and in the
            // dual case below. Both bits are in the mask for that reason, and the number pointer
            // may be null because ckmNumber is not.
            nFlags = uint8_t((nFlags | dkfShort) & ~dkfDual);
        } else {
            nFlags = uint8_t(nFlags & ~dkfShort);
        }
        ACtrI.SetKey(&AKey, ckmShort | ckmDual, nullptr, AKey.m_nKeyType, nFlags);
        return true;
    }
    case KeCol::ckciFunctional:
        ACtrI.SetKey(&AKey, ckmFunctional, nullptr, AKey.m_nKeyType, uint8_t(nFlags ^ dkfFunctional));
        return true;
    case KeCol::ckciDual:
        nFlags = uint8_t(nFlags ^ dkfDual);
        if ((nFlags & dkfDual) != 0)
            nFlags = uint8_t(nFlags & ~dkfShort);
        ACtrI.SetKey(&AKey, ckmShort | ckmDual, nullptr, AKey.m_nKeyType, nFlags);
        return true;
    case KeCol::ckciBlocked:
        // A key has two bank records; a row that stands for both banks (-1) gives no single one to
        // switch.
        if (ABank < 0 || ABank > 1)
            return false;
        ACtrI.SetKeyBlocked(&AKey, uint8_t(ABank), !AKey.m_aBanks[size_t(ABank)].m_fBlocked);
        return true;
    default:
        return false;
    }
}

TCtrKeyDuplicates SelectDuplicateKeys(TCtrInfo& ACtrI)
{
    TCtrKeyDuplicates r;
    if (!ACtrI.m_oCardsDump)
        return r;
    TCardsDump& rDump = *ACtrI.m_oCardsDump;
    // The searches below rely on the number index, so it is flushed before the first of them.
    rDump.FlushKeyIndex();
    rDump.m_oKeys.ModifyAllKeyFlags(0, kKeBothMarks);
    const int nCount = rDump.m_oKeys.Count();
    // The number index has its own order; this map leads from a key found there back to its list
    // position, which decides which of two similar keys is the earlier one.
    std::unordered_map<const TDKey*, int> mListIdx;
    mListIdx.reserve(size_t(nCount));
    // The dual keys by the first three bytes of their second part.
    std::unordered_multimap<uint32_t, int> mSecondParts;
    for (int i = 0; i < nCount; ++i) {
        const TDKey* p = rDump.m_oKeys[i];
        mListIdx.emplace(p, i);
        if (p->m_rKeyNum.IsDual()) {
            TKeyNum hi;
            p->m_rKeyNum.GetHiNumber(hi);
            mSecondParts.emplace(KeLow3(hi), i);
        }
    }
    // Counts a key once however often it is found. With the same number at positions 0, 5 and 9,
    // key 0 takes 5 and 9, then key 5 finds 9 again and it is ignored: the count is 2. The first
    // key taken need not have the lowest position: if key 0 matches 8 and key 1 matches 3, it is
    // 8.
    const auto take = [&](TDKey* AKey) {
        if ((AKey->m_nFlags & kKeBothMarks) != 0)
            return;
        AKey->m_nFlags |= kKeBothMarks;
        ++r.m_nCount;
        if (r.m_pFirst == nullptr)
            r.m_pFirst = AKey;
    };
    std::array<TKeyNum, 2> aParts;
    std::vector<int> aHits;
    for (int i = 0; i < nCount; ++i) {
        const int nParts = KeKeyParts(rDump.m_oKeys[i]->m_rKeyNum, aParts);
        // The later keys matching key i, taken in list order.
        aHits.clear();
        for (int n = 0; n < nParts; ++n) {
            const TKeyNum& q = aParts[size_t(n)];
            // Keys whose number or first dual part is similar share q's first three bytes: the index
            // range of q holds them all.
            int nFound = 0;
            int nLo = 0;
            int nHi = -1;
            if (rDump.m_oKeyMap.FindSimilarRange(q, nFound, nLo, nHi))
                for (int k = nLo; k <= nHi; ++k) {
                    TDKey* pOther = rDump.m_oKeyMap[k];
                    // Skips key i itself and the earlier keys, which had their turn as i. This is
                    // why the first occurrence stays unselected.
                    if (mListIdx[pOther] <= i)
                        continue;
                    std::array<TKeyNum, 2> aOther;
                    const int nOther = KeKeyParts(pOther->m_rKeyNum, aOther);
                    bool fSimilar = pOther->m_rKeyNum.Similar(q);
                    for (int m = 0; m < nOther && !fSimilar; ++m)
                        fSimilar = aOther[size_t(m)].Similar(q);
                    if (fSimilar)
                        aHits.push_back(mListIdx[pOther]);
                }
            // Covers later dual keys whose second part matches, whichever part of key i is being
            // tried. Equal low bytes only make a candidate, and Similar decides.
            const auto range = mSecondParts.equal_range(KeLow3(q));
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second <= i)
                    continue;
                TDKey* pOther = rDump.m_oKeys[it->second];
                TKeyNum hi;
                pOther->m_rKeyNum.GetHiNumber(hi);
                if (hi.Similar(q))
                    aHits.push_back(it->second);
            }
        }
        // Hits come from two indexes and up to two parts, so they are unsorted and may repeat;
        // take drops the repeats.
        std::sort(aHits.begin(), aHits.end());
        for (int j : aHits)
            take(rDump.m_oKeys[j]);
    }
    return r;
}

QString DuplicatesMessage(int ACount)
{
    return ACount > 0 ? KeTr("Found duplicates: %1 pcs.").arg(ACount) : KeTr("No duplicates were found.");
}

bool CtrKeyCardTaken(const TAppSettings& ASettings, bool ADeskReader, bool AUsbReaderOpened)
{
    if (!ASettings.m_fReaderModeOn)
        return false;
    // In automatic mode an open USB reader silences the controller's reader, while the desk reader
    // is taken regardless of AUsbReaderOpened.
    const TKeySourceType n = ASettings.m_nKeySource;
    if (ADeskReader)
        return n == TKeySourceType::ksAuto || n == TKeySourceType::ksDeskReader;
    return n == TKeySourceType::ksCtrReader || (n == TKeySourceType::ksAuto && !AUsbReaderOpened);
}

TCtrKeyCardResult InsertCtrKeyCard(TCtrInfo& ACtrI, TReaderMode AMode, const TKeyNum& ANum)
{
    TCtrKeyCardResult r;
    if (!ACtrI.m_oCardsDump)
        return r;
    TCardsDump& rDump = *ACtrI.m_oCardsDump;
    const QString sNum = KeNumText(ACtrI, ANum);
    const QString sNotFound = KeTr("The key number \"%1\" is not found.").arg(sNum);
    switch (AMode) {
    case TReaderMode::rmSearch: {
        // Only selection marks change in this mode, so no update bracket is opened.
        rDump.m_oKeys.ModifyAllKeyFlags(0, kKeBothMarks);
        const std::vector<TDKey*> aFound = KeKeysSimilarTo(ACtrI, ANum);
        for (TDKey* p : aFound)
            p->m_nFlags |= kKeBothMarks;
        r.m_pKey = aFound.empty() ? nullptr : aFound.front();
        r.m_aMessages << (aFound.empty() ? sNotFound : KeTr("The key \"%1\" is found.").arg(sNum));
        break;
    }
    case TReaderMode::rmAdd: {
        TKeEditBracket upd(ACtrI);
        // Three lookups from the preferred to the last resort: by number with the second argument
        // true, then false, then among the second parts of dual keys. The next runs only if the
        // one before found nothing.
        TDKey* pKey = ACtrI.GetKeyByNum(ANum, true, 0);
        if (pKey == nullptr)
            pKey = ACtrI.GetKeyByNum(ANum, false, 0);
        if (pKey == nullptr) {
            const int nIdx = ACtrI.FindDualHiNum(ANum, 0);
            pKey = nIdx >= 0 ? rDump.m_oKeys[nIdx] : nullptr;
        }
        rDump.m_oKeys.ModifyAllKeyFlags(0, kKeBothMarks);
        if (pKey == nullptr) {
            pKey = rDump.m_oKeys[ACtrI.AddKey(ANum, TKeyType::ktSimple, 0, Now())];
            r.m_aMessages << KeTr("The key \"%1\" has been added.").arg(sNum);
        } else if (pKey->m_rKeyNum != ANum) {
            // A key found under a differing number takes the card's number in place, so no second
            // key appears for the same card. An equal number leaves the key as it is apart from
            // the selection.
            KeTakeCardNumber(ACtrI, pKey, ANum);
            r.m_aMessages << KeTr("The key number \"%1\" has been updated.").arg(sNum);
        } else {
            r.m_aMessages << KeTr("Key \"%1\" already exists in the database.").arg(sNum);
        }
        pKey->m_nFlags |= kKeBothMarks;
        r.m_pKey = pKey;
        break;
    }
    case TReaderMode::rmRemove: {
        const std::vector<TDKey*> aFound = KeKeysSimilarTo(ACtrI, ANum);
        // Searched before the bracket opens, so an unknown card causes no update. After a removal
        // m_pKey stays null, as the keys found no longer exist.
        if (aFound.empty()) {
            r.m_aMessages << sNotFound;
            break;
        }
        TKeEditBracket upd(ACtrI);
        TKeDeleteMarkGuard marks(rDump);
        for (TDKey* p : aFound)
            p->m_nFlags |= dkmDelete;
        ACtrI.DeleteKeysWithFlag(dkmDelete, true);
        r.m_aMessages << KeTr("Key \"%1\" removed.").arg(sNum);
        break;
    }
    case TReaderMode::rmUpdate: {
        TKeEditBracket upd(ACtrI);
        // Collected before any change, because a new number can move a key within the index range
        // being walked.
        std::vector<TDKey*> aShorter;
        int nFound = 0;
        int nLo = 0;
        int nHi = -1;
        if (rDump.m_oKeyMap.FindSimilarRange(ANum, nFound, nLo, nHi))
            for (int i = nLo; i <= nHi; ++i) {
                TDKey* p = rDump.m_oKeyMap[i];
                // Only a similar number shorter than the card's is replaced: a 3-byte key takes a
                // 6-byte card number, whereas a key of the same length is left alone.
                if (p->m_rKeyNum.Similar(ANum) && p->m_rKeyNum.GetLength() < ANum.GetLength())
                    aShorter.push_back(p);
            }
        for (TDKey* p : aShorter) {
            // The first key alone is selected and shown, though each one collected is updated and
            // gets its own message. When there is none, the earlier selection stays.
            if (r.m_pKey == nullptr) {
                KeSelectAlone(rDump, p);
                r.m_pKey = p;
            }
            KeTakeCardNumber(ACtrI, p, ANum);
            r.m_aMessages << KeTr("The key number \"%1\" has been updated.").arg(sNum);
        }
        if (aShorter.empty())
            r.m_aMessages << KeTr("There are no keys to upgrade.");
        break;
    }
    case TReaderMode::rmUndef:
        break;
    }
    return r;
}
