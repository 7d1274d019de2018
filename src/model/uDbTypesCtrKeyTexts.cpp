/*
 * Turns key-table values into cell text and back. Writer and reader of each kind share the same
 * helpers, so type, access and date texts are read back by the words or format they were written
 * with: KeyTypeAbbr serves both directions, as do NeverText, EverText and DateFormat. Access and
 * date readers report refusal by returning false and set their output just on success, while the
 * type reader has no failure result. Key numbers are only read here, with the dual form tried
 * before the plain one.
 */
#include "model/uDbTypesCtrKeyTexts.h"

#include "foundation/uAppEnv.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uKeyFormat.h"

#include <QLocale>

namespace {

// The locale's short date form with the year always written in four digits.
QString DateFormat()
{
    // "dd.MM.yy" becomes "dd.MM.yyyy". The test is needed because replacing inside an existing
    // "yyyy" would double both its pairs and give eight letters.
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
    return g_pAppEnv ? g_pAppEnv->m_aTzEverStrs[0] : LoadResString("Never");
}

QString EverText()
{
    return g_pAppEnv ? g_pAppEnv->m_aTzEverStrs[1] : LoadResString("Ever");
}

} // namespace

QString KeyTypeAbbr(TKeyType AType)
{
    // An index beyond the application's list falls through to the defaults, and one beyond those
    // gives an empty string.
    const std::size_t i = std::size_t(AType);
    if (g_pAppEnv && i < g_pAppEnv->m_aKeyTypeAbbrs.size())
        return g_pAppEnv->m_aKeyTypeAbbrs[i];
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
    // Bit 0 belongs to the first character: 5 gives "1-3----". Bit 7 has no character, so 127
    // gives "1234567" and 128 gives "-------".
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
    // The words must be tried before the positions: "Never" read by position would set five bits
    // and give 31.
    if (AText.compare(NeverText(), Qt::CaseInsensitive) == 0) {
        VAccess = 0;
        return true;
    }
    if (AText.compare(EverText(), Qt::CaseInsensitive) == 0) {
        VAccess = 255;
        return true;
    }
    uint8_t n = 0;
    // Missing characters leave their bits clear, and which character stands there does not matter:
    // "1-3" and "x-x" both give 5.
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
    // A date without a time is taken as midnight of that day.
    if (!dt.isValid()) {
        const QDate d = loc.toDate(s, DateFormat());
        if (!d.isValid())
            return false;
        dt = QDateTime(d, QTime(0, 0));
    }
    VDate = QDateTimeToDateTime(dt);
    return true;
}

bool TryReadKeyCellNum(const QString& ACell, const TKeyFormat* AFormat, TKeyNum& VNum)
{
    // The dual form first: a format's reading pattern may find a number inside one of its parts.
    const qsizetype nPlus = ACell.indexOf(QLatin1String(")+")) >= 0 ? ACell.indexOf(QLatin1String(")+"))
                                                                    : ACell.indexOf(QLatin1String(">+"));
    // Both parts need their two brackets and the first needs something inside: "(1)+(2)" has nPlus
    // 2 and size 7, at least the 6 required. This also keeps front() and back() below off empty
    // strings.
    if (nPlus < 2 || ACell.size() < nPlus + 4)
        return VNum.TryParseStr2(ACell, AFormat);
    const auto Part = [&](const QString& AText, TKeyNum& VPart, bool& VKeybCode) {
        const QChar c0 = AText.front(), c1 = AText.back();
        VKeybCode = c0 == QLatin1Char('<');
        if (!((c0 == QLatin1Char('(') && c1 == QLatin1Char(')')) || (VKeybCode && c1 == QLatin1Char('>'))))
            return false;
        const QString sInner = AText.mid(1, AText.size() - 2);
        return VKeybCode ? VPart.TryParseKeybCodeStr(sInner) : VPart.TryParseStr2(sInner, AFormat);
    };
    TKeyNum rLo, rHi;
    bool fKeyb1 = false, fKeyb2 = false;
    if (!Part(ACell.left(nPlus + 1), rLo, fKeyb1) || !Part(ACell.mid(nPlus + 2), rHi, fKeyb2))
        return VNum.TryParseStr2(ACell, AFormat);
    VNum.Clear();
    VNum.SetLoNumber(rLo);
    VNum.SetHiNumber(rHi);
    VNum.SetNumFlag(TKeyNumFlag::knfDual, true);
    VNum.SetNumFlag(TKeyNumFlag::knfKeybCode1, fKeyb1);
    VNum.SetNumFlag(TKeyNumFlag::knfKeybCode2, fKeyb2);
    return true;
}
