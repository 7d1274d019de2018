/*
 * Presents the fields of a settings record as rows addressed by a numeric id, and takes edits back
 * into it. A row's kind and its editor's basic limits follow from the id alone; its text, edit
 * value and default state are read from the record. Most ids go through one table of getter,
 * setter and reset value, while the camera name, the excluded ports and the log components are
 * handled separately. The Store methods write the record at once and return true only if a value
 * changed. The camera's mode list is a cache filled at first use, which must be dropped when the
 * camera changes.
 */
#include "settings_dialogs/uSAdvancedData.h"

#include "foundation/uAppSettingsFields.h"
#include "foundation/uJson.h"
#include "foundation/uSettingsBounds.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

using F = TAppSettingsFields;

QString Tr(const char* AText)
{
    return QCoreApplication::translate("TfmSAdvancedPg", AText);
}

// The stored marker for automatic choice. It is never translated, unlike the "<Auto>" texts shown
// to the user, so the settings do not depend on the language.
const QString c_sAutoWebCam = QStringLiteral("<auto>");
// The order must match items 1 to 3 of the list for id 131, since EditIndex and StoreIndex convert
// by position: index 1 here, the semicolon, is item 2.
const QString c_sCsvSeps = QStringLiteral(",;\t");

// A setting read and written as a number: flags as 0 and 1, enumerations by position, characters by
// code, unsigned 32-bit fields whose all bits mean "none" as -1.
template <auto M> int64_t GetNum(const F& S)
{
    using T = std::decay_t<decltype(S.*M)>;
    const T& v = S.*M;
    if constexpr (std::is_same_v<T, bool>)
        return v ? 1 : 0;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<int64_t>(v);
    else if constexpr (std::is_same_v<T, QChar>)
        return v.unicode();
    else if constexpr (std::is_same_v<T, uint32_t>)
        return static_cast<int32_t>(v);
    else
        return static_cast<int64_t>(v);
}

// The inverse of GetNum. For an unsigned 32-bit field, -1 goes through int32_t and becomes
// 0xFFFFFFFF again. Ranges are not checked here; the Store methods limit the values before they
// call it.
template <auto M> void SetNum(F& S, int64_t A)
{
    using T = std::decay_t<decltype(S.*M)>;
    T& v = S.*M;
    if constexpr (std::is_same_v<T, bool>)
        v = A != 0;
    else if constexpr (std::is_same_v<T, QChar>)
        v = QChar(static_cast<char16_t>(A));
    else if constexpr (std::is_same_v<T, uint32_t>)
        v = static_cast<uint32_t>(static_cast<int32_t>(A));
    else
        v = static_cast<T>(A);
}

// Ties a property id to one field. The two functions are instances of GetNum and SetNum for that
// field, so fields of different types can share one table of int64_t values.
struct TNumBinding
{
    int m_nId;
    int64_t (*m_fnGet)(const F&);
    void (*m_fnSet)(F&, int64_t);
    // In the same number form as m_fnGet returns, so the two can be compared directly: 0 for id
    // 131 means the automatic separator, and 2 for id 110 is the position of "2" stop bits.
    int64_t m_nReset;
};

#define ADV_NUM(AId, AField, AReset) TNumBinding{AId, &GetNum<&F::AField>, &SetNum<&F::AField>, AReset}

