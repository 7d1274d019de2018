#pragma once

// The controller-event trigger page without its screen: the page's own copy of the trigger's values
// (controllers, event mask, direction, the key, employee-name and key-description conditions), the
// tree of event kinds with its check rules, the key box over the keys of the facility last used, and
// the lists the name and description boxes drop down. The trigger is written only when the page is
// saved with at least one event chosen. Main thread only.

#include "task_pages/uTTrigCtrPgData.h"

#include "foundation/uKeyNum.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TDbDoc;
class TFacility;
class TKeyFormat;

// The tree of event kinds: "Unknown event" at the top, then the groups "Passage", "Modes" and
// "Service", each with its events in the order of their kinds. A node stands for its bit in an event
// mask (a group for all its events' bits). A group is checked exactly when all its events are, never
// partly.
class TCtrEvTree
{
public:
    struct TNode
    {
        TCtrEventType m_nType = TCtrEventType::ceUndef; // ceUndef for a group
        int m_nParent = -1;                             // the group's node, -1 at the top
        const char* m_sGroup = nullptr;                 // the caption of a group
        QString Caption() const;
        bool IsGroup() const { return m_nType == TCtrEventType::ceUndef; }
    };

    static const std::vector<TNode>& Nodes();
    // The bits the node stands for.
    static uint64_t NodeBits(int ANode);
    static bool NodeChecked(int ANode, uint64_t AMask);
    // The mask after the user (un)checked a node: an event sets or clears its bit, a group all of its
    // events' bits.
    static uint64_t CheckNode(uint64_t AMask, int ANode, bool AChecked);
};

class TTTrigCtrEventPgData
{
public:
    // Direction box rows.
    enum TDirectionRow : int
    {
        drAny,
        drEntry,
        drExit
    };
    static constexpr uint64_t AllEvents = ~uint64_t(0);

    void Load(const TCtrEventTaskTrigger& ATrigger);
    // Writes every value into the trigger (the description condition's text as its description).
    void Save(TCtrEventTaskTrigger& ATrigger) const;
    // The only refusal: no event chosen.
    bool HasEvents() const { return m_nCtrEvents != 0; }

    TDirectionRow DirectionRow() const;
    void SetDirectionRow(TDirectionRow ARow);
    bool Condition(uint32_t ABit) const { return (m_nConditions & ABit) != 0; }
    void SetCondition(uint32_t ABit, bool AOn);

    // The facility whose keys and employees the boxes offer: the one used last, else the default one
    // (never made here); null when there is neither.
    static TFacility* KeyFacility(TDbDoc& ADoc, int64_t ALastFacId);
    // The facility's key numbers in the order of AFmt, kept so however the format changes later.
    void LoadKeyNums(const TFacility* AFac, const TKeyFormat* AFmt);
    // The key box's rows in AFmt (empty text for a number the format cannot show).
    QStringList KeyTexts(const TKeyFormat* AFmt) const;
    // The row of the chosen number among the facility's keys; -1 when it is not one of them.
    int KeyRow() const;
    // Whether the chosen number needs a row of its own behind the facility's keys.
    bool NeedsExtraKeyRow() const { return KeyRow() < 0 && !m_rKeyNum.IsEmpty(); }
    // A row picked in the key box: a facility key becomes the chosen number (true when it differs);
    // the extra row changes nothing.
    bool PickKeyRow(int ARow);
    // The drop-down lists: the full names of the facility's employees, and the descriptions of its
    // keys that have one (repeats kept).
    static QStringList EmployeeNames(const TFacility* AFac);
    static QStringList KeyDescriptions(const TFacility* AFac);

    TCtrSel m_rCtrSel;
    uint64_t m_nCtrEvents = 0;
    uint32_t m_nDirectMask = 3;
    uint32_t m_nConditions = 0;
    TKeyNum m_rKeyNum;
    std::vector<TKeyNum> m_aKeyNums;
    QString m_sUsername;
    QString m_sComment;
};
