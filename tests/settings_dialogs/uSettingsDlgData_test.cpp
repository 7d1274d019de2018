// The settings dialog's rules without a screen, on settings of the test's own and pages that stand in
// for the real ones: the page tree, pages made on first selection, validation that keeps a page in
// view, Apply's modified state, the resets, Apply into the live settings with observers recording
// every notification, export and import through real files, and the autostart entry in a temporary
// XDG folder.

#include "settings_dialogs/uSettingsDlgData.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsFile.h"
#include "foundation/uException.h"
#include "platform/uAutoStart.h"
#include "support/LiveSettings.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using P = TSettingPageId;
using SetFlag = TAppSetUFlag;

// A page standing in for a real one: its "control" holds the maximum of program messages.
class TTestPage : public ISettingsTab, public ISettingsPropertyPage
{
public:
    // All pages write to one log, so a test can check the order of calls across pages. The page
    // keeps references, so the dialog and the log must outlive its calls.
    TTestPage(ISettingsDlg& ADlg, P AId, std::vector<std::string>& ALog) : m_rDlg(ADlg), m_nId(AId), m_rLog(ALog) {}

    void Init() override { Log("init"); }
    // With ASave the control goes into the working copy, without it the copy goes into the
    // control. Until a save, a typed value exists only in m_nControl.
    void UpdateCtrlData(bool ASave) override
    {
        Log(ASave ? "save" : "load");
        if (ASave)
            m_rDlg.WorkSet().m_nAppMsgsMax = m_nControl;
        else
            m_nControl = m_rDlg.WorkSet().m_nAppMsgsMax;
    }
    // Follows the rule the dialog relies on: the modified flag goes up only if the reset changed
    // something. The call is logged before the early return, so a page already at 128 still shows
    // as "reset", but without the "load" that a real change adds.
    void ResetToDefault() override
    {
        Log("reset");
        if (m_rDlg.WorkSet().m_nAppMsgsMax == 128)
            return;
        m_rDlg.WorkSet().m_nAppMsgsMax = 128;
        m_rDlg.SetModifiedFlag(true);
        UpdateCtrlData(false);
    }
    bool ValidatePage() override
    {
        Log("validate");
        return m_fValid;
    }
    void SelectProperty(uint8_t AId, bool AExpand) override
    {
        m_nSelected = AId;
        m_fExpanded = AExpand;
    }
    // The user changes the control.
    void Type(int AValue)
    {
        // Only the control changes here. ParamChange leaves it to the dialog whether this counts
        // as a user's change, and under TLockCtrlEvents it does not.
        m_nControl = AValue;
        m_rDlg.ParamChange();
    }

    int m_nControl = 0;
    bool m_fValid = true;
    uint8_t m_nSelected = 0;
    bool m_fExpanded = false;

private:
    // Writes the call and the page number, for example "load 2" for the Data page.
    void Log(const char* AWhat) { m_rLog.push_back(std::string(AWhat) + " " + std::to_string(int(m_nId))); }

    ISettingsDlg& m_rDlg;
    P m_nId;
    std::vector<std::string>& m_rLog;
};

// Records the flags of every notification of the live settings, and what the live settings held then.
struct TFlagRecorder
{
    // Registered for exactly the recorder's lifetime. The live settings outlast it, so without the
    // removal in the destructor they would go on calling an object that is gone.
    explicit TFlagRecorder(TAppSettings& s) : m_s(s) { s.AddNotifyHandler<&TFlagRecorder::OnChange>(this); }
    ~TFlagRecorder() { m_s.RemoveNotifyHandler(this); }
    void OnChange(TSimpleNotifier*)
    {
        // The values are taken during the notification, not after Apply, so a test can tell which
        // settings were already stored at that moment.
        m_aFlags.push_back(m_s.U().m_nFlags);
        m_aBackupDirs.push_back(m_s.m_sBackupDir);
        // Thrown only after recording, so the failing notification is counted too.
        if (m_fThrow)
            throw Exception(QStringLiteral("observer failed"));
    }
    // A notification may arrive with no flags at all; only one that carries a flag counts as
    // raised.
    bool AnyRaised() const
    {
        for (const auto& f : m_aFlags)
            if (!f.IsEmpty())
                return true;
        return false;
    }
    TAppSettings& m_s;
    std::vector<TAppSettings::TAppSetUFlags> m_aFlags;
    std::vector<QString> m_aBackupDirs;
    bool m_fThrow = false;
};

