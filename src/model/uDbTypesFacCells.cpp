/*
 * Turns key types, dates and date-times into cell text and reads such cells back. Both directions
 * take their texts and formats from the same helpers, so they agree as long as the language and
 * locale stay the same. Reading a date tries the locale's format, then ISO, then a spreadsheet's
 * day number. The value 0 stands for no date.
 */
#include "model/uDbTypesFacCells.h"

#include "foundation/uAppEnv.h"
#include "foundation/uStrUtils.h"

#include <QLocale>

namespace {
QString KeyTypeStr(TKeyType AType)
{
    const auto n = static_cast<std::size_t>(AType);
    if (g_pAppEnv && n < g_pAppEnv->m_aKeyTypeAbbrs.size() && !g_pAppEnv->m_aKeyTypeAbbrs[n].isEmpty())
        return g_pAppEnv->m_aKeyTypeAbbrs[n];
    static const char* const c_aTexts[] = {" ", "S", "B", "M"};
    return QString::fromLatin1(n < 4 ? c_aTexts[n] : " ");
}

QString DateFormat()
{
    QString s = QLocale().dateFormat(QLocale::ShortFormat);
    // A format such as dd.MM.yy becomes dd.MM.yyyy; without the check, a yyyy already there would
    // be doubled to eight letters.
    if (!s.contains(QLatin1String("yyyy")))
        s.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return s;
}

QString DateTimeFormat()
{
    return DateFormat() + QStringLiteral(" HH:mm:ss");
}

// A spreadsheet's date cell read as its number: days since 1899-12-30, the epoch of TDateTime (the
// program reads workbooks itself, where the automation servers handed dates over as dates).
bool TrySerialDate(const QString& ACell, TDateTime& VValue)
{
    bool fOk = false;
    const double d = ACell.toDouble(&fOk);
    // Day 2958465 is 9999-12-31, the last one taken. A cell 45292.5 is noon on 2024-01-01;
    // TryFacCellDate cuts it to 45292.
    if (!fOk || d < 1 || d >= 2958466) // up to 9999-12-31
        return false;
    VValue = d;
    return true;
}

bool StoreDate(const QDate& ADate, const QTime& ATime, TDateTime& VValue)
{
    if (!ADate.isValid())
        return false;
    VValue = QDateTimeToDateTime(QDateTime(ADate, ATime.isValid() ? ATime : QTime(0, 0)));
    // Midnight of 1899-12-30 is 0, which means no date here, so it counts as not read.
    return VValue != 0;
}
} // namespace

QString FacKeyTypeText(TKeyType AType)
{
    return KeyTypeStr(AType);
}

TKeyType FacCellKeyType(const QString& ACell)
{
    if (SameText(ACell, KeyTypeStr(TKeyType::ktBlocking)))
        return TKeyType::ktBlocking;
    if (SameText(ACell, KeyTypeStr(TKeyType::ktMaster)))
        return TKeyType::ktMaster;
    return TKeyType::ktSimple;
}

QString FacDateText(TDateTime ADate)
{
    return ADate == 0 ? QString() : QLocale().toString(DateTimeToQDateTime(ADate).date(), DateFormat());
}

QString FacDateTimeText(TDateTime ADateTime)
{
    return ADateTime == 0 ? QString() : QLocale().toString(DateTimeToQDateTime(ADateTime), DateTimeFormat());
}

bool TryFacCellDate(const QString& ACell, TDateTime& VDate)
{
    const QString s = ACell.trimmed();
    QDate d = QLocale().toDate(s, DateFormat());
    if (!d.isValid())
        d = QDate::fromString(s, Qt::ISODate);
    if (StoreDate(d, QTime(), VDate))
        return true;
    TDateTime dt = 0;
    if (!TrySerialDate(s, dt))
        return false;
    VDate = DateOf(dt);
    return true;
}

bool TryFacCellDateTime(const QString& ACell, TDateTime& VDateTime)
{
    const QString s = ACell.trimmed();
    QDateTime dt = QLocale().toDateTime(s, DateTimeFormat());
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (dt.isValid())
        return StoreDate(dt.date(), dt.time(), VDateTime);
    return TrySerialDate(s, VDateTime) || TryFacCellDate(s, VDateTime);
}
