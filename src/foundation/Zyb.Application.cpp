/*
 * Turns command lines into parameters and gathers small helpers for bits, string lists, dates,
 * file names, the environment and the desktop. Command text goes through SplitCommandLine into a
 * token list, ParseArguments strips the switch character from each token, and a derived class
 * receives the result in HandleParam. The process's own arguments come ready split from Qt and
 * join that path at ParseArguments. The bit setters share one template that folds the bit number
 * into range before it shifts. Helpers that ask the system report failure through an empty, zero
 * or false result.
 */
#include "foundation/Zyb.Application.h"

#include "platform/uAutoStart.h"
#include "platform/uIdleTime.h"
#include "platform/uTick.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cmath>
#include <unistd.h>

// ---- Command line ----------------------------------------------------------------------------------

void TCommandLineInfo::ParseCommandLine()
{
    if (!QCoreApplication::instance())
        return;
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    // Empty arguments go before ParseArguments runs, so ALast falls on the last argument that
    // holds text.
    args.removeAll(QString());
    ParseArguments(args);
}

// Unlike the overload above, this one drops neither the first token nor empty ones, so a quoted
// empty argument reaches HandleParam as an empty parameter.
void TCommandLineInfo::ParseCommandLine(const QString& ACmdLine)
{
    QStringList tokens;
    if (SplitCommandLine(ACmdLine, tokens))
        ParseArguments(tokens);
}

void TCommandLineInfo::ParseArguments(const QStringList& AArgs)
{
    for (qsizetype i = 0; i < AArgs.size(); ++i) {
        QString sParam = AArgs.at(i);
        const bool fFlag = !sParam.isEmpty() && (sParam.at(0) == QLatin1Char('-') || sParam.at(0) == QLatin1Char('/'));
        // Only one character is cut: "--x" arrives as "-x" with the flag set, and a lone "-" as an
        // empty parameter with the flag set.
        if (fFlag)
            sParam.remove(0, 1);
        HandleParam(sParam, fFlag, i == AArgs.size() - 1);
    }
}

namespace {

bool IsArgBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

bool SplitCommandLine(const QString& sCmdLine, QStringList& tokens)
{
    // Cleared before the blank test, so a false result also leaves the caller's list empty.
    tokens.clear();
    const qsizetype n = sCmdLine.size();
    qsizetype i = 0;
    while (i < n && IsArgBlank(sCmdLine.at(i)))
        ++i;
    if (i >= n)
        return false;

    // The first token is a program path: quotes group, backslashes are plain characters.
    QString sTok;
    if (sCmdLine.at(i) == QLatin1Char('"')) {
        ++i;
        while (i < n && sCmdLine.at(i) != QLatin1Char('"'))
            sTok += sCmdLine.at(i++);
        // A missing closing quote is accepted and the path then runs to the end of the text. Text
        // that directly follows the closing quote starts the next token: "a"b gives a and b.
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsArgBlank(sCmdLine.at(i)))
            sTok += sCmdLine.at(i++);
    }
    tokens.append(sTok);

