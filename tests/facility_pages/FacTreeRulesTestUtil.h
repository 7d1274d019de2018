#pragma once

// What the tests of the facility tree tables and dialogs without a window share: tables shown by lists
// of their own (checked by Qt's model tester), the rows as text, and the answers to the replace
// question.

#include "facility_pages/uFacTreeDlgData.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>
#include <QStringList>

#include <memory>
#include <vector>

// The tables of view data TVD made by a test, each shown by a list of its own, kept to the test's end.
template <class TVD> class TFacTreeTables
{
public:
    TVD& Table(TFacility& AFac)
    {
        TVD* data = m_aTables.emplace_back(std::make_unique<TVD>(AFac)).get();
        TListView* list = m_aLists.emplace_back(std::make_unique<TListView>()).get();
        data->OnUpdateAllView = [list](TVirtualListViewData*) { list->UpdateView(); };
        list->SetViewData(data);
        data->UpdateColumnState(list, false);
        m_aTesters.push_back(std::make_unique<QAbstractItemModelTester>(
            list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        return *data;
    }

private:
    // Freed in reverse: the testers, then the lists, then the tables they show.
    std::vector<std::unique_ptr<TVD>> m_aTables;
    std::vector<std::unique_ptr<TListView>> m_aLists;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_aTesters;
};

// A row as "level name button connector".
inline QString FacTreeRowText(int ALevel, const QString& AName, int AButton, TTreeLineKind AKind)
{
    return QStringLiteral("%1 %2 %3 %4").arg(ALevel).arg(AName).arg(AButton).arg(int(AKind));
}

// The table's rows as FacTreeRowText.
template <class TVD> QStringList FacTreeRowTexts(const TVD& AData)
{
    QStringList a;
    for (int i = 0; i < AData.Rows().Count(); ++i) {
        const int nLevel = AData.Rows().Rec(i).m_nLevel;
        a << FacTreeRowText(nLevel, AData.GetNode(i)->m_sName, AData.Rows().ExpColImage(i),
                            AData.Rows().Line(i, nLevel));
    }
    return a;
}

// The texts of a dialog's base list.
template <class TItems> QStringList FacTreeBaseTexts(const TItems& AItems)
{
    QStringList s;
    for (const auto& i : AItems)
        s << i.m_sText;
    return s;
}

// The answer to the replace question; the questions asked are added to VAsked.
inline TFacTreeDlgState::TConfirmReplace FacTreeAnswer(bool AYes, QStringList* VAsked = nullptr)
{
    return [AYes, VAsked](const QString& AText) {
        if (VAsked)
            *VAsked << AText;
        return AYes;
    };
}