// Runs the dialog's rules with every hook replaced by a recorder: pages shown, node selected,
// focus, Apply state, autostart writes and language requests. The dialog data is built on m_oLive,
// which therefore has to stay declared before it.
class SettingsDlgData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_oDir.isValid());
        m_sOldConfig = qgetenv("XDG_CONFIG_HOME");
        // Sends the autostart folder into the temporary directory, so that a test using the real
        // writer does not touch the user's own entries.
        qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        // Apply hands its autostart choice to this recorder and no file is written; only the last
        // test puts the real functions in.
        m_oData.ApplyEnv().m_fnAutoStart = [this](bool AWrite) { m_aAutoStart.push_back(AWrite); };
        m_oData.OnReadAutorun = [] { return false; };
        auto& hooks = m_oData.Hooks();
        // The dialog gets a bare pointer while m_aPages keeps ownership. Null is a legal answer
        // and means that the page has nothing to show yet.
        hooks.m_fnCreatePage = [this](P AId) -> ISettingsTab* {
            if (AId == P::spHotkeys) // a page that is still to come
                return nullptr;
            m_aPages.push_back(std::make_unique<TTestPage>(m_oData, AId, m_aLog));
            return m_aPages.back().get();
        };
        hooks.m_fnShowPage = [this](P, P ANew) { m_aShown.push_back(ANew); };
        hooks.m_fnSelectNode = [this](P AId) { m_nNode = AId; };
        hooks.m_fnFocusPage = [this] { ++m_nFocus; };
        hooks.m_fnModifiedChanged = [this](bool AOn) { m_aApply.push_back(AOn); };
        // Notes the live m_nAutoExitSec at the moment of the call. That setting is stored in
        // Apply's last step, so the value shows whether the language request came after it.
        hooks.m_fnApplyLanguage = [this] {
            m_aLanguageAsked.push_back(Live().m_nAutoExitSec);
        };
    }
    void TearDown() override
    {
        // The prepared answers are set through free functions and not held by the fixture, so a
        // leftover one could otherwise answer a question in the next test.
        ResetNextAnswers();
        qputenv("XDG_CONFIG_HOME", m_sOldConfig);
    }

    QString Path(const char* AName) const { return m_oDir.path() + QLatin1Char('/') + QLatin1String(AName); }
    TAppSettings& Live() { return m_oLive.m_oSettings; }
    // The cast holds because the create hook makes nothing but TTestPage. For a page not made yet
    // the result is null, so tests select a page before they use it.
    TTestPage* Page(P AId) { return static_cast<TTestPage*>(m_oData.Page(AId)); }

    QTemporaryDir m_oDir;
    QByteArray m_sOldConfig;
    TLiveSettings m_oLive;
    TSettingsDlgData m_oData{m_oLive.m_oSettings, false};
    std::vector<std::unique_ptr<TTestPage>> m_aPages;
    std::vector<std::string> m_aLog;
    std::vector<P> m_aShown;
    P m_nNode = P::spUndef;
    int m_nFocus = 0;
    std::vector<bool> m_aApply;
    std::vector<bool> m_aAutoStart;
    std::vector<uint32_t> m_aLanguageAsked;
};

