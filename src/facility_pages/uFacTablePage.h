#pragma once

// A table sub-page of a facility tab: the shared table page (TTableSubPage) offering the facility tab's
// sub-page interface, with the facility tab as its owner; and what the facility's table pages do
// alike: the description edited in its cell and the states of the list's actions. Main thread only.

#include "facility_pages/uFacilityTab.h"
#include "main_window/uTableSubPage.h"
#include "model/uDbTypesFacList.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uTableCtrl.h"

#include <functional>
#include <variant>

class TfmFacilityPg;

class TFacTablePage : public TTableSubPage, public IFacilityTab
{
    Q_OBJECT
public:
    TFacTablePage(TfmFacilityPg& AOwner, const TTableKind& AKind);

    // IFacilityTab: the shared parts.
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnDbChange() override {}
    void UpdateMainToolBar() override { BindMainSearchPanel(); }
    void UpdateMainStatusBar() override { ShowStatusBarCount(); }
    bool UpdateMyToolMenu(TMyToolType, QMenu*) override { return false; }

    TfmFacilityPg& Owner() const { return m_rFacOwner; }

protected:
    // The description of a row's item (null without an item), and its store.
    using TRowDescription = std::function<const QString*(int ARow)>;
    using TSetRowDescription = std::function<void(int ARow, const QString& AText)>;
    // Init's shared part for a table whose one cell edited in place is the description (column
    // ADescTag): a memo of the item's whole description, at most 16384 characters.
    void InitDescriptionTable(int ADescTag, TRowDescription ADescription, TSetRowDescription ASetDescription);
    // The states of the list's actions: cut, copy, change and delete with a selection, paste when
    // ACanPaste, clear with rows, add, select all and refresh always, table mode with a focused row
    // (checked while a cell edit runs). False for other actions.
    bool ListActionUpdate(TMyActionKind AType, QAction* AAction, bool ASelected, bool ACanPaste);

private:
    TfmFacilityPg& m_rFacOwner;
};

// A facility table page whose rows are records of one of the facility's lists (keys, employees) over a
// cached view data TVD; TBase is TFacTablePage or a page base derived from it. The record of the focused
// row is remembered when the selection changes, brought into view after a rebuild while the list still
// holds it selected, and a jump selects a record's row alone; the records' descriptions are edited in
// their cells (column ADescTag). The page names its list and the records of its rows.
template <class TBase, class TVD, class TRec>
class TFacRecordPage : public TCachedTableSubPage<TBase, TVD>, public IFacItemPage
{
public:
    TFacRecordPage(TfmFacilityPg& AOwner, const TTableSubPage::TTableKind& AKind, int ADescTag)
        : TCachedTableSubPage<TBase, TVD>(AOwner, AKind), m_nDescTag(ADescTag)
    {
        this->FollowSelection(kIdleFocusRow);
    }

    TRec* FocusRec() const { return m_pFocusRec; }
    void RefreshRows() override { this->m_oViewData->UpdateAllView(); }

    // IFacilityTab: the view data bound to the table, the table made; the table is reloaded once.
    void Init() override
    {
        TListView::TReloadBatch batch(*this->lvItems);
        this->m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) { ViewUpdateAllView(); };
        this->lvItems->SetViewData(this->m_oViewData.get());
        this->InitDescriptionTable(
            m_nDescTag,
            [this](int ARow) -> const QString* {
                const TRec* p = RowRec(ARow);
                return p != nullptr ? &p->Description() : nullptr;
            },
            [this](int ARow, const QString& AText) {
                if (TRec* p = RowRec(ARow))
                    p->SetDescription(AText);
            });
    }

    // IFacItemPage
    bool SelectItemRow(const TFacItemRef& AItem) override
    {
        TRec* const* ppRec = std::get_if<TRec*>(&AItem);
        const int nRow = ppRec != nullptr ? RecRow(*ppRec) : -1;
        if (nRow < 0)
            return false;
        ListViewSelectAndCenter(this->lvItems, nRow, true);
        return true;
    }

protected:
    enum : uint32_t
    {
        kIdleFocusRow = 1,
        kIdleShowFocusRec = 2
    };
    // The facility's list of the records, the record of a row (null for none) and the row of a record
    // (-1 when no row shows it).
    virtual const TFacOwnList<TRec>& RecList() const = 0;
    virtual TRec* RowRec(int ARow) const = 0;
    virtual int RecRow(const TRec* ARec) const = 0;

    // ARec becomes the focused record, brought into view once the program is idle.
    void ShowRecLater(TRec* ARec)
    {
        m_pFocusRec = ARec;
        this->RaiseIdle(kIdleShowFocusRec);
    }
    // After every rebuild of the rows.
    void ViewUpdateAllView()
    {
        this->lvItems->UpdateView();
        if (m_pFocusRec != nullptr) {
            if (RecList().IndexOf(m_pFocusRec) >= 0 && m_pFocusRec->Selected())
                this->RaiseIdle(kIdleShowFocusRec);
            else
                m_pFocusRec = nullptr;
        }
        if (this->IsFocusPage() && this->Host().StatusBarActive())
            this->UpdateMainStatusBar();
    }
    void ProcessIdleFlags(uint32_t AFlags) override
    {
        if ((AFlags & kIdleShowFocusRec) != 0 && m_pFocusRec != nullptr) {
            const int nRow = RecRow(m_pFocusRec);
            if (nRow >= 0)
                this->lvItems->MakeVisible(nRow);
        }
        if ((AFlags & kIdleFocusRow) != 0)
            m_pFocusRec = RowRec(this->lvItems->ItemIndex());
    }

private:
    int m_nDescTag;
    TRec* m_pFocusRec = nullptr;
};
