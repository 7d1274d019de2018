// A controller's key tables: the cell texts written, the title row recognised by captions, hints and
// "Comment", a table without a title row, and whole key lists that go out and come back in CSV, XLSX
// and ODS.

#include "CtrEvLogTestUtil.h"
#include "foundation/uKeyFormat.h"
#include "foundation/uTableExport.h"
#include "model/uDbTypesCtrKeyTexts.h"
#include "model/uDbTypesFacPeople.h"

namespace {

using KeyCol = TCtrKeyColumnId;

std::vector<KeyCol> AllColumns()
{
    std::vector<KeyCol> a;
    for (int n = 1; n <= int(KeyCol::ckciCreated); ++n)
        a.push_back(KeyCol(n));
    return a;
}

class CtrKeyTables : public CtrEvLogFixture
{
protected:
    QString File(const char* AName) const { return m_oDir.filePath(QString::fromLatin1(AName)); }
    void WriteFile(const char* AName, const QByteArray& AData)
    {
        QFile f(File(AName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(AData);
    }
    TDKey* Key(TCtrInfo& c, uint64_t n, TKeyType t = TKeyType::ktSimple)
    {
        return c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(n), t, 0, EncodeDateTime(2024, 3, 4, 5, 6, 7, 0))];
    }
    // Every key as one line of its number, type, flags, banks, creation date and holder.
    static QStringList Dump(TCtrInfo& c)
    {
        QStringList a;
        for (const auto& p : c.m_oCardsDump->m_oKeys) {
            const TEmployee* e = c.GetEmployee(p.get());
            const TFacKey* fk = c.GetFacKey(p.get());
            QString s =
                QStringLiteral("%1/%2 t%3 f%4").arg(p->m_rKeyNum.GetAsUInt64(), 0, 16).arg(p->m_rKeyNum.GetLength());
            s = s.arg(int(p->m_nKeyType)).arg(p->m_nKeyFlags, 0, 16);
            for (int b = 0; b < c.KeyBankCount(); ++b) {
                const TDKeyBankParams& k = p->m_aBanks[size_t(b)];
                s += QStringLiteral(" [%1 %2 %3]").arg(k.m_nCell).arg(k.m_fBlocked ? 'B' : '-').arg(k.m_nAccess);
            }
            s += QLatin1Char(' ') + KeyDateTimeToStr(p->m_dtCreateDate);
            s += QLatin1Char(' ') + (e ? e->GetFullName() + QLatin1Char('|') + e->Photo() : QStringLiteral("-"));
            s += QLatin1Char(' ') + (fk ? fk->Description() : QStringLiteral("-"));
            a << s;
        }
        return a;
    }
    // A controller with keys that use every column.
    TCtrInfo& Sample(TCtrFlags AFlags)
    {
        TCtrInfo& c = NewCtr(AFlags, 8);
        c.OpenCardsDump();
        TKeyNum n3;
        const uint8_t a3[3] = {0x77, 0x88, 0x99};
        n3.SetData(a3, 3);
        TDKey* k1 =
            c.m_oCardsDump->m_oKeys[c.AddKey(n3, TKeyType::ktSimple, dkfShort, EncodeDateTime(2024, 3, 4, 5, 6, 7, 0))];
        TDKey* k2 = Key(c, 0xAB00CD, TKeyType::ktMaster);
        TDKey* k3 = Key(c, 0x1122334455, TKeyType::ktBlocking);
        // A dual key: written as its two parts, "(lo)+(hi)".
        TKeyNum rDual, rLo(0x010203), rHi(0x040506);
        rDual.SetLoNumber(rLo);
        rDual.SetHiNumber(rHi);
        rDual.SetNumFlag(TKeyNumFlag::knfDual, true);
        c.AddKey(rDual, TKeyType::ktSimple, dkfDual, EncodeDateTime(2024, 3, 4, 5, 6, 7, 0));
        c.SetKey(k2, ckmFunctional | ckmKeyFlags, nullptr, TKeyType::ktMaster, dkfFunctional);
        c.SetKeyBankParams(k1, 0, ckmCell | ckmAccess, 5, false, 0x05);
        c.SetKeyBankParams(k2, 0, ckmCell | ckmBlocked, 1, true, 255);
        c.SetKeyBankParams(k3, 0, ckmCell, 2, false, 255);
        if (c.KeyBankCount() == 2)
            c.SetKeyBankParams(k3, 1, ckmCellOut | ckmAccessOut, 3, false, 0x40);
        c.SetKeyEmployee(k2, ckmEmployee | ckmDescription | ckmPhoto, QStringLiteral("Smith John Paul"),
                         QStringLiteral("Badge; \"7\""), QStringLiteral("p.jpg"));
        c.SetKeyEmployee(k3, ckmDescription, QString(), QStringLiteral("spare"), QString());
        return c;
    }
};

TEST_F(CtrKeyTables, TheExportWritesCaptionsAndTheCellTexts)
{
    TCtrInfo& c = Sample(Flags({TCtrFlag::ctrfTwoBanks}));
    c.ExportKeysToCsv(File("k.csv"), {KeyCol::ckciIdx, KeyCol::ckciNumber, KeyCol::ckciShort, KeyCol::ckciFunctional, KeyCol::ckciType,
                                      KeyCol::ckciCell, KeyCol::ckciBlocked, KeyCol::ckciAccess, KeyCol::ckciCellOut, KeyCol::ckciAccessOut,
                                      KeyCol::ckciLastName, KeyCol::ckciDescription});
    EXPECT_EQ(ReadAll(File("k.csv")),
              QByteArray("#;Key;S;F;Type;Cell;B;Access;Cell (out);Access (out);Last Name;Description;\r\n"
                         "1;10061943;+;-;S;5;-;1-3----;-1;Ever;;;\r\n"
                         "2;11206861;-;+;M;1;+;Ever;-1;Ever;Smith;\"Badge; \"\"7\"\"\";\r\n"
                         "3;73588229205;-;-;B;2;-;Ever;3;------7;;spare;\r\n"
                         "4;(66051)+(263430);-;-;S;-1;-;Ever;-1;Ever;;;\r\n"));

    // On one bank the out columns are empty, and the out access reads "Never".
    TCtrInfo& one = NewCtr({}, 4);
    one.OpenCardsDump();
    Key(one, 1);
    one.ExportKeysToCsv(File("one.csv"), {KeyCol::ckciCellOut, KeyCol::ckciBlockedOut, KeyCol::ckciAccessOut, KeyCol::ckciCreated});
    EXPECT_EQ(ReadAll(File("one.csv")), QByteArray("Cell (out);BO;Access (out);Created;\r\n;;Never;") +
                                            KeyDateTimeToStr(EncodeDateTime(2024, 3, 4, 5, 6, 7, 0)).toLatin1() +
                                            ";\r\n");
}

TEST_F(CtrKeyTables, AllColumnsGoOutAndComeBackInEveryFormat)
{
    for (const TCtrFlags f : {TCtrFlags(), Flags({TCtrFlag::ctrfTwoBanks})}) {
        TCtrInfo& c = Sample(f);
        const QStringList aExpected = Dump(c);
        c.ExportKeysToCsv(File("all.csv"), AllColumns());
        c.ExportKeysToExcel(File("all.xlsx"), false, AllColumns());
        c.ExportKeysToOoCalc(File("all.ods"), AllColumns());
        for (const char* sFile : {"all.csv", "all.xlsx", "all.ods"}) {
            TCtrInfo& d = NewCtr(f, 8);
            d.OpenCardsDump();
            Key(d, 0x999); // not in the table: goes with AClear
            const QString s = File(sFile);
            if (s.endsWith(QLatin1String(".csv")))
                d.ImportFromCsv(s, nullptr, {}, true);
            else if (s.endsWith(QLatin1String(".xlsx")))
                d.ImportFromExcel(s, nullptr, {}, true);
            else
                d.ImportFromOOCalc(s, nullptr, {}, true);
            EXPECT_EQ(Dump(d).join(u'\n').toStdString(), aExpected.join(u'\n').toStdString()) << sFile;
        }
    }
}

// Without a key format the key cell is the number's decimal value, read back as six bytes; the Size
// cell beside it gives a number its own length again (a reader's four-byte number, a short one), so
// a table with the key and its size gives every key back as it was.
TEST_F(CtrKeyTables, WithoutAKeyFormatEveryKeyComesBackFromItsOwnTable)
{
    TCtrInfo& c = NewCtr({}, 16);
    c.OpenCardsDump();
    ASSERT_EQ(c.m_pKeyViewFmt, nullptr);
    const auto Add = [&c](const TKeyNum& ANum) { c.AddKey(ANum, TKeyType::ktSimple, 0, 0); };
    for (int nLen = 1; nLen <= 6; ++nLen) {
        const uint8_t a[6] = {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB};
        TKeyNum n;
        n.SetData(a, nLen);
        Add(n);
    }
    TKeyNum rZero;
    const uint8_t aZero[6] = {};
    rZero.SetData(aZero, 6);
    Add(rZero);
    TKeyNum rKeyb, rLo, rHi;
    ASSERT_TRUE(rLo.TryParseKeybCodeStr(QStringLiteral("1234")));
    rHi = TKeyNum(0x0A0B0C);
    rKeyb.SetLoNumber(rLo);
    rKeyb.SetHiNumber(rHi);
    rKeyb.SetNumFlag(TKeyNumFlag::knfDual, true);
    rKeyb.SetNumFlag(TKeyNumFlag::knfKeybCode1, true);
    Add(rKeyb);
    const auto Numbers = [](TCtrInfo& ACtr) {
        QStringList a;
        for (const auto& p : ACtr.m_oCardsDump->m_oKeys)
            a << QStringLiteral("%1/%2/%3")
                     .arg(p->m_rKeyNum.ToHexHL())
                     .arg(p->m_rKeyNum.GetLength())
                     .arg(p->m_rKeyNum.nNumFlags);
        return a.join(u' ').toStdString();
    };
    for (const std::vector<KeyCol>& aCols : {std::vector<KeyCol>{KeyCol::ckciNumber, KeyCol::ckciNumSize}, AllColumns()}) {
        SCOPED_TRACE(aCols.size());
        c.ExportKeysToCsv(File("rt.csv"), aCols);
        TCtrInfo& d = NewCtr({}, 16);
        d.OpenCardsDump();
        d.ImportFromCsv(File("rt.csv"), nullptr, {}, true);
        EXPECT_EQ(Numbers(d), Numbers(c)) << ReadAll(File("rt.csv")).toStdString();
    }
}

TEST_F(CtrKeyTables, TheTitleRowIsFoundByCaptionHintOrCommentElseRowsAreData)
{
    TCtrInfo& c = NewCtr(Flags({TCtrFlag::ctrfTwoBanks}), 8);
    c.OpenCardsDump();
    WriteFile("t.csv", "Key;Comment;Key number size;Blocked (out);Access;Type\r\n"
                       "'1234;first;9;+;12;b\r\n"
                       "x;ignored;;;;\r\n"
                       "5678;second;;-;-------;m\r\n"
                       "9999;third;;;ever;\r\n"
                       "1111;;;;Never;\r\n");
    c.ImportFromCsv(File("t.csv"), nullptr, {}, false);
    ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 4);
    TDKey* k1 = c.GetKeyByNum(TKeyNum(1234), true, 0);
    ASSERT_NE(k1, nullptr);
    EXPECT_EQ(c.GetFacKey(k1)->Description(), QStringLiteral("first"));
    EXPECT_TRUE(k1->m_aBanks[1].m_fBlocked);
    EXPECT_EQ(k1->m_aBanks[0].m_nAccess, 3);
    EXPECT_EQ(k1->m_nKeyType, TKeyType::ktBlocking);
    TDKey* k2 = c.GetKeyByNum(TKeyNum(5678), true, 0);
    EXPECT_TRUE(k2->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(k2->m_aBanks[0].m_nAccess, 255);
    EXPECT_FALSE(k2->m_aBanks[1].m_fBlocked); // "-" reads as not set
    EXPECT_EQ(k2->m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(c.GetKeyByNum(TKeyNum(9999), true, 0)->m_aBanks[0].m_nAccess, 255);
    EXPECT_TRUE(c.GetKeyByNum(TKeyNum(1111), true, 0)->m_aBanks[0].m_fBlocked);

    // Without a known caption the first row is data in the default column order: "#" first, then the key.
    TCtrInfo& d = NewCtr({}, 8);
    d.OpenCardsDump();
    WriteFile("n.csv", "key;2222;;;;;M\r\n7;3333\r\n");
    d.ImportFromCsv(File("n.csv"), nullptr, {}, false);
    ASSERT_EQ(d.m_oCardsDump->m_oKeys.Count(), 2);
    EXPECT_EQ(d.m_oCardsDump->m_oKeys[0]->m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(d.m_oCardsDump->m_oKeys[1]->m_rKeyNum.GetAsUInt64(), 3333u);
    // A table of only its title row imports nothing and, even with the clear option, deletes nothing:
    // it is refused as a bad file.
    WriteFile("h.csv", "Key;Access\r\n");
    EXPECT_THROW(d.ImportFromCsv(File("h.csv"), nullptr, {}, true), Exception);
    EXPECT_EQ(d.m_oCardsDump->m_oKeys.Count(), 2);
}

TEST_F(CtrKeyTables, AShorterNumberKeepsTheLongerOneUnlessTheRowSaysShort)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    TDKey* k = Key(c, 0xAA123456);
    TDKey* j = Key(c, 0xBB654321);
    // Three-byte numbers, read in a key format that has a pattern for them.
    TKeyFormatList formats;
    formats.LoadDefaultFormats();
    int i = 0;
    ASSERT_TRUE(formats.SearchName(QStringLiteral("Dallas"), i));
    WriteFile("s.csv", "Key;S\r\n12 34 56;\r\n65 43 21;+\r\n");
    c.ImportFromCsv(File("s.csv"), formats[i], {}, false);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 2);
    EXPECT_EQ(k->m_rKeyNum.GetAsUInt64(), 0xAA123456u);
    EXPECT_EQ(k->m_rKeyNum.GetLength(), 6);
    EXPECT_EQ(j->m_rKeyNum.GetLength(), 3);
    EXPECT_EQ(j->m_rKeyNum.GetAsUInt64(), 0x654321u);
}

TEST_F(CtrKeyTables, ACallbackStopEndsTheImportWithoutDeletingAndTheExportAborts)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    Key(c, 1);
    WriteFile("p.csv", "Key\r\n10\r\n20\r\n30\r\n");
    int nCalls = 0;
    c.ImportFromCsv(
        File("p.csv"), nullptr, [&](const TCtrInfo*, int64_t, int64_t) { return ++nCalls < 2; }, true);
    EXPECT_EQ(nCalls, 2);
    QStringList a;
    for (const auto& p : c.m_oCardsDump->m_oKeys)
        a << QString::number(p->m_rKeyNum.GetAsUInt64());
    EXPECT_EQ(a, (QStringList{"1", "10", "20"}));
    for (const auto& p : c.m_oCardsDump->m_oKeys)
        EXPECT_EQ(p->m_nFlags & dkmDelete, 0u);

