#pragma once

// The list view of every table: a flat tree view whose rows come from a TTableViewData (the
// owner-data contract of Zyb.WinApp.h). It paints whole rows itself (selection band, grid lines,
// tree lines and buttons, check boxes and radio buttons, greyed cells, images overflowing into the
// next cell), shows the sort arrow of the view data's sort column, cell hints for texts that do not
// fit, header hints, and takes files dropped on it.
//
// Columns have a native index (the header's logical index, which stays when the user drags a
// column) and a collection index (the header's visual index, the display position).

#include "foundation/uGuiTypes.h"
#include "ui_kit/uHintWindow.h"
#include "ui_kit/uTableViewData.h"

#include <QTreeView>

#include <memory>

class TImageList;
class TListViewModel;
struct TCellLayoutInput;

struct TMyColumnData
{
    TMyColumnOptions FOptions;
    TEllipsisPosition FTextEllipsis = TEllipsisPosition::epEndEllipsis;
    TCellCustomDrawEvent FOnCellCustomDraw;
    int8_t m_nColumnIdx = 0; // collection index (display position)
};

class TListView : public QTreeView, public TCustomListView
{
    Q_OBJECT
public:
    using TCellHintShowEvent =
        std::function<void(TListView* Sender, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo)>;
    // The list asks to edit the caption of row AItem (a click on a selected row); AllowEdit starts false.
    using TEditingEvent = std::function<void(TListView* Sender, int AItem, bool& AllowEdit)>;
    using TDataEvent = std::function<void(TListView* Sender, TListItem& AItem)>;
    using TDataStateChangeEvent = std::function<void(TListView* Sender, int StartIndex, int EndIndex,
                                                     TItemStates OldState, TItemStates NewState)>;

    explicit TListView(QWidget* AParent = nullptr);
    ~TListView() override;

    // The data source; a reference the list never frees. Assigning one builds the columns from it.
    TTableViewData* ViewData() const { return FViewData; }
    void SetViewData(TTableViewData* Value);

    TTableOptions Options() const { return FOptions; }
    void SetOptions(TTableOptions Value);
    bool TreeMode() const { return FOptions.Contains(TTableOption::toTreeMode); }
    void SetTreeMode(bool Value);
    bool HasLines() const { return FOptions.Contains(TTableOption::toHasLines); }
    void SetHasLines(bool Value);
    bool AcceptFiles() const { return FOptions.Contains(TTableOption::toAcceptFiles); }
    void SetAcceptFiles(bool Value);
    TColor AltRowColor() const { return m_nAltRowColor; }
    void SetAltRowColor(TColor Value);

    TImageList* SmallImages() const { return m_pSmallImages; }
    void SetSmallImages(TImageList* Value);

    // The reload: the row count, the sort arrow, the scroll position and the selection.
    void UpdateView();
    // While a batch lives, the reloads asked for wait, and the last batch to end runs one (unless an
    // exception is ending it). A page whose opening builds the columns, the rows and the font one
    // after another so reloads its table once.
    class TReloadBatch
    {
    public:
        explicit TReloadBatch(TListView& AList);
        ~TReloadBatch() noexcept(false);
        TReloadBatch(const TReloadBatch&) = delete;
        TReloadBatch& operator=(const TReloadBatch&) = delete;

    private:
        TListView& m_rList;
        int m_nUncaught;
    };
    // Repaints rows (all when ALast < 0) after their data changed without a reload.
    void UpdateItems(int AFirst = 0, int ALast = -1);

    // Columns.
    int ColumnCount() const;
    const TListColumn& Column(int AOrder) const { return m_aColumns[size_t(AOrder)]; }
    int ColumnWidth(int AOrder) const;
    void SetColumnWidth(int AOrder, int AWidth);
    int GetColumnByOrder(int AOrder) const;
    int GetColumnOrder(int ACollectionIndex) const; // collection index -> native index
    const TMyColumnData& ColumnData(int AOrder) const;
    void SetCellCustomDraw(int AColumnOrder, TCellCustomDrawEvent AOnCustomDraw);
    int SortColumn() const { return m_nSortCol; }

    // The row's item as the view data fills it (the last row fetched is kept until the next reload,
    // paint or UpdateItems).
    const TListItem& FetchRow(int ARow) const;
    int ItemIndex() const; // the focused row, -1 none
    void SetItemIndex(int ARow);
    int TopItem() const;
    int VisibleRowCount() const; // fully visible rows
    void ScrollToRow(int ARow);  // makes ARow the top row
    void MakeVisible(int ARow);
    int RowHeight() const;
    QRect RowRect(int ARow) const; // client co-ordinates (viewport)

    // Cell geometry and hints.
    THitTests HitTest(int X, int Y, int& VItem, int& VColOrder, bool ACheckTextWidth) const;
    bool GetSubItemRect(int ARow, int AColOrder, TDisplayCode ACode, QRect& Rect) const;
    int GetAutoColumnWidth(int AOrder, bool AUseHeader) const;

    // Asks to edit the caption of ARow as a click on a selected row does (the handler refuses).
    void EditCaption(int ARow);
    // Hands a row whose texts an editor changed to OnSetData (lists without their own store).
    void SetItemData(const TListItem& AItem);
    // Where the mouse was last pressed, released or moved over the rows (viewport co-ordinates).
    QPoint LastMousePos() const { return m_ptLastMouse; }
    // The keyboard modifiers held when files were last dropped on the list.
    Qt::KeyboardModifiers DropModifiers() const { return m_nDropModifiers; }

