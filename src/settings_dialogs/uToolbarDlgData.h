#pragma once

// What the "Customize Toolbar" dialog does, without its widgets: the available tools from the tool
// handbook, the items of the tool bar being edited and every operation on them. Selection lives in
// the data (a record flag on the available side, mtfSelected on the tool-bar side); the dialog
// mirrors it into its lists before and after each operation.

#include "foundation/uGuiHandbooks.h"
#include "foundation/uGuiTypes.h"

#include <QString>
#include <bitset>
#include <functional>
#include <optional>
#include <vector>

// What the dialog needs of the main window.
class IToolbarDlgHost
{
public:
    virtual ~IToolbarDlgHost() = default;
    // Caption of the main window's action of a tool; nothing when the tool has no action.
    virtual std::optional<QString> ToolCaption(TMyToolType AType) const = 0;
    // Whether deleting items is confirmed, and the question itself (true: go on).
    virtual bool CanConfirmDelete() const = 0;
    virtual bool Confirm(const QString& AText) = 0;
    virtual void Warning(const QString& AText) = 0;
};

class TToolbarDlgData
{
public:
    struct TAvailRow
    {
        int m_nRecIdx = -1;
        QString m_sName;
        bool m_fGroup = false;
        TMyToolType m_nType = TMyToolType::mtSeparator; // tool rows only
    };
    // The state of the item-option controls for the current tool-bar selection.
    enum TTriState { tsOff, tsGrey, tsOn };
    struct TItemOptions
    {
        QString m_sName;
        bool m_fNameEnabled = false;
        bool m_fTextEnabled = false;
        TTriState m_nText = tsOff;
        bool m_fDropEnabled = false;
        TTriState m_nDrop = tsOff;
        bool m_fButtonPanel = false;
        bool m_fSearchPanel = false;
        bool m_fLoadSearchWidths = false;
    };
    using TApplyHandler = std::function<void(const TMyToolbarSettings&, bool AShowHint, bool AHintShortCuts)>;

    TMyToolbarSettings m_rTb;
    TMyToolbarSettings m_rDefault;
    bool m_fShowToolBarHint = true;
    bool m_fHintShortCuts = true;
    TApplyHandler FOnApply;
    std::function<void(bool)> OnModifiedChanged;

    TToolbarDlgData(const TMyToolHdBk& AToolHdBk, IToolbarDlgHost& AHost);

    // Builds the records, the added set and both row lists from the fields; clears the modified flag.
    void Load();

    // Available side.
    const std::vector<TAvailRow>& AvailRows() const { return m_oAvailRows; }
    std::vector<int> AvailSelection() const;
    void SetAvailSelection(const std::vector<int>& ARows);
    void SetSearchText(const QString& AText);
    const QString& SearchText() const { return m_sSearchText; }
    bool IsAdded(TMyToolType AType) const { return m_oAdded.test(Ord(AType)); }

    // Tool-bar side.
    int ToolbarCount() const { return int(m_rTb.m_aItems.size()); }
    QString ToolbarItemName(int ARow) const;
    TMyToolType ToolbarItemType(int ARow) const { return m_rTb.m_aItems[size_t(ARow)].m_nType; }
    std::vector<int> ToolbarSelection() const;
    void SetToolbarSelection(const std::vector<int>& ARows);
    int ToolbarCurrent() const { return m_nTbCurrent; }
    void SetToolbarCurrent(int ARow) { m_nTbCurrent = ARow; }

    // Operations.
    void DoAddItem();
    void DoDeleteItem(bool AForce);
    void DoDeleteItemByAvailable(bool AForce);
    void DoMoveUp();
    void DoMoveDown();
    void DoMoveTo(int APos);
    void DoResetAll();
    void DoApply();

    bool CanAdd() const;
    bool CanDelete() const;
    bool CanMoveUp() const;
    bool CanMoveDown() const;

    TItemOptions ItemOptions() const;
    void SetTextButton(bool AOn);
    void SetDropDown(bool AOn);
    void SetSearchPanMin(int AValue);
    void SetSearchPanMax(int AValue);
    void SetBottom(bool AOn);
    void SetBigIcons(bool AOn);
    void SetShowCaptions(bool AOn);
    void SetShowHint(bool AOn);
    void SetHintShortCuts(bool AOn);

    bool Modified() const { return m_fModified; }
    void SetModifiedFlag(bool AOn);

    // The handbook name of a tool, shown with its action's caption (available list).
    QString AvailToolName(const TMthTool& ATool) const;

private:
    struct THbRec
    {
        int m_nGroupIdx = 0;
        int m_nToolIdx = -1; // -1: the group's own record
        bool m_fSelected = false;
    };

    const TMyToolHdBk& FToolHdBk;
    IToolbarDlgHost& FHost;
    std::vector<THbRec> m_oRecs;
    std::vector<TAvailRow> m_oAvailRows;
    std::bitset<MyToolTypeCount> m_oAdded;
    QString m_sSearchText;
    int m_nTbCurrent = -1;
    bool m_fModified = false;

    void UpdateRecs();
    void UpdateAdded();
    void UpdateAvailRows();
    int FindRecByType(TMyToolType AType) const;
    const TMthTool* RecTool(const THbRec& ARec) const;
    void ClearToolbarSelection();
    void ResetAvailSelection();
    void SetFlagModified(TMyTbFlag AFlag, bool AOn);
    void SetSelectedItemsFlag(bool (TMyTool::*AGet)() const, void (TMyTool::*ASet)(bool), bool AOn);
};

// The settings as they leave the dialog (no item selected), and a comparison that ignores selection.
TMyToolbarSettings ToolbarWithoutSelection(TMyToolbarSettings ASettings);
bool SameToolbarSettings(const TMyToolbarSettings& A, const TMyToolbarSettings& B);