    // Each pass reads one argument. The token is appended even when it is empty, which is how a
    // pair of quotes standing alone becomes an empty argument.
    for (;;) {
        while (i < n && IsArgBlank(sCmdLine.at(i)))
            ++i;
        if (i >= n)
            break;
        sTok.clear();
        bool fQuoted = false;
        while (i < n && (fQuoted || !IsArgBlank(sCmdLine.at(i)))) {
            const QChar c = sCmdLine.at(i);
            if (c == QLatin1Char('\\')) {
                // Backslashes are counted as a run because their meaning depends on what follows.
                // Three before a quote give one backslash and a literal quote; two give one
                // backslash and leave the quote unread, so the next pass treats it as a group
                // mark. Before any other character, or at the end, all of them are kept.
                qsizetype nSlashes = 0;
                while (i < n && sCmdLine.at(i) == QLatin1Char('\\')) {
                    ++nSlashes;
                    ++i;
                }
                if (i < n && sCmdLine.at(i) == QLatin1Char('"')) {
                    sTok += QString(nSlashes / 2, QLatin1Char('\\'));
                    if (nSlashes % 2) {
                        sTok += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    sTok += QString(nSlashes, QLatin1Char('\\'));
                }
            } else if (c == QLatin1Char('"')) {
                ++i;
                // A doubled quote inside a group also closes it. In "a""b c" the first argument
                // after the path is a"b, because the blank after b is then outside quotes; the
                // final quote opens a new group that adds nothing to the token c.
                if (fQuoted && i < n && sCmdLine.at(i) == QLatin1Char('"')) {
                    sTok += QLatin1Char('"');
                    ++i;
                    fQuoted = false;
                } else {
                    fQuoted = !fQuoted;
                }
            } else {
                sTok += c;
                ++i;
            }
        }
        tokens.append(sTok);
    }
    return true;
}

// Finds the cut with its own simpler rules, in which a backslash has no special meaning. For "C:\a
// b" -x the blank inside the quotes does not end the token, and the result is -x.
QString SkipFirstCmdToken(const QString& sCmdLine)
{
    const qsizetype n = sCmdLine.size();
    qsizetype i = 0;
    for (;;) {
        // The lower bound of 1 keeps a NUL character from being skipped here; further down a NUL
        // ends the token, since it is not above 32.
        if (i < n && sCmdLine.at(i).unicode() >= 1 && sCmdLine.at(i).unicode() <= 32)
            ++i;
        else if (i + 1 < n && sCmdLine.at(i) == QLatin1Char('"') && sCmdLine.at(i + 1) == QLatin1Char('"'))
            i += 2;
        else
            break;
    }
    bool fQuoted = false;
    while (i < n && (fQuoted || sCmdLine.at(i).unicode() > 32)) {
        if (sCmdLine.at(i) == QLatin1Char('"'))
            fQuoted = !fQuoted;
        ++i;
    }
    // Just one blank is dropped, so further blanks, or a tab after the token, stay at the start of
    // the result.
    if (i < n && sCmdLine.at(i) == QLatin1Char(' '))
        ++i;
    return sCmdLine.mid(i);
}

// ---- Bits ------------------------------------------------------------------------------------------

namespace {

template <typename T> void SetBitT(T& v, int nBit, bool fSet, int nModulo)
{
    // The remainder of a negative number is negative in C++, so the modulus is added and taken
    // again: -1 modulo 32 becomes 31.
    const int n = ((nBit % nModulo) + nModulo) % nModulo;
    // Must come before the shift, as shifting by the full width or more is undefined. For a byte,
    // bit 33 folds to 1 and changes the value 0 to 2, while bit 40 folds to 8 and is ignored.
    if (n >= static_cast<int>(sizeof(T) * 8))
        return;
    // Small types are widened to int by the shift and the complement, so the results are cast back
    // to T.
    const T nMask = static_cast<T>(T(1) << n);
    v = fSet ? static_cast<T>(v | nMask) : static_cast<T>(v & ~nMask);
}

} // namespace

void SetByteBit(uint8_t& v, int nBit, bool fSet)
{
    // The modulus is 32 rather than 8, so bits 8 to 31 are ignored instead of wrapping onto the
    // byte's own bits.
    SetBitT(v, nBit, fSet, 32);
}
void SetWordBit(uint16_t& v, int nBit, bool fSet)
{
    SetBitT(v, nBit, fSet, 32);
}
void SetDWordBit(uint32_t& v, int nBit, bool fSet)
{
    SetBitT(v, nBit, fSet, 32);
}
void SetQWordBit(uint64_t& v, int nBit, bool fSet)
{
    SetBitT(v, nBit, fSet, 64);
}
bool TestDWordBit(uint32_t v, int nBit)
{
    return (v >> (((nBit % 32) + 32) % 32)) & 1u;
}
bool TestQWordBit(uint64_t v, int nBit)
{
    return (v >> (((nBit % 64) + 64) % 64)) & 1u;
}
void SetByteMask(uint8_t& v, uint8_t nMask, bool fSet)
{
    // Every bit of the mask is changed at once: with v = 5 and mask 6, setting gives 7 and
    // clearing gives 1. A zero mask changes nothing.
    v = fSet ? (v | nMask) : (v & ~nMask);
}
void SetDWordMask(uint32_t& v, uint32_t nMask, bool fSet)
{
    v = fSet ? (v | nMask) : (v & ~nMask);
}

void TBitsHlpr::LoadFromBuf(TBits& bits, const uint8_t* pBuf, int nCount)
{
    bits.LoadFromBuf(pBuf, nCount);
}

void TBitsHlpr::ClearAll(TBits& bits)
{
    bits.ClearAll();
}

// ---- String arrays ---------------------------------------------------------------------------------

void StrArrayFromOpenArray(std::span<const QString> strings, QStringList& aArray)
{
    // The new list is built in full before the assignment, so the strings may even be a view of
    // aArray's own elements.
    aArray = QStringList(strings.begin(), strings.end());
}

void StrArrayFromOpenArray(std::initializer_list<QString> strings, QStringList& aArray)
{
    // The span only views the initializer list, which stays alive until this call returns.
    StrArrayFromOpenArray(std::span<const QString>(strings.begin(), strings.size()), aArray);
}

bool SameStrArray(std::span<const QString> strings, const QStringList& aArray)
{
    // Comparing the sizes first keeps the indexed reads below within aArray. Two empty lists count
    // as equal.
    if (static_cast<qsizetype>(strings.size()) != aArray.size())
        return false;
    for (size_t i = 0; i < strings.size(); ++i)
        if (strings[i] != aArray.at(static_cast<qsizetype>(i)))
            return false;
    return true;
}

bool SameStrArray(std::initializer_list<QString> strings, const QStringList& aArray)
{
    return SameStrArray(std::span<const QString>(strings.begin(), strings.size()), aArray);
}

// ---- Time ------------------------------------------------------------------------------------------

uint32_t TickDiff(uint32_t nFirst, uint32_t nSecond)
{
    return nSecond >= nFirst ? nSecond - nFirst : 0xFFFFFFFFu - nFirst + nSecond;
}

uint32_t GetIdleMs()
{
    uint32_t nIdle = 0;
    if (!TryGetUserIdleMs(nIdle))
        return 0;
    return nIdle;
}

// For a negative day number the fraction is subtracted, because in a TDateTime it counts the time
// of day away from zero: day -3 with time 0.25 gives -3.25, which means 06:00 on day -3.
TDateTime CombineDateTime(TDateTime dtDate, TDateTime dtTime)
{
    const double rDays = std::trunc(dtDate);
    const double rFrac = std::fabs(dtTime - std::trunc(dtTime));
    return rDays < 0 ? rDays - rFrac : rDays + rFrac;
}

TDateTime GetModuleBuildTime()
{
    // The link names the running executable itself. If it cannot be read, Qt's own idea of the
    // application path is used.
    const QString sExe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QFileInfo fi(sExe.isEmpty() ? QCoreApplication::applicationFilePath() : sExe);
    if (!fi.exists())
        return 0;
    return QDateTimeToDateTime(fi.lastModified().toLocalTime());
}

// Walks the text once with a shared position i. "Mar  5 2024 07:08:09" gives month 3, day 5, year
// 2024 and then the time; the two blanks before the day are the padding that the compiler's
// __DATE__ uses for one-digit days.
bool ParseCompileDate(const QString& sText, TDateTime& dt)
{
    static const QString kMonths = QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec");
    const qsizetype n = sText.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && sText.at(i) == QLatin1Char(' '))
            ++i;
    };
    // Takes at most nMax digits from the current position. QChar::isDigit also accepts digits of
    // other scripts, so the code limit keeps it to ASCII.
    auto digitRun = [&](qsizetype nMax) {
        const qsizetype nStart = i;
        while (i < n && i - nStart < nMax && sText.at(i).isDigit() && sText.at(i).unicode() < 128)
            ++i;
        return sText.mid(nStart, i - nStart);
    };
    skipBlanks();
    const qsizetype nBlank = sText.indexOf(QLatin1Char(' '), i);
    // The month word needs at least three characters and a blank after it. Only the first three
    // are looked up, so "March" is read like "Mar".
    if (nBlank < 0 || nBlank - i < 3)
        return false;
    const qsizetype nMonthPos = kMonths.indexOf(sText.mid(i, 3));
    if (nMonthPos < 0)
        return false;
    // Each abbreviation takes three characters: "Mar" is found at 6, and 6 / 3 + 1 = 3.
    const int nMonth = static_cast<int>(nMonthPos / 3) + 1;
    i = nBlank;
    skipBlanks();
    const QString sDay = digitRun(n);
    // Nine digits always fit an int, so the conversion below cannot overflow; whether such a day
    // exists is left to TryEncodeDateTime.
    if (sDay.isEmpty() || sDay.size() > 9)
        return false;
    skipBlanks();
    const QString sYear = digitRun(4);
    if (sYear.isEmpty())
        return false;
    skipBlanks();
    const qsizetype nTimeStart = i;
    while (i < n &&
           ((sText.at(i) >= QLatin1Char('0') && sText.at(i) <= QLatin1Char('9')) || sText.at(i) == QLatin1Char(':')))
        ++i;
    const QString sTime = sText.mid(nTimeStart, i - nTimeStart);
    if (sTime.size() < 8)
        return false;
    bool fH, fM, fS;
    const int nHour = sTime.mid(0, 2).toInt(&fH);
    const int nMin = sTime.mid(3, 2).toInt(&fM);
    const int nSec = sTime.mid(6, 2).toInt(&fS);
    if (!fH || !fM || !fS)
        return false;
    TDateTime dtResult;
    // The value is encoded into a local first, and dt is written only after success.
    if (!TryEncodeDateTime(sYear.toInt(), nMonth, sDay.toInt(), nHour, nMin, nSec, 0, dtResult))
        return false;
    dt = dtResult;
    return true;
}

