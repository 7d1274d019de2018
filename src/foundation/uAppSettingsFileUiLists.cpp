// The lists of the "ui" area of the settings file: window places, tool bars, table columns and
// themes.

#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettingsFileAreas.h"

#include <climits>

using namespace SettingsFile;

namespace {

// Names the two THistoryFlag values that gate a window's place and its size. WriteFormPos tests
// the pair against m_nSaveParams, ReadFormPos against m_nLoadParams.
struct TWinFlags
{
    THistoryFlag m_nPos;
    THistoryFlag m_nSize;
};

// AIdx is the zero-based window index, not the id used in the file. The main window has its own
// pair of flags; all the others share the dialog pair, so they are remembered or ignored together.
TWinFlags WinFlags(int AIdx)
{
    if (AIdx == OrdInt(TSavePosWin::spwMain))
        return {THistoryFlag::hfMainFormPos, THistoryFlag::hfMainFormSize};
    return {THistoryFlag::hfDialogPos, THistoryFlag::hfDialogSize};
}

} // namespace

// ---- window places ----

TJSONValue WriteFormPos(const TAppSettingsFields& s)
{
    TJSONValue arr = NewArray();
    for (int i = 0; i < SavePosWinCount; ++i) {
        TJSONValue o = NewObject();
        // Ids in the file are the index plus one; ReadFormPos subtracts it again.
        JsonAddInt(o, "id", i + 1);
        const TWinFlags f = WinFlags(i);
        // Place and size share one string, so either flag is enough to write all four numbers; the
        // reader decides which half it uses. A window at 10,20 of 800 by 600 gives
        // "[10,20,800,600]".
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
        // The id is read before it is compared, and the range test makes idx a valid index for the
        // arrays below. A bad entry is skipped and the rest still load.
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 || id > SavePosWinCount)
            continue;
        const int idx = id - 1;
        const TWinFlags f = WinFlags(idx);
        const bool fPos = s.m_nLoadParams.Contains(f.m_nPos);
        const bool fSize = s.m_nLoadParams.Contains(f.m_nSize);
        if (fPos || fSize) {
            // INT_MIN stands for a number that was not given. An entry without "pos" therefore
            // stores INT_MIN values instead of keeping the former place or size.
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
        // The state belongs to the main window alone and has its own load flag, so it can be
        // restored while place and size are not.
        if (idx == OrdInt(TSavePosWin::spwMain) && s.m_nLoadParams.Contains(THistoryFlag::hfMainFormState) &&
            JsonTryGetUInt(e, "state", nState))
            s.m_aWinState[0] = IntToWinState(nState);
    }
}

// ---- tool bars ----

