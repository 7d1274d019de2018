#pragma once

// The tab bar of the main window's documents: a strip of tabs along the top edge that the bar paints
// itself, and a pane below it for child widgets (the strip height and 2-pixel insets are the
// widget's contents margins, so a layout puts the page panel there). Pinned tabs stand first, 21
// pixels wide; the other tabs follow their captions or share the width; scroll buttons and a
// list-menu button appear when the tabs do not fit. Tabs move by dragging; the bar never removes a
// tab itself (a close button only reports OnTabClose). Main thread only.
//
// Rectangles are kept as QRect, but their right and bottom edges are exclusive: read them through
// RectRight()/RectBottom() (x + width, y + height), never QRect::right().

#include "foundation/uGuiTypes.h"
#include "foundation/uSet.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPainter;
class QTimer;
class TImageList;
class TCustomSmartTabBar;
class TSmartTabs;

inline int RectRight(const QRect& R)
{
    return R.x() + R.width();
}
inline int RectBottom(const QRect& R)
{
    return R.y() + R.height();
}

enum class TCustomDrawStateItem : uint8_t
{
    cdsSelected,
    cdsGrayed,
    cdsDisabled,
    cdsChecked,
    cdsFocused,
    cdsDefault,
    cdsHot,
    cdsMarked,
    cdsIndeterminate
};
using TCustomDrawState = TSet<TCustomDrawStateItem, 16>;

class TSmartTab
{
public:
    explicit TSmartTab(TSmartTabs* ACollection) : m_pCollection(ACollection) {}
    virtual ~TSmartTab() = default;
    TSmartTab(const TSmartTab&) = delete;
    TSmartTab& operator=(const TSmartTab&) = delete;

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    // The owner's data for the tab; never freed by the bar.
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value);

    TCustomSmartTabBar* TabBar() const;
    int Index() const;
    bool Selected() const;
    void SetSelected(bool Value);
    bool Pinned() const;
    void SetPinned(bool Value);
    bool Hot() const;
    bool Closing() const;
    QRect DisplayRect() const;
    QString DisplayCaption() const { return FModified ? FCaption + QLatin1Char('*') : FCaption; }
    // Left edge from the last position pass (negative for tabs scrolled out to the left).
    int Left() const { return m_nLeft; }

    TSmartTab* GetNext() const;
    TSmartTab* GetPrevious() const;
    void MakeVisible();
    // Takes image index, hint, hint flag, data, caption and modified flag of ASource.
    virtual void Assign(const TSmartTab& ASource);
    // Called for every tab when the bar's image list goes away.
    virtual void Notification(QObject* AObject) { Q_UNUSED(AObject); }

private:
    friend class TCustomSmartTabBar;
    void Changed();

    TSmartTabs* m_pCollection;
    QString FCaption;
    int FImageIndex = -1;
    QString FHint;
    bool FShowHint = true;
    void* FData = nullptr;
    bool FModified = false;
    int m_nLeft = 0;
};

// The bar's tabs, owned. Changes outside an update run the bar's DoChange; an update bracket runs it
// once at its end.
class TSmartTabs
{
public:
    explicit TSmartTabs(TCustomSmartTabBar* ABar) : m_pBar(ABar) {}
    ~TSmartTabs();
    TSmartTabs(const TSmartTabs&) = delete;
    TSmartTabs& operator=(const TSmartTabs&) = delete;

    int Count() const { return int(m_aItems.size()); }
    // Asserts 0 <= AIndex < Count.
    TSmartTab* Items(int AIndex) const;
    TSmartTab* operator[](int AIndex) const { return Items(AIndex); }
    // Assigns ATab into the tab at AIndex unless it is that tab.
    void SetItems(int AIndex, TSmartTab* ATab);
    int IndexOf(const TSmartTab* AItem) const;
    TCustomSmartTabBar* TabBar() const { return m_pBar; }

    TSmartTab* Add();
    TSmartTab* Insert(int AIndex);
    void Delete(int AIndex);
    void Clear();
    void Move(int AFrom, int ATo);
    // Makes this collection a copy of ASource's tabs.
    void Assign(const TSmartTabs& ASource);

    void BeginUpdate() { ++m_nUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_nUpdateCount; }
    void Changed();

private:
    TCustomSmartTabBar* m_pBar;
    std::vector<std::unique_ptr<TSmartTab>> m_aItems;
    int m_nUpdateCount = 0;
};

// Closes a TSmartTabs update bracket at the end of a scope.
class TSmartTabsUpdate
{
public:
    explicit TSmartTabsUpdate(TSmartTabs& ATabs) : m_oTabs(ATabs) { m_oTabs.BeginUpdate(); }
    ~TSmartTabsUpdate() { m_oTabs.EndUpdate(); }
    TSmartTabsUpdate(const TSmartTabsUpdate&) = delete;
    TSmartTabsUpdate& operator=(const TSmartTabsUpdate&) = delete;

private:
    TSmartTabs& m_oTabs;
};

