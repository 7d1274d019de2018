/*
 * Checks the listing of serial ports and the watcher that reports device nodes as they come and
 * go. Most tests build a small sysfs and device tree in a temporary folder and pass its roots to
 * the code, so the result does not depend on the machine. The watcher tests also need a Qt
 * application object and a running event loop, which App and ProcessUntil provide.
 */
#include "platform/uComPortList.h"
#include "support/EventWait.h"
#include "support/FakeSysfs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace {

// QCoreApplication keeps references to argc and argv, so they must live as long as it does and
// cannot be locals of App.
int g_argc = 1;
char g_arg0[] = "test";
char* g_argv[] = {g_arg0, nullptr};

void App()
{
    // Created on the first call and never deleted, so tests can call App in any order and share
    // one instance.
    static QCoreApplication* pApp = new QCoreApplication(g_argc, g_argv);
    (void)pApp;
}

// Runs the event loop until the condition holds or 20 seconds have passed. The condition is asked
// once more at the end, so a timeout returns false.
bool ProcessUntil(const std::function<bool()>& fDone)
{
    QElapsedTimer t;
    t.start();
    while (!fDone() && t.elapsed() < 20000)
        ProcessEventsOrWait(5);
    return fDone();
}

// The result points into the vector and is valid while that is unchanged; nullptr means no such
// port.
const TSysComPort* Find(const std::vector<TSysComPort>& aPorts, const QString& sName)
{
    auto it = std::find_if(aPorts.begin(), aPorts.end(), [&](const TSysComPort& p) { return p.m_sPortName == sName; });
    return it == aPorts.end() ? nullptr : &*it;
}

} // namespace

TEST(ComPortEnum, UsbPortsCarryTheirDeviceIdsBuiltInPortsNoneTerminalsWithoutDeviceAreLeftOut)
{
    TFakeSysfs fs;
    ASSERT_TRUE(fs.IsValid());
    ASSERT_TRUE(fs.AddUsbPort(QStringLiteral("ttyUSB0"), 0x0403, 0x6001, QStringLiteral("USB <-> RS-485/422")));
    // This device has no product text, so its ids are read but ReadProductText fails further down.
    ASSERT_TRUE(fs.AddUsbPort(QStringLiteral("ttyACM0"), 0x3168, 0x0106, std::nullopt));
    ASSERT_TRUE(fs.AddBuiltinPort(QStringLiteral("ttyS0")));
    ASSERT_TRUE(fs.AddVirtualTerminal(QStringLiteral("tty1")));

    const TComPortEnum e(fs.SysRoot(), fs.DevRoot());
    const std::vector<TSysComPort> aPorts = e.List();
    // Four nodes were added; tty1 has no device behind it and is left out.
    ASSERT_EQ(aPorts.size(), 3u);

    const TSysComPort* pUsb = Find(aPorts, fs.PortName(QStringLiteral("ttyUSB0")));
    ASSERT_NE(pUsb, nullptr);
    EXPECT_TRUE(pUsb->m_fUsb);
    EXPECT_EQ(pUsb->m_nVendor, 0x0403);
    EXPECT_EQ(pUsb->m_nProduct, 0x6001);
    QString sText;
    EXPECT_TRUE(TComPortEnum::ReadProductText(*pUsb, sText));
    EXPECT_EQ(sText, QStringLiteral("USB <-> RS-485/422")); // the line end is not part of the text

    const TSysComPort* pAcm = Find(aPorts, fs.PortName(QStringLiteral("ttyACM0")));
    ASSERT_NE(pAcm, nullptr);
    EXPECT_TRUE(pAcm->m_fUsb);
    EXPECT_EQ(pAcm->m_nVendor, 0x3168);
    EXPECT_EQ(pAcm->m_nProduct, 0x0106);
    sText = QStringLiteral("unchanged");
    EXPECT_FALSE(TComPortEnum::ReadProductText(*pAcm, sText));

    const TSysComPort* pBuiltin = Find(aPorts, fs.PortName(QStringLiteral("ttyS0")));
    ASSERT_NE(pBuiltin, nullptr);
    EXPECT_FALSE(pBuiltin->m_fUsb);
    EXPECT_TRUE(pBuiltin->m_sUsbDevice.isEmpty());
    EXPECT_FALSE(TComPortEnum::ReadProductText(*pBuiltin, sText));
}

