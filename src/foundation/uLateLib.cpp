/*
 * Opens a shared library at its first use, keeps the handle for later calls and turns each loader
 * failure into an exception naming the feature and the library. A symbol lookup goes through the
 * handle, so it opens the library when needed. A table of replaced names, shared by all library
 * objects under its own lock, is consulted at each use.
 */
#include "foundation/uLateLib.h"

#include <QHash>

#include <dlfcn.h>

namespace {

std::mutex g_oNamesLock;
QHash<QString, QString> g_oReplacedNames;

// The name a test put in place of AFileName, or empty.
QByteArray ReplacedFileName(const char* AFileName)
{
    std::lock_guard lock(g_oNamesLock);
    return g_oReplacedNames.value(QString::fromLatin1(AFileName)).toLocal8Bit();
}

QString LoaderError()
{
    const char* sError = dlerror();
    return sError != nullptr ? QString::fromLocal8Bit(sError) : QStringLiteral("not found");
}

} // namespace

void SetLateLibFileName(const char* AFileName, const QString& AReplacement)
{
    std::lock_guard lock(g_oNamesLock);
    if (AReplacement.isEmpty())
        g_oReplacedNames.remove(QString::fromLatin1(AFileName));
    else
        g_oReplacedNames.insert(QString::fromLatin1(AFileName), AReplacement);
}

void TLateLib::Missing(const QString& AReason) const
{
    throw ELibraryMissing(QStringLiteral("%1 needs the library \"%2\", which cannot be loaded: %3")
                              .arg(m_sFeature, QString::fromLatin1(m_sFileName), AReason));
}

void* TLateLib::Handle()
{
    // The names lock is taken while this one is held, so code holding the names lock must not call
    // Handle.
    std::lock_guard lock(m_oLock);
    const QByteArray sReplaced = ReplacedFileName(m_sFileName);
    if (!sReplaced.isEmpty()) {
        // Opened again on every use and never kept, so that the test's name counts also after a real open.
        void* h = dlopen(sReplaced.constData(), RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr)
            Missing(LoaderError());
        dlclose(h);
    }
    if (m_pHandle != nullptr)
        return m_pHandle;
    void* h = dlopen(m_sFileName, RTLD_NOW | RTLD_LOCAL);
    // The handle is stored only after a successful open, so a failure is tried again at the next
    // call.
    if (h == nullptr)
        Missing(LoaderError());
    m_pHandle = h;
    return h;
}

void* TLateLib::Symbol(const char* AName)
{
    void* h = Handle();
    void* p = dlsym(h, AName);
    if (p == nullptr)
        Missing(QStringLiteral("it has no function \"%1\"").arg(QString::fromLatin1(AName)));
    return p;
}
