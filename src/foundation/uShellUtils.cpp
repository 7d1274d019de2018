/*
 * Opens files, folders and URLs through the desktop and starts programs, detached or as child
 * processes. The open, run-as and unelevated calls first sort their target into a kind with
 * ResolveTarget, and that kind picks the platform call; the process-creating calls skip this step
 * and take the name as a program. Where a call exists for both parameter text and a ready argument
 * list, the text form splits its text and hands over to the list form. Failures travel as errno
 * values, which the void functions turn into an EOSError through RaiseOSError.
 */
#include "foundation/uShellUtils.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uStrUtils.h"
#include "platform/uChildProcess.h"
#include "platform/uDesktopShell.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace {

enum class TTargetKind
{
    Missing,
    Url,
    Folder,
    Document,
    Program
};

struct TShellTarget
{
    TTargetKind kind = TTargetKind::Missing;
    QString sPath; // absolute path, the URL, or a program name to look up along PATH
};

bool IsUrl(const QString& s)
{
    // At least two characters must stand before the colon: "mailto:x" matches, "C:x" does not.
    // ResolveTarget asks this before it looks at the disk, so a relative file name such as "ab:c"
    // counts as a URL.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return re.match(s).hasMatch();
}

TShellTarget ResolveTarget(const QString& AFile, const QString& ADirectory)
{
    if (AFile.isEmpty())
        return {};
    if (IsUrl(AFile))
        return {TTargetKind::Url, AFile};
    QString sPath = AFile;
    // A relative name is tried in ADirectory first; if nothing is there it stays as given, and
    // QFileInfo resolves it against the current directory.
    if (!AFile.startsWith(QLatin1Char('/')) && !ADirectory.isEmpty()) {
        const QString sInDir = CombinePath(AFile, ADirectory);
        if (QFileInfo::exists(sInDir))
            sPath = sInDir;
    }
    const QFileInfo fi(sPath);
    if (fi.exists()) {
        if (fi.isDir())
            return {TTargetKind::Folder, fi.absoluteFilePath()};
        return {fi.isExecutable() ? TTargetKind::Program : TTargetKind::Document, fi.absoluteFilePath()};
    }
    // A bare name that matches no existing file is left for the start call to look up, so a
    // misspelt one fails there and not here. A name with a "/" ends as Missing.
    if (!AFile.contains(QLatin1Char('/')))
        return {TTargetKind::Program, AFile};
    return {};
}

bool SetErr(int nErr, int* AErrno)
{
    if (AErrno != nullptr)
        *AErrno = nErr;
    return false;
}

} // namespace

QStringList SplitShellParameters(const QString& AParameters)
{
    // The dummy first token takes the program-path rule.
    QStringList tokens;
    // Blank text and text that SplitCommandLine refuses both give an empty list, so callers cannot
    // tell the two apart.
    if (Trim(AParameters).isEmpty() || !SplitCommandLine(QStringLiteral("x ") + AParameters, tokens))
        return {};
    tokens.removeFirst();
    return tokens;
}

bool ShellOpenEx(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
                 TProcessHandle* AProcess, int* AErrno)
{
    return ShellOpenArgsEx(AFile, SplitShellParameters(AParameters), ADirectory, AShowCmd, AProcess, AErrno);
}

bool ShellOpenArgsEx(const QString& AFile, const QStringList& AArgs, const QString& ADirectory, int /*AShowCmd*/,
                     TProcessHandle* AProcess, int* AErrno)
{
    if (AProcess != nullptr)
        *AProcess = 0;
    const TShellTarget t = ResolveTarget(AFile, ADirectory);
    switch (t.kind) {
    case TTargetKind::Missing:
        return SetErr(ENOENT, AErrno);
    case TTargetKind::Program:
        return DesktopStartProcess(t.sPath, AArgs, ADirectory, AProcess, AErrno);
    // Url, Folder and Document land here. ADirectory has already served to resolve the path and is
    // not passed on.
    default:
        return DesktopOpen(t.sPath, AProcess, AErrno);
    }
}

void ShellOpen(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
               TProcessHandle* AProcess)
{
    int nErr = 0;
    if (!ShellOpenEx(AFile, AParameters, ADirectory, AShowCmd, AProcess, &nErr))
        RaiseOSError(nErr);
}

void ShellRunAs(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
                TProcessHandle* AProcess)
{
    ShellRunAsArgs(AFile, SplitShellParameters(AParameters), ADirectory, AShowCmd, AProcess);
}

void ShellRunAsArgs(const QString& AFile, const QStringList& AArgs, const QString& ADirectory, int AShowCmd,
                    TProcessHandle* AProcess)
{
    const TShellTarget t = ResolveTarget(AFile, ADirectory);
    int nErr = 0;
    // Missing takes this way too: ShellOpenArgsEx resolves the same input again and reports
    // ENOENT.
    if (t.kind != TTargetKind::Program) {
        if (!ShellOpenArgsEx(AFile, AArgs, ADirectory, AShowCmd, AProcess, &nErr))
            RaiseOSError(nErr);
        return;
    }
    if (!DesktopStartElevated(t.sPath, AArgs, ADirectory, AProcess, &nErr))
        RaiseOSError(nErr);
}

