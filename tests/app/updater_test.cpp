/*
 * Tests the updater from the text of the release descriptor to the installer file on disk. The
 * descriptor tests call the parser alone; the others run a TAppUpdaterThread against a local HTTPS
 * server, with its files in a temporary folder. A check has to come first, because it supplies the
 * link and the hash that a later download uses. Run starts requests and pumps events until they
 * are no longer pending and the window was notified. It reports only that they ended, so each test
 * then looks at GetResult, the error texts and the files.
 */
#include "app/uAppUpdater.h"
#include "foundation/uFileUtils.h"
#include "support/UpdateTestServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <zip.h>

namespace {

// Lower-case hex, the form in which the parser stores a descriptor's hash and FileSha256 returns a
// file's.
QByteArray Sha256(const QByteArray& AData)
{
    return QCryptographicHash::hash(AData, QCryptographicHash::Sha256).toHex();
}

// A ZIP archive of the given entries (name, content).
QByteArray MakeZip(const QString& AFolder, const std::vector<std::pair<const char*, QByteArray>>& AEntries)
{
    const QByteArray sName = QFile::encodeName(AFolder + QStringLiteral("/made.zip"));
    int nError = 0;
    // ZIP_TRUNCATE lets a second call with the same folder start from an empty archive instead of
    // adding to the first one.
    zip_t* pZip = zip_open(sName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &nError);
    if (pZip == nullptr)
        return {};
    // Bound by reference: libzip keeps only a pointer to the content, so it must be the caller's
    // data and not a copy that ends with the iteration.
    for (const auto& [pName, sData] : AEntries) {
        // The final 0 tells libzip not to free the buffer, which belongs to the QByteArray.
        zip_source_t* pSrc = zip_source_buffer(pZip, sData.constData(), static_cast<zip_uint64_t>(sData.size()), 0);
        zip_file_add(pZip, pName, pSrc, ZIP_FL_OVERWRITE);
    }
    zip_close(pZip); // reads the buffers, which live until here
    QFile f(QString::fromLocal8Bit(sName));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(UpdateDescriptor, LinesLanguagesAndEncodings)
{
    struct Case
    {
        const char* pName;
        QByteArray sText;
        bool fFound;
        // Empty if no version line was read; the parsed version must then equal TestVersion of an
        // empty text.
        const char* pVersion;
        const char* pLink;
        const char* pHistory;
    };
    // A history line that matches the language in all three letters ends the reading, which is why
    // the second case loses the version after it while the first case has both. Weaker matches let
    // it go on: for ENU, the DEU line is only a stopgap, ENG replaces it with two equal letters,
    // and ENX, equally good but later, replaces ENG. A line ends at CR, alone or with LF, so a
    // bare LF stays inside the link.
    const Case aCases[] = {
        {"UTF-8 with a BOM, version line first",
         "\xEF\xBB\xBFv2.5(2026/3/1): https://h/p.run\r\nHistory_ENU: https://h/en.txt\r\n", true, "2.5",
         "https://h/p.run", "https://h/en.txt"},
        {"history lines first, three letters match: reading stops before the version",
         "History_ENU: https://h/en.txt\r\nv2.5: https://h/p.run\r\n", false, "", "", "https://h/en.txt"},
        {"an empty line ends the text", "v2.5: https://h/p.run\r\n\r\nv3.0: https://h/q.run\r\n", true, "2.5",
         "https://h/p.run", ""},
        {"LF alone ends no line", "v2.5: https://h/p.run\nHistory_ENU: https://h/en.txt\n", true, "2.5",
         "https://h/p.run\nHistory_ENU: https://h/en.txt", ""},
        {"CR alone ends a line, the last version line counts", "v2.0: https://h/a.run\rv2.1: https://h/b.run", true,
         "2.1", "https://h/b.run", ""},
        {"two letters beat English, a later two-letter line replaces",
         "History_DEU: https://h/de.txt\r\nHistory_ENG: https://h/eng.txt\r\nHistory_ENX: https://h/enx.txt\r\n"
         "v1.1: https://h/p.run\r\n",
         true, "1.1", "https://h/p.run", "https://h/enx.txt"},
        {"the first history line when nothing matches",
         "History_DEU: https://h/de.txt\r\nHistory_FRA: https://h/fr.txt\r\nv1.1: x\r\n", true, "1.1", "x",
         "https://h/de.txt"},
        {"lines without a colon and other keys are ignored; history is compared exactly",
         "hello\r\nhistory_ENU: https://h/lower.txt\r\nNotes: n\r\nv1.2: x\r\n", true, "1.2", "x", ""},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        // The language is given in lower case on purpose: its case does not matter, while that of
        // the History_ key does.
        const TAppUpdateDescriptor d = ParseUpdateDescriptor(c.sText, QStringLiteral("enu"));
        EXPECT_EQ(d.m_fFound, c.fFound);
        EXPECT_EQ(d.m_rUpdate.m_nVersion, TestVersion(c.pVersion));
        EXPECT_EQ(d.m_rUpdate.m_sLink, QString::fromLatin1(c.pLink));
        EXPECT_EQ(d.m_sHistoryLink, QString::fromLatin1(c.pHistory));
    }
    // English is the fallback of another language; a UTF-16 text with its BOM.
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // RUS matches neither line, not even in two letters. English then beats the first history
    // line, so the result is e and not d.
    const QByteArray sUtf16 = toUtf16(QStringLiteral("History_DEU: d\r\nHistory_ENU: e\r\nv3.1(2026/2/30): l\r\n"));
    const TAppUpdateDescriptor d = ParseUpdateDescriptor(sUtf16, QStringLiteral("RUS"));
    EXPECT_EQ(d.m_sHistoryLink, QStringLiteral("e"));
    EXPECT_EQ(d.m_rUpdate.m_nVersion, TestVersion("3.1"));
    // An impossible date costs only the date; the version of the same line is still taken.
    EXPECT_EQ(d.m_rUpdate.m_dtDate, 0.0); // 30 February is no date
    EXPECT_EQ(ParseUpdateDescriptor("v3.1(2026/3/1): l\r\n", QStringLiteral("ENU")).m_rUpdate.m_dtDate,
              EncodeDate(2026, 3, 1));
}

TEST(UpdateDescriptor, HashBelongsToTheVersionLineBeforeIt)
{
    // A SHA-256 has 64 hex digits. Upper case is accepted and stored in lower case, while a wrong
    // length (abc) or a character outside hex (g) leaves the hash empty.
    const QByteArray sHash(64, 'a');
    EXPECT_EQ(ParseUpdateDescriptor("v1.0: x\r\nSHA256: " + sHash.toUpper() + "\r\n", {}).m_rUpdate.m_sSha256, sHash);
    // A hash ahead of the version line has nothing to belong to and is dropped.
    EXPECT_TRUE(ParseUpdateDescriptor("SHA256: " + sHash + "\r\nv1.0: x\r\n", {}).m_rUpdate.m_sSha256.isEmpty());
    EXPECT_TRUE(ParseUpdateDescriptor("v1.0: x\r\nSHA256: abc\r\n", {}).m_rUpdate.m_sSha256.isEmpty());
    EXPECT_TRUE(
        ParseUpdateDescriptor("v1.0: x\r\nSHA256: " + QByteArray(64, 'g') + "\r\n", {}).m_rUpdate.m_sSha256.isEmpty());
}

class AppUpdater : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SharedTestCerts().isEmpty());
        ASSERT_TRUE(m_oData.isValid());
        ASSERT_NE(m_oServer.Port(), 0) << m_oServer.ErrorOutput().toStdString();
    }

    QString Url(const QString& APath) const { return m_oServer.Url(APath); }
    // An ASSERT leaves only the function it stands in, so a failed Put marks the test as failed
    // but does not stop it.
    void Put(const QString& AName, const QByteArray& AData) { ASSERT_TRUE(m_oServer.Put(AName, AData)); }
    // The release descriptor for one package.
    void PutDescriptor(const QString& APackagePath, const QByteArray& AHash, const char* AVersion = "2.5")
    {
        // The order of the lines matters. The hash must follow the version it belongs to, and the
        // history line must come last, because it matches the language ENU fully and ends the
        // reading.
        QByteArray s = "v" + QByteArray(AVersion) + "(2026/3/1): " + Url(APackagePath).toUtf8() + "\r\n";
        // An empty hash leaves the line out, which is how a test gets a descriptor without one.
        if (!AHash.isEmpty())
            s += "SHA256: " + AHash + "\r\n";
        s += "History_ENU: " + Url(QStringLiteral("history.txt")).toUtf8() + "\r\n";
        Put(QStringLiteral("release.txt"), s);
    }
    TAppUpdaterOptions Options() const
    {
        TAppUpdaterOptions o;
        // A test can set m_sReleaseUrl to check another address; empty stands for the usual
        // descriptor.
        o.m_sReleaseUrl = m_sReleaseUrl.isEmpty() ? Url(QStringLiteral("release.txt")) : m_sReleaseUrl;
        o.m_sBetaUrl = Url(QStringLiteral("beta.txt"));
        o.m_fBeta = m_fBeta;
        o.m_sLangAbbrev = QStringLiteral("ENU");
        o.m_sDataDir = m_oData.filePath(QStringLiteral("data"));
        o.m_sFileTitle = QStringLiteral("Brelvapp");
        return o;
    }
    std::unique_ptr<TAppUpdaterThread> MakeUpdater()
    {
        // The updater gets a function and not a copy of the options, so a test can change
        // m_sReleaseUrl between two checks of the same updater.
        auto p = std::make_unique<TAppUpdaterThread>([this] { return Options(); });
        // Without a registered window m_nNotified would not rise and Run would time out.
        p->AddHandler(m_oWnd.Handle());
        return p;
    }
    // Asks for the requests and waits until they are done and their notifications have arrived.
    bool Run(TAppUpdaterThread& AUpdater, TAppUpdaterFlags AFlags)
    {
        // Taken before StartGet, so even a notification that comes at once is counted.
        const int nBefore = m_nNotified;
        AUpdater.StartGet(AFlags);
        return PollUntil([&] {
            QCoreApplication::processEvents();
            // Both conditions are needed: a request can leave the pending set before its message
            // has passed through the event loop. A failed request also satisfies them.
            return !AUpdater.PendingCmds().Intersects(AFlags) && m_nNotified > nBefore;
        });
    }
    QString DataFile(const QString& AName) const { return m_oData.filePath(QStringLiteral("data/") + AName); }
    QString Error(TAppUpdaterThread& AUpdater, TAppUpdaterFlag AFlag) const
    {
        QString a[3];
        AUpdater.GetErrors(&a[0], &a[1], &a[2]);
        // Relies on the flags being numbered from 1 in the order in which GetErrors fills its
        // three texts.
        return a[static_cast<int>(AFlag) - 1];
    }

    // Declared ahead of m_oApp because QCoreApplication goes on using argc and argv until it is
    // destroyed.
    int m_argc = 1;
    char m_szName[8] = "test";
    char* m_argv[1] = {m_szName};
    QCoreApplication m_oApp{m_argc, m_argv};
    TUpdateTestServer m_oServer;
    QTemporaryDir m_oData;
    QString m_sReleaseUrl;
    bool m_fBeta = false;
    // Stands before the window, whose handler writes to it, so it is still there while the window
    // is being destroyed.
    int m_nNotified = 0;
    TMessageWindow m_oWnd{[this](TMessage& AMsg) {
        if (AMsg.Msg == UMAppUpdateNotify)
            ++m_nNotified;
    }};
};

