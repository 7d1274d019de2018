/*
 * Collects the values of the controllers marked for editing into one set of fields, lets the
 * dialog change them, and writes them back to the same controllers. Load has to run first: it
 * picks the controllers, takes the first one's values as the reference and drops from the common
 * set whatever differs in the others. Apply then writes either every value of a single controller
 * or just the current properties of several. A changed bus address takes a separate path through
 * an asynchronous command, whose completion comes back through OnAddressDone unless the object has
 * detached from it.
 */
#include "controller_pages/uControllerDlgData.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "devices/uCvtAppCmd.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uFormat.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using TParamId = TControllerDlgData::TParamId;

// Bus addresses run from 0 to 255, so an item's index in the address list is the address itself
// and fits the uint8_t passed to the command.
constexpr int kAddressCount = 256;

QString CtrDlgTr(const char* AText)
{
    return QCoreApplication::translate("TfmControllerDlg", AText);
}

// The nodes of a list ordered by name (ordinal, case-sensitive).
template <class TNode, class TList> std::vector<TNode*> ByName(const TList& AList)
{
    // The pointers refer to nodes still owned by AList, so the result must not outlive that list.
    std::vector<TNode*> a;
    for (const auto& p : AList)
        a.push_back(&*p);
    // Nodes with equal names keep their list order. The comparison goes by character code, so
    // "Zeta" comes before "alpha".
    std::stable_sort(a.begin(), a.end(), [](const TNode* A, const TNode* B) { return A->m_sName < B->m_sName; });
    return a;
}

void AddAreaList(std::vector<TControllerDlgData::TAreaItem>& VItems, const TArea::TNodeList& AList,
                 const QString& APrefix, bool AIndented)
{
    // A parent is added before its children. With prefix "Main: ", area "Hall" and child "Room",
    // the plain form gives "Main: Hall" and "Main: Hall > Room"; the indented form gives "Main:
    // Hall" and "Main:    Room".
    for (TArea* pArea : ByName<TArea>(AList)) {
        VItems.push_back({APrefix + pArea->m_sName, pArea});
        AddAreaList(VItems, pArea->m_oAreas,
                    AIndented ? APrefix + QStringLiteral("   ") : APrefix + pArea->m_sName + QStringLiteral(" > "),
                    AIndented);
    }
}

} // namespace

TControllerDlgData::TParamIds TControllerDlgData::AllParams()
{
    // Nine low bits, 511, one for each TParamId. A new property needs this count and the size of
    // TParamIds raised together.
    return TParamIds::FromBits((1u << 9) - 1);
}

TControllerDlgData::~TControllerDlgData()
{
    // The command's handler holds a bare pointer to this object, so it must be cleared before the
    // object goes.
    DetachAddressCmd();
}

void TControllerDlgData::Load(const std::vector<TCtrInfo*>& ACtrs, TCvtHandle* ACvtH)
{
    m_pCvtH = ACvtH;
    m_aCtrs.clear();
    // The set starts full and only shrinks in the loop, so with a single controller everything
    // stays common.
    m_nParams = AllParams();
    for (TCtrInfo* pCtr : ACtrs) {
        if (!pCtr->HasState(TCtrIStateFlag::ctrisEditing))
            continue;
        m_aCtrs.push_back(pCtr);
        // The first marked controller supplies the reference values and has nothing to be compared
        // with.
        if (m_aCtrs.size() == 1) {
            m_sName = pCtr->m_sName;
            m_sDescription = pCtr->m_sDescription;
            m_pInnerArea = pCtr->m_pInArea;
            m_pOuterArea = pCtr->m_pOutArea;
            m_fHidden = pCtr->Hidden();
            m_fAlwaysPresent = pCtr->AlwaysPresent();
            m_nFwType = pCtr->m_nFwType;
            m_fEventLog = pCtr->EventLog();
            m_fQuickEvent = pCtr->QuickEvent();
            m_nNewAddress = pCtr->m_nAddress;
            continue;
        }
        // Comparing with the first controller is enough. For names "A", "B", "A" the second one
        // excludes piName, and the third, though equal to the first, does not bring it back.
        const auto Differs = [this](TParamId AId, bool ADiffers) {
            if (ADiffers)
                m_nParams.Exclude(AId);
        };
        Differs(TParamId::piName, pCtr->m_sName != m_sName);
        Differs(TParamId::piDescription, pCtr->m_sDescription != m_sDescription);
        Differs(TParamId::piInnerArea, pCtr->m_pInArea != m_pInnerArea);
        Differs(TParamId::piOuterArea, pCtr->m_pOutArea != m_pOuterArea);
        Differs(TParamId::piHidden, pCtr->Hidden() != m_fHidden);
        Differs(TParamId::piAlwaysPresent, pCtr->AlwaysPresent() != m_fAlwaysPresent);
        Differs(TParamId::piFwType, pCtr->m_nFwType != m_nFwType);
        Differs(TParamId::piEventLog, pCtr->EventLog() != m_fEventLog);
        Differs(TParamId::piQuickEvent, pCtr->QuickEvent() != m_fQuickEvent);
    }
    m_nCtrICount = int(m_aCtrs.size());
    // What is not common gets a neutral value.
    if (!IsCommon(TParamId::piName))
        m_sName.clear();
    if (!IsCommon(TParamId::piDescription))
        m_sDescription.clear();
    // A null area here can mean "differs" as well as "no area"; IsCommon tells the two apart.
    if (!IsCommon(TParamId::piInnerArea))
        m_pInnerArea = nullptr;
    if (!IsCommon(TParamId::piOuterArea))
        m_pOuterArea = nullptr;
    if (!IsCommon(TParamId::piHidden))
        m_fHidden = false;
    if (!IsCommon(TParamId::piAlwaysPresent))
        m_fAlwaysPresent = false;
    if (!IsCommon(TParamId::piFwType))
        m_nFwType = TCtrFwType::ctrfwUnknown;
    if (!IsCommon(TParamId::piEventLog))
        m_fEventLog = false;
    if (!IsCommon(TParamId::piQuickEvent))
        m_fQuickEvent = false;
    // Only common properties start out as current, so Apply leaves differing ones alone until
    // SetCurrent turns them on.
    m_nCurrParams = m_nParams;
    m_pCtrI = m_nCtrICount == 1 ? m_aCtrs.front() : nullptr;
    // A negative address tells Apply that no address change is wanted.
    if (m_pCtrI == nullptr)
        m_nNewAddress = -1;
    m_fAddressShown = m_pCtrI != nullptr && m_pCvtH != nullptr && m_pCvtH->m_pCvt != nullptr &&
                      !m_pCvtH->AdvancedMode();
    m_fModified = false;
    m_fOkMode = false;
}

