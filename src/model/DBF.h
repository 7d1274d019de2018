#pragma once

// TDBF: one dBase III table file (".DBF") read and written record by record. It knows the 32-byte
// header, the 32-byte field descriptors, one current record held in a buffer, navigation, field
// texts in both directions, appending, inserting, emptying and packing. Every failure raises ED with
// a fixed message (in Russian, as the component has always worded them) and leaves the table as it
// was: an open table stays open. Main thread only.
//
// Sizes read from a file are checked before they are used: a header whose field descriptors do not
// fit, whose fields do not fit the record size, or whose records the file does not hold is refused
// with the header message, so no read or write ever runs past the record buffer. Emptying and
// packing rewrite the file through a temporary file in the table's own folder.

#include "foundation/uDateTime.h"
#include "foundation/uException.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QFile;

// The component's error: its message is the text the operation documents.
class ED : public Exception
{
public:
    using Exception::Exception;
};

enum class TFLDType : uint8_t
{
    bfBoolean,
    bfDate,
    bfFloat,
    bfNumber,
    bfString,
    bfUnkown
};

// The header's code-page mark: 87 ("W") ANSI, 38 ("&") OEM, anything else none.
enum class TCodePage : uint8_t
{
    ANSI,
    OEM,
    NONE
};

// The 32-byte header at offset 0 (all numbers little-endian).
struct DBFHeader
{
    uint8_t VerDBF = 0;
    uint8_t Year = 0; // minus 1900
    uint8_t Month = 0;
    uint8_t Day = 0;
    int32_t RecordCount = 0;
    uint16_t HeaderSize = 0; // 32 + 32 per field + 1
    uint16_t RecordSize = 0; // 1 + the field lengths
    uint16_t Dummy1 = 0;
    uint8_t Transaction = 0;
    uint8_t Encrypt = 0;
    uint32_t MultiUse = 0;
    uint32_t LastUserID = 0;
    uint32_t Dummy2 = 0;
    uint8_t MDXFlag = 0;
    uint8_t Language = 0;
    uint16_t Dummy3 = 0;

    static constexpr int Size = 32;
    QByteArray ToBytes() const;
    static DBFHeader FromBytes(const char* AData);
};

class TDBF
{
public:
    static constexpr uint8_t LanguageAnsi = 87;
    static constexpr uint8_t LanguageOem = 38;

    TDBF();
    // Closes the table when it is open (writing a modified record); errors of that write are dropped.
    ~TDBF();
    TDBF(const TDBF&) = delete;
    TDBF& operator=(const TDBF&) = delete;

    // ---- properties --------------------------------------------------------------------------
    const QString& TableName() const { return FTableName; }
    // Only while closed; the extension must be ".DBF" in any case.
    void SetTableName(const QString& AValue);
    bool Exclusive() const { return FExclusive; }
    // Only while closed. An exclusive table is locked against every other opener of this component.
    void SetExclusive(bool AValue);
    bool Active() const { return FActive; }
    void SetActive(bool AValue);
    TCodePage CodePage() const { return FCodePage; }
    // Stores the mark in the header (and, while open, in the file at offset 29).
    void SetCodePage(TCodePage AValue);
    // The header's date of the last change (0 when it holds none).
    TDateTime DbfDate() const;
    void SetDbfDate(TDateTime AValue);
    bool Deleted() const;
    // Sets the current record's deletion mark and writes the record.
    void SetDeleted(bool AValue);
    bool Bof() const { return FCurrentRecord == 1; }
    bool Eof() const { return FCurrentRecord == FRecordCount; }
    int32_t FieldCount() const { return static_cast<int32_t>(FieldList.size()); }
    bool Modified() const { return FModified; }
    int32_t RecNo() const { return FCurrentRecord; }
    int32_t RecordCount() const { return FRecordCount; }

    // ---- table -------------------------------------------------------------------------------
    // Adds a field to a closed table's definition: the name upper-cased and cut to 10 characters,
    // the size 1 for logical and 8 for date fields.
    void AddFieldDefs(const QString& FldName, TFLDType FldType, int FldSize, int FldPrecision);
    // Replaces any file of the table's name by an empty table of the defined fields, then opens it.
    void CreateTable();
    void Open();
    void Close();
    void Refresh();

    // ---- navigation (each writes a modified record first) --------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    void GoToRecord(int32_t RecordNo);
    bool IsEmpty() const { return FRecordCount <= 0; }

    // ---- records -----------------------------------------------------------------------------
    // A blank record at the end, made current.
    void Append();
    // A blank record at the current position; the records from there on move one place down.
    void Insert();
    void Post();
    void Cancel();
    void ClearFields();
    void EmptyTable();
    // Removes the records marked deleted; the live ones keep their order.
    void PackTable();

    // ---- fields (numbered from 1) --------------------------------------------------------------
    // The field as text: blanks removed at both ends; a date as "dd.mm.yy", a number with the
    // locale's decimal separator, a logical as "True", "False" or " ".
    QString GetFieldData(int FieldNo) const;
    // Stores a text: a date given as "dd.mm.yy", a number in the locale's form, a logical as
    // TRUE/YES/FALSE/NO; raises the size message for a text (or a number's fixed-point form) longer
    // than the field and the data message for a value that does not convert.
    void SetFieldData(int FieldNo, const QString& Data);
    QString GetFieldName(int FieldNo) const;
    int GetFieldSize(int FieldNo) const;
    int GetFieldPrecision(int FieldNo) const;
    TFLDType GetFieldType(int FieldNo) const;

    // Converts a text between the ANSI and the OEM code page: with ToOEM the result's characters
    // stand for the OEM bytes read as ANSI; without it the text's characters are taken as ANSI bytes
    // and read as OEM text.
    static void Translate(const QString& ASrc, QString& VDest, bool ToOEM);

private:
    using TFieldDesc = std::array<uint8_t, 32>;

    void CheckFieldNo(int FieldNo, const char* AOperation) const;
    int FieldOffset(int FieldNo) const { return FieldOffsets[static_cast<std::size_t>(FieldNo - 1)]; }
    char FieldTypeLetter(int FieldNo) const;
    qint64 RecordPos(int32_t ARecNo) const;
    // Writes a modified record (the navigation's first step).
    void PostIfModified();
    void ReadHeader();
    void ReadRecord();
    void WriteHeader();
    void WriteRecord();
    void WriteBytes(qint64 APos, const QByteArray& AData, const char* AMessage);
    void RewriteTable();
    void OpenFile();
    void CloseFile();

    QString FTableName;
    bool FExclusive = false;
    bool FActive = false;
    TCodePage FCodePage = TCodePage::NONE;
    bool FModified = false;
    int32_t FCurrentRecord = 0;
    int32_t FNumFields = 0;
    int32_t FRecordCount = 0;
    std::unique_ptr<QFile> DFile;
    DBFHeader FHeader;
    std::vector<TFieldDesc> FieldList;
    std::vector<int> FieldOffsets; // each field's place in the record, after the deletion byte
    QByteArray RecordBuffer;
};
