/*
 * Decides whether a cell matches the quick search, and carries the selection between a list view
 * and its model. A TQuickSearch prepares the text and pattern once for a whole pass, while the
 * static SearchCheck functions read the settings on each call; both end in the same helpers. Dates
 * are turned into locale text first and then tested like strings. RestoreSelect brings the model's
 * flags to the list and DataStateChange brings the list's changes back, with an event lock to keep
 * the first from setting off the second.
 */
#include "ui_kit/uTableViewData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uRegEx.h"

#include <QLocale>
#include <QRegularExpression>

#include <array>
#include <optional>

namespace {

bool SettingsRegEx()
{
    return g_pAppSettings && g_pAppSettings->m_fQSRegEx;
}

bool SettingsCaseSensitive()
{
    return g_pAppSettings && g_pAppSettings->m_fQSCaseSensitive;
}

// A pattern that doesn't compile gives null instead of an exception, and RegExMatches takes null
// as no match, so a half-typed pattern finds nothing.
std::unique_ptr<TRegEx> CompilePattern(const QString& APattern, bool ACaseSensitive)
{
    try {
        TRegExOptions nOptions;
        if (!ACaseSensitive)
            nOptions.Include(TRegExOption::roIgnoreCase);
        return std::make_unique<TRegEx>(APattern, nOptions);
    } catch (const ERegularExpressionError&) {
        return nullptr;
    }
}

bool RegExMatches(const TRegEx* ARegEx, const QString& AStr)
{
    if (!ARegEx)
        return false;
    try {
        return ARegEx->IsMatch(AStr);
    } catch (const ERegularExpressionError&) {
        return false;
    }
}

// Whether the locale lowers the letters A to Z to a to z, as every locale but the Turkic ones does.
bool LowersAsciiAsAscii(const QLocale& ALocale)
{
    const QLocale::Language n = ALocale.language();
    return n != QLocale::Turkish && n != QLocale::Azerbaijani;
}

// For a locale that lowers ASCII as ASCII: whether AStr lowered holds ALowered, when AStr is short and
// all ASCII, lowered without the locale's case mapping and without a copy on the heap; none otherwise.
std::optional<bool> AsciiLoweredContains(const QString& AStr, const QString& ALowered)
{
    constexpr qsizetype nMax = 256;
    const qsizetype n = AStr.size();
    // Longer texts don't fit the stack buffer and take the locale's path in PlainMatches.
    if (n > nMax)
        return std::nullopt;
    std::array<char16_t, nMax> a;
    const QChar* p = AStr.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // One character beyond ASCII ends the shortcut, because its lower case is left to the
        // locale.
        if (c >= 0x80)
            return std::nullopt;
        a[size_t(i)] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    }
    // The view covers just the n characters written; the rest of the array is uninitialized.
    return QStringView(a.data(), n).contains(ALowered);
}

// Without case sensitivity ASearchText must come already lowered, since AStr alone is lowered
// here: a search text "Ab" would find nothing, "ab" finds "CAB".
bool PlainMatches(const QString& AStr, const QString& ASearchText, bool ACaseSensitive)
{
    if (ACaseSensitive)
        return AStr.contains(ASearchText, Qt::CaseSensitive);
    const QLocale loc;
    // Turkish and Azerbaijani lower "I" to a dotless letter, so the ASCII shortcut would give a
    // different answer there. The inner condition tests whether there is an answer at all; an
    // answer of false is returned too.
    if (LowersAsciiAsAscii(loc))
        if (const std::optional<bool> fFound = AsciiLoweredContains(AStr, ASearchText))
            return *fFound;
    return loc.toLower(AStr).contains(ASearchText, Qt::CaseSensitive);
}

// The whole text must be "+" for a set flag or "-" for a clear one; any other text matches
// neither. The search modes play no part, so "+" works here even though it is no valid regular
// expression.
bool FlagMatches(bool AFlag, const QString& ASearchText)
{
    return (AFlag && ASearchText == QLatin1String("+")) || (!AFlag && ASearchText == QLatin1String("-"));
}

} // namespace

QString LocaleLongTimeFormat()
{
    QString sFormat = QLocale().timeFormat(QLocale::LongFormat);
    // Removes the zone with the blanks before it and any brackets: "HH:mm:ss tttt" becomes
    // "HH:mm:ss". The trim afterwards covers a zone that stood in front.
    static const QRegularExpression c_oZone(QStringLiteral("\\s*\\(?t+\\)?"));
    sFormat.remove(c_oZone);
    return sFormat.trimmed();
}

QString SearchDateText(TDateTime ADate)
{
    return QLocale().toString(DateTimeToQDateTime(ADate).date(), QLocale::ShortFormat);
}

QString SearchDateTimeText(TDateTime ADateTime)
{
    const QDateTime dt = DateTimeToQDateTime(ADateTime);
    return QLocale().toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           QLocale().toString(dt.time(), LocaleLongTimeFormat());
}

