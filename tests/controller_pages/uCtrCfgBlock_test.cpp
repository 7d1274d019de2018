// The controller page's configuration block without a screen: BIN packing and unpacking as one table,
// configuration files written over files with other sections and read back, dumps, default
// extensions, the block's state by model, length and check byte, the flags each model lists, encoding
// in place, and the check before a file's block goes to a controller.

#include "controller_pages/uCtrCfgBlock.h"
#include "controller_pages/uCtrCfgFile.h"

#include "foundation/uException.h"
#include "foundation/uIniFile.h"
#include "foundation/uSafeWrite.h"

#include <QDir>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two digits make one byte, so "10000001" gives the four bytes 10 00 00 01.
QByteArray Hex(const char* AHex)
{
    return QByteArray::fromHex(AHex);
}

// A file that cannot be opened reads as empty, the same as a file of no bytes; where the
// difference matters, check that the file exists as well.
QByteArray ReadAll(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed when f goes out of scope, so its content is complete for the code that reads
// it next. A failed ASSERT leaves only this helper; the calling test runs on.
void WriteAll(const QString& APath, const QByteArray& AData)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AData);
}

// A block of ASize bytes with the given option bytes and a correct check byte.
QByteArray Block(int ASize, uint8_t APassPt = 1, uint8_t AOpt2 = 0, uint8_t AOpt3 = 0)
{
    QByteArray a(ASize, '\0');
    // The bytes after the options get different values, so a byte moved or lost by the code under
    // test shows up. With the largest block here, 80 bytes, the last one is 79 * 3 = 237, which
    // still fits a byte.
    for (int i = 4; i < ASize; ++i)
        a[i] = char(i * 3);
    if (ASize > 3) {
        a[1] = char(APassPt);
        a[2] = char(AOpt2);
        a[3] = char(AOpt3);
    }
    // Set last, because it is computed from the bytes filled in above.
    a[0] = char(TCtrCfgParams::CalcCrc(reinterpret_cast<const uint8_t*>(a.constData()), int32_t(a.size())));
    return a;
}

// One row serves both directions: aBytes must pack to sPacked and sPacked must unpack to aBytes. A
// row with sHandWritten tests unpacking alone.
struct TBinCase
{
    const char* pszName;
    QByteArray aBytes; // the block
    QString sPacked;   // as written
    // Read only: a text that loads as aBytes (empty: the packed text itself).
    QString sHandWritten = {};
};

TEST(CtrCfgBin, PackedAndUnpacked)
{
    // Runs of zero hex digits, not of zero bytes, become letters: G is 2 zeros, H is 3, K is 6 and
    // so on up to Z for 21. In "A5ZZK3C" that is 21 + 21 + 6 = 48 digits, the 24 zero bytes. A
    // single zero stays "0", so 22 zeros are "Z0" and 43 are "ZZ0", while 45 are "ZZH".
    const TBinCase aCases[] = {
        {"the example", Hex("10000001"), "1K1"},
        {"24 zero bytes between", Hex("A5") + QByteArray(24, '\0') + Hex("3C"), "A5ZZK3C"},
        {"22 zeros", Hex("01") + QByteArray(11, '\0') + Hex("10"), "01Z010"},
        {"43 zeros", Hex("01") + QByteArray(21, '\0') + Hex("01"), "01ZZ01"},
        {"45 zeros", Hex("01") + QByteArray(22, '\0') + Hex("01"), "01ZZH1"},
        {"a run across bytes", Hex("1000"), "1H"},
        {"lone zeros stay", Hex("0A0B"), "0A0B"},
        {"empty", QByteArray(), ""},
        {"lower case", Hex("ABCDEF00"), "ABCDEFG", "abcdefG"},
        {"a broken pair ends the block", Hex("1234"), "1234", "1234x678"},
        {"the pair holding the break goes", Hex("12"), "12", "123x56"},
        {"a trailing digit is dropped", Hex("1200"), "12G", "12G5"},
        {"lower-case letters are no zeros", Hex("AB"), "AB", "ABg1"},
    };
    for (const TBinCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        if (c.sHandWritten.isEmpty()) {
            EXPECT_EQ(PackCfgBin(c.aBytes), c.sPacked);
        }
        // Compared as hex text, so a failure prints readable digits.
        EXPECT_EQ(UnpackCfgBin(c.sHandWritten.isEmpty() ? c.sPacked : c.sHandWritten).toHex(), c.aBytes.toHex());
    }
}

