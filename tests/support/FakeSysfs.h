#pragma once

// A small sysfs and device folder in a temporary folder, laid out as the kernel lays out serial
// ports: <sys>/class/tty/<name>/device links into <sys>/devices/..., where a USB serial port's
// interface folder sits below the USB device folder holding idVendor, idProduct and product.
// The device node <dev>/<name> is a link to a real device (a pseudo-terminal) or an empty file.
// Header only; needs QtCore.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>

class TFakeSysfs
{
public:
    TFakeSysfs()
    {
        QDir(m_oDir.path()).mkpath(QStringLiteral("sys/class/tty"));
        QDir(m_oDir.path()).mkpath(QStringLiteral("sys/devices/platform"));
        QDir(m_oDir.path()).mkpath(QStringLiteral("dev"));
    }

    bool IsValid() const { return m_oDir.isValid(); }
    QString Root() const { return m_oDir.path(); }
    QString SysRoot() const { return m_oDir.filePath(QStringLiteral("sys")); }
    QString DevRoot() const { return m_oDir.filePath(QStringLiteral("dev")); }
    QString PortName(const QString& AName) const { return DevRoot() + QLatin1Char('/') + AName; }

    // A port of a USB-serial adapter; AProduct empty: the device reports no product text.
    // ATarget: the device node links there (a pseudo-terminal), else it is an empty file.
    bool AddUsbPort(const QString& AName, uint16_t AVendor, uint16_t AProduct,
                    const std::optional<QString>& AProductText, const QString& ATarget = QString())
    {
        const QString sUsb = QStringLiteral("sys/devices/pci0000:00/usb1/1-%1").arg(++m_nUsbNo);
        const QString sPort = sUsb + QStringLiteral("/1-%1:1.0/%2").arg(m_nUsbNo).arg(AName);
        if (!QDir(Root()).mkpath(sPort))
            return false;
        if (!Write(sUsb + QStringLiteral("/idVendor"), Hex(AVendor)) ||
            !Write(sUsb + QStringLiteral("/idProduct"), Hex(AProduct)))
            return false;
        if (AProductText && !Write(sUsb + QStringLiteral("/product"), AProductText->toUtf8() + '\n'))
            return false;
        return AddClassEntry(AName, sPort) && AddNode(AName, ATarget);
    }

    // A built-in serial port: its device has no USB device above it.
    bool AddBuiltinPort(const QString& AName, const QString& ATarget = QString())
    {
        const QString sPort = QStringLiteral("sys/devices/platform/serial8250/tty/") + AName;
        return QDir(Root()).mkpath(sPort) && AddClassEntry(AName, sPort) && AddNode(AName, ATarget);
    }

    // A terminal without a device (a virtual console).
    bool AddVirtualTerminal(const QString& AName)
    {
        return QDir(Root()).mkpath(QStringLiteral("sys/class/tty/") + AName);
    }

    // Unplugs the port: its class entry and its device node go.
    bool RemovePort(const QString& AName)
    {
        QFile::remove(PortName(AName));
        return QDir(SysRoot() + QStringLiteral("/class/tty/") + AName).removeRecursively();
    }

    // Writes a file below the root (relative path), creating its folder.
    bool Write(const QString& ARel, const QByteArray& AData)
    {
        const QString sPath = m_oDir.filePath(ARel);
        QDir().mkpath(QFileInfo(sPath).absolutePath());
        QFile f(sPath);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(AData) == AData.size();
    }

private:
    static QByteArray Hex(uint16_t AValue) { return QByteArray::number(AValue, 16).rightJustified(4, '0') + '\n'; }

    bool AddClassEntry(const QString& AName, const QString& ADeviceRel)
    {
        const QString sEntry = QStringLiteral("sys/class/tty/") + AName;
        if (!QDir(Root()).mkpath(sEntry))
            return false;
        return QFile::link(m_oDir.filePath(ADeviceRel), m_oDir.filePath(sEntry + QStringLiteral("/device")));
    }

    bool AddNode(const QString& AName, const QString& ATarget)
    {
        if (!ATarget.isEmpty())
            return QFile::link(ATarget, PortName(AName));
        QFile f(PortName(AName));
        return f.open(QIODevice::WriteOnly);
    }

    QTemporaryDir m_oDir;
    int m_nUsbNo = 0;
};
