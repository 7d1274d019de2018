#pragma once

// The property grid: a flat list of property rows with a name column and one or more value columns.
// The rows, filter, cache and current property live in TPropertyGridData; this widget paints the rows
// (indent 16 per level, category rows across the width, check boxes or texts as values), places the
// owner's editor over the current value cell, lets the user resize columns in the body, and keeps
// the value columns filling the width by their ratios. Main thread only.

#include "ui_kit/uPropertyGridData.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uPropertyGridLayout.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTreeView>

#include <memory>

class TImageList;
class TPropertyGridModel;

class TPropertyGrid : public QTreeView
{
    Q_OBJECT
public:
    using TPropItemEvent = std::function<void(TPropertyGrid* Sender, TPropertyItem* Item, int ValueIdx)>;

    explicit TPropertyGrid(QWidget* AParent = nullptr);
    ~TPropertyGrid() override;

    TPropertyGridData& Data() { return *m_oData; }
    TPropertyItem& Root() { return m_oData->Root(); }
    // Columns: "Name" and one per value; at least one value column.
    void SetValueColumnCount(int ACount);
    int ValueColumnCount() const { return m_oData->ValueCount(); }

    // The owner's editor (not owned): shown over the current value cell of a custom, writable item.
    QWidget* Editor() const { return FEditor; }
    void SetEditor(QWidget* Value);
    int MinRowHeight() const { return FMinRowHeight; }
    void SetMinRowHeight(int Value);
    bool ColWidthByContent() const { return m_fColWidthByContent; }
    void SetColWidthByContent(bool Value) { m_fColWidthByContent = Value; }

    // The items' pictures (not owned; null for none): drawn before the names, their height counts for
    // the rows' height.
    TImageList* SmallImages() const { return m_pSmallImages; }
    void SetSmallImages(TImageList* Value);
    // The font of category rows: a bold copy of the grid's font at creation; assigning copies it.
    const QFont& CategoryFont() const { return m_oCategoryFont; }
    void SetCategoryFont(const QFont& Value);
    // How the names (column 0) or the values of a column are aligned.
    TAlignment ColumnAlignment(int AColumn) const;
    void SetColumnAlignment(int AColumn, TAlignment Value);

    QColor StateAreaColor = QColor(240, 240, 240);
    QColor GridLinesColor = QColor(240, 240, 240);
    QColor CategoryColor = QColor(240, 240, 240);

    void SetCurrent(TPropertyItem* AProp, int AValueIdx, bool ANotify);
    // The cell of ARow and AColumn in viewport co-ordinates (a category row spans the width).
    QRect CellRect(int ARow, int AColumn) const;
    // A part of a cell (viewport co-ordinates); false for a row or column that is not there.
    bool GetSubItemRect(int ARow, int AColumn, TDisplayCode ACode, QRect& Rect) const;
    // What lies at (X, Y) of the viewport: the row and column (-1 when none) and the part of the cell.
    // With ACheckTextWidth a label counts only on its text.
    THitTests HitTest(int X, int Y, int& VItem, int& VColumn, bool ACheckTextWidth) const;
    int GetAutoColumnWidth(int AColumn) const;
    // Places the editor (after scrolling, rebuilds, column changes and every change of the current row).
    void PlaceEditor();
    // Fits the value columns to the width by their ratios (deferred after resizes and rebuilds).
    void FitColumns();
    const std::vector<double>& ValueColumnRatios() const { return m_aValColRatio; }

    // Typed text makes the next row whose name begins with it (case-sensitive) current.
    void keyboardSearch(const QString& ASearch) override;

    // The user clicked a check box or pressed Space on a check-box property.
    TPropItemEvent OnPropertyCheck;

protected:
    void drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void RowsChanged();
    void CurrentChanged();
    void PostFit();
    void UserResizedColumn(int AColumn);
    int ColumnEdgeAt(int X) const; // the column whose right edge lies within 1 pixel of X; -1 none
    TPropCellInput CellInput(int ARow, int AColumn) const;
    QSize CheckSize() const;
    void DrawCategoryRow(QPainter& APainter, const QRect& ARow, int ARowIdx, TPropertyItem* AItem) const;
    void DrawPropertyRow(QPainter& APainter, const QRect& ARow, int ARowIdx, TPropertyItem* AItem) const;
    void DrawValue(QPainter& APainter, int ARowIdx, int AColumn, TPropertyItem* AItem, const QString& AValue) const;

    std::unique_ptr<TPropertyGridData> m_oData;
    std::unique_ptr<TPropertyGridModel> m_pModel;
    QPointer<QWidget> FEditor;
    TImageList* m_pSmallImages = nullptr;
    QFont m_oCategoryFont;
    std::vector<TAlignment> m_aColumnAlign; // by column; missing ones are left-aligned
    int FMinRowHeight = 16;
    bool m_fColWidthByContent = false;
    std::vector<double> m_aValColRatio;
    int m_nResizingCol = -1;
    int m_nResizingX = 0;
    bool m_fFitPosted = false;
    bool m_fSettingWidths = false;
    TTypeAhead m_oTypeAhead;
};
