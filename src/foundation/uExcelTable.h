#pragma once

// Excel workbooks as tables: TExcelTableImport reads the first sheet of an .xlsx workbook (libzip and
// Qt's XML reader; an Excel 97-2003 .xls workbook is first converted by LibreOffice), and
// TExcelTableExport writes an .xlsx workbook through libxlsxwriter, or an .xls one through LibreOffice
// when m_nFormat is 56.

#include "uSheetTable.h"

#include <QStringList>

class TExcelTableImport : public TSheetTableImport
{
public:
    // Raises EFOpenError when the file cannot be opened or is no workbook, and an Exception when an
    // .xls workbook cannot be converted.
    void Load(const QString& AFileName) override;
};

class TExcelTableExport : public TSheetTableExport
{
public:
    // The number of Excel's "Excel 97-2003 workbook" file format.
    static constexpr uint8_t FormatExcel8 = 56;

    // 0: an .xlsx workbook; FormatExcel8: an Excel 97-2003 workbook.
    uint8_t m_nFormat = 0;
    // An Excel number format per column ("@" keeps a column's cells as text); empty for none.
    QStringList m_aColFmts;
    // True: the number formats start at the second row, so the title row keeps the general format.
    bool m_fFmtSkipHdr = true;

protected:
    void WriteWorkbook(const QString& AFileName) override;
    QString Suffix() const override;

private:
    void WriteXlsx(const QString& AFileName);
};

// The MIME type of .xlsx workbooks, for asking whether the desktop has an application for them.
QString XlsxMimeType();
