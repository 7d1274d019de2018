/*
 * Turns the handbook's groups and actions into one flat vector of coded rows and answers the list
 * view from it. Rebuild fills the vector through Matches; FillItem decodes a row code with
 * ActionOf and builds what the row shows, either into the range cache that DataHint prepares or
 * into a single spare item. The edits find the row's action through the same codes and write
 * straight into the shared shortcut table. SetSource, SetExtTools and SetSearchCase leave the rows
 * as they are, so UpdateAllView has to follow them before the list shows their effect.
 */
#include "settings_dialogs/uHotKeyViewData.h"

#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uListItem.h"

#include <QKeySequence>

namespace {

constexpr int kGlobalColumn = 2;

// Group 2 with its fifth action (AActionPlus1 = 5) gives 0x02000005; the group's own row is
// 0x02000000. ActionOf is the reverse and must change together with this.
uint32_t RowCode(size_t AGroup, size_t AActionPlus1)
{
    return uint32_t(AGroup) << 24 | uint32_t(AActionPlus1);
}

// Relies on the external tool kinds having consecutive ordinals from maExtTool1 on: that kind
// gives 0, the eighth 7, and a kind outside the run -1.
int ExtToolNumber(TMyActionKind AKind)
{
    const int n = Ord(AKind) - Ord(TMyActionKind::maExtTool1);
    return n >= 0 && n < THotKeyViewData::kExtToolCount ? n : -1;
}

} // namespace

THotKeyViewData::THotKeyViewData(TActionText AActionText, TActionImage AActionImage)
    : m_fnActionText(std::move(AActionText)), m_fnActionImage(std::move(AActionImage))
{
}

void THotKeyViewData::SetSource(const TMyActionHdbk* AHdbk, TMyShortcuts* AShortcuts)
{
    m_pHdbk = AHdbk;
    m_pShortcuts = AShortcuts;
}

void THotKeyViewData::SetExtTools(const TExternalTools& ATools)
{
    // Slots past the end of ATools are emptied, so the name of a removed tool does not linger;
    // tools after the eighth are ignored.
    for (int i = 0; i < kExtToolCount; ++i)
        m_aExtTools[size_t(i)] = i < int(ATools.size()) ? ATools[size_t(i)].m_sName : QString();
}

bool THotKeyViewData::SetSearchText(const QString& AText)
{
    if (AText == m_sSearchText)
        return false;
    m_sSearchText = AText;
    UpdateAllView();
    return true;
}

QString THotKeyViewData::ShortCutText(uint16_t AShortCut)
{
    return AShortCut == 0 ? QString() : ShortCutToKeySequence(AShortCut).toString(QKeySequence::NativeText);
}

const TMahAction* THotKeyViewData::ActionOf(uint32_t ACode) const
{
    // The action part counts from 1, hence the comparison with ">" and the "- 1" below; 0 is a
    // group row and gives null. The bounds are tested against the present handbook, which
    // SetSource may have exchanged since the rows were built.
    const size_t group = ACode >> 24;
    const size_t action = ACode & 0xFFFFFF;
    if (m_pHdbk == nullptr || action == 0 || group >= m_pHdbk->m_oGroups.size() ||
        action > m_pHdbk->m_oGroups[group].m_oActions.size())
        return nullptr;
    return &m_pHdbk->m_oGroups[group].m_oActions[action - 1];
}

QString THotKeyViewData::ActionName(const TMahAction& AAction) const
{
    if (!AAction.m_sName.isEmpty())
        return AAction.m_sName;
    return m_fnActionText ? m_fnActionText(AAction.m_nAction) : QString();
}

bool THotKeyViewData::Matches(const TMahAction& AAction, const QString& ASearch) const
{
    const Qt::CaseSensitivity cs = m_fCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QString name = ActionName(AAction);
    const int tool = ExtToolNumber(AAction.m_nAction);
    // A configured tool's name stands in for the action's general text only when the handbook
    // gives the action no name of its own.
    if (tool >= 0 && AAction.m_sName.isEmpty() && !m_aExtTools[size_t(tool)].isEmpty())
        name = m_aExtTools[size_t(tool)];
    if (name.contains(ASearch, cs))
        return true;
    // Reached with a handbook name that did not match: the tool's configured name still counts.
    if (tool >= 0 && m_aExtTools[size_t(tool)].contains(ASearch, cs))
        return true;
    const uint16_t hk = m_pShortcuts != nullptr ? (*m_pShortcuts)[AAction.m_nAction].m_nHK : 0;
    return hk != 0 && ShortCutText(hk).contains(ASearch, cs);
}

void THotKeyViewData::Rebuild()
{
    // The cached items point into the handbook and the shortcut table, so they go together with
    // the rows. With the cache empty, RetrieveItem builds each row afresh until the next DataHint.
    m_aItems.clear();
    m_aCache.clear();
    m_nCacheStart = 0;
    if (m_pHdbk == nullptr)
        return;
    for (size_t g = 0; g < m_pHdbk->m_oGroups.size(); ++g) {
        const size_t groupRow = m_aItems.size();
        m_aItems.push_back(RowCode(g, 0));
        const auto& actions = m_pHdbk->m_oGroups[g].m_oActions;
        for (size_t a = 0; a < actions.size(); ++a)
            if (m_sSearchText.isEmpty() || Matches(actions[a], m_sSearchText))
                m_aItems.push_back(RowCode(g, a + 1));
        // Only the group's own row was added, so the group is empty or nothing in it matched. With
        // groupRow 5 the size is then 6, and the pop brings it back to 5.
        if (m_aItems.size() == groupRow + 1)
            m_aItems.pop_back();
    }
}

