#pragma once

// A tree sub-page of a facility tab over one kind of node (access rights, areas, departments) and its
// view data TVD (a TFacTreeViewData): the page's context menu, its rows rebuilt on the facility's
// updates of that tree, the remembered focused node shown again after a rebuild, the window's actions
// (add and change through the kind's dialog, delete and clear with questions that count what goes,
// cut, copy and paste beside the focused node, select all, table mode), the description edited in
// its cell, the comment hint, the application variables of the focused node and the jump to a node's
// row, the sort, the tree's expand and collapse actions and its table files. A kind supplies the
// facility's operations on its tree (TFacTreeOps), its dialog, how a node is found by its database id
// and what a click on a cell does. Main thread only.

#include "app/uApp.h"
#include "app/uAppVars.h"
#include "facility_pages/uFacTreePage.h"
#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAction>
#include <QMenu>

#include <memory>

// The facility's operations on one of its trees, which a tree page calls.
template <class TNode, class TColId> struct TFacTreeOps
{
    using TCols = std::vector<TColId>;
    TFacOwnList<TNode> TFacility::*m_pTop;
    int32_t TFacility::*m_pSort;
    void (TFacility::*m_pSetSort)(int32_t);
    void (TFacility::*m_pSetSortCol)(uint8_t);
    // The facility's update flags that touch the tree's rows.
    TFacUFlag m_nListFlag;
    TFacUFlag m_nNodeFlag;
    TClpbrdDataType m_nClipboard;
    // The nodes' state bit "selected".
    int m_nSelectedBit;
    void (TFacility::*m_pSetAllCollapse)(bool);
    void (TFacility::*m_pSetSelCollapse)(bool);
    void (TFacility::*m_pExpandBranchSel)();
    void (TFacility::*m_pRemoveWFlag)(int);
    // What a cut removes after the copy: the nodes m_pExportJson wrote with the selected bit, no other.
    void (TFacility::*m_pRemoveCut)(int);
    void (TFacility::*m_pClear)();
    TJSONObject (TFacility::*m_pExportJson)(bool, int) const;
    void (TFacility::*m_pImportJson)(const TJSONValue&, TNode*, int);
    bool (TFacility::*m_pImportCsv)(const QString&, bool, const TProgressProc&);
    bool (TFacility::*m_pImportExcel)(const QString&, bool, const TProgressProc&);
    bool (TFacility::*m_pImportCalc)(const QString&, bool, const TProgressProc&);
    bool (TFacility::*m_pExportCsv)(const QString&, const TCols&, const TProgressProc&) const;
    bool (TFacility::*m_pExportExcel)(const QString&, bool, const TCols&, const TProgressProc&) const;
    bool (TFacility::*m_pExportCalc)(const QString&, const TCols&, const TProgressProc&) const;
    bool (TAppVarMngr::*m_pVarValue)(TAppVarKind, const TNode*, TAppVarValue&);
};

template <class TNode, class TVD>
class TFacNodeTreePage : public TCachedTableSubPage<TFacTreePage, TVD>, public IFacItemPage
{
    using TBase = TCachedTableSubPage<TFacTreePage, TVD>;
    using K = TMyActionKind;

public:
    using TColId = typename TBase::TColId;
    using TOps = TFacTreeOps<TNode, TColId>;

    // AOps: a table that lives as long as the program.
    TFacNodeTreePage(TfmFacilityPg& AOwner, const TTableSubPage::TTableKind& AKind, const TOps& AOps)
        : TBase(AOwner, AKind), m_rOps(AOps)
    {
        this->m_oViewData = std::make_unique<TVD>(*AOwner.Facility());
        m_oImages = MakeTableImages();
        this->lvItems->SetSmallImages(m_oImages.get());
        this->lvItems->OnCellHintShow = [this](TListView*, int AItem, int AColumn, bool& CanShow,
                                               THintInfo& HintInfo) { CellHintShow(AItem, AColumn, CanShow, HintInfo); };
        this->FollowSelection(kIdleFocusRow);
        CreateMenu();
    }
    ~TFacNodeTreePage() override { this->FreeTable(); }

