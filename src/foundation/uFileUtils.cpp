/*
 * Packs program versions into 32 bits and compares them, and builds, splits and probes file names
 * and paths. A version has two forms that the functions here tell apart by the low byte: up to
 * four parts, one per byte with the first part lowest, or a single large number shifted up by 8
 * with 0xFF below it. The path functions work on text with "/" as separator, and some of them also
 * ask the file system what exists.
 */
#include "foundation/uFileUtils.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uStrUtils.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

#ifndef BRELV_VERSION
#define BRELV_VERSION "1.0"
#endif

namespace {

bool IsPlain(uint32_t v)
{
    // A first part of 255 would look like this marker, so 255 and larger single numbers are stored
    // in the shifted form.
    return (v & 0xFF) == 0xFF;
}

uint32_t Part(uint32_t v, int i)
{
    return (v >> (8 * i)) & 0xFF;
}

bool IsInvalidFileNameChar(QChar c)
{
    switch (c.unicode()) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return c.unicode() < 32;
    }
}

} // namespace

uint32_t GetAppVersion()
{
    uint32_t v = 0;
    TryStrToVersion(QStringLiteral(BRELV_VERSION), v);
    return v;
}

uint32_t GetFileVersionPacked(const QString& AFileName)
{
    const QString sSelf = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString sFile = QFileInfo(AFileName).canonicalFilePath();
    // Only the running program's own file has a known version; others give 0. Canonical paths make
    // links to it compare equal, and the empty check keeps a missing file from matching.
    return !sFile.isEmpty() && sFile == sSelf ? GetAppVersion() : 0;
}

QString VersionToStr(uint32_t AVersion)
{
    if (AVersion == 0)
        return {};
    if (IsPlain(AVersion))
        return QString::number(AVersion >> 8);
    int nLast = 3;
    while (nLast > 0 && Part(AVersion, nLast) == 0)
        --nLast;
    QString s = QString::number(Part(AVersion, 0));
    for (int i = 1; i <= nLast; ++i)
        s += QLatin1Char('.') + QString::number(Part(AVersion, i));
    return s;
}

bool TryStrToVersion(const QString& AText, uint32_t& AVersion)
{
    uint32_t n = 0;
    if (TryStrToUInt32(AText, n)) {
        // 7 stays 7, while 300 becomes 300 * 256 + 255 = 77055, from which the shift by 8 gives
        // 300 back.
        AVersion = n < 255 ? n : (n << 8) | 0xFF;
        return true;
    }
    int32_t aParts[4] = {0, 0, 0, 0};
    const int nRead = ScanStr(AText, QStringLiteral("%d.%d.%d.%d"), {&aParts[0], &aParts[1], &aParts[2], &aParts[3]});
    uint32_t v = 0;
    // "1.2.3" gives 1 + 2 * 256 + 3 * 65536 = 197121; parts not read stay 0.
    for (int i = 0; i < nRead; ++i)
        v += uint32_t(aParts[i]) << (8 * i);
    AVersion = v;
    return true;
}

uint32_t GetVersionMajor(uint32_t AVersion)
{
    return IsPlain(AVersion) ? AVersion >> 8 : AVersion & 0xFF;
}

int CompareVersions(uint32_t A, uint32_t B)
{
    // Only the sign of the result has meaning: 1.5 against 1.2 returns 3. The packed values cannot
    // be compared directly, since the first part sits in the lowest byte.
    const int64_t nDiff = int64_t(GetVersionMajor(A)) - int64_t(GetVersionMajor(B));
    if (nDiff != 0)
        return nDiff < 0 ? -1 : 1;
    if (IsPlain(A))
        return 0;
    for (int i = 1; i < 4; ++i)
        if (Part(A, i) != Part(B, i))
            return int(Part(A, i)) - int(Part(B, i));
    return 0;
}

