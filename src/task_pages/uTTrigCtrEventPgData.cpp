/*
 * Turns a trigger's event mask, direction, conditions and key number into rows and check states
 * for a screen, and back again. Load copies the trigger's values into the object, the setters and
 * PickKeyRow change only that copy, and Save writes it back. The tree functions are static and
 * work on a mask passed in, naming a node by its index in one shared list. The key functions
 * depend on LoadKeyNums having run first, because rows are positions in the list it sorts.
 */
#include "task_pages/uTTrigCtrEventPgData.h"

#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using E = TCtrEventType;

// Lays the tree out flat, each group right before its events, so that a parent index always points
// backwards. "Unknown event" is node 0, "Passage" is 1 with events 2 to 22, "Modes" is 23 with 24
// to 29, and "Service" is 30 with 31 to 33.
std::vector<TCtrEvTree::TNode> MakeNodes()
{
    // QT_TRANSLATE_NOOP only marks the captions for translation and leaves the source text, which
    // Caption translates on each call. The cached list therefore holds no text of a particular
    // language.
    const struct
    {
        const char* m_sGroup;
        std::vector<E> m_aEvents;
    } aGroups[] = {
        {QT_TRANSLATE_NOOP("TfmTTrigCtrEventPg", "Passage"),
         {E::ceButtonOpen,     E::ceKeyNotFound,     E::ceKeyOpen,      E::ceKeyAccess,      E::ceRemoteOpen,
          E::ceKeyDoorBlock,   E::ceButtonDoorBlock, E::ceNoOpen,       E::ceNoClose,        E::cePassage,
          E::ceButtonBlock,    E::ceDblPassage,      E::ceOpen,         E::ceClose,          E::ceLockConnect,
          E::ceLockDisconnect, E::ceGatewayPass,     E::ceGatewayBlock, E::ceGatewayAllowed, E::ceAntiPassback,
          E::ceKeyNumber}},
        {QT_TRANSLATE_NOOP("TfmTTrigCtrEventPg", "Modes"),
         {E::ceElectroState, E::ceModeState, E::ceFireState, E::ceSecurityState, E::ceHotel40, E::ceHotel41}},
        {QT_TRANSLATE_NOOP("TfmTTrigCtrEventPg", "Service"), {E::ceReboot, E::ceLostPower, E::cePowerAppered}},
    };
    std::vector<TCtrEvTree::TNode> aNodes{{E::ceUnknown, -1, nullptr}};
    for (const auto& group : aGroups) {
        // Taken before the push, so it is the index the group itself is about to get.
        const int nGroup = int(aNodes.size());
        aNodes.push_back({E::ceUndef, -1, group.m_sGroup});
        for (E nType : group.m_aEvents)
            aNodes.push_back({nType, nGroup, nullptr});
    }
    return aNodes;
}

} // namespace

// ---- TCtrEvTree ----

QString TCtrEvTree::TNode::Caption() const
{
    return IsGroup() ? QCoreApplication::translate("TfmTTrigCtrEventPg", m_sGroup) : CtrEventTypeToStr(m_nType);
}

const std::vector<TCtrEvTree::TNode>& TCtrEvTree::Nodes()
{
    // Built at the first call and never changed after, so node indexes and references into it stay
    // valid.
    static const std::vector<TNode> aNodes = MakeNodes();
    return aNodes;
}

uint64_t TCtrEvTree::NodeBits(int ANode)
{
    const std::vector<TNode>& aNodes = Nodes();
    // An index outside the list stands for no bits: NodeChecked then answers false and CheckNode
    // leaves the mask as it was.
    if (ANode < 0 || ANode >= int(aNodes.size()))
        return 0;
    if (!aNodes[size_t(ANode)].IsGroup())
        return CtrEventTypeToBit(aNodes[size_t(ANode)].m_nType);
    uint64_t nBits = 0;
    // One pass over direct children is enough because groups do not nest.
    for (const TNode& node : aNodes)
        if (node.m_nParent == ANode)
            nBits |= CtrEventTypeToBit(node.m_nType);
    return nBits;
}

bool TCtrEvTree::NodeChecked(int ANode, uint64_t AMask)
{
    const uint64_t nBits = NodeBits(ANode);
    // Without the test for zero, a node with no bits would count as checked under every mask. A
    // group with bits 0110 is unchecked under mask 0010 and checked under 1110.
    return nBits != 0 && (AMask & nBits) == nBits;
}

uint64_t TCtrEvTree::CheckNode(uint64_t AMask, int ANode, bool AChecked)
{
    const uint64_t nBits = NodeBits(ANode);
    // Bits outside the node stay as they are: unchecking 0110 in 1110 leaves 1000.
    return AChecked ? AMask | nBits : AMask & ~nBits;
}

// ---- TTTrigCtrEventPgData ----

void TTTrigCtrEventPgData::Load(const TCtrEventTaskTrigger& ATrigger)
{
    m_rCtrSel = TCtrSel::Of(ATrigger);
    m_nDirectMask = ATrigger.m_nDirectMask;
    m_nConditions = ATrigger.m_nConditions;
    m_rKeyNum = ATrigger.m_rKeyNum;
    m_sUsername = ATrigger.m_sUsername;
    m_sComment = ATrigger.m_sDescription;
    // The mask is taken whole, so a bit that has no node in the tree survives loading, editing
    // single nodes and saving.
    m_nCtrEvents = ATrigger.m_nEvents;
}