// Page numbers run from 1 to 16. "Search" appears twice, as page 6 under Converter and page 8
// under Controller, so a caption alone does not identify a page.
TEST(SettingPages, TreeOfSixteenPagesWithTheirParents)
{
    const struct
    {
        int m_nPage;
        const char* m_sCaption;
        P m_nParent;
    } cases[] = {
        {1, "General", P::spUndef},         {2, "Data", P::spUndef},         {3, "Appearance", P::spUndef},
        {4, "Fonts", P::spGui},             {5, "Converter", P::spUndef},    {6, "Search", P::spConverter},
        {7, "Controller", P::spUndef},      {8, "Search", P::spController},  {9, "Events", P::spController},
        {10, "Event Log", P::spController}, {11, "Photo verification", P::spController},
        {12, "Notifications", P::spUndef},  {13, "Hotkeys", P::spUndef},     {14, "History", P::spUndef},
        {15, "Confirmations", P::spUndef},  {16, "Advanced", P::spUndef},
    };
    for (const auto& c : cases) {
        const P id = SettingPageOf(c.m_nPage);
        EXPECT_EQ(int(id), c.m_nPage);
        EXPECT_EQ(SettingPageCaption(id), QLatin1String(c.m_sCaption)) << c.m_nPage;
        EXPECT_EQ(SettingPageParent(id), c.m_nParent) << c.m_nPage;
    }
    // The numbers just outside the range, 0 and 17, and the far ones -1 and 255 all give spUndef,
    // so a bad number cannot become a page.
    for (int outside : {-1, 0, 17, 255})
        EXPECT_EQ(SettingPageOf(outside), P::spUndef);
    EXPECT_TRUE(SettingPageCaption(P::spUndef).isEmpty());
}

TEST_F(SettingsDlgData, ShowFillsTheCopyAndMakesOnlyTheFirstPage)
{
    // Set before Show, because Show is what fills the working copy from the live settings.
    Live().m_nAppMsgsMax = 77;
    m_oData.SetActivePageId(P::spData);
    m_oData.Show();
    EXPECT_EQ(m_oData.WorkSet().m_nAppMsgsMax, 77);
    EXPECT_EQ(m_oData.CurrPageId(), P::spData);
    EXPECT_EQ(m_nNode, P::spData);
    EXPECT_EQ(m_nFocus, 1);
    // Init comes before the first load, and no other page appears in the log: opening the dialog
    // makes just the page in view.
    EXPECT_EQ(m_aLog, (std::vector<std::string>{"init 2", "load 2"}));
    EXPECT_EQ(Page(P::spData)->m_nControl, 77);
    EXPECT_EQ(m_oData.Page(P::spGeneral), nullptr);
    EXPECT_FALSE(m_oData.Modified());

    // A page is made once; coming back shows the one kept.
    ASSERT_TRUE(m_oData.SelectPage(P::spFonts, true));
    ASSERT_TRUE(m_oData.SelectPage(P::spData, true));
    EXPECT_EQ(m_aPages.size(), 2u);
    EXPECT_EQ(m_aShown, (std::vector<P>{P::spData, P::spFonts, P::spData}));
    // A page still to come shows empty.
    ASSERT_TRUE(m_oData.SelectPage(P::spHotkeys, true));
    EXPECT_EQ(m_oData.CurrPageId(), P::spHotkeys);
    EXPECT_EQ(m_oData.CurrPage(), nullptr);
    // With no page object behind the selection there is nothing to reset, and the call answers
    // false instead of using a null page.
    EXPECT_FALSE(m_oData.DoResetPageDefault(false));
}

