// The settings file as a whole: every area written and read back, the text other JSON readers take,
// the version gates, secrets in the secret store or scrambled in the file, and the file itself
// (owner-only, unreadable files kept aside, errors).

#include "foundation/AppSettingsFileFixture.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "platform/uSecretStore.h"
#include "support/SystemPython.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Every leaf of a document as path -> value.
void Leaves(const TJSONValue& v, const std::string& path, std::map<std::string, TJSONValue>& out)
{
    // Paths are built on the way down and begin with a dot, as in ".ui.themes[0].name"; the
    // comparisons further down use this spelling. An empty object or array adds no entry, so it
    // does not show up in the result.
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            Leaves(it.value(), path + "." + it.key(), out);
    } else if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i)
            Leaves(v[i], path + "[" + std::to_string(i) + "]", out);
    } else {
        out[path] = v;
    }
}

// Each test gets its own temporary directory and its own fake secret store. The store is
// registered globally, so code under test finds it without being handed it, and tests switch it
// off through m_fAvailable to act as a session without a secret service.
class AppSettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        SetSecretStore(&m_oStore);
    }
    // The global pointer leads to a member of this fixture, so it has to be cleared before the
    // fixture is destroyed.
    void TearDown() override { SetSecretStore(nullptr); }

    QString Path(const QString& AName) const { return m_oDir.filePath(AName); }
    static QByteArray ReadAll(const QString& AFile)
    {
        // A file that cannot be opened gives the same empty result as an empty file.
        QFile f(AFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteAll(const QString& AFile, const QByteArray& AData)
    {
        QFile f(AFile);
        // A failure here ends only WriteAll; the test that called it goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AData);
    }
    // The saved fields as one document (secrets in the clear key-less form, for comparison).
    static TJSONValue Doc(const TAppSettingsFields& s)
    {
        return AppSettingsToJson(s, TSettingsSecretsOut{true, QString()});
    }

    QTemporaryDir m_oDir;
    TFakeSecretStore m_oStore;
};

// First the filled settings are checked against the defaults, then they are saved and loaded
// again. The first half is needed for the second: a field left at its default would come back
// equal even if the reader skipped it.
TEST_F(AppSettingsFile, EveryFieldOfEveryAreaComesBackAsWritten)
{
    TAppSettings defaults(false);
    TAppSettings written(false);
    FillNonDefaults(written);

    // The filled settings differ from the defaults in every value the file holds, so a key that is
    // written but not read would show below.
    std::map<std::string, TJSONValue> leavesDef, leavesNew;
    Leaves(Doc(defaults), "", leavesDef);
    Leaves(Doc(written), "", leavesNew);
    for (const auto& [path, value] : leavesNew) {
        // The frame, the ids of list elements, the theme's name (themes are found by it) and the key
        // of the scrambled secrets (random for every file).
        if (path.starts_with(".info.") || path.ends_with(".id") || path == ".ui.themes[0].name" ||
            path == ".main.secretKey")
            continue;
        auto it = leavesDef.find(path);
        // Leaves that the defaults do not have, such as those of longer lists, have nothing to be
        // compared with and are passed over.
        if (it != leavesDef.end()) {
            EXPECT_NE(it->second, value) << path << " keeps its default in the test settings";
        }
    }

    // Both rounds save to the same path. In the second the store still holds the values of the
    // first but no longer answers, so the secrets can only come back through the file.
    for (bool fStore : {true, false}) {
        SCOPED_TRACE(fStore ? "secret store answers" : "no secret store");
        m_oStore.m_fAvailable = fStore;
        // Neither "sub" nor "sub/dir" exists yet, so saving has to create the directories.
        written.SetFileName(Path(QStringLiteral("sub/dir/Brelvapp.json")));
        SaveAppSettings(written);
        TAppSettings read(false);
        read.SetFileName(written.FileName());
        LoadAppSettings(read);
        // Doc writes the secrets as well, but they are also compared field by field below.
        EXPECT_EQ(Doc(read), Doc(written));
        EXPECT_EQ(read.m_sEMailPassword, written.m_sEMailPassword);
        EXPECT_EQ(read.m_sTgToken, written.m_sTgToken);
        // The highest bit of this value is set, so it is compared as unsigned. A reader that went
        // through a narrower or rounding number type would lose digits here.
        EXPECT_EQ(static_cast<uint64_t>(read.m_nCvtAuthKey), 0x89ABCDEF12345678ull);
        EXPECT_FALSE(read.Modified());
    }
}

TEST_F(AppSettingsFile, WrittenTextIsValidJsonForOtherReadersPrettyOrCompact)
{
    const QString python = SystemPython();
    if (!SystemPythonInstalled())
        GTEST_SKIP() << "python3 is not installed";
    TAppSettings s(false);
    FillNonDefaults(s);
    // JSON allows control characters in strings only as escapes, and a strict reader refuses them
    // raw. The space before "end" also matters to C++: without it the "e" would be read as another
    // digit of \x1f.
    s.m_sEMailLogin = QStringLiteral("ctl\x01\x1f end");
    for (bool fPretty : {false, true}) {
        s.m_fPrettyJson = fPretty;
        s.SetFileName(Path(fPretty ? QStringLiteral("pretty.json") : QStringLiteral("compact.json")));
        SaveAppSettings(s);
        QProcess p;
        // json.tool parses the file and exits with a code other than 0 when the text is not valid
        // JSON, so the exit code is the verdict and its error output the explanation.
        p.start(python, {QStringLiteral("-m"), QStringLiteral("json.tool"), s.FileName()});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        TAppSettings back(false);
        back.SetFileName(s.FileName());
        LoadAppSettings(back);
        EXPECT_EQ(back.m_sEMailLogin, s.m_sEMailLogin);
        EXPECT_EQ(back.m_sDocDir, s.m_sDocDir);
    }
    // The exact bytes are checked too: the pretty form uses CR LF line ends and two spaces of
    // indent, the compact form no white space at all in this opening part.
    const QByteArray pretty = ReadAll(Path(QStringLiteral("pretty.json")));
    EXPECT_TRUE(
        pretty.startsWith("{\r\n  \"info\": {\r\n    \"name\": \"Brelvapp\",\r\n    \"version\": \"1.13\"\r\n  }"));
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("compact.json")))
                    .startsWith(R"({"info":{"name":"Brelvapp","version":"1.13"},"history":{)"));
}

