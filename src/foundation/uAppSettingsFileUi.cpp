// The "ui" area of the settings file: bars, hints, confirmations, key formats, tray icon, window
// places, tool bars, table columns, page and dialog state, and the themes with their fonts.

#include "foundation/uAppSettingsFileAreas.h"
#include "foundation/uSettingsBounds.h"

#include <algorithm>

using namespace SettingsFile;

namespace {

// ---- small state ----

template <class E, std::size_t N> struct TBitKey
{
    // The JSON member name. It is part of the file format: the same row drives WriteFilter and
    // ReadFilter, so a renamed key would no longer be found in files saved earlier.
    const char* m_pKey;
    // N does not occur in the members; it ties a table to the TSet of the same capacity. Passing a
    // TBitKey<E, 16> table with a TSet<E, 8> fails to compile, because N is deduced from both
    // arguments.
    E m_nBit;
};

// Turns the set into an object with one bool per table row, false included, so the reader finds a
// definite value for each listed bit. Bits without a row are not saved. K is deduced from the
// array, so a new row needs no change here.
template <class E, std::size_t N, std::size_t K>
TJSONValue WriteFilter(const TSet<E, N>& AFlags, const TBitKey<E, N> (&AKeys)[K])
{
    TJSONValue o = NewObject();
    for (const auto& k : AKeys)
        JsonAddBool(o, k.m_pKey, AFlags.Contains(k.m_nBit));
    return o;
}

// Counterpart of WriteFilter. VFlags is edited in place, one listed bit at a time, rather than
// rebuilt, so bits without a row keep what they had.
template <class E, std::size_t N, std::size_t K>
void ReadFilter(const TJSONValue& AObj, TSet<E, N>& VFlags, const TBitKey<E, N> (&AKeys)[K])
{
    for (const auto& k : AKeys)
        ReadSetBit(AObj, k.m_pKey, VFlags, k.m_nBit);
}

// The second template argument has to equal the capacity of the set type, here 16, which is also
// the limit SetDevFilterFlag passes to WithBit.
const TBitKey<TDevFilterFlag, 16> DevFilterKeys[] = {
    {"enabled", TDevFilterFlag::dffEnabled},
    {"unknownCvts", TDevFilterFlag::dffUnknownCvt},
    {"advancedPorts", TDevFilterFlag::dffAdvPorts},
    {"normalPorts", TDevFilterFlag::dffNormPorts},
    {"notPresentCvts", TDevFilterFlag::dffNotPresentCvts},
    {"notPresentPorts", TDevFilterFlag::dffNotPresentPorts},
    {"notPresentCtrs", TDevFilterFlag::dffNotPresentCtrs},
    {"hiddenCvts", TDevFilterFlag::dffHiddenCvts},
    {"hiddenCtrs", TDevFilterFlag::dffHiddenCtrs},
};
const TBitKey<TCtrFilterFlag, 8> CtrFilterKeys[] = {
    {"enabled", TCtrFilterFlag::cffEnabled},
    {"unknownCvts", TCtrFilterFlag::cffUnknownCvt},
    {"notPresentCtrs", TCtrFilterFlag::cffNotPresentCtrs},
    {"hiddenCtrs", TCtrFilterFlag::cffHiddenCtrs},
    {"groups", TCtrFilterFlag::cffGroups},
};
const TBitKey<TTaskFilterFlag, 8> TaskFilterKeys[] = {
    {"enabled", TTaskFilterFlag::tffEnabled},
    {"showDisabled", TTaskFilterFlag::tffShowDisabled},
};

// The position of a number carries its meaning, because ReadColls stores element i at index i.
// Each value widens to int32_t, which holds the whole range 0 to 65535 without turning negative.
TJSONValue WriteColls(const std::vector<uint16_t>& AColls)
{
    TJSONValue arr = NewArray();
    for (uint16_t n : AColls)
        arr.push_back(static_cast<int32_t>(n));
    return arr;
}

// The array gets the JSON array's length; numbers are stored at their index, anything else keeps
// what the index held (0 for a new one).
void ReadColls(const TJSONValue& AObj, std::vector<uint16_t>& VColls)
{
    // With no array under this key the vector is left untouched, whereas an empty array empties
    // it.
    const TJSONValue* arr = GetArray(AObj, "collapsed");
    if (!arr)
        return;
    // Sizing comes first because the loop writes by index. Shrinking drops the tail, growing adds
    // zeros.
    VColls.resize(static_cast<size_t>(JsonArrayCount(*arr)), 0);
    size_t i = 0;
    for (const TJSONValue& e : *arr) {
        uint32_t n = 0;
        // With {4, 9} in VColls and the array [1, "x", 5], the resize gives {4, 9, 0} and the loop
        // leaves {1, 9, 5}.
        if (JsonTryGetUInt(&e, n))
            VColls[i] = static_cast<uint16_t>(n);
        ++i;
    }
}

} // namespace