TEST_F(AppUpdater, CheckHistoryAndDownloadMakeTheInstaller)
{
    const QByteArray sPackage = "#!/bin/sh\necho installer\n";
    Put(QStringLiteral("Brelvapp-2.5.run"), sPackage);
    Put(QStringLiteral("history.txt"), "v2.5 new\r\n- more\r\n");
    PutDescriptor(QStringLiteral("Brelvapp-2.5.run"), Sha256(sPackage));
    auto pUpdater = MakeUpdater();
    ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufCheckUpdates}));
    TAppUpdateInfo oInfo;
    EXPECT_EQ(pUpdater->GetResult(&oInfo), TAppUpdaterFlags{TAppUpdaterFlag::aufCheckUpdates});
    EXPECT_EQ(oInfo.m_nVersion, TestVersion("2.5"));
    EXPECT_EQ(oInfo.m_dtDate, EncodeDate(2026, 3, 1));
    EXPECT_FALSE(oInfo.m_fBeta);
    EXPECT_EQ(oInfo.m_sSha256, Sha256(sPackage));

    // Two requests in one call; both depend on what the check before them found.
    ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufHistory, TAppUpdaterFlag::aufDownload}));
    // Results add up: the flag of the earlier check is still set beside the two new ones.
    EXPECT_EQ(pUpdater->GetResult(nullptr),
              (TAppUpdaterFlags{TAppUpdaterFlag::aufCheckUpdates, TAppUpdaterFlag::aufHistory,
                                TAppUpdaterFlag::aufDownload}));
    EXPECT_EQ(Error(*pUpdater, TAppUpdaterFlag::aufHistory), QString());
    EXPECT_EQ(Error(*pUpdater, TAppUpdaterFlag::aufDownload), QString());
    QFile oHistory(DataFile(QStringLiteral("Brelvapp_history.txt")));
    ASSERT_TRUE(oHistory.open(QIODevice::ReadOnly));
    EXPECT_EQ(oHistory.readAll(), "v2.5 new\r\n- more\r\n");
    // The name is made from the file title in the options, not from the package's own name with
    // its version.
    const QString sInstaller = DataFile(QStringLiteral("Brelvapp_update.run"));
    EXPECT_EQ(pUpdater->InstallerFileName(), sInstaller);
    EXPECT_EQ(FileSha256(sInstaller), Sha256(sPackage));
    // The server delivers only bytes, so the updater itself has to make the file executable.
    EXPECT_TRUE(QFileInfo(sInstaller).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(sInstaller + QStringLiteral(".tmp")));
    TUpdateInstallerInfo oRecord;
    ASSERT_TRUE(ReadUpdateInstallerInfo(sInstaller, oRecord));
    EXPECT_EQ(oRecord.m_nVersion, TestVersion("2.5"));
    EXPECT_EQ(oRecord.m_sPackageSha256, Sha256(sPackage));
    // The package is the installer here, so both hashes are the same.
    EXPECT_EQ(oRecord.m_sInstallerSha256, Sha256(sPackage));
    int32_t nPos = 0, nMax = 0;
    pUpdater->GetDownloadProgress(nPos, nMax);
    // The progress keeps its final values after the download: position and maximum are both the
    // package's 25 bytes.
    EXPECT_EQ(nPos, sPackage.size());
    EXPECT_EQ(nMax, sPackage.size());
}

