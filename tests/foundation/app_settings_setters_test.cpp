/*
 * Checks one contract across the TAppSettings setters: a value equal to the stored one does
 * nothing, while a different one is stored, marks the settings modified where expected, and
 * notifies once if the setter has a flag. SetterCases builds a table of lambdas, and the two
 * SetterRule tests run each row against a fresh settings object, one calling the setter alone and
 * one inside BeginUpdate and EndUpdate. A TObserver attached to that object records what was
 * published, so its record count serves as the notification count. The plain tests after the table
 * cover what its shape cannot express: setters that do not compare, out-of-range ordinals, side
 * effects on other fields, and the ordering of the port lists.
 */
#include "foundation/uAppSettings.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Flag = TAppSettings::TAppSetUFlag;
using enum TAppSettings::TAppSetUFlag;

// Counts notifications and keeps the change record each one published.
struct TObserver
{
    // Registers its own address, so an observer must stay where it was built; a copy or a move
    // would leave the settings calling the old object. Changes made before this point are not
    // recorded, which some tests use to prepare fields first.
    explicit TObserver(TAppSettings& s) : m_s(s) { s.AddNotifyHandler<&TObserver::OnChange>(this); }
    // Needs the settings to be alive still. The tests declare the settings before the observer, so
    // reverse destruction order detaches the observer first; swapping the two declarations would
    // break this.
    ~TObserver() { m_s.RemoveNotifyHandler(this); }
    // U() is read during the callback, and push_back keeps its own copy, so a later change cannot
    // alter a record that has already been taken.
    void OnChange(TSimpleNotifier*) { m_aSeen.push_back(m_s.U()); }

    // Kept so that the destructor can unregister from the same object the constructor registered
    // with.
    TAppSettings& m_s;
    // Holds one entry per notification in order of arrival. Its size is the number of
    // notifications since construction and is not reset between the steps of a test.
    std::vector<TAppSettings::TUpdateInfo> m_aSeen;
};

// One row of the setter table. The tests run m_fnSame first and m_fnChange second on the same
// object, so anything m_fnSame prepares is still in force for the change. m_fnStored must be false
// after the first and true after the second, otherwise the row proves nothing.
struct TSetterCase
{
    // Used for failure output and, with other characters replaced by underscores, as the test name
    // suffix, so two rows must not end up with the same name after that replacement.
    const char* m_sName;
    // May also edit fields such as m_nSaveParams before calling the setter. Such direct edits must
    // not mark the settings modified or notify, because the test checks both right after this
    // step.
    std::function<void(TAppSettings&)> m_fnSame;   // the setter with the values already stored
    std::function<void(TAppSettings&)> m_fnChange; // the setter with other values
    // Looks at the one field that m_fnChange alters, even when the setter takes many arguments.
    std::function<bool(const TAppSettings&)> m_fnStored;
    std::optional<Flag> m_nFlag; // the flag raised; none for the setters without one
    // The expected Modified() after the change. It is independent of m_nFlag: SetReaderModeOn
    // notifies without modifying, and SetLanguage modifies without notifying.
    bool m_fModifies = true;
};

// GoogleTest finds this through argument-dependent lookup, so it has to live in the same namespace
// as TSetterCase. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const TSetterCase& c, std::ostream* os)
{
    *os << c.m_sName;
}

// Deliberately not in sorted order: '/' comes before 'C' in character order, so a setter that
// sorts must swap the two. The rows that use this list expect "/dev/ttyUSB0" first, which fails if
// the list is stored as given.
const QStringList kPorts = {"COM3", "/dev/ttyUSB0"};

