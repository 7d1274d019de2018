// The connection page's controller table on a document of 3 converters, 5 ports and 2,000
// controllers in 10 groups, against a QStandardItemModel holding the same rows' texts under a
// QSortFilterProxyModel, in the same run: filling the table, sorting it (the document's sort, then the
// rebuild, against the proxy's sort) and filtering it by a search text (against the proxy's fixed-string
// filter over every column). Each benchmark reports the time of the controller table and its ratio to
// the plain views ("ratio" < 1: faster). The sort's time is mostly the document's own sort with the
// locale's comparison; BM_RebuildAfterSort2000 shows the table's share of it.
#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uCtrViewData.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uTableCtrl.h"

#include "QtBenchRig.h"

#include <benchmark/benchmark.h>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

struct TBenchDoc
{
    TBenchDoc() : settings(true)
    {
        g_pAppSettings = &settings;
        app = std::make_unique<TApp>(true);
        g_pApp = app.get();
        g_pDbDoc = &doc;
        g_pDocDevices = &doc.Devs();
        settings.m_nCtrFilterFlags = {};
        TDocUpdateGuard upd;
        std::vector<TCvtPortInfo*> aPorts;
        for (int c = 0; c < 2; ++c) {
            TCvtInfo* pCvt = doc.Devs().NewCvtInfo(TCvtModel::CvtModelQ814IP, 100 + c, QStringLiteral("Building %1").arg(c),
                                                   QString(), false, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0,
                                                   0, TCvtMode::CvtModeUndef, {TCvtScanDevice::csdNetController},
                                                   TCtrScanMethod::ctrsmAuto);
            for (int p = 0; p < 2; ++p)
                aPorts.push_back(doc.Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.%1.%2:1000").arg(c).arg(p),
                                                        -1, false, false, false, -1, pCvt));
        }
        aPorts.push_back(doc.AddOrUpdateCvt(TPortType::ptComPort, QStringLiteral("/dev/ttyUSB0"), TCvtModel::CvtModelQ814,
                                            -1, false, TCvtFwType::cvtfwUnknown, -1, false));
        std::vector<TCtrInfo*> aCtrs;
        for (int i = 0; i < 2000; ++i) {
            // Names out of id order, so that a sort moves rows.
            aCtrs.push_back(doc.NewCtrInfo(MakeCtrId(0x25, 1000 + i, 0), i % 250 + 1, 1024, {}, 0x0102 + i % 7, 0,
                                           TPassPointType::pptUndef, false, aPorts[size_t(i / 400)],
                                           QStringLiteral("Ctr %1").arg((i * 7919) % 2003, 4, 10, QLatin1Char('0')),
                                           QString()));
            aCtrs.back()->SetPresentFlag(true, i % 3 != 0);
        }
        for (int g = 0; g < 10; ++g) {
            TCtrGroup* pGroup = doc.Devs().NewCtrGroup(QStringLiteral("Group %1").arg(g), QString(), false, nullptr, -1);
            for (int k = 0; k < 20; ++k)
                pGroup->AddCtr(aCtrs[size_t(g * 20 + k)]);
        }
    }
    ~TBenchDoc()
    {
        g_pDocDevices = nullptr;
        g_pDbDoc = nullptr;
        g_pApp = nullptr;
        g_pAppSettings = nullptr;
    }
    TAppSettings settings;
    std::unique_ptr<TApp> app;
    TDbDoc doc;
};

// The controller table and the plain views over the same rows.
struct TTables
{
    TTables()
    {
        vd.OnUpdateAllView = [this](TVirtualListViewData*) { lv.UpdateView(); };
        lv.resize(1000, 600);
        lv.SetOptions({TTableOption::toTreeMode});
        lv.SetViewData(&vd);
        for (const TListColumn& c : lv.GetColumns())
            aCols.push_back(TCtrColumnId(c.m_nTag));
        proxy.setSourceModel(&plain);
        proxy.setFilterKeyColumn(-1);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        tv.setModel(&proxy);
        tv.resize(1000, 600);
        tv.setUniformRowHeights(true);
        lv.show();
        tv.show();
    }
    // The texts of every row of the table's current list, every visible column.
    void FillPlain()
    {
        plain.clear();
        plain.setColumnCount(int(aCols.size()));
        for (int i = 0; i < vd.GetCount(); ++i) {
            QList<QStandardItem*> aRow;
            const TCtrViewData::TVdRec& r = vd.GetRec(i);
            for (TCtrColumnId c : aCols) {
                QString s;
                if (r.Group())
                    s = c == TCtrColumnId::cciName ? r.Group()->m_sName : QString();
                else
                    s = TDbDoc::CtrColumnText(*r.Ctr(), c);
                aRow << new QStandardItem(s);
            }
            plain.appendRow(aRow);
        }
    }
    TBenchDoc doc;
    TCtrViewData vd;
    TListView lv;
    std::vector<TCtrColumnId> aCols;
    QStandardItemModel plain;
    QSortFilterProxyModel proxy;
    QTreeView tv;
};

template <typename TOurs, typename TPlain> void Compare(benchmark::State& AState, TOurs AOurs, TPlain APlain)
{
    CompareWithReference(AState, AOurs, APlain);
}

void BM_Fill2000(benchmark::State& AState)
{
    TTables t;
    Compare(
        AState, [&] { t.vd.UpdateAllView(); }, [&] { t.FillPlain(); });
}

void BM_SortByName2000(benchmark::State& AState)
{
    TTables t;
    t.FillPlain();
    bool fAscending = false;
    Compare(
        AState,
        [&] {
            fAscending = !fAscending;
            {
                TDocUpdateGuard upd; // the document sorts when the bracket closes
                t.doc.doc.SetCtrSort(fAscending ? int(TCtrColumnId::cciName) : -int(TCtrColumnId::cciName));
            }
            t.vd.UpdateAllView();
        },
        [&] { t.proxy.sort(0, fAscending ? Qt::AscendingOrder : Qt::DescendingOrder); });
}

// The table's own part of a sort: the rebuild of the rows in the document's new order.
void BM_RebuildAfterSort2000(benchmark::State& AState)
{
    TTables t;
    t.FillPlain();
    {
        TDocUpdateGuard upd;
        t.doc.doc.SetCtrSort(int(TCtrColumnId::cciName));
    }
    Compare(
        AState, [&] { t.vd.UpdateAllView(); }, [&] { t.proxy.invalidate(); });
}

void BM_FilterBySearch2000(benchmark::State& AState)
{
    TTables t;
    t.FillPlain();
    Compare(
        AState,
        [&] {
            t.vd.SetSearchText(QStringLiteral("ctr 19"));
            t.vd.SetSearchText(QString());
        },
        [&] {
            t.proxy.setFilterFixedString(QStringLiteral("ctr 19"));
            t.proxy.setFilterFixedString(QString());
        });
}

} // namespace

BENCHMARK(BM_Fill2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByName2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterSort2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterBySearch2000)->UseManualTime()->Unit(benchmark::kMillisecond);
