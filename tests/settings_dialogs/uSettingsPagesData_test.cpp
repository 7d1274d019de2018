// The rules of the general, data, converter and controller pages of the settings dialog without a
// screen, over the dialog's own working copy (TSettingsDlgData on settings of the test's own): seconds
// as typed into milliseconds, the desktop reader's port list and port names, the folders resolved,
// chosen and committed in temporary folders, the listen list after adds and deletes, the controller's
// re-read rows, and resets that leave pages at their defaults unmodified.

#include "settings_dialogs/uSConverterPgData.h"
#include "settings_dialogs/uSControllerPgData.h"
#include "settings_dialogs/uSDataPgData.h"
#include "settings_dialogs/uSGeneralPgData.h"
#include "settings_dialogs/uSecondsMs.h"
#include "settings_dialogs/uSettingsDlgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "support/LiveSettings.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Holds live settings and a dialog's working copy for the tests of four pages. The tests of rules
// that need no settings use plain TEST instead and do without it.
class PagesData : public ::testing::Test
{
protected:
    // Answers prepared for message boxes are held outside the fixture. One left over from a failed
    // test would otherwise answer a question in a later one.
    void TearDown() override { ResetNextAnswers(); }

    // Comes before m_oDlg because that member is constructed from the settings inside this one.
    TLiveSettings m_oLive;
    TSettingsDlgData m_oDlg{m_oLive.m_oSettings, false};
    TAppSettings& Work() { return m_oDlg.WorkSet(); }
};

// Reduces the listen list to its port numbers in list order, so adds, deletes and sorts can be
// compared in one step. Whether an item is active is not part of the result.
std::vector<uint16_t> Ports(const TAppSettings& ASettings)
{
    std::vector<uint16_t> ports;
    for (const TListenItem& item : ASettings.m_aListenItems)
        ports.push_back(item.m_nTcpPort);
    return ports;
}

} // namespace

TEST(SecondsMs, TheDigitsAsTypedAreTruncatedToWholeMillisecondsWithinThe32BitRange)
{
    // Both locales are named variables because the table below keeps references to them;
    // temporaries would be gone before the loop reads them.
    const QLocale c(QLocale::C);
    const QLocale german(QLocale::German);
    const struct
    {
        const char* m_sText;
        const QLocale& m_rLocale;
        // No value means that the text is not a number in the accepted form, which is different
        // from 0: "0.0001" is valid and truncates to 0 ms. An exponent, a second decimal point, a
        // lone sign and empty text all give no value.
        std::optional<int32_t> m_nMs;
    } cases[] = {
        {"1.001", c, 1001}, // the double product 1000.9999... would give 1000
        {"0.0019", c, 1},
        {"2.5", c, 2500},
        {"5", c, 5000},
        {".25", c, 250},
        {"4.", c, 4000},
        {"0.0001", c, 0},
        {"-1", c, -1000},
        {"+3", c, 3000},
        {"9999999", c, 2147483647}, // beyond 32-bit milliseconds: held at the top, never wrapped
        {"2147483647", c, 2147483647},
        {"2147483.647", c, 2147483647},
        {"1,5", german, 1500},
        {"1.234,5", german, 1234500},
        {"", c, std::nullopt},
        {"-", c, std::nullopt},
        {"1e3", c, std::nullopt},
        {"1.2.3", c, std::nullopt},
    };
    // The decimal sign follows the locale. In German "1.234,5" has a grouping point and a decimal
    // comma, so it is 1234.5 seconds or 1234500 ms. 2147483.647 seconds is exactly the largest
    // 32-bit count of milliseconds, and longer times are held at that value.
    for (const auto& t : cases)
        EXPECT_EQ(SecondsTextToMs(QString::fromLatin1(t.m_sText), t.m_rLocale), t.m_nMs) << t.m_sText;

    // What an edit stores: at least 1 ms; a negative value is "none" only where the page allows it.
    EXPECT_EQ(SecondsEditToMs(QStringLiteral("0.0001"), c), 1);
    // Empty text has no value at all, yet the edit still stores the minimum of 1 ms.
    EXPECT_EQ(SecondsEditToMs(QStringLiteral(""), c), 1);
    EXPECT_EQ(SecondsEditToMs(QStringLiteral("-1"), c), 1);
    // The third argument is what a negative entry is stored as. Without it "-1" is raised to the
    // minimum of 1 ms like any other value that is too small.
    EXPECT_EQ(SecondsEditToMs(QStringLiteral("-1"), c, -1), -1);
    // A negative entry becomes the given value as it stands: -0.5 seconds is stored as -1, not as
    // -500 ms.
    EXPECT_EQ(SecondsEditToMs(QStringLiteral("-0.5"), c, -1), -1);
}

