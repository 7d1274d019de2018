#pragma once

// The rules of the advanced settings page as plain code: the property tree read from the handbook
// "rProperties", the binding of each property id to one setting of the working copy (its display text,
// its in-place editor with bounds and step, its reset value), saving an editor's value, the resets of
// one property and of the page, the collapsed rows, and the capture modes of the chosen web cam. The
// page widget (uSAdvancedPg.h) shows what this decides. Main thread only.

#include "app/uWebCam.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TAppSettingsFields;

// A node of the handbook: a category (1 to 12) or a property (100 to 154).
struct TAdvPropNode
{
    int m_nId = 0;
    QString m_sName;
    QString m_sHint;
    std::vector<TAdvPropNode> m_aChildren;
};

// The tree of the handbook's text: nodes with other ids are left out with their children; text that is
// not a JSON object gives an empty tree.
std::vector<TAdvPropNode> ParseAdvProperties(const QByteArray& AJson);

enum class TAdvRowKind : uint8_t
{
    arkNone,     // not a row of the page
    arkCategory, // 1 to 12
    arkCheck,    // a check box
    arkValue     // a value row (the groups 120 and 134 among them, with an empty value)
};
TAdvRowKind AdvRowKind(int AId);

// The in-place editor of a value row.
enum class TAdvEditor : uint8_t
{
    aedNone,
    aedInteger, // integer spin
    aedSeconds, // decimal spin over milliseconds shown as seconds
    aedList,    // drop-down list
    aedCombo,   // editable combo box (128, 129)
    aedText     // plain edit (150)
};

struct TAdvEditorRule
{
    TAdvEditor m_nEditor = TAdvEditor::aedNone;
    double m_dMin = 0;
    double m_dMax = 0;
    double m_dStep = 1;
};
TAdvEditorRule AdvEditorRule(int AId);

// 135 to 139 give the debug-log components 1 to 5, any other id 0.
int LogCompFromMyPropId(int AId);

// Seconds as milliseconds, rounded half to even; beyond the 32-bit range the nearest end of it.
int32_t SecondsToMs(double ASeconds);
// The names of a "Exclude COM ports" text (split at blanks, commas and semicolons): serial names
// "COMn" in capitals, other names (device paths) as typed, sorted ascending.
QStringList ParseExcludeCom(const QString& AText);
// Each name followed by one blank.
QString ExcludeComToStr(const QStringList& ANames);
// Whether AId is in a collapsed-rows list, whatever its order.
bool IsCollapsedId(const std::vector<uint16_t>& AColls, int AId);

// What the page shows of the machine: the screens (device strings in the system's order, the primary
// one's number) and the locale's list separator.
struct TAdvEnvironment
{
    QStringList m_aScreens;
    int m_nPrimaryScreen = 0;
    QChar m_chListSep = QLatin1Char(',');
    QStringList m_aWebCams; // the known cameras
    QString m_sAutoWebCam;  // the first known camera, empty when none
    // Makes the source a camera is read through (empty: the system's cameras).
    std::function<std::unique_ptr<IWebCamSource>()> m_fnWebCamSource;
};

class TSAdvancedData
{
public:
    TSAdvancedData(TAppSettingsFields& AWork, TAdvEnvironment AEnv);

    TAdvEnvironment& Env() { return m_rEnv; }
    TAppSettingsFields& Work() { return m_rWork; }

    // The text of a row's value; a check-box row is ticked when it is not empty.
    QString DisplayValue(int AId);
    // A click on a check box: the setting (a component row its bit) inverted. False for other rows.
    bool ToggleCheck(int AId);

    // Editors. Items of a list or combo box, and the value each stands for (121: the screen number or
    // -1; 129: the mode number or -1; otherwise the position).
    QStringList EditItems(int AId);
    std::vector<int> EditItemValues(int AId);
    // The number an integer or decimal spin loads (seconds for milliseconds).
    double EditNumber(int AId) const;
    // The item a list or combo box selects (-1: none, the text of EditText is written instead).
    int EditIndex(int AId);
    // The text a combo box or the plain edit loads when no item is selected.
    QString EditText(int AId) const;

    // The editor's rule for the working copy as it stands: AdvEditorRule, with the bounds that depend
    // on another setting (the tab widths) drawn in.
    TAdvEditorRule EditorRule(int AId) const;

    // Saving an editor: each stores only when the working copy changes and answers whether it did. A
    // number is held to the editor's bounds.
    bool StoreNumber(int AId, double AValue);
    // An item of a list or combo box (out-of-range positions store nothing).
    bool StoreIndex(int AId, int AIdx);
    // The text of a combo box typed rather than chosen, or of the plain edit.
    bool StoreText(int AId, const QString& AText);

    // The property's reset value (134: all five components); true when it changed anything.
    bool ResetProperty(int AId);
    // Every property but 104, 149, 153 and 154 to its reset value when any differs; true when it did.
    bool ResetPage();
    // 134's "Check All" and "Uncheck All"; true when it changed anything.
    bool SetAllComponents(bool AOn);

    // The camera the settings choose ("<auto>": the automatic one; empty when none).
    QString EffectiveWebCam() const;
    bool WebCamIsAuto() const;
    // The chosen camera's modes and default format, read once until InvalidateWebcamModes.
    void InitWebcamModes();
    void InvalidateWebcamModes() { m_fWebcamModesInit = false; }
    bool WebcamModesInit() const { return m_fWebcamModesInit; }
    const TWebCamModeList& WebcamModes() const { return m_oWebCamModes; }

    // Every property id of the page (100 to 154 without 106), the groups among them.
    static const std::vector<int>& PropertyIds();

private:
    QString ScreenName(int AScreen) const;
    QString AutoWebCamText() const;
    QString AutoModeText() const;
    static QString ModeText(const TWebCamMode& AMode);
    QString CsvAutoText() const;
    bool IsDefault(int AId) const;

    TAppSettingsFields& m_rWork;
    TAdvEnvironment m_rEnv;
    bool m_fWebcamModesInit = false;
    TWebCamModeList m_oWebCamModes;
    TWebCamMode m_rDefFormat;
};
