#pragma once

// What the workbook readers and writers (Excel .xlsx, Calc .ods) share: a reader over a grid of
// typed cells taken from the first sheet, a writer that gathers the cells, the columns' alignments
// and the background colours of ranges and writes the workbook file when it is closed, and the
// LibreOffice converter that stands in for the spreadsheet program where a file format of its own
// (Excel 97-2003) is wanted.
//
// A writer closed without a file name writes a temporary workbook and hands it to the desktop's
// application for its type, so the table opens there for the user.

#include "uGuiTypes.h"
#include "uTableExport.h"

#include <QColor>
#include <QString>
#include <functional>
#include <vector>

struct TSheetCell
{
    enum class TKind : uint8_t
    {
        Empty,
        Text,
        Number
    };
    TKind m_nKind = TKind::Empty;
    QString m_sText;
    double m_dValue = 0;
};

// A cell of a sheet's row: its column (0-based) and content.
struct TSheetRowCell
{
    int32_t m_nCol;
    TSheetCell m_oCell;
};
// The non-empty cells of a row by column, columns ascending.
using TSheetRow = std::vector<TSheetRowCell>;

// Collects the non-empty cells of a sheet in any order and yields the used range: rows from the first
// to the last non-empty one, columns counted from the first non-empty column. Only non-empty cells are
// held, and what one cell and one sheet may hold is bounded (the Max... limits below), so that the
// memory a workbook takes is in proportion to what it holds, whatever the file claims: a cell or a sheet
// beyond a bound raises EConvertError with the reason.
class TSheetGridBuilder
{
public:
    // 0-based position; empty cells are ignored; a later cell at the same place replaces the earlier.
    void Put(int32_t ARow, int32_t ACol, TSheetCell&& ACell);
    // The used range, row by row, its columns counted from the first non-empty column.
    std::vector<TSheetRow> Take(int32_t& VColCount);
    // Raises unless a cell's text of AChars characters may be held; the readers ask before they build a
    // longer text.
    static void CheckCellText(qsizetype AChars);
    // Raises unless a sheet of ACells non-empty cells may be held.
    static void CheckCellCount(int64_t ACells);
    // The non-empty cells put so far.
    int64_t CellCount() const { return m_nCells; }

    // Excel's and Calc's limits; a cell beyond them makes the file unreadable.
    static constexpr int32_t MaxRows = 1048576;
    static constexpr int32_t MaxCols = 16384;
    // The characters of one cell, as in Excel.
    static constexpr qsizetype MaxCellChars = 32767;
    // The non-empty cells and the characters of all text cells of a sheet: about twice and three times
    // what an operator's key list of 100,000 rows in a controller's 21 columns holds, the largest table
    // in real use.
    static constexpr int64_t MaxSheetCells = int64_t(4) << 20;
    static constexpr int64_t MaxSheetChars = int64_t(64) << 20;

private:
    std::vector<TSheetRow> m_aRows; // from row 0
    int32_t m_nFirstRow = MaxRows;
    int32_t m_nFirstCol = MaxCols;
    int32_t m_nLastCol = -1;
    int64_t m_nCells = 0;
    int64_t m_nChars = 0;
};

// Reader over the used range of a workbook's first sheet. GetAsString gives a text cell's text and a
// number in the user locale's form; GetAsDouble and GetAsInteger take numbers directly (integers
// truncated toward zero) and read texts as the base class does.
class TSheetTableImport : public TBTableImport
{
public:
    bool NextColumn(int32_t AOffs) override;
    bool NextRow() override;
    bool GetAsString(QString& AValue) override;
    bool GetAsDouble(double& AValue) override;
    bool GetAsInteger(int64_t& AValue) override;

protected:
    void SetCells(TSheetGridBuilder& ABuilder);

private:
    const TSheetCell* Current() const;

    std::vector<TSheetRow> m_aRows;
};

