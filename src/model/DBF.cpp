/*
 * Reads and writes DBF table files one record at a time through a single record buffer. Opening
 * locks the file, checks the header and field descriptions and loads the first record; field
 * access then works on the buffer alone, at offsets computed from the field lengths. Edits only
 * set a modified flag, and moving to another record or closing writes them back first. A new table
 * is described field by field before it is created, and creating it leaves it open. Emptying and
 * packing rewrite the file and reopen it. Failures are thrown as ED with a message naming the
 * operation.
 */
#include "model/DBF.h"

#include "foundation/uCodePage.h"
#include "foundation/uStrUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <sys/file.h>

namespace {

constexpr char EndOfFile = 0x1A;
constexpr char EndOfHeader = 0x0D;

[[noreturn]] void Raise(const QString& AMessage)
{
    throw ED(AMessage);
}

[[noreturn]] void RaiseFieldNo(const char* AOperation, int AFieldNo)
{
    Raise(QString::fromUtf8(AOperation) + QStringLiteral(": Неверный номер поля: ") + QString::number(AFieldNo));
}

// The decimal separator of the user's locale.
QChar LocaleDecimalSeparator()
{
    // decimalPoint() returns a string, of which only the first character is used, because the
    // callers swap a single character.
    const QString s = QLocale().decimalPoint();
    return s.isEmpty() ? QLatin1Char('.') : s.at(0);
}

char TypeLetter(TFLDType AType)
{
    // An unknown type gives 0, which GetFieldType later reads back as bfUnkown.
    switch (AType) {
    case TFLDType::bfBoolean:
        return 'L';
    case TFLDType::bfDate:
        return 'D';
    case TFLDType::bfFloat:
        return 'F';
    case TFLDType::bfNumber:
        return 'N';
    case TFLDType::bfString:
        return 'C';
    case TFLDType::bfUnkown:
        break;
    }
    return 0;
}

bool IsNumeric(char ALetter)
{
    return ALetter == 'F' || ALetter == 'N';
}

} // namespace

// ---- header --------------------------------------------------------------------------------------

QByteArray DBFHeader::ToBytes() const
{
    // Each value goes to its fixed offset in little-endian order, so neither struct padding nor
    // the host's byte order can change the file. FromBytes must mirror any change made here, and
    // SetCodePage and SetDbfDate write to offsets 29 and 1 directly.
    QByteArray a(Size, '\0');
    auto* p = reinterpret_cast<uchar*>(a.data());
    p[0] = VerDBF;
    p[1] = Year;
    p[2] = Month;
    p[3] = Day;
    qToLittleEndian<int32_t>(RecordCount, p + 4);
    qToLittleEndian<uint16_t>(HeaderSize, p + 8);
    qToLittleEndian<uint16_t>(RecordSize, p + 10);
    qToLittleEndian<uint16_t>(Dummy1, p + 12);
    p[14] = Transaction;
    p[15] = Encrypt;
    qToLittleEndian<uint32_t>(MultiUse, p + 16);
    qToLittleEndian<uint32_t>(LastUserID, p + 20);
    qToLittleEndian<uint32_t>(Dummy2, p + 24);
    p[28] = MDXFlag;
    p[29] = Language;
    qToLittleEndian<uint16_t>(Dummy3, p + 30);
    return a;
}

// AData must hold a whole header, since nothing here checks its length; ReadHeader does so before
// calling.
DBFHeader DBFHeader::FromBytes(const char* AData)
{
    const auto* p = reinterpret_cast<const uchar*>(AData);
    DBFHeader h;
    h.VerDBF = p[0];
    h.Year = p[1];
    h.Month = p[2];
    h.Day = p[3];
    h.RecordCount = qFromLittleEndian<int32_t>(p + 4);
    h.HeaderSize = qFromLittleEndian<uint16_t>(p + 8);
    h.RecordSize = qFromLittleEndian<uint16_t>(p + 10);
    h.Dummy1 = qFromLittleEndian<uint16_t>(p + 12);
    h.Transaction = p[14];
    h.Encrypt = p[15];
    h.MultiUse = qFromLittleEndian<uint32_t>(p + 16);
    h.LastUserID = qFromLittleEndian<uint32_t>(p + 20);
    h.Dummy2 = qFromLittleEndian<uint32_t>(p + 24);
    h.MDXFlag = p[28];
    h.Language = p[29];
    h.Dummy3 = qFromLittleEndian<uint16_t>(p + 30);
    return h;
}

// ---- life and properties ---------------------------------------------------------------------------

