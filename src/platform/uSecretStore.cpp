/*
 * Keeps secrets in the desktop keychain by making QtKeychain's asynchronous jobs look like
 * blocking calls. Read, Write and Remove each set up a job and hand it to RunJob, which spins a
 * local event loop until the job ends or time runs out. A time-out or a store failure sets
 * m_fUnavailable, which nothing clears, so IsAvailable turns later calls away before a job is
 * made. SecretStore hands out this store unless SetSecretStore has put another in its place.
 */
#include "platform/uSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#ifdef BRELV_HAVE_QTKEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace {

ISecretStore* g_pStore = nullptr;

#ifdef BRELV_HAVE_QTKEYCHAIN
// Runs a job to its end or until the time-out; false on time-out. The job deletes itself later.
bool RunJob(QKeychain::Job& AJob, int ATimeoutMs)
{
    QEventLoop loop;
    bool fDone = false;
    // The loop is the connection's context, so a job that finishes after a time-out, when fDone
    // and loop are gone, no longer reaches this lambda.
    QObject::connect(&AJob, &QKeychain::Job::finished, &loop, [&] {
        fDone = true;
        loop.quit();
    });
    QTimer::singleShot(ATimeoutMs, &loop, &QEventLoop::quit);
    AJob.start();
    // A job may finish inside start(); its quit() would then come before exec() and be lost,
    // leaving the wait to last the whole time-out.
    if (!fDone)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return fDone;
}

// A missing entry is an answer from a working store, so it must not mark the store unavailable.
bool IsStoreFailure(QKeychain::Error AError)
{
    switch (AError) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return false;
    default:
        return true;
    }
}
#endif

} // namespace

TKeychainSecretStore::TKeychainSecretStore(const QString& AService, int ATimeoutMs)
    : m_sService(AService), m_nTimeoutMs(ATimeoutMs)
{
}

bool TKeychainSecretStore::IsBuiltIn()
{
#ifdef BRELV_HAVE_QTKEYCHAIN
    return true;
#else
    return false;
#endif
}

bool TKeychainSecretStore::IsAvailable()
{
#ifdef BRELV_HAVE_QTKEYCHAIN
    return !m_fUnavailable && QCoreApplication::instance() != nullptr;
#else
    return false;
#endif
}

TSecretResult TKeychainSecretStore::Read(const QString& AKey, QString& AValue)
{
#ifdef BRELV_HAVE_QTKEYCHAIN
    if (!IsAvailable())
        return TSecretResult::srUnavailable;
    auto* job = new QKeychain::ReadPasswordJob(m_sService);
    job->setAutoDelete(true);
    job->setKey(AKey);
    // After a time-out the job's error is not looked at, as || stops first.
    if (!RunJob(*job, m_nTimeoutMs) || IsStoreFailure(job->error())) {
        m_fUnavailable = true;
        return TSecretResult::srUnavailable;
    }
    if (job->error() == QKeychain::EntryNotFound)
        return TSecretResult::srNotFound;
    AValue = job->textData();
    return TSecretResult::srOk;
#else
    Q_UNUSED(AKey);
    Q_UNUSED(AValue);
    return TSecretResult::srUnavailable;
#endif
}

TSecretResult TKeychainSecretStore::Write(const QString& AKey, const QString& AValue)
{
#ifdef BRELV_HAVE_QTKEYCHAIN
    if (!IsAvailable())
        return TSecretResult::srUnavailable;
    auto* job = new QKeychain::WritePasswordJob(m_sService);
    job->setAutoDelete(true);
    job->setKey(AKey);
    job->setTextData(AValue);
    // Writing has no harmless error: anything but NoError, EntryNotFound included, counts as a
    // failed store.
    if (!RunJob(*job, m_nTimeoutMs) || job->error() != QKeychain::NoError) {
        m_fUnavailable = true;
        return TSecretResult::srUnavailable;
    }
    return TSecretResult::srOk;
#else
    Q_UNUSED(AKey);
    Q_UNUSED(AValue);
    return TSecretResult::srUnavailable;
#endif
}

TSecretResult TKeychainSecretStore::Remove(const QString& AKey)
{
#ifdef BRELV_HAVE_QTKEYCHAIN
    if (!IsAvailable())
        return TSecretResult::srUnavailable;
    auto* job = new QKeychain::DeletePasswordJob(m_sService);
    job->setAutoDelete(true);
    job->setKey(AKey);
    if (!RunJob(*job, m_nTimeoutMs) || IsStoreFailure(job->error())) {
        m_fUnavailable = true;
        return TSecretResult::srUnavailable;
    }
    return TSecretResult::srOk;
#else
    Q_UNUSED(AKey);
    return TSecretResult::srUnavailable;
#endif
}

ISecretStore& SecretStore()
{
    if (g_pStore)
        return *g_pStore;
    static TKeychainSecretStore s_oDefault(QStringLiteral("Brelvapp"));
    return s_oDefault;
}

void SetSecretStore(ISecretStore* AStore)
{
    g_pStore = AStore;
}
