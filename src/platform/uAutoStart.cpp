/*
 * Turns a Windows-style command line into a desktop entry that starts the program at log-in, and
 * finds or removes that entry again. Writing splits the line into arguments, quotes them anew for
 * the Exec key and saves the file in one step. The entry's name is the sole link between the
 * calls, so the same name must be passed to write, test and remove.
 */
#include "platform/uAutoStart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// The name becomes a file name: a slash could lead out of the folder, an empty name would give a
// bare ".desktop", and a file name cannot hold a zero character.
bool IsValidEntryName(const QString& sName)
{
    return !sName.isEmpty() && !sName.contains(QLatin1Char('/')) && !sName.startsWith(QLatin1Char('.')) &&
           !sName.contains(QChar(0));
}

// Windows quoting of the stored command line: blanks separate, quotes group, backslashes before a
// quote escape it (the program path itself takes no backslash rules).
QStringList SplitWindowsCmdLine(const QString& s)
{
    QStringList out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool fFirst = true;
    for (;;) {
        while (i < n && (s.at(i) == QLatin1Char(' ') || s.at(i) == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;
        QString tok;
        bool fQuoted = false;
        // A blank ends the argument outside quotes only, so "/opt/my app/prog" in quotes stays one
        // piece. An unclosed quote runs to the end of the text, and an empty pair of quotes yields
        // an empty argument.
        while (i < n && (fQuoted || (s.at(i) != QLatin1Char(' ') && s.at(i) != QLatin1Char('\t')))) {
            const QChar c = s.at(i);
            if (!fFirst && c == QLatin1Char('\\')) {
                qsizetype k = 0;
                while (i < n && s.at(i) == QLatin1Char('\\')) {
                    ++k;
                    ++i;
                }
                if (i < n && s.at(i) == QLatin1Char('"')) {
                    // Each pair of backslashes before a quote gives one. Three and a quote give
                    // one backslash and a literal quote; with two, the quote is left for the next
                    // pass, where it toggles fQuoted.
                    tok += QString(k / 2, QLatin1Char('\\'));
                    if (k % 2) {
                        tok += QLatin1Char('"');
                        ++i;
                    }
                } else {
                    tok += QString(k, QLatin1Char('\\'));
                }
            } else if (c == QLatin1Char('"')) {
                fQuoted = !fQuoted;
                ++i;
            } else {
                tok += c;
                ++i;
            }
        }
        out.append(tok);
        fFirst = false;
    }
    return out;
}

} // namespace

QString XdgAutoStartDir()
{
    QString sBase = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored, as it would depend on the current folder.
    if (sBase.isEmpty() || !QDir::isAbsolutePath(sBase))
        sBase = QDir::homePath() + QStringLiteral("/.config");
    return sBase + QStringLiteral("/autostart");
}

QString XdgAutoStartFile(const QString& sName)
{
    return XdgAutoStartDir() + QLatin1Char('/') + sName + QStringLiteral(".desktop");
}

QString XdgQuoteExec(const QStringList& args)
{
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList parts;
    for (const QString& a : args) {
        // An empty argument must be quoted or it would vanish from the line.
        bool fQuote = a.isEmpty();
        for (QChar c : a)
            if (kReserved.contains(c))
                fQuote = true;
        QString q;
        for (QChar c : a) {
            // Inside quotes these four need a backslash, which the final replace then doubles: a$b
            // ends up as "a\\$b", and a single backslash becomes four.
            if (fQuote &&
                (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
                q += QLatin1Char('\\');
            q += c;
            if (c == QLatin1Char('%'))
                q += QLatin1Char('%'); // field codes: a literal percent is doubled
        }
        parts.append(fQuote ? QLatin1Char('"') + q + QLatin1Char('"') : q);
    }
    // The key-file format escapes backslashes once more.
    return parts.join(QLatin1Char(' ')).replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

bool XdgWriteAutoStart(const QString& sName, const QString& sCommandLine)
{
    if (!IsValidEntryName(sName))
        return false;
    const QStringList args = SplitWindowsCmdLine(sCommandLine);
    if (args.isEmpty())
        return false;
    if (!QDir().mkpath(XdgAutoStartDir()))
        return false;
    QString sNameLine = sName;
    // A line break would end the Name line and let the rest be read as another key.
    sNameLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QString sExec = XdgQuoteExec(args);
    // Must follow XdgQuoteExec, which doubles backslashes and would spoil these escapes.
    sExec.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    const QString sText = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + sNameLine +
                          QStringLiteral("\nExec=") + sExec +
                          QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // QSaveFile writes to a temporary file and replaces the entry in commit(), so a failed write
    // leaves an earlier entry intact.
    QSaveFile f(XdgAutoStartFile(sName));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = sText.toUtf8();
    if (f.write(data) != data.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

bool XdgRemoveAutoStart(const QString& sName)
{
    if (!IsValidEntryName(sName))
        return false;
    const QString sFile = XdgAutoStartFile(sName);
    if (!QFile::exists(sFile))
        return true;
    return QFile::remove(sFile);
}

bool XdgAutoStartExists(const QString& sName)
{
    return IsValidEntryName(sName) && QFile::exists(XdgAutoStartFile(sName));
}