TEST_F(AppUpdater, PackagesBecomeTheInstallerOnlyWithTheRightHash)
{
    const QByteArray sRun = "#!/bin/sh\nexit 0\n";
    // The entry's path climbs out of the folder and its extension is in capitals. It must still be
    // recognized as the installer, but be written under the fixed name and not at its own path.
    const QByteArray sZip = MakeZip(m_oServer.Root(), {{"readme.txt", "x"}, {"../../evil/Setup.RUN", sRun}});
    const QByteArray sZipNoRun = MakeZip(m_oServer.Root(), {{"readme.txt", "x"}, {"setup.exe", "MZ"}});
    ASSERT_FALSE(sZip.isEmpty());
    Put(QStringLiteral("pkg.run"), sRun);
    Put(QStringLiteral("pkg.zip"), sZip);
    Put(QStringLiteral("norun.zip"), sZipNoRun);
    // The content for the case whose address ends in a slash and so gives no file name.
    Put(QStringLiteral("index"), sRun);
    struct Case
    {
        const char* pName;
        QString sPath;
        // The hash of what is downloaded: for a ZIP that of the archive, not of the installer
        // inside it.
        QByteArray sHash;
        QString sError;
        // Set only for an archive whose hash is right but which holds no installer: the archive
        // stays, while a package with a wrong or absent hash leaves nothing.
        const char* pLeftOver; // a file of the data folder besides the installer, or nullptr
    };
    const QString sFormat = QStringLiteral("Incorrect update format.");
    const Case aCases[] = {
        {"a plain installer", QStringLiteral("pkg.run"), Sha256(sRun), {}, nullptr},
        {"a ZIP: its installer entry to the fixed name", QStringLiteral("pkg.zip"), Sha256(sZip), {}, nullptr},
        {"an address naming a folder", QStringLiteral("folder/"), Sha256(sRun), {}, nullptr},
        {"a redirect within HTTPS", QStringLiteral("redirect/pkg.run"), Sha256(sRun), {}, nullptr},
        {"a wrong hash", QStringLiteral("pkg.run"), Sha256("other"), sFormat, nullptr},
        {"no hash in the descriptor", QStringLiteral("pkg.run"), {}, sFormat, nullptr},
        {"a ZIP without an installer stays", QStringLiteral("norun.zip"), Sha256(sZipNoRun), sFormat,
         "Brelvapp_update.zip"},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pName);
        // Files of the case before would spoil the listing below. The updater has to create the
        // folder again itself.
        QDir(DataFile({})).removeRecursively();
        PutDescriptor(c.sPath, c.sHash);
        // A new updater for each case, so that no result or error text is carried over.
        auto pUpdater = MakeUpdater();
        // The check succeeds in each case, even with a wrong or absent hash; only the download
        // refuses the package.
        ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufCheckUpdates}));
        ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufDownload}));
        EXPECT_EQ(Error(*pUpdater, TAppUpdaterFlag::aufDownload), c.sError);
        EXPECT_EQ(pUpdater->GetResult(nullptr).Contains(TAppUpdaterFlag::aufDownload), c.sError.isEmpty());
        const QString sInstaller = DataFile(QStringLiteral("Brelvapp_update.run"));
        EXPECT_EQ(QFileInfo::exists(sInstaller), c.sError.isEmpty());
        // The record beside the installer exists exactly when the installer does.
        EXPECT_EQ(QFileInfo::exists(UpdateInstallerInfoFileName(sInstaller)), c.sError.isEmpty());
        QStringList aExpected;
        if (c.sError.isEmpty())
            aExpected << QStringLiteral("Brelvapp_update.run") << QStringLiteral("Brelvapp_update.run.info");
        if (c.pLeftOver)
            aExpected << QString::fromLatin1(c.pLeftOver);
        // entryList returns names in sorted order, so the expected list must be sorted as well.
        aExpected.sort();
        // Nothing else: no temporary file, no archive, no file at the entry's own path.
        EXPECT_EQ(QDir(DataFile({})).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), aExpected);
        EXPECT_FALSE(QFileInfo::exists(m_oData.filePath(QStringLiteral("evil"))));
        if (c.sError.isEmpty()) {
            // The same bytes in each successful case, since the ZIP's entry holds the plain
            // installer.
            EXPECT_EQ(FileSha256(sInstaller), Sha256(sRun));
        }
    }
}

