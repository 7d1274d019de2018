/*
 * Turns a presented card or a check box click into changes of the facility's keys, and words the
 * outcome. InsertFacKeyCard makes a key number of the card, looks it up once and branches on the
 * reader mode; the page then shows the returned key and message. The two toggles change a copy of
 * the key number and write it back through SetKeyNum. The delete question reads the selection
 * flags kept in the keys themselves, the same flags that the search and add modes reset.
 */
#include "facility_pages/uFacKeyRules.h"

#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/uKeyNumEntry.h"

#include <QCoreApplication>

namespace {

QString TrKeysPg(const char* AText)
{
    return QCoreApplication::translate("TfmFacKeysPg", AText);
}

QString Quoted(const char* APattern, const QString& ANumber)
{
    return TrKeysPg(APattern).arg(ANumber);
}

} // namespace

TKeyNum FacKeyNumOfCard(const TCardNum& ACard)
{
    TKeyNum num;
    num.SetCardNum(ACard);
    // Other lengths pass unchanged: a 3-byte card stays at 3, a 5-byte one becomes 6.
    if (num.GetLength() == 4 || num.GetLength() == 5)
        num.SetLength(6);
    return num;
}

TFacKeyCardResult InsertFacKeyCard(TFacility& AFac, const TAppSettings& ASettings, const TCardNum& ACard,
                                   const TKeyFormat* AViewFmt)
{
    TFacKeyCardResult r;
    // m_fTaken is still false here, so PmInsertCard reports the card as not handled.
    if (!ASettings.m_fReaderModeOn || ASettings.m_nKeySource == TKeySourceType::ksCtrReader)
        return r;
    r.m_fTaken = true;
    const TKeyNum num = FacKeyNumOfCard(ACard);
    const QString sNum = num.FormatNumDef(AViewFmt, QString());
    TFacKey* pKey = AFac.GetKeyByNum(num, false);
    const QString sNotFound = Quoted("The key number \"%1\" is not found.", sNum);
    switch (ASettings.m_nReaderMode) {
    case TReaderMode::rmSearch:
        if (pKey == nullptr) {
            r.m_sMessage = sNotFound;
            break;
        }
        // Clearing comes first, so that the found key ends up as the one selected key, keys hidden
        // by the quick search included.
        AFac.SetAllKeySelectFlag(false);
        pKey->SetSelected(true);
        r.m_pKey = pKey;
        r.m_fSelectAlone = true;
        r.m_sMessage = Quoted("The key \"%1\" is found.", sNum);
        break;
    case TReaderMode::rmAdd:
        if (pKey != nullptr) {
            r.m_pKey = pKey;
            r.m_fSelectAlone = true;
            r.m_sMessage = Quoted("Key \"%1\" already exists in the database.", sNum);
            break;
        }
        {
            TUpdateGuard<TFacility> upd(AFac);
            AFac.SetAllKeySelectFlag(false);
            pKey = AFac.NewKey(num, false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
            pKey->SetSelected(true);
        }
        r.m_pKey = pKey;
        r.m_sMessage = Quoted("The key \"%1\" has been added.", sNum);
        break;
    case TReaderMode::rmRemove:
        if (pKey == nullptr) {
            r.m_sMessage = sNotFound;
            break;
        }
        // The found key alone: keys that others left marked deleted are no business of the card.
        AFac.RemoveKey(pKey);
        r.m_sMessage = Quoted("Key \"%1\" removed.", sNum);
        break;
    case TReaderMode::rmUpdate:
        if (pKey == nullptr) {
            r.m_sMessage = sNotFound;
            break;
        }
        // A stored number gives way only to a longer one. A 3-byte key met by a 4-byte card, by
        // now lengthened to 6, passes 3 < 6 and is rewritten; with equal lengths the card is taken
        // without key or message.
        if (pKey->m_rKeyNum.GetLength() < num.GetLength()) {
            r.m_pKey = pKey;
            pKey->SetKeyNum(num);
            r.m_sMessage = Quoted("The key number \"%1\" has been updated.", sNum);
        }
        break;
    case TReaderMode::rmUndef:
        break;
    }
    return r;
}

bool ToggleFacKeyShort(TFacKey& AKey, const TFacKeyConfirm& AConfirm)
{
    TKeyNum num = AKey.m_rKeyNum;
    if (num.GetLength() == 3) {
        num.SetLength(6);
    } else {
        // The cut to 3 bytes loses the high part, hence the question. On refusal only the copy is
        // dropped.
        if (num.GetHiNumber() != 0 && !AConfirm(TKeyNumEntry::ShortenQuestion(), TConfirmFlag::cfShortenKeyNum))
            return false;
        num.SetLength(3);
        num.SetDual(false);
    }
    AKey.SetKeyNum(num);
    return true;
}

void ToggleFacKeyDual(TFacKey& AKey)
{
    TKeyNum num = AKey.m_rKeyNum;
    if (num.IsDual())
        num.SetDual(false);
    else
        num.SetNumFlags({TKeyNumFlag::knfDual, TKeyNumFlag::knfKeybCode1});
    AKey.SetKeyNum(num);
}

int FacSelectedKeyCount(const TFacility& AFac)
{
    int n = 0;
    for (const TFacKey* p : AFac.m_oKeys)
        n += p->Selected() ? 1 : 0;
    return n;
}

QString FacKeyDeleteQuestion(const TFacility& AFac, const TKeyFormat* AViewFmt,
                             const std::function<int(const TFacKey*)>& AKeyRow)
{
    const int nCount = FacSelectedKeyCount(AFac);
    // No selected key also ends here, so below exactly one is selected and pKey cannot stay null.
    if (nCount != 1)
        return TrKeysPg("Delete selected items (%1 pcs.)?").arg(nCount);
    const TFacKey* pKey = nullptr;
    for (const TFacKey* p : AFac.m_oKeys)
        if (p->Selected())
            pKey = p;
    QString sName = pKey->m_rKeyNum.FormatNumDef(AViewFmt, QString());
    // AKeyRow counts from zero: row 4 is named "#5", as in the table's number column.
    if (sName.isEmpty())
        sName = QStringLiteral("#") + QString::number(AKeyRow(pKey) + 1);
    return TrKeysPg("Delete \"%1\"?").arg(sName);
}
