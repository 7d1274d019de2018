#include "facility_pages/uFacTreeViewData.h"

#include "app/uApp.h"
#include "facility_pages/uFacTreeRules.h"
#include "foundation/uAppSettings.h"

#include <QFileInfo>

namespace {

// Where the first line ends: descriptions typed in the program's text boxes break lines with LF,
// imported ones may break them with CR.
qsizetype FirstLineEnd(const QString& AText)
{
    for (qsizetype i = 0; i < AText.size(); ++i)
        if (AText[i] == QLatin1Char('\r') || AText[i] == QLatin1Char('\n'))
            return i;
    return -1;
}

} // namespace

QString FacTreeFirstLine(const QString& AText)
{
    const qsizetype n = FirstLineEnd(AText);
    return n < 0 ? AText : AText.left(n);
}

int8_t FacTreeDescriptionImage(const QString& AText)
{
    const bool fHint = g_pAppSettings == nullptr || g_pAppSettings->m_fShowCommentHint;
    return fHint && FirstLineEnd(AText) >= 0 ? 0 : -1;
}

TFacTableFile FacTableFileOfDropped(const QString& AFileName)
{
    const QString sExt = QFileInfo(AFileName).suffix().toLower();
    if (sExt == QLatin1String("xlsx") || sExt == QLatin1String("xls"))
        return TFacTableFile::ftExcel;
    if (sExt == QLatin1String("ods"))
        return TFacTableFile::ftCalc;
    if (sExt == QLatin1String("csv"))
        return TFacTableFile::ftCsv;
    return TFacTableFile::ftNone;
}