TDBF::TDBF() = default;

TDBF::~TDBF()
{
    // Close may throw while saving a modified record, and an exception must not leave a
    // destructor. The file is then closed without that edit.
    try {
        Close();
    } catch (const ED&) {
        CloseFile();
    }
}

void TDBF::SetTableName(const QString& AValue)
{
    if (FActive)
        Raise(QStringLiteral("TableName: Это свойство нельзя изменять, если файл открыт"));
    // Only the last suffix counts and its case does not: "a.b.dbf" passes, "a.dbf.bak" does not.
    if (QFileInfo(AValue).suffix().toUpper() != QLatin1String("DBF"))
        Raise(QStringLiteral("TableName: Недопустимый тип файла"));
    FTableName = AValue;
}

void TDBF::SetExclusive(bool AValue)
{
    if (FActive)
        Raise(QStringLiteral("Exclusive: Это свойство нельзя изменять, если файл открыт"));
    // Read only when OpenFile takes the lock, which is why it cannot change on an open table.
    FExclusive = AValue;
}

void TDBF::SetActive(bool AValue)
{
    if (AValue == FActive)
        return;
    if (AValue)
        Open();
    else
        Close();
}

void TDBF::SetCodePage(TCodePage AValue)
{
    // Any code page other than these two is stored as 0, which ReadHeader turns back into NONE.
    const uint8_t nMark = AValue == TCodePage::ANSI ? LanguageAnsi : AValue == TCodePage::OEM ? LanguageOem : 0;
    // The file is written before the members, so a failed write leaves both as they were. Text
    // already stored is not converted; only the mark changes. On a closed table the mark lasts
    // until Open or CreateTable replaces the header.
    if (FActive)
        WriteBytes(29, QByteArray(1, char(nMark)), "CodePage: Ошибка записи в заголовок файла");
    FHeader.Language = nMark;
    FCodePage = AValue;
}

TDateTime TDBF::DbfDate() const
{
    TDateTime dt = 0;
    // The year byte counts from 1900, so 124 means 2024. Bytes that form no date, such as the
    // month 0 of a blank header, give 0.
    if (!TryEncodeDate(FHeader.Year + 1900, FHeader.Month, FHeader.Day, dt))
        return 0;
    return dt;
}

void TDBF::SetDbfDate(TDateTime AValue)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(AValue, y, m, d);
    TDateTime dtCheck = 0;
    // One byte of year reaches from 1900 to 2155.
    if (y < 1900 || y > 1900 + 255 || !TryEncodeDate(y, m, d, dtCheck))
        Raise(QStringLiteral("SetDbfDate: Неверное значение даты"));
    QByteArray a(3, '\0');
    a[0] = char(y - 1900);
    a[1] = char(m);
    a[2] = char(d);
    if (FActive)
        WriteBytes(1, a, "SetDbfDate: Ошибка записи в заголовок файла");
    FHeader.Year = uint8_t(y - 1900);
    FHeader.Month = uint8_t(m);
    FHeader.Day = uint8_t(d);
}

bool TDBF::Deleted() const
{
    // The first byte of a record is its deletion mark, '*' or a space; the fields start after it.
    return !RecordBuffer.isEmpty() && RecordBuffer.at(0) == '*';
}

void TDBF::SetDeleted(bool AValue)
{
    if (RecordBuffer.isEmpty())
        return;
    // Post saves the whole buffer, so field edits still waiting in it reach the file together with
    // the mark.
    RecordBuffer[0] = AValue ? '*' : ' ';
    FModified = true;
    Post();
}

// ---- the file ----------------------------------------------------------------------------------------

qint64 TDBF::RecordPos(int32_t ARecNo) const
{
    // Records count from 1: with a 97-byte header and 19-byte records, record 3 starts at 97 + 2 *
    // 19 = 135. The 64-bit factors keep large tables from overflowing.
    return qint64(FHeader.HeaderSize) + qint64(ARecNo - 1) * FHeader.RecordSize;
}

void TDBF::WriteBytes(qint64 APos, const QByteArray& AData, const char* AMessage)
{
    if (!DFile || !DFile->seek(APos) || DFile->write(AData) != AData.size())
        Raise(QString::fromUtf8(AMessage));
}

