/*
 * Holds the values of the key properties dialog and writes them to the facility. Load merges the
 * selected keys into one value per property and records in m_nParams which ones they share;
 * m_nCurrParams starts as a copy and tells which properties Apply writes. Apply settles its
 * questions first, then opens the document and facility updates and passes on to WriteCreated or
 * WriteEdited. Load has to run before Apply, since the key count and original number it sets
 * decide whether conflicts are looked for.
 */
#include "facility_pages/uFacKeyDlgData.h"

#include "facility_pages/uFacTreeRules.h"

#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using P = TFacKeyDlgData::TParamId;

QString TrKeyDlg(const char* AText)
{
    return QCoreApplication::translate("TfmFacKeyDlg", AText);
}

} // namespace

TFacKeyDlgData::TParamIds TFacKeyDlgData::AllParams()
{
    return {P::piKeyNumber,   P::piShort,       P::piDual,          P::piFunctional, P::piKeyType,
            P::piEmployee,    P::piAccessRight, P::piArIndividual, P::piDescription};
}

void TFacKeyDlgData::SetWritten(TParamId A, bool AOn)
{
    if (AOn)
        m_nCurrParams.Include(A);
    else
        m_nCurrParams.Exclude(A);
}

// Takes every property as shared and strikes out those in which a later selected key differs from
// the first. If two keys have the same type but different employees, piKeyType stays and the
// employee falls back to null.
void TFacKeyDlgData::Load(TKeyNumFlags ALastFlags)
{
    m_nParams = AllParams();
    m_nKeyCount = 0;
    if (m_fCreateMode) {
        m_nKeyCount = 1;
        // The empty set makes every Common test below fail, so a new key gets all the defaults;
        // the full set is put back at the end.
        m_nParams = {};
    } else {
        for (const TFacKey* pKey : m_rFacility.m_oKeys) {
            if (!pKey->Selected())
                continue;
            if (++m_nKeyCount == 1) {
                m_rKeyNum = pKey->m_rKeyNum;
                m_fShort = pKey->m_rKeyNum.IsShort();
                m_fDual = pKey->m_rKeyNum.IsDual();
                m_fFunctional = pKey->m_fFunctional;
                m_nKeyType = pKey->m_nKeyType;
                m_pEmployee = pKey->m_pEmployee;
                m_pAccessRight = pKey->m_pAccessRight;
                m_fArIndividual = pKey->m_fArIndividual;
                m_sDescription = pKey->Description();
                continue;
            }
            const auto differs = [&](P AParam, bool ADiffer) {
                if (ADiffer)
                    m_nParams.Exclude(AParam);
            };
            differs(P::piKeyNumber, pKey->m_rKeyNum != m_rKeyNum);
            differs(P::piShort, pKey->m_rKeyNum.IsShort() != m_fShort);
            differs(P::piDual, pKey->m_rKeyNum.IsDual() != m_fDual);
            differs(P::piFunctional, pKey->m_fFunctional != m_fFunctional);
            differs(P::piKeyType, pKey->m_nKeyType != m_nKeyType);
            differs(P::piEmployee, pKey->m_pEmployee != m_pEmployee);
            differs(P::piAccessRight, pKey->m_pAccessRight != m_pAccessRight);
            differs(P::piArIndividual, pKey->m_fArIndividual != m_fArIndividual);
            differs(P::piDescription, pKey->Description() != m_sDescription);
        }
    }
    // The defaults of the values the keys do not share (all of them for a new key).
    if (!Common(P::piKeyNumber))
        m_rKeyNum = TKeyNumEntry::NewNum(ALastFlags);
    // Short and dual fall back to the state of m_rKeyNum, so the number must have its own default
    // first.
    if (!Common(P::piShort))
        m_fShort = m_rKeyNum.IsShort();
    if (!Common(P::piDual))
        m_fDual = m_rKeyNum.IsDual();
    if (!Common(P::piFunctional))
        m_fFunctional = false;
    if (!Common(P::piKeyType))
        m_nKeyType = TKeyType::ktSimple;
    if (!Common(P::piEmployee))
        m_pEmployee = nullptr;
    if (!Common(P::piAccessRight))
        m_pAccessRight = nullptr;
    if (!Common(P::piArIndividual))
        m_fArIndividual = false;
    if (!Common(P::piDescription))
        m_sDescription.clear();
    if (m_fCreateMode)
        m_nParams = AllParams();
    // Shared values count as written from the start, which only gives each key what it already
    // has; the others stay out until SetWritten adds them.
    m_nCurrParams = m_nParams;
    m_rOrigKeyNum = m_rKeyNum;
}

