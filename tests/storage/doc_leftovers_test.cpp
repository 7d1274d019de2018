// The program killed while it restores a backup, makes one or saves its settings leaves a sound
// database and settings file, and once it has started again no temporary file of those writes stays.

#include "foundation/AppSettingsFileFixture.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uSafeWrite.h"
#include "storage/DocTestUtil.h"

#include <QRegularExpression>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class DocLeftovers : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        SetSecretStore(&m_oSecrets);
    }
    void TearDown() override
    {
        SetSecretStore(nullptr);
        DocFileTest::TearDown();
    }

    // The files of the test folder and of its backup folder, the backup folder's prefixed by "bak/".
    QStringList Files() const
    {
        const auto filter = QDir::Files | QDir::Hidden | QDir::System;
        QStringList a = QDir(m_oDir.path()).entryList(filter, QDir::Name);
        for (const QString& s : QDir(BakDir()).entryList(filter, QDir::Name))
            a << QStringLiteral("bak/") + s;
        return a;
    }

    TFakeSecretStore m_oSecrets;
};

TEST_F(DocLeftovers, KilledRestoresBackupsAndSettingsSavesLeaveNothingAfterTheNextStart)
{
    // Two states of the database with enough data that copying a file takes a while.
    m_pDoc->Open(false);
    m_pDoc->NewFacility(QStringLiteral("First"), QString(1 << 18, QLatin1Char('f')), -1);
    const QString sFirst = Path(QStringLiteral("first.bak"));
    m_pDoc->Db().CreateBackup(sFirst);
    m_pDoc->NewFacility(QStringLiteral("Second"), QString(1 << 18, QLatin1Char('s')), -1);
    const QString sSecond = Path(QStringLiteral("second.bak"));
    m_pDoc->Db().CreateBackup(sSecond);
    FreeDoc();

    TAppSettings settings(false);
    FillNonDefaults(settings);
    settings.m_sBackupDir = BakDir();
    settings.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    SaveAppSettings(settings);

    const unsigned nSeed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << nSeed);
    std::mt19937 rnd(nSeed);
    std::uniform_int_distribution<int> waitUs(0, 20000);
    const QRegularExpression reKept(QStringLiteral(R"(^(Brelvapp_2\.db(\.tmp)?(-wal|-shm)?|Brelvapp\.json|)"
                                                   R"(first\.bak|second\.bak|bak/Brelvapp_2\.db_\d+\.bak)$)"));
    for (int nKill = 0; nKill < 100 && !HasFailure(); ++nKill) {
        SCOPED_TRACE(::testing::Message() << "kill " << nKill);
        int aPipe[2];
        ASSERT_EQ(pipe(aPipe), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The program: restores, backups and settings saves until it is killed.
            close(aPipe[0]);
            try {
                NewDoc();
                m_pDoc->Open(false);
                const char ch = 1;
                if (write(aPipe[1], &ch, 1) != 1)
                    _exit(2);
                for (int i = 0;; ++i) {
                    m_pDoc->RestoreBackup(i % 2 ? sFirst : sSecond);
                    settings.m_nAutoExitSec = uint32_t(i);
                    SaveAppSettings(settings);
                    if (i % 8 == 0)
                        m_pDoc->CreateBackup();
                }
            } catch (...) {
                _exit(3);
            }
        }
        close(aPipe[1]);
        pollfd p{aPipe[0], POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 20000), 1);
        char ch = 0;
        ASSERT_EQ(read(aPipe[0], &ch, 1), 1) << "the writer failed before it started";
        close(aPipe[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs(rnd)));
        kill(pid, SIGKILL);
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(nStatus)) << "the writer stopped by itself with " << WEXITSTATUS(nStatus);

        // The next start: the settings are read, then the document opens.
        TAppSettings back(false);
        back.SetFileName(settings.FileName());
        LoadAppSettings(back);
        EXPECT_EQ(back.m_sBackupDir, BakDir()) << "the settings file was not read whole";
        NewDoc();
        ASSERT_TRUE(m_pDoc->DoOpen(nullptr));
        // One of the two backups, whole.
        const QStringList aNames = FacNames();
        EXPECT_TRUE(aNames.contains(QStringLiteral("First"))) << aNames.join(QLatin1Char(',')).toStdString();
        for (const auto& p : m_pDoc->m_oFacs) {
            if (p->m_sName != QStringLiteral("Facility")) {
                EXPECT_EQ(p->m_sDescription.size(), 1 << 18) << p->m_sName.toStdString();
            }
        }
        FreeDoc();
        for (const QString& s : Files())
            EXPECT_TRUE(reKept.match(s).hasMatch()) << "left over: " << s.toStdString();
    }
}

// A save that is still writing keeps its temporary file; one whose writer is gone loses it.
TEST_F(DocLeftovers, OnlyTheTemporaryFileOfAStoppedSaveIsRemoved)
{
    const QString sFile = Path(QStringLiteral("doc.json"));
    const QString sTemp = SafeWriteTempName(sFile);
    WriteFile(sTemp, "half a docu");
    EXPECT_TRUE(RemoveStaleSafeWriteTemp(sFile));
    EXPECT_FALSE(QFileInfo::exists(sTemp));
    EXPECT_FALSE(RemoveStaleSafeWriteTemp(sFile));

    // A writer in another process holds its temporary file while it writes.
    int aPipe[2];
    ASSERT_EQ(pipe(aPipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(aPipe[0]);
        const int fd = open(QFile::encodeName(sTemp).constData(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(2);
        const char c = 1;
        if (write(aPipe[1], &c, 1) != 1)
            _exit(2);
        pause();
        _exit(0);
    }
    close(aPipe[1]);
    pollfd p{aPipe[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 20000), 1);
    char c = 0;
    ASSERT_EQ(read(aPipe[0], &c, 1), 1);
    EXPECT_FALSE(RemoveStaleSafeWriteTemp(sFile));
    EXPECT_TRUE(QFileInfo::exists(sTemp));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(aPipe[0]);
    EXPECT_TRUE(RemoveStaleSafeWriteTemp(sFile));
    WriteFileSafely(sFile, "whole", false);
    EXPECT_EQ(ReadFile(sFile), "whole");
    EXPECT_EQ(QDir(m_oDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.json")});
}

} // namespace
