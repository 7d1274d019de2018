#pragma once

// The running main window with the facility tab installed, for the facility pages' tests: the
// document's facilities made anew, the current facility page, and every maker the tests set undone;
// points of a table's cells to click with the mouse and files dropped on a table.

#include "main_window/MainWndTestUtil.h"

#include "facility_pages/uFacilityPg.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uPageMakers.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uTableCtrl.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <optional>

// A point of the cell of row ARow in the column of tag ATag where the list reports APart (its check box
// or its tree button).
inline std::optional<QPoint> CellPoint(TListView* AList, int ARow, int ATag, THitTest APart)
{
    for (int n = 0; n < AList->ColumnCount(); ++n) {
        if (AList->Column(n).m_nTag != ATag)
            continue;
        QRect cell;
        if (!AList->GetSubItemRect(ARow, n, TDisplayCode::drBounds, cell))
            return std::nullopt;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            int nRow = -1, nCol = -1;
            const QPoint pt(x, cell.center().y());
            if (AList->HitTest(pt.x(), pt.y(), nRow, nCol, false).Contains(APart))
                return pt;
        }
    }
    return std::nullopt;
}

// The centre of the cell of row ARow in the column of tag ATag.
inline std::optional<QPoint> CellCentre(TListView* AList, int ARow, int ATag)
{
    for (int n = 0; n < AList->ColumnCount(); ++n) {
        QRect cell;
        if (AList->Column(n).m_nTag == ATag && AList->GetSubItemRect(ARow, n, TDisplayCode::drBounds, cell))
            return cell.center();
    }
    return std::nullopt;
}

// Drags AFiles onto the list's rows and drops them; whether the list took the drag.
inline bool DropFilesOnList(TListView* AList, const QStringList& AFiles)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& s : AFiles)
        urls << QUrl::fromLocalFile(s);
    mime.setUrls(urls);
    const QPointF pt(20, 20);
    QDragEnterEvent enter(pt.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(AList->viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(pt, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(AList->viewport(), &drop);
    return true;
}

class FacTabFixture : public MainWndFixture
{
protected:
    void TearDown() override
    {
        SetPageMaker(TDocTabType::DocTabFacility, {});
        SetFacilitiesDlg({});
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