TJSONValue WriteToolbars(const TAppSettingsFields& s)
{
    TJSONValue arr = NewArray();
    // Ids run from 1, and the tool bar array is indexed by the id itself, unlike the window
    // arrays, which use the id minus one.
    for (int id = 1; id <= MyToolbarCount; ++id) {
        const TMyToolbarSettings& tb = s.m_aToolBars[static_cast<TMyToolbarId>(id)];
        TJSONValue o = NewObject();
        JsonAddInt(o, "id", id);
        JsonAddBool(o, "visible", tb.GetVisible());
        JsonAddBool(o, "bigIcons", tb.GetBigIcons());
        JsonAddBool(o, "showCaptions", tb.GetShowCaptions());
        // 2 means at the bottom, 1 means not. ReadToolbars tests for 2, so any other number counts
        // as not at the bottom.
        JsonAddInt(o, "align", tb.GetBottom() ? 2 : 1);
        TJSONValue buttons = NewArray();
        for (const TMyTool& t : tb.m_aItems) {
            TJSONValue b = NewObject();
            // The ordinal plus one, so the type with ordinal 0 is saved as 1; ReadToolbars takes
            // the one off again.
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
        // Raised before any other member is read, so an entry with a valid id counts as a change
        // even if it holds nothing else.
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
        // Button lists of older files are ignored and the tool bar keeps its present items; the
        // rest of the entry is still read.
        if (buttons && AVersion >= SettingsVersion_1_12) {
            TMyTools items;
            for (const TJSONValue& b : *buttons) {
                int32_t nType = 0;
                if (!b.is_object() || !JsonTryGetInt(b, "id", nType) || nType < 1 || nType > MyToolTypeCount)
                    continue;
                // A button starts from the defaults of TMyTool, not from the item formerly at this
                // position, so absent keys mean default values.
                TMyTool t;
                t.m_nType = static_cast<TMyToolType>(nType - 1);
                if (JsonTryGetBool(b, "textButton", f))
                    t.SetTextButton(f);
                if (JsonTryGetBool(b, "dropDown", f))
                    t.SetDropDown(f);
                items.push_back(t);
            }
            // The new list replaces the old one as a whole, in file order, and needs at least one
            // valid button. An empty array, or one with nothing but unknown ids, leaves the
            // present items in place.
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

namespace {

void GetColumns(TMyTableSettings& VTable, const TJSONValue& ACols)
{
    std::vector<TLvColState>& cols = VTable.m_aColumns;
    // Elements carry no column id and are matched by position, so a list of another length, such
    // as 7 elements for 8 columns, cannot be assigned. The table then keeps its state, marks
    // included.
    if (static_cast<size_t>(JsonArrayCount(ACols)) != cols.size())
        return;
    // lvcfMark is set on all columns first and cleared for those whose "order" could be read. The
    // columns still marked afterwards are those whose m_nIndex did not come from this list.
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

} // namespace

void ReadTables(TAppSettings& s, const TJSONValue& AArr)
{
    for (const TJSONValue& e : AArr) {
        int32_t id = 0;
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 || id > MyTableCount)
            continue;
        const auto tableId = static_cast<TMyTableId>(id);
        // The table is flagged once its id is valid, whether or not GetColumns then accepts the
        // list.
        s.AddTableUpdate(tableId);
        if (const TJSONValue* cols = GetArray(e, "columns"))
            GetColumns(s.m_aTables[tableId], *cols);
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
        // The element id is the map key. Its ordinal is written without adding one, and
        // ReadThemeFonts casts it back directly, accepting ids from 1.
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

namespace {

void ReadThemeTags(TAppTheme& VTheme, const TJSONValue& AArr)
{
    std::vector<TBetterCommentTag> tags;
    for (const TJSONValue& e : AArr) {
        QString sTag;
        if (!e.is_object() || !JsonTryGetStr(e, "tag", sTag) || sTag.isEmpty())
            continue;
        // A position keeps what the former list held there for the keys the element lacks.
        TBetterCommentTag t =
            tags.size() < VTheme.m_aBCTags.size() ? VTheme.m_aBCTags[tags.size()] : TBetterCommentTag();
        // The position is counted in accepted tags, not in elements. With a former list {A, B} and
        // an array whose first tag is empty and whose second is "C", C becomes the first tag and
        // starts from A's colours and style.
        t.m_sTag = sTag;
        JsonTryGetInt(e, "color", t.m_nColor);
        JsonTryGetInt(e, "bgColor", t.m_nBkColor);
        ReadSetBit(e, "bold", t.m_nStyle, TFontStyle::fsBold);
        ReadSetBit(e, "italic", t.m_nStyle, TFontStyle::fsItalic);
        ReadSetBit(e, "underline", t.m_nStyle, TFontStyle::fsUnderline);
        ReadSetBit(e, "strikeOut", t.m_nStyle, TFontStyle::fsStrikeOut);
        tags.push_back(std::move(t));
    }
    // Has to follow the loop, which still reads the former list. It also runs when no tag was
    // accepted, so an empty array clears the tags.
    VTheme.m_aBCTags = std::move(tags);
}

void ReadThemeFonts(TAppSettings& s, TAppTheme& VTheme, const TJSONValue& AArr)
{
    s.AddUpdateFlag(TAppSetUFlag::asufFonts);
    // Fonts are not merged with the former ones: an id missing from the array loses its entry.
    VTheme.m_oFonts.clear();
    for (const TJSONValue& e : AArr) {
        int32_t id = 0;
        if (!e.is_object() || !JsonTryGetInt(e, "id", id) || id < 1 || id > AppFontElementIdMax)
            continue;
        TAppThemeFont font;
        JsonTryGetStr(e, "font", font.m_sFontName);
        JsonTryGetInt(e, "size", font.m_nFontSize);
        // An element with neither a name nor a size makes no map entry. One of the two is enough:
        // a size alone is kept with an empty name.
        if (!font.m_sFontName.isEmpty() || font.m_nFontSize != 0)
            VTheme.m_oFonts[static_cast<TAppFontElementId>(id)] = font;
    }
}

} // namespace

void ReadThemes(TAppSettings& s, const TJSONValue& AArr)
{
    for (const TJSONValue& e : AArr) {
        QString sName;
        if (!e.is_object() || !JsonTryGetStr(e, "name", sName) || sName.isEmpty())
            continue;
        // Themes are matched by name, and an unknown name is skipped, so loading creates no theme.
        // Both lists are optional; a theme keeps the one its entry lacks.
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
