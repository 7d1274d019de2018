// The connection page deleting the selected devices or controller-table rows, clearing either list,
// refreshing presence and rebooting network converters: the questions and the selection (the device
// work, the deleting included, is TConnDevWork's).
#include "main_window/connection_page/ConnectPg.h"

#include "main_window/connection_page/uConnectPgRows.h"
#include "model/uDbTypesPortNames.h"
#include "storage/uDbDoc.h"

#include <QGuiApplication>

namespace {

// Runs the operator's delete, clear, refresh and reboot actions on the two tables of the
// connection page. DeleteItem, ClearList and Refresh pick the device or the controller variant by
// m_nCurrTableId. A delete goes in a fixed order: read the selection, ask, note the objects behind
// the rows, close them, and then hand them to m_oDevWork. A refused question or close ends the
// action with false before that last step. AForce skips the questions but not the closing.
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
    // The type is tested first because Cvt() is meant for converter rows.
    if (ARec.m_nType != TDvdItemType::DvdItemCvt)
        return false;
    const TCvtInfo* pCvtI = ARec.Cvt();
    const TCvtPortInfo* pPortI = pCvtI->CurrentPort();
    // The null test on the port has to come before its fields are read. RebootCvts later
    // dereferences the current port without a test of its own, so it relies on this filter.
    return pCvtI->m_nAuthKey != -1 && pPortI != nullptr &&
           (pPortI->m_nPortType == TPortType::ptServer || pPortI->m_nPortType == TPortType::ptClient) &&
           !pPortI->m_sRemoteIP.isEmpty();
}

} // namespace

bool TfmConnectPg::ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// Returns true without asking when the host says this kind of question is not to be put. AName
// matters for a single item: one row gives Delete "name"?, three rows give the text with "3 pcs."
// and the name is ignored.
bool TfmConnectPg::ConfirmDelete(int ACount, const QString& AName)
{
    if (!Host().CanConfirm(TConfirmFlag::cfDeleteItem))
        return true;
    const QString sText =
        ACount == 1 ? tr("Delete \"%1\"?").arg(AName) : tr("Delete selected items (%1 pcs.)?").arg(ACount);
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
    // A lone row of no object is turned down before the question, so the operator is not asked
    // about an empty name.
    if (!AForce) {
        const TDevViewData::TDvdRec& r = m_oDevVD.GetRec(aRows.front());
        if (aRows.size() == 1 && r.m_nType == TDvdItemType::DvdItemUndef)
            return false;
        if (!ConfirmDelete(int(aRows.size()), aRows.size() == 1 ? DevRecName(r) : QString()))
            return false;
    }
    // Rows are turned into objects before the closing, which may change the table and leave the
    // row numbers pointing elsewhere.
    const std::vector<TDevRowObject> aObjects = DevRowObjects(m_oDevVD, aRows);
    if (!DevCloseItems(false))
        return false;
    const bool fResult = m_oDevWork.DeleteDevices(aObjects);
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
        // A row carries either a group or a controller. The first row's name is passed whatever
        // the count, since ConfirmDelete leaves it out for several rows.
        const QString sName = r.Group() ? r.Group()->m_sName : r.Ctr()->GetDisplayName();
        if (!ConfirmDelete(int(aRows.size()), sName))
            return false;
    }
    // The steps keep pointers to groups and controllers, so they stay tied to the chosen items if
    // closing reorders the rows.
    const std::vector<TConnDevWork::TCtrDeleteStep> aSteps = TConnDevWork::CtrDeleteSteps(m_oCtrVD, aRows);
    if (!CtrCloseItems(true))
        return false;
    m_oDevWork.DeleteCtrRows(aSteps);
    SetIdleIfCurrent(TTableId::tiCtrs);
    return true;
}

bool TfmConnectPg::ClearList(bool AForce)
{
    return m_nCurrTableId == TTableId::tiDevs ? DevClearList(AForce) : CtrClearList(AForce);
}

bool TfmConnectPg::DevClearList(bool AForce)
{
    // The question is put when AForce is off and the host allows it; in the other cases the list
    // is cleared straight away.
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
    // Unsuitable rows are dropped silently: with five rows selected and two that qualify, the
    // question speaks of 2 pcs. and two commands are started.
    std::vector<TCvtInfo*> aCvts;
    for (int i : aRows)
        if (RebootQualifies(m_oDevVD.GetRec(i)))
            aCvts.push_back(m_oDevVD.GetRec(i).Cvt());
    if (!AForce && Host().CanConfirm(TConfirmFlag::cfRebootCvt)) {
        if (aCvts.empty())
            return false;
        const QString sText = aCvts.size() == 1 ? tr("Reboot the %1 converter?").arg(aCvts.front()->GetDisplayName())
                                                : tr("Reboot selected converters (%1 pcs.)?").arg(aCvts.size());
        if (!Host().Confirm(sText, TConfirmFlag::cfRebootCvt, nullptr))
            return false;
    }
    // An empty list can get this far when no question was asked; RebootCvts then starts nothing
    // and returns false.
    return m_oDevWork.RebootCvts(aCvts);
}
