#pragma once

// The running main window with the facility tab installed, for the facility pages' tests: the
// document's facilities made anew, the current facility page, and every maker the tests set undone.

#include "main_window/MainWndTestUtil.h"

#include "facility_pages/uFacilityPg.h"
#include "main_window/uDocTabHost.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uSmartTabs.h"

class FacTabFixture : public MainWndFixture
{
protected:
    void TearDown() override
    {
        TfmMain::SetPageMaker(TDocTabType::DocTabFacility, {});
        TfmMain::SetFacilitiesDlg({});
        for (int i = 0; i < kFacPageCount; ++i)
            TfmFacilityPg::SetSubPageMaker(i, {});
        MainWndFixture::TearDown();
    }
    // The document's facilities replaced by these, stored in the database.
    void MakeFacilities(const QStringList& ANames)
    {
        g_pDbDoc->ClearFacilities();
        for (const QString& name : ANames)
            g_pDbDoc->NewFacility(name, QString(), -1);
    }
    TFacility* Fac(int AIdx) const { return g_pDbDoc->m_oFacs[size_t(AIdx)].get(); }
    TfmFacilityPg* CurrentPage() const
    {
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        return tab != nullptr ? qobject_cast<TfmFacilityPg*>(tab->GetView()) : nullptr;
    }
    QString CurrentCaption() const { return m_pForm->DocTabs()->CurrTabData()->m_pTab->Caption(); }
};
