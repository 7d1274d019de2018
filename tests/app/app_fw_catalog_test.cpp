// The firmware catalogues in the folder "ROM" beside the executable: which sections count, which
// model and type they fill, and the lookups that the pages use.

#include "app/uApp.h"
#include "foundation/uFileUtils.h"
#include "foundation/uIniFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes small INI catalogues into a "ROM" folder beside a pretended executable, lets TApp load
// them and checks what the lookups return. The fixture sets the executable path first, since the
// catalogue folder is found from it. WriteCatalog puts the text on disk, the Load methods turn it
// into the maps m_oCtrFws and m_oCvtFws, and the GetAuto and GetNew methods answer from those
// maps, so a changed file has no effect until it is loaded again. A last test takes the INI parser
// alone, without files.
class FwCatalogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        // No executable is created; only the folder part of this path matters.
        TApp::SetExeFileName(m_oDir.path() + QStringLiteral("/Brelvapp"));
    }
    void TearDown() override { TApp::SetExeFileName(QString()); }

    void WriteCatalog(const QString& AName, const QByteArray& AText)
    {
        // mkpath also succeeds when the folder is already there, so a test may write its catalogue
        // more than once.
        ASSERT_TRUE(QDir().mkpath(m_oDir.path() + QStringLiteral("/ROM")));
        QFile f(m_oDir.path() + QStringLiteral("/ROM/") + AName);
        // Truncating matters when a shorter text replaces a longer one, as ConverterSections does;
        // leftover sections would still be loaded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AText);
    }

    // Expected versions go through the same conversion as the catalogue, so the tests do not
    // depend on how the parts are packed into the number.
    static uint32_t Version(const char* AText)
    {
        uint32_t n = 0;
        TryStrToVersion(QString::fromLatin1(AText), n);
        return n;
    }

    QTemporaryDir m_oDir;
};

TEST_F(FwCatalogFixture, NoRomFolderOffersNothing)
{
    // Loading with no folder must simply leave the maps empty; the lookups then answer false, or 0
    // for a version.
    TApp app;
    app.LoadCvtFwInfoMap();
    app.LoadCtrFwInfoMap();
    EXPECT_TRUE(app.m_oCvtFws.empty());
    EXPECT_TRUE(app.m_oCtrFws.empty());
    TCtrFwInfo ctr;
    EXPECT_FALSE(app.GetAutoCtrFwInfo(TCtrModel(3), TCtrFwType::ctrfwStandard, ctr));
    TCvtFwType nType = TCvtFwType::cvtfwUnknown;
    EXPECT_EQ(app.GetNewCvtFwVersion(TCvtModel(1), 0, nType), 0u);
}