// Builds the rows without touching any settings object; the lambdas run later, once per test.
// Where m_fnSame passes a literal, that literal has to equal the default of a fresh
// TAppSettings(false), so changing a default means changing its row too. Rows that pass a field of
// s back to the setter do not depend on the default.
std::vector<TSetterCase> SetterCases()
{
    using S = TAppSettings;
    // The default task tool bar with its last item removed, so it differs from the stored one by
    // exactly that item. The default must have at least one item for pop_back to be valid.
    TMyToolbarSettings tb;
    GetDefaultToolbarSettings(TMyToolbarId::mtbiTasks, tb);
    tb.m_aItems.pop_back();
    // Swapping the first two entries keeps every value present once and changes only the order, so
    // the row tests that the setter compares order as well as content.
    TEvLogParsOrder evOrder = TAppSettingsFields::DefaultEvLogOrder();
    std::swap(evOrder[0], evOrder[1]);
    // All nine ordinals from 0 to 8, each once, in descending order. It stays a complete ordering
    // and must differ from the default for the row to count as a change.
    TPVTblParsOrder pvOrder = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    TAppThemeFonts fonts;
    // Only the table font is filled in; the other elements stay as default construction leaves
    // them. The whole set is what SetFonts receives and what SameThemeFonts compares afterwards.
    fonts[TAppFontElementId::afeTables] = {"Mono", 9};

    // Each row gives the name, the unchanged call, the changing call, the stored check, the flag
    // and, if false, the modified expectation. Setters with several arguments change just one of
    // them, so a comparison that skips that argument fails the row: SetBackupParams goes from 10
    // to 11 in its last argument and keeps the rest. SetKeyViewFormat goes from "Dallas" to
    // "dallas", which requires a case-sensitive comparison. Lambdas that need tb, evOrder, pvOrder
    // or fonts capture copies, because those locals are gone when the tests run.
    return {
        {"SetLanguage", [](S& s) { s.SetLanguage(s.m_nLanguage); }, [](S& s) { s.SetLanguage(1049); },
         [](const S& s) { return s.m_nLanguage == 1049; }, std::nullopt},
        {"SetConfirmFlag", [](S& s) { s.SetConfirmFlag(TConfirmFlag::cfDeleteItem, true); },
         [](S& s) { s.SetConfirmFlag(TConfirmFlag::cfAppExit, true); },
         [](const S& s) { return s.m_nConfirms.Contains(TConfirmFlag::cfAppExit); }, std::nullopt},
        {"SetConfirms", [](S& s) { s.SetConfirms(s.m_nConfirms); }, [](S& s) { s.SetConfirms({}); },
         [](const S& s) { return s.m_nConfirms.IsEmpty(); }, std::nullopt},
        {"SetKeyViewFormat", [](S& s) { s.SetKeyViewFormat("Dallas"); }, [](S& s) { s.SetKeyViewFormat("dallas"); },
         [](const S& s) { return s.m_sKeyViewFmt == "dallas"; }, asufKeyFormat},
        {"SetKeyEditFormat", [](S& s) { s.SetKeyEditFormat("Dallas"); }, [](S& s) { s.SetKeyEditFormat("Em-Marine"); },
         [](const S& s) { return s.m_sKeyEditFmt == "Em-Marine"; }, std::nullopt},
        {"SetKeyNumFlags", [](S& s) { s.SetKeyNumFlags(s.m_nKeyNumFlags); },
         [](S& s) { s.SetKeyNumFlags({TKeyNumFlag::knfDual}); },
         [](const S& s) { return s.m_nKeyNumFlags == TKeyNumFlags({TKeyNumFlag::knfDual}); }, std::nullopt},
        {"SetQuickSearchCaseSensitive", [](S& s) { s.SetQuickSearchCaseSensitive(false); },
         [](S& s) { s.SetQuickSearchCaseSensitive(true); }, [](const S& s) { return s.m_fQSCaseSensitive; },
         asufQSPanel},
        {"SetQuickSearchRegEx", [](S& s) { s.SetQuickSearchRegEx(false); }, [](S& s) { s.SetQuickSearchRegEx(true); },
         [](const S& s) { return s.m_fQSRegEx; }, asufQSPanel},
        {"SetSingleInstance", [](S& s) { s.SetSingleInstance(true); }, [](S& s) { s.SetSingleInstance(false); },
         [](const S& s) { return !s.m_fSingleInstance; }, std::nullopt},
        {"SetCmdInBkgnd", [](S& s) { s.SetCmdInBkgnd(false); }, [](S& s) { s.SetCmdInBkgnd(true); },
         [](const S& s) { return s.m_fCmdInBkgnd; }, std::nullopt},
        {"SetPrettyJson", [](S& s) { s.SetPrettyJson(false); }, [](S& s) { s.SetPrettyJson(true); },
         [](const S& s) { return s.m_fPrettyJson; }, std::nullopt},
        {"SetAutoExitSec", [](S& s) { s.SetAutoExitSec(5); }, [](S& s) { s.SetAutoExitSec(9); },
         [](const S& s) { return s.m_nAutoExitSec == 9; }, std::nullopt},
        {"SetDocDir", [](S& s) { s.SetDocDir("", true); }, [](S& s) { s.SetDocDir("/srv/docs", true); },
         [](const S& s) { return s.m_sDocDir == "/srv/docs"; }, asufDocDir},
        {"SetDocDir without modified", [](S& s) { s.SetDocDir("", false); },
         [](S& s) { s.SetDocDir("/srv/docs", false); }, [](const S& s) { return s.m_sDocDir == "/srv/docs"; },
         asufDocDir, false},
        {"SetPhotoDir", [](S& s) { s.SetPhotoDir("Photo"); }, [](S& s) { s.SetPhotoDir("Pics"); },
         [](const S& s) { return s.m_sPhotoDir == "Pics"; }, std::nullopt},
        {"SetDeskReader", [](S& s) { s.SetDeskReader(TPortType::ptComPort, "<auto>"); },
         [](S& s) { s.SetDeskReader(TPortType::ptCCID, "<auto>"); },
         [](const S& s) { return s.m_nRdPortType == TPortType::ptCCID; }, asufDeskReader},
        {"SetScanReaders", [](S& s) { s.SetScanReaders(s.m_nScanReaders); },
         [](S& s) { s.SetScanReaders({TReaderType::rCcidReader}); },
         [](const S& s) { return s.m_nScanReaders.Contains(TReaderType::rCcidReader); }, asufRdSearch},
        {"SetReaderMode", [](S& s) { s.SetReaderMode(TReaderMode::rmAdd); },
         [](S& s) { s.SetReaderMode(TReaderMode::rmRemove); },
         [](const S& s) { return s.m_nReaderMode == TReaderMode::rmRemove; }, asufReaderMode},
        {"SetKeySource", [](S& s) { s.SetKeySource(TKeySourceType::ksAuto); },
         [](S& s) { s.SetKeySource(TKeySourceType::ksCtrReader); },
         [](const S& s) { return s.m_nKeySource == TKeySourceType::ksCtrReader; }, asufReaderMode},
        {"SetReaderModeOn", [](S& s) { s.SetReaderModeOn(false); }, [](S& s) { s.SetReaderModeOn(true); },
         [](const S& s) { return s.m_fReaderModeOn; }, asufReaderMode, false},
        {"SetDebugLog", [](S& s) { s.SetDebugLog(false); }, [](S& s) { s.SetDebugLog(true); },
         [](const S& s) { return s.m_fDebugLog; }, asufDebugLog},
        {"SetDLogParams",
         [](S& s) { s.SetDLogParams(s.m_nDLogLevel, s.m_nDLogComponents, s.m_nDLogMaxSize, s.m_fDLogClear); },
         [](S& s) { s.SetDLogParams(s.m_nDLogLevel, s.m_nDLogComponents, 10, s.m_fDLogClear); },
         [](const S& s) { return s.m_nDLogMaxSize == 10; }, asufDebugLog},
        {"SetDLogLevel", [](S& s) { s.SetDLogLevel(TLogLevel::llDebug); },
         [](S& s) { s.SetDLogLevel(TLogLevel::llVerbose); },
         [](const S& s) { return s.m_nDLogLevel == TLogLevel::llVerbose; }, asufDebugLog},
        {"SetDLogClear", [](S& s) { s.SetDLogClear(true); }, [](S& s) { s.SetDLogClear(false); },
         [](const S& s) { return !s.m_fDLogClear; }, asufDebugLog},
        {"SetDLogComponents", [](S& s) { s.SetDLogComponents(s.m_nDLogComponents); },
         [](S& s) { s.SetDLogComponents({TLogComponent::lcCvt}); },
         [](const S& s) { return s.m_nDLogComponents == TLogComponents({TLogComponent::lcCvt}); }, asufDebugLog},
        {"SetDLogComponent", [](S& s) { s.SetDLogComponent(TLogComponent::lcCtr, true); },
         [](S& s) { s.SetDLogComponent(TLogComponent::lcCtr, false); },
         [](const S& s) { return !s.m_nDLogComponents.Contains(TLogComponent::lcCtr); }, asufDebugLog},
        {"SetBackupParams", [](S& s) { s.SetBackupParams("Backups", TBackupStorageMode::bsmDuration, 180, 10); },
         [](S& s) { s.SetBackupParams("Backups", TBackupStorageMode::bsmDuration, 180, 11); },
         [](const S& s) { return s.m_nBakStorMax == 11; }, std::nullopt},
        {"SetUpdAutoCheck", [](S& s) { s.SetUpdAutoCheck(true); }, [](S& s) { s.SetUpdAutoCheck(false); },
         [](const S& s) { return !s.m_fUpdAutoCheck; }, std::nullopt},
        {"SetUpdBeta", [](S& s) { s.SetUpdBeta(false); }, [](S& s) { s.SetUpdBeta(true); },
         [](const S& s) { return s.m_fUpdBeta; }, std::nullopt},
        {"SetUpdIgnoreVersion", [](S& s) { s.SetUpdIgnoreVersion(0); }, [](S& s) { s.SetUpdIgnoreVersion(0x0D01); },
         [](const S& s) { return s.m_nUpdIgnoreVersion == 0x0D01; }, std::nullopt},
        {"SetTrayIcon", [](S& s) { s.SetTrayIcon(false, false); }, [](S& s) { s.SetTrayIcon(false, true); },
         [](const S& s) { return s.m_fTrayIconAlways; }, asufTrayIcon},
        {"SetCvtSearchTypes", [](S& s) { s.SetCvtSearchTypes(s.m_nCvtSearchTypes); },
         [](S& s) { s.SetCvtSearchTypes({TCvtType::cvtIP}); },
         [](const S& s) { return !s.m_nCvtSearchTypes.Contains(TCvtType::cvtUSB); }, asufCvtSearch},
        {"SetAllListenPortCheck", [](S& s) { s.SetAllListenPortCheck(true); },
         [](S& s) { s.SetAllListenPortCheck(false); }, [](const S& s) { return !s.m_aListenItems[0].m_fActive; },
         asufCvtSearch},
        {"SetCvtConnectOptions", [](S& s) { s.SetCvtConnectOptions(true, false, 30000, 5000, 1, 2, 0xFFFFFFFF); },
         [](S& s) { s.SetCvtConnectOptions(true, false, 30000, 5000, 1, 2, 1000); },
         [](const S& s) { return s.m_nCvtCheckPeriod == 1000; }, asufCvtConnect},
        {"SetExcludeCom", [](S& s) { s.SetExcludeCom({"COM1"}); }, [](S& s) { s.SetExcludeCom(kPorts); },
         [](const S& s) {
             // kPorts went in as COM3 first, so this order shows that the setter sorted its input.
             // It also makes the repeated call in the test meaningful: the unsorted argument must
             // be recognised as equal to the sorted stored list.
             return s.m_aExcludeCom == QStringList({"/dev/ttyUSB0", "COM3"});
         },
         std::nullopt},
        {"SetNotCvtPorts", [](S& s) { s.SetNotCvtPorts({}); }, [](S& s) { s.SetNotCvtPorts(kPorts); },
         [](const S& s) {
             // Same expectation as for the excluded ports, but starting from an empty list, so
             // this row also covers the step from no entries to two.
             return s.m_aNotCvtPorts == QStringList({"/dev/ttyUSB0", "COM3"});
         },
         std::nullopt},
        {"SetAutoWriteCtrFlag", [](S& s) { s.SetAutoWriteCtrFlag(TCtrParamKind::ctrpCvd19Maxs, true); },
         [](S& s) { s.SetAutoWriteCtrFlag(TCtrParamKind::ctrpKeys, true); },
         [](const S& s) { return s.m_nAutoWriteCtr.Contains(TCtrParamKind::ctrpKeys); }, std::nullopt},
        {"SetCtrRACParamsFlag", [](S& s) { s.SetCtrRACParamsFlag(TCtrParamKind::ctrpFire, false); },
         [](S& s) { s.SetCtrRACParamsFlag(TCtrParamKind::ctrpKeys, false); },
         [](const S& s) { return !s.m_nCtrRACParams.Contains(TCtrParamKind::ctrpKeys); }, std::nullopt},
        {"SetDevFilterFlag", [](S& s) { s.SetDevFilterFlag(TDevFilterFlag::dffEnabled, true); },
         [](S& s) { s.SetDevFilterFlag(TDevFilterFlag::dffHiddenCtrs, true); },
         [](const S& s) { return s.m_nDevFilterFlags.Contains(TDevFilterFlag::dffHiddenCtrs); }, asufDevFilter},
        {"SetCtrFilterFlag", [](S& s) { s.SetCtrFilterFlag(TCtrFilterFlag::cffGroups, false); },
         [](S& s) { s.SetCtrFilterFlag(TCtrFilterFlag::cffGroups, true); },
         [](const S& s) { return s.m_nCtrFilterFlags.Contains(TCtrFilterFlag::cffGroups); }, asufCtrFilter},
        {"SetTaskFilterFlag", [](S& s) { s.SetTaskFilterFlag(TTaskFilterFlag::tffEnabled, false); },
         [](S& s) { s.SetTaskFilterFlag(TTaskFilterFlag::tffEnabled, true); },
         [](const S& s) { return s.m_nTaskFiltFlags.Contains(TTaskFilterFlag::tffEnabled); }, asufTaskFilter},
        {"SetShowBarFlag", [](S& s) { s.SetShowBarFlag(TShowBarFlag::sbfStatusBar, true); },
         [](S& s) { s.SetShowBarFlag(TShowBarFlag::sbfMainMenu, true); },
         [](const S& s) { return s.m_nShowBars.Contains(TShowBarFlag::sbfMainMenu); }, asufGui},
        {"SetConnPanRatio", [](S& s) { s.SetConnPanRatio(50.0); }, [](S& s) { s.SetConnPanRatio(33.5); },
         [](const S& s) { return s.m_dConnPanRatio == 33.5; }, std::nullopt},
        {"SetAmPanelPopupMode", [](S& s) { s.SetAmPanelPopupMode(false); }, [](S& s) { s.SetAmPanelPopupMode(true); },
         [](const S& s) { return s.m_fAmpPopupMode; }, asufAMPanel},
        {"SetAmPanelAutoHide", [](S& s) { s.SetAmPanelAutoHide(false); }, [](S& s) { s.SetAmPanelAutoHide(true); },
         [](const S& s) { return s.m_fAmpAutoHide; }, asufAMPanel},
        {"SetAmPanelCollapsed saved", [](S& s) { s.SetAmPanelCollapsed(true); },
         [](S& s) { s.SetAmPanelCollapsed(false); }, [](const S& s) { return !s.m_fAmpCollapsed; }, asufAMPanel},
        {"SetAmPanelCollapsed not saved",
         [](S& s) {
             // With this history flag out of m_nSaveParams, collapsing the panel is still stored
             // and still raises asufAMPanel, but no longer marks the settings modified. The row
             // before leaves the flag alone and expects modified, so the default set must contain
             // it.
             s.m_nSaveParams.Exclude(THistoryFlag::hfAmpCollapsed);
             s.SetAmPanelCollapsed(true);
         },
         [](S& s) { s.SetAmPanelCollapsed(false); }, [](const S& s) { return !s.m_fAmpCollapsed; }, asufAMPanel, false},
        {"SetAmPanelHeight saved",
         [](S& s) {
             // Included explicitly, so that the row does not depend on whether the default set has
             // the flag. The exclusion stays in this object for the later change to 150, which is
             // therefore expected to mark the settings modified.
             s.m_nSaveParams.Include(THistoryFlag::hfAmpSize);
             s.SetAmPanelHeight(200);
         },
         [](S& s) { s.SetAmPanelHeight(150); }, [](const S& s) { return s.m_nAmpHeight == 150; }, std::nullopt},
        {"SetAmPanelHeight not saved",
         [](S& s) {
             // The counterpart of the row above: 150 is still stored, but Modified() must stay
             // false. This setter raises no flag either, so the field itself is the only visible
             // effect.
             s.m_nSaveParams.Exclude(THistoryFlag::hfAmpSize);
             s.SetAmPanelHeight(200);
         },
         [](S& s) { s.SetAmPanelHeight(150); }, [](const S& s) { return s.m_nAmpHeight == 150; }, std::nullopt, false},
        {"SetAppMsgsMax", [](S& s) { s.SetAppMsgsMax(128); }, [](S& s) { s.SetAppMsgsMax(64); },
         [](const S& s) { return s.m_nAppMsgsMax == 64; }, std::nullopt},
        {"SetEMailParams",
         [](S& s) {
             // Passes all eight stored values straight back, so the row holds whatever the mail
             // defaults are.
             s.SetEMailParams(s.m_sEMailFrom, s.m_sEMailTo, s.m_sEMailSmtpServer, s.m_nEMailSmtpPort, s.m_nEMailSslMode,
                              s.m_fEMailAuth, s.m_sEMailLogin, s.m_sEMailPassword);
         },
         [](S& s) {
             // Only the password differs from the stored values, so the change is noticed only if
             // the setter compares its last argument too.
             s.SetEMailParams(s.m_sEMailFrom, s.m_sEMailTo, s.m_sEMailSmtpServer, s.m_nEMailSmtpPort, s.m_nEMailSslMode,
                              s.m_fEMailAuth, s.m_sEMailLogin, "secret");
         },
         [](const S& s) { return s.m_sEMailPassword == "secret"; }, std::nullopt},
        {"SetTgParams", [](S& s) { s.SetTgParams("", ""); }, [](S& s) { s.SetTgParams("", "123"); },
         [](const S& s) { return s.m_sTgTo == "123"; }, std::nullopt},
        {"SetSendTgParams", [](S& s) { s.SetSendTgParams(TTgTextFormat::ttfPlainText, false, false); },
         [](S& s) { s.SetSendTgParams(TTgTextFormat::ttfHTML, false, false); },
         [](const S& s) { return s.m_nTgFormat == TTgTextFormat::ttfHTML; }, std::nullopt},
        {"SetCsvParams", [](S& s) { s.SetCsvParams(QChar(), false); }, [](S& s) { s.SetCsvParams(u';', false); },
         [](const S& s) { return s.m_chCsvSep == u';'; }, std::nullopt},
        {"SetWebCam", [](S& s) { s.SetWebCam("<auto>"); }, [](S& s) { s.SetWebCam("/dev/video0"); },
         [](const S& s) { return s.m_sWebCam == "/dev/video0"; }, asufWebcam},
        {"SetWebCamMode", [](S& s) { s.SetWebCamMode(-1); }, [](S& s) { s.SetWebCamMode(2); },
         [](const S& s) { return s.m_nWebcamMode == 2; }, std::nullopt},
        {"SetWebCamScaling", [](S& s) { s.SetWebCamScaling(TPhotoScaling::psReduceLargeImage); },
         [](S& s) { s.SetWebCamScaling(TPhotoScaling::psNone); },
         [](const S& s) { return s.m_nWebCamScaling == TPhotoScaling::psNone; }, std::nullopt},
        {"SetWebCamFileFilter", [](S& s) { s.SetWebCamFileFilter(0); }, [](S& s) { s.SetWebCamFileFilter(1); },
         [](const S& s) { return s.m_nWebCamFileFilter == 1; }, std::nullopt},
        {"SetCurrCtrPage saved",
         [](S& s) {
             // Needed here because the default set lacks this flag: the "not saved" row below
             // excludes nothing and still expects the settings to stay unmodified. Without this
             // line the change to page 3 would be stored but not marked.
             s.m_nSaveParams.Include(THistoryFlag::hfCtrCurrPage);
             s.SetCurrCtrPage(0);
         },
         [](S& s) { s.SetCurrCtrPage(3); }, [](const S& s) { return s.m_nCtrCurrPage == 3; }, std::nullopt},
        {"SetCurrCtrPage not saved", [](S& s) { s.SetCurrCtrPage(0); }, [](S& s) { s.SetCurrCtrPage(3); },
         [](const S& s) { return s.m_nCtrCurrPage == 3; }, std::nullopt, false},
        {"SetCurrFacPage saved",
         [](S& s) {
             // Same arrangement as for the controller page. The starting page is 2 here rather
             // than 0, since the unchanged call must match the default of this field.
             s.m_nSaveParams.Include(THistoryFlag::hfFacCurrPage);
             s.SetCurrFacPage(2);
         },
         [](S& s) { s.SetCurrFacPage(4); }, [](const S& s) { return s.m_nFacCurrPage == 4; }, std::nullopt},
        {"SetCurrFacPage not saved", [](S& s) { s.SetCurrFacPage(2); }, [](S& s) { s.SetCurrFacPage(4); },
         [](const S& s) { return s.m_nFacCurrPage == 4; }, std::nullopt, false},
        {"SetCtrPLCollapsed", [](S& s) { s.SetCtrPLCollapsed(false); }, [](S& s) { s.SetCtrPLCollapsed(true); },
         [](const S& s) { return s.m_fCtrPLCollapsed; }, asufPLPanel},
        {"SetCtrPLBigIcons", [](S& s) { s.SetCtrPLBigIcons(true); }, [](S& s) { s.SetCtrPLBigIcons(false); },
         [](const S& s) { return !s.m_fCtrPLBigIcons; }, asufPLPanel},
        {"SetFacPLCollapsed", [](S& s) { s.SetFacPLCollapsed(false); }, [](S& s) { s.SetFacPLCollapsed(true); },
         [](const S& s) { return s.m_fFacPLCollapsed; }, asufPLPanel},
        {"SetFacPLBigIcons", [](S& s) { s.SetFacPLBigIcons(true); }, [](S& s) { s.SetFacPLBigIcons(false); },
         [](const S& s) { return !s.m_fFacPLBigIcons; }, asufPLPanel},
        {"SetCtrEventFilter", [](S& s) { s.SetCtrEventFilter(false, ~uint64_t(0)); },
         [](S& s) { s.SetCtrEventFilter(false, 0xFF); }, [](const S& s) { return s.m_nCtrEventMask == 0xFF; },
         asufEventFilter},
        {"SetCtrSearchOptions", [](S& s) { s.SetCtrSearchOptions(500, 1, 3, false, 3000, true, false, 60); },
         [](S& s) { s.SetCtrSearchOptions(500, 1, 3, false, 3000, true, false, 61); },
         [](const S& s) { return s.m_nScanRangeTO == 61; }, asufCtrSearch},
        {"SetNoCtrScanWhileOpen", [](S& s) { s.SetNoCtrScanWhileOpen(false); },
         [](S& s) { s.SetNoCtrScanWhileOpen(true); }, [](const S& s) { return s.m_fNoCtrScanWhileOpen; }, std::nullopt},
        {"SetCtrConnectOptions1", [](S& s) { s.SetCtrConnectOptions1(false, false, false, s.m_nCtrRACParams); },
         [](S& s) { s.SetCtrConnectOptions1(false, false, true, s.m_nCtrRACParams); },
         [](const S& s) { return s.m_fAutoExit; }, std::nullopt},
        {"SetCtrConnectOptions2", [](S& s) { s.SetCtrConnectOptions2(false, false, 3000, 3000, 60); },
         [](S& s) { s.SetCtrConnectOptions2(false, false, 3000, -1, 60); },
         [](const S& s) { return s.m_nExtAskPeriod == -1; }, asufCtrConnect},
        {"SetLastFacId", [](S& s) { s.SetLastFacId(0); }, [](S& s) { s.SetLastFacId(int64_t(1) << 40); },
         [](const S& s) { return s.m_nLastFacId == int64_t(1) << 40; }, std::nullopt},
        {"SetEvMonMaxRows", [](S& s) { s.SetEvMonMaxRows(1024); }, [](S& s) { s.SetEvMonMaxRows(10); },
         [](const S& s) { return s.m_nMaxEvMonRows == 10; }, asufEventMon},
        {"SetEvLogOptions", [](S& s) { s.SetEvLogOptions("", TEvLogSplitMode::elsByDay, 0, "Dallas"); },
         [](S& s) { s.SetEvLogOptions("", TEvLogSplitMode::elsByMonth, 0, "Dallas"); },
         [](const S& s) { return s.m_nEvLogSplit == TEvLogSplitMode::elsByMonth; }, asufEventLog},
        {"SetEvLogFullShare", [](S& s) { s.SetEvLogFullShare(false); }, [](S& s) { s.SetEvLogFullShare(true); },
         [](const S& s) { return s.m_fEvLogFullShare; }, std::nullopt},
        {"SetEvLogParams", [](S& s) { s.SetEvLogParams(s.m_nEvLogSValues, s.m_aEvLogOrder); },
         [evOrder](S& s) { s.SetEvLogParams(s.m_nEvLogSValues, evOrder); },
         [evOrder](const S& s) { return s.m_aEvLogOrder == evOrder; }, asufEventLog},
        {"SetNewActionType", [](S& s) { s.SetNewActionType(TTaskActionType::tatRunProg); },
         [](S& s) { s.SetNewActionType(TTaskActionType::tatDelay); },
         [](const S& s) { return s.m_nNewActionType == TTaskActionType::tatDelay; }, std::nullopt},
        {"SetNewNotifType", [](S& s) { s.SetNewNotifType(TNotificationType::ntPopupWindow); },
         [](S& s) { s.SetNewNotifType(TNotificationType::ntBalloonTip); },
         [](const S& s) { return s.m_nNewNotifType == TNotificationType::ntBalloonTip; }, std::nullopt},
        {"SetNewTriggerType", [](S& s) { s.SetNewTriggerType(TTaskTriggerType::tttCtrEvent); },
         [](S& s) { s.SetNewTriggerType(TTaskTriggerType::tttDateTime); },
         [](const S& s) { return s.m_nNewTriggerType == TTaskTriggerType::tttDateTime; }, std::nullopt},
        {"SetTaskPLWidth", [](S& s) { s.SetTaskPLWidth(150); }, [](S& s) { s.SetTaskPLWidth(151); },
         [](const S& s) { return s.m_nTaskPLWidth == 151; }, std::nullopt},
        {"SetEditableCells", [](S& s) { s.SetEditableCells(true); }, [](S& s) { s.SetEditableCells(false); },
         [](const S& s) { return !s.m_fEditableCells; }, std::nullopt},
        {"SetClockTwoCircles", [](S& s) { s.SetClockTwoCircles(false); }, [](S& s) { s.SetClockTwoCircles(true); },
         [](const S& s) { return s.m_fClockTwoCircles; }, std::nullopt},
        {"SetInputEditVarDlgParams", [](S& s) { s.SetInputEditVarDlgParams(false, -1); },
         [](S& s) { s.SetInputEditVarDlgParams(false, 120); }, [](const S& s) { return s.m_fIEVDlgColWidth == 120; },
         std::nullopt},
        {"SetInputMemoVarDlgParams", [](S& s) { s.SetInputMemoVarDlgParams(false, -1); },
         [](S& s) { s.SetInputMemoVarDlgParams(true, -1); }, [](const S& s) { return s.m_fIMVDlgShowList; },
         std::nullopt},
        {"SetNoSortHeader", [](S& s) { s.SetNoSortHeader(false); }, [](S& s) { s.SetNoSortHeader(true); },
         [](const S& s) { return s.m_fNoSortHeader; }, asufGui},
        {"SetSnapToEdges", [](S& s) { s.SetSnapToEdges(false); }, [](S& s) { s.SetSnapToEdges(true); },
         [](const S& s) { return s.m_fSnapToEdges; }, asufGui},
        {"SetTasksSort", [](S& s) { s.SetTasksSort(0); }, [](S& s) { s.SetTasksSort(-3); },
         [](const S& s) { return s.m_nTaskSort == -3; }, std::nullopt},
        {"SetDevSort", [](S& s) { s.SetDevSort(0); }, [](S& s) { s.SetDevSort(2); },
         [](const S& s) { return s.m_nDevSort == 2; }, std::nullopt},
        {"SetCtrSort", [](S& s) { s.SetCtrSort(0); }, [](S& s) { s.SetCtrSort(-1); },
         [](const S& s) { return s.m_nCtrSort == -1; }, std::nullopt},
        {"SetMainTabs",
         [](S& s) { s.SetMainTabs(76, 200, true, TSmartTabShowClose::stscShowActiveAndMouseOver, true); },
         [](S& s) { s.SetMainTabs(76, 200, true, TSmartTabShowClose::stscShowAll, true); },
         [](const S& s) { return s.m_nTabShowClose == TSmartTabShowClose::stscShowAll; }, asufMainTabs},
        {"SetPvAutoShow", [](S& s) { s.SetPvAutoShow(false); }, [](S& s) { s.SetPvAutoShow(true); },
         [](const S& s) { return s.m_fPVAutoShow; }, std::nullopt},
        {"SetPvAutoHide", [](S& s) { s.SetPvAutoHide(false); }, [](S& s) { s.SetPvAutoHide(true); },
         [](const S& s) { return s.m_fPvAutoHide; }, asufPV},
        {"SetPvOptions",
         [](S& s) {
             // Reads every argument from the settings themselves, so the call is unchanged by
             // construction and does not repeat the defaults here.
             s.SetPvOptions(s.m_fPVAutoShow, s.m_fPvAutoHide, s.m_nPvHideTO, s.m_fPvShowPhoto, s.m_fPVTblHeader,
                            s.m_nPVTblHidePars, s.m_aPVTblParsOrder);
         },
         [pvOrder](S& s) {
             // Seven arguments, of which only the column order differs. The setter must compare
             // the order array as well as the switches before it.
             s.SetPvOptions(s.m_fPVAutoShow, s.m_fPvAutoHide, s.m_nPvHideTO, s.m_fPvShowPhoto, s.m_fPVTblHeader,
                            s.m_nPVTblHidePars, pvOrder);
         },
         [pvOrder](const S& s) { return s.m_aPVTblParsOrder == pvOrder; }, asufPV},
        {"SetToolbarSettings",
         [](S& s) { s.SetToolbarSettings(TMyToolbarId::mtbiTasks, s.m_aToolBars[TMyToolbarId::mtbiTasks]); },
         [tb](S& s) { s.SetToolbarSettings(TMyToolbarId::mtbiTasks, tb); },
         [tb](const S& s) { return s.m_aToolBars[TMyToolbarId::mtbiTasks] == tb; }, asufOther},
        {"SetToolbarVisible", [](S& s) { s.SetToolbarVisible(TMyToolbarId::mtbiMain, true); },
         [](S& s) { s.SetToolbarVisible(TMyToolbarId::mtbiMain, false); },
         [](const S& s) { return !s.GetToolbarVisible(TMyToolbarId::mtbiMain); }, asufOther},
        {"SetShowToolBarHint", [](S& s) { s.SetShowToolBarHint(true); }, [](S& s) { s.SetShowToolBarHint(false); },
         [](const S& s) { return !s.m_fShowToolbarHint; }, asufTbHint},
        {"SetToolbarHintShortCuts", [](S& s) { s.SetToolbarHintShortCuts(true); },
         [](S& s) { s.SetToolbarHintShortCuts(false); }, [](const S& s) { return !s.m_fHintShortCuts; }, asufTbHint},
        {"SetShowPhotoHint", [](S& s) { s.SetShowPhotoHint(true); }, [](S& s) { s.SetShowPhotoHint(false); },
         [](const S& s) { return !s.m_fShowPhotoHint; }, asufTableHint},
        {"SetShowCommentHint", [](S& s) { s.SetShowCommentHint(true); }, [](S& s) { s.SetShowCommentHint(false); },
         [](const S& s) { return !s.m_fShowCommentHint; }, asufTableHint},
        {"SetFonts", [](S& s) { s.SetFonts(s.GetCurrentTheme()->m_oFonts); }, [fonts](S& s) { s.SetFonts(fonts); },
         [fonts](const S& s) { return SameThemeFonts(s.GetCurrentTheme()->m_oFonts, fonts); }, asufFonts},
    };
}

