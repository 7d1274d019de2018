#pragma once

// The serial ports the system has, with the USB device each belongs to, and a watch that tells when
// ports come or go.
//
// Ports are read from sysfs: every entry of <sys>/class/tty that has a "device" link is a port whose
// device node is <dev>/<name>. Walking up from the canonical path of that device, the first folder
// holding "idVendor" and "idProduct" is the USB device; its "product" file holds the product text
// the device reports. Ports without a USB device (built-in UARTs) are listed with m_fUsb false.
// Main thread only.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;

struct TSysComPort
{
    // The device node, "/dev/ttyUSB0".
    QString m_sPortName;
    bool m_fUsb = false;
    uint16_t m_nVendor = 0;
    uint16_t m_nProduct = 0;
    // The sysfs folder of the USB device (empty without one).
    QString m_sUsbDevice;
};

class TComPortEnum
{
public:
    TComPortEnum(const QString& ASysRoot, const QString& ADevRoot);

    // Every port, in no particular order; an unreadable entry is skipped.
    std::vector<TSysComPort> List() const;
    // The product text the USB device reports; false when it cannot be read.
    static bool ReadProductText(const TSysComPort& APort, QString& VText);

    const QString& SysRoot() const { return m_sSysRoot; }
    const QString& DevRoot() const { return m_sDevRoot; }

private:
    QString m_sSysRoot;
    QString m_sDevRoot;
};

// Calls its handler on the main thread when entries of the device folder appear or disappear.
class TComPortWatcher
{
public:
    // When the folder cannot be watched nothing is watched and ErrorCode() tells why.
    TComPortWatcher(const QString& ADevRoot, std::function<void()> AOnChange);
    ~TComPortWatcher();
    TComPortWatcher(const TComPortWatcher&) = delete;
    TComPortWatcher& operator=(const TComPortWatcher&) = delete;

    // 0 while watching; ENOENT when the folder does not exist, EACCES when it cannot be watched.
    int ErrorCode() const { return m_nErrorCode; }

private:
    std::unique_ptr<QFileSystemWatcher> m_oWatcher;
    std::function<void()> m_fnOnChange;
    int m_nErrorCode = 0;
};
