#pragma once

#include "devices/uDevPort.h"
#include "platform/uEvent.h"
#include "platform/uSerialDevice.h"

#include <functional>
#include <vector>

// A serial port. Reads never block: the event wait (armed while the port is open and has a main
// event) takes arriving bytes from the device into the port's own receive queue, standing in for
// the driver's queue, and signals the main event when the frame-end character FEventChar arrives
// (with FEventChar 0, on any byte). Receive moves them into m_rIn. Writes go out as far as the
// device takes them; the rest waits in m_rOut and goes on when the send event fires.
//
// Port names: a device path ("/dev/ttyUSB0") is opened as it is; "COMn" opens "/dev/ttyS" + (n - 1)
// unless the name map (SetDeviceNameMap) gives another device.
class TDevComPort : public TDevPort
{
public:
    using TDeviceNameMap = std::function<QString(const QString& sPortName)>;

    TDevComPort();
    ~TDevComPort() override;

    void SetEvents(TEvent* AEvent, TEvent* ASendEvent, TEvent* AReceiveEvent) override;
    bool TryOpen() override;
    void Close() override;
    bool IsOpened() const override { return m_oDev.IsOpen(); }
    bool CanSetBaud(uint32_t ABaud) override;
    void SetConfig(uint32_t ABaud, uint8_t AStopBits, uint8_t AEventChar) override;
    void ProcessEvents() override;
    void Send(const void* AData, int32_t ACount) override;
    void ProcessSendEvent() override;
    void Clear(bool AIn, bool AOut) override;
    void Drain() override;
    int32_t GetInCount() override;
    bool Receive() override;
    void ProcessReceiveEvent() override;

    // Adopts an open serial descriptor (closing its own first) and applies the stored configuration;
    // on failure the descriptor is detached again and the failure raised.
    void Attach(int h);
    // Hands back the descriptor, leaving the port closed without closing it.
    int Detach();

    // The device a port name opens.
    static QString DevicePath(const QString& sPortName);
    // Replaces the mapping of "COMn" names (for a setting that maps them); none restores the default.
    static void SetDeviceNameMap(TDeviceNameMap fnMap);

protected:
    void _SetConfig(uint32_t ABaud, uint8_t AStopBits, uint8_t AEventChar);
    void AddLog_SetConfig();
    void _DoSend();
    void _StartWaitEvents();
    int32_t _FindEventChar(int32_t AOffset) const;
    // Raises for a non-zero system error (ProcessError).
    void CheckStatus(int AStatus);
    // A vanished device (EIO, ENXIO, ENODEV) sets psDown and raises 0x80040229, every other
    // error 0x80040207; both with the system error.
    [[noreturn]] void ProcessError(int AErrorCode);

    TSerialDevice m_oDev;
    TByteBuffer m_rOut;
    // What the event wait took from the device and Receive has not fetched yet.
    TByteBuffer m_rRxQueue;
    // A device error the event wait met; raised by the next ProcessEvents or Receive.
    int m_nRxError = 0;
    std::vector<uint8_t> m_aRBuf;
    TEvent* m_hSendEvent = nullptr;
    TEvent* m_hReceiveEvent = nullptr;

private:
    bool OnRxReady(short nRevents);
    bool OnTxReady(short nRevents);
    void StopWaits();
    // Moves m_rRxQueue into m_rIn; true when it held bytes.
    bool TakeRxQueue();
    // Reads what the device holds into m_rRxQueue; false when nothing came.
    bool ReadDevice(TByteBuffer& rTo);

    TEventSelection m_oRxSel;
    TEventSelection m_oTxSel;
};