// Builds the whole "ui" object locally and attaches it to ARoot last. Key names, nesting and
// number encodings have to match ReadUiArea, which looks members up by name. Values tied to a
// THistoryFlag are left out when m_nSaveParams lacks that flag.
void WriteUiArea(const TAppSettingsFields& s, TJSONValue& ARoot)
{
    TJSONValue ui = NewObject();
    JsonAddUInt(ui, "language", s.m_nLanguage);
    JsonAddBool(ui, "showMainMenu", s.m_nShowBars.Contains(TShowBarFlag::sbfMainMenu));
    JsonAddBool(ui, "showStatusbar", s.m_nShowBars.Contains(TShowBarFlag::sbfStatusBar));
    JsonAddBool(ui, "showCommentHint", s.m_fShowCommentHint);
    JsonAddBool(ui, "betterComments", s.m_fBetterComments);
    JsonAddBool(ui, "showPhotoHint", s.m_fShowPhotoHint);
    JsonAddBool(ui, "clockTwoCircles", s.m_fClockTwoCircles);
    // Saved as one number through the pair ConfirmFlagsToInt and IntToConfirmFlags, so their
    // mapping of bits to flags belongs to the file format.
    JsonAddUInt(ui, "confirm", ConfirmFlagsToInt(s.m_nConfirms));
    JsonAddStr(ui, "keyViewFormat", s.m_sKeyViewFmt, true);
    JsonAddStr(ui, "keyEditFormat", s.m_sKeyEditFmt, true);
    // Keeps the low three bits, as the reader does: binary 1101 (13) is saved as 101 (5).
    JsonAddUInt(ui, "keyNumFlags", static_cast<uint32_t>(s.m_nKeyNumFlags.ToBits() & 7));

    TJSONValue tray = NewObject();
    JsonAddBool(tray, "showMinimized", s.m_fTrayMinimize);
    JsonAddBool(tray, "showAlways", s.m_fTrayIconAlways);
    ui["trayIcon"] = std::move(tray);

    ui["formPos"] = WriteFormPos(s);
    JsonAddBool(ui, "snapToEdges", s.m_fSnapToEdges);
    ui["toolbars"] = WriteToolbars(s);
    JsonAddBool(ui, "showToolBarHint", s.m_fShowToolbarHint);
    JsonAddBool(ui, "hintShortcuts", s.m_fHintShortCuts);
    ui["tables"] = WriteTables(s);
    JsonAddBool(ui, "noSortHeader", s.m_fNoSortHeader);
    JsonAddBool(ui, "editTableByClick", s.m_fEditableCells);

    TJSONValue webCam = NewObject();
    JsonAddInt(webCam, "fileFormat", s.m_nWebCamFileFilter);
    // OrdInt saves an enum by its ordinal, here and in the members below. Reordering enumerators
    // would change what existing files mean; a new one belongs at the end, together with a wider
    // range in ReadUiArea.
    JsonAddInt(webCam, "scaling", OrdInt(s.m_nWebCamScaling));
    ui["webCam"] = std::move(webCam);

    TJSONValue appMsgs = NewObject();
    JsonAddInt(appMsgs, "maxRows", s.m_nAppMsgsMax);
    // Leaving the key out, rather than writing some default, lets a later load keep the height
    // already in memory. SetAmPanelHeight tests the same flag before it marks the settings
    // modified.
    if (s.m_nSaveParams.Contains(THistoryFlag::hfAmpSize))
        JsonAddInt(appMsgs, "size", s.m_nAmpHeight);
    if (s.m_nSaveParams.Contains(THistoryFlag::hfAmpCollapsed))
        JsonAddBool(appMsgs, "collapsed", s.m_fAmpCollapsed);
    JsonAddBool(appMsgs, "autoHide", s.m_fAmpAutoHide);
    JsonAddBool(appMsgs, "popupMode", s.m_fAmpPopupMode);
    ui["appMsgs"] = std::move(appMsgs);

    TJSONValue tabs = NewObject();
    JsonAddInt(tabs, "tabMinWidth", s.m_nTabMinWidth);
    JsonAddInt(tabs, "tabMaxWidth", s.m_nTabMaxWidth);
    JsonAddBool(tabs, "stretchTabs", s.m_fStretchTabs);
    JsonAddInt(tabs, "tabShowClose", OrdInt(s.m_nTabShowClose));
    JsonAddBool(tabs, "tabRecentUse", s.m_fTabRecentUse);
    ui["mainTabs"] = std::move(tabs);

    TJSONValue devices = NewObject();
    JsonAddInt(devices, "sort", s.m_nDevSort);
    JsonAddFloat(devices, "panRatio", s.m_dConnPanRatio);
    JsonAddInt(devices, "tableState", OrdInt(s.m_nCtrTableState));
    devices["filter"] = WriteFilter(s.m_nDevFilterFlags, DevFilterKeys);
    ui["devices"] = std::move(devices);

    TJSONValue ctrs = NewObject();
    JsonAddInt(ctrs, "sort", s.m_nCtrSort);
    ctrs["filter"] = WriteFilter(s.m_nCtrFilterFlags, CtrFilterKeys);
    ui["ctrs"] = std::move(ctrs);

    TJSONValue tasks = NewObject();
    JsonAddInt(tasks, "newTriggerType", OrdInt(s.m_nNewTriggerType));
    JsonAddInt(tasks, "newActionType", OrdInt(s.m_nNewActionType));
    JsonAddInt(tasks, "notifType", OrdInt(s.m_nNewNotifType));
    JsonAddInt(tasks, "tlgrmFormat", OrdInt(s.m_nTgFormat));
    JsonAddBool(tasks, "tlgrmSilent", s.m_fTgSilent);
    JsonAddBool(tasks, "tlgrmNoPreview", s.m_fTgNoPreview);
    JsonAddInt(tasks, "sort", s.m_nTaskSort);
    JsonAddInt(tasks, "taskPLWidth", s.m_nTaskPLWidth);
    tasks["filter"] = WriteFilter(s.m_nTaskFiltFlags, TaskFilterKeys);
    ui["tasks"] = std::move(tasks);

    TJSONValue newCvt = NewObject();
    JsonAddInt(newCvt, "portType", OrdInt(s.m_nPortType));
    JsonAddStr(newCvt, "portName", s.m_sPortName, true);
    // The whole key: a proxy's authorisation key has 64 bits.
    JsonAddInt64(newCvt, "authKey", s.m_nCvtAuthKey);
    JsonAddInt(newCvt, "model", OrdInt(s.m_nCvtModel));
    JsonAddInt(newCvt, "speed", s.m_nPortSpeed);
    JsonAddBool(newCvt, "alwaysPresent", s.m_fCvtAlwaysPresent);
    JsonAddBool(newCvt, "normalMode", s.m_fCvtNormal);
    JsonAddBool(newCvt, "connectNow", s.m_fAddCvtConnectNow);
    ui["newCvt"] = std::move(newCvt);

    TJSONValue cvtProp = NewObject();
    JsonAddBool(cvtProp, "showPassword", s.m_fShowAuthKey);
    ui["CvtProp"] = std::move(cvtProp);

    TJSONValue qs = NewObject();
    JsonAddBool(qs, "caseSensitive", s.m_fQSCaseSensitive);
    JsonAddBool(qs, "regEx", s.m_fQSRegEx);
    ui["quickSearch"] = std::move(qs);

    TJSONValue ctr = NewObject();
    JsonAddBool(ctr, "collapsed", s.m_fCtrPLCollapsed);
    JsonAddBool(ctr, "bigIcons", s.m_fCtrPLBigIcons);
    if (s.m_nSaveParams.Contains(THistoryFlag::hfCtrCurrPage))
        JsonAddInt(ctr, "currentPage", s.m_nCtrCurrPage);
    JsonAddInt(ctr, "keyExportKind", OrdInt(s.m_nCtrKeyExportKind));
    JsonAddStr(ctr, "keyExportPath", s.m_sCtrKeyExportPath, true);
    JsonAddInt(ctr, "keyImportKind", OrdInt(s.m_nCtrKeyImportKind));
    JsonAddStr(ctr, "keyImportPath", s.m_sCtrKeyImportPath, true);
    ui["controller"] = std::move(ctr);

    TJSONValue fac = NewObject();
    JsonAddBool(fac, "collapsed", s.m_fFacPLCollapsed);
    JsonAddBool(fac, "bigIcons", s.m_fFacPLBigIcons);
    if (s.m_nSaveParams.Contains(THistoryFlag::hfFacCurrPage))
        JsonAddInt(fac, "currentPage", s.m_nFacCurrPage);
    JsonAddInt64(fac, "lastFacId", s.m_nLastFacId);
    JsonAddInt(fac, "keyExportKind", OrdInt(s.m_nFacKeyExportKind));
    JsonAddStr(fac, "keyExportPath", s.m_sFacKeyExportPath, true);
    JsonAddInt(fac, "keyImportKind", OrdInt(s.m_nFacKeyImportKind));
    JsonAddStr(fac, "keyImportPath", s.m_sFacKeyImportPath, true);
    ui["facility"] = std::move(fac);

    TJSONValue adv = NewObject();
    JsonAddInt(adv, "columnWidth", s.m_nSAdvColWidth);
    JsonAddInt(adv, "arrange", OrdInt(s.m_nSAdvArrange));
    adv["collapsed"] = WriteColls(s.m_aSAdvColls);
    ui["sAdvanced"] = std::move(adv);

    TJSONValue iev = NewObject();
    JsonAddBool(iev, "showList", s.m_fIEVDlgShowList);
    // Despite its m_f prefix this field holds a number: it is written as an integer here and set
    // from an int32_t in SetInputEditVarDlgParams.
    JsonAddInt(iev, "columnWidth", s.m_fIEVDlgColWidth);
    iev["collapsed"] = WriteColls(s.m_aIEVDlgColls);
    ui["inputEditVarDlg"] = std::move(iev);

    TJSONValue imv = NewObject();
    JsonAddBool(imv, "showList", s.m_fIMVDlgShowList);
    JsonAddInt(imv, "columnWidth", s.m_fIMVDlgColWidth);
    imv["collapsed"] = WriteColls(s.m_aIMVDlgColls);
    ui["inputMemoVarDlg"] = std::move(imv);

    ui["themes"] = WriteThemes(s);
    // The finished object replaces a "ui" member that ARoot may already hold; nothing is merged.
    // The local ui must not be used after the move.
    ARoot["ui"] = std::move(ui);
}

