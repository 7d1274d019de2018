#pragma once

// Calc (OpenDocument) workbooks as tables: TOOCalcTableImport reads the first sheet of an .ods
// workbook (or of an Excel one, through LibreOffice), TOOCalcTableExport writes one (libzip and Qt's
// XML classes), or an Excel 97-2003 workbook through LibreOffice when m_nFormat is ooExcel8.

#include "uSheetTable.h"

enum class TOOFileFormat : uint8_t
{
    ooUndef,
    ooOpenDocumentSpreadsheet,
    ooExcel8
};

class TOOCalcTableImport : public TSheetTableImport
{
public:
    // Raises EFOpenError when the file cannot be opened or is no OpenDocument spreadsheet; an Excel
    // workbook (.xls, .xlsx) is first converted by LibreOffice (an Exception when it cannot be).
    void Load(const QString& AFileName) override;
};

class TOOCalcTableExport : public TSheetTableExport
{
public:
    TOOFileFormat m_nFormat = TOOFileFormat::ooUndef;

protected:
    void WriteWorkbook(const QString& AFileName) override;
    QString Suffix() const override;

private:
    void WriteOds(const QString& AFileName);
};

// The MIME type of .ods workbooks, for asking whether the desktop has an application for them.
QString OdsMimeType();
