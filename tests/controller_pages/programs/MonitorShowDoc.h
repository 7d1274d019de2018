#pragma once

// What the programs showing a controller tab's event monitor share: the emulator's controller as a
// record of the document with its monitor on, the keys 0x5A0000 to 0x5A0003 held by Ann, Bob, Cid and
// Dee Stone (the holders returned), and those keys put into cells 0 to 3 of bank 0 of its key memory.

#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/EmuCtrRecord.h"

#include <array>

inline TCtrInfo* NewMonitoredCtr(TDbDoc& ADoc, std::array<TEmployee*, 4>& VHolders)
{
    TCtrInfo* pCtrI = NewEmulatorCtrRecord(ADoc, QStringLiteral("/dev/null"), 8192);
    pCtrI->EnableEventMonitor(true);
    TFacility* pFac = ADoc.GetDefFacility(true);
    const char* const aNames[4] = {"Ann", "Bob", "Cid", "Dee"};
    for (int k = 0; k < 4; ++k) {
        VHolders[size_t(k)] =
            pFac->NewEmployee(QString::fromLatin1(aNames[k]), QStringLiteral("Stone"), QString(), 0, nullptr, nullptr,
                              nullptr, false, QString(), QString(), QString(), QString());
        pFac->NewKey(TKeyNum(0x5A0000 + k), false, TKeyType::ktSimple, VHolders[size_t(k)], nullptr, false,
                     QStringLiteral("Desk %1").arg(k), 0, -1);
    }
    return pCtrI;
}

// After the tab opened the key memory.
inline void PutKeysInCells(TCtrInfo& ACtrI)
{
    for (int k = 0; k < 4; ++k) {
        const int n = ACtrI.AddKey(TKeyNum(0x5A0000 + k), TKeyType::ktSimple, 0, 0);
        ACtrI.SetKeyBankParams(ACtrI.m_oCardsDump->m_oKeys[n], 0, ckmCell | ckmAccess, k, false, 255);
    }
}
