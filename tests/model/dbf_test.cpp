// The dBase table component: the bytes of a new table, field texts in both directions, navigation,
// inserting and packing, the exclusive lock, and files whose sizes do not fit, which are refused
// without being changed.

#include "foundation/uCodePage.h"
#include "model/DBF.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Checks TDBF from both sides: what its methods report, and the raw bytes it leaves on disk. Most
// tests build the same five-field sample in a temporary folder, fill it through Append and
// SetFieldData, then close the table and read the file as plain bytes. Closing comes first because
// a record being edited is still pending until a later call writes it. The sample's header takes
// 32 + 5 * 32 + 1 = 193 bytes and a record 37, so a file of n records has 193 + 37 * n + 1 bytes.
// Some tests go the other way and patch those bytes before opening the table.
QByteArray ReadAll(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& APath, const QByteArray& AData)
{
    QFile f(APath);
    // ASSERT_TRUE returns from this helper alone: after a failed open the test counts as failed,
    // but the caller still runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AData);
}

// The message of the ED that AWork raises; empty when it raises none.
template <class F> QString EdMessage(F&& AWork)
{
    // Only ED is caught. An exception of another type passes through and fails the test instead of
    // being taken for "no message".
    try {
        AWork();
    } catch (const ED& e) {
        return e.Message();
    }
    return QString();
}

class Dbf : public ::testing::Test
{
protected:
    QString Path(const char* AName = "t.dbf") const { return m_oDir.filePath(QString::fromLatin1(AName)); }

    // A table of the fields ID N 12, NAME C 10, AMOUNT N 5.1, DAY D, OK L.
    void CreateSample(TDBF& ADbf)
    {
        ADbf.SetTableName(Path());
        ADbf.AddFieldDefs(QStringLiteral("id"), TFLDType::bfNumber, 12, 0);
        ADbf.AddFieldDefs(QStringLiteral("name"), TFLDType::bfString, 10, 0);
        ADbf.AddFieldDefs(QStringLiteral("amount"), TFLDType::bfNumber, 5, 1);
        // The sizes 3 and 9 are deliberately not the stored ones: a date takes 8 bytes and a
        // boolean 1 whatever is passed here, which the record length of 37 in the tests below
        // relies on.
        ADbf.AddFieldDefs(QStringLiteral("day"), TFLDType::bfDate, 3, 0);
        ADbf.AddFieldDefs(QStringLiteral("ok"), TFLDType::bfBoolean, 9, 0);
        ADbf.CreateTable();
    }
    // Appends records whose NAME fields are ANames.
    void AppendNames(TDBF& ADbf, const QStringList& ANames)
    {
        // Each Append writes the record before it, so only the last one is still pending when the
        // loop ends and needs the Post below.
        for (const QString& s : ANames) {
            ADbf.Append();
            ADbf.SetFieldData(2, s);
        }
        ADbf.Post();
    }
    // Lists the NAME fields in file order, with "*" after a record marked as deleted. It moves the
    // cursor and leaves it on the last record, so a test that needs a position must set it again
    // afterwards.
    QStringList Names(TDBF& ADbf)
    {
        QStringList a;
        // First raises on a table without records, so the empty case has to return before it.
        if (ADbf.IsEmpty())
            return a;
        ADbf.First();
        for (;;) {
            a << ADbf.GetFieldData(2) + (ADbf.Deleted() ? QStringLiteral("*") : QString());
            // Eof is already true on the last record, not one step past it. The text is therefore
            // taken before the test; checking Eof first would lose the last name.
            if (ADbf.Eof())
                return a;
            ADbf.Next();
        }
    }

    QTemporaryDir m_oDir;
};