TEST_F(SettingsDlgData, AnInvalidPageIsNotLeft)
{
    m_oData.Show();
    Page(P::spGeneral)->m_fValid = false;
    // Show has already focused the page once; from zero, the 1 below belongs to the refused change
    // alone.
    m_nFocus = 0;
    EXPECT_FALSE(m_oData.SelectPage(P::spEvents, true));
    EXPECT_EQ(m_oData.CurrPageId(), P::spGeneral);
    EXPECT_EQ(m_nNode, P::spGeneral); // the tree goes back to the page in view
    EXPECT_EQ(m_nFocus, 1);
    EXPECT_EQ(m_oData.Page(P::spEvents), nullptr);
    // Apply and OK refuse it too, and nothing is written.
    Page(P::spGeneral)->Type(5);
    // Validation runs before anything is stored: the 5 typed stays in the control, the live value
    // stays 128 and the autostart writer is not called.
    EXPECT_FALSE(m_oData.DoApply());
    EXPECT_EQ(Live().m_nAppMsgsMax, 128);
    EXPECT_TRUE(m_aAutoStart.empty());
    // The tree's own selection is not asked while code moves it.
    {
        TLockCtrlEvents lock;
        // Under the lock the event is ignored; the same call after the block is handled and
        // refused by the invalid page. Both end on spGeneral, but for different reasons.
        m_oData.TreeSelected(P::spEvents);
    }
    EXPECT_EQ(m_oData.CurrPageId(), P::spGeneral);
    m_oData.TreeSelected(P::spEvents);
    EXPECT_EQ(m_oData.CurrPageId(), P::spGeneral);
    // Without the query the page is left.
    EXPECT_TRUE(m_oData.SelectPage(P::spEvents, false));
    EXPECT_EQ(m_oData.CurrPageId(), P::spEvents);
}

TEST_F(SettingsDlgData, ApplyFollowsTheUsersChangesOnly)
{
    m_oData.Show();
    {
        TLockCtrlEvents lock;
        // The control does change to 10, but the dialog ignores ParamChange while the lock is
        // held, so Apply stays disabled.
        Page(P::spGeneral)->Type(10);
    }
    EXPECT_FALSE(m_oData.Modified());
    Page(P::spGeneral)->Type(10);
    Page(P::spGeneral)->Type(11);
    EXPECT_TRUE(m_oData.Modified());
    // Two changes by the user give one entry: the hook is called when the state flips, not on
    // every edit.
    EXPECT_EQ(m_aApply, std::vector<bool>{true});
    ASSERT_TRUE(m_oData.DoApply());
    EXPECT_EQ(Live().m_nAppMsgsMax, 11);
    EXPECT_FALSE(m_oData.Modified());
    EXPECT_EQ(m_aApply, (std::vector<bool>{true, false}));
}

TEST_F(SettingsDlgData, ResetPageAtDefaultsLeavesApplyDisabled)
{
    m_oData.Show();
    // The page already holds 128, so the reset succeeds without raising the modified flag. The
    // return value says that it ran, not that something changed.
    ASSERT_TRUE(m_oData.DoResetPageDefault(false));
    EXPECT_FALSE(m_oData.Modified());
    Page(P::spGeneral)->Type(3);
    // Stores the 3 and lowers the flag, so that the raised flag after the next reset can come only
    // from the reset.
    ASSERT_TRUE(m_oData.DoApply());
    ASSERT_TRUE(m_oData.DoResetPageDefault(false));
    EXPECT_TRUE(m_oData.Modified());
    EXPECT_EQ(Page(P::spGeneral)->m_nControl, 128);
    EXPECT_EQ(Live().m_nAppMsgsMax, 3); // a reset changes only the working copy
}

TEST_F(SettingsDlgData, ResetAllResetsThePagesVisitedWhenConfirmed)
{
    m_oData.Show();
    ASSERT_TRUE(m_oData.SelectPage(P::spFonts, true));
    ASSERT_TRUE(m_oData.SelectPage(P::spGui, true));
    m_aLog.clear();
    // The answer is queued before the call that asks. On Cancel the pages must not be touched at
    // all, which the emptied log shows.
    SetNextAnswer(TMsgBoxResult::Cancel);
    EXPECT_FALSE(m_oData.DoResetDefault(true));
    EXPECT_TRUE(m_aLog.empty());
    SetNextAnswer(TMsgBoxResult::Ok);
    EXPECT_TRUE(m_oData.DoResetDefault(true));
    // The pages were visited in the order 1, 4, 3 but are reset in page order, and pages never
    // opened are left out. No "load" follows, because each page finds the value already at 128.
    EXPECT_EQ(m_aLog, (std::vector<std::string>{"reset 1", "reset 3", "reset 4"}));
    EXPECT_EQ(AskedTexts(), (QStringList{QStringLiteral("Really?"), QStringLiteral("Really?")}));
    m_aLog.clear();
    SetNextAnswer(TMsgBoxResult::Cancel);
    EXPECT_FALSE(m_oData.DoResetPageDefault(true));
    EXPECT_TRUE(m_aLog.empty());
}