TEST_F(FwCatalogFixture, ControllerSections)
{
    // The date is written in the short format of the current locale, as the loader expects it, so
    // the test holds in any locale. Day 1 and month 2 differ, so swapped parts would show up.
    const QString sBuild = QLocale().toString(QDate(2020, 2, 1), QLocale::ShortFormat) + QStringLiteral(" 10:20:30");
    // Sections compete for model 3. The first has no Type and counts as standard; a type may be a
    // name ("fire") or a number ("2" for blk). "Type=5" must not fall back to standard, or that
    // later section would replace ctr3_std.rom. The section whose name differs from ctr3_fire.rom
    // only in case must not replace it either.
    WriteCatalog(QStringLiteral("ControllerFW.ini"), QByteArray("; supplied controller firmware\r\n"
                                                                "[ctr3_std.rom]\r\n"
                                                                "Version=1.2.3.4\r\n"
                                                                "Model=0,3\r\n"
                                                                "Build=") +
                                                         sBuild.toUtf8() +
                                                         "\r\n"
                                                         "[ctr3_fire.rom]\r\n"
                                                         "Version=2.0\r\n"
                                                         "Model=3\r\n"
                                                         "Type=fire\r\n"
                                                         "[ctr3_five.rom]\r\n"
                                                         "Model=3\r\n"
                                                         "Type=5\r\n"
                                                         "[ctr3_Fire.rom]\r\n"
                                                         "Model=3\r\n"
                                                         "Type=Fire\r\n"
                                                         "[ctr3_ext.rom]\r\n"
                                                         "Version=abc\r\n"
                                                         "Model=3\r\n"
                                                         "Type=x, ext,ext\r\n"
                                                         "[ctr3_ext2.rom]\r\n"
                                                         "Version=7\r\n"
                                                         "Model=3\r\n"
                                                         "Type=ext\r\n"
                                                         "[ctr23.rom]\r\n"
                                                         "Model=23\r\n"
                                                         "[ctr4_blk.rom]\r\n"
                                                         "Version=3.1\r\n"
                                                         "Model=4\r\n"
                                                         "Type=2\r\n");
    TApp app;
    app.LoadCtrFwInfoMap();
    ASSERT_EQ(app.m_oCtrFws.size(), 2u); // models 3 and 4; 23 is no model
    // For a lookup that finds nothing, sFile and nVersion hold the values of an untouched
    // TCtrFwInfo.
    struct TCase
    {
        int nModel;
        TCtrFwType nType;
        bool fFound;
        QString sFile;
        uint32_t nVersion;
    };
    // Dotted versions are compared through Version, while the bare "7" of ctr3_ext2.rom is
    // expected as the plain number 7.
    const TCase aCases[] = {
        {3, TCtrFwType::ctrfwStandard, true, "ctr3_std.rom", Version("1.2.3.4")},
        {3, TCtrFwType::ctrfwFire, true, "ctr3_fire.rom", Version("2.0")},
        {3, TCtrFwType::ctrfwBlk, false, "", 0},
        {3, TCtrFwType::ctrfwExpanded, false, "", 0},
        // " ext" (with its blank) is no name; the later section for the same type wins.
        {3, TCtrFwType::ctrfwExtended, true, "ctr3_ext2.rom", 7},
        {4, TCtrFwType::ctrfwBlk, true, "ctr4_blk.rom", Version("3.1")},
        {5, TCtrFwType::ctrfwStandard, false, "", 0},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << c.nModel << " type " << int(c.nType));
        // A fresh object in each round, so that a failed lookup cannot pass or fail because of
        // data from the round before.
        TCtrFwInfo info;
        EXPECT_EQ(app.GetAutoCtrFwInfo(TCtrModel(c.nModel), c.nType, info), c.fFound);
        EXPECT_EQ(info.m_sFilename, c.sFile);
        EXPECT_EQ(info.m_nVersion, c.nVersion);
    }
    TCtrFwInfo info;
    ASSERT_TRUE(app.GetAutoCtrFwInfo(TCtrModel(3), TCtrFwType::ctrfwStandard, info));
    EXPECT_EQ(info.m_dtBuild, EncodeDateTime(2020, 2, 1, 10, 20, 30, 0)) << sBuild.toStdString();
    ASSERT_TRUE(app.GetAutoCtrFwInfo(TCtrModel(3), TCtrFwType::ctrfwFire, info));
    EXPECT_EQ(info.m_dtBuild, 0.0); // no "Build" after a section that had one

    // Which type a device runs follows from its installed version.
    TCtrFwType nType = TCtrFwType::ctrfwUnknown;
    // The type goes in as unknown and comes out as fire, because the installed version 2.0 is the
    // one listed for ctr3_fire.rom. The result is the catalogue's version for that type.
    EXPECT_EQ(app.GetNewCtrFwVersion(TCtrModel(3), Version("2.0"), nType), Version("2.0"));
    EXPECT_EQ(nType, TCtrFwType::ctrfwFire);
    nType = TCtrFwType::ctrfwUnknown;
    // 9.9 is listed for no type of model 3, so the type stays unknown and 0 says that there is
    // nothing to offer.
    EXPECT_EQ(app.GetNewCtrFwVersion(TCtrModel(3), Version("9.9"), nType), 0u);
    EXPECT_EQ(nType, TCtrFwType::ctrfwUnknown);
    nType = TCtrFwType::ctrfwStandard;
    // With the type given, the installed version is not needed to find it: even 0 leads to the
    // standard firmware.
    EXPECT_EQ(app.GetNewCtrFwVersion(TCtrModel(3), 0, nType), Version("1.2.3.4"));
}

