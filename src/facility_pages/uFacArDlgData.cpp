#include "facility_pages/uFacArDlgData.h"

#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using TArDlgParam = TFacArDlgData::TParamId;

QString ArDlgTr(const char* AText)
{
    return QCoreApplication::translate("TfmFacAccessRightDlg", AText);
}

// The facility's update bracket, closed also when a write raises.
class TArFacBracket
{
public:
    explicit TArFacBracket(TFacility& AFac) : m_rFac(AFac) { m_rFac.BeginUpdate(); }
    ~TArFacBracket() { m_rFac.EndUpdate(); }
    TArFacBracket(const TArFacBracket&) = delete;
    TArFacBracket& operator=(const TArFacBracket&) = delete;

private:
    TFacility& m_rFac;
};

uint16_t ArPermsWord(const TArCtrPerms* APerms, int AIO)
{
    return APerms != nullptr ? APerms->m_aTZs[AIO] : 0;
}

void AddArBaseItems(const TFacOwnList<TAccessRight>& AList, const QString& APrefix,
               const std::vector<TAccessRight*>& AExcluded, std::vector<TFacArDlgData::TBaseItem>& VItems)
{
    std::vector<TAccessRight*> aSorted(AList.begin(), AList.end());
    std::stable_sort(aSorted.begin(), aSorted.end(),
                     [](const TAccessRight* a, const TAccessRight* b) { return a->m_sName < b->m_sName; });
    for (TAccessRight* p : aSorted) {
        if (std::find(AExcluded.begin(), AExcluded.end(), p) != AExcluded.end())
            continue;
        VItems.push_back({APrefix + p->m_sName, p});
        AddArBaseItems(p->m_oARs, APrefix + p->m_sName + QStringLiteral(" > "), AExcluded, VItems);
    }
}

} // namespace

TFacArDlgData::TFacArDlgData(TFacility& AFacility, bool ACreateMode)
    : m_rFacility(AFacility), m_fCreateMode(ACreateMode), m_oGrid(AFacility)
{
}

void TFacArDlgData::PresetParent(TAccessRight* AParent)
{
    m_pParentAr = AParent;
    m_nParams.Include(TArDlgParam::piParent);
}

std::vector<TAccessRight*> TFacArDlgData::EditedRights() const
{
    std::vector<TAccessRight*> a;
    m_rFacility._EnumAllARs(m_rFacility.m_oARs, [&](TAccessRight* p) {
        if (p->Selected())
            a.push_back(p);
        return true;
    });
    return a;
}

void TFacArDlgData::Open()
{
    m_oGrid.UpdateCtrs();
    if (m_fCreateMode) {
        EmptyUnsharedFields();
        m_nArCount = 1;
        m_nParams = {TArDlgParam::piName, TArDlgParam::piParent, TArDlgParam::piDescription};
    } else {
        TakeRights();
    }
    m_nCurrParams = m_nParams;
    for (const auto& p : m_oGrid.List())
        for (TArCtrIOState& s : p->m_aIO)
            s.m_nDefined = s.m_nUniform;
    m_oGrid.ShortUpdate();
}

void TFacArDlgData::TakeRights()
{
    const std::vector<TAccessRight*> aRights = EditedRights();
    m_nArCount = int(aRights.size());
    for (size_t i = 0; i < aRights.size(); ++i) {
        const TAccessRight* r = aRights[i];
        if (i == 0) {
            m_sName = r->m_sName;
            m_pParentAr = r->m_pParent;
            m_sDescription = r->m_sDescription;
            m_nParams = {TArDlgParam::piName, TArDlgParam::piParent, TArDlgParam::piDescription};
            for (const auto& p : m_oGrid.List())
                for (int io = 0; io < 2; ++io) {
                    p->m_aIO[size_t(io)].m_nPerms = ArPermsWord(r->GetCtrPerms(p->m_pCtrI), io);
                    p->m_aIO[size_t(io)].m_nUniform = kArAllBits;
                }
            continue;
        }
        if (r->m_sName != m_sName)
            m_nParams.Exclude(TArDlgParam::piName);
        if (r->m_pParent != m_pParentAr)
            m_nParams.Exclude(TArDlgParam::piParent);
        if (r->m_sDescription != m_sDescription)
            m_nParams.Exclude(TArDlgParam::piDescription);
        for (const auto& p : m_oGrid.List())
            for (int io = 0; io < 2; ++io) {
                TArCtrIOState& s = p->m_aIO[size_t(io)];
                s.m_nUniform &= uint16_t(~(s.m_nPerms ^ ArPermsWord(r->GetCtrPerms(p->m_pCtrI), io)));
            }
    }
    EmptyUnsharedFields();
}

