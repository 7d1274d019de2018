/*
 * Builds the texts of crash and freeze reports and takes them to the user or, without a crash UI,
 * to a file and the standard error. An escaped exception is handled at once: text, screenshot,
 * crash box, and then the answer decides whether the event loop goes on. A fatal crash cannot do
 * that much, so its handler is given a file path and a finished header in advance, and
 * OfferPendingCrashReport picks the file up at a later start. The path depends on g_pApp, so
 * UpdateCrashReportFolder has to run once the data folder is settled.
 */
#include "app/uCrashReport.h"

#include "app/uApp.h"
#include "app/uAppStartup.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFileUtils.h"
#include "foundation/uSafeWrite.h"
#include "platform/uCrashHandler.h"
#include "platform/uDesktopShell.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <cstdio>

namespace {

// Null until SetCrashReportUi installs one; code that shows something tests it first, and without
// it reports are kept in the file.
std::unique_ptr<ICrashReportUi> g_pUi;

QString TrCrash(const char* AText)
{
    return QCoreApplication::translate("TCrashReport", AText);
}

QString ReportDataDir()
{
    // The application's own folder comes first. If asking for it throws, control falls through to
    // the default folder, so that the report still has a place to go.
    if (g_pApp != nullptr) {
        try {
            return g_pApp->GetDataDir(true);
        } catch (const std::exception&) {
        }
    }
    // A temporary TApp supplies the default folder, which may not exist yet and is therefore
    // created here.
    TApp app;
    const QString s = app.GetDataDir(false);
    QDir().mkpath(s);
    return s;
}

// Home folders name the user: a report shows them as "~".
QString WithoutHome(QString AText)
{
    const QString sHome = QDir::homePath();
    // A home of "/" has size 1 and is skipped, since replacing it would turn every slash into "~".
    // With the home "/home/u", "/home/u/db" becomes "~/db".
    if (sHome.size() > 1)
        AText.replace(sHome, QStringLiteral("~"));
    return AText;
}

QString SaveScreenshot()
{
    // The cast gives null without an application object or in a program without a GUI, and Qt
    // allows pixmaps only on the GUI thread. In these cases the report goes without a picture.
    auto pGui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (pGui == nullptr || QThread::currentThread() != pGui->thread())
        return {};
    QScreen* pScreen = QGuiApplication::primaryScreen();
    if (pScreen == nullptr)
        return {};
    const QPixmap pixmap = pScreen->grabWindow(0);
    const QString sPath = CrashScreenshotPath();
    return !pixmap.isNull() && pixmap.save(sPath, "PNG") ? sPath : QString();
}

void WritePending(const QString& AText)
{
    // Whole or not at all: the next start, or anyone reading it now, never finds half a report.
    try {
        WriteFileSafely(PendingCrashReportPath(), AText.toUtf8(), false);
    } catch (...) {
        // A report that cannot be written is left out; what called for it goes on.
    }
}

void RunSendForm(const TCrashReport& AReport)
{
    // Callers have checked g_pUi. ShowSendForm puts the user's choices into this object and Send
    // reads them from it, so both calls need the same one.
    TCrashSendForm form(AReport);
    if (!g_pUi->ShowSendForm(form))
        return;
    QString sError;
    if (!form.Send(sError))
        g_pUi->ShowSendFailed(CrashText(TCrashText::ctSendFailed) + QStringLiteral("\n") + sError);
}

QString ReportHead(const QString& AMessage, bool AWithDate)
{
    // The message has to stay first: OfferPendingCrashReport recognises a freeze report by its
    // opening words.
    QString s = AMessage + QStringLiteral("\n\n");
    s += QStringLiteral("Program: %1 %2\n").arg(TApp::ExeTitle(), VersionToStr(GetAppVersion()));
    if (AWithDate)
        s += QStringLiteral("Date: %1\n").arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    s += QStringLiteral("System: %1, Qt %2\n").arg(QSysInfo::prettyProductName(), QString::fromLatin1(qVersion()));
    return s;
}

// Prepared at the start for the fatal-signal handler, which adds the time of the crash itself.
QString HandlerHeader()
{
    return WithoutHome(ReportHead(CrashText(TCrashText::ctException), false)).trimmed();
}

} // namespace