TEST(ComPortEnum, TheWalkUpStopsAtTheSysfsRootAndSkipsUnreadableIds)
{
    TFakeSysfs fs;
    ASSERT_TRUE(fs.IsValid());
    // USB ids above the sysfs root and ids that are not hexadecimal numbers belong to no port.
    ASSERT_TRUE(fs.Write(QStringLiteral("idVendor"), "0403\n"));
    ASSERT_TRUE(fs.Write(QStringLiteral("idProduct"), "6001\n"));
    ASSERT_TRUE(fs.AddBuiltinPort(QStringLiteral("ttyS1")));
    ASSERT_TRUE(fs.AddUsbPort(QStringLiteral("ttyUSB3"), 0x0403, 0x6001, std::nullopt));
    // Overwrites the vendor id of ttyUSB3 with text that is not hexadecimal. The port stays in the
    // list but no longer counts as USB.
    ASSERT_TRUE(fs.Write(QStringLiteral("sys/devices/pci0000:00/usb1/1-1/idVendor"), "zz\n"));

    const std::vector<TSysComPort> aPorts = TComPortEnum(fs.SysRoot(), fs.DevRoot()).List();
    ASSERT_EQ(aPorts.size(), 2u);
    for (const TSysComPort& p : aPorts)
        EXPECT_FALSE(p.m_fUsb) << p.m_sPortName.toStdString();
}

TEST(ComPortEnum, AMissingSysfsGivesNoPorts)
{
    TFakeSysfs fs;
    ASSERT_TRUE(fs.IsValid());
    EXPECT_TRUE(TComPortEnum(fs.Root() + QStringLiteral("/nowhere"), fs.DevRoot()).List().empty());
}

TEST(ComPortEnum, TheSystemsOwnPortsAreNamedByTheirDeviceNodes)
{
    const std::vector<TSysComPort> aPorts = TComPortEnum(QStringLiteral("/sys"), QStringLiteral("/dev")).List();
    // The machine may have no ports at all, and then nothing is checked. What is tested are rules
    // that hold for any port found, not a certain set.
    for (const TSysComPort& p : aPorts) {
        EXPECT_TRUE(p.m_sPortName.startsWith(QStringLiteral("/dev/tty"))) << p.m_sPortName.toStdString();
        EXPECT_EQ(p.m_fUsb, !p.m_sUsbDevice.isEmpty());
    }
}

TEST(ComPortWatcher, ReportsNodesThatComeAndGo)
{
    App();
    TFakeSysfs fs;
    ASSERT_TRUE(fs.IsValid());
    // Declared before the watcher, whose callback refers to it, so it is destroyed after the
    // watcher.
    int nCalls = 0;
    TComPortWatcher w(fs.DevRoot(), [&] { ++nCalls; });
    ASSERT_TRUE(fs.AddUsbPort(QStringLiteral("ttyUSB0"), 0x0403, 0x6001, std::nullopt));
    // Asks for at least one call and not an exact number, since one change may be reported more
    // than once.
    EXPECT_TRUE(ProcessUntil([&] { return nCalls > 0; }));
    // Reset so that the next wait can end only on a call made after this point.
    nCalls = 0;
    ASSERT_TRUE(fs.RemovePort(QStringLiteral("ttyUSB0")));
    EXPECT_TRUE(ProcessUntil([&] { return nCalls > 0; }));
}

TEST(ComPortWatcher, AFolderThatCannotBeWatchedReportsTheSystemError)
{
    App();
    TFakeSysfs fs;
    ASSERT_TRUE(fs.IsValid());
    TComPortWatcher w(fs.Root() + QStringLiteral("/no-such-folder"), [] {});
    EXPECT_EQ(w.ErrorCode(), ENOENT);
    // A folder that exists gives 0, so the code tells success and failure apart.
    TComPortWatcher watching(fs.DevRoot(), [] {});
    EXPECT_EQ(watching.ErrorCode(), 0);
}