void TFacArDlgData::EmptyUnsharedFields()
{
    if (!m_nParams.Contains(TArDlgParam::piName))
        m_sName.clear();
    if (!m_nParams.Contains(TArDlgParam::piParent))
        m_pParentAr = nullptr;
    if (!m_nParams.Contains(TArDlgParam::piDescription))
        m_sDescription.clear();
}

std::vector<TFacArDlgData::TBaseItem> TFacArDlgData::BaseList() const
{
    std::vector<TBaseItem> aItems{{ArDlgTr("<None>"), nullptr}};
    const std::vector<TAccessRight*> aExcluded =
        m_fCreateMode ? std::vector<TAccessRight*>{} : EditedRights();
    AddArBaseItems(m_rFacility.m_oARs, QString(), aExcluded, aItems);
    return aItems;
}

// ---- apply ----

TAccessRight* TFacArDlgData::FindNamesake() const
{
    const TFacOwnList<TAccessRight>& aLevel = m_pParentAr != nullptr ? m_pParentAr->m_oARs : m_rFacility.m_oARs;
    const int n = TAccessRight::FindByName(aLevel, m_sName);
    return n >= 0 ? aLevel[n] : nullptr;
}

TFacArDlgData::TApplyResult TFacArDlgData::CheckReplace(TAccessRight* ANamesake, const TAccessRight* AEdited,
                                                        const std::function<bool(const QString&)>& AConfirmReplace)
{
    if (ANamesake == nullptr)
        return TApplyResult::arApplied;
    if (AEdited != nullptr && AEdited->IsChildOf(ANamesake)) {
        m_sReplaced = ANamesake->m_sName;
        return TApplyResult::arReplacesAncestor;
    }
    const QString sQuestion = ArDlgTr("\"%1\" is already in the list. Replace it?").arg(m_sName);
    return AConfirmReplace(sQuestion) ? TApplyResult::arApplied : TApplyResult::arRefused;
}

QString TFacArDlgData::ApplyErrorText(TApplyResult AResult) const
{
    switch (AResult) {
    case TApplyResult::arEmptyName:
        return ArDlgTr("The field must be filled in.");
    case TApplyResult::arBadName:
        return ArDlgTr("Wrong name. The '\\' character is not allowed in the name.");
    case TApplyResult::arReplacesAncestor:
        return ArDlgTr("\"%1\" cannot be replaced: the access right being edited lies within it.").arg(m_sReplaced);
    case TApplyResult::arApplied:
    case TApplyResult::arRefused:
        break;
    }
    return {};
}

TFacArDlgData::TApplyResult TFacArDlgData::Apply(const std::function<bool(const QString&)>& AConfirmReplace)
{
    if (m_nArCount == 1) {
        if (m_sName.isEmpty())
            return TApplyResult::arEmptyName;
        if (m_sName.contains(QLatin1Char('\\')))
            return TApplyResult::arBadName;
    }
    if (m_fCreateMode) {
        TAccessRight* pNamesake = FindNamesake();
        const TApplyResult r = CheckReplace(pNamesake, nullptr, AConfirmReplace);
        if (r != TApplyResult::arApplied)
            return r;
        ApplyCreate(pNamesake);
        return TApplyResult::arApplied;
    }
    const std::vector<TAccessRight*> aRights = EditedRights();
    if (aRights.empty())
        return TApplyResult::arApplied;
    if (aRights.size() > 1) {
        ApplySeveral(aRights);
        return TApplyResult::arApplied;
    }
    TAccessRight* pRight = aRights.front();
    TAccessRight* pNamesake = pRight->m_sName != m_sName ? FindNamesake() : nullptr;
    const TApplyResult r = CheckReplace(pNamesake, pRight, AConfirmReplace);
    if (r != TApplyResult::arApplied)
        return r;
    ApplyOne(pRight, pNamesake);
    return TApplyResult::arApplied;
}

