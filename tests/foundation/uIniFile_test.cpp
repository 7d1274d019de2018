// Writing INI files: a value set in a file that holds other sections, keys and comments keeps them all
// and is read back by the same reader; names match without regard to case; the text is UTF-8 with a
// blank line after each section; a file that exists but cannot be read is refused before anything is
// written, and a failed write leaves the file as it was.

#include "foundation/uException.h"
#include "foundation/uIniFile.h"
#include "foundation/uSafeWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& APath, const QByteArray& AData)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AData);
}

TEST(IniFileWrite, ValuesSetOverAFileKeepEverythingElse)
{
    QTemporaryDir dir;
    const QString sFile = dir.filePath("a.ini");
    WriteAll(sFile, "; made by hand\n[Other]\nkey=1\nloose line\n# note\n[image]\nbin=OLD\nExtra = x = y\n"
                    "[Other]\nsecond=2\n");
    TIniFile ini = TIniFile::ForUpdate(sFile);
    ini.WriteString("IMAGE", "BIN", "1K1");
    ini.WriteString("CONFIG", "Model", QStringLiteral("Q-7T Net \u00e9"));
    ini.WriteString("other", "KEY", "3");
    ini.UpdateFile(sFile);

    EXPECT_EQ(ReadAll(sFile), QStringLiteral("; made by hand\r\n\r\n[Other]\r\nkey=3\r\nloose line\r\n# note\r\n"
                                             "second=2\r\n\r\n[image]\r\nbin=1K1\r\nExtra=x = y\r\n\r\n"
                                             "[CONFIG]\r\nModel=Q-7T Net \u00e9\r\n\r\n")
                                  .toUtf8());
    const TIniFile back(sFile);
    EXPECT_EQ(back.SectionNames(), (QStringList{"Other", "image", "CONFIG"}));
    EXPECT_EQ(back.ReadString("Image", "Bin"), QStringLiteral("1K1"));
    EXPECT_EQ(back.ReadString("other", "second"), QStringLiteral("2"));
    EXPECT_EQ(back.ReadString("IMAGE", "extra"), QStringLiteral("x = y"));
    EXPECT_EQ(back.ReadString("config", "model"), QStringLiteral("Q-7T Net \u00e9"));
    EXPECT_FALSE(back.ValueExists("Other", "loose line")) << "a kept line is no value";
}

TEST(IniFileWrite, AMissingFileStartsEmptyAndAFileThatCannotBeReadIsRefused)
{
    QTemporaryDir dir;
    const QString sNew = dir.filePath("new.ini");
    TIniFile ini = TIniFile::ForUpdate(sNew);
    ini.WriteString("IMAGE", "BIN", "");
    ini.UpdateFile(sNew);
    EXPECT_EQ(ReadAll(sNew), QByteArray("[IMAGE]\r\nBIN=\r\n\r\n"));

    // A folder by that name, and (unless root, who reads every file) a file without read permission.
    EXPECT_THROW(TIniFile::ForUpdate(dir.path()), EFOpenError);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString sLocked = dir.filePath("locked.ini");
    WriteAll(sLocked, "[Keep]\nme=1\n");
    QFile::setPermissions(sLocked, QFile::WriteOwner);
    EXPECT_THROW(TIniFile::ForUpdate(sLocked), EFOpenError);
    QFile::setPermissions(sLocked, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ReadAll(sLocked), QByteArray("[Keep]\nme=1\n"));
}

TEST(IniFileWrite, AFailedWriteLeavesTheFileWhole)
{
    QTemporaryDir dir;
    const QString sFile = dir.filePath("keep.ini");
    WriteAll(sFile, "[IMAGE]\nBIN=AB\n");
    TIniFile ini = TIniFile::ForUpdate(sFile);
    ini.WriteString("IMAGE", "BIN", "CD");
    // A folder where the new text would be written first: the write fails, for root too.
    ASSERT_TRUE(QDir().mkpath(SafeWriteTempName(sFile)));
    EXPECT_THROW(ini.UpdateFile(sFile), EFCreateError);
    EXPECT_EQ(ReadAll(sFile), QByteArray("[IMAGE]\nBIN=AB\n"));
}

} // namespace
