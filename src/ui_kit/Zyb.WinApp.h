#pragma once

// The owner-data contract between every table and its data source, the counter that silences
// change handlers while code fills controls, and small helpers for list views.

#include "foundation/uException.h"
#include "ui_kit/uTableCtrlTypes.h"

#include <QPoint>
#include <QString>

#include <functional>

class TListView;
class QWidget;

// Above zero while code (not the user) fills or changes controls: every change, click, selection and
// edit handler of pages, dialogs and kit controls returns at once then. Main thread only.
extern int g_nLockCtrlEvents;

// A virtual operation that a descendant should have overridden was called.
class EAbstractError : public Exception
{
public:
    EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}
};

// Raises g_nLockCtrlEvents for its lifetime.
class TLockCtrlEvents
{
public:
    TLockCtrlEvents() { ++g_nLockCtrlEvents; }
    ~TLockCtrlEvents() { --g_nLockCtrlEvents; }
    TLockCtrlEvents(const TLockCtrlEvents&) = delete;
    TLockCtrlEvents& operator=(const TLockCtrlEvents&) = delete;
};

// The data source of a table: the list view holds no rows and asks this object for them. Row
// indexes are positions in the source's current flat, filtered and sorted row list.
class TVirtualListViewData
{
public:
    using TUpdateAllViewEvent = std::function<void(TVirtualListViewData* Sender)>;

    virtual ~TVirtualListViewData() = default;

    virtual int GetCount() = 0;
    // Fills row AItem.Index: texts, images and the row's cell and tree state. Called for every row
    // painted and every hit test, so it must be cheap and change nothing else.
    virtual void GetData(TListItem& AItem) = 0;
    // The rows AStartIndex to AEndIndex are about to be asked for.
    virtual void DataHint(int AStartIndex, int AEndIndex) = 0;
    // The list's incremental search; the row found or -1.
    virtual int DataFind(TItemFind Find, const QString& FindString, const QPoint& FindPosition, void* FindData,
                         int StartIndex, TSearchDirection Direction, bool Wrap) = 0;
    // The selection or focus of rows StartIndex to EndIndex changed; StartIndex -1 means all rows.
    virtual void DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                                 TItemStates NewState) = 0;
    // Fires OnUpdateAllView; descendants rebuild their rows first.
    virtual void UpdateAllView();

    TUpdateAllViewEvent OnUpdateAllView;
};

// The text a list searches for as the user types: keys typed within the keyboard input interval of
// the previous ones add to it, others start it anew. Main thread only.
class TTypeAhead
{
public:
    // Adds AKeys; VStart becomes the row to search from (the focused one AFocused while the text grows,
    // the next one for a new text), inside 0 .. ACount - 1. False for no keys or no rows.
    bool Add(const QString& AKeys, int AFocused, int ACount, int& VStart);
    const QString& Text() const { return m_sText; }

private:
    QString m_sText;
    qint64 m_nTime = 0;
};

// Index of the first column (in display order) whose tag is ATag; -1 when none.
int FindColumnByTag(const TListColumns& AColumns, int ATag);

// List-view helpers (main thread).
int FindColumnByTag(const TListView* ALV, int ATag);
void UpdateListViewLayout(TListView* ALV);
void ListViewScrollToRow(TListView* ALV, int ARow);
void ListViewSelectAndCenter(TListView* ALV, int AIndex, bool ACenter);
int ListViewGetNextSelected(const TListView* ALV, int AStart);
int ListViewGetNextFocused(const TListView* ALV, int AStart);
bool ListViewNextSelected(const TListView* ALV, int& VIndex);
// Display position -> native index.
void ListViewGetColumnOrder(const TListView* ALV, std::vector<int>& VOrder);
void ListViewSetSortArrow(TListView* ALV, int AColOrder, bool AAscending);
void ListViewClearSortArrow(TListView* ALV, int AColOrder);
