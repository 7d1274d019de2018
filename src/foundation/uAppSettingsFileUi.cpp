// The "ui" area of the settings file: bars, hints, confirmations, key formats, tray icon, window
// places, tool bars, table columns, page and dialog state, and the themes with their fonts.

#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettingsFileAreas.h"
#include "foundation/uFormat.h"

#include <climits>

using namespace SettingsFile;

namespace {

// ---- window places ----

struct TWinFlags
{
    THistoryFlag m_nPos;
    THistoryFlag m_nSize;
};

TWinFlags WinFlags(int AIdx)
{
    if (AIdx == OrdInt(TSavePosWin::spwMain))
        return {THistoryFlag::hfMainFormPos, THistoryFlag::hfMainFormSize};
    return {THistoryFlag::hfDialogPos, THistoryFlag::hfDialogSize};
}

TJSONValue WriteFormPos(const TAppSettingsFields& s)
{
    TJSONValue arr = NewArray();
    for (int i = 0; i < SavePosWinCount; ++i) {
        TJSONValue o = NewObject();
        JsonAddInt(o, "id", i + 1);
        const TWinFlags f = WinFlags(i);
        if (s.m_nSaveParams.Contains(f.m_nPos) || s.m_nSaveParams.Contains(f.m_nSize)) {
            const QPoint& p = s.m_aWinPos[static_cast<size_t>(i)];
            const QSize& z = s.m_aWinSize[static_cast<size_t>(i)];
            JsonAddStr(o, "pos", QStringLiteral("[%1,%2,%3,%4]").arg(p.x()).arg(p.y()).arg(z.width()).arg(z.height()));
        }
        if (i == OrdInt(TSavePosWin::spwMain))
            JsonAddUInt(o, "state", WinStateToInt(s.m_aWinState[0]));
        arr.push_back(std::move(o));
    }
    return arr;
}

void ReadFormPos(TAppSettings& s, const TJSONValue& AArr)
{
    for (const TJSONValue& e : AArr) {
        int32_t id = 0;
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 || id > SavePosWinCount)
            continue;
        const int idx = id - 1;
        const TWinFlags f = WinFlags(idx);
        const bool fPos = s.m_nLoadParams.Contains(f.m_nPos);
        const bool fSize = s.m_nLoadParams.Contains(f.m_nSize);
        if (fPos || fSize) {
            int32_t a[4] = {INT_MIN, INT_MIN, INT_MIN, INT_MIN};
            QString sPos;
            if (JsonTryGetStr(e, "pos", sPos))
                ScanStr(sPos, QStringLiteral("[%d,%d,%d,%d]"), {&a[0], &a[1], &a[2], &a[3]});
            if (fPos)
                s.m_aWinPos[static_cast<size_t>(idx)] = QPoint(a[0], a[1]);
            if (fSize)
                s.m_aWinSize[static_cast<size_t>(idx)] = QSize(a[2], a[3]);
        }
        uint32_t nState = 0;
        if (idx == OrdInt(TSavePosWin::spwMain) && s.m_nLoadParams.Contains(THistoryFlag::hfMainFormState) &&
            JsonTryGetUInt(e, "state", nState))
            s.m_aWinState[0] = IntToWinState(nState);
    }
}

// ---- tool bars ----

