/*
 * Keeps the editing state behind a multiple selection of font elements and turns control values
 * into changes of the current theme's font table. LoadSelection records the selected ids and a
 * merged snapshot of their values; Enables and Wanted read the controls against such a snapshot,
 * and Apply compares the result with it, writes the differences and loads again. Apply therefore
 * acts on the ids of the last LoadSelection, and on none once ToggleEnabled or ResetToDefault has
 * changed the table behind the controls.
 */
#include "settings_dialogs/uSFontsPgData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uGuiHandbooks.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QFontDatabase>

#include <algorithm>

namespace {

TAppFontElementId ElementOf(int AId)
{
    return static_cast<TAppFontElementId>(AId);
}

void AddChildRows(TAppFontElementId AParent, int ADepth, std::vector<TSFontsPgData::TRow>& VRows)
{
    // Ends the recursion even if the parent links formed a cycle. Rows get depths 0 to 3; an
    // element nested deeper would be left out.
    constexpr int kMaxDepth = 4;
    if (ADepth >= kMaxDepth)
        return;
    for (int id = 1; id <= TSFontsPgData::kElementCount; ++id) {
        if (GetParentFontElement(ElementOf(id)) != AParent)
            continue;
        VRows.push_back({ElementOf(id), ADepth});
        AddChildRows(ElementOf(id), ADepth + 1, VRows);
    }
}

} // namespace

TSFontsPgData::TSFontsPgData(ISettingsDlg& ADlg)
    : m_rDlg(ADlg), m_aElements(ParseCaptions(LoadHandbookResource(QStringLiteral("RFONTS"))))
{
}

QStringList TSFontsPgData::ParseCaptions(const QByteArray& AText)
{
    QStringList captions = HandbookLines(AText).mid(0, kElementCount);
    // A handbook of 30 lines gets three empty captions here; the one prepended below makes 34
    // entries, so that ids 1 to 33 index the list directly.
    while (captions.size() < kElementCount)
        captions << QString();
    captions.prepend(QString());
    return captions;
}

std::vector<TSFontsPgData::TRow> TSFontsPgData::ElementRows()
{
    std::vector<TRow> rows;
    AddChildRows(TAppFontElementId::afeNone, 0, rows);
    return rows;
}

std::vector<TSFontsPgData::TFamily>
TSFontsPgData::FontFamilies(const QStringList& AFamilies, const std::function<bool(const QString&)>& AIsFixedPitch)
{
    std::vector<TFamily> families;
    QString previous;
    for (const QString& name : AFamilies) {
        // Only neighbours are compared, so the input should come grouped by name: "Sans", "sans",
        // "Mono" gives two families, but "Sans", "Mono", "sans" gives three. Sorting comes later
        // and removes nothing.
        if (name.startsWith(QLatin1Char('@')) || name.compare(previous, Qt::CaseInsensitive) == 0)
            continue;
        previous = name;
        families.push_back({name, AIsFixedPitch(name)});
    }
    std::sort(families.begin(), families.end(), [](const TFamily& A, const TFamily& B) {
        return A.m_sName.compare(B.m_sName, Qt::CaseInsensitive) < 0;
    });
    return families;
}

std::vector<TSFontsPgData::TFamily> TSFontsPgData::InstalledFontFamilies()
{
    return FontFamilies(QFontDatabase::families(),
                        [](const QString& AName) { return QFontDatabase::isFixedPitch(AName); });
}

TSFontsPgData::TEnables TSFontsPgData::Enables(const TSelection& ASel, int AEnabledState, bool ANameTicked,
                                               bool ASizeTicked)
{
    TEnables e;
    if (ASel.m_nCount == 0)
        return e;
    e.m_fEnabledBox = true;
    // One disabled element shows values that are not in the table, so its boxes stay closed until
    // it is ticked. With several elements they open whatever the state is.
    const bool fValues = ASel.m_nCount > 1 || AEnabledState == 1;
    e.m_fNameBoxes = e.m_fSizeBoxes = fValues;
    e.m_fNameList = fValues && (ASel.NameCommon() || ANameTicked);
    e.m_fSizeList = fValues && (ASel.SizeCommon() || ASizeTicked);
    return e;
}

TSFontsPgData::TWanted TSFontsPgData::Wanted(const TSelection& ASel, int AEnabledState, bool ANameTicked,
                                             const QString& AName, bool ASizeTicked, const QString& ASizeText)
{
    TWanted w;
    w.m_nState = AEnabledState;
    // With differing names and the box unticked the name stays empty, and Apply then leaves each
    // element its own.
    if (ASel.NameCommon() || ANameTicked)
        w.m_sName = AName;
    bool fNumber = false;
    // " 12 " gives 12. Empty or non-numeric text fails to convert and leaves m_nSize at -1; a
    // typed 0 does convert, but Apply ignores sizes that are not above 0.
    const int size = ASizeText.trimmed().toInt(&fNumber);
    if (fNumber && (ASel.SizeCommon() || ASizeTicked))
        w.m_nSize = size;
    return w;
}

QString TSFontsPgData::Caption(TAppFontElementId AId) const
{
    const int id = Ord(AId);
    return id > 0 && id < m_aElements.size() ? m_aElements[id] : QString();
}

TAppThemeFonts* TSFontsPgData::Fonts() const
{
    // Looked up on each call instead of being stored, so that a switch to another current theme is
    // followed. Callers must handle null, which means there is no theme to read or change.
    TAppTheme* theme = m_rDlg.WorkSet().GetCurrentTheme();
    return theme != nullptr ? &theme->m_oFonts : nullptr;
}

bool TSFontsPgData::Enabled(TAppFontElementId AId) const
{
    const TAppThemeFonts* fonts = Fonts();
    return fonts != nullptr && fonts->contains(AId);
}

