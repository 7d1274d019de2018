/*
 * Looks up the program that the desktop associates with a MIME type and turns its desktop entry
 * into a program and an argument list. The path runs from the mimeapps.list files to an entry id,
 * from the id to a .desktop file, and from there to its Exec line. That line is split first and
 * its field codes are expanded afterwards, so a file name with blanks or quotes stays inside one
 * argument. Nothing is cached: each call reads the environment and the files again. A list that
 * cannot be opened counts as empty, and the search moves on to the next.
 */
#include "platform/uDesktopApps.h"

#include "platform/uDesktopShell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>

namespace {

// An unset and an empty variable both take the default. Empty pieces are skipped, so "/a::/b"
// gives "/a" and "/b"; the order is kept because callers treat it as precedence.
QStringList EnvDirs(const char* AName, const QString& ADefault)
{
    const QString s = qEnvironmentVariable(AName);
    QStringList a;
    for (const QString& d : (s.isEmpty() ? ADefault : s).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        a << d;
    return a;
}

QString EnvDir(const char* AName, const QString& ADefaultUnderHome)
{
    const QString s = qEnvironmentVariable(AName);
    return s.isEmpty() ? QDir::homePath() + QLatin1Char('/') + ADefaultUnderHome : s;
}

// The user's own folder stands before the system-wide ones, which lets a user's choice win, since
// DefaultDesktopEntryFor stops at the first hit.
QStringList ConfigDirs()
{
    return QStringList{EnvDir("XDG_CONFIG_HOME", QStringLiteral(".config"))} +
           EnvDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

// Used twice: for the mimeapps.list files kept in these folders and, in FindEntry, for the desktop
// entries themselves.
QStringList ApplicationDirs()
{
    QStringList a{EnvDir("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/applications")};
    for (const QString& d : EnvDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        a << d + QStringLiteral("/applications");
    return a;
}

// The desktop entries a mimeapps.list names as defaults for the type, in order.
QStringList DefaultsIn(const QString& AListFile, const QString& AMimeType)
{
    QFile f(AListFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool fDefaults = false;
    while (!in.atEnd()) {
        const QString sLine = in.readLine().trimmed();
        if (sLine.startsWith(QLatin1Char('['))) {
            // Any other group header turns the flag off again, so the same MIME type listed under
            // another group is not taken for a default.
            fDefaults = sLine == QLatin1String("[Default Applications]");
            continue;
        }
        const qsizetype n = sLine.indexOf(QLatin1Char('='));
        // n is -1 without a "=" and 0 with nothing before it; neither line has a key.
        if (!fDefaults || n <= 0 || sLine.left(n).trimmed() != AMimeType)
            continue;
        QStringList a;
        for (const QString& s : sLine.mid(n + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            a << s.trimmed();
        // The first matching line ends the reading. "text/plain=a.desktop;b.desktop;" gives two
        // ids, and the closing semicolon adds no empty third one.
        return a;
    }
    return {};
}

// The file of a desktop entry id ("a-b.desktop" may also stand for "a/b.desktop").
QString FindEntry(const QString& AId)
{
    if (AId.contains(QLatin1Char('/')) || AId.isEmpty())
        return {};
    for (const QString& d : ApplicationDirs()) {
        const QString s = d + QLatin1Char('/') + AId;
        if (QFileInfo(s).isFile())
            return s;
        // The nested form is tried before the next folder is looked at, so the order of the
        // folders outranks the spelling of the id.
        const QString sSub = d + QLatin1Char('/') + QString(AId).replace(QLatin1Char('-'), QLatin1Char('/'));
        if (QFileInfo(sSub).isFile())
            return sSub;
    }
    return {};
}

// The Exec value of an entry's "[Desktop Entry]" group.
QString ExecLine(const QString& AEntryPath)
{
    QFile f(AEntryPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&f);
    bool fMain = false;
    while (!in.atEnd()) {
        const QString sLine = in.readLine().trimmed();
        if (sLine.startsWith(QLatin1Char('['))) {
            // An entry may hold further groups, such as actions, with an Exec of their own; the
            // flag keeps those out.
            fMain = sLine == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Blanks may stand before the "=", but a longer key that merely begins with "Exec" does
        // not match. The value starts after the first "=" and later ones stay in it: "Exec=env A=1
        // app" gives "env A=1 app".
        if (fMain && sLine.startsWith(QLatin1String("Exec")) && sLine.mid(4).trimmed().startsWith(QLatin1Char('=')))
            return sLine.mid(sLine.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return {};
}

// The arguments of an Exec line: separated by blanks, double quotes group, and inside them a
// backslash takes the next character as it is.
QStringList SplitExec(const QString& AExec)
{
    QStringList a;
    QString sArg;
    bool fInArg = false, fQuoted = false;
    for (qsizetype i = 0; i < AExec.size(); ++i) {
        const QChar ch = AExec[i];
        if (fQuoted) {
            if (ch == QLatin1Char('\\') && i + 1 < AExec.size())
                sArg += AExec[++i];
            else if (ch == QLatin1Char('"'))
                fQuoted = false;
            else
                sArg += ch;
        } else if (ch == QLatin1Char('"')) {
            // The quote itself starts an argument, so "" yields an empty one. It does not end an
            // argument already begun: a"b c"d becomes the single argument ab cd.
            fQuoted = fInArg = true;
        } else if (ch.isSpace()) {
            if (fInArg)
                a << sArg;
            sArg.clear();
            fInArg = false;
        } else {
            sArg += ch;
            fInArg = true;
        }
    }
    // The last argument has no blank after it to push it, so that happens here.
    if (fInArg)
        a << sArg;
    return a;
}

// One argument with its field codes: file codes give the file (a code alone as the argument keeps the
// file one argument), %% gives %, other codes go.
void ExpandArg(const QString& AArg, const QString& AFile, QStringList& VArgs, bool& VFileGiven)
{
    static const QString c_sFileCodes = QStringLiteral("fFuU");
    if (AArg.size() == 2 && AArg[0] == QLatin1Char('%') && c_sFileCodes.contains(AArg[1])) {
        VArgs << AFile;
        VFileGiven = true;
        return;
    }
    QString s;
    bool fDropped = false;
    for (qsizetype i = 0; i < AArg.size(); ++i) {
        // A "%" at the very end has no code after it and is kept as plain text.
        if (AArg[i] != QLatin1Char('%') || i + 1 >= AArg.size()) {
            s += AArg[i];
            continue;
        }
        const QChar code = AArg[++i];
        if (code == QLatin1Char('%')) {
            s += code;
        } else if (c_sFileCodes.contains(code)) {
            s += AFile;
            VFileGiven = true;
        } else {
            fDropped = true;
        }
    }
    // An argument that held nothing but dropped codes vanishes, while one that was empty from the
    // start stays: "%i" adds nothing, "--icon=%i" adds "--icon=", and "" adds an empty argument.
    if (!s.isEmpty() || !fDropped)
        VArgs << s;
}

} // namespace

// All lists of the configuration folders are asked before those of the application folders. An id
// whose entry file is not found is passed over: for "a.desktop;b.desktop" with only the second
// present, the path of b.desktop is returned.
QString DefaultDesktopEntryFor(const QString& AMimeType)
{
    QStringList aLists;
    for (const QString& d : ConfigDirs())
        aLists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : ApplicationDirs())
        aLists << d + QStringLiteral("/mimeapps.list");
    for (const QString& sList : aLists)
        for (const QString& sId : DefaultsIn(sList, AMimeType)) {
            const QString s = FindEntry(sId);
            if (!s.isEmpty())
                return s;
        }
    return {};
}

// For "view --title %c %f" and the file "/tmp/a b.txt", VProgram becomes "view" and VArgs
// "--title", "/tmp/a b.txt". Field codes are expanded only from the second part on. When it
// returns false, both outputs keep their former values.
bool DesktopEntryCommand(const QString& AEntryPath, const QString& AFile, QString& VProgram, QStringList& VArgs)
{
    const QStringList aParts = SplitExec(ExecLine(AEntryPath));
    if (aParts.isEmpty())
        return false;
    VProgram = aParts[0];
    VArgs.clear();
    bool fFileGiven = false;
    for (qsizetype i = 1; i < aParts.size(); ++i)
        ExpandArg(aParts[i], AFile, VArgs, fFileGiven);
    // An entry without a file code still gets the file, after its arguments.
    if (!fFileGiven)
        VArgs << AFile;
    return true;
}

// A type without a default and an entry without a usable Exec line look the same to the caller:
// ENOENT and a process id of 0. The empty folder passed on leaves the program in the current one.
bool DesktopOpenWith(const QString& AMimeType, const QString& AFile, int64_t* APid, int* AErrno)
{
    QString sProgram;
    QStringList aArgs;
    const QString sEntry = DefaultDesktopEntryFor(AMimeType);
    if (sEntry.isEmpty() || !DesktopEntryCommand(sEntry, AFile, sProgram, aArgs)) {
        if (AErrno != nullptr)
            *AErrno = ENOENT;
        if (APid != nullptr)
            *APid = 0;
        return false;
    }
    return DesktopStartProcess(sProgram, aArgs, QString(), APid, AErrno);
}
