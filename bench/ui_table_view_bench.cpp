// The table list view against a plain QTableView with a sort proxy over a trivial model of the same
// rows, in the same run: filling 100,000 rows (a reset and the layout that follows it), sorting them
// by a text column, painting a screen, scrolling through them a screen at a time (each screen
// painted), and restoring a selection of every second row of 65,536. Both
// views hold the rows before any clock starts. Each benchmark reports the time of the list view and
// its ratio to the plain view ("ratio" < 1: faster).
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>

namespace {

QString RowName(int i)
{
    // Not in row order, so that a sort moves rows.
    return QStringLiteral("Key %1").arg((i * 7919) % 1000003, 7, 10, QLatin1Char('0'));
}

class TBenchViewData : public TTableViewData
{
public:
    explicit TBenchViewData(int ACount) : m_aNames(size_t(ACount)), m_aSelected(size_t(ACount)), m_aRows(size_t(ACount))
    {
        for (int i = 0; i < ACount; ++i) {
            m_aNames[size_t(i)] = RowName(i);
            m_aRows[size_t(i)] = i;
        }
    }
    void SortByName()
    {
        std::sort(m_aRows.begin(), m_aRows.end(),
                  [this](int a, int b) { return m_aNames[size_t(a)] < m_aNames[size_t(b)]; });
        m_nSort = 1;
    }
    void SelectEverySecond(int ACount)
    {
        for (int i = 0; i < ACount; i += 2)
            m_aSelected[size_t(m_aRows[size_t(i)])] = true;
    }

    int GetCount() override { return int(m_aRows.size()); }
    void GetData(TListItem& AItem) override
    {
        const int n = m_aRows[size_t(AItem.Index)];
        AItem.Caption = m_aNames[size_t(n)];
        AItem.SubItems = {QString::number(n)};
    }
    void DataHint(int, int) override {}
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    int GetSort() override { return m_nSort; }
    void UpdateColumnState(TCustomListView* ALV, bool ASave) override
    {
        if (ASave)
            return;
        ALV->SetItemCount(0);
        ALV->SetColumns({{QStringLiteral("Name"), 1, TAlignment::taLeftJustify, 0, 0, 150, false},
                         {QStringLiteral("Number"), 2, TAlignment::taRightJustify, 0, 0, 80, false}});
        ALV->UpdateColMap();
    }

protected:
    bool GetRowSelected(int ARow) override { return m_aSelected[size_t(m_aRows[size_t(ARow)])]; }
    void SetRowSelected(int ARow, bool ASelected) override { m_aSelected[size_t(m_aRows[size_t(ARow)])] = ASelected; }
    void ClearAllSelected() override { std::fill(m_aSelected.begin(), m_aSelected.end(), false); }

private:
    std::vector<QString> m_aNames;
    std::vector<bool> m_aSelected;
    std::vector<int> m_aRows;
    int m_nSort = 0;
};

class TPlainModel : public QAbstractTableModel
{
public:
    int m_nCount = 0;
    int rowCount(const QModelIndex& p) const override { return p.isValid() ? 0 : m_nCount; }
    int columnCount(const QModelIndex& p) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return i.column() == 0 ? QVariant(RowName(i.row())) : QVariant(i.row());
    }
    void SetCount(int n)
    {
        beginResetModel();
        m_nCount = n;
        endResetModel();
    }
};

// A plain table view whose pending layout a benchmark can run at once, as the list view runs its own.
class TPlainView : public QTableView
{
public:
    void LayoutNow() { executeDelayedItemsLayout(); }
};

struct TViews
{
    explicit TViews(int ACount) : data(ACount)
    {
        data.OnUpdateAllView = [this](TVirtualListViewData*) { lv.UpdateView(); };
        lv.resize(800, 600);
        lv.SetViewData(&data);
        proxy.setSourceModel(&plain);
        tv.setModel(&proxy);
        tv.resize(800, 600);
        tv.setSelectionBehavior(QAbstractItemView::SelectRows);
        tv.setSelectionMode(QAbstractItemView::ExtendedSelection);
        tv.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        lv.show();
        tv.show();
        data.UpdateAllView();
        plain.SetCount(ACount);
        tv.LayoutNow();
        if (lv.GetItemCount() != ACount || tv.model()->rowCount() != ACount)
            qFatal("the views do not hold the %d rows", ACount);
    }
    TBenchViewData data;
    TListView lv;
    TPlainModel plain;
    QSortFilterProxyModel proxy;
    TPlainView tv;
};

template <typename TOurs, typename TPlain> void Compare(benchmark::State& AState, TOurs AOurs, TPlain APlain)
{
    CompareWithReference(AState, AOurs, APlain, TPostedEvents::Ignored);
}

void BM_Fill100k(benchmark::State& AState)
{
    TViews v(100000);
    Compare(
        AState, [&] { v.data.UpdateAllView(); },
        [&] {
            v.plain.SetCount(100000);
            v.tv.LayoutNow();
        });
}

void BM_SortByText100k(benchmark::State& AState)
{
    TViews v(100000);
    Compare(
        AState,
        [&] {
            v.data.SortByName();
            v.data.UpdateAllView();
        },
        [&] {
            v.proxy.sort(-1);
            v.proxy.sort(0);
        });
}

void BM_PaintScreen(benchmark::State& AState)
{
    TViews v(100000);
    Compare(
        AState, [&] { v.lv.viewport()->grab(); }, [&] { v.tv.viewport()->grab(); });
}

// 20 screens down from a place that moves on with every run, each screen painted.
template <typename TView> void ScrollScreens(TView& AView, int& VTop)
{
    QScrollBar* pBar = AView.verticalScrollBar();
    for (int i = 0; i < 20; ++i) {
        VTop = (VTop + pBar->pageStep()) % std::max(pBar->maximum(), 1);
        pBar->setValue(VTop);
        AView.viewport()->grab();
    }
}

void BM_ScrollScreens(benchmark::State& AState)
{
    TViews v(100000);
    int nOurs = 0, nPlain = 0;
    Compare(
        AState, [&] { ScrollScreens(v.lv, nOurs); }, [&] { ScrollScreens(v.tv, nPlain); });
}

void BM_RestoreEverySecondOf65536(benchmark::State& AState)
{
    TViews v(65536);
    v.data.SelectEverySecond(65536);
    Compare(
        AState, [&] { v.data.UpdateAllView(); },
        [&] {
            QItemSelection sel;
            for (int i = 0; i < 65536; i += 2)
                sel.select(v.proxy.index(i, 0), v.proxy.index(i, 1));
            v.tv.selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
        });
}

} // namespace

BENCHMARK(BM_Fill100k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByText100k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollScreens)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreEverySecondOf65536)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