TEST_F(AppUpdater, OnlyHttpsAlsoAfterRedirects)
{
    const QByteArray sRun = "#!/bin/sh\n";
    Put(QStringLiteral("pkg.run"), sRun);
    // The package behind a redirect to plain http.
    PutDescriptor(QStringLiteral("redirect-http/pkg.run"), Sha256(sRun));
    auto pUpdater = MakeUpdater();
    // Passes, because the descriptor itself comes over HTTPS; only the package's address leads to
    // plain http.
    ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufCheckUpdates}));
    ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufDownload}));
    EXPECT_TRUE(Error(*pUpdater, TAppUpdaterFlag::aufDownload).contains(QLatin1String("http")))
        << Error(*pUpdater, TAppUpdaterFlag::aufDownload).toStdString();
    // Following the redirect would have logged the bare path. The request that was redirected has
    // the prefix in its path and does not match.
    for (const QJsonObject& o : ReadJsonLines(m_oServer.RequestLog()))
        EXPECT_NE(o.value(QStringLiteral("path")).toString(),
                  QStringLiteral("/pkg.run")); // the redirect was not followed
    EXPECT_FALSE(QFileInfo::exists(DataFile(QStringLiteral("Brelvapp_update.run"))));
    EXPECT_FALSE(QFileInfo::exists(DataFile(QStringLiteral("Brelvapp_update.run.tmp"))));

    // Descriptors: by plain http, behind a redirect to plain http, missing.
    for (const QString& sUrl :
         {Url(QStringLiteral("release.txt")).replace(QStringLiteral("https:"), QStringLiteral("http:")),
          Url(QStringLiteral("redirect-http/release.txt")), Url(QStringLiteral("missing.txt"))}) {
        SCOPED_TRACE(sUrl.toStdString());
        // The same updater goes on; it asks for the options again and so picks up the new address.
        m_sReleaseUrl = sUrl;
        ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufCheckUpdates}));
        // The first check of this test succeeded, so this also shows that a failed check withdraws
        // the earlier result.
        EXPECT_FALSE(pUpdater->GetResult(nullptr).Contains(TAppUpdaterFlag::aufCheckUpdates));
        EXPECT_FALSE(Error(*pUpdater, TAppUpdaterFlag::aufCheckUpdates).isEmpty());
    }
    // The served redirect within HTTPS works, so the refusals above are the scheme's.
    m_sReleaseUrl = Url(QStringLiteral("redirect/release.txt"));
    // Shows too that a check can succeed again after failures, with the same updater.
    ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufCheckUpdates}));
    EXPECT_TRUE(pUpdater->GetResult(nullptr).Contains(TAppUpdaterFlag::aufCheckUpdates));
}

