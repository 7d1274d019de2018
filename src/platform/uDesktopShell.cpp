/*
 * Starts programs detached from this process, with changed rights where asked, and hands files to
 * the desktop. Program names first go through ResolveProgram, which settles ENOENT and EACCES
 * before anything runs, and then to StartResolved, where the detached start happens. A change of
 * rights wraps the target: pkexec or setpriv becomes the program and the target's full path one of
 * its arguments. AErrno is written only on failure, so its value means nothing after a success.
 */
#include "platform/uDesktopShell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <pwd.h>
#include <unistd.h>

namespace {

// Returns false in every case, so that a caller can record the error and leave in one statement.
bool Fail(int nErr, int* AErrno)
{
    if (AErrno != nullptr)
        *AErrno = nErr;
    return false;
}

// The program's full path: a name without "/" is looked up along PATH.
bool ResolveProgram(const QString& AProgram, QString& APath, int& AErr)
{
    if (AProgram.isEmpty()) {
        AErr = ENOENT;
        return false;
    }
    QString sPath = AProgram;
    // A name with a "/" in it, even a relative one, skips the PATH search and is taken relative to
    // this process's current folder.
    if (!AProgram.contains(QLatin1Char('/'))) {
        sPath = QStandardPaths::findExecutable(AProgram);
        if (sPath.isEmpty()) {
            AErr = ENOENT;
            return false;
        }
    }
    const QFileInfo fi(sPath);
    if (!fi.exists()) {
        AErr = ENOENT;
        return false;
    }
    // Folders usually carry the execute bit too, so that test alone would let them through.
    if (fi.isDir() || !fi.isExecutable()) {
        AErr = EACCES;
        return false;
    }
    // Made absolute because the program may be started in another folder, where a relative path
    // would name something else.
    APath = fi.absoluteFilePath();
    return true;
}

bool StartResolved(const QString& APath, const QStringList& AArgs, const QString& AFolder,
                   const QProcessEnvironment* AEnv, int64_t* APid, int* AErrno)
{
    // Checked ahead of the start so that a missing folder is reported as ENOENT and not as the
    // general ECHILD.
    if (!AFolder.isEmpty() && !QFileInfo(AFolder).isDir())
        return Fail(ENOENT, AErrno);
    QProcess proc;
    proc.setProgram(APath);
    proc.setArguments(AArgs);
    proc.setWorkingDirectory(AFolder);
    if (AEnv != nullptr)
        proc.setProcessEnvironment(*AEnv);
    qint64 nPid = 0;
    if (!proc.startDetached(&nPid))
        return Fail(ECHILD, AErrno);
    if (APid != nullptr)
        *APid = nPid;
    return true;
}

} // namespace

bool DesktopStartProcess(const QString& AProgram, const QStringList& AArgs, const QString& AFolder, int64_t* APid,
                         int* AErrno)
{
    // Cleared before the first check, so each failure below leaves 0 behind.
    if (APid != nullptr)
        *APid = 0;
    QString sPath;
    int nErr = 0;
    if (!ResolveProgram(AProgram, sPath, nErr))
        return Fail(nErr, AErrno);
    return StartResolved(sPath, AArgs, AFolder, nullptr, APid, AErrno);
}

bool DesktopOpen(const QString& ATarget, int64_t* APid, int* AErrno)
{
    if (ATarget.isEmpty())
        return Fail(ENOENT, AErrno);
    return DesktopStartProcess(QStringLiteral("xdg-open"), {ATarget}, QString(), APid, AErrno);
}

// Asks the file manager's D-Bus service first and judges the result by the exit code of dbus-send,
// which is why that helper runs as a waited-for child and not detached. If it is missing, fails or
// takes too long, the folder is opened through xdg-open instead.
bool DesktopShowItem(const QString& APath, int* AErrno)
{
    const QFileInfo fi(APath);
    if (APath.isEmpty() || !fi.exists())
        return Fail(ENOENT, AErrno);
    const QString sItem = fi.absoluteFilePath();

    QString sDbusSend;
    int nErr = 0;
    if (ResolveProgram(QStringLiteral("dbus-send"), sDbusSend, nErr)) {
        // dbus-send separates array elements by commas, so a comma in the name must stay encoded.
        QString sUrl = QString::fromUtf8(QUrl::fromLocalFile(sItem).toEncoded());
        sUrl.replace(QLatin1Char(','), QLatin1String("%2C"));
        QProcess proc;
        proc.start(sDbusSend,
                   {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--reply-timeout=3000"), QStringLiteral("--dest=org.freedesktop.FileManager1"),
                    QStringLiteral("--type=method_call"), QStringLiteral("/org/freedesktop/FileManager1"),
                    QStringLiteral("org.freedesktop.FileManager1.ShowItems"), QStringLiteral("array:string:") + sUrl,
                    QStringLiteral("string:")});
        // The limit is longer than the 3000 ms reply time-out given to dbus-send, so the helper
        // normally gives up first and reports through its exit code. The 5000 ms only catch a
        // helper that hangs.
        if (proc.waitForFinished(5000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0)
            return true;
        // Ends the helper and collects it before proc goes out of scope, which adds at most
        // another second.
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(1000);
        }
    }
    // A folder is opened itself, a file through the folder holding it: "/a/b.txt" opens "/a".
    return DesktopOpen(fi.isDir() ? sItem : fi.absolutePath(), nullptr, AErrno);
}

