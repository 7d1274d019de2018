#include "app/uApp.h"

#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTableExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

TApp* g_pApp = nullptr;
TAppSettings* g_pAppSettings = nullptr;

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
    if (s.isEmpty() || !QDir::isAbsolutePath(s))
        s = QDir::homePath() + QLatin1Char('/') + QLatin1String(AFallback);
    return s;
}

} // namespace

TApp::TApp(bool APortable) : m_fPortable(APortable)
{
    UpdateLocStrings();
}

TApp::~TApp() = default;

void TApp::EndUpdate()
{
    if (m_nUpdate <= 0)
        return;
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
    m_nUpdateFlags.Clear();
    TSimpleNotifier::DoNotifyAll();
}

QString TApp::ExeFileName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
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
        m_sFullDocDirPath = CombinePath(sDocDir, GetBaseDocDir(false));
    }
    return EnsureDir(m_sFullDocDirPath, ACanCreate);
}

QString TApp::GetFullBackupDirPath(bool ACanCreate)
{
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

QChar TApp::GetCsvDelimiter() const
{
    if (g_pAppSettings && !g_pAppSettings->m_chCsvSep.isNull())
        return g_pAppSettings->m_chCsvSep;
    return LocaleListSeparator();
}

void TApp::UpdateLocStrings()
{
    m_aTzEverStrs = {QCoreApplication::translate("TApp", "Never"), QCoreApplication::translate("TApp", "Ever")};
    QString sAbbrs = QCoreApplication::translate("TApp", "SBM");
    const int n = static_cast<int>(sAbbrs.size()) / 3;
    m_aKeyTypeAbbrs[0] = QStringLiteral(" ");
    for (int i = 0; i < 3; ++i)
        m_aKeyTypeAbbrs[static_cast<std::size_t>(i + 1)] = sAbbrs.mid(i * n, n);
}

uint32_t TApp::GetNewCtrFwVersion(TCtrModel AModel, uint32_t AVersion, TCtrFwType& VType) const
{
    const auto it = m_oCtrFwMap.find(AModel);
    if (it == m_oCtrFwMap.end())
        return 0;
    const TCtrFwTypeToInfoMap& rMap = m_oCtrFws[static_cast<std::size_t>(it->second)];
    if (VType != TCtrFwType::ctrfwUnknown) {
        const int nSlot = static_cast<int>(VType) - 1;
        return nSlot < static_cast<int>(rMap.size()) ? rMap[static_cast<std::size_t>(nSlot)].m_nVersion : 0;
    }
    for (std::size_t i = 0; i < rMap.size(); ++i) {
        if (rMap[i].m_nType != TCtrFwType::ctrfwUnknown && rMap[i].m_nVersion == AVersion) {
            VType = static_cast<TCtrFwType>(i + 1);
            return rMap[i].m_nVersion;
        }
    }
    return 0;
}

uint32_t TApp::GetNewCvtFwVersion(TCvtModel AModel, uint32_t AVersion, TCvtFwType& VType) const
{
    const auto it = m_oCvtFwMap.find(AModel);
    if (it == m_oCvtFwMap.end())
        return 0;
    const TCvtFwTypeToInfoMap& rMap = m_oCvtFws[static_cast<std::size_t>(it->second)];
    if (VType != TCvtFwType::cvtfwUnknown) {
        const int nSlot = static_cast<int>(VType) - 1;
        return nSlot < static_cast<int>(rMap.size()) ? rMap[static_cast<std::size_t>(nSlot)].m_nVersion : 0;
    }
    for (std::size_t i = 0; i < rMap.size(); ++i) {
        if (rMap[i].m_nType != TCvtFwType::cvtfwUnknown && rMap[i].m_nVersion == AVersion) {
            VType = static_cast<TCvtFwType>(i + 1);
            return rMap[i].m_nVersion;
        }
    }
    return 0;
}
