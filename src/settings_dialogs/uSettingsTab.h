#pragma once

// The settings dialog's pages: their ids, their places in the page tree, the interface through which
// the dialog drives a page (ISettingsTab) and the one through which a page reaches the dialog
// (ISettingsDlg). Every page edits the dialog's working copy of the settings, never the live ones.
// Main thread only.

#include <QString>

#include <cstdint>

class TAppSettings;
enum class TConfirmFlag : uint8_t;

enum class TSettingPageId : uint8_t
{
    spUndef,
    spGeneral,
    spData,
    spGui,
    spFonts,
    spConverter,
    spCvtSearch,
    spController,
    spCtrSearch,
    spEvents,
    spEventLog,
    spPV,
    spNotifications,
    spHotkeys,
    spHistory,
    spConfirm,
    spAdvanced
};
constexpr int SettingPageCount = 16;

// The page of a number 1 to 16, spUndef for any other.
TSettingPageId SettingPageOf(int APage);
// The page's caption in the tree (a user text).
QString SettingPageCaption(TSettingPageId AId);
// The page whose node holds this one's, spUndef for a top-level node.
TSettingPageId SettingPageParent(TSettingPageId AId);

// What the dialog asks of a page. A page is made the first time it is selected and lives until the
// dialog goes; a hidden page keeps what its controls hold.
class ISettingsTab
{
public:
    virtual ~ISettingsTab() = default;
    // Once, after the page is made.
    virtual void Init() = 0;
    // ASave: the controls' values into the working copy; else the controls from the working copy.
    virtual void UpdateCtrlData(bool ASave) = 0;
    // The page's settings in the working copy back to their defaults; when anything changed the page
    // marks the dialog modified and loads its controls again.
    virtual void ResetToDefault() = 0;
    // Whether the page's input may be left or applied; a page that refuses says why and takes the focus.
    virtual bool ValidatePage() = 0;
};

// A page that selects one of its properties or property groups when asked (the advanced page).
class ISettingsPropertyPage
{
public:
    virtual void SelectProperty(uint8_t AId, bool AExpand) = 0;

protected:
    ~ISettingsPropertyPage() = default;
};

// What a page may ask of its dialog.
class ISettingsDlg
{
public:
    // The working copy the pages edit.
    virtual TAppSettings& WorkSet() = 0;
    // Whether the program starts at log-in: not a setting, but the autostart entry's presence.
    virtual bool Autorun() const = 0;
    virtual void SetAutorun(bool AValue) = 0;
    virtual void SetModifiedFlag(bool AValue) = 0;
    // The shared change handler of simple controls: marks the dialog modified unless code, not the
    // user, is filling controls.
    virtual void ParamChange() = 0;
    // Shows another page (AQuery: the page in view must accept being left first); false when refused.
    virtual bool SelectPage(TSettingPageId AId, bool AQuery) = 0;
    // Shows the advanced page with property AId selected (0: none).
    virtual bool SelectAdvancedPage(uint8_t AId, bool AQuery) = 0;
    // Whether the live settings ask this question, and the question asked (with "Do not ask", which
    // switches it off in the live settings and in the working copy alike).
    virtual bool CanConfirm(TConfirmFlag AFlag) const = 0;
    virtual bool Confirm(const QString& AText, TConfirmFlag AFlag) = 0;

protected:
    ~ISettingsDlg() = default;
};