    TVD& TreeViewData() const { return *this->m_oViewData; }
    TFacility& Facility() const { return this->m_oViewData->Facility(); }

    // IFacilityTab
    void Init() override
    {
        this->m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) { ViewUpdateAllView(); };
        this->lvItems->SetViewData(this->m_oViewData.get());
        this->InitDescriptionTable(
            int(TVD::kDescriptionColumn),
            [this](int ARow) -> const QString* {
                const TNode* p = this->m_oViewData->GetNode(ARow);
                return p != nullptr ? &p->m_sDescription : nullptr;
            },
            [this](int ARow, const QString& AText) {
                if (TNode* p = this->m_oViewData->GetNode(ARow))
                    p->SetDescription(AText);
            });
    }
    void OnAppSettingsChange() override
    {
        using F = TAppSettings::TAppSetUFlag;
        const auto& f = g_pAppSettings->U().m_nFlags;
        if ((f.Contains(F::asufQSPanel) && !this->SearchText().isEmpty()) || f.Contains(F::asufTableHint))
            RefreshRows();
        this->TableSettingsChanged();
    }
    void FacUpdate(TFacUFlags AUpdates) override
    {
        if (AUpdates.Contains(m_rOps.m_nListFlag) || AUpdates.Contains(m_rOps.m_nNodeFlag))
            RefreshRows();
    }
    bool MyActionExecute(TMyActionKind AType) override
    {
        return this->TreeActionExecute(AType) || this->ListActionExecute(AType);
    }
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override
    {
        if (this->TreeActionUpdate(AType, AAction))
            return true;
        if (AType == K::maEditChange) {
            AAction->setEnabled(SelectedCount() == 1);
            return true;
        }
        return this->ListActionUpdate(AType, AAction, SelectedCount() > 0,
                                      this->Host().ClpbrdDataType() == m_rOps.m_nClipboard);
    }
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override
    {
        const TNode* p = FocusedNode();
        return p != nullptr && g_pAppVarMngr != nullptr && (g_pAppVarMngr->*m_rOps.m_pVarValue)(AVar, p, VValue);
    }
    // IFacItemPage
    bool SelectItemRow(const TFacItemRef& AItem) override
    {
        TNode* const* ppNode = std::get_if<TNode*>(&AItem);
        const int nRow =
            ppNode != nullptr && *ppNode != nullptr ? this->m_oViewData->FindItemById((*ppNode)->m_nDbRecId) : -1;
        if (nRow < 0)
            return false;
        ListViewSelectAndCenter(this->lvItems, nRow, true);
        return true;
    }

    // Adding: the kind's dialog in create mode, beside the focused node (its parent preset as base).
    bool DoAddItem() override
    {
        this->StopCellEdit(true);
        const TNode* pFocused = FocusedNode();
        TNode* pNew = nullptr;
        Guarded([&] {
            pNew = ExecDialog(true, pFocused != nullptr ? pFocused->m_pParent : nullptr, pFocused != nullptr);
        });
        if (pNew == nullptr)
            return false;
        m_nFocusNodeId = pNew->m_nDbRecId;
        this->RaiseIdle(kIdleShowFocusNode);
        return true;
    }
    // Changing: the kind's dialog over every selected node, hidden ones too.
    bool DoChangeItem() override
    {
        bool fAny = false;
        TNode::EnumAll(TopList(), [&](TNode* p) {
            fAny = fAny || p->Selected();
            return !fAny;
        });
        if (!fAny)
            return false;
        this->StopCellEdit(true);
        Guarded([&] { ExecDialog(false, nullptr, false); });
        return true;
    }
    bool DoDeleteItem(bool AForce) override
    {
        TNode* pOne = nullptr;
        if (FacTreeCountGoing(TopList(), false, pOne) == 0)
            return false;
        if (!this->ConfirmDelete(FacTreeDeleteQuestion(TopList()), AForce))
            return false;
        this->StopCellEdit(false);
        return Guarded([this] { RemoveSelected(); });
    }
    bool DoClear(bool AForce) override
    {
        if (!this->ConfirmDelete(TFacTreePage::tr("Really?"), AForce))
            return false;
        this->StopCellEdit(false);
        return Guarded([this] { (Facility().*m_rOps.m_pClear)(); });
    }
    void EditCopy() override
    {
        Guarded([this] {
            this->Host().SaveClpbrdData(m_rOps.m_nClipboard,
                                        TJSONValue((Facility().*m_rOps.m_pExportJson)(true, m_rOps.m_nSelectedBit)));
        });
    }
    void EditCut() override
    {
        EditCopy();
        this->StopCellEdit(false);
        Guarded([this] { (Facility().*m_rOps.m_pRemoveCut)(m_rOps.m_nSelectedBit); });
    }
    // Inserted beside the focused node (its parent, at its place), else at the end of the top level.
    void EditPaste() override
    {
        if (this->Host().ClpbrdDataType() != m_rOps.m_nClipboard)
            return;
        const auto place = FacTreePastePlace(TopList(), FocusedNode());
        const std::optional<TJSONValue> oJson = this->Host().LoadClpbrdData(m_rOps.m_nClipboard);
        if (!oJson)
            return;
        Guarded([&] { (Facility().*m_rOps.m_pImportJson)(*oJson, place.m_pParent, place.m_nIndex); });
    }