// Writer gathering a table of Open's size. After Open the current column and row are 1 (the CSV
// writer reports row 0). Close(false) writes the file named at Open (under a temporary name that
// takes the real one when complete), or, with no name, a temporary file opened by the desktop.
class TSheetTableExport : public TBTableExport
{
public:
    ~TSheetTableExport() override;

    void Open(int32_t AColCount, int32_t ARowCount, const QString& AFileName) override;
    using TBTableExport::SetValue;
    bool SetValue(const QString& AValue) override;
    bool SetValue(int64_t AValue) override;
    bool NextRow() override;
    void Commit() override;
    // Raises EFCreateError when the workbook cannot be written.
    void Close(bool AAbort) override;

    // Background of the cells of a range (0-based, inclusive); may be called until Close.
    void SetRangeBackColor(int32_t AFirstCol, int32_t AFirstRow, int32_t ALastCol, int32_t ALastRow,
                           const QColor& AColor);

    // Alignment per column (index 0 is the first column); columns past its end are left-aligned.
    std::vector<TAlignment> m_aColAlign;
    QString m_sFilename;

    // The file the last Close wrote (the temporary one when no name was given).
    QString WrittenFile() const { return m_sWritten; }

protected:
    struct TRangeColor
    {
        int32_t m_nFirstCol, m_nFirstRow, m_nLastCol, m_nLastRow;
        QColor m_oColor;
    };

    // Writes the gathered table to AFileName.
    virtual void WriteWorkbook(const QString& AFileName) = 0;
    // The workbook's file suffix, such as "xlsx".
    virtual QString Suffix() const = 0;

    const TSheetCell& Cell(int32_t ARow, int32_t ACol) const
    {
        return m_aCells[size_t(ARow) * size_t(m_nColCount) + size_t(ACol)];
    }
    TAlignment ColAlign(int32_t ACol) const
    {
        return size_t(ACol) < m_aColAlign.size() ? m_aColAlign[size_t(ACol)] : TAlignment::taLeftJustify;
    }
    // The background of a cell: the last range holding it, else an invalid colour.
    QColor CellBackColor(int32_t ARow, int32_t ACol) const;
    // A column's width in characters: its longest cell text, within sensible bounds.
    double FittedWidth(int32_t ACol) const;
    // The text a cell shows (numbers in plain decimal form).
    static QString CellText(const TSheetCell& ACell);

    std::vector<TRangeColor> m_aColors;

private:
    std::vector<TSheetCell> m_aCells;
    bool m_fOpen = false;
    QString m_sWritten;
};

// The LibreOffice program (soffice) when it is installed, else empty.
QString OfficeConverterPath();
// Makes ADir (an empty folder) a LibreOffice profile for one headless run that starts quickly, and
// returns the argument that hands it to soffice (-env:UserInstallation=...).
QString PrepareOfficeProfile(const QString& ADir);
// Converts ASource with LibreOffice into the format of AFilter (as soffice --convert-to takes it,
// such as "xlsx" or "xls:\"MS Excel 97\"") in AOutDir and returns the new file. Raises an Exception
// with a clear message when LibreOffice is not installed or the conversion fails.
QString ConvertWithOffice(const QString& ASource, const QString& AFilter, const QString& ATargetSuffix,
                          const QString& AOutDir);

// Writes an Excel 97-2003 workbook at AFileName: AWriteNative writes the table in the writer's own
// format (suffix ANativeSuffix) to a temporary file, which LibreOffice converts.
void WriteExcel8ThroughOffice(const QString& AFileName, const QString& ANativeSuffix,
                              const std::function<void(const QString&)>& AWriteNative);
// The first ACount bytes of a file a reader is asked to load; raises EFOpenError when it cannot be read.
QByteArray ReadFileHead(const QString& AFileName, qint64 ACount);

// Whether the desktop has an application registered for the MIME type (xdg-mime).
bool IsAppRegisteredForMimeType(const QString& AMimeType);