TJSONValue WriteToolbars(const TAppSettingsFields& s)
{
    TJSONValue arr = NewArray();
    for (int id = 1; id <= MyToolbarCount; ++id) {
        const TMyToolbarSettings& tb = s.m_aToolBars[static_cast<TMyToolbarId>(id)];
        TJSONValue o = NewObject();
        JsonAddInt(o, "id", id);
        JsonAddBool(o, "visible", tb.GetVisible());
        JsonAddBool(o, "bigIcons", tb.GetBigIcons());
        JsonAddBool(o, "showCaptions", tb.GetShowCaptions());
        JsonAddInt(o, "align", tb.GetBottom() ? 2 : 1);
        TJSONValue buttons = NewArray();
        for (const TMyTool& t : tb.m_aItems) {
            TJSONValue b = NewObject();
            JsonAddInt(b, "id", OrdInt(t.m_nType) + 1);
            JsonAddBool(b, "textButton", t.GetTextButton());
            JsonAddBool(b, "dropDown", t.GetDropDown());
            buttons.push_back(std::move(b));
        }
        o["buttons"] = std::move(buttons);
        TJSONValue search = NewObject();
        JsonAddInt(search, "min", tb.m_nSearchPanMin);
        JsonAddInt(search, "max", tb.m_nSearchPanMax);
        o["search"] = std::move(search);
        arr.push_back(std::move(o));
    }
    return arr;
}

void ReadToolbars(TAppSettings& s, const TJSONValue& AArr, uint32_t AVersion)
{
    for (const TJSONValue& e : AArr) {
        int32_t id = 0;
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 || id > MyToolbarCount)
            continue;
        const auto tbId = static_cast<TMyToolbarId>(id);
        s.AddToolbarUpdate(tbId);
        TMyToolbarSettings& tb = s.m_aToolBars[tbId];
        bool f = false;
        if (JsonTryGetBool(e, "visible", f))
            tb.SetVisible(f);
        if (JsonTryGetBool(e, "bigIcons", f))
            tb.SetBigIcons(f);
        if (JsonTryGetBool(e, "showCaptions", f))
            tb.SetShowCaptions(f);
        int32_t nAlign = 0;
        if (JsonTryGetInt(e, "align", nAlign))
            tb.SetBottom(nAlign == 2);
        const TJSONValue* buttons = GetArray(e, "buttons");
        if (buttons && AVersion >= SettingsVersion_1_12) {
            TMyTools items;
            for (const TJSONValue& b : *buttons) {
                int32_t nType = 0;
                if (!b.is_object() || !JsonTryGetInt(b, "id", nType) || nType < 1 || nType > MyToolTypeCount)
                    continue;
                TMyTool t;
                t.m_nType = static_cast<TMyToolType>(nType - 1);
                if (JsonTryGetBool(b, "textButton", f))
                    t.SetTextButton(f);
                if (JsonTryGetBool(b, "dropDown", f))
                    t.SetDropDown(f);
                items.push_back(t);
            }
            if (!items.empty())
                tb.m_aItems = std::move(items);
        }
        if (const TJSONValue* search = GetObject(e, "search")) {
            ReadLow16(*search, "min", tb.m_nSearchPanMin);
            ReadLow16(*search, "max", tb.m_nSearchPanMax);
        }
    }
}

// ---- table columns ----

TJSONValue WriteTables(const TAppSettingsFields& s)
{
    TJSONValue arr = NewArray();
    for (int id = 1; id <= MyTableCount; ++id) {
        TJSONValue o = NewObject();
        JsonAddInt(o, "id", id);
        TJSONValue cols = NewArray();
        for (const TLvColState& c : s.m_aTables[static_cast<TMyTableId>(id)].m_aColumns) {
            TJSONValue co = NewObject();
            JsonAddInt(co, "size", c.m_nWidth);
            JsonAddInt(co, "order", c.m_nIndex);
            JsonAddInt(co, "align", OrdInt(c.m_nAlign));
            JsonAddBool(co, "visible", c.GetVisible());
            JsonAddBool(co, "autoSize", c.GetAutoSize());
            JsonAddInt(co, "min", c.m_nMinWidth);
            JsonAddInt(co, "max", c.m_nMaxWidth);
            cols.push_back(std::move(co));
        }
        o["columns"] = std::move(cols);
        arr.push_back(std::move(o));
    }
    return arr;
}

