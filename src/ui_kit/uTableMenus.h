#pragma once

// What the table pages share around their list view: the sort submenu ("No Sort", one radio item per
// column with the column's hint in brackets, "Ascending" and "Descending"), the header hints from the
// tables' two-line caption texts, and the comment hint over a description cell's image. Main thread only.

#include "foundation/uGuiTypes.h"
#include "ui_kit/uHintWindow.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class TImageList;
class TListView;

// The sort submenu of a table, owned by its QMenu.
struct TSortMenu
{
    QMenu* pMenu = nullptr;
    QAction* pNoSort = nullptr;
    QAction* pAsc = nullptr;
    QAction* pDesc = nullptr;
    std::vector<QAction*> aColumns;

    // Adds "Sort" to AParent with the column items AFirstCol to the table's last column. AGetSort gives
    // the signed sort column, ASetSort stores one, ASetSortCol changes the column keeping the direction.
    static TSortMenu* Build(QMenu* AParent, TMyTableId ATable, int AFirstCol, std::function<int()> AGetSort,
                            std::function<void(int)> ASetSort, std::function<void(int)> ASetSortCol);
    // The sort menu built into AMenu, or null.
    static TSortMenu* Of(const QMenu* AMenu);
    // Checks the current column and direction; the directions are enabled only while sorted.
    void Tick(int ASort) const;
};

// "caption" or "caption (hint)" of a table's column.
QString SortItemText(TMyTableId ATable, int AColId);

// The header hints of a list: the hint part of each column's caption text.
void BindColumnHints(TListView& AList, TMyTableId ATable);

// Fills a hint of AText in a window of AWindowClass when the mouse lies on the image of the cell of
// row ARow, column AColumn (collection index), whose tag is AColTag; false leaves the cell to the list's
// own hint.
bool CellImageHint(TListView* AList, int ARow, int AColumn, int AColTag, const QString& AText,
                   THintWindowClass AWindowClass, THintInfo& VInfo);
// Fills a comment hint with AText when the mouse lies on the image of the cell of row ARow, column
// AColumn (collection index), whose tag is AColTag; false leaves the cell to the list's own hint.
// Needs the setting that shows comment hints and a text.
bool CellImageCommentHint(TListView* AList, int ARow, int AColumn, int AColTag, const QString& AText, THintInfo& VInfo);
// The column tag under a collection index of the list's header, 0 for none.
int ColumnTagAt(const TListView& AList, int AColumn);

// The small images of the tables: 0 the mark of a description with more lines than its cell shows,
// 1 a photo, 2 the edit mark of a row that opens in its dialog.
std::unique_ptr<TImageList> MakeTableImages();
