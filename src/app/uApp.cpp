/*
 * Manages the application object's lifetime, batches its change notifications and works out the
 * program's folders. Flags collected between BeginUpdate and EndUpdate reach the observers in one
 * call when the outermost bracket closes. Folder lookups start beside the executable in portable
 * mode and from the XDG folders otherwise. The photo and backup folders build on the documents
 * folder; documents and photo paths are cached until UpdateDirPaths, so a changed setting shows
 * only after that call.
 */
#include "app/uApp.h"

#include "app/uAppCmdLineInfo.h"
#include "app/uAppVars.h"
#include "app/uTaskScheduler.h"
#include "devices/uDevDispatcher.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "storage/uDbDoc.h"

#include <QObject>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

TApp* g_pApp = nullptr;
IAppMainWnd* g_pAppMainWnd = nullptr;
TAppCmdLineInfo* g_pAppCmdLineInfo = nullptr;

namespace {

const QString AppSubDir = QStringLiteral("Tamberlyn/Brelvapp");

QString EnsureDir(const QString& APath, bool ACanCreate)
{
    if (ACanCreate && !QDir().mkpath(APath))
        throw EOSError(QStringLiteral("Cannot create the folder \"%1\".").arg(APath), errno ? errno : EACCES);
    return APath;
}

QString XdgDir(const char* AVar, const char* AFallback)
{
    QString s = qEnvironmentVariable(AVar);
    // A relative value counts as unset, so the folder does not depend on the current directory.
    if (s.isEmpty() || !QDir::isAbsolutePath(s))
        s = QDir::homePath() + QLatin1Char('/') + QLatin1String(AFallback);
    return s;
}

} // namespace

TApp::TApp(bool APortable) : m_fPortable(APortable)
{
    // A host that is already installed stays; the destructor likewise removes the host only when
    // it is this object.
    if (TZAppCmd::Host() == nullptr)
        TZAppCmd::SetHost(this);
    UpdateLocStrings();
}

TApp::~TApp()
{
    FreeCmdList(m_oCmds);
    FreeDeviceObjects();
    if (g_pAppCmdLineInfo == m_oCmdLineInfo.get())
        g_pAppCmdLineInfo = nullptr;
    m_oCmdLineInfo.reset();
    m_oAppMsgs.clear();
    FreeCmdList(m_oDoneCmds);
    if (g_pDbDoc == m_oDbDoc.get())
        g_pDbDoc = nullptr;
    m_oDbDoc.reset();
    if (g_pAppSettings == m_oSettings.get())
        g_pAppSettings = nullptr;
    m_oSettings.reset();
    if (TZAppCmd::Host() == this)
        TZAppCmd::SetHost(nullptr);
    if (g_pAppVarMngr == m_oAppVarMngr.get())
        g_pAppVarMngr = nullptr;
    m_oAppVarMngr.reset();
}

void TApp::FreeCmdList(std::vector<TZAppCmd*>& AList)
{
    std::vector<TZAppCmd*> aCmds;
    // The list is emptied before the first delete, so code that looks at it while commands are
    // being destroyed finds no dangling pointers.
    aCmds.swap(AList);
    for (TZAppCmd* pCmd : aCmds)
        delete pCmd;
}

// The destructor calls this again after the main window has; the second call finds empty pointers
// and does nothing.
void TApp::FreeDeviceObjects()
{
    m_oDevDispatcher.reset();
    if (g_pDevSearch == m_oDevSearch.get())
        g_pDevSearch = nullptr;
    m_oDevSearch.reset();
    m_oTaskScheduler.reset();
}

void TApp::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, which keeps the counter from going negative
    // and upsetting later brackets.
    if (m_nUpdate <= 0)
        return;
    // With two nested brackets the first EndUpdate takes the counter from 2 to 1 and stays silent;
    // the second reaches 0 and notifies, provided a flag was set.
    if (--m_nUpdate == 0 && !m_nUpdateFlags.IsEmpty())
        DoNotifyAll();
}

