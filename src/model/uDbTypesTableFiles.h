#pragma once

// The table readers and writers that the list imports and exports create, set up from the settings:
// CSV with the program's separator and UTF-8 option, Excel with text formats for the text columns and
// the alignment of each column in the list's table settings, Calc with the same alignments. Main
// thread only.

#include "foundation/uGuiTypes.h"

#include <memory>
#include <vector>

class TBTableImport;
class TCsvTableImport;
class TCsvTableExport;
class TExcelTableExport;
class TOOCalcTableExport;

std::unique_ptr<TCsvTableImport> NewCsvTableImport();
std::unique_ptr<TCsvTableExport> NewCsvTableExport();

// The alignments of the columns ACols (column ids of ATable) in the table settings.
std::vector<TAlignment> TableColumnAligns(TMyTableId ATable, const std::vector<uint8_t>& ACols);

// An Excel writer for the columns ACols of ATable: the columns in ATextCols get the text format "@",
// every column its alignment; AExcel8 writes the Excel 97-2003 format.
std::unique_ptr<TExcelTableExport> NewExcelTableExport(TMyTableId ATable, const std::vector<uint8_t>& ACols,
                                                       const std::vector<uint8_t>& ATextCols, bool AExcel8);
std::unique_ptr<TOOCalcTableExport> NewOOCalcTableExport(TMyTableId ATable, const std::vector<uint8_t>& ACols);

// Column ids of any list's enumeration as the plain numbers the helpers above take.
template <class TColId> std::vector<uint8_t> ColumnNumbers(const std::vector<TColId>& ACols)
{
    std::vector<uint8_t> a;
    a.reserve(ACols.size());
    for (TColId c : ACols)
        a.push_back(uint8_t(c));
    return a;
}
