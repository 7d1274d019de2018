/*
 * Turns switch arguments into typed fields and, in the other direction, quotes arguments into one
 * command-line text. HandleParam passes switches to ParseSwitch, which splits off the value,
 * matches the lower-cased name and converts the value with the small helpers above it. Controller
 * ids take a further path through ParseCtrIds and AddCtrId. A repeated switch generally overwrites
 * its field, whereas ids accumulate.
 */
#include "app/uAppCmdLineInfo.h"

namespace {

bool IsItemSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char(' ');
}

// The pieces before every separator (empty ones too) and the rest after the last one unless empty.
QStringList SplitItems(const QString& AValue)
{
    QStringList aItems;
    qsizetype nStart = 0;
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        if (IsItemSeparator(AValue[i])) {
            // "3,,5;" gives "3", an empty item and "5"; the final separator adds nothing.
            aItems.append(AValue.mid(nStart, i - nStart));
            nStart = i + 1;
        }
    }
    if (nStart < AValue.size())
        aItems.append(AValue.mid(nStart));
    return aItems;
}

// Everything except "0" is true, including an empty value, so a bare "-o" turns its option on.
bool BoolValue(const QString& AValue)
{
    return AValue != QLatin1String("0");
}

// A value in double quotes loses them (a doubled quote inside becomes one); any other value, and a
// quote that is never closed, stays as it is.
QString DequotedValue(const QString& AValue)
{
    const QChar q = QLatin1Char('"');
    if (!AValue.startsWith(q))
        return AValue;
    QString s;
    for (qsizetype i = 1; i < AValue.size(); ++i) {
        if (AValue[i] != q) {
            s += AValue[i];
        } else if (i + 1 < AValue.size() && AValue[i + 1] == q) {
            s += q;
            ++i;
        } else {
            // Text after the closing quote is dropped.
            return s;
        }
    }
    return AValue;
}

// The whole text as an integer, else the value of its longest leading part that reads as one
// (0 when none does).
int32_t LeadingInt(const QString& AValue)
{
    int32_t n = 0;
    // Tries the longest prefix first: "9600x" fails as a whole, then "9600" is read.
    for (qsizetype nLen = AValue.size(); nLen > 0; --nLen)
        if (TryStrToInt(AValue.left(nLen), n))
            return n;
    return 0;
}

} // namespace

void TAppCmdLineInfo::HandleParam(const QString& AParam, bool AFlag, bool /*ALast*/)
{
    if (AFlag)
        ParseSwitch(AParam);
}

void TAppCmdLineInfo::ParseSwitch(const QString& AArg)
{
    QString sName = AArg;
    QString sValue;
    const qsizetype nEq = AArg.indexOf(QLatin1Char('='));
    // Only the first "=" splits, so "i=a=b" has the value "a=b". A leading "=" leaves the whole
    // text as the name, which matches nothing.
    if (nEq >= 1) {
        sName = AArg.left(nEq);
        sValue = AArg.mid(nEq + 1);
    }
    sName = sName.toLower();

    if (sName == QLatin1String("autorun")) {
        m_fAutorun = BoolValue(sValue);
    } else if (sName == QLatin1String("o")) {
        m_fOpenAlways = BoolValue(sValue);
    } else if (sName == QLatin1String("n")) {
        m_fNewAlways = BoolValue(sValue);
    } else if (sName == QLatin1String("p")) {
        m_sPort = sValue;
    } else if (sName == QLatin1String("ports")) {
        m_aPorts = SplitItems(sValue);
    } else if (sName == QLatin1String("ctrs")) {
        ParseCtrIds(sValue);
    } else if (sName == QLatin1String("i")) {
        m_sAppCfgFile = DequotedValue(sValue);
    } else if (sName == QLatin1String("ccd") || sName == QLatin1String("docdir")) {
        m_sDocDir = DequotedValue(sValue);
    } else if (sName == QLatin1String("speed")) {
        m_nSpeed = LeadingInt(sValue);
    } else if (sName == QLatin1String("model")) {
        // Unreadable text becomes 0, which is in range and is stored; a number outside 0 to 15
        // leaves the field as it was.
        const int32_t n = StrToIntDef(sValue, 0);
        if (n >= 0 && n <= 15)
            m_nModel = static_cast<TCvtModel>(n);
    } else if (sName == QLatin1String("aexit")) {
        m_nAutoExit = sValue == QLatin1String("0") ? 0 : 1;
    } else if (sName == QLatin1String("rd")) {
        m_sRdPort = sValue;
    } else if (sName == QLatin1String("silent")) {
        m_fSilentMode = BoolValue(sValue);
    } else if (sName == QLatin1String("noelevated")) {
        m_fNoElevated = BoolValue(sValue);
    }
}

void TAppCmdLineInfo::ParseCtrIds(const QString& AValue)
{
    // A rejected item does not stop the ones after it, and repeated ids are kept.
    for (const QString& sItem : SplitItems(AValue))
        AddCtrId(sItem);
}

bool TAppCmdLineInfo::AddCtrId(const QString& AItem)
{
    if (AItem.isEmpty())
        return false;
    uint32_t nId = 0;
    if (AItem[0] == QLatin1Char('z') || AItem[0] == QLatin1Char('g')) {
        if (!TryStrToCtrId(AItem, nId))
            return false;
    } else {
        uint64_t n = 0;
        // Checked in 64 bits before narrowing, so a larger number is refused instead of wrapping
        // to a different id; 4294967294 is the highest accepted.
        if (!TryStrToUInt64(AItem, n) || n >= 4294967295u)
            return false;
        nId = static_cast<uint32_t>(n);
    }
    if (nId == 0)
        return false;
    m_aAutoCtrIds.push_back(nId);
    return true;
}

QString QuoteCmdLineArg(const QString& AArg)
{
    // An empty argument needs quotes too, or it would vanish from the joined text.
    const bool fNeedsQuotes = AArg.isEmpty() || AArg.contains(QLatin1Char(' ')) || AArg.contains(QLatin1Char('\t')) ||
                              AArg.contains(QLatin1Char('"'));
    if (!fNeedsQuotes)
        return AArg;
    // Inside quotes, backslashes count only before a quote: double those, and escape the quote.
    QString s = QStringLiteral("\"");
    int nSlashes = 0;
    for (const QChar c : AArg) {
        if (c == QLatin1Char('\\')) {
            // Backslashes are held back until the next character shows whether they must be
            // doubled.
            ++nSlashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Two backslashes before a quote become five: four that stand for the pair and one
            // that escapes the quote.
            s += QString(nSlashes * 2 + 1, QLatin1Char('\\'));
            s += c;
        } else {
            s += QString(nSlashes, QLatin1Char('\\'));
            s += c;
        }
        nSlashes = 0;
    }
    // A trailing run meets the closing quote and is doubled, so that quote still ends the
    // argument: the last backslash of "C:\my dir\" is written twice.
    s += QString(nSlashes * 2, QLatin1Char('\\'));
    s += QLatin1Char('"');
    return s;
}

QString JoinCmdLineArgs(const QStringList& AArgs)
{
    QStringList a;
    a.reserve(AArgs.size());
    for (const QString& s : AArgs)
        a.append(QuoteCmdLineArg(s));
    return a.join(QLatin1Char(' '));
}
