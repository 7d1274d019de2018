// Interface languages: translation files found in "Languages" beside the executable (built here with
// Qt's own lrelease), matched to locales, loaded as the language module, the restart question when the
// language changes, and the language-dependent texts of the application object.

#include "app/uApp.h"
#include "app/uAppLanguages.h"
#include "app/uAppMsgBox.h"
#include "app/uAppStartup.h"
#include "app/uLocaleIds.h"
#include "foundation/uAppSettings.h"
#include "foundation/uGuiHandbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Follows a translation from file to visible text. Files in "Languages" are matched to locales by
// their extension, LoadLanguageLibrary makes one of them the language module, UpdateLocStrings
// copies the texts into the arrays of TApp, and ApplyLanguage decides whether a new setting needs
// a restart. Tests that need real texts compile them with lrelease; those that only look at names
// use empty files. The loaded module, the restart flag, the settings and main window pointers and
// the message handler are shared by the process, so TearDown resets them.
class LanguagesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        ASSERT_TRUE(QDir().mkpath(LangDir()));
        TApp::SetExeFileName(m_oDir.path() + QStringLiteral("/Brelvapp"));
        // The earlier pointer is kept and put back, because m_oSettings dies with the fixture.
        m_pOldSettings = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
    }
    void TearDown() override
    {
        ClearLanguageModule();
        TApp::SetExeFileName(QString());
        g_pAppSettings = m_pOldSettings;
        // It may still point to a window that was local to the test body.
        g_pAppMainWnd = nullptr;
        SetAppMsgBoxHandler({});
        SetRestartFlag(false);
    }

    QString LangDir() const { return m_oDir.path() + QStringLiteral("/Languages"); }

    // A translation file of the TApp texts, compiled by lrelease.
    void MakeTranslation(const QString& AFileName, const QList<std::pair<const char*, QString>>& AMessages)
    {
        // Qt finds a translation by context and source text together, so the context must be named
        // "TApp" for that class to see the messages.
        QString sTs = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                                     "<TS version=\"2.1\"><context><name>TApp</name>\n");
        // Escaping keeps '&' and '<' in a text from breaking the XML. Both texts go into one arg
        // call, so a "%2" inside the source would not be taken for a placeholder.
        for (const auto& [pSource, sTranslation] : AMessages)
            sTs += QStringLiteral("<message><source>%1</source><translation>%2</translation></message>\n")
                       .arg(QString::fromUtf8(pSource).toHtmlEscaped(), sTranslation.toHtmlEscaped());
        sTs += QStringLiteral("</context></TS>\n");
        const QString sTsFile = m_oDir.path() + QStringLiteral("/fixture.ts");
        QFile ts(sTsFile);
        ASSERT_TRUE(ts.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ts.write(sTs.toUtf8());
        // Closed first, so that lrelease finds the complete text on disk.
        ts.close();
        const QString sOut = LangDir() + QLatin1Char('/') + AFileName;
        QProcess p;
        // Qt's own translation compiler, from the Qt installation the program runs on.
        p.start(QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease"),
                {sTsFile, QStringLiteral("-qm"), sOut});
        // Also false when lrelease could not be started at all, so the exit code below is that of
        // a real run.
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        ASSERT_TRUE(QFile::exists(sOut));
    }

    void MakeEmptyFile(const QString& AName)
    {
        QFile f(LangDir() + QLatin1Char('/') + AName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_oDir;
    int m_argc = 1;
    char m_szName[8] = "test";
    char* m_argv[1] = {m_szName};
    QCoreApplication m_oApp{m_argc, m_argv};
    TAppSettings m_oSettings{false};
    TAppSettings* m_pOldSettings = nullptr;
};

// A main window whose answer to CloseForRestart is set through fClose, so that a test can play a
// window that refuses to close.
struct TLanguageMainWnd : IAppMainWnd
{
    bool fClose = true;
    int nCloses = 0;
    void ShowNotification(int, const QString&, const QString&) override {}
    bool ShowPopupMsg(int, const QString&, const QString&) override { return false; }
    bool ShowTrayMsg(int, const QString&, const QString&) override { return false; }
    bool CloseForRestart() override
    {
        ++nCloses;
        return fClose;
    }
};

TEST_F(LanguagesFixture, InstalledLanguagesAreMatchedToLocales)
{
    struct TCase
    {
        QStringList aFiles;
        std::vector<std::pair<QString, uint32_t>> aLanguages; // extension, LCID, in display order
    };
    // The extension is kept as written in the file name ("RUS", "ukr") but matched without regard
    // to case, and so is the program name in "BRELVAPP.plk".
    const TCase aCases[] = {
        {{"Brelvapp.RUS", "Brelvapp.ukr"}, {{"RUS", 0x0419}, {"ukr", 0x0422}}},
        // Two letters: the first locale whose abbreviation begins with them.
        {{"Brelvapp.de"}, {{"de", 0x0407}}},
        {{"Brelvapp.en"}, {{"en", 0x0409}}},
        // No locale has it; other programs' files and folders are not languages.
        {{"Brelvapp.xyz", "Other.rus", "Brelvapp"}, {}},
        {{"BRELVAPP.plk"}, {{"plk", 0x0415}}},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.aFiles.join(' ').toStdString());
        QDir(LangDir()).removeRecursively();
        QDir().mkpath(LangDir());
        for (const QString& s : c.aFiles)
            MakeEmptyFile(s);
        // Present in every case although no expected list has French: a folder with a fitting name
        // must not count as a language.
        QDir().mkpath(LangDir() + QStringLiteral("/Brelvapp.fra"));
        TApp app;
        app.UpdateLanguages();
        std::vector<std::pair<QString, uint32_t>> aFound;
        for (const TLangInfo& r : app.m_aLanguages)
            aFound.emplace_back(r.m_sFileExt, r.m_nLocale);
        EXPECT_EQ(aFound, c.aLanguages);
        if (!aFound.empty()) {
            EXPECT_EQ(app.FindLangByLCID(aFound[0].second), 0);
        }
        // No case has a Japanese file, so -1 is the answer for a language that is not installed.
        EXPECT_EQ(app.FindLangByLCID(0x0411), -1);
    }
    TApp app;
    QDir(LangDir()).removeRecursively();
    QDir().mkpath(LangDir());
    MakeEmptyFile("Brelvapp.RUS");
    app.UpdateLanguages();
    ASSERT_EQ(app.m_aLanguages.size(), 1u);
    EXPECT_EQ(app.m_aLanguages[0].m_sDisplay, QStringLiteral("Russian - ") + LocaleNativeLanguage(0x0419));
}