// ---- Files and system ------------------------------------------------------------------------------

QString ExtractFileTitle(const QString& sPath)
{
    qsizetype nSep = -1;
    for (qsizetype k = sPath.size() - 1; k >= 0; --k) {
        const QChar c = sPath.at(k);
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':')) {
            nSep = k;
            break;
        }
    }
    // The folder is cut off before the dot is searched, so a dot in a folder name has no effect:
    // "/a.b/file" gives "file". Only the last extension goes: "x.tar.gz" gives "x.tar", and
    // ".profile" gives an empty title.
    QString sName = sPath.mid(nSep + 1);
    const qsizetype nDot = sName.lastIndexOf(QLatin1Char('.'));
    if (nDot >= 0)
        sName.truncate(nDot);
    return sName;
}

bool SetAutoStart(bool fEnable, const QString& sName, const QString& sValue)
{
    // The value matters only when enabling; removal goes by the name alone.
    return fEnable ? XdgWriteAutoStart(sName, sValue) : XdgRemoveAutoStart(sName);
}

bool IsAutoStart(const QString& sName)
{
    return XdgAutoStartExists(sName);
}

namespace {

// Decides which characters belong to a bare $NAME. A digit may not come first, so "$1" stays as
// written.
bool IsEnvNameChar(QChar c, bool fFirst)
{
    const char16_t u = c.unicode();
    return u == u'_' || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (!fFirst && u >= u'0' && u <= u'9');
}

} // namespace