void TDBF::OpenFile()
{
    // Tested first because opening a missing file for reading and writing would create it.
    if (!QFileInfo::exists(FTableName))
        Raise(QStringLiteral("Open: Не найден файл ") + FTableName);
    auto f = std::make_unique<QFile>(FTableName);
    // An exclusive opener holds the lock alone; the others share it, so neither side can open the
    // table while the other holds it.
    const bool fOpened =
        f->open(QIODevice::ReadWrite) && ::flock(f->handle(), (FExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    if (!fOpened)
        Raise(QStringLiteral("Файл ") + QFileInfo(FTableName).fileName() +
              QStringLiteral(" невозможно открыть в монопольном\rрежиме, т.к. он уже используется другой программой"));
    // DFile is set only once the lock is held; on failure the local file object closes itself.
    DFile = std::move(f);
}

void TDBF::CloseFile()
{
    DFile.reset(); // closing the descriptor releases its lock
    FActive = false;
}

// Everything is read into locals and checked before the first member changes, so a rejected file
// leaves no half-loaded description behind.
void TDBF::ReadHeader()
{
    const auto Fail = [] { Raise(QStringLiteral("ReadHeader: Ошибка чтения заголовка файла")); };
    if (!DFile->seek(0))
        Fail();
    const QByteArray aHead = DFile->read(DBFHeader::Size);
    if (aHead.size() != DBFHeader::Size)
        Fail();
    const DBFHeader h = DBFHeader::FromBytes(aHead.constData());
    // The header takes 32 bytes, each description 32 and the terminator one, which the division
    // drops: 97 / 32 - 1 = 2 fields.
    const int nDescs = h.HeaderSize / 32 - 1;
    if (nDescs < 1 || h.RecordSize < 1 || h.RecordCount < 0)
        Fail();
    const QByteArray aDescs = DFile->read(qint64(nDescs) * 32);
    if (aDescs.size() != nDescs * 32)
        Fail();
    std::vector<TFieldDesc> aFields;
    std::vector<int> aOffsets;
    // Offset 0 belongs to the deletion mark. Fields of 10 and 8 bytes get offsets 1 and 11, and
    // nOffset ends at 19, the smallest record size that holds them.
    int nOffset = 1;
    for (int i = 0; i < nDescs; ++i) {
        const char* p = aDescs.constData() + i * 32;
        if (*p == EndOfHeader) // the terminator before the count the header size gives
            break;
        TFieldDesc d;
        std::memcpy(d.data(), p, d.size());
        aFields.push_back(d);
        aOffsets.push_back(nOffset);
        nOffset += d[16];
    }
    // Every field must lie inside the record, and the file must hold every record it announces.
    if (aFields.empty() || nOffset > h.RecordSize)
        Fail();
    // The end mark after the last record is not counted, so a table without one still opens.
    if (qint64(h.HeaderSize) + qint64(h.RecordCount) * h.RecordSize > DFile->size())
        Fail();
    FHeader = h;
    FieldList = std::move(aFields);
    FieldOffsets = std::move(aOffsets);
    FNumFields = FieldCount();
    FRecordCount = h.RecordCount;
    FCurrentRecord = FRecordCount > 0 ? 1 : 0;
    FCodePage = h.Language == LanguageOem    ? TCodePage::OEM
                : h.Language == LanguageAnsi ? TCodePage::ANSI
                                             : TCodePage::NONE;
    // An empty table keeps this blank buffer, as Open reads a record only when there is one.
    RecordBuffer = QByteArray(h.RecordSize, ' ');
}

// Replaces the buffer with the record at FCurrentRecord, dropping unsaved edits, so the navigation
// methods post first. The old buffer stays if the read falls short. FModified is left to the
// caller.
void TDBF::ReadRecord()
{
    const QByteArray a = DFile && FCurrentRecord >= 1 && DFile->seek(RecordPos(FCurrentRecord))
                             ? DFile->read(FHeader.RecordSize)
                             : QByteArray();
    if (a.size() != FHeader.RecordSize)
        Raise(QStringLiteral("ReadRecord: Ошибка чтения записи"));
    RecordBuffer = a;
}

// Writes the header with today's date, all field descriptions and the terminator. The file
// position ends just behind them, where CreateTable puts its end mark. FHeader takes the new date
// only after the write succeeded.
void TDBF::WriteHeader()
{
    const auto Fail = [] { Raise(QStringLiteral("WriteHeader: Ошибка сохранения заголовка файла")); };
    int y = 0, m = 0, d = 0;
    DecodeDate(Date(), y, m, d);
    DBFHeader h = FHeader;
    h.Year = uint8_t(y - 1900);
    h.Month = uint8_t(m);
    h.Day = uint8_t(d);
    QByteArray a = h.ToBytes();
    for (const TFieldDesc& f : FieldList)
        a.append(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
    a.append(EndOfHeader);
    if (!DFile || !DFile->seek(0) || DFile->write(a) != a.size())
        Fail();
    FHeader = h;
}

void TDBF::WriteRecord()
{
    const auto Fail = [] { Raise(QStringLiteral("WriteRecord: Ошибка сохранения записи")); };
    try {
        // Every saved record also stamps today's date into the header. The error is raised again
        // under this method's name.
        SetDbfDate(Date());
    } catch (const ED&) {
        Fail();
    }
    if (!DFile || !DFile->seek(RecordPos(FCurrentRecord)) || DFile->write(RecordBuffer) != RecordBuffer.size())
        Fail();
    // Cleared only after a full write, so a failed save can be tried again.
    FModified = false;
}

// Cuts the file down to the header, FRecordCount records and one end mark. The caller must already
// have written all three and set the count.
void TDBF::RewriteTable()
{
    const auto Fail = [] { Raise(QStringLiteral("RewriteTable: Ошибка при перезаписи файла")); };
    // With a 97-byte header and three 19-byte records this is 97 + 57 + 1 = 155 bytes; whatever
    // follows is left out of the copy.
    const qint64 nSize = qint64(FHeader.HeaderSize) + qint64(FRecordCount) * FHeader.RecordSize + 1;
    if (!DFile->seek(0))
        Fail();
    const QByteArray aData = DFile->read(nSize);
    if (aData.size() != nSize)
        Fail();
    // The copy replaces the table in one rename, so the table is never missing nor half written.
    QSaveFile tmp(FTableName);
    if (!tmp.open(QIODevice::WriteOnly) || tmp.write(aData) != aData.size() || !tmp.commit())
        Fail();
    FModified = false;
    // The open descriptor and its lock still belong to the replaced file, so the table must be
    // opened anew. CloseFile is used rather than Close because nothing may be posted to the old
    // file.
    CloseFile();
    try {
        Open();
    } catch (const ED&) {
        Fail();
    }
}

// ---- table -------------------------------------------------------------------------------------------

void TDBF::AddFieldDefs(const QString& FldName, TFLDType FldType, int FldSize, int FldPrecision)
{
    if (FActive)
        Raise(QStringLiteral("AddFieldDefs: В открытом файле нельзя изменять описания полей"));
    if (FldSize <= 0)
        Raise(QStringLiteral("AddFieldDefs: Недопустимый размер поля"));
    const char chType = TypeLetter(FldType);
    // Two places are kept for a leading digit and the separator: size 5 allows precision 3, as in
    // 9.999.
    if (IsNumeric(chType) && FldPrecision != 0 && FldPrecision > FldSize - 2)
        Raise(QStringLiteral("AddFieldDefs: Недопустимое значение FldPrecision"));
    TFieldDesc d{};
    // The name area has 11 bytes, zeroed above. Cutting at 10 bytes leaves a closing zero before
    // the type letter at 11.
    const QByteArray aName = StrToAnsi(FldName.toUpper()).left(10);
    std::memcpy(d.data(), aName.constData(), std::size_t(aName.size()));
    d[11] = uint8_t(chType);
    // Logical and date fields have fixed lengths whatever FldSize says; others are capped at 255,
    // the most one byte can hold.
    d[16] = uint8_t(FldType == TFLDType::bfBoolean ? 1 : FldType == TFLDType::bfDate ? 8 : std::min(FldSize, 255));
    d[17] = uint8_t(std::clamp(FldPrecision, 0, 255));
    // The offset must be added before the description, while both back() calls still mean the
    // previous field.
    FieldOffsets.push_back(FieldList.empty() ? 1 : FieldOffsets.back() + FieldList.back()[16]);
    FieldList.push_back(d);
    FNumFields = FieldCount();
}

// Builds the file from the fields given to AddFieldDefs, replacing a file of the same name, and
// opens it through Refresh, which reads the descriptions back from disk.
void TDBF::CreateTable()
{
    if (FActive)
        Raise(QStringLiteral("CreateTable: Необходимо закрыть открытый файл"));
    if (FTableName.isEmpty())
        Raise(QStringLiteral("CreateTable: Необходимо указать имя файла"));
    if (FieldList.empty())
        Raise(QStringLiteral("CreateTable: Не заданы описания полей"));
    // Starts at 1 for the deletion mark; the header stores the sum in 16 bits, hence the limit
    // below.
    int nRecordSize = 1;
    for (const TFieldDesc& f : FieldList)
        nRecordSize += f[16];
    if (nRecordSize > 0xFFFF)
        Raise(QStringLiteral("AddFieldDefs: Недопустимый размер поля"));
    QFile::remove(FTableName);
    DFile = std::make_unique<QFile>(FTableName);
    if (!DFile->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        DFile.reset();
        Raise(QStringLiteral("WriteHeader: Ошибка сохранения заголовка файла"));
    }
    FHeader = DBFHeader();
    FHeader.VerDBF = 3;
    // 32 bytes of header, 32 for each field and the terminator: two fields give 97.
    FHeader.HeaderSize = uint16_t(32 * FieldList.size() + 33);
    FHeader.RecordSize = uint16_t(nRecordSize);
    try {
        WriteHeader();
        // Needs no seek, since WriteHeader has just stopped at the place of the first record.
        if (DFile->write(&EndOfFile, 1) != 1)
            Raise(QStringLiteral("CreateTable: Ошибка записи EOF"));
    } catch (...) {
        DFile.reset();
        throw;
    }
    // Closing flushes the new file before Refresh opens it through another handle. Close does
    // nothing there, as FActive is still false.
    DFile.reset();
    Refresh();
}

void TDBF::Open()
{
    if (FActive)
        Raise(QStringLiteral("Open: Необходимо закрыть открытый файл"));
    OpenFile();
    // Any failure releases the file and its lock before the exception goes on, and FActive is set
    // only when all has been read.
    try {
        ReadHeader();
        if (FRecordCount > 0)
            ReadRecord();
    } catch (...) {
        CloseFile();
        throw;
    }
    FModified = false;
    FActive = true;
}

void TDBF::Close()
{
    if (!FActive)
        return;
    // If saving throws, the table stays open with the edit still in the buffer. After success the
    // field list is emptied as well, so new definitions start from nothing; the table name and the
    // exclusive setting stay for Refresh.
    if (FModified)
        Post();
    CloseFile();
    FHeader = DBFHeader();
    FieldList.clear();
    FieldOffsets.clear();
    FNumFields = 0;
    FRecordCount = 0;
    FCurrentRecord = 0;
    FCodePage = TCodePage::NONE;
    RecordBuffer.clear();
    FModified = false;
}

// A waiting edit is saved by Close, and the reopened table stands on its first record, not on the
// former one.
void TDBF::Refresh()
{
    Close();
    Open();
}

// ---- navigation --------------------------------------------------------------------------------------

void TDBF::PostIfModified()
{
    // Must run before FCurrentRecord changes, because Post writes the buffer to the place of the
    // current record.
    if (FModified)
        Post();
}

void TDBF::First()
{
    if (IsEmpty())
        Raise(QStringLiteral("First: В файле нет записей"));
    PostIfModified();
    FCurrentRecord = 1;
    ReadRecord();
}

void TDBF::Last()
{
    if (IsEmpty())
        Raise(QStringLiteral("Last: В файле нет записей"));
    PostIfModified();
    FCurrentRecord = FRecordCount;
    ReadRecord();
}

// On the last record this saves a waiting edit and stays there without an error, so a loop must
// watch the record number to stop. Prior does the same on the first record.
void TDBF::Next()
{
    if (IsEmpty())
        Raise(QStringLiteral("Next: В файле нет записей"));
    PostIfModified();
    if (FCurrentRecord >= FRecordCount)
        return;
    ++FCurrentRecord;
    ReadRecord();
}

void TDBF::Prior()
{
    if (IsEmpty())
        Raise(QStringLiteral("Prior: В файле нет записей"));
    PostIfModified();
    if (FCurrentRecord <= 1)
        return;
    --FCurrentRecord;
    ReadRecord();
}

void TDBF::GoToRecord(int32_t RecordNo)
{
    if (IsEmpty())
        Raise(QStringLiteral("GoToRecord: В файле нет записей"));
    // Checked before posting, so a wrong number neither saves nor moves.
    if (RecordNo < 1 || RecordNo > FRecordCount)
        Raise(QStringLiteral("GoToRecord: Неверный номер записи"));
    PostIfModified();
    FCurrentRecord = RecordNo;
    ReadRecord();
}

// ---- records -----------------------------------------------------------------------------------------

void TDBF::Append()
{
    if (!FActive)
        Raise(QStringLiteral("Append: Ошибка сохранения записи"));
    PostIfModified();
    DBFHeader h = FHeader;
    h.RecordCount = FRecordCount + 1;
    QByteArray aRecord(FHeader.RecordSize, ' ');
    aRecord.append(EndOfFile);
    const qint64 nPos = qint64(FHeader.HeaderSize) + qint64(FRecordCount) * FHeader.RecordSize;
    // The blank record overwrites the old end mark and brings a new one. The count in the header
    // follows as a second step, so if the first write fails the header still announces only the
    // old records.
    WriteBytes(nPos, aRecord, "Append: Ошибка сохранения записи");
    WriteBytes(0, h.ToBytes(), "Append: Ошибка сохранения записи");
    FHeader = h;
    FRecordCount = h.RecordCount;
    // Makes the new record current and loads it from the file.
    Last();
}

void TDBF::Insert()
{
    const int32_t nPos = FCurrentRecord;
    const bool fWasEmpty = IsEmpty();
    Append();
    if (fWasEmpty)
        return;
    // Records move down by one, last first, so none is overwritten before it is copied. With three
    // records and the second current, Append makes four; then 3 goes to 4 and 2 to 3, and place 2
    // is free to be blanked.
    for (int32_t n = FRecordCount; n > nPos; --n) {
        FCurrentRecord = n - 1;
        ReadRecord();
        FCurrentRecord = n;
        WriteRecord();
    }
    FCurrentRecord = nPos;
    ReadRecord();
    ClearFields();
    WriteRecord();
}

// Without a current record there is nowhere to write, so the call does nothing and the modified
// flag stays.
void TDBF::Post()
{
    if (FRecordCount > 0 && FCurrentRecord >= 1)
        WriteRecord();
}

void TDBF::Cancel()
{
    // Rereads the record from the file; without a current record ReadRecord raises.
    ReadRecord();
    FModified = false;
}

void TDBF::ClearFields()
{
    // The deletion mark in byte 0 is kept. Only the buffer changes, until Post or a move saves it.
    if (RecordBuffer.size() > 1)
        std::memset(RecordBuffer.data() + 1, ' ', std::size_t(RecordBuffer.size() - 1));
    FModified = true;
}

void TDBF::EmptyTable()
{
    if (!FActive)
        Raise(QStringLiteral("EmptyTable: Ошибка записи EOF"));
    const int32_t nOldCount = FRecordCount;
    // The counts go to zero first because WriteHeader and RewriteTable take them from the members;
    // if a write fails they are put back.
    FHeader.RecordCount = 0;
    FRecordCount = 0;
    FCurrentRecord = 0;
    FModified = false;
    try {
        WriteHeader();
        WriteBytes(FHeader.HeaderSize, QByteArray(1, EndOfFile), "EmptyTable: Ошибка записи EOF");
    } catch (...) {
        FHeader.RecordCount = nOldCount;
        FRecordCount = nOldCount;
        throw;
    }
    RewriteTable();
}

// Moves live records forward into the places of deleted ones, keeping their order, then cuts off
// the rest. With 1 and 3 deleted out of four, record 2 goes to place 1 and record 4 to place 2,
// leaving two live records.
void TDBF::PackTable()
{
    if (IsEmpty())
        Raise(QStringLiteral("PackTable: В файле нет записей"));
    PostIfModified();
    const auto ReadAt = [this](int32_t n) {
        FCurrentRecord = n;
        ReadRecord();
        return RecordBuffer;
    };
    const auto WriteAt = [this](int32_t n, const QByteArray& a) {
        FCurrentRecord = n;
        RecordBuffer = a;
        WriteRecord();
    };
    int32_t nLive = 0;
    int32_t nNext = 1; // the first record not yet looked at for a live one
    for (int32_t i = 1; i <= FRecordCount; ++i) {
        QByteArray a = ReadAt(i);
        if (a.at(0) != '*') {
            ++nLive;
            nNext = std::max(nNext, i + 1);
            continue;
        }
        nNext = std::max(nNext, i + 1);
        while (nNext <= FRecordCount && ReadAt(nNext).at(0) == '*')
            ++nNext;
        if (nNext > FRecordCount)
            break;
        // The search above stopped on a live record, so the buffer holds record nNext.
        QByteArray aLive = RecordBuffer;
        // Marking the source as deleted turns its place into a gap, which the outer loop fills
        // when it gets there.
        aLive[0] = '*';
        WriteAt(nNext, aLive);
        aLive[0] = ' ';
        WriteAt(i, aLive);
        ++nLive;
        ++nNext;
    }
    // EmptyTable writes its own header and end mark and rewrites the file, so nothing is left to
    // do here.
    if (nLive == 0) {
        EmptyTable();
        return;
    }
    FHeader.RecordCount = nLive;
    FRecordCount = nLive;
    WriteHeader();
    // The end mark goes where the first dropped record began, as RewriteTable copies exactly one
    // byte past the live records.
    WriteBytes(RecordPos(nLive + 1), QByteArray(1, EndOfFile), "PackTable: Ошибка записи EOF");
    FCurrentRecord = 1;
    RewriteTable();
}

// ---- fields ------------------------------------------------------------------------------------------

void TDBF::CheckFieldNo(int FieldNo, const char* AOperation) const
{
    // Field numbers start at 1, while FieldList is indexed from 0.
    if (FieldNo < 1 || FieldNo > FieldCount())
        RaiseFieldNo(AOperation, FieldNo);
}

char TDBF::FieldTypeLetter(int FieldNo) const
{
    return char(FieldList[std::size_t(FieldNo - 1)][11]);
}

QString TDBF::GetFieldName(int FieldNo) const
{
    CheckFieldNo(FieldNo, "GetFieldName");
    const TFieldDesc& d = FieldList[std::size_t(FieldNo - 1)];
    const auto* p = reinterpret_cast<const char*>(d.data());
    // A name that fills all 10 bytes has no zero among them, so the length is bounded.
    return AnsiToStr(p, qsizetype(strnlen(p, 10)));
}

int TDBF::GetFieldSize(int FieldNo) const
{
    CheckFieldNo(FieldNo, "GetFieldSize");
    return FieldList[std::size_t(FieldNo - 1)][16];
}

int TDBF::GetFieldPrecision(int FieldNo) const
{
    CheckFieldNo(FieldNo, "GetFieldPrecision");
    return FieldList[std::size_t(FieldNo - 1)][17];
}

TFLDType TDBF::GetFieldType(int FieldNo) const
{
    CheckFieldNo(FieldNo, "GetFieldType");
    switch (FieldTypeLetter(FieldNo)) {
    case 'C':
        return TFLDType::bfString;
    case 'D':
        return TFLDType::bfDate;
    case 'F':
        return TFLDType::bfFloat;
    case 'L':
        return TFLDType::bfBoolean;
    case 'N':
        return TFLDType::bfNumber;
    default:
        return TFLDType::bfUnkown;
    }
}

QString TDBF::GetFieldData(int FieldNo) const
{
    CheckFieldNo(FieldNo, "GetFieldData");
    const int nLen = FieldList[std::size_t(FieldNo - 1)][16];
    // Fields may be defined before a record is loaded; they then read as an empty string.
    if (RecordBuffer.size() < FieldOffset(FieldNo) + nLen)
        return QString();
    QString s = Trim(AnsiToStr(RecordBuffer.constData() + FieldOffset(FieldNo), nLen));
    switch (FieldTypeLetter(FieldNo)) {
    case 'C':
        // The bytes were decoded as ANSI above; Translate turns them back into bytes and decodes
        // those as OEM.
        if (FHeader.Language == LanguageOem) {
            QString sAnsi;
            Translate(s, sAnsi, false);
            return sAnsi;
        }
        return s;
    case 'D':
        // Stored as year, month, day: "20240315" is shown as "15.03.24". Text of another length is
        // returned as it stands.
        if (s.size() == 8)
            return s.mid(6, 2) + QLatin1Char('.') + s.mid(4, 2) + QLatin1Char('.') + s.mid(2, 2);
        return s;
    case 'F':
    case 'N': {
        // The file holds a point whatever the locale; SetFieldData converts the other way.
        const qsizetype i = s.indexOf(QLatin1Char('.'));
        if (i >= 0)
            s[i] = LocaleDecimalSeparator();
        return s;
    }
    case 'L':
        if (s.isEmpty())
            return s;
        if (QStringLiteral("FNfn").contains(s.at(0)))
            return QStringLiteral("False");
        if (QStringLiteral("TYty").contains(s.at(0)))
            return QStringLiteral("True");
        return QStringLiteral(" ");
    default:
        return s;
    }
}

// Converts the text to the field's stored form and puts it into the buffer only; Post or the next
// move saves it. Every check comes before the copy, so rejected data leaves the record unchanged.
void TDBF::SetFieldData(int FieldNo, const QString& Data)
{
    CheckFieldNo(FieldNo, "SetFieldData");
    const char chType = FieldTypeLetter(FieldNo);
    const int nLen = FieldList[std::size_t(FieldNo - 1)][16];
    const auto SizeError = [&] {
        Raise(QStringLiteral("SetFieldData: Недопустимый размер данных\rРяд: ") + QString::number(FCurrentRecord) +
              QStringLiteral(", Поле: ") + QString::number(FieldNo));
    };
    const auto DataError = [&] {
        Raise(QStringLiteral("SetFieldData: Ошибка данных - Ряд: ") + QString::number(FCurrentRecord) +
              QStringLiteral(", Поле: ") + QString::number(FieldNo));
    };
    const QString s = TrimRight(Data);
    // A logical field is one byte long, but its input may be a word of up to five letters, such as
    // "False".
    if (s.size() > (chType == 'L' ? 5 : nLen))
        SizeError();
    QByteArray aValue;
    if (!s.isEmpty()) {
        switch (chType) {
        case 'D': {
            bool ok1 = false, ok2 = false, ok3 = false;
            const int d = s.mid(0, 2).toInt(&ok1);
            const int m = s.mid(3, 2).toInt(&ok2);
            int y = s.mid(6, 2).toInt(&ok3);
            TDateTime dt = 0;
            // Two-digit years up to 50 belong to this century: 50 is 2050 and 51 is 1951.
            y += y <= 50 ? 2000 : 1900;
            if (!ok1 || !ok2 || !ok3 || !TryEncodeDate(y, m, d, dt))
                DataError();
            aValue = QStringLiteral("%1%2%3")
                         .arg(y, 4, 10, QLatin1Char('0'))
                         .arg(m, 2, 10, QLatin1Char('0'))
                         .arg(d, 2, 10, QLatin1Char('0'))
                         .toLatin1();
            break;
        }
        case 'F':
        case 'N': {
            const QChar chSep = LocaleDecimalSeparator();
            QString sNum = s;
            // In a locale with a decimal comma both forms are accepted, as "1.5" becomes "1,5"
            // before parsing.
            if (chSep == QLatin1Char(','))
                sNum.replace(QLatin1Char('.'), QLatin1Char(','));
            QLocale loc;
            // Grouped input is refused rather than guessed at: where the comma groups digits,
            // "1,234" is an error and not 1234.
            loc.setNumberOptions(QLocale::RejectGroupSeparator);
            bool ok = false;
            const double v = loc.toDouble(Trim(sNum), &ok);
            if (!ok)
                DataError();
            // Always written with a point and the field's own precision: 3.14159 with precision 2
            // becomes "3.14".
            aValue = QByteArray::number(v, 'f', FieldList[std::size_t(FieldNo - 1)][17]);
            if (aValue.size() > nLen) // never spills into the next field
                SizeError();
            break;
        }
        case 'L': {
            const QString u = s.toUpper();
            // Only these whole words count, in any case; other text is stored as a blank.
            aValue = u == QLatin1String("TRUE") || u == QLatin1String("YES")   ? QByteArray("T")
                     : u == QLatin1String("FALSE") || u == QLatin1String("NO") ? QByteArray("F")
                                                                               : QByteArray(" ");
            break;
        }
        default:
            aValue = StrToAnsi(s);
            break;
        }
    }
    // Counted again in bytes after conversion; this also keeps the padding length below from going
    // negative.
    if (aValue.size() > nLen)
        SizeError();
    const QByteArray aPad(nLen - aValue.size(), ' ');
    // Numbers are right-aligned and the rest left-aligned: 3.14 in a field of 6 gets two spaces in
    // front. Empty input fills the whole field with spaces.
    const QByteArray aField = IsNumeric(chType) ? aPad + aValue : aValue + aPad;
    if (RecordBuffer.size() < FieldOffset(FieldNo) + nLen)
        SizeError();
    std::memcpy(RecordBuffer.data() + FieldOffset(FieldNo), aField.constData(), std::size_t(nLen));
    FModified = true;
}

// Both directions keep the result in a QString. To OEM, the OEM bytes are shown as ANSI
// characters; from OEM, such characters become bytes again and are decoded properly.
void TDBF::Translate(const QString& ASrc, QString& VDest, bool ToOEM)
{
    if (ASrc.isEmpty()) {
        VDest.clear();
        return;
    }
    if (ToOEM) {
        QString s = ASrc;
        s.replace(QChar(0x0406), QLatin1Char('I')).replace(QChar(0x0456), QLatin1Char('i'));
        VDest = AnsiToStr(StrToOem(s));
    } else {
        VDest = OemToStr(StrToAnsi(ASrc));
    }
}
