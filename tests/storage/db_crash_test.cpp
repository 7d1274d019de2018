// A program killed at any moment while it writes leaves a sound file holding exactly what it committed.

#include "storage/DbTestUtil.h"
#include "support/PipeReports.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Description(int64_t k)
{
    return QString(2000 + static_cast<int>(k % 100), QChar(u'a' + static_cast<char16_t>(k % 26)));
}

// The writer: from the first number not stored yet, one transaction per number adding a facility
// row and, in a nested level, three areas, and marking every facility row with the number; a further
// nested level that is rolled back adds and changes rows, which must never show. After each commit the
// number goes down the pipe. Never returns.
[[noreturn]] void Writer(const QString& sFile, int fdReport)
{
    TTestDb db;
    db.SetFileName(sFile);
    db.Open();
    db.Prepare();
    int64_t k = db.Scalar(QStringLiteral("SELECT ifnull(max(list_order), 0) FROM fac")).toLongLong();
    for (;;) {
        ++k;
        TDbTransactionPtr pTrans = db.BeginTransaction();
        db.ExecSql(
            QStringLiteral("INSERT INTO fac (fac_id, title, description, list_order) VALUES (:p0, :p1, :p2, :p3)"),
            {k, QStringLiteral("row %1").arg(k), Description(k), k});
        TDbTransactionPtr pAreas = db.BeginTransaction();
        for (int i = 0; i < 3; ++i)
            db.ExecSql(QStringLiteral("INSERT INTO area (title, description, fac_id) VALUES (:p0, :p1, :p2)"),
                       {QStringLiteral("area"), Description(k + i), k});
        // Every row changes with every commit, so a commit writes pages all over the file.
        db.ExecSql(QStringLiteral("UPDATE fac SET area_sort = :p0"), {k});
        TDbTransactionPtr pJunk = db.BeginTransaction();
        db.ExecSql(QStringLiteral("INSERT INTO area (title, fac_id) VALUES ('junk', :p0)"), {k});
        db.ExecSql(QStringLiteral("UPDATE fac SET title = 'junk' WHERE fac_id = :p0"), {k - 1});
        db.EndTransaction(pJunk, false);
        db.EndTransaction(pAreas, true);
        db.EndTransaction(pTrans, true);
        if (write(fdReport, &k, sizeof(k)) != static_cast<ssize_t>(sizeof(k)))
            _exit(3);
    }
}

// Waits up to nWaitMs for the writer's next report; returns it (or nLast when none came).
int64_t ReadFirstReport(int fd, int64_t nLast, int nWaitMs)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, nWaitMs) <= 0)
        return nLast;
    int64_t k = 0;
    return read(fd, &k, sizeof(k)) == static_cast<ssize_t>(sizeof(k)) ? k : nLast;
}

using DbCrashTest = DbFileTest;

TEST_F(DbCrashTest, KilledWritersLeaveASoundFileWithExactlyTheCommittedRows)
{
    const QString sFile = MakeCurrentDb();
    const unsigned nSeed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << nSeed);
    std::mt19937 rnd(nSeed);
    std::uniform_int_distribution<int> waitMs(1, 60);

    int64_t nCommitted = 0;
    for (int nRound = 0; nRound < 30; ++nRound) {
        SCOPED_TRACE(::testing::Message() << "round " << nRound);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            Writer(sFile, fds[1]);
        }
        close(fds[1]);
        int64_t nReported = nCommitted;
        // On a slow machine a writer may not get as far as a commit in the random wait, so every
        // other writer is killed only after its first commit came (or a generous limit passed).
        if (nRound % 2 == 1)
            nReported = ReadFirstReport(fds[0], nReported, 20000);
        nReported = ReadReports(fds[0], nReported, waitMs(rnd));
        kill(pid, SIGKILL);
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL) << "the writer ended by itself: " << nStatus;
        // What was reported before the kill is still in the pipe.
        nReported = ReadReports(fds[0], nReported, 0);
        close(fds[0]);

        ASSERT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        ASSERT_EQ(Sqlite(sFile, QStringLiteral("PRAGMA foreign_key_check")), QString());
        // Rows 1..n, each whole, with its three areas and no trace of the rolled-back levels.
        const QStringList aState =
            Sqlite(sFile, QStringLiteral(
                              "SELECT count(*), ifnull(max(list_order), 0), ifnull(sum(title = 'row ' || list_order "
                              "AND fac_id = list_order AND description = replace(hex(zeroblob(2000 + list_order "
                              "% 100)), '00', char(97 + list_order % 26))), 0), (SELECT count(*) FROM area), "
                              "(SELECT count(*) FROM area WHERE title <> 'area'), "
                              "(SELECT count(*) FROM fac WHERE area_sort <> (SELECT max(list_order) FROM fac)) "
                              "FROM fac"))
                .split(QLatin1Char('|'));
        ASSERT_EQ(aState.size(), 6);
        const int64_t nRows = aState[0].toLongLong();
        EXPECT_EQ(aState[1].toLongLong(), nRows);
        EXPECT_EQ(aState[2].toLongLong(), nRows);
        EXPECT_EQ(aState[3].toLongLong(), 3 * nRows);
        EXPECT_EQ(aState[4].toLongLong(), 0);
        EXPECT_EQ(aState[5].toLongLong(), 0);
        // Every reported commit is there; at most the one under way when the kill came is there too.
        ASSERT_GE(nRows, nReported);
        ASSERT_LE(nRows, nReported + 1);
        nCommitted = nRows;
    }
    EXPECT_GT(nCommitted, 0);
    // The file still opens and prepares as a current database.
    TDb db;
    db.SetFileName(sFile);
    db.Open();
    EXPECT_EQ(db.Version(), 2u);
    db.Prepare();
    db.Close();
}

} // namespace
