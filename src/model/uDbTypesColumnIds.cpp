/*
 * Translates between a column's title text and its id, which starts at 1 while the list of texts
 * starts at 0. Each lookup loads the table's texts afresh, so it follows the translation in force
 * at that moment. The facility lists share one search on the caption alone, each with its own last
 * id, while the controller key list has a search that accepts either part of a two-part text.
 */
#include "model/uDbTypesColumnIds.h"

#include "foundation/uAppSettingsDefaults.h"

namespace {

// The resource text of every column of a table, in id order (index 0 is id 1).
QStringList ColumnTexts(TMyTableId ATable)
{
    QStringList a;
    const int n = GetTableColumnCount(ATable);
    for (int i = 1; i <= n; ++i)
        a << LoadResString(GetTableColumnCaption(ATable, i));
    return a;
}

// The part after the first CR, an LF right after it skipped.
QString AfterCR(const QString& s, qsizetype nCR)
{
    // For "A\r\nB" the CR is at 1, the LF at 2 is skipped and "B" is returned; "A\rB" gives the
    // same.
    qsizetype i = nCR + 1;
    if (i < s.size() && s[i] == u'\n')
        ++i;
    return s.mid(i);
}

uint8_t FindCtrKeyColumnByText(const QStringList& aTexts, const QString& AText)
{
    // The index stays below ckciCreated, so that id itself is still the last one searched.
    for (int i = 0; i < aTexts.size() && i < int(TCtrKeyColumnId::ckciCreated); ++i) {
        const QString& s = aTexts[i];
        const qsizetype nCR = s.indexOf(u'\r');
        // A two-part text matches by either part but not as a whole, which is why
        // FindCtrKeyColumnId splits a two-line cell before calling this.
        const bool fMatch = nCR < 0 ? AText == s : AText == s.left(nCR) || AText == AfterCR(s, nCR);
        if (fMatch)
            return uint8_t(i + 1);
    }
    return 0;
}

} // namespace

uint8_t FindTableColumnId(TMyTableId ATable, const QString& AText, uint8_t ALastId)
{
    const QStringList aTexts = ColumnTexts(ATable);
    // Ids up to and including ALastId are tried, and the lowest id wins if two captions are equal.
    for (int i = 0; i < aTexts.size() && i < ALastId; ++i)
        if (ResCaptionPart(aTexts[i]) == AText)
            return uint8_t(i + 1);
    return 0;
}

QString TableColumnCaption(TMyTableId ATable, uint8_t AColId)
{
    const QStringList aTexts = ColumnTexts(ATable);
    return AColId >= 1 && AColId <= aTexts.size() ? ResCaptionPart(aTexts[AColId - 1]) : QString();
}

TFacAreaColumnId FindFacAreaColumnId(const QString& AText)
{
    return TFacAreaColumnId(FindTableColumnId(TMyTableId::mtiFacAreas, AText, uint8_t(TFacAreaColumnId::faciDescription)));
}

TFacDepColumnId FindFacDepColumnId(const QString& AText)
{
    return TFacDepColumnId(FindTableColumnId(TMyTableId::mtiFacDeps, AText, uint8_t(TFacDepColumnId::fdciDescription)));
}

TFacEmpColumnId FindFacEmpColumnId(const QString& AText)
{
    return TFacEmpColumnId(FindTableColumnId(TMyTableId::mtiFacEmps, AText, uint8_t(TFacEmpColumnId::feciDescription)));
}

TFacKeyColumnId FindFacKeyColumnId(const QString& AText)
{
    return TFacKeyColumnId(FindTableColumnId(TMyTableId::mtiFacKeys, AText, uint8_t(TFacKeyColumnId::fkciDescription)));
}

TFacArColumnId FindFacArColumnId(const QString& AText)
{
    return TFacArColumnId(FindTableColumnId(TMyTableId::mtiFacARs, AText, uint8_t(TFacArColumnId::farciDescription)));
}

TCtrKeyColumnId FindCtrKeyColumnId(const QString& AText)
{
    const QStringList aTexts = ColumnTexts(TMyTableId::mtiCtrKeys);
    const qsizetype nCR = AText.indexOf(u'\r');
    if (nCR >= 0) {
        if (const uint8_t n = FindCtrKeyColumnByText(aTexts, AText.left(nCR)))
            return TCtrKeyColumnId(n);
        return TCtrKeyColumnId(FindCtrKeyColumnByText(aTexts, AfterCR(AText, nCR)));
    }
    return TCtrKeyColumnId(FindCtrKeyColumnByText(aTexts, AText));
}