void GetColumns(TMyTableSettings& VTable, const TJSONValue& ACols)
{
    std::vector<TLvColState>& cols = VTable.m_aColumns;
    if (static_cast<size_t>(JsonArrayCount(ACols)) != cols.size())
        return;
    for (TLvColState& c : cols)
        c.m_nFlags.Include(TLvColFlag::lvcfMark);
    size_t i = 0;
    for (const TJSONValue& e : ACols) {
        if (i >= cols.size())
            break;
        if (!e.is_object())
            continue;
        TLvColState& c = cols[i++];
        if (JsonTryGetInt(e, "order", c.m_nIndex))
            c.m_nFlags.Exclude(TLvColFlag::lvcfMark);
        JsonTryGetInt(e, "size", c.m_nWidth);
        ReadInt(e, "align", c.m_nAlign, 0, 2);
        bool f = false;
        if (JsonTryGetBool(e, "visible", f))
            c.SetVisible(f);
        if (JsonTryGetBool(e, "autoSize", f))
            c.SetAutoSize(f);
        ReadLow16(e, "min", c.m_nMinWidth);
        ReadLow16(e, "max", c.m_nMaxWidth);
    }
}

void ReadTables(TAppSettings& s, const TJSONValue& AArr)
{
    for (const TJSONValue& e : AArr) {
        int32_t id = 0;
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 || id > MyTableCount)
            continue;
        const auto tableId = static_cast<TMyTableId>(id);
        s.AddTableUpdate(tableId);
        if (const TJSONValue* cols = GetArray(e, "columns"))
            GetColumns(s.m_aTables[tableId], *cols);
    }
}

// ---- small state ----

template <class E, std::size_t N> struct TBitKey
{
    const char* m_pKey;
    E m_nBit;
};

template <class E, std::size_t N, std::size_t K>
TJSONValue WriteFilter(const TSet<E, N>& AFlags, const TBitKey<E, N> (&AKeys)[K])
{
    TJSONValue o = NewObject();
    for (const auto& k : AKeys)
        JsonAddBool(o, k.m_pKey, AFlags.Contains(k.m_nBit));
    return o;
}

template <class E, std::size_t N, std::size_t K>
void ReadFilter(const TJSONValue& AObj, TSet<E, N>& VFlags, const TBitKey<E, N> (&AKeys)[K])
{
    for (const auto& k : AKeys)
        ReadSetBit(AObj, k.m_pKey, VFlags, k.m_nBit);
}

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
    const TJSONValue* arr = GetArray(AObj, "collapsed");
    if (!arr)
        return;
    VColls.resize(static_cast<size_t>(JsonArrayCount(*arr)), 0);
    size_t i = 0;
    for (const TJSONValue& e : *arr) {
        uint32_t n = 0;
        if (JsonTryGetUInt(&e, n))
            VColls[i] = static_cast<uint16_t>(n);
        ++i;
    }
}

// ---- themes ----

TJSONValue WriteThemes(const TAppSettingsFields& s)
{
    TJSONValue arr = NewArray();
    for (const auto& theme : s.m_oThemes) {
        TJSONValue o = NewObject();
        JsonAddStr(o, "name", theme->m_sName, true);
        TJSONValue tags = NewArray();
        for (const TBetterCommentTag& t : theme->m_aBCTags) {
            TJSONValue to = NewObject();
            JsonAddStr(to, "tag", t.m_sTag, true);
            JsonAddInt(to, "color", t.m_nColor);
            JsonAddInt(to, "bgColor", t.m_nBkColor);
            JsonAddBool(to, "bold", t.m_nStyle.Contains(TFontStyle::fsBold));
            JsonAddBool(to, "italic", t.m_nStyle.Contains(TFontStyle::fsItalic));
            JsonAddBool(to, "underline", t.m_nStyle.Contains(TFontStyle::fsUnderline));
            JsonAddBool(to, "strikeOut", t.m_nStyle.Contains(TFontStyle::fsStrikeOut));
            tags.push_back(std::move(to));
        }
        o["betterCommentsTags"] = std::move(tags);
        TJSONValue fonts = NewArray();
        for (const auto& [id, font] : theme->m_oFonts) {
            TJSONValue fo = NewObject();
            JsonAddInt(fo, "id", OrdInt(id));
            JsonAddStr(fo, "font", font.m_sFontName, true);
            JsonAddInt(fo, "size", font.m_nFontSize);
            fonts.push_back(std::move(fo));
        }
        o["fonts"] = std::move(fonts);
        arr.push_back(std::move(o));
    }
    return arr;
}