protected:
    // The facility's node with that database id, null when it has none.
    virtual TNode* FindNodeById(int64_t ADbRecId) const = 0;
    // The kind's dialog, modal: in create mode with AParent as preset base when APresetParent; the node
    // made, else null.
    virtual TNode* ExecDialog(bool ACreateMode, TNode* AParent, bool APresetParent) = 0;

    const TFacOwnList<TNode>& TopList() const { return Facility().*m_rOps.m_pTop; }
    void RemoveSelected() { (Facility().*m_rOps.m_pRemoveWFlag)(m_rOps.m_nSelectedBit); }
    TNode* FocusedNode() const { return this->m_oViewData->GetNode(this->lvItems->ItemIndex()); }
    // Ctrl and a click on a count: the controllers ASelect selects in the document shown selected on the
    // connection page's controller table.
    bool ShowSelectedCtrs(int ARow, const std::function<void(TDbDoc& ADoc)>& ASelect)
    {
        if (g_pDbDoc == nullptr)
            return false;
        this->Editor().PreventEditingEvent(ARow);
        ASelect(*g_pDbDoc);
        this->Host().ShowConnectCtrTable();
        return true;
    }

    int SelectedCount() const override
    {
        int n = 0;
        for (int i = 0; i < this->m_oViewData->GetCount(); ++i)
            n += this->m_oViewData->GetNode(i)->Selected() ? 1 : 0;
        return n;
    }
    void RefreshRows() override { this->m_oViewData->UpdateAllView(); }
    void ProcessIdleFlags(uint32_t AFlags) override
    {
        if ((AFlags & kIdleShowFocusNode) != 0 && m_nFocusNodeId != 0) {
            const int nRow = this->m_oViewData->FindItemById(m_nFocusNodeId);
            if (nRow >= 0)
                this->lvItems->MakeVisible(nRow);
        }
        if ((AFlags & kIdleFocusRow) != 0) {
            const TNode* p = FocusedNode();
            m_nFocusNodeId = p != nullptr ? p->m_nDbRecId : 0;
        }
    }
    int SortValue() const override { return Facility().*m_rOps.m_pSort; }
    void SetSortValue(int AValue) override
    {
        Guarded([&] { (Facility().*m_rOps.m_pSetSort)(AValue); });
    }
    void SetSortColumn(int AColId) override
    {
        Guarded([&] { (Facility().*m_rOps.m_pSetSortCol)(uint8_t(AColId)); });
    }
    bool HasTopLevelItem() const override { return !TopList().IsEmpty(); }
    void SetAllCollapsed(bool ACollapsed) override { (Facility().*m_rOps.m_pSetAllCollapse)(ACollapsed); }
    void SetSelCollapsed(bool ACollapsed) override { (Facility().*m_rOps.m_pSetSelCollapse)(ACollapsed); }
    void ExpandBranchSel() override { (Facility().*m_rOps.m_pExpandBranchSel)(); }
    void ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear) override
    {
        switch (AKind) {
        case TFacTableFile::ftCsv:
            (Facility().*m_rOps.m_pImportCsv)(AFileName, AClear, {});
            break;
        case TFacTableFile::ftExcel:
            (Facility().*m_rOps.m_pImportExcel)(AFileName, AClear, {});
            break;
        case TFacTableFile::ftCalc:
            (Facility().*m_rOps.m_pImportCalc)(AFileName, AClear, {});
            break;
        case TFacTableFile::ftBaseQ7t:
        case TFacTableFile::ftNone:
            break;
        }
    }
    void ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns) override
    {
        typename TOps::TCols aCols;
        for (int n : AColumns)
            aCols.push_back(TColId(n));
        switch (AKind) {
        case TFacTableFile::ftCsv:
            (Facility().*m_rOps.m_pExportCsv)(AFileName, aCols, {});
            break;
        case TFacTableFile::ftExcel:
            (Facility().*m_rOps.m_pExportExcel)(AFileName, false, aCols, {});
            break;
        case TFacTableFile::ftCalc:
            (Facility().*m_rOps.m_pExportCalc)(AFileName, aCols, {});
            break;
        case TFacTableFile::ftBaseQ7t:
        case TFacTableFile::ftNone:
            break;
        }
    }
    bool ToggleRowCollapsed(int ARow) override
    {
        TNode* p = this->m_oViewData->GetNode(ARow);
        return p != nullptr && p->SetCollapseFlag(!p->Collapsed());
    }

