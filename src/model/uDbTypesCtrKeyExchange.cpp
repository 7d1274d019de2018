// The controller record's key exchange: the clipboard's key list, pasted facility keys, the key file,
// the keys of the facilities and the keys of another controller.

#include "model/uDbTypesCtrKeyExchange.h"

#include "database/uDb.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uJson.h"
#include "foundation/uJsonCheck.h"
#include "foundation/uStrUtils.h"
#include "model/uDbTypesCtrDoc.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uKeyJsonCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr uint32_t ckmBankFields = ckmCell | ckmBlocked | ckmAccess;
constexpr uint32_t ckmOutBankFields = ckmCellOut | ckmBlockedOut | ckmAccessOut;
// Leaves out the cell bits: keys copied from another controller bring their rights but not their
// cell numbers.
constexpr uint32_t ckmBlockedAccess = ckmBlocked | ckmAccess | ckmBlockedOut | ckmAccessOut;

// A document holding only its "info" with the name and the version.
TJSONObject DocRoot(const char* AName, const char* AVersion)
{
    TJSONObject root = TJSONObject::object();
    TJSONObject info = TJSONObject::object();
    JsonAddStr(info, "name", QLatin1String(AName));
    JsonAddStr(info, "version", QLatin1String(AVersion));
    root["info"] = std::move(info);
    return root;
}

// Without a settings object the compact form is used.
bool PrettyJson()
{
    return g_pAppSettings && g_pAppSettings->m_fPrettyJson;
}

// A pasted entry: the work key and the fields it carries (ckm* bits).
struct TPastedKey
{
    TDKey rKey;
    // Starts with the number because an entry without a readable one is rejected. The other bits
    // are added as fields are found, so a field the entry lacks leaves an existing key's value
    // alone.
    uint32_t nMask = ckmNumber;
};

// One bank's "cell", "blocked" and "access" as far as the entry carries them.
void ReadPastedBank(const TJSONValue& AObj, TDKeyBankParams& VBank, uint32_t AFieldBits, uint32_t& VMask,
                    int32_t AMaxBankKeys)
{
    // The caller passes the three bits of one bank, so each line keeps that bank's bit: with
    // ckmOutBankFields, nCell becomes ckmCellOut.
    const uint32_t nCell = AFieldBits & (ckmCell | ckmCellOut);
    const uint32_t nBlocked = AFieldBits & (ckmBlocked | ckmBlockedOut);
    const uint32_t nAccess = AFieldBits & (ckmAccess | ckmAccessOut);
    const TJSONValue* p = JsonGetValue(AObj, "cell");
    int64_t n = 0;
    if (p && p->is_number() && JsonTryGetInt64(p, n)) {
        // Values from -2 up to one below the bank's size are kept, others become -1. With a size
        // of 100, 99 stays, while 100 and -3 turn into -1. The mask bit is set in either case.
        VBank.m_nCell = n < -2 || n >= AMaxBankKeys ? -1 : int32_t(n);
        VMask |= nCell;
    }
    if (JsonTryGetBool(AObj, "blocked", VBank.m_fBlocked))
        VMask |= nBlocked;
    uint32_t nValue = 0;
    if (JsonTryGetUInt(AObj, "access", nValue)) {
        VBank.m_nAccess = uint8_t(nValue);
        VMask |= nAccess;
    }
}

