#include "app/uMediaModule.h"

#include "foundation/uLateLib.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <mutex>

namespace {

using TModuleEntry = IMediaModule* (*)();

std::mutex g_oModuleLock;
IMediaModule* g_pModule = nullptr;
QString g_sReplacedName;

QString LoaderError()
{
    const char* sError = dlerror();
    return sError != nullptr ? QString::fromLocal8Bit(sError) : QStringLiteral("not found");
}

[[noreturn]] void Missing(const QString& AFeature, const QString& AReason)
{
    throw ELibraryMissing(QStringLiteral("%1 needs the library \"%2\", which cannot be loaded: %3")
                              .arg(AFeature, QString::fromLatin1(kMediaModuleFileName), AReason));
}

// Where the module is looked for: beside the program, beside the library that holds this code (a build
// with shared libraries), then by name through the system's loader (the folders the program was linked
// to look in: the test programs' build tree).
QStringList ModuleCandidates()
{
    const QString sName = QString::fromLatin1(kMediaModuleFileName);
    QStringList a;
    const QFileInfo oExe(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    if (!oExe.filePath().isEmpty())
        a << oExe.absoluteDir().filePath(sName);
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&MediaModule), &info) != 0 && info.dli_fname != nullptr) {
        const QString sHere = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(sName);
        if (!a.contains(sHere))
            a << sHere;
    }
    a << sName;
    return a;
}

void* OpenModule(const QString& AFeature)
{
    QString sFirstError;
    for (const QString& s : ModuleCandidates()) {
        // A path that does not exist is skipped quietly: the loader's own search comes last.
        if (s.contains(QLatin1Char('/')) && !QFileInfo::exists(s))
            continue;
        void* h = dlopen(QFile::encodeName(s).constData(), RTLD_NOW | RTLD_LOCAL);
        if (h != nullptr)
            return h;
        if (sFirstError.isEmpty())
            sFirstError = LoaderError();
    }
    Missing(AFeature, sFirstError.isEmpty() ? QStringLiteral("not found") : sFirstError);
}

} // namespace

IMediaModule& MediaModule(const QString& AFeature)
{
    std::lock_guard lock(g_oModuleLock);
    if (!g_sReplacedName.isEmpty()) {
        void* h = dlopen(QFile::encodeName(g_sReplacedName).constData(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr)
            Missing(AFeature, LoaderError());
        dlclose(h);
    }
    if (g_pModule != nullptr)
        return *g_pModule;
    // The module stays loaded for the rest of the run: its objects (players, camera sources) live on.
    void* h = OpenModule(AFeature);
    auto fnEntry = reinterpret_cast<TModuleEntry>(dlsym(h, "BrelvMediaModule"));
    if (fnEntry == nullptr)
        Missing(AFeature, QStringLiteral("it has no function \"BrelvMediaModule\""));
    g_pModule = fnEntry();
    return *g_pModule;
}

void SetMediaModuleFileName(const QString& AFileName)
{
    std::lock_guard lock(g_oModuleLock);
    g_sReplacedName = AFileName;
}