TEST(CtrCfgFile, SavedOverAFileWithOtherSectionsAndReadBack)
{
    QTemporaryDir dir;
    const QString sFile = dir.filePath("gate.q7n");
    // Name and Note are not the writer's own and must survive; Model is in the section it writes
    // to and must be replaced.
    WriteAll(sFile, "[Site]\nName=North gate\n[CONFIG]\nModel=Hand made\nNote=kept\n");
    const QByteArray aBlock = Block(45);
    WriteCtrCfgFile(sFile, TCtrModel::ctrmQ7tNet, 0x25, aBlock);
    const TIniFile ini(sFile);
    EXPECT_EQ(ini.ReadString("Site", "Name"), QStringLiteral("North gate"));
    EXPECT_EQ(ini.ReadString("CONFIG", "Note"), QStringLiteral("kept"));
    EXPECT_EQ(ini.ReadString("CONFIG", "Model"), QStringLiteral("Q-7T Net"));
    EXPECT_EQ(ini.ReadString("IMAGE", "BIN"), PackCfgBin(aBlock));
    EXPECT_EQ(ReadCtrCfgFile(sFile), aBlock);

    // An unknown model leaves the old Model as it stands.
    WriteAll(sFile, "[config]\nmodel=Hand made\n");
    // The section and key stand in lower case in the file, yet are found as CONFIG and Model
    // below.
    WriteCtrCfgFile(sFile, TCtrModel::ctrModelUndef, 0x77, Hex("0102"));
    EXPECT_EQ(TIniFile(sFile).ReadString("CONFIG", "Model"), QStringLiteral("Hand made"));
    EXPECT_EQ(ReadCtrCfgFile(sFile), Hex("0102"));

    // A hand-written value in lower case, and a file without BIN.
    WriteAll(sFile, "[Image]\nbin = 1k1 \n");
    EXPECT_EQ(ReadCtrCfgFile(sFile), QByteArray()) << "k is no letter of zeros";
    WriteAll(sFile, "[Image]\nbin = 1aK1b \n");
    // "1a", then K for six zero digits, then "1b" give 1a 00 00 00 1b. Hex digits may be in lower
    // case, letters for zeros may not.
    EXPECT_EQ(ReadCtrCfgFile(sFile), Hex("1a0000001b"));
    WriteAll(sFile, "[CONFIG]\nModel=Q-7T Net\n");
    EXPECT_TRUE(ReadCtrCfgFile(sFile).isEmpty());
    // A missing file gives an empty block, as one without BIN does, and throws nothing.
    EXPECT_TRUE(ReadCtrCfgFile(dir.filePath("missing.q7n")).isEmpty());
}

// New content goes to a temporary name first, so a write that cannot even start must leave the
// earlier file untouched, for configuration files and dumps alike.
TEST(CtrCfgFile, AFailedWriteKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString sCfg = dir.filePath("gate.q7w");
    const QString sDump = CtrDumpFileName(dir.path(), MakeCtrId(0x25, 0x1234, 3));
    WriteAll(sCfg, "[IMAGE]\nBIN=AB\n");
    WriteAll(sDump, "old dump");
    // A folder where the new content would be written first: the write fails, for root too.
    for (const QString& s : {sCfg, sDump})
        ASSERT_TRUE(QDir().mkpath(SafeWriteTempName(s)));
    // The failure is reported by an exception, not by a result the caller could overlook.
    EXPECT_THROW(WriteCtrCfgFile(sCfg, TCtrModel::ctrmQ7tWeb, 0x28, Block(80)), EFCreateError);
    EXPECT_THROW(WriteCtrDumpFile(sDump, QByteArray(64, 'x')), EFCreateError);
    EXPECT_EQ(ReadAll(sCfg), QByteArray("[IMAGE]\nBIN=AB\n"));
    EXPECT_EQ(ReadAll(sDump), QByteArray("old dump"));
}