// The effective user id is tested, since that one decides the process's rights.
bool DesktopIsElevated()
{
    return geteuid() == 0;
}

// An unset, malformed or negative value fails the test and the next variable is tried: without
// PKEXEC_UID, a SUDO_UID of "1000" gives 1000.
int64_t DesktopElevatingUid()
{
    for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
        bool ok = false;
        const qint64 n = qEnvironmentVariable(name).toLongLong(&ok);
        if (ok && n >= 0)
            return n;
    }
    return -1;
}

// The target is resolved before pkexec, so a missing program is reported without the user being
// asked to authenticate first.
bool DesktopStartElevated(const QString& AProgram, const QStringList& AArgs, const QString& AFolder, int64_t* APid,
                          int* AErrno)
{
    if (DesktopIsElevated())
        return DesktopStartProcess(AProgram, AArgs, AFolder, APid, AErrno);
    if (APid != nullptr)
        *APid = 0;
    QString sPath, sPkexec;
    int nErr = 0;
    if (!ResolveProgram(AProgram, sPath, nErr) || !ResolveProgram(QStringLiteral("pkexec"), sPkexec, nErr))
        return Fail(nErr, AErrno);
    return StartResolved(sPkexec, QStringList{sPath} + AArgs, AFolder, nullptr, APid, AErrno);
}

bool DesktopStartUnelevated(const QString& AProgram, const QStringList& AArgs, const QString& AFolder, int64_t* APid,
                            int* AErrno)
{
    const int64_t nUid = DesktopElevatingUid();
    // A user id of 0 also takes the direct way: root started this process, so there are no lesser
    // rights to return to.
    if (!DesktopIsElevated() || nUid <= 0)
        return DesktopStartProcess(AProgram, AArgs, AFolder, APid, AErrno);
    if (APid != nullptr)
        *APid = 0;
    QString sPath, sSetpriv;
    int nErr = 0;
    if (!ResolveProgram(AProgram, sPath, nErr) || !ResolveProgram(QStringLiteral("setpriv"), sSetpriv, nErr))
        return Fail(nErr, AErrno);

    // A copy of this process's environment, changed for the child only. HOME, USER and LOGNAME are
    // replaced below so that the program finds the user's own files and not root's.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList args{QStringLiteral("--reuid=%1").arg(nUid)};
    const passwd* pw = getpwuid(uid_t(nUid));
    // --init-groups takes the supplementary groups from the user database and so needs an entry
    // there. Without one, --clear-groups drops the groups inherited from root, and the group id
    // comes from SUDO_GID or else repeats the user id.
    if (pw != nullptr) {
        args << QStringLiteral("--regid=%1").arg(pw->pw_gid) << QStringLiteral("--init-groups");
        env.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(pw->pw_dir));
        env.insert(QStringLiteral("USER"), QString::fromLocal8Bit(pw->pw_name));
        env.insert(QStringLiteral("LOGNAME"), QString::fromLocal8Bit(pw->pw_name));
    } else {
        bool ok = false;
        const qint64 nGid = qEnvironmentVariable("SUDO_GID").toLongLong(&ok);
        args << QStringLiteral("--regid=%1").arg(ok ? nGid : nUid) << QStringLiteral("--clear-groups");
    }
    // The "--" ends setpriv's own options, so the target's arguments are not read as such. For
    // user 1000 the result is: setpriv --reuid=1000 --regid=1000 --init-groups -- /usr/bin/app,
    // then AArgs.
    args << QStringLiteral("--") << sPath;
    return StartResolved(sSetpriv, args + AArgs, AFolder, &env, APid, AErrno);
}