TEST_F(LanguagesFixture, LoadedTranslationReplacesTheTexts)
{
    // Only four texts are translated; the checks below also read others, which must stay in
    // English.
    MakeTranslation(QStringLiteral("Brelvapp.rus"), {{"In", QStringLiteral("Вход")},
                                                     {"SBM", QStringLiteral("ПБМ")},
                                                     {"Never", QStringLiteral("Никогда")},
                                                     {"Fire protection (fire)", QStringLiteral("Пожарная (fire)")}});
    ASSERT_TRUE(LoadLanguageLibrary(0x0419));
    EXPECT_EQ(LanguageModuleExt(), QStringLiteral("rus"));
    TApp app;
    app.UpdateLocStrings();
    EXPECT_EQ(app.m_aDirectStrs[1], QStringLiteral("Вход"));
    EXPECT_EQ(app.m_aDirectStrs[2], QStringLiteral("Out"));
    // The four entries come from the single text "SBM": entry 0 is a blank, and entries 1 to 3
    // take one letter each, here from "ПБМ".
    EXPECT_EQ(app.m_aKeyTypeAbbrs, (std::array<QString, 4>{" ", "П", "Б", "М"}));
    EXPECT_EQ(app.m_aTzEverStrs[0], QStringLiteral("Никогда"));
    EXPECT_EQ(app.m_aCtrFwTypes[3], QStringLiteral("Пожарная (fire)"));
    EXPECT_EQ(app.m_aRdModeAbbrs[1], QStringLiteral("Wiegand"));
    EXPECT_EQ(app.m_aEventStrs[1], QStringLiteral("Unknown event"));
    EXPECT_EQ(app.m_aEventStrs[31], QStringLiteral("Key number"));

    ClearLanguageModule();
    // The arrays hold copies, so clearing the module does not change them until UpdateLocStrings
    // runs again.
    app.UpdateLocStrings();
    EXPECT_EQ(app.m_aDirectStrs[1], QStringLiteral("In"));
    EXPECT_EQ(app.m_aKeyTypeAbbrs, (std::array<QString, 4>{" ", "S", "B", "M"}));
}