QString ExpandEnvStr(const QString& sText)
{
    // One snapshot serves the whole call. Inserted values go straight to the output and are not
    // scanned again, so a "%" inside a value expands nothing.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString sOut;
    const qsizetype n = sText.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sText.at(i);
        if (c == QLatin1Char('%')) {
            const qsizetype k = sText.indexOf(QLatin1Char('%'), i + 1);
            // This is false both when there is no closing "%" and for "%%"; the first "%" is then
            // copied as plain text, and a second one may still open a reference.
            if (k > i + 1) {
                const QString sName = sText.mid(i + 1, k - i - 1);
                if (env.contains(sName)) {
                    sOut += env.value(sName);
                    i = k + 1;
                    continue;
                }
                // Unset: keep the first "%" and go on from the closing one, which may open a reference.
                sOut += sText.mid(i, k - i);
                // With NO unset and HOME set to /root, "%NO%HOME%" becomes "%NO/root".
                i = k;
                continue;
            }
        } else if (c == QLatin1Char('$') && i + 1 < n) {
            if (sText.at(i + 1) == QLatin1Char('{')) {
                const qsizetype k = sText.indexOf(QLatin1Char('}'), i + 2);
                if (k > i + 2) {
                    const QString sName = sText.mid(i + 2, k - i - 2);
                    if (env.contains(sName)) {
                        sOut += env.value(sName);
                        i = k + 1;
                        continue;
                    }
                }
            } else if (IsEnvNameChar(sText.at(i + 1), true)) {
                // The longest run of name characters is the name, so "$HOMEx" looks up HOMEx and
                // not HOME. The braced form sets the end explicitly.
                qsizetype k = i + 1;
                while (k < n && IsEnvNameChar(sText.at(k), k == i + 1))
                    ++k;
                const QString sName = sText.mid(i + 1, k - i - 1);
                if (env.contains(sName)) {
                    sOut += env.value(sName);
                    i = k;
                    continue;
                }
            }
        }
        // Ordinary characters and the "$" of an unresolved reference end up here. Only that one
        // character is copied, and the rest of the text is scanned as usual.
        sOut += c;
        ++i;
    }
    return sOut;
}