private:
    enum : uint32_t
    {
        kIdleFocusRow = 1,
        kIdleShowFocusNode = 2
    };

    void CreateMenu()
    {
        QMenu* menu = this->menuList;
        IPageHost& host = this->Host();
        for (K k : {K::maEditAdd, K::maEditChange, K::maEditDelete})
            if (QAction* a = host.MainAction(k))
                menu->addAction(a);
        if (QAction* a = host.MainAction(K::maEditChange))
            menu->setDefaultAction(a);
        menu->addSeparator();
        for (K k : {K::maExpandAll, K::maCollapseAll})
            if (QAction* a = host.MainAction(k))
                menu->addAction(a);
        menu->addSeparator();
        this->AddFileMenus(menu);
        this->AddSortMenu(menu);
        menu->addSeparator();
        for (K k : {K::maEditCut, K::maEditCopy, K::maEditPaste, K::maSelectAll})
            if (QAction* a = host.MainAction(k))
                menu->addAction(a);
    }
    void ViewUpdateAllView()
    {
        this->lvItems->UpdateView();
        this->m_oViewData->RestoreSelect(this->lvItems);
        if (m_nFocusNodeId != 0) {
            const TNode* p = FindNodeById(m_nFocusNodeId);
            if (p != nullptr && p->Selected())
                this->RaiseIdle(kIdleShowFocusNode);
            else
                m_nFocusNodeId = 0;
        }
        if (this->Owner().IsFocusPage(this) && this->Host().StatusBarActive())
            this->UpdateMainStatusBar();
    }
    void CellHintShow(int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo)
    {
        const TNode* p = this->m_oViewData->GetNode(ARow);
        const int nTag = ColumnTagAt(*this->lvItems, AColumn);
        if (p != nullptr && nTag == int(TVD::kDescriptionColumn))
            VCanShow = CellImageCommentHint(this->lvItems, ARow, AColumn, nTag, p->m_sDescription, VInfo);
    }
    const TOps& m_rOps;
    std::unique_ptr<TImageList> m_oImages;
    // The database id of the node whose row had the focus when the selection last changed; 0 none.
    int64_t m_nFocusNodeId = 0;
};