TEST_F(Dbf, ANewTableHasTheHeaderDescriptorsAndEndBytes)
{
    TDBF dbf;
    dbf.SetTableName(Path());
    dbf.AddFieldDefs(QStringLiteral("Id"), TFLDType::bfNumber, 12, 0);
    dbf.AddFieldDefs(QStringLiteral("KeyNum"), TFLDType::bfString, 16, 0);
    dbf.CreateTable();
    EXPECT_TRUE(dbf.Active());
    EXPECT_TRUE(dbf.IsEmpty());
    // With no records Eof holds but Bof does not, so the two are not symmetrical on an empty
    // table.
    EXPECT_TRUE(dbf.Eof());
    EXPECT_FALSE(dbf.Bof());
    EXPECT_EQ(dbf.FieldCount(), 2);
    // Names are stored in capitals: "KeyNum" comes back as KEYNUM, and "Id" stands as ID in the
    // first descriptor.
    EXPECT_EQ(dbf.GetFieldName(2), QStringLiteral("KEYNUM"));
    EXPECT_EQ(dbf.GetFieldType(1), TFLDType::bfNumber);
    dbf.Close();

    const QByteArray a = ReadAll(Path());
    ASSERT_EQ(a.size(), 32 + 64 + 1 + 1);
    const auto* p = reinterpret_cast<const uchar*>(a.constData());
    EXPECT_EQ(p[0], 3);
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    // The header keeps the year as one byte counted from 1900, so 2025 is stored as 125.
    EXPECT_EQ(p[1] + 1900, y);
    EXPECT_EQ(p[2], m);
    EXPECT_EQ(p[3], d);
    EXPECT_EQ(qFromLittleEndian<int32_t>(p + 4), 0);
    // Header size: 32 bytes of fixed part, two descriptors of 32 and the closing 0x0D make 97. The
    // record size after it is 1 byte for the deletion mark plus 12 and 16, which makes 29.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(p + 8), 97);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(p + 10), 29);
    EXPECT_EQ(a.mid(12, 20), QByteArray(20, '\0'));
    EXPECT_EQ(a.mid(32, 11), QByteArray("ID\0\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(a.at(32 + 11), 'N');
    EXPECT_EQ(p[32 + 16], 12);
    EXPECT_EQ(a.mid(64, 7), QByteArray("KEYNUM\0", 7));
    EXPECT_EQ(a.at(64 + 11), 'C');
    EXPECT_EQ(p[64 + 16], 16);
    EXPECT_EQ(a.right(2), QByteArray("\x0D\x1A"));
}

TEST_F(Dbf, FieldsAreStoredPaddedAndReadBackAsText)
{
    TDBF dbf;
    CreateSample(dbf);
    dbf.Append();
    dbf.SetFieldData(1, QStringLiteral("42"));
    dbf.SetFieldData(2, QStringLiteral("Ann  \t"));
    dbf.SetFieldData(3, QStringLiteral("3.5"));
    dbf.SetFieldData(4, QStringLiteral("31.12.49"));
    dbf.SetFieldData(5, QStringLiteral("FALSE"));
    dbf.Append(); // writes the first record
    // Fields 1 to 3 of this record are left unset on purpose, to show what Append fills in.
    dbf.SetFieldData(4, QStringLiteral("01.01.51"));
    dbf.SetFieldData(5, QStringLiteral("yes"));
    // Close writes the pending second record too; there is no Post before it.
    dbf.Close();

    const QByteArray a = ReadAll(Path());
    const int nHeader = 32 + 5 * 32 + 1;
    const int nRecord = 1 + 12 + 10 + 5 + 8 + 1;
    ASSERT_EQ(a.size(), nHeader + 2 * nRecord + 1);
    // Numbers are set to the right and texts to the left of their fields, and the blanks and tab
    // after "Ann" are dropped. The two-digit year 49 becomes 2049, while 51 in the next record
    // becomes 1951.
    const QByteArray aFirst = QByteArray(" ") + QByteArray("42").rightJustified(12) +
                              QByteArray("Ann").leftJustified(10) + "  3.5" + "20491231" + "F";
    EXPECT_EQ(a.mid(nHeader, nRecord), aFirst);
    // The 28 blanks are the deletion mark of a live record and the three unset fields. "yes" is
    // stored as T.
    EXPECT_EQ(a.mid(nHeader + nRecord, nRecord), QByteArray(1 + 12 + 10 + 5, ' ') + "19510101" + "T");
    EXPECT_EQ(a.back(), '\x1A');

    dbf.Open();
    EXPECT_EQ(dbf.RecordCount(), 2);
    // Open puts the cursor on the first record, so no First is needed here.
    EXPECT_EQ(dbf.GetFieldData(1), QStringLiteral("42"));
    EXPECT_EQ(dbf.GetFieldData(2), QStringLiteral("Ann"));
    EXPECT_EQ(dbf.GetFieldData(3), QStringLiteral("3.5"));
    EXPECT_EQ(dbf.GetFieldData(4), QStringLiteral("31.12.49"));
    EXPECT_EQ(dbf.GetFieldData(5), QStringLiteral("False"));
    dbf.Next();
    // A blank number field reads back as an empty text, not as 0.
    EXPECT_EQ(dbf.GetFieldData(1), QString());
    EXPECT_EQ(dbf.GetFieldData(5), QStringLiteral("True"));
}

TEST_F(Dbf, BadValuesAndFieldNumbersRaiseTheirMessages)
{
    TDBF dbf;
    CreateSample(dbf);
    dbf.Append();
    EXPECT_EQ(EdMessage([&] { dbf.SetFieldData(2, QStringLiteral("12345678901")); }),
              QStringLiteral("SetFieldData: Недопустимый размер данных\rРяд: 1, Поле: 2"));
    // A number whose fixed-point form does not fit is refused rather than spilled into the next field.
    EXPECT_EQ(EdMessage([&] { dbf.SetFieldData(3, QStringLiteral("99999")); }),
              QStringLiteral("SetFieldData: Недопустимый размер данных\rРяд: 1, Поле: 3"));
    EXPECT_EQ(EdMessage([&] { dbf.SetFieldData(3, QStringLiteral("abc")); }),
              QStringLiteral("SetFieldData: Ошибка данных - Ряд: 1, Поле: 3"));
    EXPECT_EQ(EdMessage([&] { dbf.SetFieldData(4, QStringLiteral("32.01.20")); }),
              QStringLiteral("SetFieldData: Ошибка данных - Ряд: 1, Поле: 4"));
    // Field numbers run from 1 to 5 here, so both 6 and 0 are refused.
    EXPECT_EQ(EdMessage([&] { dbf.GetFieldData(6); }), QStringLiteral("GetFieldData: Неверный номер поля: 6"));
    EXPECT_EQ(EdMessage([&] { dbf.SetFieldData(0, QString()); }),
              QStringLiteral("SetFieldData: Неверный номер поля: 0"));
    EXPECT_EQ(EdMessage([&] { dbf.GetFieldSize(9); }), QStringLiteral("GetFieldSize: Неверный номер поля: 9"));
    EXPECT_EQ(EdMessage([&] { dbf.GoToRecord(2); }), QStringLiteral("GoToRecord: Неверный номер записи"));
    EXPECT_EQ(EdMessage([&] { dbf.AddFieldDefs(QStringLiteral("X"), TFLDType::bfString, 1, 0); }),
              QStringLiteral("AddFieldDefs: В открытом файле нельзя изменять описания полей"));
    EXPECT_EQ(EdMessage([&] { dbf.SetTableName(Path("other.dbf")); }),
              QStringLiteral("TableName: Это свойство нельзя изменять, если файл открыт"));
    EXPECT_EQ(EdMessage([&] { dbf.Open(); }), QStringLiteral("Open: Необходимо закрыть открытый файл"));
    EXPECT_TRUE(dbf.Active()); // a refused call leaves the table open

    TDBF closed;
    EXPECT_EQ(EdMessage([&] { closed.SetTableName(Path("t.db")); }),
              QStringLiteral("TableName: Недопустимый тип файла"));
    // The extension is compared without regard to case, so "DbF" passes where "db" does not.
    EXPECT_EQ(EdMessage([&] { closed.SetTableName(Path("T.DbF")); }), QString());
    EXPECT_EQ(EdMessage([&] { closed.CreateTable(); }), QStringLiteral("CreateTable: Не заданы описания полей"));
    EXPECT_EQ(EdMessage([&] { closed.AddFieldDefs(QStringLiteral("N"), TFLDType::bfNumber, 0, 0); }),
              QStringLiteral("AddFieldDefs: Недопустимый размер поля"));
    // Three decimals and the point already fill all four places and leave none for a digit in
    // front.
    EXPECT_EQ(EdMessage([&] { closed.AddFieldDefs(QStringLiteral("N"), TFLDType::bfNumber, 4, 3); }),
              QStringLiteral("AddFieldDefs: Недопустимое значение FldPrecision"));
    closed.SetTableName(Path("missing.dbf"));
    EXPECT_EQ(EdMessage([&] { closed.Open(); }), QStringLiteral("Open: Не найден файл ") + Path("missing.dbf"));
    TDBF empty;
    empty.SetTableName(Path("e.dbf"));
    empty.AddFieldDefs(QStringLiteral("A"), TFLDType::bfString, 1, 0);
    empty.CreateTable();
    EXPECT_EQ(EdMessage([&] { empty.First(); }), QStringLiteral("First: В файле нет записей"));
    EXPECT_EQ(EdMessage([&] { empty.PackTable(); }), QStringLiteral("PackTable: В файле нет записей"));
}

TEST_F(Dbf, InsertMovesTheFollowingRecordsDown)
{
    TDBF dbf;
    CreateSample(dbf);
    AppendNames(dbf, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Insert works at the cursor: the new record takes number 2, "b" moves to 3 and "c" to 4.
    dbf.GoToRecord(2);
    dbf.Insert();
    EXPECT_EQ(dbf.RecNo(), 2);
    dbf.SetFieldData(2, QStringLiteral("new"));
    // Names moves the cursor off the new record without a Post, and the edited text must survive
    // that.
    EXPECT_EQ(Names(dbf), (QStringList{"a", "new", "b", "c"}));
    dbf.Refresh();
    EXPECT_EQ(dbf.RecordCount(), 4);
    EXPECT_EQ(Names(dbf), (QStringList{"a", "new", "b", "c"}));
}

TEST_F(Dbf, PackKeepsTheLiveRecordsInOrderAndCutsTheFile)
{
    TDBF dbf;
    CreateSample(dbf);
    AppendNames(dbf, {"a", "b", "c", "d", "e"});
    for (int n : {1, 3, 4}) {
        dbf.GoToRecord(n);
        // Deleting only sets the mark. The record keeps its number and still counts, which is why
        // the numbers 3 and 4 stay valid after record 1 is marked.
        dbf.SetDeleted(true);
    }
    EXPECT_EQ(Names(dbf), (QStringList{"a*", "b", "c*", "d*", "e"}));
    dbf.PackTable();
    // Records 2 and 5 are the live ones and move to places 1 and 2. The cursor returns to the
    // first record, and the file shrinks from 379 bytes to 268.
    EXPECT_EQ(dbf.RecordCount(), 2);
    EXPECT_EQ(dbf.RecNo(), 1);
    EXPECT_EQ(Names(dbf), (QStringList{"b", "e"}));
    dbf.Close();
    EXPECT_EQ(ReadAll(Path()).size(), 32 + 5 * 32 + 1 + 2 * 37 + 1);
    // Nothing is left beside the table.
    EXPECT_EQ(QDir(m_oDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.dbf"});

    dbf.Open();
    for (int n : {1, 2}) {
        dbf.GoToRecord(n);
        dbf.SetDeleted(true);
    }
    dbf.PackTable();
    EXPECT_TRUE(dbf.IsEmpty());
    // When no live record is left there is no position to stand on, so RecNo is 0 and the file is
    // only header and end byte, 194 bytes.
    EXPECT_EQ(dbf.RecNo(), 0);
    dbf.Close();
    EXPECT_EQ(ReadAll(Path()).size(), 32 + 5 * 32 + 1 + 1);
}

TEST_F(Dbf, EmptyTableLeavesOnlyTheHeader)
{
    TDBF dbf;
    CreateSample(dbf);
    AppendNames(dbf, {"a", "b"});
    dbf.EmptyTable();
    // The table stays open after being emptied; the caller can append to it at once.
    EXPECT_TRUE(dbf.Active());
    EXPECT_TRUE(dbf.IsEmpty());
    dbf.Close();
    const QByteArray a = ReadAll(Path());
    EXPECT_EQ(a.size(), 32 + 5 * 32 + 2);
    EXPECT_EQ(a.right(2), QByteArray("\x0D\x1A"));
}

TEST_F(Dbf, AnExclusiveTableShutsOutOtherOpeners)
{
    TDBF first;
    CreateSample(first);
    // The table is created in shared mode first; the exclusive setting is changed only while it is
    // closed, both here and when it is taken back.
    first.Close();
    first.SetExclusive(true);
    first.Open();
    TDBF second;
    second.SetTableName(Path());
    EXPECT_EQ(EdMessage([&] { second.Open(); }),
              QStringLiteral("Файл t.dbf невозможно открыть в монопольном\rрежиме, т.к. он уже используется другой "
                             "программой"));
    // The refused Open must leave the second object closed, since the same object is opened again
    // below.
    EXPECT_FALSE(second.Active());
    first.Close();
    first.SetExclusive(false);
    first.Open();
    EXPECT_EQ(EdMessage([&] { second.Open(); }), QString()); // two shared openers
}

TEST_F(Dbf, OemTextIsTranslatedWhenTheHeaderSaysSo)
{
    // The code pages are global to the program, so the test sets them back at its end; otherwise
    // later tests would translate with these.
    SetCodePages(1251, 866);
    TDBF dbf;
    CreateSample(dbf);
    dbf.Append();
    dbf.Post();
    dbf.Close();
    // "Іван" in code page 866 at the NAME field, and the header's mark for OEM.
    QByteArray a = ReadAll(Path());
    // Holds the offset of the first record, 193. Adding the deletion mark and the 12 bytes of ID
    // gives 206, where NAME starts. Three blanks are replaced by three bytes there, so the file
    // keeps its length.
    const int nRecord = 32 + 5 * 32 + 1;
    const QByteArray aOem = StrToOem(QStringLiteral("Жук"));
    a.replace(nRecord + 1 + 12, aOem.size(), aOem);
    // Byte 29 of the header tells the code page of the texts. Without this mark the same bytes
    // would be read as ANSI.
    a[29] = char(TDBF::LanguageOem);
    WriteAll(Path(), a);
    dbf.Open();
    EXPECT_EQ(dbf.CodePage(), TCodePage::OEM);
    EXPECT_EQ(dbf.GetFieldData(2), QStringLiteral("Жук"));

    QString s;
    // The Ukrainian I has no place in code page 866: it becomes the Latin letter.
    TDBF::Translate(QStringLiteral("Іра"), s, true);
    // After translation the string carries OEM bytes as if they were ANSI characters, so StrToAnsi
    // gives back the raw bytes for the comparison. The way back cannot restore the Cyrillic
    // letter.
    EXPECT_EQ(StrToAnsi(s), StrToOem(QStringLiteral("Iра")));
    QString back;
    TDBF::Translate(s, back, false);
    EXPECT_EQ(back, QStringLiteral("Iра"));
    // The target still holds the text from above, so this also shows that an empty source clears
    // it.
    TDBF::Translate(QString(), s, true);
    EXPECT_TRUE(s.isEmpty());
    SetCodePages(0, 0);
}

// Headers whose sizes do not fit the file or the record: each is refused and the file stays as it was.
TEST_F(Dbf, FilesWhoseSizesDoNotFitAreRefusedUnchanged)
{
    {
        // The inner block destroys the table object before its file is read and overwritten.
        TDBF dbf;
        CreateSample(dbf);
        AppendNames(dbf, {"a", "b"});
    }
    const QByteArray aGood = ReadAll(Path());
    struct TCase
    {
        const char* name;
        std::function<void(QByteArray&)> mutate;
    };
    const auto SetU16 = [](QByteArray& a, int i, uint16_t v) { qToLittleEndian<uint16_t>(v, a.data() + i); };
    // The good file has 268 bytes with two records of 37. A record size of 20 cannot hold 36 bytes
    // of fields, and three records would need 193 + 111 + 1 bytes. Offset 32 + 32 + 16 is the
    // length byte of NAME, raised from 10 to 200. A header size of 40 is below the 65 that one
    // field needs.
    const TCase aCases[] = {
        {"record size smaller than the fields", [&](QByteArray& a) { SetU16(a, 10, 20); }},
        {"record size zero", [&](QByteArray& a) { SetU16(a, 10, 0); }},
        {"field longer than the record", [&](QByteArray& a) { a[32 + 32 + 16] = char(200); }},
        {"more records than the file holds", [&](QByteArray& a) { qToLittleEndian<int32_t>(3, a.data() + 4); }},
        {"negative record count", [&](QByteArray& a) { qToLittleEndian<int32_t>(-1, a.data() + 4); }},
        {"descriptors past the end of the file", [&](QByteArray& a) { SetU16(a, 8, 0xFFF0); }},
        {"header size too small for one field", [&](QByteArray& a) { SetU16(a, 8, 40); }},
        {"cut inside the header", [&](QByteArray& a) { a.truncate(20); }},
        {"cut inside the descriptors", [&](QByteArray& a) { a.truncate(100); }},
    };
    for (const TCase& tc : aCases) {
        // Every case starts from a fresh copy, so one damage does not carry over into the next.
        QByteArray a = aGood;
        tc.mutate(a);
        WriteAll(Path(), a);
        TDBF dbf;
        dbf.SetTableName(Path());
        EXPECT_EQ(EdMessage([&] { dbf.Open(); }), QStringLiteral("ReadHeader: Ошибка чтения заголовка файла"))
            << tc.name;
        EXPECT_FALSE(dbf.Active()) << tc.name;
        // Compared with the damaged bytes, not the good ones: a refused Open must not repair the
        // header or add an end byte.
        EXPECT_EQ(ReadAll(Path()), a) << tc.name;
    }
}

} // namespace