TAppThemeFont TSFontsPgData::EffectiveFont(TAppFontElementId AId) const
{
    TAppThemeFont def;
    GetDefaultFont(AId, def);
    const TAppThemeFonts* fonts = Fonts();
    // Without a table the iterator is only a placeholder; the null test in the next condition
    // comes first, so it is never compared.
    const auto it = fonts != nullptr ? fonts->find(AId) : TAppThemeFonts::const_iterator();
    if (fonts == nullptr || it == fonts->end())
        return def;
    TAppThemeFont font = it->second;
    // An entry may define just one of the two values: an empty name with size 12 gives the
    // default's name at size 12.
    if (font.m_sFontName.isEmpty())
        font.m_sFontName = def.m_sFontName;
    if (font.m_nFontSize <= 0)
        font.m_nFontSize = def.m_nFontSize;
    return font;
}

TSFontsPgData::TSelection TSFontsPgData::LoadSelection(const std::vector<TAppFontElementId>& AIds)
{
    m_aSel = AIds;
    TSelection sel;
    sel.m_nCount = int(AIds.size());
    if (!AIds.empty()) {
        // The first element seeds the merged values and a later difference replaces one with its
        // mixed mark. The marks persist, because no effective value replaces them: sizes 9, 12, 9
        // give -1 at the second element and stay there.
        const TAppThemeFont first = EffectiveFont(AIds.front());
        sel.m_nEnabled = Enabled(AIds.front()) ? 1 : 0;
        sel.m_sName = first.m_sFontName;
        sel.m_nSize = first.m_nFontSize;
        for (TAppFontElementId id : AIds) {
            const TAppThemeFont font = EffectiveFont(id);
            if ((Enabled(id) ? 1 : 0) != sel.m_nEnabled)
                sel.m_nEnabled = -1;
            if (font.m_sFontName != sel.m_sName)
                sel.m_sName.clear();
            if (font.m_nFontSize != sel.m_nSize)
                sel.m_nSize = -1;
        }
    }
    m_rLoaded = sel;
    return sel;
}

void TSFontsPgData::SetFont(TAppFontElementId AId, bool AEnabled, const TAppThemeFont& AFont)
{
    TAppThemeFonts* fonts = Fonts();
    // Kept before the table is checked and for enabled elements too, so that the last font set is
    // there when the element is enabled again.
    m_oDisFonts[AId] = AFont;
    if (fonts == nullptr)
        return;
    if (AEnabled)
        (*fonts)[AId] = AFont;
    else
        fonts->erase(AId);
}

std::vector<TAppFontElementId> TSFontsPgData::Apply(const TWanted& AWanted)
{
    std::vector<TAppFontElementId> changed;
    if (Fonts() == nullptr)
        return changed;
    // A value the operator left as the controls showed it is no change: an element enabled again
    // gets back the font it had, not the default the controls showed while it was disabled.
    const bool fName = !AWanted.m_sName.isEmpty() && AWanted.m_sName != m_rLoaded.m_sName;
    // Suppose a disabled element has a kept size of 14 and a default of 9, so the controls showed
    // 9. Ticking "Enabled" alone sends 9, which equals the loaded size, and the element returns
    // with 14.
    const bool fSize = AWanted.m_nSize > 0 && AWanted.m_nSize != m_rLoaded.m_nSize;
    for (TAppFontElementId id : m_aSel) {
        const bool fWasEnabled = Enabled(id);
        // A mixed state (-1) leaves each element as it was, so a common size can be given to
        // enabled and disabled elements together.
        const bool fEnabled = AWanted.m_nState < 0 ? fWasEnabled : AWanted.m_nState == 1;
        TAppThemeFont font = EffectiveFont(id);
        if (fEnabled && !fWasEnabled) {
            if (const auto kept = m_oDisFonts.find(id); kept != m_oDisFonts.end())
                font = kept->second;
        }
        // Taken after the kept font was brought back, so that the comparison below sees only the
        // new name and size; a change of state is tested separately.
        const TAppThemeFont before = font;
        if (fName)
            font.m_sFontName = AWanted.m_sName;
        if (fSize)
            font.m_nFontSize = AWanted.m_nSize;
        if (fEnabled == fWasEnabled && font == before)
            continue;
        SetFont(id, fEnabled, font);
        changed.push_back(id);
    }
    if (!changed.empty())
        m_rDlg.SetModifiedFlag(true);
    // Makes the table's present values the baseline for the next Apply. The copy keeps the
    // argument apart from m_aSel, which LoadSelection overwrites.
    LoadSelection(std::vector<TAppFontElementId>(m_aSel));
    return changed;
}

void TSFontsPgData::ToggleEnabled(TAppFontElementId AId)
{
    TAppThemeFonts* fonts = Fonts();
    if (fonts == nullptr)
        return;
    if (const auto it = fonts->find(AId); it != fonts->end()) {
        // Must come before the erase, which invalidates the iterator.
        m_oDisFonts[AId] = it->second;
        fonts->erase(it);
    } else if (const auto kept = m_oDisFonts.find(AId); kept != m_oDisFonts.end()) {
        (*fonts)[AId] = kept->second;
    } else {
        // The subscript creates the entry, which enables the element, and the default is filled in
        // there.
        GetDefaultFont(AId, (*fonts)[AId]);
    }
    m_rDlg.SetModifiedFlag(true);
    // The controls may still hold the state from before the click; with the ids left in place, a
    // later Apply would write that state back.
    ForgetSelection();
}

bool TSFontsPgData::ResetToDefault()
{
    TAppThemeFonts* fonts = Fonts();
    if (fonts == nullptr || fonts->empty())
        return false;
    fonts->clear();
    m_rDlg.SetModifiedFlag(true);
    ForgetSelection();
    return true;
}
