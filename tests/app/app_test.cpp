// The application object's shared services: its update bracket, folders, CSV separator, texts and the
// newest supplied firmware versions.

#include "app/AppObserver.h"
#include "app/uApp.h"
#include "foundation/uAppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test sees only the fixture's settings through the global pointer, so writing to m_oSettings
// changes what a TApp in that test reads.
class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pOldSettings = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
    }
    // m_oSettings dies with the fixture; without this the global pointer would dangle in the next
    // test.
    void TearDown() override { g_pAppSettings = m_pOldSettings; }

    TAppSettings m_oSettings{true};
    TAppSettings* m_pOldSettings = nullptr;
};

TEST_F(AppFixture, BracketNotifiesOnceAndOnlyWithFlags)
{
    TApp app;
    TAppObserver obs;
    app.AddNotifyHandler<&TAppObserver::OnApp>(&obs);
    app.BeginUpdate();
    // The bracket nests: the first EndUpdate below closes only this inner level, so the observer
    // must still have heard nothing.
    app.BeginUpdate();
    app.AddUpdateFlag(TApp::TAppUFlag::aufAppMsgList);
    app.AddUpdateFlag(8); // not a flag
    app.EndUpdate();
    EXPECT_TRUE(obs.aCalls.empty());
    app.AddUpdateFlag(TApp::TAppUFlag::aufWebcamList);
    app.EndUpdate();
    ASSERT_EQ(obs.aCalls.size(), 1u);
    // Flags from both nesting levels arrive together in one call, and the 8 has left no trace in
    // the set.
    EXPECT_EQ(obs.aCalls[0], (TApp::TAppUFlags{TApp::TAppUFlag::aufAppMsgList, TApp::TAppUFlag::aufWebcamList}));
    // The earlier flags were used up by their notification, so a bracket without new ones ends
    // silently.
    app.BeginUpdate();
    app.EndUpdate();
    EXPECT_EQ(obs.aCalls.size(), 1u);
    app.EndUpdate(); // unbalanced: ignored
    app.RemoveNotifyHandler(&obs);
}

TEST_F(AppFixture, DocumentFolderResolvesRelativeSettingsAgainstTheBase)
{
    TApp app(true);
    const QString sBase = QFileInfo(TApp::ExeFileName()).absolutePath();
    m_oSettings.m_sDocDir = QStringLiteral("Documents");
    EXPECT_EQ(app.GetFullDocDirPath(false), sBase + QStringLiteral("/Documents"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sAbs = dir.filePath(QStringLiteral("docs/sub"));
    m_oSettings.m_sDocDir = sAbs;
    EXPECT_EQ(app.GetFullDocDirPath(false), sBase + QStringLiteral("/Documents")); // cached
    // A changed setting takes effect only after this call drops the cached paths.
    app.UpdateDirPaths();
    // With true the folder is also created: nothing has made docs/sub before, and the next line
    // finds it.
    EXPECT_EQ(app.GetFullDocDirPath(true), sAbs);
    EXPECT_TRUE(QFileInfo(sAbs).isDir());
    EXPECT_EQ(app.GetFullBackupDirPath(false), sAbs + QStringLiteral("/Backups"));
    EXPECT_EQ(app.GetFullPhotoPath(QStringLiteral("a.jpg"), false), sAbs + QStringLiteral("/Photo/a.jpg"));
    // An absolute path is returned as given instead of being put under the documents folder.
    EXPECT_EQ(app.GetFullEvLogDir(QStringLiteral("/var/log/x"), false), QStringLiteral("/var/log/x"));
}

TEST_F(AppFixture, InstalledFoldersFollowTheDesktopFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    TApp app(false);
    EXPECT_EQ(app.GetDataDir(true), dir.filePath(QStringLiteral("cfg/Tamberlyn/Brelvapp")));
    EXPECT_TRUE(QFileInfo(app.GetDataDir(false)).isDir());
    m_oSettings.m_sDocDir.clear();
    // With TApp(false) an empty setting leads to the data folder, not to the program's folder.
    EXPECT_EQ(app.GetFullDocDirPath(false), dir.filePath(QStringLiteral("data/Tamberlyn/Brelvapp")));
    EXPECT_TRUE(app.GetFullDebugLogPath(false).endsWith(QStringLiteral(".log")));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(AppFixture, CsvSeparatorAndTexts)
{
    TApp app;
    m_oSettings.m_chCsvSep = QLatin1Char('|');
    EXPECT_EQ(app.GetCsvDelimiter(), QLatin1Char('|'));
    // A null character stands for no choice; the replacement is not fixed here, only that there is
    // one.
    m_oSettings.m_chCsvSep = QChar();
    EXPECT_FALSE(app.GetCsvDelimiter().isNull());
    EXPECT_EQ(app.m_aKeyTypeAbbrs[0], QStringLiteral(" "));
    EXPECT_EQ(app.m_aKeyTypeAbbrs[1], QStringLiteral("S"));
    EXPECT_EQ(app.m_aKeyTypeAbbrs[3], QStringLiteral("M"));
    EXPECT_EQ(app.m_aTzEverStrs[0], QStringLiteral("Never"));
    EXPECT_EQ(app.m_aTzEverStrs[1], QStringLiteral("Ever"));
    EXPECT_EQ(app.m_aFlagStrs[1], QStringLiteral("+"));
}

TEST_F(AppFixture, NewestSuppliedControllerFirmware)
{
    TApp app;
    TApp::TCtrFwTypeToInfoMap slots{};
    slots[0] = TCtrFwInfo{0x0201, 0, TCtrFwType::ctrfwStandard, QStringLiteral("std.rom")};
    slots[2] = TCtrFwInfo{0x0305, 0, TCtrFwType::ctrfwFire, QStringLiteral("fire.rom")};
    app.m_oCtrFws.push_back(slots);
    // The map gives a model's row in m_oCtrFws, here the one just added; ctrmQ3 has no entry and
    // so gets 0.
    app.m_oCtrFwMap[TCtrModel::ctrmQ7tNet] = 0;
    TCtrFwType t = TCtrFwType::ctrfwUnknown;
    EXPECT_EQ(app.GetNewCtrFwVersion(TCtrModel::ctrmQ3, 0x0201, t), 0u);
    // With an unknown type the installed version is looked up among the slots: 0x0305 is in slot
    // 2, which gives the fire type.
    EXPECT_EQ(app.GetNewCtrFwVersion(TCtrModel::ctrmQ7tNet, 0x0305, t), 0x0305u); // the type is learnt
    EXPECT_EQ(t, TCtrFwType::ctrfwFire);
    t = TCtrFwType::ctrfwStandard;
    EXPECT_EQ(app.GetNewCtrFwVersion(TCtrModel::ctrmQ7tNet, 0x0100, t), 0x0201u);
    t = TCtrFwType::ctrfwUnknown;
    // 0x0999 is in no slot, so no type can be learnt and there is nothing to offer.
    EXPECT_EQ(app.GetNewCtrFwVersion(TCtrModel::ctrmQ7tNet, 0x0999, t), 0u);
    EXPECT_EQ(t, TCtrFwType::ctrfwUnknown);
}

} // namespace
