/*
 * Packs a model code and a serial number or bus address into one 32-bit controller id, takes ids
 * apart again, and turns them into text and back. It also passes device sets to and from integers
 * and guesses a port kind from a port name. TryMakeCtrId holds the packing rules for MakeCtrId,
 * TryStrToCtrId and IsCtrIdStorable, while the CtrIdTo functions tell the forms apart by the top
 * byte first and the 0xFF marker second. No call depends on an earlier one.
 */
#include "foundation/uAppTypes.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"

// ---- Controller ids ----------------------------------------------------------------------------

bool IsCtrIdSnValid(int32_t nSn)
{
    return (nSn >= 0 && nSn <= CtrIdMaxShortSn) || (nSn >= CtrIdMinLongSn && nSn <= CtrIdMaxLongSn);
}

bool TryMakeCtrId(uint8_t nModelCode, int32_t nSn, uint8_t nAddr, uint32_t& nId)
{
    if (nSn < 0) {
        nId = (uint32_t(nModelCode) << 16) | 0xFF00u | nAddr;
        return true;
    }
    // Serial numbers 65280 to 65535 would put 0xFF in bits 8-15 and read back as bus addresses, so
    // they are refused with the rest of the gap up to 999 999.
    if (!IsCtrIdSnValid(nSn))
        return false;
    // Long form example: 12345678 splits into 12 and 345678, giving 0x0C05464E.
    if (nSn <= CtrIdMaxShortSn)
        nId = (uint32_t(nModelCode) << 16) | uint32_t(nSn);
    else
        nId = (uint32_t(nSn / 1000000) << 24) | uint32_t(nSn % 1000000);
    return true;
}

uint32_t MakeCtrId(uint8_t nModelCode, int32_t nSn, uint8_t nAddr)
{
    uint32_t nId = 0;
    if (!TryMakeCtrId(nModelCode, nSn, nAddr, nId))
        throw EConvertError(Format(QStringLiteral("Serial number %d cannot be held in a controller id"), {nSn}));
    return nId;
}

int32_t CtrIdToSn(uint32_t nId)
{
    // The top byte must be tested first, because the lower bits of a long id may hold 0xFF in bits
    // 8-15 by chance.
    if (nId > 0xFFFFFFu)
        return int32_t(nId >> 24) * 1000000 + int32_t(nId & 0xFFFFFFu);
    if ((nId & 0xFF00u) == 0xFF00u)
        return -1;
    return int32_t(nId & 0xFFFFu);
}

int32_t CtrIdToAddr(uint32_t nId)
{
    if ((nId & 0xFF00FF00u) == 0x0000FF00u)
        return int32_t(nId & 0xFFu);
    return -1;
}

uint8_t CtrIdToModelCode(uint32_t nId)
{
    return nId < 0x1000000u ? uint8_t((nId >> 16) & 0xFFu) : uint8_t(nId >> 24);
}

// Takes the id apart, rebuilds it and compares. 0x010F4240 fails: it reads as 1 000 000 + 1 000
// 000, and 2 000 000 packs as 0x02000000.
bool IsCtrIdStorable(uint32_t nId)
{
    const int32_t nAddr = CtrIdToAddr(nId);
    uint32_t nBack = 0;
    return TryMakeCtrId(CtrIdToModelCode(nId), CtrIdToSn(nId), uint8_t(nAddr < 0 ? 0 : nAddr), nBack) && nBack == nId;
}

uint32_t UpgradeOldCtrId(uint32_t nId)
{
    // Example: 0x2505 becomes 0x25FF05, which is above the limit and so passes through a second
    // call unchanged.
    if (nId >= 0x10000u)
        return nId;
    return (((nId >> 8) & 0xFFu) << 16) | 0xFF00u | (nId & 0xFFu);
}

QString CtrIdToStr(uint32_t nId)
{
    // Lower-case hexadecimal, which Format's %x does not give.
    const int32_t nSn = CtrIdToSn(nId);
    const QString sCode = QStringLiteral("%1").arg(CtrIdToModelCode(nId), 2, 16, QLatin1Char('0'));
    // Examples: 0x0C05464E gives "z12345678.0c" and 0x25FF05 gives "g5.25".
    if (nSn >= 0)
        return QLatin1Char('z') + QString::number(uint32_t(nSn)) + QLatin1Char('.') + sCode;
    return QLatin1Char('g') + QString::number(uint32_t(CtrIdToAddr(nId))) + QLatin1Char('.') + sCode;
}

