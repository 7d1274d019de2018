#pragma once

// A controller with two joined banks of 32,768 cells and its open key memory, in a document of its
// own installed as the program's document while the rig lives: the record of the key benchmarks.

#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <memory>

struct TJoinedCtrRig
{
    static constexpr int kCellsPerBank = 32768;
    static constexpr uint32_t kBankSize = 192 + 8 * kCellsPerBank;

    TDbDoc oDoc;
    TCvtPortInfo oPort;
    TCtrInfo* pCtrI = nullptr;

    TJoinedCtrRig()
    {
        g_pDbDoc = &oDoc;
        auto p = std::make_unique<TCtrInfo>(&oPort);
        p->SetId(MakeCtrId(0x2F, 77, 0), kBankSize);
        p->SetBankSizeAndFlags(kBankSize, {TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin});
        pCtrI = p.get();
        oPort.m_oCtrs.push_back(std::move(p));
        pCtrI->OpenCardsDump();
    }
    ~TJoinedCtrRig()
    {
        oPort.m_oCtrs.clear();
        g_pDbDoc = nullptr;
    }
    TJoinedCtrRig(const TJoinedCtrRig&) = delete;
    TJoinedCtrRig& operator=(const TJoinedCtrRig&) = delete;
};
