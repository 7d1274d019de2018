/*
 * Packs a configuration block into a short text and back, and stores that text as one value of an
 * INI file; memory dumps go out as raw bytes instead. Writing opens the file for update, sets its
 * values and replaces it, while reading fetches the one value and unpacks it.
 */
#include "controller_pages/uCtrCfgFile.h"

#include "foundation/uIniFile.h"
#include "foundation/uSafeWrite.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Both limits are tied to RunLetter: a run of 1 would give "F", which is a hexadecimal digit, and
// a run of 22 would go past "Z".
constexpr int kLongestRun = 21;
constexpr int kShortestRun = 2;
// The letter of a run of n zeros: "G" for 2 on to "Z" for 21.
QChar RunLetter(int n)
{
    return QChar(69 + n);
}

int HexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    return -1;
}

const QString kImageSection = QStringLiteral("IMAGE");
const QString kBinKey = QStringLiteral("BIN");

} // namespace

QString PackCfgBin(const QByteArray& ABlock)
{
    QString s = QString::fromLatin1(ABlock.toHex().toUpper());
    // Runs are found in the digits, so they may cross byte borders: 10 00 00 05 is "10000005",
    // whose six zeros become "K", giving "1K5". Starting with short runs would break long ones
    // into many letters.
    for (int n = kLongestRun; n >= kShortestRun; --n)
        s.replace(QString(n, QLatin1Char('0')), QString(RunLetter(n)));
    return s;
}

QByteArray UnpackCfgBin(const QString& AText)
{
    QString s = AText;
    // The order does not matter here, since a letter turns into zeros only and no later pass
    // touches those.
    for (int n = kLongestRun; n >= kShortestRun; --n)
        s.replace(RunLetter(n), QString(n, QLatin1Char('0')));
    QByteArray a;
    a.reserve(s.size() / 2);
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        a.append(char(hi << 4 | lo));
    }
    return a;
}

QString CtrCfgFileFilter()
{
    return QCoreApplication::translate("TfmCtrControllerPg",
                                       "Configuration files|*.q7n;*.o2w;*.q7w|All files (*.*)|*.*");
}

QString WithDefaultExt(const QString& AFileName, const QString& AExt)
{
    // Only the name is tested, so a dot in a folder does not count: "a.b/cfg" still gets AExt.
    return QFileInfo(AFileName).fileName().contains(QLatin1Char('.')) ? AFileName : AFileName + AExt;
}

void WriteCtrCfgFile(const QString& AFileName, TCtrModel AModel, uint8_t AModelCode, const QByteArray& ABlock)
{
    TIniFile ini = TIniFile::ForUpdate(AFileName);
    if (AModel != TCtrModel::ctrModelUndef)
        ini.WriteString(QStringLiteral("CONFIG"), QStringLiteral("Model"), CtrModelToStrEx(AModel, AModelCode));
    ini.WriteString(kImageSection, kBinKey, PackCfgBin(ABlock));
    ini.UpdateFile(AFileName);
}

QByteArray ReadCtrCfgFile(const QString& AFileName)
{
    return UnpackCfgBin(TIniFile(AFileName).ReadString(kImageSection, kBinKey));
}

QString CtrDumpFileName(const QString& ADocDir, uint32_t ACtrId)
{
    return ADocDir + QLatin1Char('/') + CtrIdToStr(ACtrId) + QStringLiteral("_dump.bin");
}

void WriteCtrDumpFile(const QString& AFileName, const QByteArray& AData)
{
    WriteFileSafely(AFileName, AData, false);
}