// Every property kept as one number, with its reset value.
const std::array<TNumBinding, 45> c_aNumBindings = {{
    ADV_NUM(100, m_fSnapToEdges, 0),     ADV_NUM(101, m_fEditableCells, 1),    ADV_NUM(102, m_fShowCommentHint, 1),
    ADV_NUM(103, m_fShowPhotoHint, 1),   ADV_NUM(104, m_fShowToolbarHint, 1),  ADV_NUM(105, m_fHintShortCuts, 1),
    ADV_NUM(107, m_nAppMsgsMax, 128),    ADV_NUM(108, m_fAmpPopupMode, 0),     ADV_NUM(109, m_fAmpAutoHide, 0),
    ADV_NUM(110, m_nCvtStopBits, 2),     ADV_NUM(111, m_nCvtCheckPeriod, -1),  ADV_NUM(112, m_nUdpScanPeriod, 5000),
    ADV_NUM(113, m_fAdvCheckAtWrite, 0), ADV_NUM(114, m_fFixEventPtrs, 0),     ADV_NUM(115, m_nSyncClockSec, 60),
    ADV_NUM(116, m_nRtcAskPeriod, 3000), ADV_NUM(117, m_nExtAskPeriod, 3000),  ADV_NUM(118, m_nMaxEvMonRows, 1024),
    ADV_NUM(119, m_nScanRangeTO, 60),    ADV_NUM(121, m_nPopupScreen, -1),     ADV_NUM(122, m_nPopupPlace, 3),
    ADV_NUM(123, m_nPopupTimeout, 7),    ADV_NUM(124, m_nPopupWidth, 320),     ADV_NUM(125, m_nPopupHeight, 80),
    ADV_NUM(126, m_nPopupMax, 5),        ADV_NUM(127, m_fPopupNoFullscr, 1),   ADV_NUM(129, m_nWebcamMode, -1),
    ADV_NUM(130, m_fCsvUtf8, 0),         ADV_NUM(131, m_chCsvSep, 0),          ADV_NUM(132, m_fDebugLog, 0),
    ADV_NUM(133, m_nDLogLevel, 5),       ADV_NUM(140, m_nDLogMaxSize, -1),     ADV_NUM(141, m_fDLogClear, 1),
    ADV_NUM(142, m_fSingleInstance, 1),  ADV_NUM(143, m_fCmdInBkgnd, 0),       ADV_NUM(144, m_fPrettyJson, 0),
    ADV_NUM(145, m_nTabMinWidth, 76),    ADV_NUM(146, m_nTabMaxWidth, 200),    ADV_NUM(147, m_fStretchTabs, 1),
    ADV_NUM(148, m_nTabShowClose, 4),    ADV_NUM(149, m_fTabRecentUse, 1),     ADV_NUM(151, m_nUdpRequestTO, 2000),
    ADV_NUM(152, m_nUdpTries, 2),        ADV_NUM(153, m_nAutoExitSec, 5),      ADV_NUM(154, m_nCvtConnectTO, 30000),
}};

#undef ADV_NUM

// Null for an id that is not kept as one number, such as 120, 128, 134, 150 and the log components
// 135 to 139.
const TNumBinding* NumBinding(int AId)
{
    for (const TNumBinding& b : c_aNumBindings)
        if (b.m_nId == AId)
            return &b;
    return nullptr;
}

// Binary 111110: bits 1 to 5 set and bit 0 clear, in line with the component numbers 1 to 5 that
// LogCompFromMyPropId gives.
constexpr uint64_t kAllComponents = 62; // the bits of lcDevSearch to lcDeskRd

// Times in which -1 is a value of its own and not a duration. They must not be divided by 1000, or
// -1 would appear as -0.001 seconds.
bool IsMsOrNever(int AId)
{
    return AId == 111 || AId == 117 || AId == 154;
}

// ResetPage leaves these ids alone, even when they differ from their reset values; ResetProperty
// still resets each of them singly.
bool KeepsOnPageReset(int AId)
{
    return AId == 104 || AId == 149 || AId == 153 || AId == 154;
}

// Uses the locale's decimal sign but no thousands separators: 1500 gives 1.5 or 1,5, and 5000000
// gives 5000. The shortest form adds no trailing zeros, so 3000 is just 3.
QString SecondsText(int64_t AMs)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(AMs) / 1000.0, 'g', QLocale::FloatingPointShortest);
}

const char* const c_aStopBits[] = {"1", "1.5", "2"};
// The position in this array is the stored value, so the order is part of the settings format; the
// reset value 3 is "Bottom Right". The macro only marks the texts, and Tr() translates them when
// they are needed.
const char* const c_aPositions[] = {QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Top Left"),
                                    QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Top Right"),
                                    QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Bottom Left"),
                                    QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Bottom Right")};
const char* const c_aEncodings[] = {"ANSI", "UTF-8"};
// Stored values start at 1 here, one above the position: the reset value 5 is "Debug" at position
// 4. DisplayValue, EditIndex and StoreIndex each make this shift.
const char* const c_aLevels[] = {
    QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Assert"), QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Error"),
    QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Warning"), QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Info"),
    QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Debug"), QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Verbose")};
// Stored by position without a shift; the reset value 4 is the last entry.
const char* const c_aCloseModes[] = {QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Do not show"),
                                     QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Show on all"),
                                     QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Show on active"),
                                     QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Show on hover"),
                                     QT_TRANSLATE_NOOP("TfmSAdvancedPg", "Show on active and on hover")};

template <size_t N> QStringList Translated(const char* const (&ATexts)[N])
{
    QStringList a;
    for (const char* s : ATexts)
        a << Tr(s);
    return a;
}