TEST(SGeneralPgRules, PortNamesFromItemsAndTypedText)
{
    // The port is the text before the bar, without the blanks around it. Text with no bar is taken
    // whole, blanks inside included, which smart-card reader names need. The caption of the
    // automatic item becomes the fixed "<auto>" kept in the settings.
    const struct
    {
        QString m_sText;
        QString m_sPort;
    } cases[] = {
        {TSGeneralPgData::AutoCaption(), QStringLiteral("<auto>")},
        {QStringLiteral("/dev/ttyUSB0 | Q5-USB s/n:1234 FW:1.2"), QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("/dev/ttyACM1|model"), QStringLiteral("/dev/ttyACM1")},
        {QStringLiteral("ACS ACR122U 00 00"), QStringLiteral("ACS ACR122U 00 00")},
        {QString(), QString()},
    };
    for (const auto& t : cases)
        EXPECT_EQ(TSGeneralPgData::ExtractUsbReaderPort(t.m_sText), t.m_sPort) << t.m_sText.toStdString();
}

TEST(SGeneralPgRules, ThePortListFollowsTheLiveSearchBits)
{
    // The complete case, from which the other readers are copied, so that each of them differs
    // only in its port and in the one property it tests.
    TRdInfo present;
    present.m_sPortName = QStringLiteral("/dev/ttyUSB0");
    present.m_nModel = TRdModel::rmQ5Usb;
    present.m_nSn = 1234;
    present.m_nFwVersion = 0x01020000;
    present.m_fPresent = true;
    TRdInfo bare = present;
    bare.m_sPortName = QStringLiteral("/dev/ttyUSB1");
    // Without a known model the item shows the bare port name, even though serial number and
    // firmware are filled in.
    bare.m_nModel = TRdModel::rmModelUndef;
    TRdInfo noSerial = present;
    noSerial.m_sPortName = QStringLiteral("/dev/ttyUSB3");
    // With serial number and firmware at 0 their parts are left out of the text, and the model
    // remains.
    noSerial.m_nSn = 0;
    noSerial.m_nFwVersion = 0;
    TRdInfo absent = present;
    absent.m_sPortName = QStringLiteral("/dev/ttyUSB2");
    // A reader that was found earlier but is no longer present gets no item.
    absent.m_fPresent = false;
    // The absent reader stands between present ones, which shows that it is skipped without
    // disturbing the order of the rest.
    const std::vector<TRdInfo> readers{present, absent, bare, noSerial};
    const QStringList ccid{QStringLiteral("Virtual PCD 00 00")};
    const QString sModel = RdModelToStr(TRdModel::rmQ5Usb);

    // The type of an item cannot be seen in its text, so the helper marks smart-card items.
    // Comparing the strings then checks the type as well.
    const auto texts = [&](TReaderTypes AScan) {
        QStringList list;
        for (const auto& item : TSGeneralPgData::MakePortItems(AScan, readers, ccid))
            list << item.m_sText + (item.m_nType == TPortType::ptCCID ? QStringLiteral(" [ccid]") : QString());
        return list;
    };
    const QString sAuto = TSGeneralPgData::AutoCaption();
    // Model and version go through the same conversion functions the page can use, so the check
    // concerns how the parts are put together and not how a model is spelled.
    const QString sFull = QStringLiteral("/dev/ttyUSB0 | %1 s/n:1234 FW:%2").arg(sModel, VersionToStr(0x01020000));
    const QString sNoSerial = QStringLiteral("/dev/ttyUSB3 | ") + sModel;
    // With no search switched on, the lists passed in are ignored and the automatic item stands
    // alone.
    EXPECT_EQ(texts({}), QStringList{sAuto});
    EXPECT_EQ(texts({TReaderType::rUsbReader}), (QStringList{sAuto, sFull, QStringLiteral("/dev/ttyUSB1"), sNoSerial}));
    EXPECT_EQ(texts({TReaderType::rCcidReader}), (QStringList{sAuto, QStringLiteral("Virtual PCD 00 00 [ccid]")}));
}

