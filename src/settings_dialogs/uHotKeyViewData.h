#pragma once

// The rows of the settings dialog's "Hot keys" page: every action of the action handbook under its
// group, with its shortcut and whether that shortcut is global, filtered by a search text (the
// action's name, an external tool's name, then the shortcut's text; a group left without rows is
// dropped), and the edits of a row's shortcut in the shortcut table it is given (the dialog's working
// copy). Plain code. Main thread only.

#include "foundation/uGuiHandbooks.h"
#include "foundation/uGuiTypes.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class THotKeyViewData : public TVirtualListViewData
{
public:
    static constexpr int kExtToolCount = 8;
    // What GetActionByLvIdx answers for a group row.
    static constexpr uint8_t kGroupRow = 255;

    // One row: its name (referred to, or its own), the shortcut's text, the action's shortcut (none
    // for a group row) and its icon (-1 for none).
    struct TViewItem
    {
        const QString* m_pName = nullptr;
        QString m_sName;
        QString m_sHK;
        TMyShortcut* m_pMS = nullptr;
        int m_nImage = -1;
        const QString& Name() const { return m_pName != nullptr ? *m_pName : m_sName; }
    };
    // The text of an action kind that has no handbook name (the main window's hint, else caption).
    using TActionText = std::function<QString(TMyActionKind)>;
    // The icon of an action kind in the page's image list, -1 for none.
    using TActionImage = std::function<int(TMyActionKind)>;

    THotKeyViewData(TActionText AActionText, TActionImage AActionImage);

    // The handbook and the shortcut table (both referred to); the rows are not rebuilt.
    void SetSource(const TMyActionHdbk* AHdbk, TMyShortcuts* AShortcuts);
    // The names of the configured external tools (empty for none) and how the search compares.
    void SetExtTools(const TExternalTools& ATools);
    void SetSearchCase(bool ACaseSensitive) { m_fCaseSensitive = ACaseSensitive; }
    // Rebuilds when the text differs; true then.
    bool SetSearchText(const QString& AText);
    const QString& SearchText() const { return m_sSearchText; }

    int GetCount() override { return int(m_aItems.size()); }
    void GetData(TListItem& AItem) override;
    void DataHint(int AStartIndex, int AEndIndex) override;
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    void UpdateAllView() override;

    TViewItem RetrieveItem(int AIndex);
    // The row's action kind, kGroupRow for a group row (or a row outside the list).
    uint8_t GetActionByLvIdx(int AIndex) const;
    bool IsActionRow(int AIndex) const { return GetActionByLvIdx(AIndex) != kGroupRow; }
    // The row of an action kind, -1 when it is not listed.
    int RowOfAction(TMyActionKind AKind) const;

    // Stores the shortcut and global flag of the row's action when either differs; true then.
    bool Assign(int AIndex, uint16_t AShortCut, bool AGlobal);
    // Clears the row's shortcut and global flag when it has either; true then.
    bool Remove(int AIndex);
    // Inverts the row's global flag (an action row only); true then.
    bool ToggleGlobal(int AIndex);

    // The text of a shortcut as the platform writes it; empty for none.
    static QString ShortCutText(uint16_t AShortCut);

private:
    const TMahAction* ActionOf(uint32_t ACode) const;
    QString ActionName(const TMahAction& AAction) const;
    bool Matches(const TMahAction& AAction, const QString& ASearch) const;
    void FillItem(int AIndex, TViewItem& VItem);
    void Rebuild();

    TActionText m_fnActionText;
    TActionImage m_fnActionImage;
    const TMyActionHdbk* m_pHdbk = nullptr;
    TMyShortcuts* m_pShortcuts = nullptr;
    QString m_sSearchText;
    bool m_fCaseSensitive = false;
    // Per row: the group index in bits 24 to 31, the action's position in the group plus 1 below
    // (0 for the group's own row).
    std::vector<uint32_t> m_aItems;
    std::vector<TViewItem> m_aCache;
    int m_nCacheStart = 0;
    TViewItem m_rTempViewItem;
    std::array<QString, kExtToolCount> m_aExtTools;
};