    // TCustomListView
    int GetItemCount() const override;
    void SetItemCount(int ACount) override;
    void SelectRows(const std::vector<int>& ARows, int AFocusRow) override;
    bool IsRowSelected(int ARow) const override;
    TListColumns GetColumns() const override;
    void SetColumns(const TListColumns& AColumns) override;
    void UpdateColMap() override;
    void SetupColumnData(int AOrder, TMyColumnOptions AOptions, TEllipsisPosition ATextEllipsis,
                         TCellCustomDrawEvent AOnCustomDraw) override;

    // Events.
    TDrawItemEvent OnDrawItem;
    TCellHintShowEvent OnCellHintShow;
    TGetColumnHintEvent OnGetColumnHint;
    TDropFilesEvent OnDropFiles;
    TEditingEvent OnEditing;
    std::function<void(TListView* Sender)> OnResize;
    std::function<void(TListView* Sender, int AColumn)> OnColumnClick; // collection index
    // Without view data the list takes its rows from these.
    TDataEvent OnData;
    std::function<void(TListView* Sender, int AStartIndex, int AEndIndex)> OnDataHint;
    std::function<int(TListView* Sender, const QString& FindString, int StartIndex)> OnDataFind;
    TDataStateChangeEvent OnDataStateChange;
    std::function<void(TListView* Sender, const TListItem& AItem)> OnSetData;

    // The incremental search of typed text (through the view data's DataFind).
    void keyboardSearch(const QString& ASearch) override;

    // Paints one row into APainter (the owner drawing of a row).
    void DrawItem(QPainter& APainter, int ARow, const QRect& ARect, TOwnerDrawState AState);

    // The hint window showing the current header hint (null while none was shown yet).
    THintWindow* ColumnHintWindow() const { return m_pColumnHint.get(); }
    THintWindow* CellHintWindow() const { return m_pCellHint.get(); }
    int HintRow() const { return m_nHintRow; }
    int HintColOrder() const { return m_nHintColOrder; }

protected:
    void drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    void paintEvent(QPaintEvent* AEvent) override;
    bool viewportEvent(QEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    bool edit(const QModelIndex& AIndex, EditTrigger ATrigger, QEvent* AEvent) override;

private:
    friend class TListViewModel;
    struct TCellInfo;

    void ApplyAltRowColor();
    void PostOnce(bool& VPosted, void (TListView::*AJob)());
    void PostColMap();
    void ColMapAndArrow();
    void PostColumnRelayout();
    void ColumnRelayout();
    void ApplyAutoSizeColumns();
    void OnSelectionChanged(const QItemSelection& ASelected, const QItemSelection& ADeselected);
    void OnCurrentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious);
    void ReportStateChange(int AStart, int AEnd, TItemStates AOld, TItemStates ANew);
    void ShowSortArrow();
    void DataHintVisible();
    // The layout input of one cell of the fetched row AItem.
    bool CellInput(const TListItem& AItem, int AOrder, TCellLayoutInput& VIn) const;
    int CellTextWidth(const TListItem& AItem, int AOrder) const;
    void PrepareCanvas(const TListItem& AItem, int AOrder, TListCanvas& VCanvas) const;
    bool ShowCellHint(const QPoint& APos);
    // The list's own cell hint: the text of a cell too narrow for it, over its label.
    bool TruncatedTextHint(int ARow, int AOrder, THintInfo& VInfo) const;
    void HideCellHint();
    void HeaderMouseMove(const QPoint& APos, Qt::MouseButtons AButtons);
    void HideColumnHint();
    bool HeaderDoubleClick(const QPoint& APos, Qt::KeyboardModifiers AModifiers);

    void DrawStateImage(QPainter& APainter, const QRect& AArea, int ACode, bool AEnabled) const;
    void DrawTreeLines(QPainter& APainter, const QRect& ACell, int ARow, const TListItem& AItem) const;

    std::unique_ptr<TListViewModel> m_pModel;
    TTableViewData* FViewData = nullptr;
    TTableOptions FOptions{TTableOption::toAutoAltRowColor};
    TColor m_nAltRowColor = clNone;
    TImageList* m_pSmallImages = nullptr;
    TListColumns m_aColumns; // by native index
    std::vector<TMyColumnData> FColumnsData;
    int m_nSortCol = 0;
    int m_nItemCount = 0;
    int m_nHintColOrder = -1;
    int m_nHintRow = -1;
    std::unique_ptr<THintWindow> m_pColumnHint;
    std::unique_ptr<THintWindow> m_pCellHint;
    QRect m_rcCellHintCursor; // screen co-ordinates
    bool m_fColMapPosted = false;
    bool m_fRelayoutPosted = false;
    int m_nReloadBatches = 0;
    bool m_fReloadPending = false;
    QPoint m_ptLastMouse;
    Qt::KeyboardModifiers m_nDropModifiers;
    TTypeAhead m_oTypeAhead;
    mutable int m_nCacheRow = -1;
    mutable TListItem m_oCacheItem;
};