// Does not test HasEvents itself; the caller has to refuse an empty mask before calling.
void TTTrigCtrEventPgData::Save(TCtrEventTaskTrigger& ATrigger) const
{
    m_rCtrSel.StoreInto(ATrigger);
    ATrigger.m_nEvents = m_nCtrEvents;
    // The trigger holds this mask and the conditions in eight bits each, so higher bits of the
    // 32-bit copies are dropped here.
    ATrigger.m_nDirectMask = uint8_t(m_nDirectMask);
    ATrigger.m_nConditions = uint8_t(m_nConditions);
    ATrigger.m_rKeyNum = m_rKeyNum;
    ATrigger.m_sUsername = m_sUsername;
    ATrigger.m_sDescription = m_sComment;
}

TTTrigCtrEventPgData::TDirectionRow TTTrigCtrEventPgData::DirectionRow() const
{
    // Only the low two bits count, and both 0 and 3 read as any direction. A loaded 0 is saved as
    // 0 unless SetDirectionRow replaces it with 3.
    switch (m_nDirectMask & 3) {
    case 1:
        return drEntry;
    case 2:
        return drExit;
    default:
        return drAny;
    }
}

void TTTrigCtrEventPgData::SetDirectionRow(TDirectionRow ARow)
{
    m_nDirectMask = ARow == drEntry ? 1 : ARow == drExit ? 2 : 3;
}

void TTTrigCtrEventPgData::SetCondition(uint32_t ABit, bool AOn)
{
    // ABit is a mask value such as 4, not a bit position.
    m_nConditions = AOn ? m_nConditions | ABit : m_nConditions & ~ABit;
}

TFacility* TTTrigCtrEventPgData::KeyFacility(TDbDoc& ADoc, int64_t ALastFacId)
{
    const int nIdx = ADoc.FindFacilityById(ALastFacId);
    if (nIdx >= 0)
        return ADoc.m_oFacs[size_t(nIdx)].get();
    return ADoc.GetDefFacility(false);
}

void TTTrigCtrEventPgData::LoadKeyNums(const TFacility* AFac, const TKeyFormat* AFmt)
{
    // Cleared before the null test, so that without a facility the list is empty and KeyRow
    // answers -1.
    m_aKeyNums.clear();
    if (AFac == nullptr)
        return;
    m_aKeyNums.reserve(size_t(AFac->m_oKeys.Count()));
    for (const TFacKey* pKey : AFac->m_oKeys)
        m_aKeyNums.push_back(pKey->m_rKeyNum);
    const TKeyNumComparer compare = TKeyNum::GetComparer(AFmt);
    // The comparer gives a signed result, turned here into "less than". Numbers that compare equal
    // in the format keep the facility's order.
    std::stable_sort(m_aKeyNums.begin(), m_aKeyNums.end(),
                     [&](const TKeyNum& a, const TKeyNum& b) { return compare(a, b) < 0; });
}

QStringList TTTrigCtrEventPgData::KeyTexts(const TKeyFormat* AFmt) const
{
    QStringList aTexts;
    // One text per number in the list's order, with an empty text rather than a gap, so that a row
    // in the box remains an index into m_aKeyNums.
    aTexts.reserve(qsizetype(m_aKeyNums.size()));
    for (const TKeyNum& num : m_aKeyNums)
        aTexts << num.FormatNumDef(AFmt, QString());
    return aTexts;
}

int TTTrigCtrEventPgData::KeyRow() const
{
    // Compares the numbers themselves, not their texts; of repeated numbers the first row is
    // found.
    const auto it = std::find(m_aKeyNums.begin(), m_aKeyNums.end(), m_rKeyNum);
    return it != m_aKeyNums.end() ? int(it - m_aKeyNums.begin()) : -1;
}

bool TTTrigCtrEventPgData::PickKeyRow(int ARow)
{
    // With five keys the rows are 0 to 4 and the extra row is 5, so the range test covers it.
    // Picking the number already chosen also answers false.
    if (ARow < 0 || ARow >= int(m_aKeyNums.size()) || m_aKeyNums[size_t(ARow)] == m_rKeyNum)
        return false;
    m_rKeyNum = m_aKeyNums[size_t(ARow)];
    return true;
}

QStringList TTTrigCtrEventPgData::EmployeeNames(const TFacility* AFac)
{
    QStringList aNames;
    // Names keep the facility's order, repeats included; no facility gives an empty list.
    if (AFac != nullptr)
        for (const TEmployee* pEmp : AFac->m_oEmps)
            aNames << pEmp->GetFullName();
    return aNames;
}

QStringList TTTrigCtrEventPgData::KeyDescriptions(const TFacility* AFac)
{
    QStringList aTexts;
    if (AFac != nullptr)
        for (const TFacKey* pKey : AFac->m_oKeys)
            if (!pKey->Description().isEmpty())
                aTexts << pKey->Description();
    return aTexts;
}