// A stored value outside the array gives an empty text, so a damaged setting cannot read past the
// end.
template <size_t N> QString NameAt(const char* const (&ATexts)[N], int64_t AIdx)
{
    return AIdx >= 0 && AIdx < int64_t(N) ? Tr(ATexts[AIdx]) : QString();
}

// Appends the valid nodes in the order of the file and calls itself for nested properties. An
// entry that is skipped takes its whole subtree with it, because the children are read only after
// the id has been accepted.
void AddNodes(const TJSONValue& AArray, std::vector<TAdvPropNode>& VNodes)
{
    if (!AArray.is_array())
        return;
    for (const TJSONValue& e : AArray) {
        if (!e.is_object())
            continue;
        int32_t nId = 0;
        if (!JsonTryGetInt(e, "id", nId))
            continue;
        nId &= 0xFF; // the handbook's ids are 8-bit
        // The test sees the masked id, so 356 is taken as 100. Ids without a row kind are dropped
        // here and do not reach the tree.
        if (AdvRowKind(nId) == TAdvRowKind::arkNone)
            continue;
        TAdvPropNode node;
        node.m_nId = nId;
        JsonTryGetStr(e, "name", node.m_sName);
        JsonTryGetStr(e, "hint", node.m_sHint);
        const TJSONValue* children = nullptr;
        if (JsonTryGetArray(e, "properties", children) && children != nullptr)
            AddNodes(*children, node.m_aChildren);
        VNodes.push_back(std::move(node));
    }
}

} // namespace

// Reads the property tree from JSON. Text that does not parse, a root that is no object, or a
// missing "properties" array gives an empty list and no error.
std::vector<TAdvPropNode> ParseAdvProperties(const QByteArray& AJson)
{
    QByteArray text = AJson;
    // The three bytes are the UTF-8 byte order mark, which is not part of the JSON text.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    std::vector<TAdvPropNode> nodes;
    const std::optional<TJSONValue> root = JsonParse(text);
    if (!root || !root->is_object())
        return nodes;
    const TJSONValue* props = nullptr;
    if (JsonTryGetArray(*root, "properties", props) && props != nullptr)
        AddNodes(*props, nodes);
    return nodes;
}

// Categories are 1 to 12 and properties 100 to 154; anything else is no row. A property that is
// not listed as a check is a value, including 120 and 134, whose text is empty.
TAdvRowKind AdvRowKind(int AId)
{
    if (AId >= 1 && AId <= 12)
        return TAdvRowKind::arkCategory;
    if (AId < 100 || AId > 154)
        return TAdvRowKind::arkNone;
    if ((AId >= 100 && AId <= 105) || AId == 108 || AId == 109 || AId == 113 || AId == 114 || AId == 127 ||
        AId == 132 || (AId >= 135 && AId <= 139) || (AId >= 141 && AId <= 144) || AId == 147 || AId == 149)
        return TAdvRowKind::arkCheck;
    return TAdvRowKind::arkValue;
}

// The limits of seconds editors are in seconds, although the fields hold milliseconds. A minimum
// of 0.001 is one millisecond, which keeps 0 out, and a minimum of -1 leaves room for the special
// value. Checks, categories and ids without an editor get the default rule.
TAdvEditorRule AdvEditorRule(int AId)
{
    constexpr double kMax = 2147483647;
    switch (AId) {
    case 107: case 123: case 140:
        return {TAdvEditor::aedInteger, -1, kMax, 1};
    case 118: case 126: case 152:
        return {TAdvEditor::aedInteger, 1, kMax, 1};
    case 124: case 125:
        return {TAdvEditor::aedInteger, kPopupSizeLeast, kPopupSizeLimit, 1};
    case 145:
        return {TAdvEditor::aedInteger, 0, kTabWidthLimit, 1};
    case 146:
        return {TAdvEditor::aedInteger, kTabMaxWidthLeast, kTabWidthLimit, 1};
    case 115:
        return {TAdvEditor::aedInteger, 1, 99999, 1};
    case 153:
        return {TAdvEditor::aedInteger, 0, 99999, 1};
    case 111: case 117: case 154:
        return {TAdvEditor::aedSeconds, -1, kMax, 0.1};
    case 112: case 116:
        return {TAdvEditor::aedSeconds, 0.001, kMax, 0.1};
    case 119: case 151:
        return {TAdvEditor::aedSeconds, 0.001, kMax, 0.01};
    case 110: case 121: case 122: case 130: case 131: case 133: case 148:
        return {TAdvEditor::aedList, 0, 0, 1};
    case 128: case 129:
        return {TAdvEditor::aedCombo, 0, 0, 1};
    case 150:
        return {TAdvEditor::aedText, 0, 0, 1};
    default:
        return {};
    }
}

