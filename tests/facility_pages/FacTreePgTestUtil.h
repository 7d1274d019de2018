#pragma once

// The controllers the connection page shows selected and workbooks made by LibreOffice, for the
// facility tree pages' tests in the running main window.

#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uMainWnd.h"
#include "model/uDbTypesCtrInfo.h"
#include "support/OfficeTestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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