// Fills the fields directly, not through the setters, so nothing is compared and m_fModified is
// not set here. The update flags that the setters would raise therefore have to be added by hand.
// Members are optional: most failed reads are passed over, and an absent sub-object skips its
// whole block.
void ReadUiArea(TAppSettings& s, const TJSONValue& ARoot, const TSettingsReadCtx& ACtx)
{
    const TJSONValue* pUi = GetObject(ARoot, "ui");
    if (!pUi)
        return;
    const TJSONValue& ui = *pUi;
    // These four go with plain members of "ui" that are spread over the function, so they are
    // raised as soon as the section exists, even if no value in it differs from the current one.
    s.AddUpdateFlag(TAppSetUFlag::asufGui);
    s.AddUpdateFlag(TAppSetUFlag::asufTableHint);
    s.AddUpdateFlag(TAppSetUFlag::asufKeyFormat);
    s.AddUpdateFlag(TAppSetUFlag::asufTbHint);

    JsonTryGetUInt(ui, "language", s.m_nLanguage);
    ReadSetBit(ui, "showMainMenu", s.m_nShowBars, TShowBarFlag::sbfMainMenu);
    ReadSetBit(ui, "showStatusbar", s.m_nShowBars, TShowBarFlag::sbfStatusBar);
    JsonTryGetBool(ui, "showCommentHint", s.m_fShowCommentHint);
    JsonTryGetBool(ui, "betterComments", s.m_fBetterComments);
    JsonTryGetBool(ui, "showPhotoHint", s.m_fShowPhotoHint);
    JsonTryGetBool(ui, "clockTwoCircles", s.m_fClockTwoCircles);
    // Shared by the two mask reads below. Each uses n only after its own read succeeded, so the
    // first value cannot slip into the second.
    uint32_t n = 0;
    if (JsonTryGetUInt(ui, "confirm", n))
        s.m_nConfirms = IntToConfirmFlags(n);
    JsonTryGetStr(ui, "keyViewFormat", s.m_sKeyViewFmt);
    JsonTryGetStr(ui, "keyEditFormat", s.m_sKeyEditFmt);
    // The same mask as in WriteUiArea, so higher bits in the file do not reach the set: 13 becomes
    // 5.
    if (JsonTryGetUInt(ui, "keyNumFlags", n))
        s.m_nKeyNumFlags = TKeyNumFlags::FromBits(n & 7);

    if (const TJSONValue* o = GetObject(ui, "trayIcon")) {
        s.AddUpdateFlag(TAppSetUFlag::asufTrayIcon);
        JsonTryGetBool(*o, "showMinimized", s.m_fTrayMinimize);
        JsonTryGetBool(*o, "showAlways", s.m_fTrayIconAlways);
    }
    if (const TJSONValue* a = GetArray(ui, "formPos"))
        ReadFormPos(s, *a);
    JsonTryGetBool(ui, "snapToEdges", s.m_fSnapToEdges);
    // The version goes along because ReadToolbars ignores the button lists of older files.
    if (const TJSONValue* a = GetArray(ui, "toolbars"))
        ReadToolbars(s, *a, ACtx.m_nVersion);
    JsonTryGetBool(ui, "showToolBarHint", s.m_fShowToolbarHint);
    JsonTryGetBool(ui, "hintShortcuts", s.m_fHintShortCuts);
    if (const TJSONValue* a = GetArray(ui, "tables"))
        ReadTables(s, *a);
    JsonTryGetBool(ui, "noSortHeader", s.m_fNoSortHeader);
    JsonTryGetBool(ui, "editTableByClick", s.m_fEditableCells);

    if (const TJSONValue* o = GetObject(ui, "webCam")) {
        ReadInt(*o, "fileFormat", s.m_nWebCamFileFilter);
        // The range protects the conversion to the enum and spells out its ordinals. A new
        // enumerator needs a higher upper bound here, and the same holds for the other ranged enum
        // reads.
        ReadInt(*o, "scaling", s.m_nWebCamScaling, 0, 3);
    }
    if (const TJSONValue* o = GetObject(ui, "appMsgs")) {
        s.AddUpdateFlag(TAppSetUFlag::asufAMPanel);
        ReadInt(*o, "maxRows", s.m_nAppMsgsMax);
        // Loading has its own set of switches, m_nLoadParams, apart from the m_nSaveParams used in
        // WriteUiArea. A height present in the file is ignored while hfAmpSize is off here.
        if (s.m_nLoadParams.Contains(THistoryFlag::hfAmpSize))
            ReadInt(*o, "size", s.m_nAmpHeight);
        if (s.m_nLoadParams.Contains(THistoryFlag::hfAmpCollapsed))
            JsonTryGetBool(*o, "collapsed", s.m_fAmpCollapsed);
        JsonTryGetBool(*o, "autoHide", s.m_fAmpAutoHide);
        JsonTryGetBool(*o, "popupMode", s.m_fAmpPopupMode);
    }
    if (const TJSONValue* o = GetObject(ui, "mainTabs")) {
        ReadInt(*o, "tabMinWidth", s.m_nTabMinWidth, 0, kTabWidthLimit);
        ReadInt(*o, "tabMaxWidth", s.m_nTabMaxWidth, kTabMaxWidthLeast, kTabWidthLimit);
        // Runs after both reads because it needs the final maximum, and the file can set the two
        // independently. Read as 200 and 120, the minimum drops to 120: the maximum wins. Without
        // this line a minimum above the maximum could get into the settings.
        s.m_nTabMinWidth = std::min(s.m_nTabMinWidth, s.m_nTabMaxWidth);
        JsonTryGetBool(*o, "stretchTabs", s.m_fStretchTabs);
        ReadInt(*o, "tabShowClose", s.m_nTabShowClose, 0, 4);
        JsonTryGetBool(*o, "tabRecentUse", s.m_fTabRecentUse);
    }
    if (const TJSONValue* o = GetObject(ui, "devices")) {
        ReadInt(*o, "sort", s.m_nDevSort);
        JsonTryGetFloat(*o, "panRatio", s.m_dConnPanRatio);
        ReadInt(*o, "tableState", s.m_nCtrTableState, 0, 2);
        // The filter has its own update flag, so a "devices" block holding just the sort order or
        // the ratio does not raise asufDevFilter.
        if (const TJSONValue* f = GetObject(*o, "filter")) {
            s.AddUpdateFlag(TAppSetUFlag::asufDevFilter);
            ReadFilter(*f, s.m_nDevFilterFlags, DevFilterKeys);
        }
    }
    if (const TJSONValue* o = GetObject(ui, "ctrs")) {
        ReadInt(*o, "sort", s.m_nCtrSort);
        if (const TJSONValue* f = GetObject(*o, "filter")) {
            s.AddUpdateFlag(TAppSetUFlag::asufCtrFilter);
            ReadFilter(*f, s.m_nCtrFilterFlags, CtrFilterKeys);
        }
    }
    if (const TJSONValue* o = GetObject(ui, "tasks")) {
        ReadInt(*o, "newTriggerType", s.m_nNewTriggerType, 0, 5);
        ReadInt(*o, "newActionType", s.m_nNewActionType, 0, 9);
        ReadInt(*o, "notifType", s.m_nNewNotifType, 0, 3);
        ReadInt(*o, "tlgrmFormat", s.m_nTgFormat, 0, 2);
        JsonTryGetBool(*o, "tlgrmSilent", s.m_fTgSilent);
        JsonTryGetBool(*o, "tlgrmNoPreview", s.m_fTgNoPreview);
        ReadInt(*o, "sort", s.m_nTaskSort);
        ReadInt(*o, "taskPLWidth", s.m_nTaskPLWidth);
        if (const TJSONValue* f = GetObject(*o, "filter")) {
            s.AddUpdateFlag(TAppSetUFlag::asufTaskFilter);
            ReadFilter(*f, s.m_nTaskFiltFlags, TaskFilterKeys);
        }
    }
    if (const TJSONValue* o = GetObject(ui, "newCvt")) {
        // The port type and the model fall back to "undefined" rather than keeping the former value.
        if (!ReadInt(*o, "portType", s.m_nPortType, 0, 5))
            s.m_nPortType = TPortType::ptPortUndef;
        JsonTryGetStr(*o, "portName", s.m_sPortName);
        JsonTryGetInt64(*o, "authKey", s.m_nCvtAuthKey);
        if (!ReadInt(*o, "model", s.m_nCvtModel, 0, 15))
            s.m_nCvtModel = TCvtModel::CvtModelUndef;
        ReadInt(*o, "speed", s.m_nPortSpeed);
        JsonTryGetBool(*o, "alwaysPresent", s.m_fCvtAlwaysPresent);
        JsonTryGetBool(*o, "normalMode", s.m_fCvtNormal);
        JsonTryGetBool(*o, "connectNow", s.m_fAddCvtConnectNow);
    }
    if (const TJSONValue* o = GetObject(ui, "CvtProp"))
        JsonTryGetBool(*o, "showPassword", s.m_fShowAuthKey);
    if (const TJSONValue* o = GetObject(ui, "quickSearch")) {
        s.AddUpdateFlag(TAppSetUFlag::asufQSPanel);
        JsonTryGetBool(*o, "caseSensitive", s.m_fQSCaseSensitive);
        JsonTryGetBool(*o, "regEx", s.m_fQSRegEx);
    }
    if (const TJSONValue* o = GetObject(ui, "controller")) {
        // Shared with the "facility" block, so this flag does not tell which of the two panels was
        // loaded.
        s.AddUpdateFlag(TAppSetUFlag::asufPLPanel);
        JsonTryGetBool(*o, "collapsed", s.m_fCtrPLCollapsed);
        JsonTryGetBool(*o, "bigIcons", s.m_fCtrPLBigIcons);
        if (s.m_nLoadParams.Contains(THistoryFlag::hfCtrCurrPage))
            ReadInt(*o, "currentPage", s.m_nCtrCurrPage, 0, 8);
        // The kinds start at 1, unlike the enums above that begin at 0, so a 0 in the file lies
        // outside the range. Export and import have separate upper bounds, and those of the
        // facility block are lower.
        ReadInt(*o, "keyExportKind", s.m_nCtrKeyExportKind, 1, 9);
        JsonTryGetStr(*o, "keyExportPath", s.m_sCtrKeyExportPath);
        ReadInt(*o, "keyImportKind", s.m_nCtrKeyImportKind, 1, 12);
        JsonTryGetStr(*o, "keyImportPath", s.m_sCtrKeyImportPath);
    }
    if (const TJSONValue* o = GetObject(ui, "facility")) {
        s.AddUpdateFlag(TAppSetUFlag::asufPLPanel);
        JsonTryGetBool(*o, "collapsed", s.m_fFacPLCollapsed);
        JsonTryGetBool(*o, "bigIcons", s.m_fFacPLBigIcons);
        if (s.m_nLoadParams.Contains(THistoryFlag::hfFacCurrPage))
            ReadInt(*o, "currentPage", s.m_nFacCurrPage, 0, 5);
        JsonTryGetInt64(*o, "lastFacId", s.m_nLastFacId);
        ReadInt(*o, "keyExportKind", s.m_nFacKeyExportKind, 1, 8);
        JsonTryGetStr(*o, "keyExportPath", s.m_sFacKeyExportPath);
        ReadInt(*o, "keyImportKind", s.m_nFacKeyImportKind, 1, 5);
        JsonTryGetStr(*o, "keyImportPath", s.m_sFacKeyImportPath);
    }
    if (const TJSONValue* o = GetObject(ui, "sAdvanced")) {
        ReadInt(*o, "columnWidth", s.m_nSAdvColWidth);
        ReadInt(*o, "arrange", s.m_nSAdvArrange, 0, 1);
        // ReadColls looks up "collapsed" in the object it is given, so the block's object is
        // passed and not the array.
        ReadColls(*o, s.m_aSAdvColls);
    }
    if (const TJSONValue* o = GetObject(ui, "inputEditVarDlg")) {
        JsonTryGetBool(*o, "showList", s.m_fIEVDlgShowList);
        ReadInt(*o, "columnWidth", s.m_fIEVDlgColWidth);
        ReadColls(*o, s.m_aIEVDlgColls);
    }
    if (const TJSONValue* o = GetObject(ui, "inputMemoVarDlg")) {
        JsonTryGetBool(*o, "showList", s.m_fIMVDlgShowList);
        ReadInt(*o, "columnWidth", s.m_fIMVDlgColWidth);
        ReadColls(*o, s.m_aIMVDlgColls);
    }
    // ReadThemes updates themes already present in s.m_oThemes and skips unknown names, so that
    // list has to be filled before this function runs.
    if (const TJSONValue* a = GetArray(ui, "themes"))
        ReadThemes(s, *a);
}