// Fills the caller's work key, which is reused from entry to entry and therefore reset first.
// Returns false if the entry is no object or its "key" is missing or does not parse.
bool ReadPastedKey(const TJSONValue& AEntry, TPastedKey& VKey, int32_t AMaxBankKeys)
{
    VKey.rKey.Reset();
    VKey.rKey.m_nKeyType = TKeyType::ktUndef;
    VKey.rKey.m_nKeyFlags = 0;
    VKey.nMask = ckmNumber;
    QString sKey;
    TKeyNum rNum;
    if (!AEntry.is_object() || !JsonTryGetStr(AEntry, "key", sKey) || !rNum.TryParseHexHL(sKey))
        return false;
    uint32_t n = 0;
    if (JsonTryGetUInt(AEntry, "numFlags", n))
        rNum.SetNumFlags(TKeyNum::UIntToNumFlags(n));
    VKey.rKey.m_rKeyNum = rNum;
    int32_t nType = 0;
    // A type outside 1 to 3 counts as absent: the mask bit stays off, so an existing key keeps its
    // type and a new one gets ktUndef.
    if (JsonTryGetInt(AEntry, "type", nType) && nType >= 1 && nType <= 3) {
        VKey.rKey.m_nKeyType = TKeyType(nType);
        VKey.nMask |= ckmType;
    }
    // The flags share one byte, so their four mask bits are set together.
    if (JsonTryGetUInt(AEntry, "keyFlags", n)) {
        VKey.rKey.m_nKeyFlags = uint8_t(n);
        VKey.nMask |= ckmShort | ckmFunctional | ckmDual | ckmKeyFlags;
    }
    ReadPastedBank(AEntry, VKey.rKey.m_aBanks[0], ckmBankFields, VKey.nMask, AMaxBankKeys);
    const TJSONValue* pOut = nullptr;
    if (JsonTryGetObject(AEntry, "out", pOut))
        ReadPastedBank(*pOut, VKey.rKey.m_aBanks[1], ckmOutBankFields, VKey.nMask, AMaxBankKeys);
    // The date has no mask bit: the import uses it for new keys, while a matched key keeps its
    // own.
    JsonTryGetDateTime(AEntry, "createDate", VKey.rKey.m_dtCreateDate);
    return true;
}

// Raises unless AFault is empty: none of the keys is taken.
void RefuseKeysJson(const QString& AFault)
{
    if (!AFault.isEmpty())
        throw EConvertError(
            QCoreApplication::translate("TCtrInfo", "No key is imported; the data does not read: %1.").arg(AFault));
}

// A member of any kind as text: a string as it is, anything else as its JSON text.
QString MemberText(const TJSONValue& AValue)
{
    if (AValue.is_string())
        return Utf8TextToStr(AValue.get_ref<const std::string&>());
    // A null member reads as empty text. The file import still sets the field's bit for it, so
    // null passes on an empty value, whereas a missing member leaves the field alone.
    if (AValue.is_null())
        return QString();
    return QString::fromStdString(AValue.dump());
}

// Sets one bank's blocked flag (when AAccess is 0) or else its access.
void SetBlockedOrAccess(TCtrInfo& ACtrI, TDKey* AKey, uint8_t ABank, uint8_t AAccess)
{
    // An access of 0 means no entry, which is stored as blocked. The masks name the bits of both
    // banks so that the same call serves either value of ABank.
    if (AAccess == 0)
        ACtrI.SetKeyBankParams(AKey, ABank, ckmBlocked | ckmBlockedOut, -1, true, 0);
    else
        ACtrI.SetKeyBankParams(AKey, ABank, ckmAccess | ckmAccessOut, -1, false, AAccess);
}

} // namespace

TKeyMergeMarks::TKeyMergeMarks(TCtrInfo& ACtrI, bool AClear) : m_rCtrI(ACtrI), m_fClear(AClear)
{
    // The first argument of ModifyAllKeyFlags sets bits, the second clears them.
    m_rCtrI.m_oCardsDump->m_oKeys.ModifyAllKeyFlags(dkmDelete, 0);
}

// The imports create their hold on the key memory before this object, so it is destroyed while
// that hold still stands.
TKeyMergeMarks::~TKeyMergeMarks()
{
    if (m_rCtrI.m_oCardsDump)
        m_rCtrI.m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, dkmDelete);
}

// Has to be called explicitly once the merge is through. The destructor does not do it, so an
// import that ends early by an error deletes no unmatched keys.
void TKeyMergeMarks::DeleteUnmatched()
{
    if (m_fClear)
        m_rCtrI.DeleteKeysWithFlag(dkmDelete, true);
}

void MoveKeyToInsertIdx(TCtrInfo& ACtrI, TDKey* AKey, int32_t& AInsertIdx)
{
    TCardsDump& rDump = *ACtrI.m_oCardsDump;
    if (AInsertIdx == -1 || rDump.m_nKeySort != 0)
        return;
    const int nIdx = rDump.m_oKeys.IndexOf(AKey);
    // Taking out a key that stands before the target shifts the target down by one. In A B C D
    // with position 3, moving A gives 2, the list becomes B C A D, and the position ends at 3
    // again, right behind A.
    if (nIdx < AInsertIdx)
        --AInsertIdx;
    // One key is out of the list while it moves, so Count() - 1 is the last position that can be
    // inserted at.
    AInsertIdx = std::min(AInsertIdx, rDump.m_oKeys.Count() - 1);
    if (nIdx != AInsertIdx) {
        // Extract hands the key over without destroying it, so pointers to it, such as the
        // caller's, stay valid.
        rDump.m_oKeys.Insert(AInsertIdx, rDump.m_oKeys.Extract(nIdx));
        ACtrI.AddUpdateFlag(TCtrIUFlag::ciufKeys);
    }
    ++AInsertIdx;
}

