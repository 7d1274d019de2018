// The program block with a fake main window, for the tests of start-up, the hand-over between
// instances and crash reports. It runs as the real program does and writes what happens to the file
// named by BRELV_FAKE_RECORD, one line per event:
//   started <pid>               the main window exists
//   show                        a later start asked it to show itself
//   cmdline <text>              a later start handed over its arguments
//   ctrs <ids> p <port>         what the handed-over text parsed into
//   crashbox fatal=<0|1> <first line of the report>
//   sendform debuglog=<0|1> name=<remembered name>
// BRELV_FAKE_CRASH makes the main window's creation fail: "segv" (a fatal signal), "terminate"
// (std::terminate with an exception current) or "throw" (an exception escaping start-up);
// BRELV_FAKE_CRASH_DELAY_MS delays the fatal signal that long.
// BRELV_FAKE_CRASH_ANSWER ("send" or "close") answers the crash box; BRELV_FAKE_CONTACT ("name,mail")
// fills the send form. A handed-over "-fakequit" ends the program.

#include "app/uApp.h"
#include "app/uAppCmdLineInfo.h"
#include "app/uAppStartup.h"
#include "app/uCrashReport.h"

#include <QCoreApplication>
#include <QThread>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <csignal>
#include <stdexcept>

namespace {

void Record(const QString& ALine)
{
    QFile file(qEnvironmentVariable("BRELV_FAKE_RECORD"));
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((ALine + QLatin1Char('\n')).toUtf8());
}

// What an exception escaping a noexcept function comes to: std::terminate with the exception current.
[[noreturn]] void TerminateWithException()
{
    try {
        throw std::runtime_error("fake start-up failure");
    } catch (...) {
        std::terminate();
    }
}

class TFakeMainWindow : public QObject
{
public:
    TFakeMainWindow()
    {
        g_pApp->MainInit();
        const QString sCrash = qEnvironmentVariable("BRELV_FAKE_CRASH");
        if (sCrash == QLatin1String("segv")) {
            QThread::msleep(qEnvironmentVariableIntValue("BRELV_FAKE_CRASH_DELAY_MS"));
            std::raise(SIGSEGV);
        }
        if (sCrash == QLatin1String("terminate"))
            TerminateWithException();
        if (sCrash == QLatin1String("throw"))
            throw std::runtime_error("fake main window failure");
        m_pServer = StartInstanceServer([] { Record(QStringLiteral("show")); },
                                        [](const QString& AArgs) { return OnCmdLine(AArgs); });
        Record(QStringLiteral("started %1").arg(QCoreApplication::applicationPid()));
    }

private:
    static bool OnCmdLine(const QString& AArgs)
    {
        Record(QStringLiteral("cmdline ") + AArgs);
        TAppCmdLineInfo info;
        info.ParseCommandLine(AArgs);
        QStringList aIds;
        for (uint32_t n : info.m_aAutoCtrIds)
            aIds.append(QString::number(n));
        Record(QStringLiteral("ctrs %1 p %2").arg(aIds.join(','), info.m_sPort));
        if (AArgs.contains(QLatin1String("-fakequit")))
            QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        return true;
    }

    std::unique_ptr<TInstanceServer> m_pServer;
};

class TFakeCrashUi : public ICrashReportUi
{
public:
    TCrashBoxAnswer ShowCrashBox(const TCrashReport& AReport) override
    {
        Record(QStringLiteral("crashbox fatal=%1 %2")
                   .arg(AReport.m_fFatal ? 1 : 0)
                   .arg(AReport.m_sText.section('\n', 0, 0)));
        return qEnvironmentVariable("BRELV_FAKE_CRASH_ANSWER") == QLatin1String("send") ? TCrashBoxAnswer::cbaSend
                                                                                        : TCrashBoxAnswer::cbaClose;
    }
    bool ShowSendForm(TCrashSendForm& AForm) override
    {
        Record(QStringLiteral("sendform debuglog=%1 name=%2").arg(AForm.m_fDebugLogEnabled ? 1 : 0).arg(AForm.m_sName));
        const QStringList aContact = qEnvironmentVariable("BRELV_FAKE_CONTACT").split(QLatin1Char(','));
        if (aContact.size() == 2) {
            AForm.m_sName = aContact[0];
            AForm.m_sEMail = aContact[1];
        }
        return true;
    }
    void ShowSendFailed(const QString& AText) override { Record(QStringLiteral("sendfailed ") + AText); }
};

} // namespace

int main(int argc, char* argv[])
{
    TGuardedApplication<QGuiApplication> app(argc, argv);
    SetMainWindowFactory([] { return std::make_unique<TFakeMainWindow>(); });
    SetCrashReportUi(std::make_unique<TFakeCrashUi>());
    QStringList aArgs = QCoreApplication::arguments();
    aArgs.removeFirst();
    return RunProgram(aArgs);
}
