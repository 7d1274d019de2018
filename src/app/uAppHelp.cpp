/*
 * Picks the help file that suits a language and opens it at a topic in the desktop's viewer.
 * ChooseHelpFile only returns a path; ShowHelp uses the one last stored with SetAppHelpFile, so a
 * caller has to store the choice before help can open. While nothing is stored, ShowHelp names the
 * folder that was searched and gives up.
 */
#include "app/uAppHelp.h"

#include "app/uApp.h"
#include "app/uAppLanguages.h"
#include "app/uAppMsgBox.h"
#include "app/uLocaleIds.h"
#include "platform/uDesktopShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_sHelpFile;

QString HelpDir()
{
    return TApp::ExeDir() + QStringLiteral("/Help");
}

QString HelpFileOf(const QString& AAbbrev)
{
    return FindFileNoCase(HelpDir(),
                          QStringLiteral("%1_%2.chm").arg(QFileInfo(TApp::ExeFileName()).completeBaseName(), AAbbrev));
}

} // namespace

QString ChooseHelpFile(uint32_t ALanguage)
{
    const uint32_t nLCID = ALanguage != 0 ? ALanguage : GetSystemDefaultLCID();
    const QString sAbbrev = LocaleAbbrevLangName(nLCID);
    QString sFile;
    // A locale without an abbreviation skips the language's own names and goes straight to the ENU
    // file.
    if (!sAbbrev.isEmpty()) {
        sFile = HelpFileOf(sAbbrev);
        if (sFile.isEmpty())
            sFile = HelpFileOf(sAbbrev.left(2));
        if (sFile.isEmpty()) {
            const QString sTwo = sAbbrev.left(2);
            const QFileInfoList aFiles =
                QDir(HelpDir()).entryInfoList({QStringLiteral("*.chm")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
            for (const QFileInfo& fi : aFiles) {
                const QString sName = fi.fileName();
                const qsizetype nUnderscore = sName.lastIndexOf(QLatin1Char('_'));
                // Only the two characters after the last "_" count: for "RU", a file
                // "My_Guide_rus.chm" matches. The listing is unsorted, so the first match found is
                // used.
                if (nUnderscore >= 0 && sName.mid(nUnderscore + 1, 2).compare(sTwo, Qt::CaseInsensitive) == 0) {
                    sFile = fi.filePath();
                    break;
                }
            }
        }
    }
    if (sFile.isEmpty())
        sFile = HelpFileOf(QStringLiteral("ENU"));
    return sFile;
}

void SetAppHelpFile(const QString& AFileName)
{
    g_sHelpFile = AFileName;
}

QString AppHelpFile()
{
    return g_sHelpFile;
}

bool ShowHelp(int AContext)
{
    if (g_sHelpFile.isEmpty()) {
        AppMsgBox(QCoreApplication::translate("TApp", "No help file is installed (looked for in \"%1\").")
                      .arg(QDir::toNativeSeparators(HelpDir())),
                  TMsgBoxIcon::Information, TMsgBoxButtons::Ok);
        return false;
    }
    QStringList aArgs;
    // Context 0 passes no option, which leaves the viewer at its start page; the file name comes
    // last.
    if (AContext != 0)
        aArgs << QStringLiteral("--contextid=%1").arg(AContext);
    aArgs << g_sHelpFile;
    if (DesktopStartProcess(QStringLiteral("xchm"), aArgs, QString()))
        return true;
    AppMsgBox(QCoreApplication::translate("TApp", "Unable to run the help file."), TMsgBoxIcon::Error,
              TMsgBoxButtons::Ok);
    return false;
}
