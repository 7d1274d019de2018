// The connection page deleting the selected devices or controller-table rows, clearing either list,
// refreshing presence and rebooting network converters: the questions and the selection (the device
// work is TConnDevWork's).
#include "main_window/connection_page/ConnectPg.h"

#include "main_window/connection_page/uConnectPgRows.h"
#include "model/uDbTypesPortNames.h"
#include "storage/uDbDoc.h"
#include "storage/uDbDocDevices.h"
#include "storage/uDbDocTrans.h"

#include <QGuiApplication>

#include <set>

namespace {

void CollectGroupTree(TCtrGroup* AGroup, std::set<const TCtrGroup*>& VGone)
{
    VGone.insert(AGroup);
    for (const auto& pChild : AGroup->m_oGroups)
        CollectGroupTree(pChild.get(), VGone);
}

QString DevRecName(const TDevViewData::TDvdRec& ARec)
{
    switch (ARec.m_nType) {
    case TDvdItemType::DvdItemCvt:
        return ARec.Cvt()->GetDisplayName();
    case TDvdItemType::DvdItemPort:
        return FormatPortNumTitle(ARec.m_nInfoIdx, ARec.Port()->m_sPortName);
    case TDvdItemType::DvdItemCtr:
        return ARec.Ctr()->GetDisplayName();
    case TDvdItemType::DvdItemUndef:
        break;
    }
    return {};
}

// A converter that can be told to reboot: a stored key and a current TCP port with a remote address.
bool RebootQualifies(const TDevViewData::TDvdRec& ARec)
{
    if (ARec.m_nType != TDvdItemType::DvdItemCvt)
        return false;
    const TCvtInfo* pCvtI = ARec.Cvt();
    const TCvtPortInfo* pPortI = pCvtI->CurrentPort();
    return pCvtI->m_nAuthKey != -1 && pPortI != nullptr &&
           (pPortI->m_nPortType == TPortType::ptServer || pPortI->m_nPortType == TPortType::ptClient) &&
           !pPortI->m_sRemoteIP.isEmpty();
}

} // namespace

bool TfmConnectPg::ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool TfmConnectPg::ConfirmDelete(int ACount, const QString& AName)
{
    if (!Host().CanConfirm(TConfirmFlag::cfDeleteItem))
        return true;
    const QString sText = ACount == 1 ? tr("Delete \"%1\"?").arg(AName)
                                      : tr("Delete selected items (%1 pcs.)?").arg(ACount);
    return Host().Confirm(sText, TConfirmFlag::cfDeleteItem, nullptr);
}

bool TfmConnectPg::DeleteItem(bool AForce)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevDeleteItems(AForce) : CtrDeleteItems(AForce);
}

bool TfmConnectPg::DevDeleteItems(bool AForce)
{
    const std::vector<int> aRows = SelectedDevRows(m_oDevVD);
    if (aRows.empty() || g_pDbDoc == nullptr)
        return false;
    if (!AForce) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(aRows.front());
        if (aRows.size() == 1 && r.m_nType == TDvdItemType::DvdItemUndef)
            return false;
        if (!ConfirmDelete(int(aRows.size()), aRows.size() == 1 ? DevRecName(r) : QString()))
            return false;
    }
    std::vector<std::pair<TDvdItemType, void*>> aItems;
    for (int i : aRows)
        aItems.emplace_back(m_oDevVD.GetRec(i).m_nType, m_oDevVD.GetRec(i).m_pInfo);
    if (!DevCloseItems(false))
        return false;
    ModifyCvtListStates(g_pDocDevices->m_oCvts, {}, {TCvtInfoState::cvisMarked}, {}, {TPortInfoState::pisMarked}, {},
                        TCtrInfoState{TCtrIStateFlag::ctrisMarked});
    for (const auto& [nType, pInfo] : aItems) {
        switch (nType) {
        case TDvdItemType::DvdItemCvt:
            static_cast<TCvtInfo*>(pInfo)->SetState(TCvtInfoState::cvisMarked, true);
            break;
        case TDvdItemType::DvdItemPort:
            static_cast<TCvtPortInfo*>(pInfo)->SetState(TPortInfoState::pisMarked, true);
            break;
        case TDvdItemType::DvdItemCtr:
            static_cast<TCtrInfo*>(pInfo)->SetState(TCtrIStateFlag::ctrisMarked, true);
            m_oDevWork.Handles().CloseCtr(static_cast<TCtrInfo*>(pInfo)->Id(), nullptr);
            break;
        case TDvdItemType::DvdItemUndef:
            return false;
        }
    }
    const bool fResult = g_pDbDoc->DeleteMarkedDevices();
    SetIdleIfCurrent(TTableId::tiDevs);
    return fResult;
}