QString GetEnvVar(const QString& sName)
{
    if (sName.isEmpty())
        return QString();
    return QProcessEnvironment::systemEnvironment().value(sName);
}

void LoadEnvironment(QStringList& aList)
{
    aList.clear();
    for (const QString& s : QProcessEnvironment::systemEnvironment().toStringList())
        if (!s.startsWith(QLatin1Char('=')))
            aList.append(s);
}

bool ProgIdExists(const QString& sProgId)
{
    QString sMime;
    // The check covers the default handler of a document type, not the named program, so another
    // spreadsheet application also gives true.
    if (sProgId.compare(QLatin1String("Excel.Application"), Qt::CaseInsensitive) == 0)
        sMime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    else if (sProgId.compare(QLatin1String("com.sun.star.ServiceManager"), Qt::CaseInsensitive) == 0)
        sMime = QStringLiteral("application/vnd.oasis.opendocument.spreadsheet");
    else
        return false;
    const QString sXdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (sXdgMime.isEmpty())
        return false;
    QProcess proc;
    proc.start(sXdgMime, {QStringLiteral("query"), QStringLiteral("default"), sMime});
    // The call blocks for up to five seconds. A false result also covers a process that failed to
    // start; after the kill, a short wait lets it end before proc is destroyed.
    if (!proc.waitForFinished(5000)) {
        proc.kill();
        proc.waitForFinished(1000);
        return false;
    }
    // The query prints the handler's desktop file name, so blank output means that none is
    // registered, even when the exit code is 0.
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0 &&
           !proc.readAllStandardOutput().trimmed().isEmpty();
}

QString GetComputerNameStr()
{
    char buf[256];
    if (gethostname(buf, sizeof(buf)) != 0)
        return QString();
    // A name cut to fit the buffer may lack its terminator, so the last byte is forced to zero
    // before the text is read.
    buf[sizeof(buf) - 1] = 0;
    return QString::fromLocal8Bit(buf);
}

QString EscapeCStr(const QString& sText)
{
    QString sOut;
    sOut.reserve(sText.size());
    for (QChar c : sText) {
        switch (c.unicode()) {
        case 7:
            sOut += QLatin1String("\\a");
            break;
        case 8:
            sOut += QLatin1String("\\b");
            break;
        case 9:
            sOut += QLatin1String("\\t");
            break;
        case 10:
            sOut += QLatin1String("\\n");
            break;
        case 11:
            sOut += QLatin1String("\\v");
            break;
        case 12:
            sOut += QLatin1String("\\f");
            break;
        case 13:
            sOut += QLatin1String("\\r");
            break;
        case u'"':
            sOut += QLatin1String("\\\"");
            break;
        case u'\\':
            sOut += QLatin1String("\\\\");
            break;
        default:
            // Control characters without a short form get two lower-case hexadecimal digits: 27
            // becomes \x1b and 0 becomes \x00. Characters from 127 up pass through unchanged.
            if (c.unicode() < 32)
                sOut += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                sOut += c;
        }
    }
    return sOut;
}