TEST(CtrCfgFile, NamesAndDumps)
{
    EXPECT_EQ(WithDefaultExt("/tmp/gate", ".q7n"), QStringLiteral("/tmp/gate.q7n"));
    EXPECT_EQ(WithDefaultExt("/tmp/gate.cfg", ".q7n"), QStringLiteral("/tmp/gate.cfg"));
    // Only a dot in the file's own name counts as an extension; the one in the folder "v1.2" does
    // not.
    EXPECT_EQ(WithDefaultExt("/tmp/v1.2/gate", ".bin"), QStringLiteral("/tmp/v1.2/gate.bin"));
    // The first argument appears in hex (0x25 as "25") and the second in decimal; the third is not
    // part of the name.
    EXPECT_EQ(CtrDumpFileName("/docs", MakeCtrId(0x25, 4660, 3)), QStringLiteral("/docs/z4660.25_dump.bin"));
    QTemporaryDir dir;
    const QString sDump = dir.filePath("d.bin");
    WriteCtrDumpFile(sDump, Hex("00ff55"));
    EXPECT_EQ(ReadAll(sDump), Hex("00ff55"));
    // Writing no bytes over the three written before must empty the file, not skip the write and
    // leave the old dump behind.
    WriteCtrDumpFile(sDump, QByteArray());
    EXPECT_TRUE(QFile::exists(sDump));
    EXPECT_EQ(QFile(sDump).size(), 0) << "a bank the controller does not have";
}

struct TStatusCase
{
    const char* pszName;
    TCtrModel nModel;
    QByteArray aData;
    TCfgParamsStatus nStatus;
};

TEST(CtrCfgBlock, StatusByModelLengthAndCheckByte)
{
    QByteArray aBadCS = Block(80);
    // Flipping one bit gives a check byte that is certainly different, whatever the right one is.
    aBadCS[0] = char(aBadCS[0] ^ 1);
    // The layouts take 45 bytes for the net model, 80 for the web model and 68 for the
    // reader-controller. A shorter block has a bad size, a longer one is accepted, and a model
    // without a layout reports a bad size at any length but zero.
    const TStatusCase aCases[] = {
        {"empty", TCtrModel::ctrmQ7tWeb, {}, TCfgParamsStatus::CfgParamsEmpty},
        {"net", TCtrModel::ctrmQ7tNet, Block(45), TCfgParamsStatus::CfgParamsLoaded},
        {"web", TCtrModel::ctrmQ7tWeb, Block(80), TCfgParamsStatus::CfgParamsLoaded},
        {"reader-controller", TCtrModel::ctrmOstrel2WiFi, Block(68), TCfgParamsStatus::CfgParamsLoaded},
        {"40 bytes for the net model", TCtrModel::ctrmQ7tNet, Block(40), TCfgParamsStatus::CfgParamsBadSize},
        {"the net block for the web model", TCtrModel::ctrmQ7tWeb, Block(45), TCfgParamsStatus::CfgParamsBadSize},
        {"a model without a layout", TCtrModel::ctrmOstrel2Net, Block(80), TCfgParamsStatus::CfgParamsBadSize},
        {"wrong check byte", TCtrModel::ctrmQ7tWeb, aBadCS, TCfgParamsStatus::CfgParamsBadCS},
        {"longer than the layout", TCtrModel::ctrmOstrel2WiFi, Block(70), TCfgParamsStatus::CfgParamsLoaded},
    };
    for (const TStatusCase& c : aCases) {
        SCOPED_TRACE(c.pszName);
        TCtrCfgBlock b;
        b.Load(c.aData, c.nModel);
        EXPECT_EQ(b.Status(), c.nStatus);
        // A wrong check byte does not stop decoding: the fields can still be read and edited, and
        // Status tells of the mismatch.
        EXPECT_EQ(b.Decoded(),
                  c.nStatus == TCfgParamsStatus::CfgParamsLoaded || c.nStatus == TCfgParamsStatus::CfgParamsBadCS);
        // The bytes are kept as given even when they could not be decoded.
        EXPECT_EQ(b.Data(), c.aData);
    }
    EXPECT_EQ(CfgParamsStatusText(TCfgParamsStatus::CfgParamsBadSize),
              QStringLiteral("Wrong data size (not a suitable model?)."));
    EXPECT_EQ(CfgParamsStatusText(TCfgParamsStatus::CfgParamsEmpty), QStringLiteral("Need to load data."));
}

