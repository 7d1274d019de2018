#pragma once

// Which column of a list a table's title cell names: the cell is compared, exactly and with regard to
// case, with the captions of the list's columns (the first line of each column's text, in the
// interface language), the same captions the exports write as their title row. 0 names no column.
// Main thread only (the captions follow the loaded translation).

#include "foundation/uGuiTypes.h"

#include <QString>

// The column of table ATable whose caption is AText, searching ids 1 to ALastId; 0 for none.
uint8_t FindTableColumnId(TMyTableId ATable, const QString& AText, uint8_t ALastId);
// The caption of a column of a table (the title-row text); empty for an id the table does not have.
QString TableColumnCaption(TMyTableId ATable, uint8_t AColId);

TFacAreaColumnId FindFacAreaColumnId(const QString& AText);
TFacDepColumnId FindFacDepColumnId(const QString& AText);
TFacEmpColumnId FindFacEmpColumnId(const QString& AText);
TFacKeyColumnId FindFacKeyColumnId(const QString& AText);
TFacArColumnId FindFacArColumnId(const QString& AText);
// The controller key list also takes a column's hint ("Blocked (out)" as well as "BO") and a cell of
// two lines, caption and hint: the first line decides when it names a column, else the second.
TCtrKeyColumnId FindCtrKeyColumnId(const QString& AText);