TEST_F(LanguagesFixture, LanguageModuleFallsBackToTwoLettersAndCarriesHandbooks)
{
    // Read while no language is loaded, to have the built-in content for comparison later.
    const QByteArray aBuiltIn = LoadHandbookResource(QStringLiteral("RACTIONS"));
    const QByteArray aBuiltInTools = LoadHandbookResource(QStringLiteral("RTOOLS"));
    MakeTranslation(QStringLiteral("Brelvapp.ru"), {{"SBM", QStringLiteral("AB")}});
    EXPECT_FALSE(LoadLanguageLibrary(0x0422)); // Ukrainian: no file
    EXPECT_FALSE(LoadLanguageLibrary(0xFFFFFFFFu));
    ASSERT_TRUE(LoadLanguageLibrary(0x0419));
    // There is no "rus" file, so the two-letter one is taken, and the module keeps the extension
    // it was found under.
    EXPECT_EQ(LanguageModuleExt(), QStringLiteral("ru"));
    TApp app;
    app.UpdateLocStrings();
    // A translated key-type text shorter than three characters leaves all four blank.
    EXPECT_EQ(app.m_aKeyTypeAbbrs, (std::array<QString, 4>{" ", " ", " ", " "}));

    ASSERT_TRUE(QDir().mkpath(LangDir() + QStringLiteral("/ru")));
    // Translated handbooks lie in a folder named after the module's extension, with the resource
    // name in lower case.
    QFile hb(LangDir() + QStringLiteral("/ru/ractions"));
    ASSERT_TRUE(hb.open(QIODevice::WriteOnly));
    hb.write("{\"translated\":true}");
    hb.close();
    // The file was made after the language was loaded, so the folder is looked at on each call and
    // not only at loading.
    EXPECT_EQ(LoadHandbookResource(QStringLiteral("RACTIONS")), QByteArray("{\"translated\":true}"));
    EXPECT_EQ(LoadHandbookResource(QStringLiteral("RTOOLS")), aBuiltInTools); // not translated: built-in
    ClearLanguageModule();
    // The translated file is still on disk; without a language module it is no longer used.
    EXPECT_EQ(LoadHandbookResource(QStringLiteral("RACTIONS")), aBuiltIn);
}

TEST_F(LanguagesFixture, ChangingTheLanguageAsksForARestart)
{
    MakeTranslation(QStringLiteral("Brelvapp.rus"), {{"In", QStringLiteral("Вход")}});
    TApp app;
    app.UpdateLanguages();
    TLanguageMainWnd wnd;
    g_pAppMainWnd = &wnd;
    QStringList aAsked;
    // The handler refers to this variable, so each case can set its answer without installing a
    // new handler.
    TMsgBoxResult nAnswer = TMsgBoxResult::Ok;
    SetAppMsgBoxHandler([&](const QString& AText, TMsgBoxIcon, TMsgBoxButtons AButtons) {
        aAsked.append(AText);
        EXPECT_EQ(AButtons, TMsgBoxButtons::OkCancel);
        return nAnswer;
    });

    // fResult is true when the running texts already fit the setting, and false in each case that
    // asks for a restart, whatever the answer.
    struct TCase
    {
        uint32_t nCurrent, nSetting;
        TMsgBoxResult nAnswer;
        bool fClose;
        bool fResult, fAsked, fRestart;
    };
    // In the last row Russian is installed and built-in texts are running: the question is asked,
    // OK is answered, the window closes, and the restart flag is set. Cancel or a refused close
    // leaves the flag unset.
    const TCase aCases[] = {
        {0, 0xFFFFFFFFu, TMsgBoxResult::Ok, true, true, false, false}, // built-in texts already
        {0, 0x0422, TMsgBoxResult::Ok, true, true, false, false},      // no library: built-in texts
        {0x0419, 0x0419, TMsgBoxResult::Ok, true, true, false, false}, // already loaded
        {0x0419, 0xFFFFFFFFu, TMsgBoxResult::Cancel, true, false, true, false},
        {0x0419, 0xFFFFFFFFu, TMsgBoxResult::Ok, false, false, true, false}, // the close was refused
        {0, 0x0419, TMsgBoxResult::Ok, true, false, true, true},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.nCurrent << " -> " << c.nSetting);
        aAsked.clear();
        // The flag is shared by the process, so it is cleared before each case.
        SetRestartFlag(false);
        // The current language is simply set as a number; no module has to be loaded for the
        // decision.
        app.m_nCurrLang = c.nCurrent;
        m_oSettings.m_nLanguage = c.nSetting;
        nAnswer = c.nAnswer;
        wnd.fClose = c.fClose;
        EXPECT_EQ(app.ApplyLanguage(), c.fResult);
        EXPECT_EQ(aAsked.size(), c.fAsked ? 1 : 0);
        if (c.fAsked) {
            EXPECT_EQ(aAsked[0], QStringLiteral("Need to restart Brelvane. Continue?"));
        }
        EXPECT_EQ(RestartFlag(), c.fRestart);
    }
}

} // namespace
