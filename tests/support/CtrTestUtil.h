#pragma once

// A controller record in a document of its own, for the tests of the controller model: the document
// (and its database object) is installed as the program's document for the test's lifetime, and the
// record belongs to a port of its own.

#include "database/uDb.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "storage/uDbDoc.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Number of cells per bank -> the bank size that gives it.
constexpr uint32_t BankSizeForCells(int ACells)
{
    return 192 + 8 * static_cast<uint32_t>(ACells);
}

inline TCtrFlags Flags(std::initializer_list<TCtrFlag> AFlags)
{
    return TCtrFlags(AFlags);
}

// Collects what observers of a controller record and of the document saw.
struct TCtrObserver
{
    std::vector<TCtrIUFlags> m_aCtrCalls;
    std::vector<TCtrIUFlags> m_aDocCalls; // the document's controller flags per notification
    std::vector<char> m_aOrder;           // 'd' document, 'c' controller

    void OnCtr(TSimpleNotifier* ASender)
    {
        TCtrInfo* pCtrI = TCtrInfo::FromSender(ASender);
        ASSERT_NE(pCtrI, nullptr);
        m_aCtrCalls.push_back(pCtrI->m_nU);
        m_aOrder.push_back('c');
    }
    void OnDoc(TSimpleNotifier* ASender)
    {
        auto* pDoc = static_cast<TDbDoc*>(ASender);
        ASSERT_NE(pDoc->U(), nullptr);
        m_aDocCalls.push_back(pDoc->U()->m_nCtrInfo);
        m_aOrder.push_back('d');
    }
};

class CtrDocFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pOldDoc = g_pDbDoc;
        g_pDbDoc = &m_oDoc;
        m_oPort.m_nDbRecId = 0;
    }
    void TearDown() override
    {
        m_oPort.m_oCtrs.clear();
        g_pDbDoc = m_pOldDoc;
    }

    // A new controller on the fixture's port with the given features and cells per bank.
    TCtrInfo& NewCtr(TCtrFlags AFlags = {}, int ACells = 4)
    {
        auto p = std::make_unique<TCtrInfo>(&m_oPort);
        p->SetId(0x00250000u | 1234u, BankSizeForCells(ACells));
        p->SetBankSizeAndFlags(BankSizeForCells(ACells), AFlags);
        TCtrInfo& r = *p;
        m_oPort.m_oCtrs.push_back(std::move(p));
        m_oDoc.m_oCtrs.push_back(&r);
        return r;
    }

    TDbDoc m_oDoc;
    TCvtPortInfo m_oPort;
    TDbDoc* m_pOldDoc = nullptr;
};