// Maps 135 to 1 and 139 to 5. The result 0 means no component, which lets callers use it as a
// condition.
int LogCompFromMyPropId(int AId)
{
    return AId >= 135 && AId <= 139 ? AId - 134 : 0;
}

// Converts without overflow: 3000000 seconds would be 3000000000 ms and becomes 2147483647. This
// matters because the editors accept up to 2147483647 seconds.
int32_t SecondsToMs(double ASeconds)
{
    const double ms = std::nearbyint(ASeconds * 1000.0); // the default rounding: halves to even
    // Written as a negated "less than" so that NaN, for which every comparison is false, also
    // enters this branch and comes out as 0 before the cast.
    if (!(ms < double(std::numeric_limits<int32_t>::max())))
        return std::isnan(ms) ? 0 : std::numeric_limits<int32_t>::max();
    if (ms <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(ms);
}

// Splits at any run of spaces, commas or semicolons: "com3, com1" becomes COM1 and COM3. Only
// names of the form com plus digits are put in upper case; others stay as typed. Duplicates are
// kept.
QStringList ParseExcludeCom(const QString& AText)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    static const QRegularExpression serialName(QStringLiteral("^com\\d+$"), QRegularExpression::CaseInsensitiveOption);
    QStringList names = AText.split(separators, Qt::SkipEmptyParts);
    for (QString& name : names)
        if (serialName.match(name).hasMatch())
            name = name.toUpper();
    // Sorting makes the comparison in StoreText independent of the typing order. The order is by
    // characters, so COM10 comes before COM2.
    std::sort(names.begin(), names.end());
    return names;
}

// Each name is followed by a space, the last one too. ParseExcludeCom skips empty parts, so the
// text reads back as the same names.
QString ExcludeComToStr(const QStringList& ANames)
{
    QString s;
    for (const QString& name : ANames)
        s += name + QLatin1Char(' ');
    return s;
}

bool IsCollapsedId(const std::vector<uint16_t>& AColls, int AId)
{
    return std::find(AColls.begin(), AColls.end(), AId) != AColls.end();
}

// The ids from 100 to 154 in rising order without 106, built at the first call. ResetPage walks
// this list.
const std::vector<int>& TSAdvancedData::PropertyIds()
{
    static const std::vector<int> ids = [] {
        std::vector<int> a;
        for (int id = 100; id <= 154; ++id)
            if (id != 106)
                a.push_back(id);
        return a;
    }();
    return ids;
}

TSAdvancedData::TSAdvancedData(TAppSettingsFields& AWork, TAdvEnvironment AEnv)
    : m_rWork(AWork), m_rEnv(std::move(AEnv))
{
}

// An index outside the list gives the number with an empty name, since value() returns a default
// there.
QString TSAdvancedData::ScreenName(int AScreen) const
{
    return QStringLiteral("%1 %2").arg(AScreen).arg(m_rEnv.m_aScreens.value(AScreen));
}

QString TSAdvancedData::AutoWebCamText() const
{
    return Tr("<Auto>") + QStringLiteral(" [") + m_rEnv.m_sAutoWebCam + QLatin1Char(']');
}

QString TSAdvancedData::ModeText(const TWebCamMode& AMode)
{
    return QStringLiteral("%1 [%2x%3x%4, %5 fps]")
        .arg(AMode.m_nModeN)
        .arg(AMode.m_nWidth)
        .arg(AMode.m_nHeight)
        .arg(AMode.m_nBitCount)
        .arg(AMode.m_nFps);
}

// Does not load the modes itself, so InitWebcamModes must have run first for the format to appear.
// A bit count of 0 means that no default format was read, and the plain text is returned.
QString TSAdvancedData::AutoModeText() const
{
    QString s = Tr("<Auto>");
    if (m_fWebcamModesInit && m_rDefFormat.m_nBitCount > 0)
        s += QStringLiteral(" [%1x%2x%3, %4 fps]")
                 .arg(m_rDefFormat.m_nWidth)
                 .arg(m_rDefFormat.m_nHeight)
                 .arg(m_rDefFormat.m_nBitCount)
                 .arg(m_rDefFormat.m_nFps);
    return s;
}

QString TSAdvancedData::CsvAutoText() const
{
    return Tr("<Auto>") + QStringLiteral(" [%1]").arg(m_rEnv.m_chListSep);
}

