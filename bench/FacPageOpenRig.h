#pragma once

// Opening a table page of a facility tab against the plain view of the same texts (TablePageOpenRig.h).

#include "TablePageOpenRig.h"

#include "facility_pages/uFacilityPg.h"
#include "main_window/uTableSubPage.h"

#include <memory>

// ComparePageOpenWith for page APage of a facility tab showing AFac.
inline void CompareFacPageOpenWith(benchmark::State& AState, TFacility& AFac, TFacPageN APage,
                                   QAbstractItemModel& ATexts)
{
    InstallFacilityPages();
    TBenchPageHost host;
    std::unique_ptr<TfmFacilityPg> tab;
    ComparePageOpenWith(AState,
                        {[&] {
                             tab = std::make_unique<TfmFacilityPg>(host);
                             tab->Init(&AFac);
                             return static_cast<QWidget*>(tab.get());
                         },
                         [&] { tab->SelectPage(int(APage)); },
                         [&] {
                             auto* pPage = qobject_cast<TTableSubPage*>(tab->Pages().Page(int(APage)).m_pPage);
                             return pPage != nullptr ? pPage->List()->GetItemCount() : 0;
                         },
                         [&] { tab.reset(); }},
                        ATexts);
}

// CompareFacPageOpenWith over the texts that the page's view data TVD gives its table.
template <class TVD> void CompareFacPageOpen(benchmark::State& AState, TFacility& AFac, TFacPageN APage)
{
    std::unique_ptr<TBenchTextModel> texts;
    {
        TVD vd(AFac);
        TListView lv;
        vd.OnUpdateAllView = [&](TVirtualListViewData*) { lv.UpdateView(); };
        lv.SetViewData(&vd);
        texts = ListTexts(lv);
    }
    CompareFacPageOpenWith(AState, AFac, APage, *texts);
}