// Carries the table row and nothing else. Each test body creates its own settings and observer, so
// rows cannot influence one another and may run in any order.
class SetterRule : public testing::TestWithParam<TSetterCase>
{
};

// Runs three steps on one object: the unchanged call, the change, and the same change again. For a
// row with a flag the record count goes 0, 1, 1; for a row without one it stays 0 throughout.
TEST_P(SetterRule, SameValueDoesNothingOtherValueStoresMarksAndNotifiesOnce)
{
    const TSetterCase& c = GetParam();
    TAppSettings s(false);
    TObserver obs(s);

    c.m_fnSame(s);
    // Guards the row itself: if the check already held here, the later one would pass even with a
    // setter that stores nothing.
    EXPECT_FALSE(c.m_fnStored(s));
    // Also shows that a freshly built object starts unmodified, since nothing has cleared the flag
    // up to here.
    EXPECT_FALSE(s.Modified()) << "an unchanged value marked the settings modified";
    EXPECT_TRUE(obs.m_aSeen.empty()) << "an unchanged value notified";

    c.m_fnChange(s);
    EXPECT_TRUE(c.m_fnStored(s)) << "the value was not stored";
    EXPECT_EQ(s.Modified(), c.m_fModifies);
    // The size check has to be an ASSERT, because the next line reads element 0 and would run past
    // the end of an empty vector. The flags are compared as a whole set, so an extra flag fails
    // the row just as a missing one does.
    if (c.m_nFlag) {
        ASSERT_EQ(obs.m_aSeen.size(), 1u) << "expected one notification";
        EXPECT_TRUE(obs.m_aSeen[0].m_nFlags == TAppSettings::TAppSetUFlags({*c.m_nFlag}));
    } else {
        EXPECT_TRUE(obs.m_aSeen.empty()) << "a setter without a flag notified";
    }

    // Called again with the value it just stored: nothing more.
    s.SetModifiedFlag(false);
    c.m_fnChange(s);
    // The flag was cleared just before the repeated call, so a true value here could only come
    // from that call and not from the first change.
    EXPECT_FALSE(s.Modified());
    // This is the total since the observer was attached. The 1 is the notification from the first
    // change; a second record would mean the repeated call had notified again.
    EXPECT_EQ(obs.m_aSeen.size(), c.m_nFlag ? 1u : 0u);
}