bool TryStrToCtrId(const QString& sText, uint32_t& nId)
{
    if (sText.isEmpty())
        return false;
    QChar cForm;
    int32_t nNum = 0;
    uint32_t nCode = 0;
    if (ScanStr(sText, QStringLiteral("%c%d.%x"), {&cForm, &nNum, &nCode}) < 3)
        return false;
    // Checked while still 32 bits wide, since the cast to uint8_t below would silently drop the
    // higher bits.
    if (nCode > 0xFF)
        return false;
    const QChar c = cForm.toLower();
    if (c == QLatin1Char('g')) {
        if (nNum < 0 || nNum > 0xFF)
            return false;
        return TryMakeCtrId(uint8_t(nCode), -1, uint8_t(nNum), nId);
    }
    if (c == QLatin1Char('z')) {
        // A negative number must stop here, or TryMakeCtrId would take it as a request for the
        // bus-address form.
        if (nNum < 0)
            return false;
        return TryMakeCtrId(uint8_t(nCode), nNum, 255, nId);
    }
    return false;
}

// ---- Sets as stored integers -------------------------------------------------------------------

uint32_t CtrFlagsToInt(TCtrFlags flags)
{
    // The set's own bits are the stored value, with no mapping between, so any change in how they
    // are assigned changes the meaning of saved data.
    return uint32_t(flags.ToBits());
}
TCtrFlags IntToCtrFlags(uint32_t n)
{
    return TCtrFlags::FromBits(n);
}
uint32_t CtrScanTypesToInt(TCvtScanDevices devices)
{
    return uint32_t(devices.ToBits());
}
TCvtScanDevices IntToCtrScanTypes(uint32_t n)
{
    return TCvtScanDevices::FromBits(n);
}
uint32_t HistoryFlagsToInt(THistoryFlags flags)
{
    return uint32_t(flags.ToBits());
}
THistoryFlags IntToHistoryFlags(uint32_t n)
{
    return THistoryFlags::FromBits(n);
}

QString CtrFlagsToStr(TCtrFlags flags)
{
    // Row order, not enum order, sets the order of the text: APB, Join and X2 together give "X2,
    // Join, APB".
    static const struct
    {
        TCtrFlag nFlag;
        const char* pszName;
    } kNames[] = {
        {TCtrFlag::ctrfX2, "X2"},
        {TCtrFlag::ctrfJoin, "Join"},
        {TCtrFlag::ctrfModes, "Modes"},
        {TCtrFlag::ctrfDualZone, "DualZones"},
        {TCtrFlag::ctrfExtAsk, "ExtAsk"},
        {TCtrFlag::ctrfAPB, "APB"},
        {TCtrFlag::ctrfBigTime, "BigTime"},
        {TCtrFlag::ctrfAntiCovid, "AntiCovid"},
        {TCtrFlag::ctrfDualCard, "DualCard"},
        {TCtrFlag::ctrfConfig, "Config"},
        {TCtrFlag::ctrfOldEmergOpen, "EmergOpen"},
        {TCtrFlag::ctrfElectro, "Electro"},
    };
    QString s;
    for (const auto& n : kNames) {
        if (!flags.Contains(n.nFlag))
            continue;
        if (!s.isEmpty())
            s += QStringLiteral(", ");
        s += QLatin1String(n.pszName);
    }
    return s;
}

// ---- Port kinds from names ---------------------------------------------------------------------

bool IsSerialPortName(const QString& sName)
{
    if (sName.startsWith(QLatin1String("/dev/")) && sName.size() > 5)
        return true;
    QString s = sName;
    if (s.startsWith(QLatin1String("\\\\.\\")))
        s.remove(0, 4);
    // Four characters at least, so that a bare "COM" without digits is refused.
    if (s.size() < 4 || s.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) != 0)
        return false;
    for (qsizetype i = 3; i < s.size(); ++i)
        if (s.at(i) < QLatin1Char('0') || s.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

TPortType PortNameToPortType(const QString& sName)
{
    if (sName.isEmpty())
        return TPortType::ptPortUndef;
    const QString sUpper = sName.toUpper();
    int nNumber = 0;
    // Tested before the "@" checks, so a name that reads as a COM port stays one even if it
    // contains "@".
    if (IsSerialPortName(sName) || ScanStr(sUpper, QStringLiteral("COM%d"), {&nNumber}) == 1)
        return TPortType::ptComPort;
    if (!sName.contains(QLatin1Char('@')))
        return TPortType::ptServer;
    int nSn = 0;
    int nTcpPort = 0;
    if (ScanStr(sUpper, QStringLiteral("%d@%d"), {&nSn, &nTcpPort}) == 2)
        return TPortType::ptClient;
    return TPortType::ptProxy;
}

TPortType RdPortNameToPortType(const QString& sName)
{
    if (sName.isEmpty() || (sName.at(0) >= QLatin1Char('0') && sName.at(0) <= QLatin1Char('9')))
        return TPortType::ptPortUndef;
    if (IsSerialPortName(sName))
        return TPortType::ptComPort;
    return TPortType::ptCCID;
}