TEST_F(AppSettingsFile, RootMembersInTheFileOrder)
{
    TAppSettings s(false);
    // Walking the document gives the members in the order they were added, not sorted by name, so
    // the list of keys can be compared with the order in the file.
    const TJSONValue doc = Doc(s);
    std::vector<std::string> keys;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected = {"info",          "history",
                                               "main",          "debugLog",
                                               "Backup",        "checkForUpdates",
                                               "email",         "telegram",
                                               "popupMsg",      "ui",
                                               "externalTools", "hotkeys",
                                               "csv",           "deskReader",
                                               "readerMode",    "photoVerification",
                                               "webCam",        "eventMonitor",
                                               "converter",     "controller",
                                               "notCvtPorts",   "events",
                                               "eventLog"};
    EXPECT_EQ(keys, expected);
}

// Version gates: which documents are read at all, and what the old ones lose.
TEST_F(AppSettingsFile, DocumentsReadByNameAndVersion)
{
    struct TCase
    {
        const char* m_pInfo;
        bool m_fRead;
        bool m_fButtonsAndHotkeys;
    };
    // The third part of a version does not count, so 1.13.9 passes as 1.13, while 1.14 is already
    // too new. A missing or unreadable version is treated as an old one: the document is read, but
    // without buttons and hot keys. The name must match in case too.
    const TCase cases[] = {
        {R"({"name":"Brelvapp","version":"1.13"})", true, true},
        {R"({"name":"Brelvapp","version":"1.13.9"})", true, true},
        {R"({"name":"Brelvapp","version":"1.12"})", true, true},
        {R"({"name":"Brelvapp","version":"1.11"})", true, false},
        {R"({"name":"Brelvapp","version":"not a version"})", true, false},
        {R"({"name":"Brelvapp"})", true, false},
        {R"({"name":"Brelvapp","version":"1.14"})", false, false},
        {R"({"name":"Brelvapp","version":"2.0"})", false, false},
        {R"({"name":"brelvapp","version":"1.13"})", false, false},
        {R"({"version":"1.13"})", false, false},
        {R"("Brelvapp")", false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.m_pInfo);
        // The text holds one value for each gate: "autoExitSec" shows whether the document was
        // read at all, the button and the hot key whether the parts gated at 1.12 were taken.
        const QByteArray text = QByteArray(R"({"info":)") + c.m_pInfo +
                                R"(,"main":{"autoExitSec":77},
            "ui":{"toolbars":[{"id":1,"buttons":[{"id":3}]}]},
            "hotkeys":{"hotkeys":[{"id":1,"hotkey":65,"global":true}]}})";
        WriteAll(Path(QStringLiteral("v.json")), text);
        TAppSettings s(false);
        // Set so that the check after loading proves something: loading clears the flag even when
        // the document is refused.
        s.SetModifiedFlag(true);
        s.SetFileName(Path(QStringLiteral("v.json")));
        LoadAppSettings(s);
        EXPECT_FALSE(s.Modified());
        EXPECT_EQ(s.m_nAutoExitSec, c.m_fRead ? 77u : 5u);
        const TMyTools& items = s.m_aToolBars[TMyToolbarId::mtbiMain].m_aItems;
        // The size is tested first, so a bar with no items is never indexed. The result is
        // compared with the expected flag, so a refused button is checked as strictly as an
        // accepted one.
        EXPECT_EQ(items.size() == 1 && items[0].m_nType == TMyToolType::mtBreak, c.m_fButtonsAndHotkeys);
        EXPECT_EQ(s.m_rShortcuts[TMyActionKind::maOpenItems] == (TMyShortcut{65, true}), c.m_fButtonsAndHotkeys);
    }
}