void ShellExecUnelevated(const QString& AFile, const QString& AParameters, const QString& ADirectory,
                         const QString& /*AOperation*/, int /*AShowCmd*/)
{
    const TShellTarget t = ResolveTarget(AFile, ADirectory);
    // Preset for a Missing target, for which neither start call below runs to set an error.
    int nErr = ENOENT;
    bool ok = false;
    // Existing targets that are not programs go through xdg-open, which is itself started
    // unelevated and gets the target as its single argument.
    if (t.kind == TTargetKind::Program)
        ok = DesktopStartUnelevated(t.sPath, SplitShellParameters(AParameters), ADirectory, nullptr, &nErr);
    else if (t.kind != TTargetKind::Missing)
        ok = DesktopStartUnelevated(QStringLiteral("xdg-open"), {t.sPath}, QString(), nullptr, &nErr);
    if (!ok)
        RaiseOSError(nErr);
}

HRESULT OpenFolderAndSelect(const QString& APath)
{
    int nErr = 0;
    // A failure that leaves nErr at 0 is reported as ENOENT, so no failure is converted from errno
    // 0.
    return DesktopShowItem(APath, &nErr) ? S_OK : HResultFromErrno(nErr == 0 ? ENOENT : nErr);
}

QString BuildProcessCmdLine(const QString& AFile, const QString& AParameters)
{
    if (AFile.startsWith(QLatin1Char('"')))
        return AFile;
    // For example, /opt/my app/run with -a gives "/opt/my app/run" -a. The quotes keep the path in
    // one token when TryCreateProcess splits the line again.
    QString s = AFile.contains(QLatin1Char(' ')) ? QLatin1Char('"') + AFile + QLatin1Char('"') : AFile;
    if (!AParameters.isEmpty())
        s += QLatin1Char(' ') + AParameters;
    return s;
}

bool TryCreateProcess(const QString& AFile, const QString& AParameters, const QString& ADirectory, int /*AShowCmd*/,
                      TProcessHandle* AProcess, int* AErrno)
{
    if (AProcess != nullptr)
        *AProcess = 0;
    QStringList tokens;
    if (!SplitCommandLine(BuildProcessCmdLine(AFile, AParameters), tokens) || tokens.isEmpty())
        return SetErr(ENOENT, AErrno);
    const QString sProgram = tokens.takeFirst();
    return TryCreateProcessArgs(sProgram, tokens, ADirectory, AProcess, AErrno);
}

bool TryCreateProcessArgs(const QString& AFile, const QStringList& AArgs, const QString& ADirectory,
                          TProcessHandle* AProcess, int* AErrno)
{
    if (AProcess != nullptr)
        *AProcess = 0;
    if (AFile.isEmpty())
        return SetErr(ENOENT, AErrno);
    // A child has to be collected by whoever holds its id, so a caller that passes no AProcess
    // gets a detached start instead.
    if (AProcess != nullptr)
        return ChildStart(AFile, AArgs, ADirectory, AProcess, AErrno);
    return DesktopStartProcess(AFile, AArgs, ADirectory, AProcess, AErrno);
}

void CreateProcessChecked(const QString& AFile, const QString& AParameters, const QString& ADirectory, int AShowCmd,
                          TProcessHandle* AProcess)
{
    int nErr = 0;
    if (!TryCreateProcess(AFile, AParameters, ADirectory, AShowCmd, AProcess, &nErr))
        RaiseOSError(nErr);
}

void CreateProcessArgsChecked(const QString& AFile, const QStringList& AArgs, const QString& ADirectory,
                              TProcessHandle* AProcess)
{
    int nErr = 0;
    if (!TryCreateProcessArgs(AFile, AArgs, ADirectory, AProcess, &nErr))
        RaiseOSError(nErr);
}

// APath is written only on success. A match needs to be a regular file but not an executable one,
// unlike in FindAppPath.
bool SearchPathStr(const QString& AFileName, QString& APath)
{
    if (AFileName.isEmpty())
        return false;
    if (AFileName.contains(QLatin1Char('/'))) {
        const QFileInfo fi(AFileName);
        if (!fi.isFile())
            return false;
        APath = fi.absoluteFilePath();
        return true;
    }
    // The order decides which of several files with the same name wins. The link /proc/self/exe
    // leads to the running binary, so its canonical path is the program's real folder.
    QStringList dirs{QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(), QDir::currentPath()};
    dirs += qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& sDir : dirs) {
        const QFileInfo fi(QDir(sDir), AFileName);
        // An empty folder name is skipped because QDir would take it for the current directory;
        // canonicalPath returns one when the link cannot be resolved.
        if (!sDir.isEmpty() && fi.isFile()) {
            APath = fi.absoluteFilePath();
            return true;
        }
    }
    return false;
}

bool FindAppPath(const QString& AExeName, QString& APath)
{
    if (AExeName.isEmpty() || AExeName.contains(QLatin1Char('/')))
        return false;
    const QString s = QStandardPaths::findExecutable(AExeName);
    if (s.isEmpty())
        return false;
    APath = s;
    return true;
}

void RaiseOSError(int AErrno)
{
    throw EOSError(
        QStringLiteral("System Error.  Code: %1.\n%2").arg(AErrno).arg(QString::fromLocal8Bit(std::strerror(AErrno))),
        AErrno);
}