// AFlag 0 exports the whole list; otherwise one matching bit is enough. If the key memory is not
// open, the result is a valid document with an empty list.
TJSONObject TCtrInfo::ExportKeysToJson(uint32_t AFlag) const
{
    TJSONObject root = DocRoot(KeysDocName, KeysDocVersion);
    TJSONArray a = TJSONArray::array();
    if (m_oCardsDump) {
        const bool fTwoBanks = HasFlag(TCtrFlag::ctrfTwoBanks);
        for (const auto& p : m_oCardsDump->m_oKeys)
            if (AFlag == 0 || (p->m_nFlags & AFlag) != 0)
                a.push_back(CtrKeyToJson(*p, fTwoBanks));
    }
    TJSONObject keys = TJSONObject::object();
    keys["keys"] = std::move(a);
    root["keys"] = std::move(keys);
    return root;
}

// JSON of another shape is ignored without an error, while a key list with a faulty entry is
// refused whole, before the key memory is held or any key is marked. Matched keys are updated in
// place, the rest inserted; nothing is deleted.
void TCtrInfo::ImportKeysFromJson(const TJSONValue& AJson, int32_t AInsertIdx)
{
    const TJSONValue* pKeys = nullptr;
    const TJSONValue* pArr = nullptr;
    if (!AJson.is_object() || !JsonTryGetObject(AJson, "keys", pKeys) || !JsonTryGetArray(*pKeys, "keys", pArr))
        return;
    RefuseKeysJson(KeysJsonFault(*pArr, &CtrKeyJsonFault));
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    m_oCardsDump->m_oKeys.ModifyAllKeyFlags(KeyPasteMark, 0);
    TPastedKey e;
    for (const TJSONValue& v : *pArr) {
        if (!ReadPastedKey(v, e, m_nMaxBankKeys))
            continue;
        const TDKey& w = e.rKey;
        // A cell takes part in the search only if the entry carried one; -1 keeps the work key's
        // value from being mistaken for it.
        const int32_t nCell1 = e.nMask & ckmCell ? w.m_aBanks[0].m_nCell : -1;
        const int32_t nCell2 = e.nMask & ckmCellOut ? w.m_aBanks[1].m_nCell : -1;
        TDKey* pKey = GetKeyForUpdate(nCell1, nCell2, w.m_rKeyNum, KeyPasteMark);
        if (pKey) {
            MoveKeyToInsertIdx(*this, pKey, AInsertIdx);
            SetKey(pKey, e.nMask, &w.m_rKeyNum, w.m_nKeyType, w.m_nKeyFlags);
            // Unmarked once matched, so that a later entry with the same number does not find this
            // key again by number.
            pKey->m_nFlags &= ~KeyPasteMark;
        } else {
            const int32_t nIdx = InsertKey(w.m_rKeyNum, w.m_nKeyType, w.m_nKeyFlags, w.m_dtCreateDate, AInsertIdx);
            pKey = m_oCardsDump->m_oKeys[nIdx];
            // -1 keeps appending. Otherwise the next entry goes right behind this one, so the
            // pasted keys keep their order: after an insert at 4 the next position is 5.
            if (AInsertIdx != -1)
                AInsertIdx = nIdx + 1;
        }
        // The mask limits what is written, and the loop ends at IOCount(), so "out" values are
        // dropped when that is 1.
        for (int b = 0; b < IOCount(); ++b) {
            const TDKeyBankParams& bank = w.m_aBanks[size_t(b)];
            SetKeyBankParams(pKey, uint8_t(b), e.nMask, bank.m_nCell, bank.m_fBlocked, bank.m_nAccess);
        }
    }
}

