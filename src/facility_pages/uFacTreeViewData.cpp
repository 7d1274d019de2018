/*
 * Prepares the description cells of the tree tables and picks the importer of a dropped file from
 * its name alone, without opening it.
 */
#include "facility_pages/uFacTreeViewData.h"

#include "facility_pages/uFacTreeRules.h"
#include "foundation/uAppSettings.h"
#include "foundation/uTextUtils.h"

#include <QFileInfo>

QString FacTreeFirstLine(const QString& AText)
{
    return FirstLineOf(AText);
}

int8_t FacTreeDescriptionImage(const QString& AText)
{
    // With no settings object the hint counts as on.
    const bool fHint = g_pAppSettings == nullptr || g_pAppSettings->m_fShowCommentHint;
    return fHint && IsMultiLineText(AText) ? 0 : -1;
}

TFacTableFile FacTableFileOfDropped(const QString& AFileName)
{
    // Only the part after the last dot counts: "a.csv.XLS" gives "xls" and so ftExcel.
    const QString sExt = QFileInfo(AFileName).suffix().toLower();
    if (sExt == QLatin1String("xlsx") || sExt == QLatin1String("xls"))
        return TFacTableFile::ftExcel;
    if (sExt == QLatin1String("ods"))
        return TFacTableFile::ftCalc;
    if (sExt == QLatin1String("csv"))
        return TFacTableFile::ftCsv;
    return TFacTableFile::ftNone;
}