// The caption shows where the log really is, also when the folder is one an environment variable names.
TEST(SGeneralPgRules, TheDebugLogsCaptionShowsItsRealPath)
{
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Makes the log's folder one that a variable names. The caption must still show the path
    // written out, not a reference to the variable.
    qputenv("XDG_CONFIG_HOME", "/home/op/.config");
    const QString sLog = QStringLiteral("/home/op/.config/Tamberlyn/Brelvapp/Brelvapp.log");
    EXPECT_EQ(TSGeneralPgData::DebugLogCaption(QStringLiteral("Write debug log"), sLog),
              QStringLiteral("Write debug log (/home/op/.config/Tamberlyn/Brelvapp/Brelvapp.log)"));
    EXPECT_EQ(TSGeneralPgData::DebugLogCaption(QStringLiteral("Write debug log"), QStringLiteral("/tmp/a.log")),
              QStringLiteral("Write debug log (/tmp/a.log)"));
    // With no log path the caption is left as it is, without empty brackets.
    EXPECT_EQ(TSGeneralPgData::DebugLogCaption(QStringLiteral("Write debug log"), QString()),
              QStringLiteral("Write debug log"));
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(PagesData, GeneralPortsChosenAndTypedAndTheResetToDefaults)
{
    // The methods used below work on the dialog data alone, so the other two arguments can be null
    // here.
    TSGeneralPgData data(m_oDlg, nullptr, nullptr);
    // The second item shows more than its port, while the third is nothing but the reader's name.
    // This difference decides below whether a stored port is found again in the list.
    const std::vector<TSGeneralPgData::TPortItem> items{
        {TSGeneralPgData::AutoCaption(), TPortType::ptComPort},
        {QStringLiteral("/dev/ttyUSB0 | Q5 s/n:7"), TPortType::ptComPort},
        {QStringLiteral("Virtual PCD 00 00"), TPortType::ptCCID}};

    EXPECT_FALSE(data.ResetToDefault()) << "a page at its defaults stays unmodified";
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_EQ(data.StoredPortIndex(items), 0);

    // Choosing an item stores the port extracted from its text together with the item's type.
    data.PortChosen(items, 1);
    EXPECT_EQ(Work().m_sDeskReader, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Work().m_nRdPortType, TPortType::ptComPort);
    EXPECT_TRUE(m_oDlg.Modified());
    // The stored "/dev/ttyUSB0" is compared with the whole item text, "/dev/ttyUSB0 | Q5 s/n:7",
    // and does not match. -1 tells the page to show the name as typed text.
    EXPECT_EQ(data.StoredPortIndex(items), -1) << "the item shows more than the port: the name is typed text";
    data.PortChosen(items, 2);
    EXPECT_EQ(Work().m_nRdPortType, TPortType::ptCCID);
    EXPECT_EQ(data.StoredPortIndex(items), 2);

    // A typed name carries no type, so the type is worked out from the text. COM with a number, in
    // either case, and a device path are serial ports, while a reader name counts as a smart-card
    // reader. Empty text and "7abc" give the undefined type, but the text is stored as typed even
    // then.
    const struct
    {
        const char* m_sTyped;
        TPortType m_nType;
    } typed[] = {{"COM3", TPortType::ptComPort}, {"com12", TPortType::ptComPort},
                 {"/dev/ttyUSB4", TPortType::ptComPort}, {"Virtual PCD 00 01", TPortType::ptCCID},
                 {"", TPortType::ptPortUndef}, {"7abc", TPortType::ptPortUndef}};
    for (const auto& t : typed) {
        data.PortTyped(QString::fromLatin1(t.m_sTyped));
        EXPECT_EQ(Work().m_sDeskReader, QString::fromLatin1(t.m_sTyped));
        EXPECT_EQ(Work().m_nRdPortType, t.m_nType) << t.m_sTyped;
    }

    // Reset while the port is a smart-card reader: "<auto>" on a serial port, and the rest.
    data.PortChosen(items, 2);
    // The autostart choice is read back from the dialog data and not from the working copy, so a
    // reset has to deal with it separately.
    data.AutorunClicked(true);
    data.Save({false, true, false, false, true});
    // The calls above have raised the flag; lowered here, it shows below that the reset raises it
    // by itself.
    m_oDlg.SetModifiedFlag(false);
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_TRUE(m_oDlg.Modified());
    EXPECT_EQ(Work().m_sDeskReader, QStringLiteral("<auto>"));
    // Putting back the name alone would leave "<auto>" marked as a smart-card reader, so the type
    // has to be reset with it.
    EXPECT_EQ(Work().m_nRdPortType, TPortType::ptComPort);
    EXPECT_FALSE(m_oDlg.Autorun());
    EXPECT_EQ(Work().m_nScanReaders, TReaderTypes{TReaderType::rUsbReader});
    EXPECT_TRUE(Work().m_fZI100Mod);
    EXPECT_TRUE(Work().m_fUpdAutoCheck);
    EXPECT_FALSE(Work().m_fUpdBeta);
}

TEST_F(PagesData, DataFoldersResolvedChosenAndCommitted)
{
    // The folders are made on disk because the nearest existing one is looked up there. The
    // temporary folder is removed when this object goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path() + QStringLiteral("/base");
    const QString other = dir.path() + QStringLiteral("/other");
    for (const QString& p : {base + QStringLiteral("/Docs/Photo"), base + QStringLiteral("/Docs/sub"), other})
        ASSERT_TRUE(QDir().mkpath(p));
    // The base is passed with a slash at its end and the results are expected without a doubled
    // one.
    TSDataPgData data(m_oDlg, base + QLatin1Char('/'));

    // The documents folder chosen in its dialog: below the base relative, the base empty, another tree in full.
    const struct
    {
        // The chosen path is made relative by whole folder names. For a base of /t/base the folder
        // /t/basex only shares the first letters and is kept in full; a plain comparison of
        // beginnings would have stored "x". A slash at the end is dropped, and the base itself
        // becomes empty text.
        QString m_sChosen;
        QString m_sStored;
    } docCases[] = {
        {base + QStringLiteral("/Docs"), QStringLiteral("Docs")},
        {base + QStringLiteral("/Docs/sub/"), QStringLiteral("Docs/sub")},
        {base, QString()},
        {other, other},
        {base + QStringLiteral("x"), base + QStringLiteral("x")}, // a sibling whose name begins like the base
        {base.toUpper(), base.toUpper()},                         // names compare exactly
    };
    for (const auto& t : docCases)
        EXPECT_EQ(data.Chosen(TDataFolder::dfDoc, t.m_sChosen), t.m_sStored) << t.m_sChosen.toStdString();

    // The other folders are relative to the resolved documents folder.
    data.Chosen(TDataFolder::dfDoc, base + QStringLiteral("/Docs"));
    // The loop left another documents folder, so it is set to "Docs" again just before. Resolved
    // against the base this gives base/Docs, the folder the photo path is then made relative to.
    EXPECT_EQ(data.BaseOf(TDataFolder::dfPhoto), base + QStringLiteral("/Docs"));
    EXPECT_EQ(data.Chosen(TDataFolder::dfPhoto, base + QStringLiteral("/Docs/Photo")), QStringLiteral("Photo"));
    EXPECT_EQ(data.Chosen(TDataFolder::dfBackup, other), other);

    // Typed text is stored trimmed at its end; an environment reference is kept, expanded to resolve.
    const QByteArray oldVar = qgetenv("BRELV_TEST_PHOTOS");
    // The variable points at a folder that exists, so expanding the reference gives a real place
    // to start from.
    qputenv("BRELV_TEST_PHOTOS", other.toUtf8());
    const struct
    {
        // Blanks, tabs, line breaks and a slash are cut at the end only: " Photo" keeps its
        // leading blank, which may be part of a folder name. The variable reference stays as text,
        // so it still follows the variable if that changes later.
        const char* m_sTyped;
        const char* m_sStored;
    } typed[] = {{"Photo  ", "Photo"}, {"Photo/", "Photo"}, {"Photo\t\r\n", "Photo"}, {" Photo", " Photo"},
                 {"%BRELV_TEST_PHOTOS%/new", "%BRELV_TEST_PHOTOS%/new"}, {"", ""}};
    for (const auto& t : typed) {
        data.Commit(TDataFolder::dfPhoto, QString::fromLatin1(t.m_sTyped));
        EXPECT_EQ(data.Stored(TDataFolder::dfPhoto), QString::fromLatin1(t.m_sStored)) << t.m_sTyped;
    }
    data.Commit(TDataFolder::dfPhoto, QStringLiteral("%BRELV_TEST_PHOTOS%/new/deeper"));
    // Expansion happens when the folder is resolved, not when it is committed. Neither "new" nor
    // "deeper" exists, so the search climbs two levels and stops at the variable's folder.
    EXPECT_EQ(data.Resolve(TDataFolder::dfPhoto), other + QStringLiteral("/new/deeper"));
    EXPECT_EQ(data.NearestExisting(TDataFolder::dfPhoto), other) << "the dialog starts in the nearest existing folder";
    EXPECT_EQ(data.FolderToShow(TDataFolder::dfPhoto), other);
    qputenv("BRELV_TEST_PHOTOS", oldVar);

    data.Commit(TDataFolder::dfEvLog, QStringLiteral("no-such/folder"));
    // The documents folder is changed after the log folder was committed. The log path is resolved
    // when asked for, to base/missing-docs/no-such/folder, and the climb through three missing
    // levels ends at the base.
    data.Commit(TDataFolder::dfDoc, QStringLiteral("missing-docs"));
    // A relative documents folder of which nothing exists: the others resolve below it and show the base's.
    EXPECT_EQ(data.NearestExisting(TDataFolder::dfEvLog), base);
    data.Commit(TDataFolder::dfDoc, QStringLiteral("relative"));
    // A second page object over the same dialog data sees the "relative" just committed, because
    // the folders are kept in the working copy. With an empty base the climb finds no folder that
    // exists.
    TSDataPgData rootless(m_oDlg, QString());
    EXPECT_THROW(rootless.FolderToShow(TDataFolder::dfDoc), Exception) << "no existing folder is an error the operator sees";
}

TEST_F(PagesData, DataBackupModeAndReset)
{
    // This base does not have to exist, since mode, limits and reset work without looking at the
    // disk.
    TSDataPgData data(m_oDlg, QStringLiteral("/nowhere"));
    EXPECT_FALSE(data.ResetToDefault());
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_TRUE(data.DurationEnabled());
    EXPECT_FALSE(data.MaxEnabled());
    // Duration is already the default mode. Choosing it again returns false and leaves the flag
    // down.
    EXPECT_FALSE(data.SetBakStorMode(TBackupStorageMode::bsmDuration));
    EXPECT_FALSE(m_oDlg.Modified());
    EXPECT_TRUE(data.SetBakStorMode(TBackupStorageMode::bsmAll));
    EXPECT_TRUE(m_oDlg.Modified());
    // Keeping all backups needs neither limit, so both fields are disabled, but their values stay
    // for a later change of mode.
    EXPECT_FALSE(data.DurationEnabled());
    EXPECT_FALSE(data.MaxEnabled());
    EXPECT_EQ(Work().m_nBakStorDuration, 180) << "the limits stay as they are";
    data.SetBakStorMode(TBackupStorageMode::bsmMax);
    EXPECT_TRUE(data.MaxEnabled());
    // Moves both limits away from their defaults, and the next line does the same for the folder,
    // so the reset has mode, limits and folder to restore.
    data.SaveLimits(7, 3);
    data.Commit(TDataFolder::dfBackup, QStringLiteral("B"));
    m_oDlg.SetModifiedFlag(false);
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_TRUE(m_oDlg.Modified());
    EXPECT_EQ(Work().m_sBackupDir, QStringLiteral("Backups"));
    EXPECT_EQ(Work().m_nBakStorMode, TBackupStorageMode::bsmDuration);
    EXPECT_EQ(Work().m_nBakStorDuration, 180);
    EXPECT_EQ(Work().m_nBakStorMax, 10);

    // Portable settings have their own documents folder default.
    TAppSettings portableLive(true);
    // The dialog data are made from portableLive, which is therefore declared first and destroyed
    // last. With "Documents" as its folder the reset finds nothing to change, so this is the
    // default it compares with for portable settings.
    TSettingsDlgData portable(portableLive, true);
    portable.WorkSet().m_sDocDir = QStringLiteral("Documents");
    TSDataPgData portableData(portable, QStringLiteral("/nowhere"));
    EXPECT_FALSE(portableData.ResetToDefault());
}

TEST_F(PagesData, ConverterTimeOutKeepsNoneAndStoresTheDigitsAsTyped)
{
    TSConverterPgData data(m_oDlg);
    const QLocale c(QLocale::C);
    EXPECT_FALSE(data.ResetToDefault());
    EXPECT_DOUBLE_EQ(data.Load().m_nRequestTOSec, 5.0);
    // The text itself is passed to Save, not a number of seconds, which is why "1.001" arrives as
    // 1001 and is not cut to 1000 by rounding. "-1" is kept here as "none" and not raised to 1 ms.
    const struct
    {
        const char* m_sText;
        int32_t m_nMs;
    } cases[] = {{"-1", -1}, {"1.001", 1001}, {"0.0019", 1}, {"9999999", 2147483647}, {"0.5", 500}};
    for (const auto& t : cases) {
        data.Save(false, true, QString::fromLatin1(t.m_sText), c, 4);
        EXPECT_EQ(Work().m_nCvtRequestTO, t.m_nMs) << t.m_sText;
    }
    Work().m_nCvtRequestTO = -1;
    // "None" is handed to the page as -1.0. Dividing by 1000 like a normal time would show -0.001
    // instead.
    EXPECT_DOUBLE_EQ(data.Load().m_nRequestTOSec, -1.0);
    EXPECT_EQ(Work().m_nCvtRequestTries, 4);
    EXPECT_TRUE(data.ResetToDefault());
    // 5000 ms is the 5.0 seconds that Load gave for the untouched page above.
    EXPECT_EQ(Work().m_nCvtRequestTO, 5000);
    EXPECT_TRUE(Work().m_fCvtRestoreConnect);
}

TEST_F(PagesData, ListenListAfterAddsDeletesAndSorts)
{
    TSCvtSearchPgData data(m_oDlg);
    EXPECT_FALSE(data.ResetToDefault());
    EXPECT_EQ(Ports(Work()), (std::vector<uint16_t>{25000}));
    // Add returns the index of the new row, which is appended at the end: 1 after the single
    // default item, then 2.
    EXPECT_EQ(data.Add(25000), 1) << "duplicates are allowed";
    EXPECT_EQ(data.Add(80), 2);
    EXPECT_EQ(Ports(Work()), (std::vector<uint16_t>{25000, 25000, 80}));
    EXPECT_TRUE(m_oDlg.Modified());
    // Writing the port a row already has is no change and returns false.
    EXPECT_FALSE(data.ApplyPort(2, 80));
    EXPECT_TRUE(data.ApplyPort(2, 81));
    EXPECT_FALSE(data.ApplyPort(-1, 81)) << "no row selected";

    // Deletions: the row selected afterwards, with and without the question.
    m_oLive.m_oSettings.SetConfirmFlag(TConfirmFlag::cfDeleteItem, true);
    // The answer is prepared before the call, so the question is answered without a box on the
    // screen.
    SetNextAnswer(TMsgBoxResult::Cancel);
    EXPECT_EQ(data.Delete(1, false), TSCvtSearchPgData::kNotDeleted) << "refused";
    // Has to stop the test on failure, because last() must not be called on an empty list.
    ASSERT_FALSE(AskedTexts().isEmpty());
    EXPECT_EQ(AskedTexts().last(), QStringLiteral("Delete \"25000\"?"));
    EXPECT_EQ(Ports(Work()).size(), 3u);
    const struct
    {
        // The cases run one after another on the same list. The row returned is the one now at the
        // deleted index, or the new last row if the end was deleted, and -1 when the list is
        // empty. A row outside the list gives kNotDeleted, which the caller can tell apart from
        // that -1.
        int m_nRow;
        bool m_fSkip;
        int m_nNext;
        std::vector<uint16_t> m_aLeft;
    } deletes[] = {
        {2, true, 1, {25000, 25000}}, // the last of three: the new last row
        {5, true, TSCvtSearchPgData::kNotDeleted, {25000, 25000}},
        {0, false, 0, {25000}}, // asked and answered OK
        {0, true, -1, {}},       // the only row: none left
        {0, true, TSCvtSearchPgData::kNotDeleted, {}},
    };
    for (const auto& d : deletes) {
        // An answer is prepared only where a question will come. Set for a skipped question, it
        // would wait and answer a later one.
        if (!d.m_fSkip)
            SetNextAnswer(TMsgBoxResult::Ok);
        EXPECT_EQ(data.Delete(d.m_nRow, d.m_fSkip), d.m_nNext) << d.m_nRow;
        EXPECT_EQ(Ports(Work()), d.m_aLeft) << d.m_nRow;
    }

    // With deletion questions off in the live settings nothing is asked; "Do not ask" turns them off
    // in the live settings and in the working copy, so that Apply keeps them off.
    data.Add(1);
    data.Add(2);
    m_oLive.m_oSettings.SetConfirmFlag(TConfirmFlag::cfDeleteItem, false);
    // No answer is prepared, because no question is expected. Row 0 goes and the item behind it
    // moves up, so row 0 is returned.
    EXPECT_EQ(data.Delete(0, false), 0);
    m_oLive.m_oSettings.SetConfirmFlag(TConfirmFlag::cfDeleteItem, true);
    // The working copy's flag is raised too. Otherwise the last check of this part could pass
    // without Delete having cleared anything there.
    Work().SetConfirmFlag(TConfirmFlag::cfDeleteItem, true);
    SetNextAnswer(TMsgBoxResult::Ok);
    SetNextDontAsk(true);
    EXPECT_EQ(data.Delete(0, false), -1);
    EXPECT_FALSE(m_oLive.m_oSettings.m_nConfirms.Contains(TConfirmFlag::cfDeleteItem));
    EXPECT_FALSE(Work().m_nConfirms.Contains(TConfirmFlag::cfDeleteItem));

    // Check all, sort.
    data.Add(30);
    data.Add(10);
    data.Add(20);
    // One of the three items is made inactive, so checking all has something to do the first time
    // and nothing the second.
    data.SetRowActive(1, false);
    EXPECT_TRUE(data.SetCheckAll(true));
    EXPECT_FALSE(data.SetCheckAll(true));
    EXPECT_TRUE(data.SetCheckAll(false));
    EXPECT_TRUE(data.Sort());
    EXPECT_EQ(Ports(Work()), (std::vector<uint16_t>{10, 20, 30}));
    m_oDlg.SetModifiedFlag(false);
    EXPECT_TRUE(data.Sort()) << "a sorted list sorted again still counts as a change";
    EXPECT_TRUE(m_oDlg.Modified());
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_EQ(Ports(Work()), (std::vector<uint16_t>{25000}));
    // The items were all switched off before the reset. The default item comes back active, so the
    // reset restores more than the port number.
    EXPECT_TRUE(data.RowActive(0));
    TSCvtSearchPgData single(m_oDlg);
    EXPECT_FALSE(single.Sort()) << "one item: nothing to sort";
}

TEST_F(PagesData, ControllerRowsAreTheKindsAfterUndef)
{
    TSControllerPgData data(m_oDlg);
    EXPECT_FALSE(data.ResetToDefault());
    // Row n stands for bit n + 1, because bit 0 belongs to the undefined kind and has no row. Rows
    // 1, 2 and 3 are on by default, which makes 4 + 8 + 16 = 28.
    const std::vector<bool> defaults{false, true, true, true, false, false, false, false, false};
    for (int row = 0; row < TSControllerPgData::kRowCount; ++row)
        EXPECT_EQ(data.RowChecked(row), defaults[static_cast<size_t>(row)]) << row;
    EXPECT_EQ(TSControllerPgData::RowCaption(0), QStringLiteral("Controller information lines"));
    EXPECT_EQ(TSControllerPgData::RowCaption(8), QStringLiteral("Maximums for AntiCovid"));

    data.SetRowChecked(0, true);
    // Row 0 adds bit 1, worth 2, to the default 28.
    EXPECT_EQ(Work().m_nCtrRACParams.ToBits(), 28u | 2u);
    EXPECT_TRUE(data.CheckAll());
    // The nine rows cover bits 1 to 9: 1023 less bit 0 is 1022. A value of 1023 would mean that
    // the undefined kind had been set as well.
    EXPECT_EQ(Work().m_nCtrRACParams.ToBits(), 1022u) << "bit 0 is never set";
    EXPECT_FALSE(data.CheckAll());
    EXPECT_TRUE(data.UncheckAll());
    EXPECT_FALSE(data.UncheckAll());
    // Follows UncheckAll, so the set holds nothing but bit 4 of row 3, worth 16.
    data.SetRowChecked(3, true); // only "Keys"
    EXPECT_EQ(Work().m_nCtrRACParams.ToBits(), 16u);
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_EQ(Work().m_nCtrRACParams.ToBits(), 28u);
}

TEST_F(PagesData, ControllerSearchTimesAndTheSerialPollPassedThrough)
{
    TSCtrSearchPgData data(m_oDlg);
    EXPECT_FALSE(data.ResetToDefault());
    // A value that does not belong to this page, set to something recognisable so that the last
    // line can show that neither Save nor the reset touched it.
    Work().m_nScanRangeTO = 77;
    TSCtrSearchPgData::TValues v = data.Load();
    EXPECT_DOUBLE_EQ(v.m_nScanPeriodSec, 3.0);
    EXPECT_DOUBLE_EQ(v.m_nRequestTOSec, 0.5);
    v.m_nTries = 2;
    v.m_fExtendedScan = true;
    // The times are taken from the two texts and the remaining values from v. The seconds inside v
    // still say 3.0 and 0.5 here, but 2500 and 1001 ms are what gets stored.
    data.Save(v, {QStringLiteral("2.5"), QStringLiteral("1.001")}, QLocale(QLocale::C));
    EXPECT_EQ(Work().m_nCtrScanPeriod, 2500);
    EXPECT_EQ(Work().m_nCtrScanTO, 1001);
    EXPECT_DOUBLE_EQ(data.Load().m_nScanPeriodSec, 2.5);
    EXPECT_EQ(Work().m_nCtrScanTries, 2);
    EXPECT_TRUE(Work().m_fExCtrScan);
    EXPECT_TRUE(data.ResetToDefault());
    EXPECT_EQ(Work().m_nCtrScanPeriod, 3000);
    EXPECT_EQ(Work().m_nCtrScanTO, 500);
    EXPECT_FALSE(Work().m_fExCtrScan);
    EXPECT_EQ(Work().m_nScanRangeTO, 77) << "edited on the advanced page, not here";
}