QString CrashText(TCrashText AText)
{
    // Indexed by the value of TCrashText, so the order and number of texts must follow the enum:
    // ctSend is 3 and picks "Send bug report...".
    static const char* const kTexts[kCrashTextCount] = {
        QT_TRANSLATE_NOOP("TCrashReport", "An error occurred in the application."),
        QT_TRANSLATE_NOOP("TCrashReport", "The application seems to be frozen."),
        QT_TRANSLATE_NOOP("TCrashReport", "The file \"%modname%\" seems to be corrupt!"),
        QT_TRANSLATE_NOOP("TCrashReport", "Send bug report..."),
        QT_TRANSLATE_NOOP("TCrashReport", "Show bug report"),
        QT_TRANSLATE_NOOP("TCrashReport", "Continue application"),
        QT_TRANSLATE_NOOP("TCrashReport", "Restart application"),
        QT_TRANSLATE_NOOP("TCrashReport", "Close application"),
        QT_TRANSLATE_NOOP("TCrashReport", "&OK"),
        QT_TRANSLATE_NOOP("TCrashReport", "Sending bug report..."),
        QT_TRANSLATE_NOOP("TCrashReport", "Preparing attachments..."),
        QT_TRANSLATE_NOOP("TCrashReport", "Connecting to server..."),
        QT_TRANSLATE_NOOP("TCrashReport", "Sending mail..."),
        QT_TRANSLATE_NOOP("TCrashReport", "Sending attachments..."),
        QT_TRANSLATE_NOOP("TCrashReport", "Finalizing..."),
        QT_TRANSLATE_NOOP("TCrashReport", "Sorry, sending the bug report didn't work."),
    };
    return TrCrash(kTexts[static_cast<int>(AText)]);
}

QString BugReportSubject()
{
    return QStringLiteral("Brelvane bug report");
}

void SetCrashReportUi(std::unique_ptr<ICrashReportUi> AUi)
{
    g_pUi = std::move(AUi);
}

QString PendingCrashReportPath()
{
    return ReportDataDir() + QLatin1Char('/') + TApp::ExeTitle() + QStringLiteral("_crash.txt");
}

QString CrashScreenshotPath()
{
    const QString sDir = g_pApp != nullptr ? ReportDataDir() : QDir::tempPath();
    return sDir + QStringLiteral("/Brelvapp.png");
}

QString BuildCrashReportText(const QString& AMessage, const QString& AReason, const QString& ADetails)
{
    QString s = ReportHead(AMessage, true);
    if (!AReason.isEmpty())
        s += QStringLiteral("Reason: %1\n").arg(AReason);
    if (!ADetails.isEmpty())
        s += QStringLiteral("\n") + ADetails + QStringLiteral("\n");
    // Done last, so that home paths inside the reason and the stack trace are shortened too.
    return WithoutHome(s);
}

QString BuildFreezeReportText(const QDateTime& ASeen, const QDateTime& ASilentSince, const QString& APlace)
{
    QString sDetails = QStringLiteral("Seen frozen: %1\nNo answer since: %2")
                           .arg(ASeen.toString(Qt::ISODate), ASilentSince.toString(Qt::ISODate));
    if (!APlace.isEmpty())
        sDetails += QStringLiteral("\nMain thread waits in: %1").arg(APlace);
    // The head is built without its date, because ReportHead would put in the current time where
    // ASeen is wanted.
    QString s = WithoutHome(ReportHead(CrashText(TCrashText::ctFrozen), false));
    s += QStringLiteral("Date: %1\nReason: frozen\n\n%2\n").arg(ASeen.toString(Qt::ISODate), WithoutHome(sDetails));
    return s;
}