TEST_F(SettingsDlgData, OkWithoutAChangeRaisesNoFlag)
{
    // Lowered before Show, so that a raised flag at the end could come only from DoApply.
    Live().SetModifiedFlag(false);
    m_oData.Show();
    TFlagRecorder rec(Live());
    ASSERT_TRUE(m_oData.DoApply());
    // Notifications themselves are allowed here; what must not happen is one that tells observers
    // of a change.
    EXPECT_FALSE(rec.AnyRaised());
    EXPECT_FALSE(Live().Modified());
    // The autostart choice is passed on at every Apply, even an unchanged one; false is what
    // OnReadAutorun answered.
    EXPECT_EQ(m_aAutoStart, std::vector<bool>{false});
    EXPECT_TRUE(m_aLanguageAsked.empty());
    EXPECT_FALSE(Live().IsUpdating());
}

TEST_F(SettingsDlgData, DocumentsFolderIsAnnouncedBeforeTheBackupSettings)
{
    m_oData.Show();
    m_oData.WorkSet().m_sDocDir = QStringLiteral("/srv/access");
    m_oData.WorkSet().m_nBakStorMode = TBackupStorageMode::bsmMax;
    m_oData.WorkSet().m_sBackupDir = QStringLiteral("Elsewhere");
    m_oData.SetAutorun(true);
    TFlagRecorder rec(Live());
    ASSERT_TRUE(m_oData.DoApply());
    ASSERT_EQ(rec.m_aFlags.size(), 1u); // the bracket's close raised nothing more
    EXPECT_TRUE(rec.m_aFlags[0].Contains(SetFlag::asufDocDir));
    // During the notification the live backup folder is still "Backups", although Apply has
    // "Elsewhere" to store. Observers of the documents folder therefore run while the old backup
    // settings are in force.
    EXPECT_EQ(rec.m_aBackupDirs[0], QStringLiteral("Backups"));
    EXPECT_EQ(Live().m_sBackupDir, QStringLiteral("Elsewhere"));
    EXPECT_EQ(Live().m_nBakStorMode, TBackupStorageMode::bsmMax);
    EXPECT_EQ(m_aAutoStart, std::vector<bool>{true});
}

TEST_F(SettingsDlgData, AFailingStepClosesTheBracketAndNotifiesOnce)
{
    m_oData.Show();
    m_oData.WorkSet().m_sDocDir = QStringLiteral("/srv/access");
    m_oData.WorkSet().m_nTabMinWidth = 90;
    TFlagRecorder rec(Live());
    rec.m_fThrow = true;
    // Typed but never stored in this test: both Apply calls below fail, and the live maximum is
    // still 128 at the end.
    Page(P::spGeneral)->Type(9);
    EXPECT_THROW(m_oData.DoApply(), Exception);
    // The update bracket has to close on the way out of the exception too; left open, the live
    // settings would go on counting as being updated.
    EXPECT_FALSE(Live().IsUpdating());
    // Closing the bracket after the failure must not notify a second time, so the one record is
    // that of the observer that threw.
    ASSERT_EQ(rec.m_aFlags.size(), 1u);
    EXPECT_TRUE(rec.m_aFlags[0].Contains(SetFlag::asufDocDir));
    EXPECT_EQ(Live().m_nTabMinWidth, 76); // what comes after the failure is not applied
    EXPECT_TRUE(m_oData.Modified());      // and stays to be applied

    // The autostart entry that cannot be written stops Apply before anything is stored.
    rec.m_fThrow = false;
    rec.m_aFlags.clear();
    // The page's 9 and the other changes still wait in the dialog, so this Apply has something to
    // store and fails before reaching it.
    m_oData.ApplyEnv().m_fnAutoStart = [](bool) { throw EOSError(QStringLiteral("refused"), 13); };
    EXPECT_THROW(m_oData.DoApply(), EOSError);
    EXPECT_FALSE(Live().IsUpdating());
    EXPECT_FALSE(rec.AnyRaised());
    EXPECT_EQ(Live().m_nAppMsgsMax, 128);
}

