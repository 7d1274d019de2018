// Keys taken into a controller from other products' files: Vizit report texts and binary key files,
// BaseQ7T key bases in their four layouts (built here byte by byte), and Hesperan tables. Files that
// are not what they claim to be raise and change no key.

#include "CtrEvLogTestUtil.h"
#include "model/DBF.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QtEndian>

namespace {

// The default facility 0 fits the Vizit slots, which carry just a series and a number. The
// Hesperan test passes a facility as the third argument.
TKeyNum EmMarine(uint8_t ASeries, uint16_t ANumber, uint32_t AFacility = 0)
{
    TKeyNum n;
    n.SetAsEmMarine(ASeries, ANumber, AFacility);
    return n;
}

// The bytes go in storage order, least significant first, and their count becomes the length:
// Bytes({0x56, 0x34, 0x12}) is the three-byte number 0x123456.
TKeyNum Bytes(std::initializer_list<uint8_t> ABytes)
{
    std::vector<uint8_t> a(ABytes);
    TKeyNum n;
    n.SetData(a.data(), int(a.size()));
    return n;
}

// A dBase header of the N layouts or the fixed one, and records appended to it.
struct TDbfImage
{
    QByteArray aData;
    // Fields needs this to place the terminator byte. Fixed leaves it at 0 and works with its own
    // constants.
    int nHeaderSize = 0;