QString TFacKeyDlgData::CaptionSuffix() const
{
    if (m_fCreateMode || m_nKeyCount <= 1)
        return {};
    return QStringLiteral(" (") + TrKeyDlg("%1 pcs.").arg(m_nKeyCount) + QLatin1Char(')');
}

TFacKey* TFacKeyDlgData::FindNumber(const TKeyNum& ANum) const
{
    int nIdx = m_rFacility.FindDualHiNum(ANum, 0);
    // Passes over the edited key itself by searching on from the next index. One repeat is enough
    // while a single key is selected, the only case in which Apply looks for conflicts when
    // editing.
    if (!m_fCreateMode && nIdx >= 0 && m_rFacility.m_oKeys[nIdx]->Selected())
        nIdx = m_rFacility.FindDualHiNum(ANum, nIdx + 1);
    if (nIdx >= 0)
        return m_rFacility.m_oKeys[nIdx];
    const TNumToKeyMap<TFacKey>& map = *m_rFacility.m_oKeyMap;
    int nFound = 0;
    int nLo = 0;
    int nHi = -1;
    if (!map.FindSimilarRange(ANum, nFound, nLo, nHi))
        return nullptr;
    for (int i = nLo; i <= nHi; ++i) {
        TFacKey* p = map[i];
        if (p->m_rKeyNum.Similar(ANum) && (m_fCreateMode || !p->Selected()))
            return p;
    }
    return nullptr;
}

// A dual number is looked up by its two parts in turn, since either may clash with another key.
TFacKey* TFacKeyDlgData::FindConflict(const TKeyNum& ANum) const
{
    if (!ANum.IsDual())
        return FindNumber(ANum);
    TKeyNum part;
    ANum.GetLoNumber(part);
    if (TFacKey* p = FindNumber(part))
        return p;
    ANum.GetHiNumber(part);
    return FindNumber(part);
}

bool TFacKeyDlgData::Apply(TKeyNum ANum, const TKeyNumEntry::TConfirm& AConfirm, const TAskRewrite& AAskRewrite,
                           const TKeyFormat* AViewFmt)
{
    if (Written(P::piKeyNumber) && !ANum.IsDual() && !TKeyNumEntry::ApplyShortState(ANum, m_fShort, AConfirm))
        return false;
    TFacKey* pFound = nullptr;
    // Several keys keep their own numbers, so only a single one can run into a conflict. An
    // unchanged number is not searched for when editing, but a new key's always is.
    if (m_nKeyCount == 1 && (m_fCreateMode || ANum != m_rOrigKeyNum)) {
        pFound = FindConflict(ANum);
        if (pFound != nullptr) {
            const TRewrite nAnswer =
                AAskRewrite(TrKeyDlg("The key \"%1\" already exists. Rewrite?").arg(ANum.FormatNumDef(AViewFmt, QString())));
            if (nAnswer == TRewrite::Cancel)
                return false;
            // No leaves the other key alone and still writes the number. Yes keeps pFound set, so
            // that key is overwritten on create or removed on edit.
            if (nAnswer == TRewrite::No)
                pFound = nullptr;
        }
    }
    {
        TUpdateGuard<TDbDoc> docUpd(*g_pDbDoc);
        TUpdateGuard<TFacility> facUpd(m_rFacility);
        if (m_fCreateMode)
            WriteCreated(ANum, pFound);
        else
            WriteEdited(ANum, pFound);
    }
    m_rKeyNum = ANum;
    // A second Apply with the same number then passes without the rewrite question.
    m_rOrigKeyNum = ANum;
    return true;
}