QString MakeSafeFileName(const QString& AName, int AMaxLength)
{
    QString s = Trim(AName);
    for (QChar& c : s)
        if (IsInvalidFileNameChar(c))
            c = QLatin1Char('_');
    QString r;
    r.reserve(s.size());
    // Runs of underscores shrink to one, including those already in the name: "a:/b" becomes
    // "a_b".
    for (const QChar c : s)
        if (c != QLatin1Char('_') || !r.endsWith(QLatin1Char('_')))
            r += c;
    while (r.startsWith(QLatin1Char('_')))
        r.remove(0, 1);
    while (r.endsWith(QLatin1Char('_')))
        r.chop(1);
    if (AMaxLength <= 0)
        return r;

    // Whether the name has an extension is decided on the given name, as the last of ".", "\" and
    // ":" being a point; its text is taken from the safe name so that it holds no invalid character.
    const qsizetype nDot = AName.lastIndexOf(QLatin1Char('.'));
    const bool bHasExt =
        nDot >= 0 && nDot > AName.lastIndexOf(QLatin1Char('\\')) && nDot > AName.lastIndexOf(QLatin1Char(':'));
    QString sExt;
    if (bHasExt) {
        const qsizetype nExt = r.lastIndexOf(QLatin1Char('.'));
        if (nExt >= 0) {
            sExt = r.mid(nExt);
            r.truncate(nExt);
        }
    }
    // The extension is kept at the expense of the name: "report.txt" with a limit of 8 leaves 4
    // characters and gives "repo.txt".
    const qsizetype nMax = AMaxLength - sExt.size();
    if (r.size() > nMax)
        r.truncate(std::max<qsizetype>(nMax, 0));
    if (r.isEmpty())
        r = QStringLiteral("_");
    return r + sExt;
}

QString CombinePath(const QString& APath, const QString& ABase)
{
    if (APath.contains(QChar(0)) || ABase.contains(QChar(0)))
        throw EArgumentException(QStringLiteral("Illegal characters in path."));
    if (ABase.isEmpty() || APath.startsWith(QLatin1Char('/')))
        return APath;
    if (APath.isEmpty())
        return ABase;
    return ABase.endsWith(QLatin1Char('/')) ? ABase + APath : ABase + QLatin1Char('/') + APath;
}

QString ExtractRelativePathTo(const QString& APath, const QString& ABase)
{
    if (ABase.isEmpty() || !APath.startsWith(ABase))
        return APath;
    if (APath.size() == ABase.size())
        return {};
    if (ABase.endsWith(QLatin1Char('/'))) // the root
        return APath.mid(ABase.size());
    // The match must end at a separator: "/a/bc" starts with "/a/b" but does not lie in it, so it
    // is returned unchanged.
    if (APath[ABase.size()] != QLatin1Char('/'))
        return APath;
    return APath.mid(ABase.size() + 1);
}

QString GetExistingDir(const QString& APath)
{
    QString s = APath;
    // Cuts one component at a time until a directory is found. A relative path of which nothing
    // exists gives an empty string.
    while (!s.isEmpty() && !QFileInfo(s).isDir()) {
        const qsizetype n = s.lastIndexOf(QLatin1Char('/'));
        if (n < 0)
            return {};
        if (n == 0)
            return QFileInfo(QStringLiteral("/")).isDir() ? QStringLiteral("/") : QString();
        s.truncate(n);
    }
    return s;
}

QString WithoutTrailingSlash(QString APath)
{
    // The size check keeps the root "/" from becoming empty.
    while (APath.size() > 1 && APath.endsWith(QLatin1Char('/')))
        APath.chop(1);
    return APath;
}

QString FreeFileName(const QString& ABase)
{
    // exists() follows links and is false for a dangling one, so the link itself is checked too;
    // its name is taken. Numbering starts at 2: "log", then "log.2".
    if (!QFileInfo::exists(ABase) && !QFileInfo(ABase).isSymLink())
        return ABase;
    for (int n = 2;; ++n) {
        const QString s = ABase + QLatin1Char('.') + QString::number(n);
        if (!QFileInfo::exists(s) && !QFileInfo(s).isSymLink())
            return s;
    }
}

bool ReadAtMost(QIODevice& ADevice, qint64 AMax, QByteArray& VData)
{
    constexpr qint64 cbChunk = 1 << 20;
    VData.clear();
    // A file that tells its size is read in one allocation; a pipe or device in chunks.
    const qint64 nKnown = ADevice.isSequential() ? 0 : ADevice.size() - ADevice.pos();
    if (nKnown > 0)
        VData.reserve(static_cast<qsizetype>(qMin(nKnown, AMax) + 1));
    for (;;) {
        // One byte beyond AMax is asked for, to tell data of exactly AMax bytes from longer data.
        // On false, VData holds AMax + 1 bytes.
        qint64 nWant = qMin(cbChunk, AMax + 1 - VData.size());
        if (nWant <= 0)
            return false;
        // Within the room taken for the size told (and the one byte that finds the end).
        if (nKnown > 0 && VData.size() <= nKnown)
            nWant = qMin(nWant, nKnown + 1 - VData.size());
        const qsizetype nOld = VData.size();
        VData.resize(nOld + nWant);
        const qint64 n = ADevice.read(VData.data() + nOld, nWant);
        VData.resize(nOld + qMax<qint64>(0, n));
        if (n <= 0)
            return true;
    }
}
