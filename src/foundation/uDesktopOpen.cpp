/*
 * Opens files, folders or addresses with the desktop's own programs and reports failures as text.
 * Requests end in StartWatched, which runs a helper program without waiting and passes its outcome
 * to a callback. ShowInFileManager first asks the file manager over D-Bus to show the item and
 * falls back to opening its folder through OpenWithDesktop. Failure texts go to one replaceable
 * handler, or to the Qt warning log when none is set. Outcomes arrive as QProcess signals, so the
 * calling thread needs a running event loop.
 */
#include "uDesktopOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <utility>

namespace {

// Returned by reference so that the setter replaces the very object that Report calls.
TDesktopOpenFailedHandler& Handler()
{
    static TDesktopOpenFailedHandler s_fnHandler;
    return s_fnHandler;
}

void Report(const QString& AText)
{
    if (Handler())
        Handler()(AText);
    else
        qWarning("%s", qUtf8Printable(AText));
}

QString Tr(const char* AText)
{
    return QCoreApplication::translate("TDesktopOpen", AText);
}

// The openers still running. The program may end while one runs on: its object is then neither
// deleted (which would kill it) nor lost, since the list is never destroyed.
QSet<QProcess*>& RunningOpeners()
{
    static auto* s_pRunning = new QSet<QProcess*>;
    return *s_pRunning;
}

// Starts AProgram with AArgs, not a child of anything: the program may end while the started one
// runs on. AOnEnd receives whether it ran and ended with status 0, and otherwise why not.
void StartWatched(const QString& AProgram, const QStringList& AArgs,
                  const std::function<void(bool AOk, const QString& AWhy)>& AOnEnd)
{
    const QString sPath = QStandardPaths::findExecutable(AProgram);
    if (sPath.isEmpty()) {
        // Here the callback runs before StartWatched returns, so callers must not count on it
        // coming later.
        AOnEnd(false, Tr("the program %1 is missing.").arg(AProgram));
        return;
    }
    auto* pProc = new QProcess;
    RunningOpeners().insert(pProc);
    // Sent to the null device rather than to pipes, which would break under the opener if this
    // program ended first.
    pProc->setStandardOutputFile(QProcess::nullDevice());
    pProc->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(pProc, &QProcess::finished, pProc,
                     [pProc, AProgram, AOnEnd](int ACode, QProcess::ExitStatus AStatus) {
                         RunningOpeners().remove(pProc);
                         // Deleted later because the object is still emitting the signal being
                         // handled.
                         pProc->deleteLater();
                         if (AStatus != QProcess::NormalExit)
                             AOnEnd(false, Tr("%1 stopped abnormally.").arg(AProgram));
                         else if (ACode != 0)
                             AOnEnd(false, Tr("%1 ended with %2.").arg(AProgram).arg(ACode));
                         else
                             AOnEnd(true, QString());
                     });
    QObject::connect(pProc, &QProcess::errorOccurred, pProc, [pProc, AProgram, AOnEnd](QProcess::ProcessError AError) {
        // Only a failed start has no finished signal after it. A crash brings both signals, and
        // reporting it here too would call AOnEnd twice.
        if (AError != QProcess::FailedToStart)
            return;
        RunningOpeners().remove(pProc);
        pProc->deleteLater();
        AOnEnd(false, Tr("%1 could not be started: %2").arg(AProgram, pProc->errorString()));
    });
    // Started after both connections are made, so that no outcome is missed. The arguments go as a
    // list without a shell, so blanks and quotes in a name need no escaping.
    pProc->start(sPath, AArgs);
}

} // namespace

TDesktopOpenFailedHandler SetDesktopOpenFailedHandler(TDesktopOpenFailedHandler AHandler)
{
    // The previous handler is handed back, so a caller can put it back afterwards.
    return std::exchange(Handler(), std::move(AHandler));
}

void OpenWithDesktop(const QString& ATarget, const QString& AFailure, const std::function<void()>& AOnFailed)
{
    const QString sFailure =
        AFailure.isEmpty() ? Tr("Cannot open \"%1\".").arg(QDir::toNativeSeparators(ATarget)) : AFailure;
    // Captures copies, since it may run long after OpenWithDesktop has returned and its parameters
    // are gone. The caller's callback comes before the report.
    const auto fail = [sFailure, AOnFailed](const QString& AWhy) {
        if (AOnFailed)
            AOnFailed();
        Report(sFailure + QLatin1Char(' ') + AWhy);
    };
    if (ATarget.isEmpty()) {
        fail(Tr("Nothing is named."));
        return;
    }
    StartWatched(QStringLiteral("xdg-open"), {ATarget}, [fail](bool AOk, const QString& AWhy) {
        if (!AOk)
            fail(AWhy);
    });
}

void ShowInFileManager(const QString& APath)
{
    const QFileInfo fi(APath);
    if (APath.isEmpty() || !fi.exists()) {
        Report(Tr("Cannot show \"%1\": it does not exist.").arg(QDir::toNativeSeparators(APath)));
        return;
    }
    const QString sItem = fi.absoluteFilePath();
    // The folder for the fallback: a directory stands for itself, while for /data/a.txt it is
    // /data.
    const QString sFolder = fi.isDir() ? sItem : fi.absolutePath();
    const QString sFailure = Tr("Cannot show \"%1\".").arg(QDir::toNativeSeparators(sItem));
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()) {
        // sFailure is passed along so that a failure names the item asked for, not the folder
        // opened in its place.
        OpenWithDesktop(sFolder, sFailure);
        return;
    }
    // dbus-send separates array elements by commas, so a comma in the name must stay encoded.
    QString sUrl = QString::fromUtf8(QUrl::fromLocalFile(sItem).toEncoded());
    // The URL encoding leaves commas alone: "a,b.txt" would otherwise arrive as two elements, the
    // second being "b.txt".
    sUrl.replace(QLatin1Char(','), QLatin1String("%2C"));
    // With --print-reply dbus-send waits for the answer, here up to three seconds, so that an
    // error shows in its exit status and the fallback can start.
    StartWatched(QStringLiteral("dbus-send"),
                 {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=3000"),
                  QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
                  QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                  QStringLiteral("array:string:") + sUrl, QStringLiteral("string:")},
                 [sFolder, sFailure](bool AOk, const QString&) {
                     // No file manager service: the folder is opened instead.
                     if (!AOk)
                         OpenWithDesktop(sFolder, sFailure);
                 });
}