TEST_F(AppSettingsFile, FilesThatAreNotSettingsChangeNothing)
{
    // From not JSON at all to JSON of the wrong shape: empty text, plain words, an array at the
    // root, no "info", and an "info" that is not an object.
    const QByteArray texts[] = {"", "not json", "[1,2]", "{\"main\":{\"autoExitSec\":77}}", "{\"info\":[]}"};
    for (const QByteArray& text : texts) {
        WriteAll(Path(QStringLiteral("bad.json")), text);
        TAppSettings s(false);
        s.SetFileName(Path(QStringLiteral("bad.json")));
        LoadAppSettings(s);
        EXPECT_EQ(Doc(s), Doc(TAppSettings(false))) << text.toStdString();
    }
    TAppSettings s(false);
    // A file that does not exist is an ordinary case, as on a first start: loading returns without
    // an exception and leaves nothing marked as modified.
    s.SetFileName(Path(QStringLiteral("missing.json")));
    LoadAppSettings(s);
    EXPECT_FALSE(s.Modified());
}

TEST_F(AppSettingsFile, LoadNotifiesOnceWithTheFlagsOfTheAreasRead)
{
    WriteAll(Path(QStringLiteral("f.json")),
             R"({"info":{"name":"Brelvapp","version":"1.13"},"main":{"docDir":"x"},"debugLog":{},
                 "ui":{"tables":[{"id":4}]},"eventLog":{}})");
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("f.json")));
    // A copy of the update data is stored for each call, so the size of the list shows how often
    // the handler ran. Four areas are read, yet a single notification must carry the flags of them
    // all.
    std::vector<TAppSettings::TUpdateInfo> seen;
    struct TObs
    {
        TAppSettings* m_p;
        std::vector<TAppSettings::TUpdateInfo>* m_pSeen;
        void On(TSimpleNotifier*) { m_pSeen->push_back(m_p->U()); }
    } obs{&s, &seen};
    s.AddNotifyHandler<&TObs::On>(&obs);
    LoadAppSettings(s);
    s.RemoveNotifyHandler(&obs);
    ASSERT_EQ(seen.size(), 1u);
    using enum TAppSettings::TAppSetUFlag;
    const TAppSettings::TAppSetUFlags expected = {asufDocDir,    asufDebugLog, asufGui,   asufTableHint,
                                                  asufKeyFormat, asufTbHint,   asufOther, asufEventLog};
    EXPECT_EQ(seen[0].m_nFlags, expected);
    // The table set names the table listed in the file, id 4. The tool bar set stays empty because
    // the document has no "toolbars", although asufTbHint is raised.
    EXPECT_EQ(seen[0].m_nTables, TMyTableIds({TMyTableId::mtiTasks}));
    EXPECT_TRUE(seen[0].m_nTBs.IsEmpty());
}

// ---- secrets ----

TEST(AppSettingsSecrets, ScramblingRoundTripsAndFollowsTheFormat)
{
    const QString key = QStringLiteral("Ab3dEf6hIj9kLm2oPq5s");
    // The samples cover empty text, a single character, characters beyond ASCII and a text longer
    // than the key. The size check shows that each character takes two digits, including the
    // accented ones.
    for (const QString& text : {QString(), QStringLiteral("a"), QStringLiteral("p\u00e4ssw\u00f6rd 123 !\"\\"),
                                QStringLiteral("a text longer than the twenty characters of the key")}) {
        const QString enc = EncodePassword(text, key);
        EXPECT_EQ(enc.size(), 2 * text.size());
        EXPECT_EQ(enc, enc.toUpper());
        EXPECT_EQ(DecodePassword(enc, key), text);
        EXPECT_EQ(DecodePassword(enc.toLower(), key), text);
    }
    // Byte minus one, XOR the key, two upper-case digits: "b" (0x62) - 1 = 0x61, XOR "A" (0x41) = 0x20.
    EXPECT_EQ(EncodePassword(QStringLiteral("b"), QStringLiteral("A")), QStringLiteral("20"));
    // With an empty key the XOR step falls away and only the subtraction is left: 0x62 - 1 = 0x61.
    EXPECT_EQ(EncodePassword(QStringLiteral("b"), QString()), QStringLiteral("61"));
    EXPECT_TRUE(DecodePassword(QString(), key).isEmpty());
    // An odd digit at the end is ignored; decoding stops at a pair that is not hexadecimal.
    const QString enc = EncodePassword(QStringLiteral("abc"), key);
    EXPECT_EQ(DecodePassword(enc + QLatin1Char('F'), key), QStringLiteral("abc"));
    // The second pair is replaced, so decoding ends there. The first pair comes before the damage
    // and still gives "a".
    EXPECT_EQ(DecodePassword(enc.left(2) + QStringLiteral("zz") + enc.mid(4), key).left(1), QStringLiteral("a"));

    const QString k1 = NewSecretKey();
    const QString k2 = NewSecretKey();
    EXPECT_EQ(k1.size(), 20);
    EXPECT_NE(k1, k2);
    // isLetterOrNumber also accepts letters outside ASCII, so the second condition is needed.
    // Plain ASCII letters and digits need no escaping in the JSON text.
    for (QChar c : k1)
        EXPECT_TRUE(c.isLetterOrNumber() && c.unicode() < 128);
}