// Here the "keys" array lies directly in the root, not inside a "keys" object as in a controller's
// key list. The entries give number, type and the functional flag; cells and access are not read,
// so a matched key keeps its own.
void TCtrInfo::ImportFacKeysFromJson(const TJSONValue& AJson, int32_t AInsertIdx)
{
    const TJSONValue* pArr = nullptr;
    if (!AJson.is_object() || !JsonTryGetArray(AJson, "keys", pArr))
        return;
    RefuseKeysJson(KeysJsonFault(*pArr, &FacKeyJsonFault));
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    m_oCardsDump->m_oKeys.ModifyAllKeyFlags(KeyPasteMark, 0);
    for (const TJSONValue& v : *pArr) {
        QString sKey;
        TKeyNum rNum;
        if (!v.is_object() || !JsonTryGetStr(v, "key", sKey) || !rNum.TryParseHexHL(sKey))
            continue;
        uint32_t n = 0;
        if (JsonTryGetUInt(v, "numFlags", n))
            rNum.SetNumFlags(TKeyNum::UIntToNumFlags(n));
        int32_t nType = 0;
        // A missing or unknown type becomes ktSimple, and because the mask below includes the
        // type, this also applies to a matched key.
        const TKeyType nKeyType =
            JsonTryGetInt(v, "type", nType) && nType >= 1 && nType <= 3 ? TKeyType(nType) : TKeyType::ktSimple;
        bool fFunctional = false;
        JsonTryGetBool(v, "functional", fFunctional);
        if (TDKey* pKey = GetKeyByNum(rNum, false, KeyPasteMark)) {
            MoveKeyToInsertIdx(*this, pKey, AInsertIdx);
            // Switches the functional bit and carries the key's other flags over, since SetKey
            // stores the whole byte.
            const uint8_t nFlags =
                fFunctional ? uint8_t(pKey->m_nKeyFlags | dkfFunctional) : uint8_t(pKey->m_nKeyFlags & ~dkfFunctional);
            // The number bit is taken out of the mask, which is why the number may be null: a key
            // found by an inexact match keeps its own number.
            SetKey(pKey, ckmKeyAttrs & ~ckmNumber, nullptr, nKeyType, nFlags);
            pKey->m_nFlags &= ~KeyPasteMark;
        } else {
            TDateTime dtCreated = 0;
            JsonTryGetDateTime(v, "createDate", dtCreated);
            const int32_t nIdx =
                InsertKey(rNum, nKeyType, fFunctional ? uint8_t(dkfFunctional) : uint8_t(0), dtCreated, AInsertIdx);
            if (AInsertIdx != -1)
                AInsertIdx = nIdx + 1;
        }
    }
}

void TCtrInfo::ExportKeysToJsonFile14(const QString& AFilename)
{
    TCardsDumpHold hold(*this, false);
    const QString sDir = QFileInfo(AFilename).absolutePath();
    // mkpath also succeeds if the folder exists already, so the error means that it could not be
    // made.
    if (!QDir().mkpath(sDir))
        throw EFCreateError(QStringLiteral("Cannot create folder \"%1\"").arg(sDir));
    TJSONObject root = DocRoot(CtrDocName, CtrDocVersion);
    TJSONObject keys = TJSONObject::object();
    JsonAddInt(keys, "keysSort", m_oCardsDump->m_nKeySort);
    TJSONArray a = TJSONArray::array();
    const bool fTwoBanks = HasFlag(TCtrFlag::ctrfTwoBanks);
    for (const auto& p : m_oCardsDump->m_oKeys) {
        TJSONObject e = CtrKeyToJson(*p, fTwoBanks);
        // The holder's fields depend on the facility key: without one none is written, and without
        // an employee just the comment is.
        if (const TFacKey* pFacKey = GetFacKey(p.get())) {
            JsonAddStr(e, "comment", pFacKey->Description(), true);
            if (const TEmployee* pEmp = pFacKey->m_pEmployee) {
                JsonAddStr(e, "name", pEmp->GetFullName(), true);
                JsonAddStr(e, "photo", pEmp->Photo(), true);
            }
        }
        a.push_back(std::move(e));
    }
    keys["keys"] = std::move(a);
    root["keys"] = std::move(keys);
    JsonSaveToFile(root, AFilename, PrettyJson());
}

