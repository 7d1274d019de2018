#pragma once

// The rules of the settings dialog's "Fonts" page as plain code: the 33 font elements as a tree with
// their captions from the "RFONTS" handbook (the loaded language's copy first), the font table of the
// working copy's current theme (an element with an entry is enabled), several elements edited at
// once with mixed values shown as such, and the fonts of elements the operator disabled or edited
// kept for the page's life so that enabling one again brings its font back. Main thread only.

#include "foundation/uGuiTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class ISettingsDlg;

class TSFontsPgData
{
public:
    static constexpr int kElementCount = 33;

    // A row of the list: the element and its depth in the tree (0 for a top-level element).
    struct TRow
    {
        TAppFontElementId m_nId = TAppFontElementId::afeNone;
        int m_nDepth = 0;
    };
    // An entry of the font list: fixed-pitch families are drawn bold.
    struct TFamily
    {
        QString m_sName;
        bool m_fFixedPitch = false;
    };
    // What the controls show for the selection: the enabled state (1 ticked, 0 unticked, -1 mixed),
    // the common font name (empty when the names differ) and size (-1 when the sizes differ).
    struct TSelection
    {
        int m_nCount = 0;
        int m_nEnabled = 0;
        QString m_sName;
        int m_nSize = -1;
        bool NameCommon() const { return !m_sName.isEmpty(); }
        bool SizeCommon() const { return m_nSize >= 0; }
    };
    // What the operator asks of the selection: the state (-1 no change), a font name (empty: none)
    // and a size (-1: none).
    struct TWanted
    {
        int m_nState = -1;
        QString m_sName;
        int m_nSize = -1;
    };
    // Which controls the operator may use for the selection shown.
    struct TEnables
    {
        bool m_fEnabledBox = false; // "Enabled"
        bool m_fNameBoxes = false;  // the name's label or check box
        bool m_fNameList = false;
        bool m_fSizeBoxes = false;
        bool m_fSizeList = false;
    };

    explicit TSFontsPgData(ISettingsDlg& ADlg);

    // The captions of a handbook text, indexed by element id (index 0 unused): lines past the 33rd
    // are ignored, missing ones left empty.
    static QStringList ParseCaptions(const QByteArray& AText);
    // The elements in the list's order: each followed by its children, ids ascending at each level.
    static std::vector<TRow> ElementRows();
    // The font list from the installed families: vertical ("@") names and a name equal to the one
    // before it (without regard to case) skipped, sorted.
    static std::vector<TFamily> FontFamilies(const QStringList& AFamilies,
                                             const std::function<bool(const QString&)>& AIsFixedPitch);
    // The font list of the fonts installed here.
    static std::vector<TFamily> InstalledFontFamilies();
    // Which controls are enabled: the name's and size's boxes when several elements are selected or
    // "Enabled" is ticked; their lists then also only when the value is common or its box is ticked.
    static TEnables Enables(const TSelection& ASel, int AEnabledState, bool ANameTicked, bool ASizeTicked);
    // The wanted values of the controls: the chosen font when the name is common or its box ticked;
    // the size typed, when it is a number, when the size is common or its box ticked.
    static TWanted Wanted(const TSelection& ASel, int AEnabledState, bool ANameTicked, const QString& AName,
                          bool ASizeTicked, const QString& ASizeText);

    QString Caption(TAppFontElementId AId) const;
    // Whether the element has an entry in the current theme's font table.
    bool Enabled(TAppFontElementId AId) const;
    // The entry's font with an empty name or a size of 0 or less taken from the element's default;
    // the default font when it has no entry.
    TAppThemeFont EffectiveFont(TAppFontElementId AId) const;

    // Takes the selected elements as those the controls stand for and gives what the controls show.
    TSelection LoadSelection(const std::vector<TAppFontElementId>& AIds);
    const std::vector<TAppFontElementId>& Selected() const { return m_aSel; }
    const TSelection& Loaded() const { return m_rLoaded; }
    // Forgets the selection the controls stood for, so that nothing is written back to it.
    void ForgetSelection() { m_aSel.clear(); }
    // Applies the wanted values to the elements the controls stand for (a name or size equal to what
    // the controls were loaded with is no change) and loads the selection again; the elements changed.
    std::vector<TAppFontElementId> Apply(const TWanted& AWanted);
    // A click on the check image of an element's row: moves its entry out of the table (kept for
    // the page's life) or back in (the font kept, else its default). The selection is forgotten.
    void ToggleEnabled(TAppFontElementId AId);
    // Clears the font table; false when it was empty. The kept fonts stay.
    bool ResetToDefault();

private:
    TAppThemeFonts* Fonts() const;
    void SetFont(TAppFontElementId AId, bool AEnabled, const TAppThemeFont& AFont);

    ISettingsDlg& m_rDlg;
    QStringList m_aElements;
    TAppThemeFonts m_oDisFonts;
    std::vector<TAppFontElementId> m_aSel;
    TSelection m_rLoaded;
};