// With the store answering, the file holds neither the secrets nor the key that would scramble
// them. The store's entries are looked up by the absolute path of the settings file, so two
// settings files keep separate secrets.
TEST_F(AppSettingsFile, SecretsGoToTheSecretStoreAndStayOutOfTheFile)
{
    TAppSettings s(false);
    s.m_sEMailPassword = QStringLiteral("mail-secret");
    s.m_sTgToken = QStringLiteral("bot-secret");
    s.m_sKorvoDbPassword = QStringLiteral("korvo-secret");
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    SaveAppSettings(s);
    const QByteArray text = ReadAll(s.FileName());
    EXPECT_FALSE(text.contains("\"password\""));
    EXPECT_FALSE(text.contains("\"token\""));
    EXPECT_FALSE(text.contains("secretKey"));
    EXPECT_FALSE(text.contains("korvoDbPassword"));
    // All three test secrets end in "secret", so this search for the word before a closing quote
    // would catch a value written in the clear under any member name.
    EXPECT_FALSE(text.contains("secret\""));
    const QString abs = QFileInfo(s.FileName()).absoluteFilePath();
    EXPECT_EQ(m_oStore.m_oValues[EMailPasswordSecretKey(abs)], QStringLiteral("mail-secret"));
    EXPECT_EQ(m_oStore.m_oValues[TgTokenSecretKey(abs)], QStringLiteral("bot-secret"));
    EXPECT_EQ(m_oStore.m_oValues[KorvoDbPasswordSecretKey(abs)], QStringLiteral("korvo-secret"));

    TAppSettings back(false);
    back.SetFileName(s.FileName());
    // Fresh settings already hold a default for this password, so the check after loading shows
    // that the store's value replaced it.
    EXPECT_EQ(back.m_sKorvoDbPassword, QStringLiteral("masterkey"));
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("mail-secret"));
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("bot-secret"));
    EXPECT_EQ(back.m_sKorvoDbPassword, QStringLiteral("korvo-secret"));

    // An emptied secret leaves the store.
    s.m_sTgToken.clear();
    SaveAppSettings(s);
    // Counted rather than read with [], because [] would add the missing entry.
    EXPECT_EQ(m_oStore.m_oValues.count(TgTokenSecretKey(abs)), 0u);
}

TEST_F(AppSettingsFile, WithoutASecretStoreSecretsAreScrambledInTheFile)
{
    m_oStore.m_fAvailable = false;
    TAppSettings s(false);
    s.m_sEMailPassword = QStringLiteral("mail-secret");
    s.m_sTgToken = QStringLiteral("bot-secret");
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    SaveAppSettings(s);
    const QByteArray text = ReadAll(s.FileName());
    EXPECT_FALSE(text.contains("mail-secret"));
    EXPECT_FALSE(text.contains("bot-secret"));
    const TJSONValue doc = *JsonParse(text);
    // The key lies in the file beside the texts it scrambles. The test decodes them with it
    // directly, without the loader, to check the format itself.
    const QString key = QString::fromStdString(doc["main"]["secretKey"].get<std::string>());
    EXPECT_EQ(key.size(), 20);
    EXPECT_EQ(DecodePassword(QString::fromStdString(doc["email"]["password"].get<std::string>()), key),
              QStringLiteral("mail-secret"));
    EXPECT_EQ(DecodePassword(QString::fromStdString(doc["telegram"]["token"].get<std::string>()), key),
              QStringLiteral("bot-secret"));

    // A file holding scrambled secrets is read also when a store answers, and its values win.
    m_oStore.m_fAvailable = true;
    const QString abs = QFileInfo(s.FileName()).absoluteFilePath();
    // The store is given a different e-mail password so that the two sources disagree. The bot
    // token is in the file alone.
    m_oStore.m_oValues[EMailPasswordSecretKey(abs)] = QStringLiteral("older");
    TAppSettings back(false);
    back.SetFileName(s.FileName());
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("mail-secret"));
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("bot-secret"));
}