bool TfmConnectPg::CtrDeleteItems(bool AForce)
{
    const std::vector<int> aRows = SelectedCtrRows(m_oCtrVD);
    if (aRows.empty() || g_pDbDoc == nullptr)
        return false;
    if (!AForce) {
        const TCtrViewData::TVdRec& r = m_oCtrVD.GetRec(aRows.front());
        const QString sName = r.Group() ? r.Group()->m_sName : r.Ctr()->GetDisplayName();
        if (!ConfirmDelete(int(aRows.size()), sName))
            return false;
    }
    // What each row asks for, taken before anything changes the rows.
    struct TCtrDeleteStep
    {
        TCtrGroup* pGroup = nullptr;  // a group row: the group with its subtree
        TCtrGroup* pParent = nullptr; // a member row: the membership in this group
        TCtrInfo* pCtrI = nullptr;
    };
    std::vector<TCtrDeleteStep> aSteps;
    for (int i : aRows) {
        const TCtrViewData::TVdRec& r = m_oCtrVD.GetRec(i);
        if (r.Group())
            aSteps.push_back({r.Group(), nullptr, nullptr});
        else if (r.m_nLevel != 0)
            aSteps.push_back({nullptr, m_oCtrVD.GetParentGroup(i), r.Ctr()});
        else
            aSteps.push_back({nullptr, nullptr, r.Ctr()});
    }
    if (!CtrCloseItems(true))
        return false;
    {
        TDocUpdateGuard oUpdate;
        TDocTrans oTrans(g_pDbDoc->Db());
        // A group removed with its parent, a membership of a removed group and a controller removed
        // from the top level are gone already: no step touches them again.
        std::set<const TCtrGroup*> aGoneGroups;
        std::set<const TCtrInfo*> aGoneCtrs;
        for (const TCtrDeleteStep& s : aSteps) {
            if (s.pGroup) {
                if (aGoneGroups.count(s.pGroup))
                    continue;
                CollectGroupTree(s.pGroup, aGoneGroups);
                g_pDocDevices->RemoveCtrGroup(s.pGroup);
            } else if (s.pParent) {
                if (aGoneGroups.count(s.pParent) || aGoneCtrs.count(s.pCtrI))
                    continue;
                s.pParent->RemoveCtr(s.pCtrI);
            } else if (s.pCtrI && !aGoneCtrs.count(s.pCtrI)) {
                aGoneCtrs.insert(s.pCtrI);
                m_oDevWork.Handles().CloseCtr(s.pCtrI->Id(), nullptr);
                g_pDbDoc->RemoveCtrInfo(s.pCtrI);
            }
        }
        oTrans.Commit();
    }
    SetIdleIfCurrent(TTableId::tiCtrs);
    return true;
}

bool TfmConnectPg::ClearList(bool AForce)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevClearList(AForce) : CtrClearList(AForce);
}

bool TfmConnectPg::DevClearList(bool AForce)
{
    if (!AForce && Host().CanConfirm(TConfirmFlag::cfDeleteItem) &&
        !Host().Confirm(tr("Really?"), TConfirmFlag::cfDeleteItem, nullptr))
        return false;
    m_oDevWork.ClearDevices();
    return true;
}

bool TfmConnectPg::CtrClearList(bool AForce)
{
    if (!AForce && Host().CanConfirm(TConfirmFlag::cfDeleteItem) &&
        !Host().Confirm(tr("Really?"), TConfirmFlag::cfDeleteItem, nullptr))
        return false;
    m_oDevWork.ClearCtrs();
    return true;
}

bool TfmConnectPg::Refresh()
{
    return m_nCurrTableId == TTableId::tiDevs ? DevRefresh() : CtrRefresh();
}

bool TfmConnectPg::DevRefresh()
{
    if (!m_oDevWork.RefreshDevices())
        return false;
    SetIdleIfCurrent(TTableId::tiDevs);
    return true;
}

bool TfmConnectPg::CtrRefresh()
{
    if (!m_oDevWork.RefreshCtrs())
        return false;
    SetIdleIfCurrent(TTableId::tiCtrs);
    return true;
}

bool TfmConnectPg::DevRebootCvts(bool AForce)
{
    const std::vector<int> aRows = SelectedDevRows(m_oDevVD);
    if (aRows.empty())
        return false;
    std::vector<TCvtInfo*> aCvts;
    for (int i : aRows)
        if (RebootQualifies(m_oDevVD.GetRec(i)))
            aCvts.push_back(m_oDevVD.GetRec(i).Cvt());
    if (!AForce && Host().CanConfirm(TConfirmFlag::cfRebootCvt)) {
        if (aCvts.empty())
            return false;
        const QString sText = aCvts.size() == 1
                                  ? tr("Reboot the %1 converter?").arg(aCvts.front()->GetDisplayName())
                                  : tr("Reboot selected converters (%1 pcs.)?").arg(aCvts.size());
        if (!Host().Confirm(sText, TConfirmFlag::cfRebootCvt, nullptr))
            return false;
    }
    return m_oDevWork.RebootCvts(aCvts);
}