void TCtrInfo::ImportKeysFromJsonFile14(const QString& AFilename, bool AClear)
{
    // The file is read and checked whole first: one that is no key document, or holds no key this
    // controller can take, is refused before anything changes (with AClear it would empty the keys).
    const std::optional<TJSONValue> oRoot = JsonLoadFromFile(AFilename);
    const TJSONValue* pKeys = nullptr;
    const TJSONValue* pArr = nullptr;
    TDKey work;
    // An empty "keys" array is refused too, because none_of is true for an empty range.
    if (!oRoot || !oRoot->is_object() || !JsonTryGetObject(*oRoot, "keys", pKeys) ||
        !JsonTryGetArray(*pKeys, "keys", pArr) || std::none_of(pArr->begin(), pArr->end(), [&](const TJSONValue& e) {
            return JsonToCtrKey(e, work, m_nMaxBankKeys);
        }))
        throw Exception(LoadResString("Bad file format."));
    // Both checks come before the hold and the merge marks, so a refused file leaves the keys as
    // they were.
    RefuseKeysJson(KeysJsonFault(*pArr, &CtrKeyJsonFault));
    RefuseKeysJson(JsonMembersFault(*pKeys, {JsonNumberMember("keysSort", kJsonInt32Min, kJsonInt32Max)}));

    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    TCardsDump& rDump = *m_oCardsDump;
    // Every key is matched at most once, by cell or number; without AClear nothing is deleted.
    TKeyMergeMarks marks(*this, AClear);
    AddUpdateFlag(TCtrIUFlag::ciufKeys);
    SetCardsDumpModifiedFlag(true);
    int32_t nSort = 0;
    if (JsonTryGetInt(*pKeys, "keysSort", nSort))
        rDump.m_nKeySort = nSort;
    {
        TDb* pDb = OpenedDb();
        // One transaction spans the employee changes of the whole file. Without an open database
        // the loop runs all the same, just without a transaction.
        TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
        for (const TJSONValue& e : *pArr) {
            if (!JsonToCtrKey(e, work, m_nMaxBankKeys))
                continue;
            TDKey* pKey = ApplyCtrKey(*this, work);
            uint32_t nMask = 0;
            QString sName, sComment, sPhoto;
            // Presence alone sets the bit, so a member with empty text still reaches
            // SetKeyEmployee, while a missing one is left out of the mask.
            const auto Take = [&](const char* AName, uint32_t ABit, QString& VText) {
                if (const TJSONValue* p = JsonGetValue(e, AName)) {
                    VText = MemberText(*p);
                    nMask |= ABit;
                }
            };
            Take("name", ckmEmployee, sName);
            Take("comment", ckmDescription, sComment);
            Take("photo", ckmPhoto, sPhoto);
            if (nMask != 0)
                SetKeyEmployee(pKey, nMask, sName, sComment, sPhoto);
        }
        if (pDb)
            pDb->EndTransaction(pTrans, true);
    }
    // Comes after the whole file is merged, when the keys still marked are those that no entry
    // matched.
    marks.DeleteUnmatched();
}

// Makes the key list follow the facilities: keys that neither side grants access are deleted, with
// no option to keep them. The entry side must run first, because without a separate exit bank the
// exit pass adds to the rights the entry pass has written.
void TCtrInfo::ImportKeysFromFacility()
{
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    // Three marks start on every key: one for deletion and one for each side still unmatched. The
    // passes below take them off as they match.
    m_oCardsDump->m_oKeys.ModifyAllKeyFlags(dkmDelete | dkmNoInAccess | dkmNoOutAccess, 0);
    if (m_pInArea && m_pInArea->m_pFacility)
        _ImportKeysFromFacility(m_pInArea->m_pFacility, false);
    if (m_pOutArea && m_pOutArea->m_pFacility)
        _ImportKeysFromFacility(m_pOutArea->m_pFacility, true);
    DeleteKeysWithFlag(dkmDelete, true);
    if (!OutKeyMode())
        return;
    // With a separate exit bank, a key that was there before and matched on one side alone is
    // blocked on the other, so its old rights on that side do not live on.
    for (const auto& p : m_oCardsDump->m_oKeys) {
        if (p->m_nFlags & dkmNoInAccess)
            SetKeyBankParams(p.get(), 0, ckmBlocked, -1, true, 0);
        else if (p->m_nFlags & dkmNoOutAccess)
            SetKeyBankParams(p.get(), 1, ckmBlockedOut, -1, true, 0);
    }
}

