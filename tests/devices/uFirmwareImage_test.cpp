// Firmware images checked before any byte goes to a device: the trailers' lengths must lie inside the
// image and the image must fit what the transfer can address; a file is read whole or not at all.

#include "devices/uFirmwareImage.h"
#include "foundation/uException.h"
#include "support/LittleEndian.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fills the image with one byte value and writes two little-endian lengths into the last 8 bytes,
// the final section's first and the blocks' after it. ASize has to be at least 8.
QByteArray CvtImage(qsizetype ASize, uint32_t AFinal, uint32_t ABlocks)
{
    QByteArray a(ASize, '\x5A');
    PutLE32(a, ASize - 8, AFinal);
    PutLE32(a, ASize - 4, ABlocks);
    return a;
}

// A controller image has a single length, in its last 4 bytes, so ASize must be at least 4.
QByteArray CtrImage(qsizetype ASize, uint32_t APayload)
{
    QByteArray a(ASize, '\x33');
    PutLE32(a, ASize - 4, APayload);
    return a;
}

} // namespace

TEST(FirmwareImage, ConverterImages)
{
    // In 300 bytes the two lengths leave 292 for content, so 293 is one too many, while 256 in 264
    // bytes fits exactly. A final section of 0 is accepted, blocks of 0 are not. The truncated
    // copy keeps its end, so its lengths still read 16 and 256 with only 192 bytes before them.
    struct
    {
        const char* sCase;
        QByteArray aImage;
        bool fValid;
    } aCases[] = {
        {"blocks and final section inside", CvtImage(300, 16, 256), true},
        {"blocks fill everything before the lengths", CvtImage(264, 0, 256), true},
        {"blocks reach past the start", CvtImage(300, 16, 293), false},
        {"final section reaches past the start", CvtImage(300, 293, 16), false},
        {"no blocks", CvtImage(300, 16, 0), false},
        {"shorter than its lengths", QByteArray(7, '\0'), false},
        {"empty", QByteArray(), false},
        {"a truncated copy of a good image", CvtImage(300, 16, 256).right(200), false},
        {"largest a network converter can ask for", CvtImage(kMaxCvtFirmwareSize, 16, 1024), true},
        {"one byte more", CvtImage(kMaxCvtFirmwareSize + 1, 16, 1024), false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(IsValidCvtFirmwareImage(c.aImage), c.fValid) << c.sCase;
}

TEST(FirmwareImage, ControllerImages)
{
    // The payload length counts its own 4 bytes: 600 is right for a file of 600, and 3 can't be.
    // In the last case the payload does lie inside the file, so only the 24-bit limit refuses it.
    struct
    {
        const char* sCase;
        QByteArray aImage;
        bool fValid;
    } aCases[] = {
        {"payload inside", CtrImage(637, 600), true},
        {"payload is the whole file", CtrImage(600, 600), true},
        {"payload longer than the file", CtrImage(599, 600), false},
        {"payload shorter than its own length", CtrImage(600, 3), false},
        {"no room for the length", QByteArray(3, '\0'), false},
        {"payload past 24-bit positions", CtrImage((1 << 24) + 8, (1u << 24) + 4), false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(IsValidCtrFirmwareImage(c.aImage), c.fValid) << c.sCase;
}

TEST(FirmwareImage, FileIsReadWholeOrRaises)
{
    QTemporaryDir oDir;
    const QString sPath = oDir.filePath(QStringLiteral("fw.rom"));
    QFile f(sPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray aImage = CvtImage(300, 16, 256);
    f.write(aImage);
    // Closing flushes the buffered bytes; reading before that could find a shorter file.
    f.close();
    EXPECT_EQ(ReadFirmwareFile(sPath), aImage);
    EXPECT_THROW(ReadFirmwareFile(oDir.filePath(QStringLiteral("missing.rom"))), EFOpenError);
    // A folder opens but cannot be read.
    EXPECT_THROW(ReadFirmwareFile(oDir.path()), EFOpenError);
}
