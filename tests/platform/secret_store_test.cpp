// The desktop's secret store through QtKeychain: without a session bus it reports itself unavailable
// (and the settings keep their secrets in the file); with a real Secret Service (gnome-keyring on a
// private session bus started by the test) secrets are written, read and removed, and the settings
// file leaves them there, also when the keyring answers late.

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "platform/uSecretStore.h"
#include "support/PrivateKeyring.h"
#include "support/WaitBudget.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>

#include <gtest/gtest.h>

namespace {

const char* const ChildVar = "BRELV_SECRET_STORE_CHILD";

bool IsChild()
{
    return qEnvironmentVariableIsSet(ChildVar);
}

TEST(KeychainSecretStore, WithoutASessionBusItIsUnavailable)
{
    if (IsChild())
        GTEST_SKIP() << "runs outside the private session bus";
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brelv-test-bus");
    TKeychainSecretStore store(QStringLiteral("BrelvappTest"), 2000);
    QString value = QStringLiteral("unchanged");
    const TSecretResult r = store.Read(QStringLiteral("key"), value);
    EXPECT_EQ(r, TSecretResult::srUnavailable);
    EXPECT_EQ(value, QStringLiteral("unchanged"));
    EXPECT_FALSE(store.IsAvailable());
    EXPECT_EQ(store.Write(QStringLiteral("key"), QStringLiteral("v")), TSecretResult::srUnavailable);
    if (saved.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

TEST(KeychainSecretStore, TheNullStoreNeverAnswers)
{
    TNoSecretStore none;
    QString v;
    EXPECT_FALSE(none.IsAvailable());
    EXPECT_EQ(none.Read(QStringLiteral("k"), v), TSecretResult::srUnavailable);
}

// Runs the child tests below on a private session bus with an unlocked gnome-keyring.
TEST(KeychainSecretStore, RealSecretServiceOnAPrivateSessionBus)
{
    if (IsChild())
        GTEST_SKIP() << "this is the child";
    // The full test run asks for the secret store: there a missing part fails instead of skipping.
    const bool fRequired = qEnvironmentVariableIntValue("BRELV_REQUIRE_SECRET_STORE") != 0;
    if (const QString missing = PrivateKeyringMissing(); !missing.isEmpty()) {
        if (fRequired)
            FAIL() << missing.toStdString() << " is not installed";
        GTEST_SKIP() << missing.toStdString() << " is not installed";
    }
    if (!TKeychainSecretStore::IsBuiltIn()) {
        if (fRequired)
            FAIL() << "built without QtKeychain";
        GTEST_SKIP() << "built without QtKeychain";
    }
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildVar), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess p;
    StartOnPrivateKeyring(p, env, QStringLiteral("KeychainChild.*"));
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 3 tests"))) << out.toStdString();
}

// The child's tests, registered only in the child (see main), so that a run outside the private
// session bus neither lists nor skips them.
void WriteReadRemove()
{
    TKeychainSecretStore store(QStringLiteral("BrelvappTest"));
    ASSERT_TRUE(store.IsAvailable());
    const QString key = QStringLiteral("/some/file.json:email.password");
    QString value;
    EXPECT_EQ(store.Read(key, value), TSecretResult::srNotFound);
    ASSERT_EQ(store.Write(key, QStringLiteral("s\u00e9cret")), TSecretResult::srOk);
    ASSERT_EQ(store.Read(key, value), TSecretResult::srOk);
    EXPECT_EQ(value, QStringLiteral("s\u00e9cret"));
    EXPECT_EQ(store.Remove(key), TSecretResult::srOk);
    EXPECT_EQ(store.Read(key, value), TSecretResult::srNotFound);
    EXPECT_EQ(store.Remove(key), TSecretResult::srOk);
    EXPECT_TRUE(store.IsAvailable());
}

void SettingsFileLeavesTheSecretsInTheStore()
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetSecretStore(nullptr); // the program's own store
    TAppSettings s(false);
    s.SetFileName(dir.filePath(QStringLiteral("Brelvapp.json")));
    s.m_sEMailPassword = QStringLiteral("mail-pw");
    s.m_sTgToken = QStringLiteral("12345:bot");
    SaveAppSettings(s);
    QFile f(s.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("\"password\""));
    EXPECT_FALSE(text.contains("\"token\""));

    TAppSettings back(false);
    back.SetFileName(s.FileName());
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("mail-pw"));
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("12345:bot"));
}

// The process that owns the Secret Service's name on this (private) session bus.
qint64 SecretServicePid()
{
    QProcess p;
    p.start(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
             QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
             QStringLiteral("string:org.freedesktop.secrets")});
    if (!p.waitForFinished(kWaitBudgetMs) || p.exitCode() != 0)
        return -1;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const qsizetype i = out.indexOf(QLatin1String("uint32"));
    return i < 0 ? -1 : out.mid(i + 6).trimmed().toLongLong();
}

// A keyring that answers late, as one that the session bus is starting or that asks for its password
// first: the store waits for it, and the settings leave the secrets there, not in the file.
void ASlowKeyringStillTakesTheSecrets()
{
    SetSecretStore(nullptr); // the program's own store
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAppSettings s(false);
    s.SetFileName(dir.filePath(QStringLiteral("Brelvapp.json")));
    LoadAppSettings(s); // the store answers once: the daemon is up
    const qint64 nPid = SecretServicePid();
    ASSERT_GT(nPid, 0);
    s.m_sEMailPassword = QStringLiteral("slow-mail-pw");
    s.m_sTgToken = QStringLiteral("777:slow");
    // Held for longer than the few seconds the store once waited; let go from inside its wait.
    ASSERT_EQ(::kill(pid_t(nPid), SIGSTOP), 0);
    QTimer::singleShot(7000, [nPid] { ::kill(pid_t(nPid), SIGCONT); });
    SaveAppSettings(s);
    ::kill(pid_t(nPid), SIGCONT);
    QFile f(s.FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("\"password\"")) << text.constData();
    EXPECT_FALSE(text.contains("\"token\"")) << text.constData();
    EXPECT_TRUE(TakeAppSettingsNotices().isEmpty());
    TAppSettings back(false);
    back.SetFileName(s.FileName());
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("slow-mail-pw"));
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("777:slow"));
}

template <void (*Body)()>
class TChildTest : public ::testing::Test
{
    void TestBody() override { Body(); }
};

template <void (*Body)()>
void RegisterChildTest(const char* AName)
{
    ::testing::RegisterTest("KeychainChild", AName, nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new TChildTest<Body>; });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (IsChild()) {
        RegisterChildTest<&WriteReadRemove>("WriteReadRemove");
        RegisterChildTest<&SettingsFileLeavesTheSecretsInTheStore>("SettingsFileLeavesTheSecretsInTheStore");
        RegisterChildTest<&ASlowKeyringStillTakesTheSecrets>("ASlowKeyringStillTakesTheSecrets");
    }
    return RUN_ALL_TESTS();
}
