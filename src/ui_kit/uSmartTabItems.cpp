// The tabs of the tab bar and their owned collection.
#include "ui_kit/uSmartTabs.h"

#include "ui_kit/uKitSetters.h"

#include <algorithm>

// ---- TSmartTab ----

void TSmartTab::SetCaption(const QString& Value)
{
    AssignChanged(FCaption, Value, [this] { Changed(); });
}

void TSmartTab::SetImageIndex(int Value)
{
    AssignChanged(FImageIndex, Value, [this] { Changed(); });
}

void TSmartTab::SetModified(bool Value)
{
    AssignChanged(FModified, Value, [this] { Changed(); });
}

// A tab without a collection changes silently; otherwise the call climbs through the collection,
// which holds it back while an update bracket is open.
void TSmartTab::Changed()
{
    if (m_pCollection)
        m_pCollection->Changed();
}

TCustomSmartTabBar* TSmartTab::TabBar() const
{
    return m_pCollection ? m_pCollection->TabBar() : nullptr;
}

int TSmartTab::Index() const
{
    return m_pCollection ? m_pCollection->IndexOf(this) : -1;
}

bool TSmartTab::Selected() const
{
    return TabBar() && TabBar()->SelectedTab() == this;
}

// False has no effect: a tab loses the selection only when another is selected or when it is
// removed.
void TSmartTab::SetSelected(bool Value)
{
    if (Value && TabBar())
        TabBar()->SetSelectedTab(this);
}

bool TSmartTab::Pinned() const
{
    return TabBar() && Index() < TabBar()->PinnedCount();
}

void TSmartTab::SetPinned(bool Value)
{
    if (!TabBar())
        return;
    if (Value)
        TabBar()->PinTab(Index());
    else
        TabBar()->UnPinTab(Index());
}

bool TSmartTab::Hot() const
{
    return TabBar() && TabBar()->HotTab() == this;
}

bool TSmartTab::Closing() const
{
    return TabBar() && TabBar()->ClosingTab() == this;
}

// Joins the left edge stored by the last position pass with a size computed now, so after a change
// of width the two agree only once that pass has run again.
QRect TSmartTab::DisplayRect() const
{
    const QSize size = TabBar() ? TabBar()->GetTabSize(this) : QSize();
    return QRect(m_nLeft, 0, size.width(), size.height());
}

TSmartTab* TSmartTab::GetNext() const
{
    const int i = Index();
    // Index() is -1 for a tab without a collection, so this range test also keeps m_pCollection
    // from being dereferenced when null.
    return i >= 0 && i + 1 < m_pCollection->Count() ? m_pCollection->Items(i + 1) : nullptr;
}

TSmartTab* TSmartTab::GetPrevious() const
{
    const int i = Index();
    return i > 0 ? m_pCollection->Items(i - 1) : nullptr;
}

void TSmartTab::MakeVisible()
{
    if (TabBar())
        TabBar()->MakeVisible(this);
}

// Writes the fields directly so that the whole copy reports one change. Collection and position
// stay the tab's own.
void TSmartTab::Assign(const TSmartTab& ASource)
{
    FImageIndex = ASource.FImageIndex;
    FHint = ASource.FHint;
    FShowHint = ASource.FShowHint;
    FData = ASource.FData;
    FCaption = ASource.FCaption;
    FModified = ASource.FModified;
    Changed();
}

// ---- TSmartTabs ----

TSmartTabs::~TSmartTabs() = default;

TSmartTab* TSmartTabs::Items(int AIndex) const
{
    Q_ASSERT_X(AIndex >= 0 && AIndex < Count(), "TSmartTabs::Items", "index out of range");
    return m_aItems[size_t(AIndex)].get();
}

void TSmartTabs::SetItems(int AIndex, TSmartTab* ATab)
{
    TSmartTab* item = Items(AIndex);
    if (item != ATab && ATab)
        item->Assign(*ATab);
}

int TSmartTabs::IndexOf(const TSmartTab* AItem) const
{
    for (size_t i = 0; i < m_aItems.size(); ++i)
        if (m_aItems[i].get() == AItem)
            return int(i);
    return -1;
}

TSmartTab* TSmartTabs::Add()
{
    return Insert(Count());
}

// Out-of-range indexes are clamped: with 3 tabs, 9 appends at 3 and -2 inserts at 0. The returned
// pointer stays valid when the vector grows, because the vector holds owning pointers and not the
// tabs themselves.
TSmartTab* TSmartTabs::Insert(int AIndex)
{
    AIndex = std::clamp(AIndex, 0, Count());
    auto tab = std::make_unique<TSmartTab>(this);
    TSmartTab* p = tab.get();
    m_aItems.insert(m_aItems.begin() + AIndex, std::move(tab));
    Changed();
    return p;
}

// The order matters. TabRemoving needs the tab still listed to find its index and neighbours;
// TabRemoved needs it gone, so that the indexes behind it have already shifted.
void TSmartTabs::Delete(int AIndex)
{
    TSmartTab* tab = Items(AIndex);
    m_pBar->TabRemoving(tab);
    std::unique_ptr<TSmartTab> owned = std::move(m_aItems[size_t(AIndex)]);
    m_aItems.erase(m_aItems.begin() + AIndex);
    owned.reset();
    m_pBar->TabRemoved();
    Changed();
}

void TSmartTabs::Clear()
{
    if (m_aItems.empty())
        return;
    BeginUpdate();
    while (!m_aItems.empty())
        Delete(Count() - 1);
    EndUpdate();
}

// ATo is the final index, as the tab is taken out before it is put back: moving 0 to 2 in A B C D
// gives B C A D. The pinned count is left to the caller.
void TSmartTabs::Move(int AFrom, int ATo)
{
    ATo = std::clamp(ATo, 0, Count() - 1);
    if (AFrom == ATo || AFrom < 0 || AFrom >= Count())
        return;
    std::unique_ptr<TSmartTab> tab = std::move(m_aItems[size_t(AFrom)]);
    m_aItems.erase(m_aItems.begin() + AFrom);
    m_aItems.insert(m_aItems.begin() + ATo, std::move(tab));
    Changed();
}

void TSmartTabs::Assign(const TSmartTabs& ASource)
{
    if (&ASource == this)
        return;
    // Clear opens a bracket inside this one, so the bar hears of a single change after the last
    // copy. Pinning is not copied.
    TSmartTabsUpdate update(*this);
    Clear();
    for (const auto& tab : ASource.m_aItems)
        Add()->Assign(*tab);
}

// Only the outermost call reaches the bar, and it does so even if nothing was changed inside the
// bracket.
void TSmartTabs::EndUpdate()
{
    if (m_nUpdateCount > 0)
        --m_nUpdateCount;
    Changed();
}

void TSmartTabs::Changed()
{
    if (m_nUpdateCount == 0)
        m_pBar->DoChange();
}
