/*
 * Tells converter port names apart, builds them, and splits them back into serial number, host,
 * TCP port and authorisation key. The presence of "@" decides first between the client and proxy
 * forms and the serial and server forms. The TryParse functions read into locals and assign their
 * outputs after the last check, so a refused name leaves the caller's values alone. Small helpers
 * for converter ids, port titles, configuration file extensions and integer list comparison
 * complete the set. No state is kept between calls.
 */
#include "model/uDbTypesPortNames.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uFormat.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A non-empty run of decimal digits only, fitting a 32-bit signed number.
bool TryWholeDecimal(QStringView s, int32_t& n)
{
    // The empty test is needed because all_of is true for an empty range. The digit test keeps out
    // signs, spaces and prefixes such as "$" that a general number parser may accept.
    if (s.isEmpty() || !std::all_of(s.begin(), s.end(), IsAsciiDigit))
        return false;
    return TryStrToInt(s.toString(), n);
}

bool TryTcpPort(QStringView s, uint16_t& nPort)
{
    int32_t n = 0;
    // Digits alone cannot give a negative number, so the upper bound is the only range check
    // needed.
    if (!TryWholeDecimal(s, n) || n > 65535)
        return false;
    nPort = static_cast<uint16_t>(n);
    return true;
}

bool IsExactClientForm(const QString& sName)
{
    const qsizetype nAt = sName.indexOf(QLatin1Char('@'));
    // Both sides of "@" must hold something, since the digit test below would pass an empty part.
    // In "123@1000" nAt is 3 and both parts are digits; a second "@" fails as a non-digit.
    if (nAt <= 0 || nAt == sName.size() - 1)
        return false;
    const QStringView v(sName);
    const auto isDigits = [](QStringView part) { return std::all_of(part.begin(), part.end(), IsAsciiDigit); };
    return isDigits(v.left(nAt)) && isDigits(v.mid(nAt + 1));
}

} // namespace

TPortType GetPortTypeByName(const QString& sName)
{
    if (sName.isEmpty())
        return TPortType::ptPortUndef;
    // "12@1000" is a client name, while "12@host:25001" and "@host" are proxy names.
    if (sName.contains(QLatin1Char('@')))
        return IsExactClientForm(sName) ? TPortType::ptClient : TPortType::ptProxy;
    if (IsSerialPortName(sName))
        return TPortType::ptComPort;
    return TPortType::ptServer;
}

bool TryGetComPortNumber(const QString& sName, int32_t& nNumber)
{
    qsizetype i = 0;
    // Skips everything up to the first letter: "\\.\COM10" leaves "COM10", and the part after
    // "COM" gives 10. "/dev/ttyUSB0" leaves "dev/ttyUSB0", which fails the prefix test.
    while (i < sName.size() && !sName.at(i).isLetter())
        ++i;
    if (i >= sName.size())
        return false;
    const QStringView sRest = QStringView(sName).mid(i);
    if (sRest.size() < 4 || sRest.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) != 0)
        return false;
    return TryWholeDecimal(sRest.mid(3), nNumber);
}

QString FormatServerPortName(const QString& sHost, uint16_t nPort)
{
    return sHost + QLatin1Char(':') + QString::number(nPort);
}

bool TryParseServerPortName(const QString& sName, QString& sHost, uint16_t& nPort)
{
    const qsizetype nColon = sName.lastIndexOf(QLatin1Char(':'));
    uint16_t nReadPort = DefaultServerTcpPort;
    QString sReadHost = sName;
    // "srv" keeps the default port and "srv:2000" gives 2000. "srv:" is refused, because
    // TryTcpPort does not take an empty text.
    if (nColon >= 0) {
        if (!TryTcpPort(QStringView(sName).mid(nColon + 1), nReadPort))
            return false;
        sReadHost = sName.left(nColon);
    }
    if (sReadHost.isEmpty())
        return false;
    sHost = sReadHost;
    nPort = nReadPort;
    return true;
}

QString FormatClientPortName(int32_t nSn, uint16_t nPort)
{
    return QString::number(nSn) + QLatin1Char('@') + QString::number(nPort);
}

bool TryParseClientPortName(const QString& sName, int32_t& nSn, uint16_t& nPort)
{
    int32_t nReadSn = 0, nReadPort = 0;
    const int nFields = ScanStr(sName, QStringLiteral("%d@%d"), {&nReadSn, &nReadPort});
    if (nFields == 0)
        return false;
    // The range is checked before either output is written, so a bad port leaves nSn unchanged
    // too.
    if (nFields == 2) {
        if (nReadPort < 0 || nReadPort > 65535)
            return false;
        nPort = static_cast<uint16_t>(nReadPort);
    }
    nSn = nReadSn;
    return true;
}

QString FormatProxyPortName(int32_t nSn, const QString& sHost, uint16_t nPort)
{
    return QString::number(nSn) + QLatin1Char('@') + sHost + QLatin1Char(':') + QString::number(nPort);
}