// Clears the selection first, so that the new or rewritten key ends up as the only selected one.
// With create mode off, the next Apply finds it by that flag and edits it.
void TFacKeyDlgData::WriteCreated(const TKeyNum& ANum, TFacKey* AFound)
{
    m_rFacility.SetAllKeySelectFlag(false);
    TFacKey* pKey = AFound;
    if (pKey != nullptr)
        pKey->SetProperties(ANum, m_fFunctional, m_nKeyType, m_pEmployee, m_pAccessRight, m_fArIndividual,
                            m_sDescription);
    else
        pKey = m_rFacility.NewKey(ANum, m_fFunctional, m_nKeyType, m_pEmployee, m_pAccessRight, m_fArIndividual,
                                  m_sDescription, 0, -1);
    pKey->SetSelected(true);
    m_pNewKey = pKey;
    m_fCreateMode = false;
}

// A single key takes the entered number whole. With several, each starts from its own and takes
// over only written dual and short states: if m_fShort is set, a single number that is not short
// gets SetLength(3), and one already short is left alone.
TKeyNum TFacKeyDlgData::NumberOf(const TFacKey& AKey, const TKeyNum& ANum) const
{
    if (m_nKeyCount == 1)
        return ANum;
    TKeyNum num = AKey.m_rKeyNum;
    if (Written(P::piDual) && num.IsDual() != m_fDual)
        num.nNumFlags = m_fDual ? ANum.nNumFlags : 0;
    if (!num.IsDual() && Written(P::piShort) && num.IsShort() != m_fShort)
        num.SetLength(m_fShort ? 3 : 6);
    return num;
}

void TFacKeyDlgData::WriteEdited(const TKeyNum& ANum, TFacKey* AFound)
{
    if (AFound != nullptr)
        m_rFacility.RemoveKey(AFound);
    // Gathered before the writes, so that the loop below does not walk m_oKeys while SetProperties
    // changes the keys.
    std::vector<TFacKey*> aKeys;
    for (TFacKey* p : m_rFacility.m_oKeys)
        if (p->Selected())
            aKeys.push_back(p);
    for (TFacKey* p : aKeys) {
        // Takes the dialog's value for a written property and the key's own otherwise, which is
        // how unshared values survive an edit of several keys.
        const auto value = [&](P AParam, auto AMine, auto AOwn) { return Written(AParam) ? AMine : AOwn; };
        p->SetProperties(NumberOf(*p, ANum), value(P::piFunctional, m_fFunctional, p->m_fFunctional),
                         value(P::piKeyType, m_nKeyType, p->m_nKeyType),
                         value(P::piEmployee, m_pEmployee, p->m_pEmployee),
                         value(P::piAccessRight, m_pAccessRight, p->m_pAccessRight),
                         value(P::piArIndividual, m_fArIndividual, p->m_fArIndividual),
                         value(P::piDescription, m_sDescription, p->Description()));
    }
}

// Fetches each full name once instead of in every comparison. The sort is stable, so employees of
// equal name keep their order in m_oEmps; names compare by character code, not by language rules.
std::vector<TEmployee*> TFacKeyDlgData::SortedEmployees() const
{
    std::vector<TEmployee*> a(m_rFacility.m_oEmps.begin(), m_rFacility.m_oEmps.end());
    std::vector<std::pair<QString, TEmployee*>> named;
    named.reserve(a.size());
    for (TEmployee* p : a)
        named.emplace_back(p->GetFullName(), p);
    std::stable_sort(named.begin(), named.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < named.size(); ++i)
        a[i] = named[i].second;
    return a;
}

std::vector<std::pair<TAccessRight*, QString>> TFacKeyDlgData::IndentedAccessRights() const
{
    std::vector<std::pair<TAccessRight*, QString>> a;
    FacTreeIndentedNames(m_rFacility.m_oARs, 0, a);
    return a;
}