// Covers batching: between BeginUpdate and EndUpdate a setter may store its value but must hold
// back the notification. The unchanged call stays outside the bracket, so any preparation it does
// is finished before the batch opens.
TEST_P(SetterRule, InsideAnOuterBracketNotifiesWhenItCloses)
{
    const TSetterCase& c = GetParam();
    TAppSettings s(false);
    TObserver obs(s);
    c.m_fnSame(s);
    s.BeginUpdate();
    c.m_fnChange(s);
    // Holds for every row, with or without a flag. For rows with a flag it proves the delay, and
    // the check after EndUpdate proves that the notification was postponed rather than lost.
    EXPECT_TRUE(obs.m_aSeen.empty());
    s.EndUpdate();
    EXPECT_EQ(obs.m_aSeen.size(), c.m_nFlag ? 1u : 0u);
}

// Turns every row into one instance of each SetterRule test. The lambda supplies the suffix of the
// test name; without it the instances would be numbered, and adding a row in the middle would
// rename the ones after it.
INSTANTIATE_TEST_SUITE_P(AllSetters, SetterRule, testing::ValuesIn(SetterCases()),
                         [](const testing::TestParamInfo<TSetterCase>& info) {
                             // Works on a copy because m_sName points to constant text that must
                             // not be edited.
                             std::string n = info.param.m_sName;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "SetDocDir without modified" becomes
                             // "SetDocDir_without_modified". The cast to unsigned char matters
                             // because isalnum is undefined for negative values, which a plain
                             // char can hold.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// Looks past the flags at the id sets in the change record, which tell a listener which tool bars
// or tables were touched. The table tests do not check these sets.
TEST(SettingsSetters, ToolbarAndColumnSettersNameWhatChanged)
{
    TAppSettings s(false);
    TObserver obs(s);
    // Hiding must be a real change for a notification to follow, so this relies on the tool bar
    // being visible by default.
    s.SetToolbarVisible(TMyToolbarId::mtbiFacKeys, false);
    ASSERT_EQ(obs.m_aSeen.size(), 1u);
    EXPECT_TRUE(obs.m_aSeen[0].m_nTBs == TMyToolbarIds({TMyToolbarId::mtbiFacKeys}));
    EXPECT_TRUE(obs.m_aSeen[0].m_nTables.IsEmpty());

    // Cleared so that the Modified() check further down reflects the column calls and not the tool
    // bar change above.
    s.SetModifiedFlag(false);
    s.SetColumnsChanged(TMyTableId::mtiCtrKeys); // no comparison: always
    s.SetColumnsChanged(TMyTableId::mtiCtrKeys);
    // One record from the tool bar plus one from each of the two identical column calls. A setter
    // that compared would have stopped at two.
    ASSERT_EQ(obs.m_aSeen.size(), 3u);
    EXPECT_TRUE(obs.m_aSeen[2].m_nFlags == TAppSettings::TAppSetUFlags({asufOther}));
    // Exactly one table id, although the same table was reported twice: each notification
    // describes its own update and does not pile up ids from earlier ones.
    EXPECT_TRUE(obs.m_aSeen[2].m_nTables == TMyTableIds({TMyTableId::mtiCtrKeys}));
    EXPECT_TRUE(s.Modified());

    // Ids outside the twelve tool bars change nothing.
    s.SetToolbarVisible(TMyToolbarId::mtbiUndef, false);
    // 13 is cast from a plain number to get an id past the valid range, while mtbiUndef covers the
    // undefined id. The tool bars are stored by id, so both must be turned away before the lookup;
    // the count staying at 3 shows that neither call notified.
    s.SetToolbarSettings(static_cast<TMyToolbarId>(13), TMyToolbarSettings());
    EXPECT_EQ(obs.m_aSeen.size(), 3u);
}

// These two calls take no value, so there is nothing to compare and each one notifies. The caller
// has already edited the data and only announces it. Modified() is read after both, so it does not
// tell which of the two set it.
TEST(SettingsSetters, SettersThatDoNotCompare)
{
    TAppSettings s(false);
    TObserver obs(s);
    s.SetExtToolsChanged();
    s.SetCvtSearchChanged();
    ASSERT_EQ(obs.m_aSeen.size(), 2u);
    EXPECT_TRUE(obs.m_aSeen[0].m_nFlags == TAppSettings::TAppSetUFlags({asufExtTools}));
    EXPECT_TRUE(obs.m_aSeen[1].m_nFlags == TAppSettings::TAppSetUFlags({asufCvtSearch}));
    EXPECT_TRUE(s.Modified());
}

// The input state is a counter, not a switch: two requests on and one off leave 1 + 1 - 1 = 1, so
// input stays on until every request has been withdrawn. Each call notifies, even when the state
// stays on, and none marks the settings modified.
TEST(SettingsSetters, DeskReaderInputCounts)
{
    TAppSettings s(false);
    TObserver obs(s);
    s.SetDeskRdInput(true);
    s.SetDeskRdInput(true);
    s.SetDeskRdInput(false);
    EXPECT_EQ(s.m_nDeskRdInput, 1);
    ASSERT_EQ(obs.m_aSeen.size(), 3u);
    for (const auto& u : obs.m_aSeen)
        EXPECT_TRUE(u.m_nFlags == TAppSettings::TAppSetUFlags({asufReaderMode}));
    EXPECT_FALSE(s.Modified());
}

// The casts produce ordinals the sets have no room for, such as 16 for the confirm flags and 8 for
// the bars. The setters must drop them before touching the set, without storing, notifying or
// marking anything.
TEST(SettingsSetters, BitSettersIgnoreOrdinalsOutsideTheirSet)
{
    TAppSettings s(false);
    TObserver obs(s);
    EXPECT_FALSE(s.SetConfirmFlag(static_cast<TConfirmFlag>(16), true));
    s.SetShowBarFlag(static_cast<TShowBarFlag>(8), true);
    s.SetCtrFilterFlag(static_cast<TCtrFilterFlag>(8), true);
    s.SetTaskFilterFlag(static_cast<TTaskFilterFlag>(9), true);
    s.SetDevFilterFlag(static_cast<TDevFilterFlag>(16), true);
    s.SetDLogComponent(static_cast<TLogComponent>(8), true);
    EXPECT_TRUE(obs.m_aSeen.empty());
    EXPECT_FALSE(s.Modified());
    // A valid member is accepted, so the false at the top comes from the ordinal and not from a
    // setter that refuses everything. It has to stay last, because a real change marks the
    // settings modified and would spoil the check above.
    EXPECT_TRUE(s.SetConfirmFlag(TConfirmFlag::cfSaveClosing, true));
}

// Two update setters also alter a second field, but only when their own value really changes and
// only in one direction or case each.
TEST(SettingsSetters, SideEffectsOfUpdateSetters)
{
    TAppSettings s(false);
    // Written directly to the field, so no setter logic runs; 3 is just a value that can be told
    // apart from the 75 expected later.
    s.m_nUpdAutoPeriod = 3;
    // Automatic checking is on by default, so it has to be switched off first. Otherwise the call
    // with true would be an unchanged value and leave the period at 3. Switching off keeps the
    // period; switching on sets it to 75.
    s.SetUpdAutoCheck(false);
    EXPECT_EQ(s.m_nUpdAutoPeriod, 3u);
    s.SetUpdAutoCheck(true);
    EXPECT_EQ(s.m_nUpdAutoPeriod, 75u);

    // Stands for a version found earlier. It must survive a call that changes nothing and be reset
    // to 0 when the beta choice really changes, since the result belonged to the previous choice.
    s.m_nUpdNewVersion = 0x0E01;
    s.SetUpdBeta(false); // unchanged: keeps what was found
    EXPECT_EQ(s.m_nUpdNewVersion, 0x0E01u);
    s.SetUpdBeta(true);
    EXPECT_EQ(s.m_nUpdNewVersion, 0u);
}

// The table row for this setter looks at entry 0 alone; this test makes sure the loop reaches the
// rest.
TEST(SettingsSetters, SetAllListenPortCheckTouchesEveryEntry)
{
    TAppSettings s(false);
    // The first entry is already active and the second is not, so a setter that judged by the
    // first entry would report no change. The list is assigned before the observer is attached,
    // and one call that changes the list must give one notification, not one per entry.
    s.m_aListenItems = {{true, 25000}, {false, 25001}};
    TObserver obs(s);
    EXPECT_TRUE(s.SetAllListenPortCheck(true));
    EXPECT_TRUE(s.m_aListenItems[1].m_fActive);
    EXPECT_FALSE(s.SetAllListenPortCheck(true));
    EXPECT_EQ(obs.m_aSeen.size(), 1u);
}

// Lookups in both port lists use binary search, so each way of filling a list must leave it
// sorted. The test goes through replacing, adding one at a time, and writing the field directly.
TEST(SettingsSetters, PortListsStaySortedForTheBinarySearch)
{
    TAppSettings s(false);
    EXPECT_TRUE(s.CheckExcludeComPort("COM1"));
    // Port names are matched with case, so "com1" is not the excluded "COM1".
    EXPECT_FALSE(s.CheckExcludeComPort("com1"));

    // Sorting is by character, not by port number: the stored order is "/dev/ttyS0", "COM10",
    // "COM2", "COM9", because '1' comes before '2'. A numeric order would break the lookup of
    // COM10.
    s.SetExcludeCom({"COM9", "COM10", "/dev/ttyS0", "COM2"});
    for (const char* p : {"COM9", "COM10", "/dev/ttyS0", "COM2"})
        EXPECT_TRUE(s.CheckExcludeComPort(p)) << p;
    // COM1 was excluded by default and is gone now, so the setter replaces the list instead of
    // adding to it.
    EXPECT_FALSE(s.CheckExcludeComPort("COM1"));
    EXPECT_TRUE(std::is_sorted(s.m_aExcludeCom.begin(), s.m_aExcludeCom.end()));

    // A list stored already sorted the other way round is no change.
    s.SetModifiedFlag(false);
    // The same four ports in another order. Both arguments sort to one list, so the setter has to
    // sort before it compares; comparing the raw argument would mark the settings modified.
    s.SetExcludeCom({"COM2", "COM10", "COM9", "/dev/ttyS0"});
    EXPECT_FALSE(s.Modified());

    // Added out of order on purpose: COM7, then a name that sorts before it, then one that belongs
    // between them. Each has to go to its sorted place and not to the end. The repeated COM3
    // returns false and adds no second entry, which leaves three.
    EXPECT_TRUE(s.AddNotCvtPort("COM7"));
    EXPECT_TRUE(s.AddNotCvtPort("/dev/ttyUSB1"));
    EXPECT_TRUE(s.AddNotCvtPort("COM3"));
    EXPECT_FALSE(s.AddNotCvtPort("COM3"));
    EXPECT_EQ(s.m_aNotCvtPorts, QStringList({"/dev/ttyUSB1", "COM3", "COM7"}));
    EXPECT_TRUE(s.IsNotCvtPort("COM7"));
    EXPECT_FALSE(s.IsNotCvtPort("COM4"));

    // A reader that fills the lists directly sorts them afterwards.
    s.m_aNotCvtPorts = {"b", "a", "c"};
    s.m_aExcludeCom = {"COM5", "COM4"};
    s.SortPortLists();
    EXPECT_TRUE(s.IsNotCvtPort("a"));
    EXPECT_TRUE(s.CheckExcludeComPort("COM4"));
}

} // namespace