class TCustomSmartTabBar : public QWidget
{
    Q_OBJECT
public:
    enum class TScrollButtonState : uint8_t
    {
        sbsHidden,
        sbsNormal,
        sbsHot,
        sbsPressed,
        sbsDisabled
    };
    struct TScrollButtonInfo
    {
        TScrollButtonState State = TScrollButtonState::sbsHidden;
        QRect Rect;
        bool ExState = false;
    };
    // Button kinds.
    static constexpr int c_nBtnScrollLeft = 0;
    static constexpr int c_nBtnScrollRight = 1;
    static constexpr int c_nBtnMenu = 2;

    using TSmartTabSelectingEvent = std::function<void(QObject* Sender, TSmartTab* Item, bool& AllowSelect)>;
    using TSmartTabItemEvent = std::function<void(QObject* Sender, TSmartTab* Item)>;
    using TSmartTabMoveEvent = std::function<void(QObject* Sender, TSmartTab* Item, int OldIndex)>;
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TSmartTabMenuEvent = std::function<void(QObject* Sender, bool& CanShow)>;
    using TSmartTabCustomDrawEvent = std::function<void(QObject* Sender, QPainter& Canvas, TSmartTab* Item,
                                                        const QRect& Rect, TCustomDrawState State)>;
    using TDragOverEvent = std::function<void(QObject* Sender, QObject* Source, int X, int Y, bool& Accept)>;
    using TDragDropEvent = std::function<void(QObject* Sender, QObject* Source, int X, int Y)>;

    explicit TCustomSmartTabBar(QWidget* AParent = nullptr);
    ~TCustomSmartTabBar() override;

    TSmartTabs& Tabs() { return *FTabs; }
    const TSmartTabs& Tabs() const { return *FTabs; }
    void SetTabs(const TSmartTabs& Value) { FTabs->Assign(Value); }

    TSmartTab* AddTab(const QString& ACaption, void* AData);
    TSmartTab* InsertTab(int AIdx, const QString& ACaption, void* AData);
    bool RemoveTab(TSmartTab* ATab);
    void DeleteTab(int AIdx);
    void PinTab(int Idx);
    void UnPinTab(int Idx);
    bool TabPinned(int Idx) const { return Idx >= 0 && Idx < m_nPinnedTabs; }
    // Nil at or beyond the tab-area limit; else the first tab whose DisplayRect holds the point.
    TSmartTab* TabAt(int X, int Y) const;
    void MakeVisible(TSmartTab* Tab);
    TSmartTab* FindByData(const void* Data) const;

    TSmartTab* SelectedTab() const { return FSelectedTab; }
    // Never to nil; OnTabSelecting may refuse.
    void SetSelectedTab(TSmartTab* Value);
    TSmartTab* HotTab() const { return FHotTab; }
    TSmartTab* ClosingTab() const { return FClosingTab; }
    TSmartTab* LeftTab() const;
    void SetLeftTab(TSmartTab* Value);
    int PinnedCount() const { return m_nPinnedTabs; }