QString TControllerDlgData::Caption(const QString& ABaseCaption) const
{
    // The name is read from the controller, not from the m_sName being edited.
    const QString sWhat = m_pCtrI != nullptr ? m_pCtrI->GetDisplayName() : Format(CtrDlgTr("%d pcs."), {m_nCtrICount});
    return ABaseCaption + QStringLiteral(" (") + sWhat + QLatin1Char(')');
}

void TControllerDlgData::SetCurrent(TParamId AParam, bool AOn)
{
    // This matters to Apply only with several controllers; a single one gets all values whatever
    // this set holds.
    if (AOn)
        m_nCurrParams.Include(AParam);
    else
        m_nCurrParams.Exclude(AParam);
}

std::vector<TControllerDlgData::TAreaItem>
TControllerDlgData::AreaItems(const std::vector<std::unique_ptr<TFacility>>& AFacs, bool AIndented)
{
    // "<None>" must stay first, because AreaItemIndex returns 0 for a null or unlisted area.
    std::vector<TAreaItem> aItems{{CtrDlgTr("<None>"), nullptr}};
    const std::vector<TFacility*> aFacs = ByName<TFacility>(AFacs);
    for (TFacility* pFac : aFacs) {
        if (pFac->m_oAreas.Count() == 0)
            continue;
        // The test is against the first facility by name, even if that one was skipped for having
        // no areas.
        if (pFac != aFacs.front() && !AIndented)
            aItems.push_back({});
        AddAreaList(aItems, pFac->m_oAreas, pFac->m_sName + QStringLiteral(": "), AIndented);
    }
    return aItems;
}

int TControllerDlgData::AreaItemIndex(const std::vector<TAreaItem>& AItems, const TArea* AArea)
{
    if (AArea != nullptr)
        for (size_t i = 0; i < AItems.size(); ++i)
            if (AItems[i].m_pArea == AArea)
                return int(i);
    return 0;
}

std::vector<QString> TControllerDlgData::AddressItems() const
{
    std::vector<QString> aItems(kAddressCount);
    // Numbers are padded with blanks to three places, so 7 becomes "  7".
    for (int i = 0; i < kAddressCount; ++i)
        aItems[size_t(i)] = QStringLiteral("%1").arg(i, 3);
    if (m_pCtrI == nullptr)
        return aItems;
    const int32_t nOwn = m_pCtrI->m_nAddress;
    if (nOwn >= 0 && nOwn < kAddressCount)
        aItems[size_t(nOwn)] = QStringLiteral("%1    %2").arg(nOwn, 3).arg(CtrDlgTr("current"));
    const TCvtPortInfo* pPort = m_pCtrI->m_pPort;
    if (pPort == nullptr || pPort->m_nPortType == TPortType::ptPortUndef)
        return aItems;
    // This runs after the own address is marked, so another controller at the same address
    // replaces the "current" text.
    for (const auto& pOther : pPort->m_oCtrs) {
        const int32_t n = pOther->m_nAddress;
        if (pOther.get() != m_pCtrI && n >= 0 && n < kAddressCount)
            aItems[size_t(n)] = QStringLiteral("%1    \"%2\"").arg(n, 3).arg(pOther->GetDisplayName());
    }
    return aItems;
}