TEST_F(SettingsDlgData, BlocksAreCopiedOnlyWhenTheyDiffer)
{
    m_oData.Show();
    TAppSettings& c = m_oData.WorkSet();
    Live().SetModifiedFlag(false);
    TFlagRecorder rec(Live());
    // The same listening ports in a new list: nothing to copy.
    c.m_aListenItems = std::vector<TListenItem>(Live().m_aListenItems);
    ASSERT_TRUE(m_oData.DoApply());
    EXPECT_FALSE(rec.AnyRaised());
    EXPECT_FALSE(Live().Modified());

    c.m_aListenItems.push_back(TListenItem{true, 25001});
    c.m_nUdpTries = 5;
    c.m_rShortcuts.a[0].m_nHK = 0x4141;
    c.m_nPopupMax = 9;
    c.m_fCommonFacCP = true;
    ASSERT_TRUE(m_oData.DoApply());
    ASSERT_FALSE(rec.m_aFlags.empty());
    EXPECT_TRUE(rec.m_aFlags.back().Contains(SetFlag::asufCvtSearch));
    // One port was there before and 25001 was added, so the whole list has been taken over, not
    // just its first item.
    EXPECT_EQ(Live().m_aListenItems.size(), 2u);
    EXPECT_EQ(Live().m_nUdpTries, 5);
    EXPECT_TRUE(Live().m_rShortcuts.SameMyShortcuts(c.m_rShortcuts));
    EXPECT_EQ(Live().m_nPopupMax, 9);
    EXPECT_TRUE(Live().m_fCommonFacCP);
    EXPECT_TRUE(Live().Modified());
}

TEST_F(SettingsDlgData, SettingsNoPageEditsSurviveApply)
{
    m_oData.Show();
    // Another window changes them while the dialog is open.
    Live().m_nDevSort = -3;
    Live().m_aWinPos[0] = QPoint(11, 12);
    Live().m_nLastFacId = 42;
    Page(P::spGeneral)->Type(50);
    ASSERT_TRUE(m_oData.DoApply());
    EXPECT_EQ(Live().m_nDevSort, -3);
    EXPECT_EQ(Live().m_aWinPos[0], QPoint(11, 12));
    EXPECT_EQ(Live().m_nLastFacId, 42);
    EXPECT_EQ(Live().m_nAppMsgsMax, 50);
}

TEST_F(SettingsDlgData, LanguageRestartIsAskedAfterEverythingElse)
{
    m_oData.Show();
    m_oData.WorkSet().m_nLanguage = 0x0419;
    m_oData.WorkSet().m_nAutoExitSec = 17; // stored in the last step
    ASSERT_TRUE(m_oData.DoApply());
    // The hook saw 17, so the last step had already stored its value when the language was asked
    // for.
    EXPECT_EQ(m_aLanguageAsked, std::vector<uint32_t>{17});
    EXPECT_EQ(Live().m_nLanguage, 0x0419u);
    // The live language now equals the copy's, so a second Apply has no reason to ask again and
    // the count stays at 1.
    ASSERT_TRUE(m_oData.DoApply());
    EXPECT_EQ(m_aLanguageAsked.size(), 1u);
}

