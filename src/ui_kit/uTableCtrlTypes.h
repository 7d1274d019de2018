#pragma once

// The vocabulary shared by the table list view, its view data and the in-cell editor, with the
// list view's interface as its data sources see it (TCustomListView), so that view data can be
// driven and tested without a widget.

#include "foundation/uListColumns.h"
#include "foundation/uSet.h"
#include "ui_kit/uListItem.h"

#include <QColor>
#include <QFont>
#include <QRect>

#include <functional>
#include <vector>

enum class TItemState : uint8_t
{
    isNone,
    isCut,
    isDropHilited,
    isFocused,
    isSelected,
    isActivating
};
using TItemStates = TSet<TItemState, 8>;

enum class TItemFind : uint8_t
{
    ifData,
    ifPartialString,
    ifExactString,
    ifNearest
};

enum class TSearchDirection : uint8_t
{
    sdLeft,
    sdRight,
    sdAbove,
    sdBelow,
    sdAll
};

enum class TTableOption : uint8_t
{
    toTreeMode,
    toExpColBtn,
    toHasLines,
    toAutoAltRowColor,
    toAcceptFiles
};
using TTableOptions = TSet<TTableOption, 8>;

enum class TMyColumnOption : uint8_t
{
    mcoDrawStateImage,
    mcoStateImageAlways,
    mcoDrawSmallImage,
    mcoSmallImageAlways,
    mcoOnlyImages
};
using TMyColumnOptions = TSet<TMyColumnOption, 8>;

// A column of check boxes only.
inline TMyColumnOptions CheckBoxColumnOptions()
{
    return {TMyColumnOption::mcoDrawStateImage, TMyColumnOption::mcoStateImageAlways, TMyColumnOption::mcoOnlyImages};
}

enum class TEllipsisPosition : uint8_t
{
    epNone,
    epPathEllipsis,
    epEndEllipsis,
    epWordEllipsis
};

enum class TOwnerDrawStateItem : uint8_t
{
    odSelected,
    odGrayed,
    odDisabled,
    odChecked,
    odFocused,
    odDefault,
    odHotLight,
    odInactive,
    odNoAccel,
    odNoFocusRect,
    odReserved1,
    odReserved2,
    odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem, 16>;

enum class THitTest : uint8_t
{
    htAbove,
    htBelow,
    htNowhere,
    htOnItem,
    htOnButton,
    htOnIcon,
    htOnIndent,
    htOnLabel,
    htOnRight,
    htOnStateIcon,
    htToLeft,
    htToRight
};
using THitTests = TSet<THitTest, 16>;

enum class TDisplayCode : uint8_t
{
    drBounds,
    drIcon,
    drLabel,
    drSelectBounds
};

// What a row or cell handler may change before the row or cell is drawn: the brush that fills the
// background, the font and the text colour.
struct TListCanvas
{
    QFont Font;
    QColor TextColor;
    QColor BrushColor;
};

class TCustomListView;

// Called for one row before it is drawn (ARect and AState empty when the row is only measured).
using TDrawItemEvent = std::function<void(TCustomListView* Sender, const TListItem& Item, const QRect& ARect,
                                          TOwnerDrawState AState, TListCanvas& Canvas)>;
// Called for one cell (native column AOrder) before its content is drawn.
using TCellCustomDrawEvent = std::function<void(TCustomListView* Sender, const TListItem& Item, int AOrder,
                                                const QRect& ARect, TOwnerDrawState AState, TListCanvas& Canvas)>;
using TDropFilesEvent = std::function<void(TCustomListView* Sender, const QStringList& AFiles)>;
using TGetColumnHintEvent = std::function<void(TCustomListView* Sender, int AColumn, QString& VHint)>;

// The list view as its view data reaches it: rows, selection and columns.
class TCustomListView
{
public:
    virtual ~TCustomListView() = default;

    virtual int GetItemCount() const = 0;
    virtual void SetItemCount(int ACount) = 0;
    // Selects exactly the rows of ARows (ascending) and gives AFocusRow the focus (-1 none).
    virtual void SelectRows(const std::vector<int>& ARows, int AFocusRow) = 0;
    virtual bool IsRowSelected(int ARow) const = 0;

    // The columns in display order; m_nTag is the column id.
    virtual TListColumns GetColumns() const = 0;
    // Replaces every column; the columns' native indexes are their positions in AColumns.
    virtual void SetColumns(const TListColumns& AColumns) = 0;
    virtual void UpdateColMap() = 0;
    virtual void SetupColumnData(int AOrder, TMyColumnOptions AOptions, TEllipsisPosition ATextEllipsis,
                                 TCellCustomDrawEvent AOnCustomDraw) = 0;
};
