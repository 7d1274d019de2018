#pragma once

#include "foundation/uCodePage.h"

#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Table readers and writers shared by every list import and export, and the CSV field rules shared
// with the controller event-log files.

// The user locale's list separator: ";" where the decimal separator is a comma, else ",".
QChar LocaleListSeparator();

// Reader protocol: Load stands on row 0, column 0; NextColumn/NextRow move; GetAs* read the current cell.
class TBTableImport
{
public:
    virtual ~TBTableImport() = default;

    // Reads the table; throws EFOpenError when the file cannot be opened or read.
    virtual void Load(const QString& AFileName) = 0;
    // Moves the current column by AOffs; false, nothing moved, when the target is outside the columns.
    virtual bool NextColumn(int32_t AOffs) = 0;
    // Moves to column 0 of the next row; false when there is none.
    virtual bool NextRow() = 0;
    virtual bool GetAsString(QString& AValue) = 0;
    // The cell as a number in the user locale (QLocale()); false when it is not one.
    virtual bool GetAsDouble(double& AValue);
    // The cell as a 64-bit integer (decimal, or hexadecimal after "$" or "0x"); false when it is not one.
    virtual bool GetAsInteger(int64_t& AValue);

    int32_t m_nColCount = 0;
    int32_t m_nRowCount = 0; // 0 when unknown
    int32_t m_nCol = 0;
    int32_t m_nRow = 0;
};

// Writer protocol: Open, then per row SetValue for every column and NextRow; Commit; Close.
class TBTableExport
{
public:
    virtual ~TBTableExport() = default;

    // A table of ARowCount rows (the title row counted) and AColCount columns.
    virtual void Open(int32_t AColCount, int32_t ARowCount, const QString& AFileName) = 0;
    // Stores the value in the current column and moves one on; false when the row is full.
    virtual bool SetValue(const QString& AValue) = 0;
    virtual bool SetValue(int64_t AValue);
    bool SetValue(int32_t AValue) { return SetValue(static_cast<int64_t>(AValue)); }
    bool SetValue(const char* AValue) { return SetValue(QString::fromUtf8(AValue)); }
    // Ends the row; false when all announced rows are ended already.
    virtual bool NextRow() = 0;
    virtual void Commit() = 0;
    // Ends the output; AAbort discards it.
    virtual void Close(bool AAbort) = 0;

    int32_t m_nColCount = 0;
    int32_t m_nRowCount = 0;
    int32_t m_nCol = 0;
    int32_t m_nRow = 0;
};

// TCsvTableImport::Load reads files of at most this many bytes.
inline constexpr qint64 CsvMaxFileSize = 256 * 1024 * 1024;

// Where a CSV field stands in a text: the text between its separators, or for a quoted field the
// text between its quotes, inner quotes still doubled; and whether it ends its row.
struct TCsvFieldSpan
{
    qsizetype nFrom = 0;
    qsizetype nLen = 0;
    bool fQuoted = false;
    bool fEndOfRow = true;
};

// CSV file reader: a byte-order preamble selects UTF-8 or UTF-16, else the ANSI code page; the
// separator is detected from the first line, else m_chDelim.
class TCsvTableImport : public TBTableImport
{
public:
    TCsvTableImport();

    void Load(const QString& AFileName) override;
    bool NextColumn(int32_t AOffs) override;
    bool NextRow() override;
    bool GetAsString(QString& AValue) override;

    // Loads from text already decoded (what Load does after reading and decoding the file).
    void LoadFromText(const QString& AText);

    // The cells of the current row.
    qsizetype CellCount() const { return qsizetype(m_aCells.size()); }

    QChar m_chDelim;
    bool m_fUtf8 = false;
    QString m_sCsvData;
    qsizetype m_pCsvDataPos = -1; // -1 once the text is exhausted
    QChar m_chAutoDelim;

private:
    void ReadRow();

    // The cells of the current row, as they stand in m_sCsvData; their texts are made when asked for.
    std::vector<TCsvFieldSpan> m_aCells;
};

// CSV file writer: every field followed by the separator, every line by CR LF; UTF-8 with its
// preamble or the ANSI code page. The file is written under a temporary name and takes its real
// name only at Close without abort, so an existing file is never left half-written.
class TCsvTableExport : public TBTableExport
{
public:
    TCsvTableExport();
    // A writer destroyed while open keeps what it wrote, as Close(false) would.
    ~TCsvTableExport() override;

    // Throws EFCreateError when the file cannot be created. The separator and the encoding are
    // taken from m_sDelim and m_fUtf8 here.
    void Open(int32_t AColCount, int32_t ARowCount, const QString& AFileName) override;
    using TBTableExport::SetValue;
    bool SetValue(const QString& AValue) override;
    bool SetValue(int64_t AValue) override;
    bool NextRow() override;
    void Commit() override;
    // Throws EWriteError when the data could not be written or the file not be put in place.
    void Close(bool AAbort) override;

    QString m_sDelim = QStringLiteral(";");
    bool m_fUtf8 = false;
    std::unique_ptr<QSaveFile> m_oFile;
    bool m_oEncodingUtf8 = false; // the encoding chosen at Open

private:
    // Room for ABytes more bytes after those written so far; whole rows may be handed to the file
    // to make it.
    char* Room(qsizetype ABytes)
    {
        if (m_aOut.size() - m_nOut < ABytes)
            MakeRoom(ABytes);
        return m_aOut.data() + m_nOut;
    }
    void MakeRoom(qsizetype ABytes);
    // Encodes the text after the bytes so far.
    void Put(QStringView AText);
    void PutEncoded(QStringView AText);
    // The field, quoted as CsvQuoteField quotes it, and the separator.
    void PutField(QStringView AField);
    // The same straight into bytes, for a separator of one ASCII character written as itself and a
    // field without surrogates; false, nothing written, for any other.
    bool TryPutFieldBytes(QStringView AField);
    // Hands the whole rows gathered so far to the file.
    void Flush();

    QString m_sSep;                         // the separator chosen at Open
    std::optional<TCodePageCodec> m_oCodec; // the ANSI code page, looked up at Open
    const uint8_t* m_pToByte = nullptr;     // the code page's byte table; null for UTF-8
    char m_chSep = 0;             // the separator as its byte when it is one ASCII character written as itself
    bool m_fPlainNumbers = false; // numbers are written as ASCII digits that never need quotes
    char16_t m_chPendingHigh = 0; // a high surrogate that ended the last text, not yet written
    // The encoded bytes: [0, m_nRowStart) whole rows not yet written, then the row being built up to
    // m_nOut; the room after it is kept from row to row.
    QByteArray m_aOut;
    qsizetype m_nRowStart = 0;
    qsizetype m_nOut = 0;
};

// Appends AField, quoted when it holds a double quote, the separator, CR or LF, and then the separator.
void CsvQuoteField(QString& ALine, QStringView AField, QStringView ADelim);
// Reads one field of AText at APos and moves APos past it. AEndOfRow is set at the end of a row;
// APos becomes -1 when the text is exhausted (a call with APos -1 gives an empty field and a row end).
void CsvReadField(QString& AField, QStringView AText, qsizetype& APos, bool& AEndOfRow, QChar ADelim);
// The same without making the field's text: where it stands. CsvFieldText makes the text (into
// the room VOut has).
TCsvFieldSpan CsvScanField(QStringView AText, qsizetype& APos, QChar ADelim);
void CsvFieldText(QStringView AText, const TCsvFieldSpan& AField, QString& VOut);
// Finds the separator of a CSV text from its first line: comma, semicolon or TAB.
bool CsvDetectSeparator(QStringView AText, QChar& ADelim);