TEST_F(FwCatalogFixture, ConverterSections)
{
    // The model's name comes from the program itself, so the catalogue below tests a name and a
    // number in the same "Model" list.
    const QString sModel2 = CvtModelToStr(TCvtModel(2));
    // Later sections win, which makes the skipped ones visible: had "Type=2" in d.rom been taken
    // as fire, it would have replaced c.rom.
    WriteCatalog(QStringLiteral("ConverterFW.ini"), QStringLiteral("[a.rom]\nVersion=1.0\nModel=15,%1\n"
                                                                   "[b.rom]\nVersion=1.1\nModel=15\n"
                                                                   "[c.rom]\nVersion=2.0\nModel=14\nType=fire\n"
                                                                   "[d.rom]\nModel=14\nType=2\n"
                                                                   "[e.rom]\nVersion=3.0\nModel=14\nType=1\n")
                                                        .arg(sModel2)
                                                        .toUtf8());
    TApp app;
    app.LoadCvtFwInfoMap();
    TCvtFwInfo info;
    // 15 is no converter model: the name after it counts; alone it skips the section.
    ASSERT_TRUE(app.GetAutoCvtFwInfo(TCvtModel(2), TCvtFwType::cvtfwStandard, info));
    EXPECT_EQ(info.m_sFilename, QStringLiteral("a.rom"));
    // The map counts models and not sections: model 2 from a.rom, and model 14 with both c.rom and
    // e.rom.
    EXPECT_EQ(app.m_oCvtFws.size(), 2u);
    ASSERT_TRUE(app.GetAutoCvtFwInfo(TCvtModel(14), TCvtFwType::cvtfwFire, info));
    EXPECT_EQ(info.m_sFilename, QStringLiteral("c.rom")); // "2" is no converter type
    ASSERT_TRUE(app.GetAutoCvtFwInfo(TCvtModel(14), TCvtFwType::cvtfwStandard, info));
    EXPECT_EQ(info.m_sFilename, QStringLiteral("e.rom"));
    EXPECT_EQ(info.m_nType, TCvtFwType::cvtfwStandard);

    // Reading again starts afresh.
    WriteCatalog(QStringLiteral("ConverterFW.ini"), "[z.rom]\nModel=1\n");
    app.LoadCvtFwInfoMap();
    // Only the result counts here, since info still holds the data of e.rom from above.
    EXPECT_FALSE(app.GetAutoCvtFwInfo(TCvtModel(14), TCvtFwType::cvtfwStandard, info));
    // A section with neither Version nor Type is still found, as standard firmware.
    EXPECT_TRUE(app.GetAutoCvtFwInfo(TCvtModel(1), TCvtFwType::cvtfwStandard, info));
}

TEST(IniFile, SectionsInFileOrderAndValues)
{
    TIniFile ini;
    // The line before the first section belongs to none and is dropped. " x = 1 = 2 " is split at
    // its first '=' and trimmed, giving "x" and "1 = 2". [b] continues [B]: its z is added, but
    // its x comes too late, because the first value stays.
    ini.LoadFromText(QStringLiteral("key=before any section\n[B]\n x = 1 = 2 \n# note\n[a]\nY=\n[b]\nx=later\nz=3"));
    // A repeated section keeps the place and the spelling of its first appearance.
    EXPECT_EQ(ini.SectionNames(), (QStringList{"B", "a"}));
    // Asks for "b" and "X" where the text has "B" and "x": case is ignored for sections and for
    // keys.
    EXPECT_EQ(ini.ReadString("b", "X"), QStringLiteral("1 = 2"));
    EXPECT_EQ(ini.ReadString("B", "z"), QStringLiteral("3"));
    EXPECT_TRUE(ini.ValueExists("A", "y"));
    // "Y=" is a value that exists and is empty, so the default is not used; only a missing key
    // gets it, as the next line shows.
    EXPECT_EQ(ini.ReadString("a", "y", "default"), QString());
    EXPECT_EQ(ini.ReadString("a", "missing", "default"), QStringLiteral("default"));
    EXPECT_FALSE(ini.SectionExists("key"));
}

} // namespace