// The text of a row's value cell. It is not const in effect: asking for id 129 may open the camera
// to learn its modes.
QString TSAdvancedData::DisplayValue(int AId)
{
    const TAdvRowKind kind = AdvRowKind(AId);
    if (kind == TAdvRowKind::arkCheck) {
        const int comp = LogCompFromMyPropId(AId);
        const bool on = comp != 0 ? m_rWork.m_nDLogComponents.Contains(static_cast<TLogComponent>(comp))
                                  : NumBinding(AId)->m_fnGet(m_rWork) != 0;
        // A check row has no words: one space stands for on and an empty text for off.
        return on ? QStringLiteral(" ") : QString();
    }
    if (kind != TAdvRowKind::arkValue)
        return {};
    switch (AId) {
    case 128:
        return m_rWork.m_sWebCam == c_sAutoWebCam ? AutoWebCamText() : m_rWork.m_sWebCam;
    case 150:
        return ExcludeComToStr(m_rWork.m_aExcludeCom);
    case 120:
    case 134:
        return {};
    default:
        break;
    }
    const int64_t v = NumBinding(AId)->m_fnGet(m_rWork);
    switch (AId) {
    case 111: case 117: case 154:
        return v == -1 ? QStringLiteral("-1") : SecondsText(v);
    case 112: case 116: case 119: case 151:
        return SecondsText(v);
    case 110:
        // A value without a name is shown in brackets, so 7 gives "[7]" instead of an empty cell.
        return v >= 0 && v <= 2 ? QString::fromLatin1(c_aStopBits[v]) : QStringLiteral("[%1]").arg(v);
    case 121:
        if (v == -1)
            return Tr("Primary [%1]").arg(m_rEnv.m_nPrimaryScreen) + QLatin1Char(' ') +
                   m_rEnv.m_aScreens.value(m_rEnv.m_nPrimaryScreen);
        // The stored screen may not be connected now; then its bare number is shown and the
        // setting is left as it is.
        return v >= 0 && v < m_rEnv.m_aScreens.size() ? ScreenName(int(v)) : QString::number(v);
    case 122:
        return NameAt(c_aPositions, v);
    case 129: {
        InitWebcamModes();
        if (v == -1)
            return AutoModeText();
        // The setting holds the mode's own number, not its place in the list, so it has to be
        // looked up. A number the current camera does not offer is shown as it is.
        const int idx = m_oWebCamModes.FindModeN(static_cast<int32_t>(v));
        return idx >= 0 ? ModeText(m_oWebCamModes[size_t(idx)]) : QString::number(v);
    }
    case 130:
        return QString::fromLatin1(c_aEncodings[v != 0 ? 1 : 0]);
    case 131:
        return v == 0 ? CsvAutoText() : QString(QChar(static_cast<char16_t>(v)));
    case 133:
        return NameAt(c_aLevels, v - 1);
    case 140:
        return v == -1 ? Tr("unlimited") : QString::number(v);
    case 148:
        return NameAt(c_aCloseModes, v);
    default:
        return QString::number(v);
    }
}

// Flips a check row and returns true; any other kind of row is refused before the table is used.
// Components are members of one set, while the other checks are fields of their own.
bool TSAdvancedData::ToggleCheck(int AId)
{
    if (AdvRowKind(AId) != TAdvRowKind::arkCheck)
        return false;
    if (const int comp = LogCompFromMyPropId(AId)) {
        const auto c = static_cast<TLogComponent>(comp);
        if (m_rWork.m_nDLogComponents.Contains(c))
            m_rWork.m_nDLogComponents.Exclude(c);
        else
            m_rWork.m_nDLogComponents.Include(c);
        return true;
    }
    const TNumBinding* b = NumBinding(AId);
    b->m_fnSet(m_rWork, b->m_fnGet(m_rWork) != 0 ? 0 : 1);
    return true;
}

