#pragma once

// The data source of every table list view: the sort column, the column layout and the selection
// after a reload on top of the owner-data contract, and the quick-search tests with which
// descendants filter their rows.

#include "foundation/uDateTime.h"
#include "ui_kit/Zyb.WinApp.h"

#include <memory>

class TRegEx;

// One quick-search pass: the search text prepared once (lowered unless a mode keeps it as typed,
// the pattern compiled once in regular-expression mode) and the cell tests.
class TQuickSearch
{
public:
    // The modes of the settings (off when there are none).
    explicit TQuickSearch(const QString& ASearchText);
    TQuickSearch(const QString& ASearchText, bool ARegEx, bool ACaseSensitive);
    ~TQuickSearch();
    TQuickSearch(const TQuickSearch&) = delete;
    TQuickSearch& operator=(const TQuickSearch&) = delete;

    // No search text: every row stays.
    bool IsEmpty() const { return m_sText.isEmpty(); }
    // The prepared search text.
    const QString& Text() const { return m_sText; }

    bool CheckStr(const QString& AStr) const;
    bool CheckDate(TDateTime ADate) const;
    bool CheckDateTime(TDateTime ADateTime) const;
    bool CheckFlag(bool AFlag) const;

private:
    QString m_sText;
    bool m_fRegEx = false;
    bool m_fCaseSensitive = false;
    std::unique_ptr<TRegEx> m_pRegEx; // null in regular-expression mode when the pattern is bad
};

class TTableViewData : public TVirtualListViewData
{
public:
    // The tag of the sort column, positive ascending, negative descending, 0 none.
    virtual int GetSort() { return 0; }
    // ASave false: build the list's columns from the settings (the list is emptied, then reloaded);
    // true: store the list's column layout into the settings.
    virtual void UpdateColumnState(TCustomListView* ALV, bool ASave) = 0;
    // Selects the rows whose model items carry the selected flag; the first gets the focus.
    virtual void RestoreSelect(TCustomListView* ALV);
    // Keeps the selected flags of the model items in step with the list (ignored while
    // g_nLockCtrlEvents is above zero).
    void DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                         TItemStates NewState) override;

    // The cell tests with the modes of the settings; ASearchText is prepared as TQuickSearch does it.
    static bool SearchCheckStr(const QString& AStr, const QString& ASearchText);
    static bool SearchCheckDate(TDateTime ADate, const QString& ASearchText);
    static bool SearchCheckDateTime(TDateTime ADateTime, const QString& ASearchText);
    static bool SearchCheckFlag(bool AFlag, const QString& ASearchText);

protected:
    // The selected flag of the model item of a row. Descendants that keep the selection in their
    // model override these three; the others override DataStateChange and RestoreSelect.
    virtual bool GetRowSelected(int ARow);
    virtual void SetRowSelected(int ARow, bool ASelected);
    // Clears the flag of every model item, also of those no row shows now.
    virtual void ClearAllSelected();
};

// The texts the quick search tests dates with: the locale's short date and, for date-times, its
// long time without a zone.
QString SearchDateText(TDateTime ADate);
// The locale's long time format less the time zone that QLocale adds to it.
QString LocaleLongTimeFormat();
QString SearchDateTimeText(TDateTime ADateTime);