TEST(CtrCfgBlock, FieldsListsAndEncodingInPlace)
{
    // The net layout has no memory size: it stays unknown however the previous block decoded.
    TCtrCfgBlock b;
    // Byte 1 is 2 and byte 3 is 1, read below as a turnstile and memory size type 1.
    b.Load(Block(80, 2, 0x00, 0x01), TCtrModel::ctrmQ7tWeb);
    EXPECT_EQ(b.Params().m_nBankSizeType, 1);
    EXPECT_EQ(b.Params().m_nPassPtType, TPassPointType::pptTurnstile);
    // The same object is loaded again on purpose: the 1 from the web block must give way to -1,
    // not linger.
    b.Load(Block(45), TCtrModel::ctrmQ7tNet);
    EXPECT_EQ(b.Params().m_nBankSizeType, -1);

    auto texts = [](TCtrModel AModel) {
        QStringList a;
        for (TCtrCfgFlag f : TCtrCfgBlock::ListedFlags(AModel))
            a << TCtrCfgBlock::FlagText(f);
        return a;
    };
    EXPECT_EQ(texts(TCtrModel::ctrmQ7tNet),
              (QStringList{"Wiegand-26", "Using two zones", "Interlock activates the guard"}));
    EXPECT_EQ(texts(TCtrModel::ctrmQ7tWeb).size(), 6);
    EXPECT_EQ(texts(TCtrModel::ctrmOstrel2WiFi).last(), QStringLiteral("Fire alarm by pushbutton"));
    // A model without a layout has no flags to offer, so its list is empty.
    EXPECT_TRUE(texts(TCtrModel::ctrmOstrel2Net).isEmpty());
    EXPECT_EQ(TCtrCfgBlock::MemSizeItems(), (QStringList{"488", "1000", "2024", "4072", "8168"}));
    EXPECT_EQ(TCtrCfgBlock::PassPtItems().size(), 11);
    EXPECT_EQ(TCtrCfgBlock::PassPtItems().constFirst(), QStringLiteral("Door"));

    // A block with a wrong check byte and 2 bytes past the layout: encoding patches the fields and the
    // check byte over the layout, keeps every other byte and the length.
    QByteArray aData = Block(70);
    aData[0] = char(aData[0] ^ 0x40);
    b.Load(aData, TCtrModel::ctrmOstrel2WiFi);
    ASSERT_EQ(b.Status(), TCfgParamsStatus::CfgParamsBadCS);
    // Params gives access to the decoded fields themselves; the change reaches the bytes only with
    // Encode.
    b.Params().m_nFlags.Include(TCtrCfgFlag::CtrCfgF_FireButt);
    ASSERT_TRUE(b.Encode(TCtrModel::ctrmOstrel2WiFi));
    EXPECT_EQ(b.Data().size(), 70);
    // The fields lie in the first four bytes, so everything from byte 4 on, the 2 extra bytes
    // included, has to come through unchanged.
    EXPECT_EQ(b.Data().mid(4), aData.mid(4));
    EXPECT_EQ(uint8_t(b.Data()[0]), TCtrCfgParams::CalcCrc(reinterpret_cast<const uint8_t*>(b.Data().constData()), 68));
    TCtrCfgBlock back;
    // Cut to the 68 bytes of the layout, the length the new check byte was computed over.
    back.Load(b.Data().left(68), TCtrModel::ctrmOstrel2WiFi);
    EXPECT_EQ(back.Status(), TCfgParamsStatus::CfgParamsLoaded);
    EXPECT_TRUE(back.Params().m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_FireButt));

    // Encode needs a block at least as long as the model's layout, 40 against 45 here, and a model
    // that has one; otherwise it returns false.
    b.Load(Block(40), TCtrModel::ctrmQ7tNet);
    EXPECT_FALSE(b.Encode(TCtrModel::ctrmQ7tNet));
    b.Load(Block(80), TCtrModel::ctrmOstrel2Net);
    EXPECT_FALSE(b.Encode(TCtrModel::ctrmOstrel2Net));
}

TEST(CtrCfgBlock, AFileBlockGoesToAControllerOnlyWhenItFitsItsModel)
{
    QByteArray aBadCS = Block(45);
    aBadCS[0] = char(aBadCS[0] + 1);
    const struct
    {
        const char* pszName;
        QByteArray aData;
        TCtrModel nModel;
        // Empty when the block may be sent, otherwise the text for the user.
        QString sError;
    } aCases[] = {
        {"fits", Block(45), TCtrModel::ctrmQ7tNet, {}},
        {"empty", {}, TCtrModel::ctrmQ7tNet, "Invalid value."},
        {"empty, any model", {}, TCtrModel::ctrmOstrel2Net, "Invalid value."},
        {"short", Block(40), TCtrModel::ctrmQ7tNet, "Wrong data size (not a suitable model?)."},
        {"the net block for the web model", Block(45), TCtrModel::ctrmQ7tWeb,
         "Wrong data size (not a suitable model?)."},
        {"wrong check byte", aBadCS, TCtrModel::ctrmQ7tNet, "Invalid value."},
        {"another model takes anything", aBadCS.left(7), TCtrModel::ctrmOstrel2Net, {}},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_EQ(TCtrCfgBlock::CheckFileToCtr(c.aData, c.nModel), c.sError);
    }
}

} // namespace
