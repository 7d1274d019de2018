#pragma once

// What the two variable editors ("Input text value" and its multi-line twin) do, without a screen:
// the rows of their variable list (the application's variables, then the process's environment), the
// value shown beside each row, the preview of the edited value, "Insert" at the caret, the search,
// and the list's state kept in the settings between openings. Main thread only.

#include "foundation/uGuiTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TAppSettings;
class TCtrInfo;
class TPropertyGridData;
class TPropertyItem;

enum class TInputVarDlgKind : uint8_t
{
    ivdOneLine,
    ivdMultiLine
};

// The ids the rows carry as user data.
constexpr uintptr_t c_nAppVarsCategoryId = 1;
constexpr uintptr_t c_nEnvVarsCategoryId = 2;
constexpr uintptr_t c_nEnvVarIdBase = 10000; // + the variable's position in the environment list

class TInputVarDlgData
{
public:
    // Reads the process's environment (names beginning with "=" left out).
    explicit TInputVarDlgData(TInputVarDlgKind AKind);

    TInputVarDlgKind Kind() const { return m_nKind; }
    // Fills AGrid inside one update: the two categories with their rows, value filtering on, the
    // categories collapsed whose ids the settings list. The grid must outlive nothing of this object's.
    void FillGrid(TPropertyGridData& AGrid, const TAppSettings* ASettings);
    // The value column of a row: the environment variable's current value, or the application
    // variable's value for m_pCtrI when it has one, else its program-wide value; empty for categories.
    QString DisplayValue(const TPropertyItem* AItem) const;
    // m_sValue expanded, with the variables of m_pCtrI supplied first (and no task or event variables);
    // a value that cannot be formatted gives the error's text.
    QString Preview() const;

    // "Insert": the variable row's name replaces AText's selection (ASelStart, ASelLength) and the caret
    // goes after it. False, leaving everything alone, for a category row or no row.
    static bool InsertVariable(const TPropertyItem* AItem, QString& VText, int ASelStart, int ASelLength, int& VCaret);
    // Filters the grid's rows by AText (names and values).
    static void SetSearchText(TPropertyGridData& AGrid, const QString& AText);
    // The ids of the collapsed category rows, ascending.
    static std::vector<uint16_t> CollapsedIds(TPropertyGridData& AGrid);
    // "Macros<<" while the list is shown, "Macros>>" while it is hidden: the last two characters swapped.
    static QString MacrosCaption(const QString& ACaption, bool AListShown);

    // The editor's settings: whether the list is shown, the first column's saved width (0 or less: by
    // content), the window slot and the help topic.
    bool SavedShowList(const TAppSettings& ASettings) const;
    int32_t SavedColWidth(const TAppSettings& ASettings) const;
    TSavePosWin WindowSlot() const;
    int HelpContext() const;
    // On closing: the collapsed ids (when they differ, marking the settings modified), the list flag and
    // the first column's width.
    void StoreState(TAppSettings& ASettings, TPropertyGridData& AGrid, bool AShowList, int32_t AColWidth) const;

    QString m_sName;
    QString m_sValue;
    TCtrInfo* m_pCtrI = nullptr;
    QStringList m_oEnvVars; // "NAME=value", in the environment's order

private:
    TInputVarDlgKind m_nKind;
};

// A row's id (its user data).
uintptr_t PropItemId(const TPropertyItem* AItem);