// When the store cannot take the secrets, the operator is told once which ones the settings file keeps
// and where; the engine's default password is no secret of theirs, and a store that takes them says
// nothing.
TEST_F(AppSettingsFile, SecretsKeptInTheFileAreToldOnce)
{
    // Notices collect in a list shared by the whole program and are handed out once. This call
    // throws away what earlier tests may have left.
    TakeAppSettingsNotices();
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    s.m_sEMailPassword = QStringLiteral("mail-secret");
    SaveAppSettings(s);
    EXPECT_TRUE(TakeAppSettingsNotices().isEmpty());

    m_oStore.m_fAvailable = false;
    // Settings with nothing but defaults are saved to another file: no store answers, yet there is
    // no secret of the operator's to report.
    TAppSettings defaults(false);
    defaults.SetFileName(Path(QStringLiteral("Defaults.json")));
    SaveAppSettings(defaults);
    EXPECT_TRUE(TakeAppSettingsNotices().isEmpty());

    // The store took the e-mail password in the first save, but now it cannot be reached, so both
    // secrets go into the file and a single notice names them together. The unchanged Korvo
    // password is not mentioned.
    s.m_sTgToken = QStringLiteral("bot-secret");
    SaveAppSettings(s);
    const QStringList aNotices = TakeAppSettingsNotices();
    ASSERT_EQ(aNotices.size(), 1);
    EXPECT_TRUE(aNotices[0].contains(QStringLiteral("the e-mail password, the bot token"))) << aNotices[0].toStdString();
    EXPECT_FALSE(aNotices[0].contains(QStringLiteral("Korvo")));
    EXPECT_TRUE(aNotices[0].contains(QFileInfo(s.FileName()).absoluteFilePath())) << aNotices[0].toStdString();
    // The same secrets go to the same file again, and this time nothing is reported.
    SaveAppSettings(s);
    EXPECT_TRUE(TakeAppSettingsNotices().isEmpty());
}

// Three sessions on one file: with the store, without it, and with it again. An unreadable secret
// must not be mistaken for an emptied one, and a secret changed in the middle session must win
// over the older one in the store.
TEST_F(AppSettingsFile, ARunWithoutTheSecretStoreDoesNotLoseTheSecretsItKeeps)
{
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    s.m_sEMailPassword = QStringLiteral("kept");
    s.m_sTgToken = QStringLiteral("token");
    s.m_sKorvoDbPassword = QStringLiteral("korvo-kept");
    SaveAppSettings(s);

    // A session without the Secret Service: the secrets cannot be read, and saving must not write
    // them as empty into the file.
    m_oStore.m_fAvailable = false;
    TAppSettings offline(false);
    offline.SetFileName(s.FileName());
    LoadAppSettings(offline);
    EXPECT_TRUE(offline.m_sEMailPassword.isEmpty());
    EXPECT_EQ(offline.m_sKorvoDbPassword, QStringLiteral("masterkey"));
    // Of the three secrets this is the one the offline session sets itself, so it is the one that
    // goes into the file.
    offline.m_sTgToken = QStringLiteral("changed offline");
    SaveAppSettings(offline);
    const TJSONValue doc = *JsonParse(ReadAll(s.FileName()));
    // The member has to be absent, not empty: an empty "password" in the file would count as a
    // value at the next load and hide the one in the store.
    EXPECT_FALSE(doc["email"].contains("password"));
    // The default the offline run holds does not override the password the store keeps.
    EXPECT_FALSE(doc["main"].contains("korvoDbPassword"));
    EXPECT_TRUE(doc["telegram"].contains("token"));

    m_oStore.m_fAvailable = true;
    TAppSettings back(false);
    back.SetFileName(s.FileName());
    LoadAppSettings(back);
    EXPECT_EQ(back.m_sEMailPassword, QStringLiteral("kept"));
    // The store still holds "token" from the first session; the file's newer text takes
    // precedence. The other two are not in the file and come from the store.
    EXPECT_EQ(back.m_sTgToken, QStringLiteral("changed offline"));
    EXPECT_EQ(back.m_sKorvoDbPassword, QStringLiteral("korvo-kept"));
    // Saving with the store back moves the token over: the store gets the new value and the
    // scrambled copy leaves the file.
    SaveAppSettings(back);
    const QString abs = QFileInfo(s.FileName()).absoluteFilePath();
    EXPECT_EQ(m_oStore.m_oValues[TgTokenSecretKey(abs)], QStringLiteral("changed offline"));
    EXPECT_FALSE(ReadAll(s.FileName()).contains("\"token\""));
}

