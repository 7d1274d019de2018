#pragma once

// Crash reports: what the program does when an exception escapes start-up, the event loop or a
// worker, when the process dies of a fatal signal or std::terminate (platform/uCrashHandler.h writes
// the report then, and the next start offers it), and when the main thread seems frozen. A report
// carries the program's texts and version, the reason and a stack trace, never the user's name. The
// user may send it: the send form attaches the debug log, the settings (without the e-mail password
// and the bot token) and the database in "AppFiles.zip" and hands everything to the desktop's mail
// program (xdg-email) with the subject "Brelvane bug report". Main thread unless noted.

#include <QEvent>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class QDateTime;

// The crash box's texts in their fixed order: the messages for an exception, a frozen application
// and a corrupt module, the buttons (send, show, continue, restart, close, OK), then the sending
// box's title, progress messages and failure message.
enum class TCrashText : uint8_t
{
    ctException,
    ctFrozen,
    ctCorrupt,
    ctSend,
    ctShow,
    ctContinue,
    ctRestart,
    ctClose,
    ctOk,
    ctSending,
    ctPreparing,
    ctConnecting,
    ctSendingMail,
    ctSendingAttachments,
    ctFinalizing,
    ctSendFailed,
};
constexpr int kCrashTextCount = 16;
QString CrashText(TCrashText AText);
QString BugReportSubject(); // "Brelvane bug report", not translated

struct TCrashReport
{
    bool m_fFatal = false;     // the process died: offered at the next start
    bool m_fFrozen = false;    // the main thread did not answer
    QString m_sText;           // the whole report
    QString m_sScreenshotFile; // "Brelvapp.png" when one was taken; empty otherwise
};

// What the user does in the crash box.
enum class TCrashBoxAnswer : uint8_t
{
    cbaSend,
    cbaContinue,
    cbaRestart,
    cbaClose
};

class TCrashSendForm;

// The crash box and the send form, thin widgets installed by the GUI.
class ICrashReportUi
{
public:
    virtual ~ICrashReportUi() = default;
    virtual TCrashBoxAnswer ShowCrashBox(const TCrashReport& AReport) = 0;
    // Shows the send form filled from AForm; true when the user sends (AForm then holds the choices).
    virtual bool ShowSendForm(TCrashSendForm& AForm) = 0;
    // Tells the user that sending failed.
    virtual void ShowSendFailed(const QString& AText) = 0;
};
void SetCrashReportUi(std::unique_ptr<ICrashReportUi> AUi);

// The report file a fatal crash leaves, in the per-user data folder (the default one until the
// application object knows its folder).
QString PendingCrashReportPath();
// "Brelvapp.png" in the per-user data folder, in the temporary folder without an application object.
QString CrashScreenshotPath();

// Start-up step 1 and the exit procedure: the fatal handlers, the event-loop guard and the watchdog.
void InstallCrashHandlers();
void UninstallCrashHandlers();
// Moves the pending report into the data folder once the settings have chosen it.
void UpdateCrashReportFolder();

// The text of a report: the message, program and system, the reason and the stack trace.
QString BuildCrashReportText(const QString& AMessage, const QString& AReason, const QString& ADetails);
// The report of a main thread that stopped answering, dated ASeen (when the watchdog saw it): since
// when it has not answered, and where it waits (APlace, empty when unknown). Any thread.
QString BuildFreezeReportText(const QDateTime& ASeen, const QDateTime& ASilentSince, const QString& APlace);

// An exception that escaped: builds the report, takes the screenshot and shows the crash box
// (without a crash UI the report is kept for the next start and written to the standard error).
// Continue returns; Restart sets the restart flag and ends the event loop; Close ends it.
void ReportUnhandledException(const std::exception& AException);
void ReportUnhandledException(const QString& AText);
// From any thread: the exception is reported on the main thread; the calling thread goes on.
void ReportThreadException(const std::exception& AException);
// At start-up: offers the report a fatal crash left, then removes it.
void OfferPendingCrashReport();

// The send form's logic: the attachments offered and chosen, the remembered contact data.
class TCrashSendForm
{
public:
    explicit TCrashSendForm(TCrashReport AReport);

    const TCrashReport& Report() const { return m_rReport; }
    // Runs the send: builds the archive, remembers the contact data and starts the mail program.
    // False with VError on failure.
    bool Send(QString& VError);
    // Builds "AppFiles.zip" in AFolder from the ticked files that exist; the path, or empty with
    // VError when the archive cannot be written.
    QString BuildAttachments(const QString& AFolder, QString& VError) const;
    // Opens the screenshot with the desktop's PNG viewer.
    bool OpenScreenshot() const;

    QString m_sName;
    QString m_sEMail;
    bool m_fDebugLog = false;
    bool m_fDebugLogEnabled = false; // the log is on and its file exists
    bool m_fAppSettings = true;
    bool m_fDb = true;

    // The remembered contact data ("RememberName", "RememberEmail") in the data folder.
    static QString ContactFileName();

private:
    void SaveContact() const;
    TCrashReport m_rReport;
};

// Watches the main thread: when it has not run its event loop for AThresholdMs, writes a "frozen"
// report (made then: when it was seen, and where the main thread waits) where a fatal one would go (so that killing the frozen program leaves it for the next
// start) and removes it again once the main thread answers.
class TFreezeWatchdog
{
public:
    explicit TFreezeWatchdog(uint32_t AThresholdMs = 60000);
    ~TFreezeWatchdog();
    TFreezeWatchdog(const TFreezeWatchdog&) = delete;
    TFreezeWatchdog& operator=(const TFreezeWatchdog&) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_pImpl;
};

// Guards Qt's event delivery: an exception escaping an event handler is reported instead of ending
// the process. Use it as the program's application class: TGuardedApplication<QApplication>.
template <class TBase> class TGuardedApplication : public TBase
{
public:
    using TBase::TBase;
    bool notify(QObject* AReceiver, QEvent* AEvent) override
    {
        try {
            return TBase::notify(AReceiver, AEvent);
        } catch (const std::exception& e) {
            ReportUnhandledException(e);
        } catch (...) {
            ReportUnhandledException(QStringLiteral("unknown exception"));
        }
        return false;
    }
};