// ---------------------------------------------------------------------------------------------

TQuickSearch::TQuickSearch(const QString& ASearchText)
    : TQuickSearch(ASearchText, SettingsRegEx(), SettingsCaseSensitive())
{
}

TQuickSearch::TQuickSearch(const QString& ASearchText, bool ARegEx, bool ACaseSensitive)
    : m_fRegEx(ARegEx), m_fCaseSensitive(ACaseSensitive)
{
    // A pattern stays as typed, since lowering would change its meaning: "\D", a non-digit, would
    // become "\d", a digit. Case is then ignored through the regex option.
    m_sText = ARegEx || ACaseSensitive ? ASearchText : QLocale().toLower(ASearchText);
    // An empty text leaves the pattern null, and CheckStr then answers false in this mode, so ask
    // IsEmpty first.
    if (m_fRegEx && !m_sText.isEmpty())
        m_pRegEx = CompilePattern(m_sText, m_fCaseSensitive);
}

// Defined here because the header only declares TRegEx, and unique_ptr needs the full type to
// delete it.
TQuickSearch::~TQuickSearch() = default;

bool TQuickSearch::CheckStr(const QString& AStr) const
{
    if (m_fRegEx)
        return RegExMatches(m_pRegEx.get(), AStr);
    return PlainMatches(AStr, m_sText, m_fCaseSensitive);
}

bool TQuickSearch::CheckDate(TDateTime ADate) const
{
    // Zero stands for no date and matches no search text.
    return ADate != 0 && CheckStr(SearchDateText(ADate));
}

bool TQuickSearch::CheckDateTime(TDateTime ADateTime) const
{
    return ADateTime != 0 && CheckStr(SearchDateTimeText(ADateTime));
}

bool TQuickSearch::CheckFlag(bool AFlag) const
{
    return FlagMatches(AFlag, m_sText);
}

// ---------------------------------------------------------------------------------------------

bool TTableViewData::SearchCheckStr(const QString& AStr, const QString& ASearchText)
{
    if (SettingsRegEx()) {
        // The pattern is compiled anew on every call; for many rows a TQuickSearch compiles it
        // once.
        const auto pRegEx = CompilePattern(ASearchText, SettingsCaseSensitive());
        return RegExMatches(pRegEx.get(), AStr);
    }
    return PlainMatches(AStr, ASearchText, SettingsCaseSensitive());
}

bool TTableViewData::SearchCheckDate(TDateTime ADate, const QString& ASearchText)
{
    return ADate != 0 && SearchCheckStr(SearchDateText(ADate), ASearchText);
}

bool TTableViewData::SearchCheckDateTime(TDateTime ADateTime, const QString& ASearchText)
{
    return ADateTime != 0 && SearchCheckStr(SearchDateTimeText(ADateTime), ASearchText);
}

bool TTableViewData::SearchCheckFlag(bool AFlag, const QString& ASearchText)
{
    return FlagMatches(AFlag, ASearchText);
}

void TTableViewData::RestoreSelect(TCustomListView* ALV)
{
    // Held to the end of the function, so that it covers SelectRows and the flags aren't written
    // back while they are being shown.
    TLockCtrlEvents lock;
    std::vector<int> aRows;
    const int nCount = GetCount();
    for (int i = 0; i < nCount; ++i)
        if (GetRowSelected(i))
            aRows.push_back(i);
    // The rows are in ascending order, so the topmost one gets the focus; -1 means there is none.
    ALV->SelectRows(aRows, aRows.empty() ? -1 : aRows.front());
}

void TTableViewData::DataStateChange(TCustomListView*, int StartIndex, int EndIndex, TItemStates OldState,
                                     TItemStates NewState)
{
    if (g_nLockCtrlEvents > 0)
        return;
    const bool fSelected = NewState.Contains(TItemState::isSelected);
    // Changes that leave the selected state as it was, such as a move of the focus, don't concern
    // the model.
    if (OldState.Contains(TItemState::isSelected) == fSelected)
        return;
    if (StartIndex == -1) {
        // All rows: a selection of every row (select all) marks every row shown, a deselection
        // clears the whole model.
        if (fSelected) {
            const int nCount = GetCount();
            for (int i = 0; i < nCount; ++i)
                SetRowSelected(i, true);
        } else {
            ClearAllSelected();
        }
        return;
    }
    // EndIndex is included: 3 to 5 sets three rows.
    for (int i = StartIndex; i <= EndIndex; ++i)
        SetRowSelected(i, fSelected);
}

// Throws instead of being pure virtual, so that a descendant which overrides the callers can leave
// it out.
bool TTableViewData::GetRowSelected(int)
{
    throw EAbstractError();
}

void TTableViewData::SetRowSelected(int, bool)
{
    throw EAbstractError();
}

void TTableViewData::ClearAllSelected()
{
    throw EAbstractError();
}
