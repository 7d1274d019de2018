// Installed interface languages, the language module and the application object's
// language-dependent texts.

#include "app/uAppLanguages.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppStartup.h"
#include "app/uLocaleIds.h"
#include "foundation/uAppSettings.h"
#include "foundation/uGuiHandbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The translation context of these texts. It has to equal the one in the QT_TRANSLATE_NOOP marks
// below, or the marked texts would not be found.
const char* const kContext = "TApp";

QString TrLang(const char* AText)
{
    return QCoreApplication::translate(kContext, AText);
}

// The state of the loaded translation. The three fields are set and cleared together; an empty
// extension means that the built-in texts are in use.
struct TLanguageModule
{
    std::unique_ptr<QTranslator> m_pTranslator;
    QString m_sExt;
    QString m_sHandbookDir;
};

TLanguageModule& Module()
{
    static TLanguageModule s_module;
    return s_module;
}

// The handbooks of the language module: a file of the handbook's name (any case) in its folder.
std::optional<QByteArray> ReadLanguageHandbook(const QString& AName)
{
    const QString sDir = Module().m_sHandbookDir;
    // No value means that the language module has no such handbook or it cannot be opened. An
    // empty file is different: it gives an empty array, which counts as found.
    if (sDir.isEmpty())
        return std::nullopt;
    const QString sPath = FindFileNoCase(sDir, AName);
    QFile file(sPath);
    if (sPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Finds and loads the file into a new translator before it touches the current module, so a
// missing or unreadable file leaves the language in use as it is.
bool TryLoadTranslation(const QString& AExt)
{
    const QFileInfo base(LanguageFileBase());
    const QString sPath = FindFileNoCase(base.absolutePath(), base.fileName() + AExt);
    if (sPath.isEmpty())
        return false;
    auto pTranslator = std::make_unique<QTranslator>();
    if (!pTranslator->load(sPath))
        return false;
    // Must come before the new values are stored, since it empties the same fields and the
    // handbook source.
    ClearLanguageModule();
    TLanguageModule& m = Module();
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::installTranslator(pTranslator.get());
    // The application holds the bare pointer installed above. Moving the unique_ptr does not move
    // the translator, so that pointer stays valid.
    m.m_pTranslator = std::move(pTranslator);
    // The extension is taken as it is spelled on disk. It also names the handbook folder:
    // "Brelvapp.RUS" leads to "Languages/RUS".
    m.m_sExt = QFileInfo(sPath).suffix();
    m.m_sHandbookDir = base.absolutePath() + QLatin1Char('/') + m.m_sExt;
    SetHandbookLanguageSource(&ReadLanguageHandbook);
    return true;
}

} // namespace

// The closing dot matters to UpdateLanguages, which uses the name part as a prefix: without it,
// files of a program whose name merely begins the same would match too.
QString LanguageFileBase()
{
    return TApp::ExeDir() + QStringLiteral("/Languages/") + QFileInfo(TApp::ExeFileName()).completeBaseName() +
           QLatin1Char('.');
}

QString FindFileNoCase(const QString& ADir, const QString& AName)
{
    // The exact spelling is tried first, so it wins over a file that differs only in case and
    // spares reading the folder. The search below returns the name as it is on disk.
    const QFileInfo exact(ADir + QLatin1Char('/') + AName);
    if (exact.isFile())
        return exact.filePath();
    for (const QFileInfo& fi : QDir(ADir).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (fi.fileName().compare(AName, Qt::CaseInsensitive) == 0)
            return fi.filePath();
    }
    return {};
}

bool LoadLanguageLibrary(uint32_t ALCID)
{
    const QString sAbbrev = LocaleAbbrevLangName(ALCID);
    if (sAbbrev.isEmpty())
        return false;
    return TryLoadTranslation(sAbbrev) || TryLoadTranslation(sAbbrev.left(2));
}

void ClearLanguageModule()
{
    TLanguageModule& m = Module();
    // Taken out of the application before the translator is destroyed, and only if an application
    // object exists.
    if (m.m_pTranslator && QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(m.m_pTranslator.get());
    m.m_pTranslator.reset();
    m.m_sExt.clear();
    m.m_sHandbookDir.clear();
    SetHandbookLanguageSource({});
}

QString LanguageModuleExt()
{
    return Module().m_sExt;
}

// Rebuilds the list of languages: collects the extensions of the translation files, then gives
// each to a supported locale. Extensions that no locale claims are left out.
void TApp::UpdateLanguages()
{
    m_aLanguages.clear();
    const QFileInfo base(LanguageFileBase());
    QStringList aExts;
    for (const QFileInfo& fi : QDir(base.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (fi.fileName().startsWith(base.fileName(), Qt::CaseInsensitive))
            aExts.append(fi.suffix());
    }
    // An empty extension would be useless as a language and could not be told from the empty
    // result with which TakeExt reports that nothing was found.
    aExts.removeAll(QString());
    std::sort(aExts.begin(), aExts.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Removes the extension it returns, so each file serves one locale only. A file "Brelvapp.ru"
    // goes to the first supported locale whose abbreviation begins with "RU" and that has no
    // three-letter file.
    auto TakeExt = [&aExts](const QString& AWanted) -> QString {
        for (qsizetype i = 0; i < aExts.size(); ++i) {
            if (aExts[i].compare(AWanted, Qt::CaseInsensitive) == 0)
                return aExts.takeAt(i);
        }
        return {};
    };
    for (const TLocaleId& r : SupportedLocales()) {
        if (aExts.isEmpty())
            break;
        const QString sAbbrev = QString::fromLatin1(r.m_pAbbrev);
        QString sExt = TakeExt(sAbbrev);
        if (sExt.isEmpty())
            sExt = TakeExt(sAbbrev.left(2));
        if (sExt.isEmpty())
            continue;
        // The English name comes first, followed by " - " and the native name when there is one.
        // The extension stands in for a missing English name.
        QString sDisplay = LocaleEnglishLanguage(r.m_nLCID);
        if (sDisplay.isEmpty())
            sDisplay = sExt;
        const QString sNative = LocaleNativeLanguage(r.m_nLCID);
        if (!sNative.isEmpty())
            sDisplay += QStringLiteral(" - ") + sNative;
        m_aLanguages.push_back({sExt, r.m_nLCID, sDisplay});
    }
    // Equal names keep the order of SupportedLocales. Sorting changes positions, so an index from
    // FindLangByLCID holds only until the next UpdateLanguages.
    std::stable_sort(m_aLanguages.begin(), m_aLanguages.end(),
                     [](const TLangInfo& a, const TLangInfo& b) { return a.m_sDisplay < b.m_sDisplay; });
}

int TApp::FindLangByLCID(uint32_t ALCID) const
{
    for (std::size_t i = 0; i < m_aLanguages.size(); ++i)
        if (m_aLanguages[i].m_nLocale == ALCID)
            return static_cast<int>(i);
    return -1;
}

// True only when the language in use already is the wanted one. Every other way out returns false,
// even when the user agrees to the restart.
bool TApp::ApplyLanguage()
{
    uint32_t nWanted = g_pAppSettings != nullptr ? g_pAppSettings->m_nLanguage : 0;
    if (nWanted == 0)
        nWanted = GetSystemDefaultLCID();
    // A language without an installed translation counts as 0, so wanting one while m_nCurrLang is
    // 0 asks for no restart. The test reads m_aLanguages, so UpdateLanguages must have run before.
    const uint32_t nEffective = FindLangByLCID(nWanted) >= 0 ? nWanted : 0;
    if (nEffective == m_nCurrLang)
        return true;
    if (AppMsgBox(TrLang("Need to restart Brelvane. Continue?"), TMsgBoxIcon::Confirmation, TMsgBoxButtons::OkCancel) !=
        TMsgBoxResult::Ok)
        return false;
    // The restart flag is set only after the main window has agreed to close; if it refuses, the
    // program goes on in the old language.
    if (g_pAppMainWnd != nullptr && g_pAppMainWnd->CloseForRestart())
        SetRestartFlag(true);
    return false;
}

// Fills the tables with texts already translated. They do not follow a later change of translator,
// so this has to run again after one.
void TApp::UpdateLocStrings()
{
    m_aDirectStrs = {QString(), TrLang("In"), TrLang("Out")};

    // The macro only marks the texts for the translation tools and leaves them in English. The
    // loop below translates them, on each call.
    static const char* const kEvents[] = {
        QT_TRANSLATE_NOOP("TApp", "Unknown event"),
        QT_TRANSLATE_NOOP("TApp", "Open button from the inside"),
        QT_TRANSLATE_NOOP("TApp", "The key is not found in the bank keys"),
        QT_TRANSLATE_NOOP("TApp", "The key is found, the door is open"),
        QT_TRANSLATE_NOOP("TApp", "The key is found, access is not allowed"),
        QT_TRANSLATE_NOOP("TApp", "Open for the network operator"),
        QT_TRANSLATE_NOOP("TApp", "The key is found, the door is locked"),
        QT_TRANSLATE_NOOP("TApp", "Attempting to open the door button Blocker"),
        QT_TRANSLATE_NOOP("TApp", "The door is broken into"),
        QT_TRANSLATE_NOOP("TApp", "The door is left open (timeout)"),
        QT_TRANSLATE_NOOP("TApp", "Passage was"),
        QT_TRANSLATE_NOOP("TApp", "Restart controller"),
        QT_TRANSLATE_NOOP("TApp", "Hold the button opening"),
        QT_TRANSLATE_NOOP("TApp", "It tries to double passage"),
        QT_TRANSLATE_NOOP("TApp", "Door opened"),
        QT_TRANSLATE_NOOP("TApp", "Door closed"),
        QT_TRANSLATE_NOOP("TApp", "Lost power"),
        QT_TRANSLATE_NOOP("TApp", "Power has appeared"),
        QT_TRANSLATE_NOOP("TApp", "Turning lock (trigger)"),
        QT_TRANSLATE_NOOP("TApp", "Interlock (trigger)"),
        QT_TRANSLATE_NOOP("TApp", "The state of \"Electrical Control\" has been changed"),
        QT_TRANSLATE_NOOP("TApp", "Switching controller mode"),
        QT_TRANSLATE_NOOP("TApp", "Fire mode state changed"),
        QT_TRANSLATE_NOOP("TApp", "Security mode state changed"),
        QT_TRANSLATE_NOOP("TApp", "Entrance in to gateway"),
        QT_TRANSLATE_NOOP("TApp", "Blocked entrance to gateway (busy)"),
        QT_TRANSLATE_NOOP("TApp", "Allowed to enter the gateway"),
        QT_TRANSLATE_NOOP("TApp", "Blocked passage (Antipassback)"),
        QT_TRANSLATE_NOOP("TApp", "Hotel (Changed mode)"),
        QT_TRANSLATE_NOOP("TApp", "Hotel (Cards)"),
        QT_TRANSLATE_NOOP("TApp", "Key number"),
    };
    // Entry 0 stays blank and the texts start at 1, so m_aEventStrs has one element more than this
    // list. A text added here needs a larger array, and its place decides its index.
    static_assert(std::size(kEvents) + 1 == std::tuple_size_v<decltype(m_aEventStrs)>);
    m_aEventStrs[0].clear();
    for (std::size_t i = 0; i < std::size(kEvents); ++i)
        m_aEventStrs[i + 1] = TrLang(kEvents[i]);

    // The translation holds three abbreviations of equal length in one string. "SBM" gives n = 1
    // and puts "S", "B" and "M" at 1 to 3; six characters give two each, and a remainder is
    // dropped. Index 0, and all four when the text is shorter than three, remain a blank.
    const QString sAbbrs = TrLang("SBM");
    m_aKeyTypeAbbrs.fill(QStringLiteral(" "));
    if (sAbbrs.size() >= 3) {
        const qsizetype n = sAbbrs.size() / 3;
        for (int i = 0; i < 3; ++i)
            m_aKeyTypeAbbrs[static_cast<std::size_t>(i + 1)] = sAbbrs.mid(i * n, n);
    }
    m_aTzEverStrs = {TrLang("Never"), TrLang("Ever")};
    m_aFlagStrs = {QStringLiteral("-"), QStringLiteral("+")};
    m_aRdModeAbbrs = {QStringLiteral("iButton"), QStringLiteral("Wiegand")};
    // Indexed by firmware type, so the order must match the numbers the firmware catalogues use:
    // "fire" is 2 for converters but 3 for controllers.
    m_aCvtFwTypes = {TrLang("Unknown"), TrLang("Regular (std)"), TrLang("Fire protection (fire)")};
    m_aCtrFwTypes = {TrLang("Unknown"),        TrLang("Regular (std)"), TrLang("Blocking (blk)"), TrLang("Fire protection (fire)"),
                     TrLang("Expanded (exp)"), TrLang("Extended (ext)")};
}