    const QString sOut = File("aborted.csv");
    c.ExportKeysToCsv(sOut, {KeyCol::ckciNumber}, [](const TCtrInfo*, int64_t, int64_t) { return false; });
    EXPECT_FALSE(QFile::exists(sOut));
}

// A table that gives no key (empty, of unknown columns, of rows whose numbers do not read, cut off after
// its title) is refused as a bad file with the clear option or without: the keys stay as they were.
TEST_F(CtrKeyTables, ATableWithoutAKeyRowChangesNothingEvenWithTheClearOption)
{
    TCtrInfo& c = NewCtr({}, 8);
    c.OpenCardsDump();
    Key(c, 0x11);
    Key(c, 0x22);
    const QStringList aBefore = Dump(c);
    for (const char* sText :
         {"", "Colour;Size\r\nred;big\r\n", "Key;Access\r\nzz;12\r\n", "Key;Comment\r\n;only\r\n", "Key;Acc"}) {
        for (const bool fClear : {false, true}) {
            SCOPED_TRACE(std::string(sText) + (fClear ? " with clearing" : ""));
            WriteFile("bad.csv", sText);
            try {
                c.ImportFromCsv(File("bad.csv"), nullptr, {}, fClear);
                ADD_FAILURE() << "imported";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Bad file format."));
            }
            EXPECT_EQ(Dump(c), aBefore);
        }
    }
    // One good row beside an unreadable one: with the clear option it is the only key left.
    WriteFile("one.csv", "Key;Access\r\nzz;12\r\n33;\r\n");
    c.ImportFromCsv(File("one.csv"), nullptr, {}, true);
    ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 1);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys[0]->m_rKeyNum.GetAsUInt64(), 33u);
}

} // namespace