bool TControllerDlgData::AddressOccupied() const
{
    // m_pCtrI is used without a test: Apply calls this only when one controller is edited.
    const TCvtPortInfo* pPort = m_pCtrI->m_pPort;
    const int nIdx = pPort != nullptr ? pPort->FindCtrByAddress(m_nNewAddress) : -1;
    if (nIdx < 0)
        return false;
    const TCtrInfo* pOther = pPort->m_oCtrs[size_t(nIdx)].get();
    // A controller that is recorded but not present does not block its address.
    if (!pOther->IsPresent())
        return false;
    AppMsgBox(Format(CtrDlgTr("Network address %d is already occupied by controller \"%s\"."),
                     {m_nNewAddress, pOther->GetDisplayName()}),
              TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    return true;
}

bool TControllerDlgData::Apply()
{
    const bool fNewAddress = m_pCtrI != nullptr && m_nNewAddress >= 0 && m_nNewAddress != m_pCtrI->m_nAddress &&
                             m_pCvtH != nullptr;
    // Checked before anything is written, so a refusal leaves the record as it was.
    if (fNewAddress && AddressOccupied())
        return false;
    {
        // The inner block ends the update bracket before the address command is started.
        TDocUpdateGuard oUpdate;
        if (m_pCtrI != nullptr) {
            m_pCtrI->SetProperties(m_sName, m_sDescription, m_pInnerArea, m_pOuterArea, m_fHidden, m_fAlwaysPresent,
                                   m_fEventLog, m_fQuickEvent, m_nFwType);
        } else {
            // Chooses per property between the dialog's value and the controller's own. If only
            // piHidden is current, each controller gets m_fHidden and keeps its other values.
            const auto Pick = [this](TParamId AId, auto AMine, auto AOwn) { return IsCurrent(AId) ? AMine : AOwn; };
            for (TCtrInfo* pCtr : m_aCtrs)
                pCtr->SetProperties(pCtr->m_sName, Pick(TParamId::piDescription, m_sDescription, pCtr->m_sDescription),
                                    Pick(TParamId::piInnerArea, m_pInnerArea, pCtr->m_pInArea),
                                    Pick(TParamId::piOuterArea, m_pOuterArea, pCtr->m_pOutArea),
                                    Pick(TParamId::piHidden, m_fHidden, pCtr->Hidden()),
                                    Pick(TParamId::piAlwaysPresent, m_fAlwaysPresent, pCtr->AlwaysPresent()),
                                    Pick(TParamId::piEventLog, m_fEventLog, pCtr->EventLog()),
                                    Pick(TParamId::piQuickEvent, m_fQuickEvent, pCtr->QuickEvent()),
                                    Pick(TParamId::piFwType, m_nFwType, pCtr->m_nFwType));
        }
    }
    bool fMayClose = true;
    const TCvtPortInfo* pPort = m_pCtrI != nullptr ? m_pCtrI->m_pPort : nullptr;
    // SetProperties does not carry the address; it goes out only through this command, and only in
    // normal converter mode.
    if (fNewAddress && pPort != nullptr && pPort->m_pCvtInfo != nullptr &&
        pPort->m_pCvtInfo->m_nCvtMode == TCvtMode::CvtModeNormal) {
        StartAddressCmd();
        fMayClose = false;
    }
    m_fModified = false;
    return fMayClose;
}

void TControllerDlgData::StartAddressCmd()
{
    // Lets go of an earlier command first, so that only the newest one reports here.
    DetachAddressCmd();
    auto* pCmd = new TCvtAppCmd;
    TZAppCmdRef oRef(pCmd);
    pCmd->m_sInitiator = CtrDlgTr("Connection");
    // Set before the start, so the handler is already in place whenever the command ends.
    pCmd->FOnCmdDone = [this](TCvtAppCmd* ACmd) { AddressCmdDone(ACmd); };
    pCmd->StartSetCtrAddress(m_pCvtH, m_pCtrI->m_nId, uint8_t(m_nNewAddress), m_pCtrI->m_nModel);
    // This object's own reference, given back in DetachAddressCmd. It is taken after the start, so
    // an exception from the start leaves m_pAddressCmd null.
    pCmd->AddRef();
    m_pAddressCmd = pCmd;
    if (g_pApp != nullptr)
        g_pApp->AddCmd(pCmd);
}

void TControllerDlgData::AddressCmdDone(TCvtAppCmd* ACmd)
{
    // Read before detaching, since that gives up a reference to the command.
    const bool fSucceeded = ACmd->m_hrStatus >= 0;
    // Detaching before the callback makes AddressPending false by the time OnAddressDone runs.
    if (ACmd == m_pAddressCmd)
        DetachAddressCmd();
    if (OnAddressDone)
        OnAddressDone(fSucceeded);
}

void TControllerDlgData::DetachAddressCmd()
{
    TCvtAppCmd* pCmd = m_pAddressCmd;
    if (pCmd == nullptr)
        return;
    // Clearing the member first makes a repeated call do nothing.
    m_pAddressCmd = nullptr;
    // Others may keep the command alive after the release, so its way back to this object is cut
    // first.
    pCmd->FOnCmdDone = nullptr;
    pCmd->ReleaseRef();
}