void THotKeyViewData::UpdateAllView()
{
    // The rows come first, so that GetCount already gives the new number when the base class
    // updates the view.
    Rebuild();
    TVirtualListViewData::UpdateAllView();
}

void THotKeyViewData::FillItem(int AIndex, TViewItem& VItem)
{
    // The target may be a reused item, and an index outside the list must leave it blank rather
    // than with another row's values.
    VItem = TViewItem();
    if (AIndex < 0 || AIndex >= GetCount() || m_pHdbk == nullptr)
        return;
    const uint32_t code = m_aItems[size_t(AIndex)];
    const TMahAction* action = ActionOf(code);
    if (action == nullptr) {
        VItem.m_pName = &m_pHdbk->m_oGroups[code >> 24].m_sName;
        return;
    }
    const int tool = ExtToolNumber(action->m_nAction);
    // A handbook name is referred to without copying when no configured tool name has to be added;
    // otherwise the text is composed in m_sName, as "name: tool" for a configured tool.
    if (!action->m_sName.isEmpty() && (tool < 0 || m_aExtTools[size_t(tool)].isEmpty()))
        VItem.m_pName = &action->m_sName;
    else if (tool >= 0 && !m_aExtTools[size_t(tool)].isEmpty())
        VItem.m_sName = ActionName(*action) + QStringLiteral(": ") + m_aExtTools[size_t(tool)];
    else
        VItem.m_sName = ActionName(*action);
    if (m_pShortcuts != nullptr) {
        // The flag is read through this pointer later, while the shortcut's text is a copy made
        // now. A changed shortcut therefore needs a rebuild and a changed flag does not.
        VItem.m_pMS = &(*m_pShortcuts)[action->m_nAction];
        VItem.m_sHK = ShortCutText(VItem.m_pMS->m_nHK);
    }
    VItem.m_nImage = m_fnActionImage ? m_fnActionImage(action->m_nAction) : -1;
}

void THotKeyViewData::DataHint(int AStartIndex, int AEndIndex)
{
    if (AStartIndex < 0 || AEndIndex < AStartIndex)
        return;
    // The whole range is cached already. Both ends are inclusive: rows 10 to 19 make ten items,
    // with row 12 at position 2.
    if (AStartIndex >= m_nCacheStart && AEndIndex < m_nCacheStart + int(m_aCache.size()))
        return;
    m_nCacheStart = AStartIndex;
    m_aCache.resize(size_t(AEndIndex - AStartIndex + 1));
    for (int i = AStartIndex; i <= AEndIndex; ++i)
        FillItem(i, m_aCache[size_t(i - AStartIndex)]);
}

THotKeyViewData::TViewItem THotKeyViewData::RetrieveItem(int AIndex)
{
    if (AIndex >= m_nCacheStart && AIndex < m_nCacheStart + int(m_aCache.size()))
        return m_aCache[size_t(AIndex - m_nCacheStart)];
    FillItem(AIndex, m_rTempViewItem);
    return m_rTempViewItem;
}

void THotKeyViewData::GetData(TListItem& AItem)
{
    const TViewItem item = RetrieveItem(AItem.Index);
    AItem.Caption = item.Name();
    AItem.SubItems = QStringList{item.m_sHK, QString()};
    AItem.ImageIndex = item.m_nImage;
    // Group rows have no shortcut entry and so get no check box.
    if (item.m_pMS != nullptr)
        AItem.SetCheckBox(kGlobalColumn, item.m_pMS->m_fGlobal ? 1 : 0);
}

uint8_t THotKeyViewData::GetActionByLvIdx(int AIndex) const
{
    if (AIndex < 0 || AIndex >= int(m_aItems.size()))
        return kGroupRow;
    const TMahAction* action = ActionOf(m_aItems[size_t(AIndex)]);
    return action != nullptr ? uint8_t(Ord(action->m_nAction)) : kGroupRow;
}

int THotKeyViewData::RowOfAction(TMyActionKind AKind) const
{
    // If a kind is listed more than once, the first row wins.
    for (int i = 0; i < int(m_aItems.size()); ++i)
        if (GetActionByLvIdx(i) == Ord(AKind))
            return i;
    return -1;
}

bool THotKeyViewData::Assign(int AIndex, uint16_t AShortCut, bool AGlobal)
{
    if (!IsActionRow(AIndex) || m_pShortcuts == nullptr)
        return false;
    TMyShortcut& ms = (*m_pShortcuts)[static_cast<TMyActionKind>(GetActionByLvIdx(AIndex))];
    if (ms.m_nHK == AShortCut && ms.m_fGlobal == AGlobal)
        return false;
    ms = {AShortCut, AGlobal};
    // The search also looks at shortcut texts, so the edited row may drop out or others may move;
    // AIndex need not mean the same action afterwards.
    UpdateAllView();
    return true;
}

bool THotKeyViewData::Remove(int AIndex)
{
    if (!IsActionRow(AIndex) || m_pShortcuts == nullptr)
        return false;
    TMyShortcut& ms = (*m_pShortcuts)[static_cast<TMyActionKind>(GetActionByLvIdx(AIndex))];
    if (ms.m_nHK == 0 && !ms.m_fGlobal)
        return false;
    ms = {};
    UpdateAllView();
    return true;
}

bool THotKeyViewData::ToggleGlobal(int AIndex)
{
    if (!IsActionRow(AIndex) || m_pShortcuts == nullptr)
        return false;
    TMyShortcut& ms = (*m_pShortcuts)[static_cast<TMyActionKind>(GetActionByLvIdx(AIndex))];
    // No rebuild: the filter ignores the flag, and cached rows see the new value through m_pMS.
    ms.m_fGlobal = !ms.m_fGlobal;
    return true;
}