TEST_F(AppSettingsFile, ExportAlwaysHoldsTheSecretsScrambledAndImportReadsThem)
{
    TAppSettings s(false);
    s.m_sEMailPassword = QStringLiteral("mail-secret");
    s.m_sTgToken = QStringLiteral("bot-secret");
    ExportAppSettings(s, Path(QStringLiteral("export.json")));
    // The store would answer, but export does not ask it: an exported file has to carry its
    // secrets itself to be of use elsewhere. The same count after the import shows that reading
    // them does not ask either.
    EXPECT_EQ(m_oStore.m_nCalls, 0);
    const TJSONValue doc = *JsonParse(ReadAll(Path(QStringLiteral("export.json"))));
    EXPECT_TRUE(doc["email"].contains("password"));
    EXPECT_TRUE(doc["telegram"].contains("token"));

    TAppSettings copy(false);
    ImportAppSettings(copy, Path(QStringLiteral("export.json")));
    // Importing also makes the imported file the settings' file name.
    EXPECT_EQ(copy.FileName(), Path(QStringLiteral("export.json")));
    EXPECT_EQ(copy.m_sEMailPassword, QStringLiteral("mail-secret"));
    EXPECT_EQ(copy.m_sTgToken, QStringLiteral("bot-secret"));
    EXPECT_EQ(m_oStore.m_nCalls, 0);
}

// An imported file with values of the wrong kind: the rest is taken, those keep the settings' values,
// and the notice names each of them with the value that was not taken.
TEST_F(AppSettingsFile, ImportSaysWhichValuesOfTheWrongKindWereNotTaken)
{
    TAppSettings orig(false);
    orig.m_sEMailFrom = QStringLiteral("ops@example.org");
    orig.m_nEMailSmtpPort = 2525;
    ExportAppSettings(orig, Path(QStringLiteral("export.json")));
    TJSONValue doc = *JsonParse(ReadAll(Path(QStringLiteral("export.json"))));
    // The three bad values fail in different ways: text for a number, a number for text, and a
    // number of the right kind that is far out of range. The server name between them is good and
    // must be taken.
    doc["email"]["smtpPort"] = "abc";
    doc["email"]["from"] = 5;
    doc["email"]["smtpServer"] = "smtp.example.org";
    doc["ui"]["mainTabs"]["tabMinWidth"] = 999999999;
    WriteAll(Path(QStringLiteral("bad.json")), JsonToText(doc));
    // Drops notices from the steps above, so that the count below belongs to the import alone.
    TakeAppSettingsNotices();

    TAppSettings s(false);
    // These differ from both the defaults and the exported file, so the checks can tell "kept"
    // from "reset" and from "read".
    s.m_sEMailFrom = QStringLiteral("kept@example.org");
    s.m_nEMailSmtpPort = 587;
    ImportAppSettings(s, Path(QStringLiteral("bad.json")));
    EXPECT_EQ(s.m_sEMailSmtpServer, QStringLiteral("smtp.example.org"));
    // Import is stricter than a plain read, which would turn the number 5 into the text "5": here
    // a value of another kind is taken out first.
    EXPECT_EQ(s.m_sEMailFrom, QStringLiteral("kept@example.org"));
    EXPECT_EQ(s.m_nEMailSmtpPort, 587);
    EXPECT_EQ(s.m_nTabMinWidth, 76) << "a width beyond its range is not taken";
    const QStringList notices = TakeAppSettingsNotices();
    ASSERT_EQ(notices.size(), 1);
    // A value is named by its dotted path, followed by its JSON text in parentheses, so a string
    // appears with its quotes.
    EXPECT_TRUE(notices[0].contains(QStringLiteral(R"(email.smtpPort ("abc"))"))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("email.from (5)"))) << notices[0].toStdString();
    EXPECT_FALSE(notices[0].contains(QStringLiteral("smtpServer"))) << notices[0].toStdString();

    // A file of good kinds says nothing.
    ImportAppSettings(s, Path(QStringLiteral("export.json")));
    EXPECT_TRUE(TakeAppSettingsNotices().isEmpty());
}

