// Reading workbook archives: a member whose compressed data is damaged is refused with a clear error,
// its handle let go (a leak the sanitizer build reports otherwise), and the archive's other members
// stay readable.

#include "foundation/uException.h"
#include "foundation/uZipFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray Rows(int ACount)
{
    QByteArray a;
    for (int i = 0; i < ACount; ++i)
        a += "<row r=\"" + QByteArray::number(i) + "\"><c t=\"s\"><v>" + QByteArray::number(i % 7) + "</v></c></row>";
    return a;
}

TEST(ZipFile, ADamagedMemberIsRefusedAndTheOthersStayReadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sFile = dir.filePath(QStringLiteral("book.xlsx"));
    const QByteArray aSheet = Rows(2000);
    WriteZipFile(sFile, {{QStringLiteral("a.xml"), aSheet}, {QStringLiteral("b.xml"), QByteArrayLiteral("<b/>")}});
    {
        // The first member's compressed data starts after its 30-byte local header and its name.
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray a = f.readAll();
        ASSERT_GT(a.size(), 200);
        for (int i = 40; i < 120; ++i)
            a[i] = char(0xFF);
        f.seek(0);
        f.write(a);
    }
    const TZipReader zip(sFile);
    for (int nTry = 0; nTry < 3; ++nTry) {
        try {
            zip.Read(QStringLiteral("a.xml"));
            ADD_FAILURE() << "the damaged member was read";
        } catch (const EFOpenError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("damaged"))) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(zip.Read(QStringLiteral("b.xml")), QByteArrayLiteral("<b/>"));
}

// Sets the unpacked size that the archive's directory gives AEntry, as a crafted archive may.
void SetDirectorySize(const QString& AFile, const QByteArray& AEntry, quint32 ASize)
{
    QFile f(AFile);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray a = f.readAll();
    // A directory record: signature, fixed fields (the unpacked size at 24, the name's length at 28), name at 46.
    for (qsizetype i = a.indexOf("PK\x01\x02"); i >= 0; i = a.indexOf("PK\x01\x02", i + 4)) {
        const int nName = uchar(a[i + 28]) | uchar(a[i + 29]) << 8;
        if (a.mid(i + 46, nName) != AEntry)
            continue;
        for (int b = 0; b < 4; ++b)
            a[i + 24 + b] = char(ASize >> (8 * b));
        f.seek(0);
        f.write(a);
        return;
    }
    FAIL() << "no entry " << AEntry.constData();
}

// A member that would unpack past the limit is refused before a byte of it is unpacked, with the
// limit in the message; the limit holds what a real sheet of the largest list needs.
TEST(ZipFile, AMemberLargerThanATableCanBeIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sFile = dir.filePath(QStringLiteral("bomb.xlsx"));
    WriteZipFile(sFile, {{QStringLiteral("a.xml"), Rows(2000)}, {QStringLiteral("b.xml"), QByteArrayLiteral("<b/>")}});
    EXPECT_THROW(TZipReader(sFile).Read(QStringLiteral("a.xml"), 1000), EFOpenError);
    SetDirectorySize(sFile, "a.xml", 600u << 20);
    const TZipReader zip(sFile);
    try {
        zip.Read(QStringLiteral("a.xml"));
        ADD_FAILURE() << "the member was read";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("unpacks to more than 256 MB"))) << e.Message().toStdString();
    }
    EXPECT_EQ(zip.Read(QStringLiteral("b.xml")), QByteArrayLiteral("<b/>"));
}

} // namespace