TEST_F(SettingsDlgData, AdvancedPageSelectsTheProperty)
{
    m_oData.SetActivePageId(P::spAdvanced);
    // Kept until the Advanced page is made and shown, then passed to it with the property
    // expanded.
    m_oData.SetAdvPropId(9);
    m_oData.Show();
    EXPECT_EQ(Page(P::spAdvanced)->m_nSelected, 9);
    EXPECT_TRUE(Page(P::spAdvanced)->m_fExpanded);
    ASSERT_TRUE(m_oData.SelectPage(P::spGeneral, true));
    // Does both steps for a caller on another page: selects the Advanced page and then the
    // property in it.
    ASSERT_TRUE(m_oData.SelectAdvancedPage(4, true));
    EXPECT_EQ(m_oData.CurrPageId(), P::spAdvanced);
    EXPECT_EQ(Page(P::spAdvanced)->m_nSelected, 4);
}

TEST_F(SettingsDlgData, ExportedFileImportedIntoFreshSettingsIsEqual)
{
    m_oData.Show();
    TAppSettings& c = m_oData.WorkSet();
    c.m_sEMailPassword = QStringLiteral("s3cret");
    c.m_sTgToken = QStringLiteral("123:abc");
    c.m_nCvtRequestTO = 777;
    c.m_aExcludeCom = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")};
    // Only typed into the control. The export has to save the page into the working copy first, or
    // the file would hold 128 instead of 64.
    Page(P::spGeneral)->Type(64);
    // ".json" is added only if the file name itself has no extension: "kept.cfg" stays as chosen,
    // while the dot in the folder "sub.dir" does not count and "name" becomes "name.json".
    const struct
    {
        const char* m_sChosen;
        const char* m_sWritten;
    } names[] = {{"plain", "plain.json"}, {"kept.cfg", "kept.cfg"}, {"sub.dir/name", "sub.dir/name.json"}};
    QDir().mkpath(Path("sub.dir"));
    for (const auto& n : names) {
        SetNextFileName(Path(n.m_sChosen));
        ASSERT_TRUE(m_oData.DoSettingsExport());
        ASSERT_TRUE(QFileInfo::exists(Path(n.m_sWritten))) << n.m_sWritten;
    }
    EXPECT_EQ(Live().m_nAppMsgsMax, 128); // the live settings are untouched
    EXPECT_EQ(AskedFiles().front().sFilter, QStringLiteral("Settings files (*.json)|*.json"));
    // An empty name is what a cancelled file dialog gives; the export then answers false.
    SetNextFileName(QString());
    EXPECT_FALSE(m_oData.DoSettingsExport());

    TAppSettings fresh(false);
    ImportAppSettings(fresh, Path("plain.json"));
    // Both sides are written with the same options, so a difference between the two texts can come
    // only from the settings themselves.
    const TSettingsSecretsOut same{true, QStringLiteral("k"), false};
    EXPECT_EQ(AppSettingsToJson(fresh, same), AppSettingsToJson(c, same));
    EXPECT_EQ(fresh.m_sEMailPassword, QStringLiteral("s3cret"));
    EXPECT_EQ(fresh.m_nAppMsgsMax, 64);
}