void ReadThemeTags(TAppTheme& VTheme, const TJSONValue& AArr)
{
    std::vector<TBetterCommentTag> tags;
    for (const TJSONValue& e : AArr) {
        QString sTag;
        if (!e.is_object() || !JsonTryGetStr(e, "tag", sTag) || sTag.isEmpty())
            continue;
        // A position keeps what the former list held there for the keys the element lacks.
        TBetterCommentTag t = tags.size() < VTheme.m_aBCTags.size() ? VTheme.m_aBCTags[tags.size()] : TBetterCommentTag();
        t.m_sTag = sTag;
        JsonTryGetInt(e, "color", t.m_nColor);
        JsonTryGetInt(e, "bgColor", t.m_nBkColor);
        ReadSetBit(e, "bold", t.m_nStyle, TFontStyle::fsBold);
        ReadSetBit(e, "italic", t.m_nStyle, TFontStyle::fsItalic);
        ReadSetBit(e, "underline", t.m_nStyle, TFontStyle::fsUnderline);
        ReadSetBit(e, "strikeOut", t.m_nStyle, TFontStyle::fsStrikeOut);
        tags.push_back(std::move(t));
    }
    VTheme.m_aBCTags = std::move(tags);
}

void ReadThemeFonts(TAppSettings& s, TAppTheme& VTheme, const TJSONValue& AArr)
{
    s.AddUpdateFlag(TAppSetUFlag::asufFonts);
    VTheme.m_oFonts.clear();
    for (const TJSONValue& e : AArr) {
        int32_t id = 0;
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 || id > AppFontElementIdMax)
            continue;
        TAppThemeFont font;
        JsonTryGetStr(e, "font", font.m_sFontName);
        JsonTryGetInt(e, "size", font.m_nFontSize);
        if (!font.m_sFontName.isEmpty() || font.m_nFontSize != 0)
            VTheme.m_oFonts[static_cast<TAppFontElementId>(id)] = font;
    }
}

void ReadThemes(TAppSettings& s, const TJSONValue& AArr)
{
    for (const TJSONValue& e : AArr) {
        QString sName;
        if (!e.is_object() || !JsonTryGetStr(e, "name", sName) || sName.isEmpty())
            continue;
        const int idx = FindThemeByName(s.m_oThemes, sName);
        if (idx < 0)
            continue;
        TAppTheme& theme = *s.m_oThemes[static_cast<size_t>(idx)];
        if (const TJSONValue* tags = GetArray(e, "betterCommentsTags"))
            ReadThemeTags(theme, *tags);
        if (const TJSONValue* fonts = GetArray(e, "fonts"))
            ReadThemeFonts(s, theme, *fonts);
    }
}

} // namespace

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
    JsonAddUInt(ui, "confirm", ConfirmFlagsToInt(s.m_nConfirms));
    JsonAddStr(ui, "keyViewFormat", s.m_sKeyViewFmt, true);
    JsonAddStr(ui, "keyEditFormat", s.m_sKeyEditFmt, true);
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
    JsonAddInt(webCam, "scaling", OrdInt(s.m_nWebCamScaling));
    ui["webCam"] = std::move(webCam);

    TJSONValue appMsgs = NewObject();
    JsonAddInt(appMsgs, "maxRows", s.m_nAppMsgsMax);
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
    JsonAddInt64(newCvt, "authKey", static_cast<int64_t>(s.m_nCvtAuthKey));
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
    JsonAddInt(iev, "columnWidth", s.m_fIEVDlgColWidth);
    iev["collapsed"] = WriteColls(s.m_aIEVDlgColls);
    ui["inputEditVarDlg"] = std::move(iev);

    TJSONValue imv = NewObject();
    JsonAddBool(imv, "showList", s.m_fIMVDlgShowList);
    JsonAddInt(imv, "columnWidth", s.m_fIMVDlgColWidth);
    imv["collapsed"] = WriteColls(s.m_aIMVDlgColls);
    ui["inputMemoVarDlg"] = std::move(imv);

    ui["themes"] = WriteThemes(s);
    ARoot["ui"] = std::move(ui);
}