// Widths that would break the tab bar or the notifications are not taken from a file; a minimum tab
// width above the maximum counts as the maximum.
TEST_F(AppSettingsFile, WindowSizesAreHeldToTheirRanges)
{
    // Each case changes one member of a document with default values. Values outside the range
    // fall back to the default: 76 and 200 for the tab widths, 320 and 80 for the notifications. A
    // minimum of 600 is within its own range but above the maximum of 200, so it becomes 200. 1000
    // and 4096 are accepted, 1001 is not.
    const struct
    {
        const char* area;
        const char* key;
        int64_t value;
        int32_t TAppSettingsFields::*field;
        int32_t expected;
    } cases[] = {
        {"mainTabs", "tabMinWidth", 999999999, &TAppSettingsFields::m_nTabMinWidth, 76},
        {"mainTabs", "tabMinWidth", -5, &TAppSettingsFields::m_nTabMinWidth, 76},
        {"mainTabs", "tabMinWidth", 150, &TAppSettingsFields::m_nTabMinWidth, 150},
        {"mainTabs", "tabMinWidth", 600, &TAppSettingsFields::m_nTabMinWidth, 200},
        {"mainTabs", "tabMaxWidth", 0, &TAppSettingsFields::m_nTabMaxWidth, 200},
        {"mainTabs", "tabMaxWidth", 1001, &TAppSettingsFields::m_nTabMaxWidth, 200},
        {"mainTabs", "tabMaxWidth", 1000, &TAppSettingsFields::m_nTabMaxWidth, 1000},
        {"popupMsg", "width", 999999999, &TAppSettingsFields::m_nPopupWidth, 320},
        {"popupMsg", "height", 10, &TAppSettingsFields::m_nPopupHeight, 80},
        {"popupMsg", "height", 4096, &TAppSettingsFields::m_nPopupHeight, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        TAppSettings s(false);
        TJSONValue doc = Doc(s);
        // Taken as a reference into doc, so that the assignment below changes the document that is
        // read and not a copy.
        TJSONValue& area = std::string(c.area) == "mainTabs" ? doc["ui"]["mainTabs"] : doc["popupMsg"];
        area[c.key] = c.value;
        uint32_t nVersion = 0;
        ASSERT_EQ(CheckAppSettingsDoc(doc, nVersion), TSettingsDocCheck::sdcOk);
        TSettingsSecretsIn secrets;
        AppSettingsFromJson(s, doc, nVersion, secrets);
        EXPECT_EQ(s.*c.field, c.expected);
    }
}

TEST_F(AppSettingsFile, ScrambledSecretsOfTheFileFormat)
{
    // An empty password reads as empty; an odd scrambled text loses its last digit.
    const QString key = QStringLiteral("K1");
    const QString enc = EncodePassword(QStringLiteral("xy"), key);
    // The scrambled "xy" has four digits and the added 7 makes five, so the last one has no
    // partner. The key K1 is given in the file itself, as the reader expects.
    WriteAll(Path(QStringLiteral("s.json")),
             QStringLiteral(R"({"info":{"name":"Brelvapp","version":"1.13"},"main":{"secretKey":"K1"},
                 "email":{"password":""},"telegram":{"token":"%1"}})")
                 .arg(enc + QLatin1Char('7'))
                 .toUtf8());
    TAppSettings s(false);
    // Set beforehand so that a password merely left alone would show up as "before".
    s.m_sEMailPassword = QStringLiteral("before");
    s.SetFileName(Path(QStringLiteral("s.json")));
    LoadAppSettings(s);
    EXPECT_EQ(s.m_sEMailPassword, QString());
    EXPECT_EQ(s.m_sTgToken, QStringLiteral("xy"));
}

// ---- the file ----

