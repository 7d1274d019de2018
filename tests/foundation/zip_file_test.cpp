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

} // namespace