TEST_F(AppUpdater, ACancelledDownloadLeavesNoFile)
{
    const QByteArray sBig(64 * 1024, 'x');
    Put(QStringLiteral("big.run"), sBig);
    // The slow path stretches the transfer, so the test can step in while it is still running.
    PutDescriptor(QStringLiteral("slow/big.run"), Sha256(sBig));
    // With beta enabled both descriptors are available, 2.5 as the release and 2.6 as the beta.
    // The newer one wins, and m_fBeta in the result tells where it came from.
    m_fBeta = true;
    Put(QStringLiteral("beta.txt"),
        "v2.6: " + Url(QStringLiteral("slow/big.run")).toUtf8() + "\r\nSHA256: " + Sha256(sBig) + "\r\n");
    auto pUpdater = MakeUpdater();
    ASSERT_TRUE(Run(*pUpdater, {TAppUpdaterFlag::aufCheckUpdates}));
    TAppUpdateInfo oInfo;
    pUpdater->GetResult(&oInfo);
    EXPECT_TRUE(oInfo.m_fBeta);
    EXPECT_EQ(oInfo.m_nVersion, TestVersion("2.6"));

    const int nBefore = m_nNotified;
    // Run is of no use here, as it would wait for the download to end.
    pUpdater->StartGet({TAppUpdaterFlag::aufDownload});
    int32_t nPos = 0, nMax = 0;
    // Some bytes must have arrived before the cancel, so that a transfer really under way is
    // broken off and not a request still waiting.
    ASSERT_TRUE(PollUntil([&] {
        pUpdater->GetDownloadProgress(nPos, nMax);
        return nPos > 0;
    }));
    // The full size is known as soon as the first bytes are counted.
    EXPECT_EQ(nMax, sBig.size());
    EXPECT_EQ(pUpdater->CurrentCmd(), TAppUpdaterFlag::aufDownload);
    pUpdater->CancelDownload();
    // Cancelling does not wait: the request still has to leave the pending set and send its
    // notification, as one that ended normally does.
    ASSERT_TRUE(PollUntil([&] {
        QCoreApplication::processEvents();
        return pUpdater->PendingCmds().IsEmpty() && m_nNotified > nBefore;
    }));
    EXPECT_EQ(Error(*pUpdater, TAppUpdaterFlag::aufDownload), QStringLiteral("Operation aborted"));
    EXPECT_FALSE(pUpdater->GetResult(nullptr).Contains(TAppUpdaterFlag::aufDownload));
    // The folder must hold no partly written file either.
    EXPECT_EQ(QDir(DataFile({})).entryList(QDir::Files), QStringList());

    // Destroying the updater in the middle of a transfer breaks it off.
    pUpdater->StartGet({TAppUpdaterFlag::aufDownload});
    ASSERT_TRUE(PollUntil([&] {
        pUpdater->GetDownloadProgress(nPos, nMax);
        return nPos > 0;
    }));
    // The destructor must have stopped the transfer and removed the partial file by the time it
    // returns, because the folder is listed right after it.
    pUpdater.reset();
    EXPECT_EQ(QDir(DataFile({})).entryList(QDir::Files), QStringList());
}

