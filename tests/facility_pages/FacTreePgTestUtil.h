#pragma once

// Points of a tree table's cells to click with the mouse, and the controllers the connection page
// shows selected, for the facility tree pages' tests in the running main window.

#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uMainWnd.h"
#include "model/uDbTypesCtrInfo.h"
#include "support/OfficeTestUtil.h"
#include "ui_kit/uTableCtrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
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

// The controllers the connection page's controller table shows selected, sorted.
inline QStringList SelectedInConnectionPage(TfmMain& AForm)
{
    TfmConnectPg* conn = AForm.ConnectPage();
    QStringList names;
    for (int i = 0; conn != nullptr && i < conn->lvCtrs()->GetItemCount(); ++i)
        if (conn->lvCtrs()->IsRowSelected(i))
            if (const TCtrInfo* p = conn->CtrViewData().GetCtrInfo(i))
                names << p->GetDisplayName();
    names.sort();
    return names;
}

// A workbook LibreOffice made of ACsvText (UTF-8 CSV) in ADir, of type ASuffix ("ods", "xlsx"); AError
// gets what went wrong, the path is empty then.
inline QString OfficeWorkbookOf(const QString& ADir, const QString& AName, const QByteArray& ACsvText,
                                const QString& ASuffix, QString& AError)
{
    const QString csv = ADir + QLatin1Char('/') + AName + QStringLiteral(".csv");
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(ACsvText) != ACsvText.size()) {
        AError = QStringLiteral("cannot write ") + csv;
        return {};
    }
    f.close();
    const QString out = ADir + QStringLiteral("/out");
    QDir().mkpath(out);
    AError = OfficeTest::ConvertAll({csv}, ASuffix, out, OfficeTest::CsvUtf8InFilter());
    const QString sBook = OfficeTest::Converted(csv, out, ASuffix);
    if (AError.isEmpty() && !QFileInfo::exists(sBook))
        AError = QStringLiteral("no workbook made of ") + csv;
    return AError.isEmpty() ? sBook : QString();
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