void TCtrInfo::_ImportKeysFromFacility(TFacility* AFac, bool AOut)
{
    TCtrUpdateGuard upd(*this);
    for (int i = 0; i < AFac->m_oKeys.Count(); ++i) {
        const TFacKey* pFacKey = AFac->m_oKeys[i];
        uint8_t nAccess = 0;
        // A key without access on this side is passed over and keeps its marks, which is what
        // later gets it deleted or blocked.
        if (!pFacKey->GetAccessForCtr(this, AOut ? 1 : 0, nAccess))
            continue;
        // Searches without a mark filter, because the exit pass must also find the keys that the
        // entry pass has matched or added.
        TDKey* pKey = GetKeyByNum(pFacKey->m_rKeyNum, false, 0);
        if (pKey) {
            // The 0 for the flags has no effect, as the mask names just number and type; the key
            // keeps its flags.
            SetKey(pKey, ckmNumber | ckmType, &pFacKey->m_rKeyNum, pFacKey->m_nKeyType, 0);
            pKey->m_nFlags &= ~dkmDelete;
        } else {
            const int32_t nIdx = InsertKey(pFacKey->m_rKeyNum, pFacKey->m_nKeyType, 0, Now(), -1);
            pKey = m_oCardsDump->m_oKeys[nIdx];
        }
        if (!AOut) {
            pKey->m_nFlags &= ~dkmNoInAccess;
            SetBlockedOrAccess(*this, pKey, 0, nAccess);
            continue;
        }
        if (OutKeyMode()) {
            SetBlockedOrAccess(*this, pKey, 1, nAccess);
        } else {
            // The exit shares the first bank with the entry: a key the entry side let in gets both.
            const TDKeyBankParams& rIn = pKey->m_aBanks[0];
            // The rights are joined bit by bit: entry access 1 and exit access 2 give 3. A blocked
            // entry side adds nothing, so the exit's access stands alone.
            if (!(pKey->m_nFlags & dkmNoInAccess) && !rIn.m_fBlocked)
                nAccess = uint8_t(rIn.m_nAccess | nAccess);
            SetBlockedOrAccess(*this, pKey, 0, nAccess);
        }
        pKey->m_nFlags &= ~dkmNoOutAccess;
    }
}

// Copies attributes and rights, not cells. A null source or the controller itself is ignored;
// merging into itself would change the list being read.
void TCtrInfo::ImportKeysFromCtrInfo(TCtrInfo* AInfo, bool AClear)
{
    if (!AInfo || AInfo == this)
        return;
    TCardsDumpHold hold(*this, true);
    TCtrUpdateGuard upd(*this);
    TKeyMergeMarks marks(*this, AClear);
    TCardsDump* pSrc = AInfo->OpenCardsDump();
    try {
        const bool fSrcJoin = AInfo->JoinMode();
        for (const auto& s : pSrc->m_oKeys) {
            // With no mark filter, two source keys of similar number meet in the same key here,
            // and the later one's values stay.
            TDKey* pKey = GetKeyByNum(s->m_rKeyNum, false, 0);
            if (pKey) {
                pKey->m_nFlags &= ~dkmDelete;
                SetKey(pKey, ckmKeyAttrs, &s->m_rKeyNum, s->m_nKeyType, s->m_nKeyFlags);
            } else {
                // AddKey, unlike InsertKey, keeps an unset source date at 0 instead of making it
                // the present time.
                pKey = m_oCardsDump->m_oKeys[AddKey(s->m_rKeyNum, s->m_nKeyType, s->m_nKeyFlags, s->m_dtCreateDate)];
            }
            // In join mode a key's rights live in one bank, so just that bank is written, from the
            // source's join bank or, if the source is not in join mode, from its first bank.
            if (JoinMode()) {
                const uint8_t nBank = pKey->GetJoinBankN();
                const TDKeyBankParams& rSrc = s->m_aBanks[fSrcJoin ? s->GetJoinBankN() : 0];
                SetKeyBankParams(pKey, nBank, ckmBlockedAccess, -1, rSrc.m_fBlocked, rSrc.m_nAccess);
            } else {
                for (int b = 0; b < KeyBankCount(); ++b) {
                    // A source in join mode has one set of rights per key, which fills every bank
                    // here: with join bank 1, banks 0 and 1 both receive the values of the
                    // source's bank 1.
                    const TDKeyBankParams& rSrc = s->m_aBanks[fSrcJoin ? s->GetJoinBankN() : size_t(b)];
                    SetKeyBankParams(pKey, uint8_t(b), ckmBlockedAccess, -1, rSrc.m_fBlocked, rSrc.m_nAccess);
                }
            }
        }
    } catch (...) {
        // The source's key memory was opened here and must be closed on the error path as well.
        // This controller's own memory is left to the hold.
        AInfo->CloseCardsDump(false);
        throw;
    }
    AInfo->CloseCardsDump(false);
    // Reached only if the whole source was read, so an error midway never deletes keys that were
    // still waiting for their match.
    marks.DeleteUnmatched();
}