    // Fields of the N and own layouts: (name, length).
    static TDbfImage Fields(std::initializer_list<std::pair<const char*, int>> AFields, int32_t ARecordCount)
    {
        TDbfImage img;
        // The count starts at 1 for the deletion mark that stands before the fields of a dBase
        // record. The N table below has fields of 4, 4, 10, 12, 2 and 8 bytes, so its records take
        // 41 bytes.
        int nRecord = 1;
        for (const auto& f : AFields)
            nRecord += f.second;
        // A 32-byte file header, 32 bytes for each field and one terminator byte: six fields give
        // 32 + 192 + 1 = 225.
        img.nHeaderSize = 32 + 32 * int(AFields.size()) + 1;
        img.aData = QByteArray(img.nHeaderSize, '\0');
        img.aData[0] = 3;
        // The count is written as given and never compared with the records appended later, so a
        // test can announce more records than the image holds.
        qToLittleEndian<int32_t>(ARecordCount, img.aData.data() + 4);
        qToLittleEndian<uint16_t>(uint16_t(img.nHeaderSize), img.aData.data() + 8);
        qToLittleEndian<uint16_t>(uint16_t(nRecord), img.aData.data() + 10);
        int i = 0;
        for (const auto& f : AFields) {
            // Descriptor i starts at 32 + 32 * i. The name has 11 bytes up to the type at offset
            // 11, so it may be at most 10 characters long if its closing zero is to stay. The
            // length at offset 16 is a single byte.
            char* d = img.aData.data() + 32 + 32 * i++;
            std::memcpy(d, f.first, std::strlen(f.first));
            d[11] = 'C';
            d[16] = char(f.second);
        }
        img.aData[img.nHeaderSize - 1] = 0x0D;
        return img;
    }
    // A record of the N layouts: each value padded to its field's length.
    void Record(std::initializer_list<std::pair<const char*, int>> AValues)
    {
        // The leading space marks the record as not deleted. The values must come in the order and
        // with the lengths given to Fields, or the later columns shift; a value that is too long
        // is cut, because leftJustified is called with truncation on.
        aData.append(' ');
        for (const auto& v : AValues)
            aData.append(QByteArray(v.first).leftJustified(v.second, ' ', true));
    }
    // The fixed layout: a 226-byte header and 64-byte records from offset 225.
    static TDbfImage Fixed(int32_t ARecordCount)
    {
        TDbfImage img;
        img.aData = QByteArray(225, '\0');
        img.aData[0] = 3;
        qToLittleEndian<int32_t>(ARecordCount, img.aData.data() + 4);
        // The declared size is 226 although the records begin at 225, while a six-field image from
        // Fields declares 225. Keep the two numbers apart when changing either builder.
        qToLittleEndian<uint16_t>(226, img.aData.data() + 8);
        return img;
    }
    // Bytes 2 to 3 hold the attribute, 4 to 7 the key data, 8 to 31 the key text and 32 to 63 the
    // comment; the rest stays zero. Nothing checks the text lengths here, so a key text over 24
    // characters would run into the comment and a comment over 32 past the record.
    void FixedRecord(uint16_t AAttr, uint32_t AData, const char* AKeyText, const char* AComment)
    {
        QByteArray r(64, '\0');
        qToLittleEndian<uint16_t>(AAttr, r.data() + 2);
        qToLittleEndian<uint32_t>(AData, r.data() + 4);
        std::memcpy(r.data() + 8, AKeyText, std::strlen(AKeyText));
        std::memcpy(r.data() + 32, AComment, std::strlen(AComment));
        aData.append(r);
    }
};

class CtrKeyImports : public CtrEvLogFixture
{
protected:
    QString File(const char* AName) const { return m_oDir.filePath(QString::fromLatin1(AName)); }
    // The check is EXPECT_TRUE because ASSERT_TRUE needs a function that returns void. The file is
    // closed when f goes out of scope, so the caller gets the path of a completely written file.
    QString WriteFile(const char* AName, const QByteArray& AData)
    {
        QFile f(File(AName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AData);
        return File(AName);
    }
    // The key memory is opened here because Key and Numbers both reach through m_oCardsDump.
    TCtrInfo& Ctr(TCtrFlags AFlags = {})
    {
        TCtrInfo& c = NewCtr(AFlags, 8);
        c.OpenCardsDump();
        return c;
    }
    // AddKey returns the index of the key in the list. The list owns the key, so the pointer must
    // not be used after an import that clears old keys.
    TDKey* Key(TCtrInfo& c, const TKeyNum& n) { return c.m_oCardsDump->m_oKeys[c.AddKey(n, TKeyType::ktSimple, 0, 0)]; }
    static std::vector<TKeyNum> Numbers(const TCtrInfo& c)
    {
        std::vector<TKeyNum> a;
        for (const auto& p : c.m_oCardsDump->m_oKeys)
            a.push_back(p->m_rKeyNum);
        return a;
    }
    // Returns the message of the Exception raised by AWork, or an empty string if nothing was
    // raised, so comparing with a message also fails when the import wrongly succeeds. Exceptions
    // of other types pass through to the test.
    template <class F> static QString ErrorOf(F&& AWork)
    {
        try {
            AWork();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
};

TEST_F(CtrKeyImports, AVizitReportLineGivesItsNonEmptySlots)
{
    TCtrInfo& c = Ctr();
    // The number is copied, not referenced, because the clearing import below deletes this key and
    // the number is still needed to look it up.
    const TKeyNum rOld = Key(c, TKeyNum(0x999))->m_rKeyNum;
    // Two keys are expected from these rows. FF FF FF is an empty slot, the row with "not hex"
    // gives nothing, not even its readable last slot, and the last row does not start with a
    // number.
    const QString s = WriteFile("rep.txt", "12\tFlat 12\t1F 0A 3C\tFF FF FF\t20 01 02\r\n"
                                           "13\tFlat 13\tnot hex\t21 00 01\r\n"
                                           "name\tx\t22 00 01\r\n");
    c.ImportFromVizRep({s}, {}, false);
    const std::vector<TKeyNum> a = Numbers(c);
    ASSERT_EQ(a.size(), 3u);
    // The first byte is the series and the next two are the number, high byte first: 1F 0A 3C is
    // series 31 and number 0x0A3C = 2620.
    EXPECT_EQ(a[1], EmMarine(31, 2620));
    EXPECT_EQ(a[2], EmMarine(32, 258));
    EXPECT_EQ(c.m_oCardsDump->m_oKeys[1]->m_nKeyFlags, dkfShort); // not a Wiegand controller

    // With the clear option the keys the files do not name go; a UTF-16 file reads as its mark says.
    QByteArray aUtf16("\xFF\xFE", 2);
    const QString sText = QStringLiteral("5\tx\t20 01 02\r\n");
    // utf16() gives two-byte units in the machine's byte order, hence size() * 2. The FF FE mark
    // announces little-endian text, so the image is right on a little-endian machine.
    aUtf16.append(reinterpret_cast<const char*>(sText.utf16()), sText.size() * 2);
    c.ImportFromVizRep({WriteFile("rep16.txt", aUtf16)}, {}, true);
    EXPECT_EQ(Numbers(c), std::vector<TKeyNum>{EmMarine(32, 258)});
    EXPECT_EQ(c.GetKeyByNum(rOld, true, 0), nullptr);
}

TEST_F(CtrKeyImports, AFileThatIsNoVizitReportChangesNothing)
{
    TCtrInfo& c = Ctr();
    Key(c, TKeyNum(0x999));
    const QString sGood = WriteFile("good.txt", "1\tx\t20 01 02\r\n");
    const QString sBad = WriteFile("bad.txt", "Key;Access\r\n0001;Ever\r\n");
    // The good file comes first on purpose: its key must not stay in the list when the second file
    // is refused, and the clear option must not have removed the old key.
    EXPECT_EQ(ErrorOf([&] { c.ImportFromVizRep({sGood, sBad}, {}, true); }), QStringLiteral("Bad file format."));
    EXPECT_EQ(Numbers(c), std::vector<TKeyNum>{TKeyNum(0x999)});
    EXPECT_THROW(c.ImportFromVizRep({sGood, File("missing.txt")}, {}, true), EFOpenError);
    EXPECT_EQ(Numbers(c), std::vector<TKeyNum>{TKeyNum(0x999)});
    // An import that fails must not leave the deletion mark on a key it has kept.
    for (const auto& p : c.m_oCardsDump->m_oKeys)
        EXPECT_EQ(p->m_nFlags & dkmDelete, 0u);
}

TEST_F(CtrKeyImports, AVizitBinaryFileHoldsTwoBlocksOfThreeByteRecords)
{
    // Record i holds the bytes i, i >> 8 and 0x40: all different, none empty.
    const auto Image = [](int ASize) {
        QByteArray a(ASize, '\0');
        for (int off = 8, i = 0; off + 3 <= ASize; off += 3, ++i) {
            // The first block holds 682 records from offset 8 and ends at 8 + 3 * 682 = 2054. The
            // second block starts at 2056, so two bytes between them belong to no record.
            if (off == 8 + 3 * 682)
                off = 2056;
            // The loop condition was tested before the jump to 2056. With a size of 2057 it would
            // pass at 2054, yet a record at 2056 would run past the end.
            if (off + 3 > ASize)
                break;
            a[off] = char(i);
            a[off + 1] = char(i >> 8);
            a[off + 2] = 0x40;
        }
        return a;
    };
    struct TCase
    {
        int nSize;
        size_t nKeys;
    };
    // 1000 bytes hold (1000 - 8) / 3 = 330 whole records and 2 spare bytes. 2056 bytes end where
    // the second block would start, so 682 remain; 2060 bytes add one record at 2056. A file of 8
    // bytes has no record and is accepted without an error.
    for (const TCase& tc : {TCase{1000, 330}, TCase{2060, 683}, TCase{8, 0}, TCase{2056, 682}}) {
        TCtrInfo& c = Ctr(Flags({TCtrFlag::ctrfWiegand}));
        c.ImportFromVizBin({WriteFile("keys.bin", Image(tc.nSize))}, {}, false);
        EXPECT_EQ(Numbers(c).size(), tc.nKeys) << tc.nSize;
        if (tc.nKeys > 0) {
            EXPECT_EQ(Numbers(c)[1], Bytes({1, 0, 0x40})) << tc.nSize;
            EXPECT_EQ(c.m_oCardsDump->m_oKeys[0]->m_nKeyFlags, 0) << tc.nSize; // Wiegand: no short flag
        }
    }
    // Empty records are passed over; a stop ends the file being read.
    QByteArray a(8 + 9, '\xFF');
    // Record 1 becomes 01 FF FF while records 0 and 2 stay FF FF FF, which shows that a record is
    // empty only when its three bytes are all FF.
    a[8 + 3] = 1;
    TCtrInfo& c = Ctr();
    int nCalls = 0;
    // The first call already returns false, yet the key of record 1 is expected in the list: it is
    // taken before the callback is asked.
    c.ImportFromVizBin(
        {WriteFile("e.bin", a)}, [&](const TCtrInfo*, int64_t, int64_t) { return ++nCalls < 1; }, false);
    EXPECT_EQ(Numbers(c), std::vector<TKeyNum>{Bytes({1, 0xFF, 0xFF})});
    EXPECT_EQ(nCalls, 1);
}

TEST_F(CtrKeyImports, TheFourKeyBaseLayoutsGiveTheirNumbers)
{
    // Layout 1: an empty key text takes the key data as a 3-byte number.
    TDbfImage fixed = TDbfImage::Fixed(2);
    // With no key text the data 0xABCDEF is stored low byte first as EF CD AB and flagged short.
    // The next record has a text, so its three pairs are filled up with zeros to six bytes.
    // Attribute 2 gives a master key and 3 a blocking key.
    fixed.FixedRecord(2, 0xABCDEF, "", "comment");
    fixed.FixedRecord(3, 0, "563412", "");
    TCtrInfo& c1 = Ctr();
    c1.ImportFromBaseQ7tDb(WriteFile("fixed.dbf", fixed.aData), false, false, {}, false);
    ASSERT_EQ(Numbers(c1).size(), 2u);
    EXPECT_EQ(Numbers(c1)[0], Bytes({0xEF, 0xCD, 0xAB}));
    EXPECT_EQ(c1.m_oCardsDump->m_oKeys[0]->m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(c1.m_oCardsDump->m_oKeys[0]->m_nKeyFlags, dkfShort);
    EXPECT_EQ(Numbers(c1)[1], Bytes({0x56, 0x34, 0x12, 0, 0, 0}));
    EXPECT_EQ(c1.m_oCardsDump->m_oKeys[1]->m_nKeyType, TKeyType::ktBlocking);

    // Layouts 2 and 3: the key text pair by pair, least significant first; "-1" marks a header record.
    const auto NTable = [](bool AHeaderRecord) {
        // The announced count includes the header record, so both variants must give the same two
        // keys.
        TDbfImage img = TDbfImage::Fields({{"N", 4}, {"ATTR", 4}, {"NUM", 10}, {"KEY", 12}, {"X", 2}, {"COMMENT", 8}},
                                          AHeaderRecord ? 3 : 2);
        if (AHeaderRecord)
            img.Record({{"  -1", 4}, {"", 4}, {"", 10}, {"FFFFFF", 12}, {"", 2}, {"", 8}});
        // Reading the key text stops at the first pair that is not hexadecimal: AB, 12 and CD are
        // taken, "zz" ends it and 99 is not reached. The next record has an empty KEY, so its
        // number comes from the decimal NUM.
        img.Record({{"1", 4}, {"  2", 4}, {"", 10}, {"AB12CDzz99", 12}, {"", 2}, {"x", 8}});
        img.Record({{"2", 4}, {"1", 4}, {" 1193046", 10}, {"", 12}, {"", 2}, {"", 8}});
        return img.aData;
    };
    for (bool fHeader : {false, true}) {
        TCtrInfo& c = Ctr(Flags({TCtrFlag::ctrfWiegand}));
        c.ImportFromBaseQ7tDb(WriteFile("n.dbf", NTable(fHeader)), false, false, {}, false);
        const std::vector<TKeyNum> a = Numbers(c);
        ASSERT_EQ(a.size(), 2u) << fHeader;
        EXPECT_EQ(a[0], Bytes({0xAB, 0x12, 0xCD, 0, 0, 0})) << fHeader;
        EXPECT_EQ(c.m_oCardsDump->m_oKeys[0]->m_nKeyType, TKeyType::ktMaster);
        EXPECT_EQ(a[1], Bytes({0x56, 0x34, 0x12})) << fHeader; // 1193046 = 0x123456
        EXPECT_EQ(c.m_oCardsDump->m_oKeys[1]->m_nKeyFlags, 0) << fHeader;
    }

    // Layout 4, as the program writes it: the first record is the facility's, KEYNUM is hexadecimal.
    TDBF dbf;
    dbf.SetTableName(File("own.dbf"));
    for (const auto& [name, size] : std::vector<std::pair<const char*, int>>{
             {"ID", 12}, {"ATTR", 4}, {"TYPE", 4}, {"SHORTNUM", 1}, {"KEYNUM", 16}, {"COMMENT", 100}, {"CREATE", 16}})
        dbf.AddFieldDefs(QLatin1String(name),
                         std::string_view(name) == "KEYNUM" || std::string_view(name) == "COMMENT" ||
                                 std::string_view(name) == "CREATE"
                             ? TFLDType::bfString
                             : TFLDType::bfNumber,
                         size, 0);
    dbf.CreateTable();
    const auto Row = [&](const char* AKey, const char* AShort, const char* AAttr) {
        dbf.Append();
        // Field numbers count from 1 in the order defined above: 5 is KEYNUM, 4 is SHORTNUM and 2
        // is ATTR.
        dbf.SetFieldData(5, QLatin1String(AKey));
        dbf.SetFieldData(4, QLatin1String(AShort));
        dbf.SetFieldData(2, QLatin1String(AAttr));
    };
    Row("002E", "", "");
    Row("0000001A2B3C", "1", "1");
    Row("", "0", "4");
    // The table is closed before the import opens the same file by its path.
    dbf.Close();
    TCtrInfo& c4 = Ctr();
    c4.ImportFromBaseQ7tDb(File("own.dbf"), true, true, {}, false);
    ASSERT_EQ(Numbers(c4).size(), 2u);
    EXPECT_EQ(Numbers(c4)[0], TKeyNum(0x1A2B3C));
    // The number keeps the six bytes of its twelve hexadecimal digits even though SHORTNUM sets
    // the short flag.
    EXPECT_EQ(Numbers(c4)[0].GetLength(), 6);
    EXPECT_EQ(c4.m_oCardsDump->m_oKeys[0]->m_nKeyFlags, dkfShort);
    EXPECT_EQ(Numbers(c4)[1], TKeyNum(0)); // a blank KEYNUM is the number 0
    EXPECT_EQ(c4.m_oCardsDump->m_oKeys[1]->m_nKeyType, TKeyType::ktSimple);
}

TEST_F(CtrKeyImports, KeyBasesThatDoNotFitAreRefusedAndAStopStillClears)
{
    TCtrInfo& c = Ctr();
    Key(c, TKeyNum(0x999));
    TDbfImage fixed = TDbfImage::Fixed(3); // announces three records, holds two
    fixed.FixedRecord(1, 0x10, "", "");
    fixed.FixedRecord(1, 0x20, "", "");
    QByteArray aWrongVersion = fixed.aData;
    aWrongVersion[0] = char(0x83);
    TDbfImage five = TDbfImage::Fields({{"N", 4}, {"A", 4}, {"B", 4}, {"C", 4}, {"D", 4}}, 0);
    TDbfImage other = TDbfImage::Fields({{"NAME", 4}, {"A", 4}, {"B", 4}, {"C", 4}, {"D", 4}, {"E", 4}}, 0);
    for (const QByteArray& a : {fixed.aData, aWrongVersion, five.aData, other.aData}) {
        EXPECT_EQ(ErrorOf([&] { c.ImportFromBaseQ7tDb(WriteFile("bad.dbf", a), false, false, {}, true); }),
                  QStringLiteral("Bad file format."));
        EXPECT_EQ(Numbers(c), std::vector<TKeyNum>{TKeyNum(0x999)});
    }

    // A stop after the first record still deletes the keys not read before it.
    TDbfImage two = TDbfImage::Fixed(2);
    two.FixedRecord(1, 0x10, "", "");
    two.FixedRecord(1, 0x999, "", "");
    int nCalls = 0;
    c.ImportFromBaseQ7tDb(
        WriteFile("two.dbf", two.aData), false, false,
        [&](const TCtrInfo*, int64_t ACur, int64_t ATotal) {
            EXPECT_EQ(ATotal, 2);
            // The calls come with ACur 0 and 1, and the second returns false. Record 0 is in by
            // then and record 1 is not read, so the old key 0x999 counts as not named and is
            // deleted. A stopped CSV import behaves differently and deletes nothing.
            EXPECT_EQ(ACur, nCalls);
            return ++nCalls < 2;
        },
        true);
    EXPECT_EQ(Numbers(c), std::vector<TKeyNum>{Bytes({0x10, 0, 0})});
}

TEST_F(CtrKeyImports, AHesperanTableGivesKeysWithTheirHoldersPostsAndDepartments)
{
    TCtrInfo& c = Ctr();
    const QString sTitle = QStringLiteral("Отдел;Должность;Фамилия;Имя;Отчество;Дата рождения;Комментарий;Карта\r\n");
    // The card cell is [facility in hexadecimal](series,number), so [1F](12,345) is facility 0x1F,
    // series 12, number 345. The second row's text is no card and gives no key. The third names
    // the same person with the post, department and comment left empty.
    const QString sRows = QStringLiteral("Office\\Sales;Clerk;Ivanov;Ivan;Petrovich;;note;[1F](12,345)\r\n"
                                         ";;;;;;;no card\r\n"
                                         ";;Ivanov;Ivan;Petrovich;;;[0](1,2)\r\n");
    const auto Utf8 = [](const QString& s) { return QByteArray("\xEF\xBB\xBF") + s.toUtf8(); };
    c.ImportFromCsvHesperan(WriteFile("h.csv", Utf8(sTitle + sRows)), {}, false);
    const std::vector<TKeyNum> a = Numbers(c);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0], EmMarine(12, 345, 0x1F));
    const TEmployee* e = c.GetEmployee(c.m_oCardsDump->m_oKeys[0]);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LastName(), QStringLiteral("Ivanov")); // each name part in its own field
    EXPECT_EQ(e->FirstName(), QStringLiteral("Ivan"));
    EXPECT_EQ(e->SecondName(), QStringLiteral("Petrovich"));
    // These checks run after the third row was read, so they also show that its empty cells did
    // not wipe the holder's post, department and description.
    ASSERT_NE(e->m_pPost, nullptr);
    EXPECT_EQ(e->m_pPost->m_sTitle, QStringLiteral("Clerk"));
    ASSERT_NE(e->m_pDepartment, nullptr);
    EXPECT_EQ(e->m_pDepartment->GetPath(), QStringLiteral("Office\\Sales"));
    EXPECT_EQ(e->Description(), QStringLiteral("note"));
    EXPECT_EQ(c.GetEmployee(c.m_oCardsDump->m_oKeys[1]), e); // the same holder found by name

    // Without the surname column the keys come without holders.
    TCtrInfo& d = Ctr();
    // Both controllers belong to the same facility, so a holder created by the import into d would
    // change this count. It must be taken before that import.
    const int nEmps = c.GetFacility()->m_oEmps.Count();
    // The card column comes first here and last in the table above: columns are found by their
    // captions, not by position.
    d.ImportFromCsvHesperan(WriteFile("k.csv", Utf8(QStringLiteral("Карта;Имя\r\n[2](3,4);Anna\r\n"))), {}, false);
    ASSERT_EQ(Numbers(d).size(), 1u);
    EXPECT_EQ(Numbers(d)[0], EmMarine(3, 4, 2));
    EXPECT_EQ(c.GetFacility()->m_oEmps.Count(), nEmps);
}

} // namespace
