#pragma once

// Opening a table page of a tab (the page made on its first selection, its table filled and painted
// once) against the plain way to show the same texts: a QTableView over a QSortFilterProxyModel over a
// table model that holds every cell's text, made, filled and painted once, in the same window size and
// the same run. Both sides' data exists before any clock starts.

#include "QtBenchRig.h"

#include "main_window/uPageHost.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

// The texts of a table, row by row: what the reference shows.
class TBenchTextModel : public QAbstractTableModel
{
public:
    TBenchTextModel(int ARows, int AColumns) : m_nRows(ARows), m_nColumns(AColumns), m_aTexts(size_t(ARows * AColumns))
    {
    }
    QString& Text(int ARow, int AColumn) { return m_aTexts[size_t(ARow * m_nColumns + AColumn)]; }

    int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : m_nRows; }
    int columnCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : m_nColumns; }
    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        if (ARole != Qt::DisplayRole)
            return {};
        return m_aTexts[size_t(AIndex.row() * m_nColumns + AIndex.column())];
    }

private:
    int m_nRows;
    int m_nColumns;
    std::vector<QString> m_aTexts;
};

// The texts a list view shows, as the view data fills its rows (columns in native order).
inline std::unique_ptr<TBenchTextModel> ListTexts(const TListView& AList)
{
    const int nRows = AList.GetItemCount();
    const int nColumns = AList.ColumnCount();
    auto p = std::make_unique<TBenchTextModel>(nRows, nColumns);
    for (int r = 0; r < nRows; ++r) {
        const TListItem& rItem = AList.FetchRow(r);
        for (int c = 0; c < nColumns; ++c)
            p->Text(r, c) = rItem.CellText(c);
    }
    return p;
}

// A window without a window, but for the fonts it gives the tables, as the main window does.
class TBenchPageHost : public TDetachedPageHost
{
public:
    void UpdateCtrlFont(TAppFontElementId AId, QWidget* ACtrl) override { SetControlElementFont(AId, ACtrl); }
};

// Counts the paints of the tables' viewports (not of their headers).
class TViewPaints : public QObject
{
public:
    TViewPaints() { QCoreApplication::instance()->installEventFilter(this); }
    ~TViewPaints() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Take()
    {
        const int n = m_nPaints;
        m_nPaints = 0;
        return n;
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            if (auto* pView = qobject_cast<QAbstractItemView*>(AWatched->parent()))
                if (pView->viewport() == AWatched &&
                    (qobject_cast<TListView*>(pView) || qobject_cast<QTableView*>(pView)))
                    ++m_nPaints;
        return false;
    }

private:
    int m_nPaints = 0;
};

// How a tab opens the page measured: the tab made (it is shown without the page before the clock runs),
// the page selected (timed), the rows of the page's table, the tab closed and gone.
struct TPageOpening
{
    std::function<QWidget*()> m_fnMakeTab;
    std::function<void()> m_fnSelectPage;
    std::function<int()> m_fnRows;
    std::function<void()> m_fnDropTab;
};

// Opens a page as AOpening says against the reference over ATexts; counters "rows" (the page's table),
// "paints" and "reference_paints" (of the tables, per opening) beside the ratios. Both sides open once
// before the clocks run: what a process does once on the first opening (such as asking the desktop for
// the spreadsheet programs) is not the table's work.
inline void ComparePageOpenWith(benchmark::State& AState, const TPageOpening& AOpening, QAbstractItemModel& ATexts)
{
    const QSize size(1200, 700);
    TViewPaints paints;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QSortFilterProxyModel> proxy;
    const auto shownEmpty = [&](QWidget* AWidget) {
        AWidget->resize(size);
        AWidget->show();
        QCoreApplication::processEvents();
        paints.Take();
    };
    int nRows = 0, nPaints = 0, nReferencePaints = 0;
    const TBenchSide ours{[&] { shownEmpty(AOpening.m_fnMakeTab()); }, AOpening.m_fnSelectPage,
                          [&] {
                              nPaints = paints.Take();
                              nRows = AOpening.m_fnRows();
                              AOpening.m_fnDropTab();
                          }};
    const TBenchSide reference{[&] {
                                   window = std::make_unique<QWidget>();
                                   shownEmpty(window.get());
                               },
                               [&] {
                                   proxy = std::make_unique<QSortFilterProxyModel>();
                                   proxy->setSourceModel(&ATexts);
                                   auto* pView = new QTableView(window.get());
                                   pView->setModel(proxy.get());
                                   (new QVBoxLayout(window.get()))->addWidget(pView);
                                   pView->show();
                               },
                               [&] {
                                   nReferencePaints = paints.Take();
                                   window.reset();
                                   proxy.reset();
                               }};
    for (const TBenchSide* p : {&ours, &reference}) {
        p->m_fnPrepare();
        p->m_fnWork();
        QCoreApplication::processEvents();
        p->m_fnCleanUp();
    }
    CompareSides(AState, ours, reference);
    AState.counters["rows"] = nRows;
    AState.counters["paints"] = nPaints;
    AState.counters["reference_paints"] = nReferencePaints;
}
