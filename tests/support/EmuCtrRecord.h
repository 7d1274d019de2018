#pragma once

// The device emulator's controller (address 3, serial 0x1234, model code AModelCode) as a record of the
// program's document, on a serial port named after the emulator's endpoint, behind a converter of its
// own.

#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

inline TCtrInfo* NewEmulatorCtrRecord(TDbDoc& ADoc, const QString& AEndpoint, uint32_t ABankSize = 16384,
                                      uint8_t AModelCode = 0x24)
{
    TDbDocDevices& rDevs = ADoc.Devs();
    TCvtInfo* pCvt = rDevs.NewCvtInfo(TCvtModel::CvtModelQ814, 12345, QStringLiteral("Pty"), QString(), false, false,
                                      false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0, TCvtMode::CvtModeUndef,
                                      TCvtScanDevices{TCvtScanDevice::csdNetController}, TCtrScanMethod::ctrsmAuto);
    TCvtPortInfo* pPort = rDevs.NewPortInfo(TPortType::ptComPort, AEndpoint, -1, false, false, false, -1, pCvt);
    return ADoc.NewCtrInfo(MakeCtrId(AModelCode, 0x1234, 3), 3, ABankSize, {}, 0, 0, TPassPointType::pptUndef, false,
                           pPort, QStringLiteral("Gate"), QString());
}