bool TryParseProxyPortName(const QString& sName, int32_t& nSn, QString& sHost, uint16_t& nPort)
{
    const QStringView v(sName);
    qsizetype nHostStart = 0;
    bool fHaveSn = false;
    int32_t nReadSn = 0;
    const qsizetype nAt = sName.indexOf(QLatin1Char('@'));
    if (nAt >= 0) {
        const qsizetype nColon = sName.indexOf(QLatin1Char(':'));
        // The serial number ends at a ":" standing before the "@", which starts a key. For
        // "123:1F@proxyhost:25001" the colon is at 3 and "@" at 6, so the number is "123"; the
        // key's own digits are not checked here.
        const qsizetype nSnEnd = (nColon >= 0 && nColon < nAt) ? nColon : nAt;
        if (nSnEnd > 0) {
            if (!TryWholeDecimal(v.left(nSnEnd), nReadSn))
                return false;
            fHaveSn = true;
        }
        nHostStart = nAt + 1;
    }
    uint16_t nReadPort = DefaultProxyTcpPort;
    qsizetype nHostEnd = sName.size();
    const qsizetype nPortColon = sName.lastIndexOf(QLatin1Char(':'));
    // A last colon before the host belongs to the key, not to a port: in "123:1F@proxyhost" it is
    // at 3 and the host starts at 7, so the default port stays. A trailing ":" also keeps the
    // default, but is cut off the host.
    if (nPortColon >= nHostStart) {
        if (nPortColon < sName.size() - 1 && !TryTcpPort(v.mid(nPortColon + 1), nReadPort))
            return false;
        nHostEnd = nPortColon;
    }
    if (nHostEnd <= nHostStart)
        return false;
    if (fHaveSn)
        nSn = nReadSn;
    sHost = sName.mid(nHostStart, nHostEnd - nHostStart);
    nPort = nReadPort;
    return true;
}

bool ExtractPortAuthKey(const QString& sName, QString& sNameNoKey, int64_t& nKey)
{
    nKey = -1;
    const qsizetype nAt = sName.indexOf(QLatin1Char('@'));
    if (nAt < 1)
        return false;
    const QStringView v(sName);
    const qsizetype nColon = sName.indexOf(QLatin1Char(':'));
    int32_t nSn = 0;
    // A colon after the "@" introduces the proxy port, so the name has no key and nKey stays -1.
    if (nColon < 0 || nColon > nAt) {
        sNameNoKey = sName;
        return TryWholeDecimal(v.left(nAt), nSn);
    }
    const QStringView sKey = v.mid(nColon + 1, nAt - nColon - 1);
    bool fKeyOk = !sKey.isEmpty() && sKey.size() <= 16 && std::all_of(sKey.begin(), sKey.end(), IsHexDigit);
    uint64_t nReadKey = 0;
    // The "$" prefix makes the digits read as hexadecimal, so "1F" gives 31.
    if (fKeyOk)
        fKeyOk = TryStrToUInt64(QLatin1Char('$') + sKey.toString(), nReadKey) && nReadKey != UINT64_MAX;
    if (!TryWholeDecimal(v.left(nColon), nSn))
        return false;
    // Written before the key's verdict is returned, so the caller gets the name without its key
    // even when the key is bad.
    sNameNoKey = v.left(nColon).toString() + v.mid(nAt).toString();
    if (!fKeyOk)
        return false;
    nKey = static_cast<int64_t>(nReadKey);
    return true;
}

uint64_t MakeCvtId(TCvtModel nModel, int32_t nSn)
{
    // The model is widened before the shift, which would be undefined on a 32-bit value. The
    // serial number goes through uint32_t so that a negative one does not spread its sign into the
    // model bits. Model 2 with serial number 5 gives 0x200000005.
    return (static_cast<uint64_t>(static_cast<uint8_t>(nModel)) << 32) | static_cast<uint32_t>(nSn);
}

QString FormatPortNumTitle(int nIndex, const QString& sPortName)
{
    // The name is joined on after Format, so a percent sign in it is not taken for a format field.
    return Format(QCoreApplication::translate("DbTypes", "Port #%d"), {nIndex + 1}) + QStringLiteral(" (") + sPortName +
           QLatin1Char(')');
}

QString GetCtrCfgFileExt(TCtrModel nModel)
{
    switch (nModel) {
    case TCtrModel::ctrmQ7tNet:
        return QStringLiteral(".q7n");
    case TCtrModel::ctrmQ7tWeb:
        return QStringLiteral(".q7w");
    case TCtrModel::ctrmOstrel2WiFi:
        return QStringLiteral(".o2w");
    default:
        return QStringLiteral(".ini");
    }
}

bool SameIntArrays(std::span<const int32_t> a, std::span<const int32_t> b)
{
    // The four-iterator form compares the lengths as well, so a list never equals its own longer
    // continuation.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool SameIntArrays(const QList<int32_t>& a, const QList<int32_t>& b)
{
    return SameIntArrays(std::span<const int32_t>(a.constData(), size_t(a.size())),
                         std::span<const int32_t>(b.constData(), size_t(b.size())));
}