TEST_F(SettingsDlgData, ImportReadsOverTheCopyAndTellsWhatItCouldNotRead)
{
    m_oData.Show();
    ASSERT_TRUE(m_oData.SelectPage(P::spData, true));
    // Set only in the working copy. The file has no e-mail block, so the value must survive; an
    // import that began from defaults would lose it.
    m_oData.WorkSet().m_sEMailFrom = QStringLiteral("desk@example.org");
    // A file without the e-mail block.
    QFile f(Path("partial.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"info": {"name": "Brelvapp", "version": "1.13"}, "ui": {"appMsgs": {"maxRows": 300}}})");
    f.close();
    m_aLog.clear();
    SetNextFileName(Path("partial.json"));
    m_oData.DoSettingsImport();
    EXPECT_EQ(m_oData.WorkSet().m_sEMailFrom, QStringLiteral("desk@example.org"));
    EXPECT_EQ(m_oData.WorkSet().m_nAppMsgsMax, 300);
    // Each page already made is reloaded from the copy, in page order. No "save" comes first, so
    // the controls take the imported values and do not write their old ones over them.
    EXPECT_EQ(m_aLog, (std::vector<std::string>{"load 1", "load 2"}));
    EXPECT_EQ(Page(P::spGeneral)->m_nControl, 300);
    // An import counts as a change still to be applied: the copy has 300 while the live settings
    // keep 128.
    EXPECT_TRUE(m_oData.Modified());
    EXPECT_EQ(Live().m_nAppMsgsMax, 128);
    EXPECT_EQ(AskedFiles().back().sFilter, QStringLiteral("Settings files (*.json)|*.json|All Files (*.*)|*"));

    // A file that is not a settings document changes nothing and says so.
    m_oData.SetModifiedFlag(false);
    // The block has the same layout with a value of 5, but the info name differs. The file must be
    // refused before any value is read, so 300 stays.
    QFile g(Path("other.json"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(R"({"info": {"name": "Something", "version": "1"}, "ui": {"appMsgs": {"maxRows": 5}}})");
    g.close();
    SetNextFileName(Path("other.json"));
    m_oData.DoSettingsImport();
    EXPECT_EQ(m_oData.WorkSet().m_nAppMsgsMax, 300);
    EXPECT_FALSE(m_oData.Modified());
    // An ASSERT, because back() on an empty list is not allowed.
    ASSERT_FALSE(AskedTexts().isEmpty());
    EXPECT_TRUE(AskedTexts().back().contains(Path("other.json"))) << AskedTexts().back().toStdString();

    // A missing file does nothing at all.
    const int nAsked = int(AskedTexts().size());
    m_aLog.clear();
    SetNextFileName(Path("missing.json"));
    m_oData.DoSettingsImport();
    // An empty log means that no page was reloaded, and the unchanged number of questions shows
    // that no message came up either.
    EXPECT_TRUE(m_aLog.empty());
    EXPECT_EQ(int(AskedTexts().size()), nAsked);
}

TEST_F(SettingsDlgData, AutostartEntryInTheXdgFolder)
{
    // Both the entry's file name and its Exec line follow from this path, so the test does not
    // depend on the name of the test program.
    TApp::SetExeFileName(Path("bin/Brelvapp"));
    // From here on the dialog writes and looks up a real entry, in the temporary folder set up by
    // the fixture.
    m_oData.ApplyEnv().m_fnAutoStart = &WriteProgramAutoStart;
    m_oData.OnReadAutorun = &ProgramAutoStartExists;
    m_oData.Show();
    EXPECT_FALSE(m_oData.Autorun());
    m_oData.SetAutorun(true);
    ASSERT_TRUE(m_oData.DoApply());
    const QString sEntry = Path("config/autostart/Brelvapp.desktop");
    QFile entry(sEntry);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(("Exec=" + Path("bin/Brelvapp") + " /autorun").toUtf8()));
    entry.close();
    // Show asks OnReadAutorun again, so the true below comes from the entry on disk and not from
    // the earlier SetAutorun.
    m_oData.Show();
    EXPECT_TRUE(m_oData.Autorun());
    m_oData.SetAutorun(false);
    // Applying false deletes the entry; it does not write a disabled one.
    ASSERT_TRUE(m_oData.DoApply());
    EXPECT_FALSE(QFileInfo::exists(sEntry));
    // A folder that cannot be written raises, and the entry's path is in the message.
    QDir(Path("config/autostart")).removeRecursively();
    // A plain file takes the place of the folder, so the entry cannot be created under it. Unlike
    // removed write permission, this also holds for a superuser.
    QFile block(Path("config/autostart"));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    m_oData.SetAutorun(true);
    try {
        m_oData.DoApply();
        // Reached only if DoApply returns normally; without it, a missing exception would let the
        // test pass.
        ADD_FAILURE() << "no error raised";
    } catch (const EOSError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Brelvapp.desktop")));
    }
    // The name is static and not part of the fixture, so it is put back for the tests that run
    // later in the same process.
    TApp::SetExeFileName({});
}

} // namespace