void ReadUiArea(TAppSettings& s, const TJSONValue& ARoot, const TSettingsReadCtx& ACtx)
{
    const TJSONValue* pUi = GetObject(ARoot, "ui");
    if (!pUi)
        return;
    const TJSONValue& ui = *pUi;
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
    uint32_t n = 0;
    if (JsonTryGetUInt(ui, "confirm", n))
        s.m_nConfirms = IntToConfirmFlags(n);
    JsonTryGetStr(ui, "keyViewFormat", s.m_sKeyViewFmt);
    JsonTryGetStr(ui, "keyEditFormat", s.m_sKeyEditFmt);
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
        ReadInt(*o, "scaling", s.m_nWebCamScaling, 0, 3);
    }
    if (const TJSONValue* o = GetObject(ui, "appMsgs")) {
        s.AddUpdateFlag(TAppSetUFlag::asufAMPanel);
        ReadInt(*o, "maxRows", s.m_nAppMsgsMax);
        if (s.m_nLoadParams.Contains(THistoryFlag::hfAmpSize))
            ReadInt(*o, "size", s.m_nAmpHeight);
        if (s.m_nLoadParams.Contains(THistoryFlag::hfAmpCollapsed))
            JsonTryGetBool(*o, "collapsed", s.m_fAmpCollapsed);
        JsonTryGetBool(*o, "autoHide", s.m_fAmpAutoHide);
        JsonTryGetBool(*o, "popupMode", s.m_fAmpPopupMode);
    }
    if (const TJSONValue* o = GetObject(ui, "mainTabs")) {
        ReadInt(*o, "tabMinWidth", s.m_nTabMinWidth);
        ReadInt(*o, "tabMaxWidth", s.m_nTabMaxWidth);
        JsonTryGetBool(*o, "stretchTabs", s.m_fStretchTabs);
        ReadInt(*o, "tabShowClose", s.m_nTabShowClose, 0, 4);
        JsonTryGetBool(*o, "tabRecentUse", s.m_fTabRecentUse);
    }
    if (const TJSONValue* o = GetObject(ui, "devices")) {
        ReadInt(*o, "sort", s.m_nDevSort);
        JsonTryGetFloat(*o, "panRatio", s.m_dConnPanRatio);
        ReadInt(*o, "tableState", s.m_nCtrTableState, 0, 2);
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
        int64_t nKey = 0;
        if (JsonTryGetInt64(*o, "authKey", nKey))
            s.m_nCvtAuthKey = static_cast<decltype(s.m_nCvtAuthKey)>(nKey);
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
        s.AddUpdateFlag(TAppSetUFlag::asufPLPanel);
        JsonTryGetBool(*o, "collapsed", s.m_fCtrPLCollapsed);
        JsonTryGetBool(*o, "bigIcons", s.m_fCtrPLBigIcons);
        if (s.m_nLoadParams.Contains(THistoryFlag::hfCtrCurrPage))
            ReadInt(*o, "currentPage", s.m_nCtrCurrPage, 0, 8);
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
    if (const TJSONValue* a = GetArray(ui, "themes"))
        ReadThemes(s, *a);
}