TEST_F(AppUpdater, TheSharedUpdaterLivesWhileAWindowIsRegistered)
{
    TMessageWindow oOther([](TMessage&) {});
    TAppUpdaterThread* p = GetAppUpdater(m_oWnd.Handle());
    EXPECT_EQ(GetAppUpdater(oOther.Handle()), p);
    EXPECT_EQ(GetAppUpdater(oOther.Handle()), p); // registered once
    // Three calls with two windows give two handlers; registering the same window again changes
    // nothing.
    EXPECT_EQ(p->GetHandlerCount(), 2);
    ReleaseAppUpdater(m_oWnd.Handle());
    EXPECT_EQ(p->GetHandlerCount(), 1);
    // The last window leaves and the updater is freed, so p must not be used from here on.
    ReleaseAppUpdater(oOther.Handle());
    TAppUpdaterThread* pNew = GetAppUpdater(oOther.Handle());
    EXPECT_EQ(pNew->GetHandlerCount(), 1); // a fresh one: the first was freed with its last window
    // Frees the shared updater although oOther is still registered with it.
    FreeAppUpdater();
    // With no address configured a check fails with a clear error.
    SetAppUpdateAddresses({}, {});
    TAppUpdaterOptions o = AppUpdaterOptions();
    EXPECT_EQ(o.m_sFileTitle, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    SetAppUpdateAddresses(QStringLiteral("https://a/r.txt"), QStringLiteral("https://a/b.txt"));
    // The options are built anew on each call, so addresses set after the earlier call show up
    // here.
    o = AppUpdaterOptions();
    EXPECT_EQ(o.m_sReleaseUrl, QStringLiteral("https://a/r.txt"));
    EXPECT_EQ(o.m_sBetaUrl, QStringLiteral("https://a/b.txt"));
    // The addresses are global; clearing them keeps them out of the tests that follow.
    SetAppUpdateAddresses({}, {});
    // Default options hold no address. An updater of its own leaves the shared one out of this
    // part.
    TAppUpdaterThread oNone([] { return TAppUpdaterOptions(); });
    oNone.AddHandler(m_oWnd.Handle());
    // Run returning true means that a check with nowhere to go still ends and notifies, instead of
    // staying pending.
    ASSERT_TRUE(Run(oNone, {TAppUpdaterFlag::aufCheckUpdates}));
    EXPECT_FALSE(Error(oNone, TAppUpdaterFlag::aufCheckUpdates).isEmpty());
}

} // namespace
