/*
 * Creates CSV, Excel and Calc table readers and writers already set up from the program's
 * settings, and hands their ownership to the caller. Formats and alignments are matched to columns
 * by position, so the caller must write its cells in the order of ACols.
 */
#include "model/uDbTypesTableFiles.h"

#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "foundation/uExcelTable.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"

#include <algorithm>

std::unique_ptr<TCsvTableImport> NewCsvTableImport()
{
    auto p = std::make_unique<TCsvTableImport>();
    p->m_chDelim = CsvDelimiter();
    return p;
}

std::unique_ptr<TCsvTableExport> NewCsvTableExport()
{
    auto p = std::make_unique<TCsvTableExport>();
    p->m_sDelim = QString(CsvDelimiter());
    // Without loaded settings the UTF-8 option is off.
    p->m_fUtf8 = g_pAppSettings && g_pAppSettings->m_fCsvUtf8;
    return p;
}

std::vector<TAlignment> TableColumnAligns(TMyTableId ATable, const std::vector<uint8_t>& ACols)
{
    // Declared outside the branch because pSt may point to it until the loop ends.
    TMyTableSettings defaults;
    const TMyTableSettings* pSt = nullptr;
    if (g_pAppSettings) {
        pSt = &g_pAppSettings->m_aTables[ATable];
    } else {
        GetDefaultTableSettings(ATable, defaults);
        pSt = &defaults;
    }
    std::vector<TAlignment> a;
    // Column ids count from 1, so id 3 reads m_aColumns[2]. An id outside the table still adds a
    // left alignment, which keeps the result in step with ACols.
    for (uint8_t c : ACols)
        a.push_back(c >= 1 && c <= pSt->m_aColumns.size() ? pSt->m_aColumns[c - 1].m_nAlign : TAlignment::taLeftJustify);
    return a;
}

std::unique_ptr<TExcelTableExport> NewExcelTableExport(TMyTableId ATable, const std::vector<uint8_t>& ACols,
                                                       const std::vector<uint8_t>& ATextCols, bool AExcel8)
{
    auto p = std::make_unique<TExcelTableExport>();
    // Columns without the text format get an empty entry to hold their place.
    for (uint8_t c : ACols)
        p->m_aColFmts << (std::find(ATextCols.begin(), ATextCols.end(), c) != ATextCols.end() ? QStringLiteral("@")
                                                                                              : QString());
    p->m_aColAlign = TableColumnAligns(ATable, ACols);
    if (AExcel8)
        p->m_nFormat = TExcelTableExport::FormatExcel8;
    return p;
}

std::unique_ptr<TOOCalcTableExport> NewOOCalcTableExport(TMyTableId ATable, const std::vector<uint8_t>& ACols)
{
    auto p = std::make_unique<TOOCalcTableExport>();
    p->m_aColAlign = TableColumnAligns(ATable, ACols);
    return p;
}