    TImageList* Images() const { return FImages; }
    void SetImages(TImageList* Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    bool AllowTabMoving() const { return FAllowTabMoving; }
    void SetAllowTabMoving(bool Value) { FAllowTabMoving = Value; }
    // The bar's own hint, shown where no tab shows its own.
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    int TabMinWidth() const { return FTabMinWidth; }
    void SetTabMinWidth(int Value);
    int TabMaxWidth() const { return FTabMaxWidth; }
    void SetTabMaxWidth(int Value);
    bool StretchTabs() const { return FStretchTabs; }
    void SetStretchTabs(bool Value);
    TSmartTabShowClose TabShowClose() const { return FTabShowClose; }
    void SetTabShowClose(TSmartTabShowClose Value);

    // Geometry and state for the owner and for tests.
    int PaneTop() const { return m_nPaneTop; }
    int BarWidth() const { return m_nBarWidth; }
    int RequiredWidth() const { return m_nRequiredWidth; }
    int MouseTabWidth() const { return m_nMouseTabWidth; }
    const TScrollButtonInfo& ScrollButton(int AKind) const;
    QTimer* RepeatTimer() const { return m_oRepeatTimer; }
    // One tick of the scroll buttons' repeat timer.
    void RepeatTimerTick();
    // The list menu while it exists (from its last showing).
    QMenu* ListMenu() const { return m_pListMenu.get(); }
    // Where the drop indicator is painted; empty while none is shown.
    QRect DropIndicatorRect() const { return m_rDropIndicator; }

    // Moving tabs: the bar is its own drag source; other sources are left to OnDragOver/OnDragDrop.
    virtual void DragOver(QObject* Source, int X, int Y, bool& Accept);
    virtual void DragDrop(QObject* Source, int X, int Y);
    virtual void DragCanceled();
    bool Dragging() const { return m_fDragging; }

    // The layout pass (also run on resizing and after collection changes).
    void Relayout() { LayoutPass(); }

    TSmartTabSelectingEvent OnTabSelecting;
    TSmartTabItemEvent OnTabSelected;
    TSmartTabItemEvent OnTabClose;
    TSmartTabMoveEvent OnTabMoved;
    TNotifyEvent OnChange;
    TNotifyEvent OnLeftTabChange;
    TSmartTabMenuEvent OnListMenu;
    TSmartTabCustomDrawEvent OnCustomDraw;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    // After the bar's own handling of a press that no button took (the owner's mouse-down).
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)> OnMouseDown;

protected:
    virtual bool ScrollButtonsMouseDown(Qt::MouseButton Button, int X, int Y);
    virtual bool ScrollButtonsMouseUp(Qt::MouseButton Button, int X, int Y);
    virtual bool ScrollButtonsMouseMove(int X, int Y);
    virtual void ScrollButtonClick(int Kind);
    virtual void DrawTab(QPainter& Canvas, TSmartTab* Tab);
    virtual void DrawScrollButton(QPainter& Canvas, int Kind, TScrollButtonState State, const QRect& Rect);
    virtual QSize GetTabSize(const TSmartTab* Tab) const;
    virtual QRect GetCloseButtonRect(const TSmartTab* Tab, const QRect& TabRect) const;
    virtual bool DoTabSelecting(TSmartTab* Tab);
    virtual void DoTabSelected(TSmartTab* Tab);
    virtual void DoTabClose(TSmartTab* Tab);
    virtual void DoTabMoved(TSmartTab* Tab, int OldIndex);
    virtual void DoChange();
    virtual void DoLeftTabChange();

    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void childEvent(QChildEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    friend class TSmartTab;
    friend class TSmartTabs;

    // Called by the collection before it frees or extracts ATab.
    void TabRemoving(TSmartTab* ATab);
    void TabRemoved();
    void UpdatePaneTop();
    void PositionPass();
    void LayoutPass();
    void SetHotTab(TSmartTab* Value);
    void SetClosingTab(TSmartTab* Value);
    TScrollButtonInfo& Button(int AKind);
    void ShowListMenu();
    void MouseDown(QMouseEvent* AEvent);
    void UpdateHint(TSmartTab* ATab);
    void FreeRepeatTimer();
    void RemoveDropIndicator();
    void EndDrag(const QPoint& APos, bool ADrop);
    bool CloseShownOn(const TSmartTab* Tab) const;
    void DrawTabClassic(QPainter& Canvas, TSmartTab* Tab, QRect B);
    void DrawTabStyled(QPainter& Canvas, TSmartTab* Tab, QRect B);
    void DrawTabContent(QPainter& Canvas, TSmartTab* Tab, QRect B, const QColor& ATextColor);
    void DrawCloseButton(QPainter& Canvas, TSmartTab* Tab, const QRect& C);
    void DrawScrollButtonClassic(QPainter& Canvas, int Kind, TScrollButtonState State, QRect Rect);
    QSize ScrollButtonSize() const;
    QSize MenuButtonSize() const;

    std::unique_ptr<TSmartTabs> FTabs;
    TSmartTab* FSelectedTab = nullptr;
    TSmartTab* FHotTab = nullptr;
    TSmartTab* FClosingTab = nullptr;
    TSmartTab* FLastInsertTab = nullptr;
    TSmartTab* FMouseDownClosingTab = nullptr;
    TImageList* FImages = nullptr;
    int FMargin = 6;
    bool FAllowTabMoving = true;
    QString FHint;
    int FTabMinWidth = 76;
    int FTabMaxWidth = 200;
    bool FStretchTabs = true;
    TSmartTabShowClose FTabShowClose = TSmartTabShowClose::stscShowActiveAndMouseOver;
    int m_nLeftIndex = 0;
    int m_nLastTabRight = 0;
    int m_nRequiredWidth = 0;
    int m_nBarWidth = 0;
    int m_nPaneTop = 25;
    TScrollButtonInfo m_rBtnLeftScroll;
    TScrollButtonInfo m_rBtnRightScroll;
    TScrollButtonInfo m_rBtnMenu;
    int m_nPinnedWidth = 0;
    QTimer* m_oRepeatTimer = nullptr; // a child while a scroll button auto-repeats
    bool m_fScrollRepeatedClicked = false;
    int m_nPinnedTabs = 0;
    bool m_fHotClose = false;
    int m_nMouseTabWidth = -1;
    bool m_fDestroying = false;
    std::unique_ptr<QMenu> m_pListMenu;
    // Moving by drag: armed by a press on a tab, started past the drag distance.
    bool m_fDragArmed = false;
    bool m_fDragging = false;
    QPoint m_ptDragStart;
    QRect m_rDropIndicator;
    bool m_fClosingRemoved = false;
    bool m_fLeftTabChangedByRemoval = false;
    int m_nRepeatKind = -1;
};

class TSmartTabBar : public TCustomSmartTabBar
{
    Q_OBJECT
public:
    using TCustomSmartTabBar::TCustomSmartTabBar;
};