void TApp::AddUpdateFlag(int AFlag)
{
    if (AFlag >= 0 && AFlag < 8)
        m_nUpdateFlags.Include(static_cast<TAppUFlag>(AFlag));
}

void TApp::DoNotifyAll()
{
    m_nU = m_nUpdateFlags;
    // Clearing before the observers run keeps a flag that one of them adds: it waits in
    // m_nUpdateFlags for the next round, while m_nU still shows the current one.
    m_nUpdateFlags.Clear();
    TSimpleNotifier::DoNotifyAll();
}

namespace {
QString g_sExeFileNameOverride;
} // namespace

void TApp::SetExeFileName(const QString& AFileName)
{
    g_sExeFileNameOverride = AFileName;
}

QString TApp::ExeTitle()
{
    return QFileInfo(ExeFileName()).completeBaseName();
}

QString TApp::ExeFileName()
{
    if (!g_sExeFileNameOverride.isEmpty())
        return g_sExeFileNameOverride;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    // Without a QCoreApplication instance Qt cannot supply the path, so the process's own link
    // under /proc is resolved instead.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString TApp::ExeDir()
{
    return QFileInfo(ExeFileName()).absolutePath();
}

QString TApp::GetDataDir(bool ACanCreate) const
{
    const QString s = m_fPortable ? QFileInfo(ExeFileName()).absolutePath()
                                  : XdgDir("XDG_CONFIG_HOME", ".config") + QLatin1Char('/') + AppSubDir;
    return EnsureDir(s, ACanCreate);
}

QString TApp::GetBaseDocDir(bool ACanCreate) const
{
    const QString s = m_fPortable ? QFileInfo(ExeFileName()).absolutePath()
                                  : XdgDir("XDG_DATA_HOME", ".local/share") + QLatin1Char('/') + AppSubDir;
    return EnsureDir(s, ACanCreate);
}

QString TApp::GetFullDocDirPath(bool ACanCreate)
{
    if (m_sFullDocDirPath.isEmpty()) {
        const QString sDocDir = g_pAppSettings ? g_pAppSettings->m_sDocDir : QString();
        // A path built while there are no settings is cached as well and stays until
        // UpdateDirPaths.
        m_sFullDocDirPath = CombinePath(sDocDir, GetBaseDocDir(false));
    }
    return EnsureDir(m_sFullDocDirPath, ACanCreate);
}

QString TApp::GetFullBackupDirPath(bool ACanCreate)
{
    // Not cached itself, so a new backup setting applies at once.
    const QString sDir = g_pAppSettings ? g_pAppSettings->m_sBackupDir : QStringLiteral("Backups");
    return EnsureDir(CombinePath(sDir, GetFullDocDirPath(false)), ACanCreate);
}

QString TApp::GetFullPhotoDirPath(bool ACanCreate)
{
    if (m_sFullPhotoDirPath.isEmpty()) {
        const QString sDir = g_pAppSettings ? g_pAppSettings->m_sPhotoDir : QStringLiteral("Photo");
        m_sFullPhotoDirPath = CombinePath(sDir, GetFullDocDirPath(false));
    }
    return EnsureDir(m_sFullPhotoDirPath, ACanCreate);
}

QString TApp::GetFullPhotoPath(const QString& AFileName, bool ACanCreate)
{
    // ACanCreate covers the photo folder only, not a subfolder named inside AFileName.
    return CombinePath(AFileName, GetFullPhotoDirPath(ACanCreate));
}

QString TApp::GetFullEvLogDir(const QString& ADir, bool ACanCreate)
{
    return CombinePath(ADir, GetFullDocDirPath(ACanCreate));
}

QString TApp::GetFullDebugLogPath(bool ACanCreate) const
{
    return GetDataDir(ACanCreate) + QLatin1Char('/') + QFileInfo(ExeFileName()).completeBaseName() +
           QStringLiteral(".log");
}

void TApp::UpdateDirPaths()
{
    m_sFullDocDirPath.clear();
    m_sFullPhotoDirPath.clear();
}