void TFacArDlgData::DeleteRight(TAccessRight* ARight)
{
    if (TAccessRight* pParent = ARight->m_pParent)
        pParent->DeleteAccessRight(pParent->m_oARs.IndexOf(ARight));
    else
        m_rFacility.DeleteAccessRight(m_rFacility.m_oARs.IndexOf(ARight));
}

void TFacArDlgData::ApplyCreate(TAccessRight* ANamesake)
{
    TArFacBracket bracket(m_rFacility);
    if (ANamesake != nullptr)
        DeleteRight(ANamesake);
    m_rFacility.SetAllArSelectFlag(false);
    TAccessRight* pNew = m_pParentAr != nullptr
                             ? m_pParentAr->NewAccessRight(m_sName, m_sDescription, false, -1)
                             : m_rFacility.NewAccessRight(m_sName, m_sDescription, false, nullptr, -1);
    TArCtrPermsList perms;
    GetCtrPerms(perms);
    pNew->SetCtrPerms(perms);
    pNew->SetSelected(true);
    m_pNewAr = pNew;
    m_fCreateMode = false;
}

void TFacArDlgData::ApplyOne(TAccessRight* ARight, TAccessRight* ANamesake)
{
    TArFacBracket bracket(m_rFacility);
    if (ANamesake != nullptr)
        DeleteRight(ANamesake);
    ARight->SetProperties(m_sName, m_pParentAr, m_sDescription);
    TArCtrPermsList perms;
    GetCtrPerms(perms);
    ARight->SetCtrPerms(perms);
}

void TFacArDlgData::ApplySeveral(const std::vector<TAccessRight*>& ARights)
{
    TArFacBracket bracket(m_rFacility);
    for (TAccessRight* r : ARights) {
        r->SetProperties(r->m_sName, m_nCurrParams.Contains(TArDlgParam::piParent) ? m_pParentAr : r->m_pParent,
                         m_nCurrParams.Contains(TArDlgParam::piDescription) ? m_sDescription : r->m_sDescription);
        TArCtrPermsList perms;
        GetCtrPermsForAr(r, perms);
        r->SetCtrPerms(perms);
    }
}

void TFacArDlgData::GetCtrPerms(TArCtrPermsList& VList) const
{
    VList.Clear();
    for (const auto& p : m_oGrid.List()) {
        TArCtrPerms rec;
        rec.m_pCtrInfo = p->m_pCtrI;
        rec.m_aTZs[0] = p->Word(0);
        rec.m_aTZs[1] = p->Word(1);
        if (rec.m_aTZs[0] != 0 || rec.m_aTZs[1] != 0)
            VList.Insert(rec);
    }
}

void TFacArDlgData::GetCtrPermsForAr(const TAccessRight* ARight, TArCtrPermsList& VList) const
{
    VList.Clear();
    for (const auto& p : m_oGrid.List()) {
        const TArCtrPerms* pOwn = ARight->GetCtrPerms(p->m_pCtrI);
        TArCtrPerms rec;
        rec.m_pCtrInfo = p->m_pCtrI;
        for (int io = 0; io < 2; ++io)
            rec.m_aTZs[io] = uint16_t(ArPermsWord(pOwn, io) | p->Word(io));
        if (rec.m_aTZs[0] != 0 || rec.m_aTZs[1] != 0)
            VList.Insert(rec);
    }
}