// The items of a list or combo editor. EditIndex and StoreIndex count in exactly this order, so an
// item added or moved here needs the same change in both.
QStringList TSAdvancedData::EditItems(int AId)
{
    switch (AId) {
    case 110:
        return {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
    case 121: {
        QStringList a{Tr("Primary [%1]").arg(m_rEnv.m_nPrimaryScreen) + QLatin1Char(' ') +
                      m_rEnv.m_aScreens.value(m_rEnv.m_nPrimaryScreen)};
        for (int n = 0; n < m_rEnv.m_aScreens.size(); ++n)
            a << ScreenName(n);
        return a;
    }
    case 122:
        return Translated(c_aPositions);
    case 130:
        return {QString::fromLatin1(c_aEncodings[0]), QString::fromLatin1(c_aEncodings[1])};
    case 131:
        // The last item is the visible text of a backslash and a t; StoreIndex stores a real tab
        // character for it.
        return {CsvAutoText(), QStringLiteral(","), QStringLiteral(";"), QStringLiteral("\\t")};
    case 133:
        return Translated(c_aLevels);
    case 148:
        return Translated(c_aCloseModes);
    case 128:
        return QStringList{AutoWebCamText()} + m_rEnv.m_aWebCams;
    case 129: {
        InitWebcamModes();
        QStringList a{AutoModeText()};
        for (const TWebCamMode& m : m_oWebCamModes)
            a << ModeText(m);
        return a;
    }
    default:
        return {};
    }
}

// Runs parallel to EditItems. For screens and camera modes it gives the values to store, led by -1
// for the automatic item: two screens give -1, 0, 1. For other ids it gives plain positions, and
// the shifts for 131 and 133 are made elsewhere.
std::vector<int> TSAdvancedData::EditItemValues(int AId)
{
    std::vector<int> values;
    if (AId == 121 || AId == 129) {
        values.push_back(-1);
        if (AId == 121)
            for (int n = 0; n < m_rEnv.m_aScreens.size(); ++n)
                values.push_back(n);
        else {
            InitWebcamModes();
            for (const TWebCamMode& m : m_oWebCamModes)
                values.push_back(m.m_nModeN);
        }
        return values;
    }
    const int n = int(EditItems(AId).size());
    for (int i = 0; i < n; ++i)
        values.push_back(i);
    return values;
}

// The number an editor starts with, in the editor's own unit: 5000 ms becomes 5.0 for a seconds
// editor, while the special -1 stays -1. An id without a table entry gives 0.
double TSAdvancedData::EditNumber(int AId) const
{
    const TNumBinding* b = NumBinding(AId);
    if (b == nullptr)
        return 0;
    const int64_t v = b->m_fnGet(m_rWork);
    if (AdvEditorRule(AId).m_nEditor != TAdvEditor::aedSeconds || (IsMsOrNever(AId) && v == -1))
        return double(v);
    return double(v) / 1000.0;
}

// The item to preselect, or -1 when the stored value matches none.
int TSAdvancedData::EditIndex(int AId)
{
    // Only the automatic choice has an index here; for a named camera EditText supplies the text.
    if (AId == 128)
        return m_rWork.m_sWebCam == c_sAutoWebCam ? 0 : -1;
    const TNumBinding* b = NumBinding(AId);
    if (b == nullptr)
        return -1;
    const int64_t v = b->m_fnGet(m_rWork);
    switch (AId) {
    case 110:
        return v >= 0 && v <= 2 ? int(v) : -1;
    case 122:
        return v >= 0 && v <= 3 ? int(v) : -1;
    case 148:
        return v >= 0 && v <= 4 ? int(v) : -1;
    case 130:
        return v != 0 ? 1 : 0;
    case 131: {
        // The stored semicolon is found at 1 and gives item 2. Both 0 and a character that is not
        // in the list give item 0.
        const qsizetype pos = v == 0 ? -1 : c_sCsvSeps.indexOf(QChar(static_cast<char16_t>(v)));
        return pos < 0 ? 0 : int(pos) + 1;
    }
    case 133:
        return v >= 1 && v <= 6 ? int(v) - 1 : -1;
    case 121:
    case 129: {
        const std::vector<int> values = EditItemValues(AId);
        const auto it = std::find(values.begin(), values.end(), v);
        return it != values.end() ? int(it - values.begin()) : -1;
    }
    default:
        return -1;
    }
}

QString TSAdvancedData::EditText(int AId) const
{
    switch (AId) {
    case 128:
        return m_rWork.m_sWebCam;
    case 129:
        return QString::number(m_rWork.m_nWebcamMode);
    case 150:
        return ExcludeComToStr(m_rWork.m_aExcludeCom);
    default:
        return {};
    }
}

// Narrows the fixed limits by the other tab width as it is now: with 76 and 200 stored, id 145
// accepts at most 200 and id 146 at least 76. The limits must be asked for again after either
// width changes.
TAdvEditorRule TSAdvancedData::EditorRule(int AId) const
{
    TAdvEditorRule rule = AdvEditorRule(AId);
    // The minimum tab width stays at most the maximum, and the maximum at least the minimum.
    if (AId == 145)
        rule.m_dMax = std::min<double>(rule.m_dMax, m_rWork.m_nTabMaxWidth);
    else if (AId == 146)
        rule.m_dMin = std::max<double>(rule.m_dMin, m_rWork.m_nTabMinWidth);
    return rule;
}

// Limits the value to the editor's range, converts it to the stored unit and writes it if it
// differs. False means either no change or a value that was refused.
bool TSAdvancedData::StoreNumber(int AId, double AValue)
{
    const TNumBinding* b = NumBinding(AId);
    const TAdvEditorRule rule = EditorRule(AId);
    // NaN passes through clamp unchanged and has no integer value, so it is refused before any
    // conversion.
    if (b == nullptr || std::isnan(AValue))
        return false;
    int64_t v = 0;
    if (rule.m_nEditor == TAdvEditor::aedSeconds) {
        // Any negative input means the special value: -0.4 is stored as -1, not as -400 ms.
        if (IsMsOrNever(AId) && AValue < 0)
            v = -1;
        else
            v = std::max<int64_t>(SecondsToMs(std::clamp(AValue, rule.m_dMin, rule.m_dMax)), 0);
    } else if (rule.m_nEditor == TAdvEditor::aedInteger)
        v = static_cast<int64_t>(std::llround(std::clamp(AValue, rule.m_dMin, rule.m_dMax)));
    else
        return false;
    if (b->m_fnGet(m_rWork) == v)
        return false;
    b->m_fnSet(m_rWork, v);
    return true;
}

// Stores the item chosen at a position of EditItems. An index below 0 or past the end changes
// nothing and returns false.
bool TSAdvancedData::StoreIndex(int AId, int AIdx)
{
    if (AIdx < 0)
        return false;
    if (AId == 128) {
        const QStringList items = EditItems(AId);
        if (AIdx >= items.size())
            return false;
        // Item 0 shows the name of the automatically chosen camera, but the marker is stored, so
        // the choice stays automatic.
        return StoreText(AId, AIdx == 0 ? c_sAutoWebCam : items[AIdx]);
    }
    const TNumBinding* b = NumBinding(AId);
    if (b == nullptr)
        return false;
    int64_t v = AIdx;
    switch (AId) {
    case 110: case 122: case 148: case 130: {
        const int count = AId == 110 ? 3 : AId == 122 ? 4 : AId == 148 ? 5 : 2;
        if (AIdx >= count)
            return false;
        break;
    }
    case 133:
        if (AIdx >= 6)
            return false;
        // Position 0, "Assert", is stored as 1, the reverse of the shift in EditIndex.
        v = AIdx + 1;
        break;
    case 131:
        if (AIdx > 3)
            return false;
        v = AIdx == 0 ? 0 : c_sCsvSeps.at(AIdx - 1).unicode();
        break;
    case 121:
    case 129: {
        const std::vector<int> values = EditItemValues(AId);
        if (size_t(AIdx) >= values.size())
            return false;
        // The value is taken from the parallel list: position 0 stores -1, and position 1 on the
        // screen list stores 0.
        v = values[size_t(AIdx)];
        break;
    }
    default:
        return false;
    }
    if (b->m_fnGet(m_rWork) == v)
        return false;
    b->m_fnSet(m_rWork, v);
    return true;
}

// Takes typed text for the editors that allow it; other ids are refused.
bool TSAdvancedData::StoreText(int AId, const QString& AText)
{
    switch (AId) {
    case 128:
        if (m_rWork.m_sWebCam == AText)
            return false;
        m_rWork.m_sWebCam = AText;
        // The cached modes belong to the previous camera. Without this, the list for id 129 would
        // go on offering them.
        m_fWebcamModesInit = false;
        return true;
    case 129: {
        static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([+-]?\\d+)"));
        const QRegularExpressionMatch m = leadingNumber.match(AText);
        bool ok = false;
        // Reads only the leading number, so a picked item such as "3 [640x480x24, 30 fps]" stores
        // 3. Text without one, like the automatic item, and a number too large for int both store
        // -1.
        const int v = m.hasMatch() ? m.captured(1).toInt(&ok) : -1;
        const int32_t mode = ok ? v : -1;
        if (m_rWork.m_nWebcamMode == mode)
            return false;
        m_rWork.m_nWebcamMode = mode;
        return true;
    }
    case 150: {
        const QStringList names = ParseExcludeCom(AText);
        if (names == m_rWork.m_aExcludeCom)
            return false;
        m_rWork.m_aExcludeCom = names;
        return true;
    }
    default:
        return false;
    }
}

// Compares the record with the reset values. An id that has neither a case nor a table entry
// counts as default, which also stops ResetProperty from going on with it.
bool TSAdvancedData::IsDefault(int AId) const
{
    switch (AId) {
    case 128:
        return m_rWork.m_sWebCam == c_sAutoWebCam;
    case 150:
        return m_rWork.m_aExcludeCom == QStringList{QStringLiteral("COM1")};
    case 134:
        return m_rWork.m_nDLogComponents.ToBits() == kAllComponents;
    case 120:
        // Has no value of its own, so there is never anything to reset.
        return true;
    default:
        break;
    }
    // A log component is on by default.
    if (const int comp = LogCompFromMyPropId(AId))
        return m_rWork.m_nDLogComponents.Contains(static_cast<TLogComponent>(comp));
    const TNumBinding* b = NumBinding(AId);
    return b == nullptr || b->m_fnGet(m_rWork) == b->m_nReset;
}

// Sets one property to its reset value and returns false if it already had it.
bool TSAdvancedData::ResetProperty(int AId)
{
    if (IsDefault(AId))
        return false;
    switch (AId) {
    case 128:
        // Goes through StoreText so that the cached camera modes are dropped as well.
        return StoreText(AId, c_sAutoWebCam);
    case 150:
        m_rWork.m_aExcludeCom = QStringList{QStringLiteral("COM1")};
        return true;
    case 134:
        return SetAllComponents(true);
    default:
        break;
    }
    if (const int comp = LogCompFromMyPropId(AId)) {
        m_rWork.m_nDLogComponents.Include(static_cast<TLogComponent>(comp));
        return true;
    }
    const TNumBinding* b = NumBinding(AId);
    // The table entry exists here, because IsDefault returns true for an id without one and the
    // method has then already ended.
    b->m_fnSet(m_rWork, b->m_nReset);
    return true;
}

bool TSAdvancedData::ResetPage()
{
    const std::vector<int>& ids = PropertyIds();
    // Looks first, so that an untouched page reports no change. Past this test at least one
    // property differs, which is why the method can return true without collecting results.
    if (std::all_of(ids.begin(), ids.end(), [this](int AId) { return KeepsOnPageReset(AId) || IsDefault(AId); }))
        return false;
    // The ids rise, so 134 restores all log components before 135 to 139 are reached, and those
    // then find nothing to do.
    for (int id : ids)
        if (!KeepsOnPageReset(id))
            ResetProperty(id);
    return true;
}

// Switches all five log components on or off in one step; bits outside them are cleared in both
// cases.
bool TSAdvancedData::SetAllComponents(bool AOn)
{
    const TLogComponents comps = TLogComponents::FromBits(AOn ? kAllComponents : 0);
    if (m_rWork.m_nDLogComponents == comps)
        return false;
    m_rWork.m_nDLogComponents = comps;
    return true;
}

bool TSAdvancedData::WebCamIsAuto() const
{
    return m_rWork.m_sWebCam == c_sAutoWebCam;
}

// The camera name to open, with the marker replaced by the automatically chosen camera. It is
// empty if the environment names none, and InitWebcamModes then opens nothing.
QString TSAdvancedData::EffectiveWebCam() const
{
    return WebCamIsAuto() ? m_rEnv.m_sAutoWebCam : m_rWork.m_sWebCam;
}

// Fills the mode list and the default format for the effective camera, once until StoreText
// changes the camera.
void TSAdvancedData::InitWebcamModes()
{
    if (m_fWebcamModesInit)
        return;
    // Set before the camera is opened, so that a camera that fails is not tried again each time a
    // cell is drawn or a list is filled.
    m_fWebcamModesInit = true;
    m_oWebCamModes.clear();
    // Clears the old format first: if the camera does not become active, the bit count stays 0 and
    // AutoModeText shows no format.
    m_rDefFormat = TWebCamMode();
    const QString name = EffectiveWebCam();
    if (name.isEmpty())
        return;
    try {
        TWebCam cam(m_rEnv.m_fnWebCamSource ? m_rEnv.m_fnWebCamSource() : nullptr);
        cam.SetCamera(name);
        cam.SetGrabberEnabled(false);
        cam.SetActive(true);
        if (cam.Active()) {
            m_rDefFormat.m_nWidth = cam.DefWidth();
            m_rDefFormat.m_nHeight = cam.DefHeight();
            m_rDefFormat.m_nBitCount = cam.DefBitCount();
            m_rDefFormat.m_nFps = cam.DefFps();
        }
        // The cast assigns only the vector part of the list object, since ModeList's result is
        // assigned as a plain vector.
        static_cast<std::vector<TWebCamMode>&>(m_oWebCamModes) = cam.ModeList();
    } catch (...) {
        // A camera that cannot be opened leaves the modes as far as they got.
    }
}
