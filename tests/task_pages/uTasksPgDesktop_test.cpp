// Tasks copied in one running instance paste into another: two instances of the tasks tab, each over a
// database of its own, on one real X server (Xvfb, started by the test), exchanging through the real
// clipboard. The PNG of the screen after the paste is kept in "screenshots/".

#include "support/QStringPrint.h"
#include "support/gui/LineProcess.h"
#include "support/gui/XvfbDisplay.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace {

class TasksPgDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(m_oDir.isValid());
        ASSERT_TRUE(m_oXvfb.Start(QStringLiteral("1024x768x24")));
    }
    void TearDown() override
    {
        m_pA.reset();
        m_pB.reset();
        m_oXvfb.Stop();
    }
    // An instance over the database in the folder ADataName, showing its first clipboard type.
    std::unique_ptr<TLineProcess> StartInstance(const QString& ADataName)
    {
        const QString folder = m_oDir.path() + QLatin1Char('/') + ADataName;
        EXPECT_TRUE(QDir().mkpath(folder));
        auto peer =
            std::make_unique<TLineProcess>(XvfbProgramEnv(m_oXvfb.Display(), m_oDir.path() + QStringLiteral("/run")));
        peer->Process().start(TestBuildDir() + QStringLiteral("/tests/tools/brelv_tasks_peer"), {folder});
        EXPECT_TRUE(peer->Process().waitForStarted());
        EXPECT_TRUE(peer->WaitLine(QStringLiteral("type 0"))) << peer->Process().readAllStandardError().toStdString();
        return peer;
    }
    void Ask(TLineProcess& APeer, const QByteArray& ACommand, const QString& AAnswer)
    {
        APeer.Send(ACommand);
        ASSERT_TRUE(APeer.WaitLine(AAnswer)) << ACommand.constData();
    }

    QTemporaryDir m_oDir;
    TXvfbDisplay m_oXvfb;
    std::unique_ptr<TLineProcess> m_pA;
    std::unique_ptr<TLineProcess> m_pB;
};

TEST_F(TasksPgDesktop, TasksCopiedInOneInstancePasteIntoAnother)
{
    m_pA = StartInstance(QStringLiteral("a"));
    m_pB = StartInstance(QStringLiteral("b"));
    for (const char* name : {"Nightly backup", "Backup before upgrade"})
        Ask(*m_pA, QByteArray("add ") + name, QStringLiteral("added"));
    Ask(*m_pB, "add Local task", QStringLiteral("added"));

    Ask(*m_pA, "copy", QStringLiteral("copied"));
    ASSERT_TRUE(m_pB->WaitLine(QStringLiteral("type 1"))) << "the other instance sees tasks on the clipboard";
    Ask(*m_pB, "paste", QStringLiteral("pasted"));
    m_pB->Send("rows");
    EXPECT_EQ(m_pB->NextLine(QStringLiteral("rows ")),
              QStringLiteral("rows 3: Local task|Nightly backup|Backup before upgrade"));
    m_pA->Send("rows");
    EXPECT_EQ(m_pA->NextLine(QStringLiteral("rows ")), QStringLiteral("rows 2: Nightly backup|Backup before upgrade"))
        << "copying changes nothing in the first instance";

    const QString shots = QDir::currentPath() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(shots));
    const QString file = shots + QStringLiteral("/tasks_pasted_x11.png");
    QFile::remove(file);
    m_pB->Send(("shot " + file).toUtf8());
    ASSERT_EQ(m_pB->NextLine(QStringLiteral("shot")), QStringLiteral("shot"));
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_NE(shot.pixelColor(300, 100), shot.pixelColor(1023, 767)) << "the tab stands at (24, 24) on a bare screen";
    std::cout << "screenshot: " << file.toStdString() << std::endl;
}

} // namespace
