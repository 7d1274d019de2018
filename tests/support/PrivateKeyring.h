#pragma once

// Runs this test program again, with a gtest filter, on a private session bus (dbus-run-session)
// whose gnome-keyring is unlocked, as the tests of the desktop's secret store need it.

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

// What is missing for a private keyring ("dbus-run-session", "gnome-keyring-daemon"); empty when
// both are there.
inline QString PrivateKeyringMissing()
{
    for (const char* program : {"dbus-run-session", "gnome-keyring-daemon"})
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QLatin1String(program);
    return {};
}

// Starts the program in AProcess with the tests of AFilter; AEnv is the child's environment (its
// session-bus address, desktop and test shard are dropped).
inline void StartOnPrivateKeyring(QProcess& AProcess, QProcessEnvironment AEnv, const QString& AFilter)
{
    AEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    AEnv.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // The child runs the filtered tests whatever shard of the program this one is.
    AEnv.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    AEnv.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    AProcess.setProcessEnvironment(AEnv);
    AProcess.setProcessChannelMode(QProcess::MergedChannels);
    AProcess.start(QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")),
                   {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("printf brelv | \"$1\" --unlock --components=secrets >/dev/null && "
                                   "exec \"$2\" --gtest_filter=\"$3\""),
                    QStringLiteral("sh"), QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")),
                    QCoreApplication::applicationFilePath(), AFilter});
}