TEST_F(AppSettingsFile, FileIsReadableByItsOwnerOnlyAndReplacedWhole)
{
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    WriteAll(s.FileName(), R"({"info":{"name":"Brelvapp","version":"1.13"}})");
    // Qt writes the rights as hexadecimal digits for owner, user, group and others, so 0x6644
    // equals mode 0644. The file starts out readable by others, and the save must narrow that
    // instead of carrying it over.
    QFile::setPermissions(s.FileName(), QFileDevice::Permissions(0x6644));
    s.m_nAutoExitSec = 31;
    s.Save();
    struct stat st
    {
    };
    ASSERT_EQ(stat(QFile::encodeName(s.FileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Hidden files are listed too, so a temporary file left behind by the save would be found.
    EXPECT_EQ(QDir(m_oDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Brelvapp.json")});
    TAppSettings back(false);
    back.SetFileName(s.FileName());
    back.Load();
    EXPECT_EQ(back.m_nAutoExitSec, 31u);
}

TEST_F(AppSettingsFile, UnreadableFileIsKeptAsideInsteadOfOverwritten)
{
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    // This text breaks off in the middle of a value, so it is not JSON. The next one is sound JSON
    // of version 1.20, newer than this program reads. Both kinds must be kept aside.
    const QByteArray broken = "{\"info\":{\"name\":\"Brelvapp\",\"version\":\"1.13\"},\"main\":{\"autoExitSec\":";
    const QByteArray newer = R"({"info":{"name":"Brelvapp","version":"1.20"},"main":{"autoExitSec":9}})";
    WriteAll(s.FileName(), broken);
    TakeAppSettingsNotices();
    LoadAppSettings(s);
    EXPECT_EQ(s.m_nAutoExitSec, 5u);
    // Moved aside at once, before any save, and the notice says what the program does about it.
    EXPECT_FALSE(QFile::exists(s.FileName()));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable"))), broken);
    const QStringList notices = TakeAppSettingsNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("The default settings are used"))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(Path(QStringLiteral("Brelvapp.json.unreadable")))) << notices[0].toStdString();
    // The first copy has already been moved away and nothing stands in its place, so this save has
    // nothing to keep and must not touch the copy or add a second one.
    SaveAppSettings(s);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable"))), broken);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Brelvapp.json.unreadable.2"))));

    // A file that turns unreadable while the program runs is still kept aside before a save replaces it.
    const QString log = Path(QStringLiteral("debug.log"));
    // The log is shared by the whole program. It is sent to a file for this one save and switched
    // off again before the file is read.
    DebugLog().Setup(log, TLogLevel::llInfo, TLogComponents(), TDebugLog::NoSizeLimit, true);
    WriteAll(s.FileName(), broken);
    SaveAppSettings(s);
    DebugLog().Setup(QString(), TLogLevel::llDisabled, TLogComponents(), TDebugLog::NoSizeLimit, false);
    // An earlier copy is never overwritten: the name gets the next free number, so this one ends
    // in ".2" and the newer file below in ".3".
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable.2"))), broken);
    EXPECT_TRUE(ReadAll(log).contains("it is kept as")) << ReadAll(log).toStdString();

    WriteAll(s.FileName(), newer);
    SaveAppSettings(s);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable"))), broken);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable.3"))), newer);

    // A file this program wrote is simply replaced.
    SaveAppSettings(s);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Brelvapp.json.unreadable.4"))));
    uint32_t nVersion = 0;
    // The file now on disk is the program's own, so it passes the check and carries the current
    // version. That is what lets the save above replace it without a copy.
    EXPECT_EQ(CheckAppSettingsDoc(*JsonParse(ReadAll(s.FileName())), nVersion), TSettingsDocCheck::sdcOk);
    EXPECT_EQ(nVersion, AppSettingsFileVersion);

    // An export over a file of the user's is what the user asked for: nothing is kept.
    WriteAll(Path(QStringLiteral("mine.json")), "[]");
    ExportAppSettings(s, Path(QStringLiteral("mine.json")));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("mine.json.unreadable"))));
}

// A crafted settings file (deep nesting) must not stop the program at start-up: it is not read, the
// reason is logged, and it is moved aside before the next save replaces it.
TEST_F(AppSettingsFile, DeeplyNestedFileIsRefusedAndKeptAside)
{
    TAppSettings s(false);
    s.SetFileName(Path(QStringLiteral("Brelvapp.json")));
    QByteArray deep = R"({"info":{"name":"Brelvapp","version":"1.13"},"main":)";
    // The brackets match, so the text is well-formed and the depth is the only reason to refuse
    // it. The check on the log below names the limit, 512 levels.
    deep += QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    WriteAll(s.FileName(), deep);
    const QString log = Path(QStringLiteral("debug.log"));
    // The log has to be open before loading, because the reason is logged by the load and not by
    // the save.
    DebugLog().Setup(log, TLogLevel::llInfo, TLogComponents(), TDebugLog::NoSizeLimit, true);
    LoadAppSettings(s);
    SaveAppSettings(s);
    DebugLog().Setup(QString(), TLogLevel::llDisabled, TLogComponents(), TDebugLog::NoSizeLimit, false);
    // The default is still in place: the refused file left the settings as they were.
    EXPECT_EQ(s.m_nAutoExitSec, 5u);
    EXPECT_TRUE(ReadAll(log).contains("nest deeper than 512 levels")) << ReadAll(log).toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("Brelvapp.json.unreadable"))), deep);
    uint32_t nVersion = 0;
    EXPECT_EQ(CheckAppSettingsDoc(*JsonParse(ReadAll(s.FileName())), nVersion), TSettingsDocCheck::sdcOk);
}

TEST_F(AppSettingsFile, WriteErrorReachesTheCallerAndKeepsModified)
{
    // A plain file stands where the path needs a directory, so the settings file cannot be created
    // there whatever rights the user has.
    WriteAll(Path(QStringLiteral("plainfile")), "x");
    TAppSettings s(false);
    s.SetModifiedFlag(true);
    s.SetFileName(Path(QStringLiteral("plainfile/Brelvapp.json")));
    EXPECT_THROW(SaveAppSettings(s), EFCreateError);
    // The flag must survive the failure, since the changes are still not on disk and a later save
    // has to know of them.
    EXPECT_TRUE(s.Modified());
    // An empty file name fails with the same exception type, so callers need to handle just one.
    s.SetFileName(QString());
    EXPECT_THROW(SaveAppSettings(s), EFCreateError);
    EXPECT_TRUE(s.Modified());
}

} // namespace