void InstallCrashHandlers()
{
    CrashHandler::Install(PendingCrashReportPath(), HandlerHeader());
}

void UpdateCrashReportFolder()
{
    // Without installed handlers there is nothing to redirect; InstallCrashHandlers works out the
    // path itself when it runs.
    if (CrashHandler::IsInstalled())
        CrashHandler::SetReportFile(PendingCrashReportPath(), HandlerHeader());
}

void UninstallCrashHandlers()
{
    CrashHandler::Uninstall();
}

void ReportUnhandledException(const std::exception& AException)
{
    ReportUnhandledException(QString::fromLocal8Bit(AException.what()));
}

void ReportUnhandledException(const QString& AText)
{
    TCrashReport rReport;
    rReport.m_sText = BuildCrashReportText(CrashText(TCrashText::ctException), QStringLiteral("unhandled exception"),
                                           QStringLiteral("Exception: ") + AText);
    // Taken before the crash box opens, so that the box does not cover what the user saw.
    rReport.m_sScreenshotFile = SaveScreenshot();
    if (!g_pUi) {
        // Without a UI nobody can choose, so the report is stored for a later start and the
        // program goes on as if Continue had been answered.
        WritePending(rReport.m_sText);
        std::fprintf(stderr, "%s\n", qPrintable(rReport.m_sText));
        return;
    }
    TCrashBoxAnswer nAnswer = g_pUi->ShowCrashBox(rReport);
    if (nAnswer == TCrashBoxAnswer::cbaSend) {
        // Sending does not end the program: whether the form was sent, cancelled or failed, the
        // answer then counts as Continue.
        RunSendForm(rReport);
        nAnswer = TCrashBoxAnswer::cbaContinue;
    }
    if (nAnswer == TCrashBoxAnswer::cbaRestart)
        SetRestartFlag(true);
    // Restart and Close both end the event loop with code 1; only the flag set above tells them
    // apart.
    if (nAnswer != TCrashBoxAnswer::cbaContinue)
        QCoreApplication::exit(1);
}

void ReportThreadException(const std::exception& AException)
{
    // The text is copied out now because the exception object may be gone by the time the queued
    // call runs.
    const QString sText = QString::fromLocal8Bit(AException.what());
    QCoreApplication* pApp = QCoreApplication::instance();
    if (pApp == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(sText));
        return;
    }
    // Queued, so the crash box opens from the event loop of the thread that owns the application
    // object, and the calling thread does not wait for the answer.
    QMetaObject::invokeMethod(
        pApp, [sText] { ReportUnhandledException(sText); }, Qt::QueuedConnection);
}

void OfferPendingCrashReport()
{
    const QString sPath = PendingCrashReportPath();
    QFile file(sPath);
    if (!file.exists())
        return;
    // The file is left in place here, so a later start with a UI can still offer it.
    if (!g_pUi) {
        std::fprintf(stderr, "%s\n", qPrintable(TrCrash("A crash report of an earlier run is kept in %1.").arg(sPath)));
        return;
    }
    TCrashReport rReport;
    rReport.m_fFatal = true;
    // The handler wrote its part of the file after the header had been prepared, so the whole text
    // goes through WithoutHome again.
    if (file.open(QIODevice::ReadOnly))
        rReport.m_sText = WithoutHome(QString::fromUtf8(file.readAll()));
    file.close();
    rReport.m_fFrozen = rReport.m_sText.startsWith(CrashText(TCrashText::ctFrozen));
    // Removed before the box is shown: a report written while the box is open goes to the same
    // path and must not be deleted with the old one.
    QFile::remove(sPath);
    if (g_pUi->ShowCrashBox(rReport) == TCrashBoxAnswer::cbaSend)
        RunSendForm(rReport);
}
