#include "uComPortList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cerrno>

namespace {

// The first line of a small sysfs attribute file; false when it cannot be read.
bool ReadAttr(const QString& APath, QByteArray& VText)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    VText = f.read(4096);
    if (f.error() != QFileDevice::NoError)
        return false;
    while (!VText.isEmpty() && (VText.endsWith('\n') || VText.endsWith('\r')))
        VText.chop(1);
    return true;
}

bool ReadHexAttr(const QString& APath, uint16_t& VValue)
{
    QByteArray a;
    if (!ReadAttr(APath, a))
        return false;
    bool fOk = false;
    const uint nValue = a.trimmed().toUInt(&fOk, 16);
    if (!fOk || nValue > 0xFFFF)
        return false;
    VValue = static_cast<uint16_t>(nValue);
    return true;
}

// Walks up from the port's device folder to the USB device that carries it; stops at the root of
// the device tree, so a built-in port is found to have none.
void FindUsbDevice(const QString& ADeviceDir, const QString& AStopDir, TSysComPort& VPort)
{
    QDir d(ADeviceDir);
    for (;;) {
        const QString sDir = d.absolutePath();
        if (!sDir.startsWith(AStopDir) || sDir.size() <= AStopDir.size())
            return;
        uint16_t nVendor = 0, nProduct = 0;
        if (ReadHexAttr(d.filePath(QStringLiteral("idVendor")), nVendor) &&
            ReadHexAttr(d.filePath(QStringLiteral("idProduct")), nProduct)) {
            VPort.m_fUsb = true;
            VPort.m_nVendor = nVendor;
            VPort.m_nProduct = nProduct;
            VPort.m_sUsbDevice = sDir;
            return;
        }
        if (!d.cdUp())
            return;
    }
}

} // namespace

TComPortEnum::TComPortEnum(const QString& ASysRoot, const QString& ADevRoot)
    : m_sSysRoot(ASysRoot), m_sDevRoot(ADevRoot)
{
}

std::vector<TSysComPort> TComPortEnum::List() const
{
    std::vector<TSysComPort> aPorts;
    const QDir oClass(m_sSysRoot + QStringLiteral("/class/tty"));
    // The device links of a real sysfs point into its "devices" tree, which may lie behind a
    // symbolic link itself; the walk up is bounded by the canonical root.
    QString sStop = QFileInfo(m_sSysRoot).canonicalFilePath();
    if (sStop.isEmpty())
        return aPorts;
    if (!sStop.endsWith(QLatin1Char('/')))
        sStop += QLatin1Char('/');
    const QStringList aNames = oClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& sName : aNames) {
        const QFileInfo oDevice(oClass.filePath(sName) + QStringLiteral("/device"));
        if (!oDevice.exists())
            continue; // virtual terminals and pseudo-terminals have no device
        const QString sDeviceDir = oDevice.canonicalFilePath();
        if (sDeviceDir.isEmpty())
            continue;
        TSysComPort r;
        r.m_sPortName = m_sDevRoot + QLatin1Char('/') + sName;
        FindUsbDevice(sDeviceDir, sStop, r);
        aPorts.push_back(std::move(r));
    }
    return aPorts;
}

bool TComPortEnum::ReadProductText(const TSysComPort& APort, QString& VText)
{
    if (!APort.m_fUsb || APort.m_sUsbDevice.isEmpty())
        return false;
    QByteArray a;
    if (!ReadAttr(APort.m_sUsbDevice + QStringLiteral("/product"), a))
        return false;
    VText = QString::fromUtf8(a);
    return true;
}

TComPortWatcher::TComPortWatcher(const QString& ADevRoot, std::function<void()> AOnChange)
    : m_oWatcher(std::make_unique<QFileSystemWatcher>()), m_fnOnChange(std::move(AOnChange))
{
    if (!QFileInfo(ADevRoot).isDir()) {
        m_nErrorCode = ENOENT;
        return;
    }
    if (!m_oWatcher->addPath(ADevRoot)) {
        m_nErrorCode = EACCES;
        return;
    }
    QObject::connect(m_oWatcher.get(), &QFileSystemWatcher::directoryChanged, m_oWatcher.get(), [this] {
        if (m_fnOnChange)
            m_fnOnChange();
    });
}

TComPortWatcher::~TComPortWatcher() = default;
