#include "model/uDbTypesCtrKeyTexts.h"

#include "app/uApp.h"
#include "foundation/uGuiTypes.h"

#include <QLocale>

namespace {

// The locale's short date form with the year always written in four digits.
QString DateFormat()
{
    QString s = QLocale().dateFormat(QLocale::ShortFormat);
    if (!s.contains(QLatin1String("yyyy")))
        s.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return s;
}

const QString& TimeFormat()
{
    static const QString s = QStringLiteral("HH:mm:ss");
    return s;
}

QString NeverText()
{
    return g_pApp ? g_pApp->m_aTzEverStrs[0] : LoadResString("Never");
}

QString EverText()
{
    return g_pApp ? g_pApp->m_aTzEverStrs[1] : LoadResString("Ever");
}

} // namespace

QString KeyFlagText(bool AValue)
{
    if (g_pApp)
        return g_pApp->m_aFlagStrs[AValue ? 1 : 0];
    return AValue ? QStringLiteral("+") : QStringLiteral("-");
}

bool ReadKeyFlagText(const QString& AText)
{
    return !AText.isEmpty() && AText != KeyFlagText(false);
}

QString KeyTypeAbbr(TKeyType AType)
{
    const std::size_t i = std::size_t(AType);
    if (g_pApp && i < g_pApp->m_aKeyTypeAbbrs.size())
        return g_pApp->m_aKeyTypeAbbrs[i];
    static const char* const kDefaults[] = {" ", "S", "B", "M"};
    return i < std::size(kDefaults) ? QLatin1String(kDefaults[i]) : QString();
}

TKeyType ReadKeyTypeAbbr(const QString& AText)
{
    for (TKeyType t : {TKeyType::ktBlocking, TKeyType::ktMaster})
        if (AText.compare(KeyTypeAbbr(t), Qt::CaseInsensitive) == 0)
            return t;
    return TKeyType::ktSimple;
}

QString KeyAccessText(uint8_t AAccess)
{
    if (AAccess == 0)
        return NeverText();
    if (AAccess == 255)
        return EverText();
    QString s = QStringLiteral("1234567");
    for (int i = 0; i < 7; ++i)
        if (!(AAccess & (1u << i)))
            s[i] = QLatin1Char('-');
    return s;
}

bool TryReadKeyAccessText(const QString& AText, uint8_t& VAccess)
{
    if (AText.isEmpty())
        return false;
    if (AText.compare(NeverText(), Qt::CaseInsensitive) == 0) {
        VAccess = 0;
        return true;
    }
    if (AText.compare(EverText(), Qt::CaseInsensitive) == 0) {
        VAccess = 255;
        return true;
    }
    uint8_t n = 0;
    for (int i = 0; i < std::min<int>(7, int(AText.size())); ++i)
        if (AText[i] != QLatin1Char('-'))
            n |= uint8_t(1u << i);
    VAccess = n;
    return true;
}

QString KeyDateTimeToStr(TDateTime ADate)
{
    return QLocale().toString(DateTimeToQDateTime(ADate), DateFormat() + QLatin1Char(' ') + TimeFormat());
}

bool TryStrToKeyDateTime(const QString& AText, TDateTime& VDate)
{
    const QString s = AText.trimmed();
    const QLocale loc;
    QDateTime dt = loc.toDateTime(s, DateFormat() + QLatin1Char(' ') + TimeFormat());
    if (!dt.isValid()) {
        const QDate d = loc.toDate(s, DateFormat());
        if (!d.isValid())
            return false;
        dt = QDateTime(d, QTime(0, 0));
    }
    VDate = QDateTimeToDateTime(dt);
    return true;
}
