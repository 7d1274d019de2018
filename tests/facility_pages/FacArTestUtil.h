#pragma once

// Two facilities on a real database document with controllers of one and of two schedules, for the
// access-rights page's and dialog's tests: "Site" gets "Alpha door" (one schedule, zone 1 enabled) and
// "beta gate" (two schedules) through its area "Lobby", "Branch" gets "Gamma door" through its area "Hall".

#include "storage/DocTestUtil.h"

#include "foundation/uAppTypes.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <QStringList>

inline TCtrInfo* NewFacArCtr(TDbDoc& ADoc, int32_t ASn, const QString& AName, TCtrFlags AFlags)
{
    return ADoc.NewCtrInfo(MakeCtrId(0x25, ASn, 0), ASn % 200 + 1, 1024, AFlags, 0, 0, TPassPointType::pptUndef,
                           false, nullptr, AName, QString());
}

// Fills ADoc (open) with the two facilities and three controllers; VSite and VBranch get the facilities.
inline void MakeFacArDoc(TDbDoc& ADoc, TFacility*& VSite, TFacility*& VBranch, std::vector<TCtrInfo*>& VCtrs)
{
    ADoc.ClearFacilities();
    VSite = ADoc.NewFacility(QStringLiteral("Site"), QString(), -1);
    VBranch = ADoc.NewFacility(QStringLiteral("Branch"), QString(), -1);
    TArea* pSiteArea = VSite->NewArea(QStringLiteral("Lobby"), QString(), false, nullptr, -1);
    TArea* pBranchArea = VBranch->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    TCtrInfo* a = NewFacArCtr(ADoc, 101, QStringLiteral("Alpha door"), {});
    a->SetTz(0, 0, true, 8, 0, 17, 30, 0x1F, false, false);
    a->SetAreas(pSiteArea, nullptr, true);
    TCtrInfo* b = NewFacArCtr(ADoc, 102, QStringLiteral("beta gate"), {TCtrFlag::ctrfTwoBanks});
    b->SetAreas(pSiteArea, nullptr, true);
    b->SetTz(1, 1, true, 9, 5, 18, 0, 0x41, false, false);
    TCtrInfo* c = NewFacArCtr(ADoc, 103, QStringLiteral("Gamma door"), {});
    c->SetAreas(pBranchArea, nullptr, true);
    VCtrs = {a, b, c};
}

class FacArDocTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        MakeFacArDoc(*m_pDoc, m_pFac, m_pBranch, m_aCtrs);
    }
    TAccessRight* NewRight(const QString& AName, TAccessRight* AParent = nullptr)
    {
        return m_pFac->NewAccessRight(AName, QString(), false, AParent, -1);
    }
    static void SetPerms(TAccessRight* ARight, std::initializer_list<std::tuple<TCtrInfo*, uint16_t, uint16_t>> AItems)
    {
        TArCtrPermsList list;
        for (const auto& [pCtr, nIn, nOut] : AItems) {
            TArCtrPerms rec;
            rec.m_pCtrInfo = pCtr;
            rec.m_aTZs[0] = nIn;
            rec.m_aTZs[1] = nOut;
            list.Insert(rec);
        }
        ARight->SetCtrPerms(list);
    }
    // The right's words for a controller as "in/out" in hexadecimal, "-" when it does not list it.
    static QString Words(const TAccessRight* ARight, const TCtrInfo* ACtr)
    {
        const TArCtrPerms* p = ARight->GetCtrPerms(ACtr);
        return p == nullptr ? QStringLiteral("-")
                            : QStringLiteral("%1/%2").arg(p->m_aTZs[0], 0, 16).arg(p->m_aTZs[1], 0, 16);
    }
    TCtrInfo* Alpha() const { return m_aCtrs[0]; }
    TCtrInfo* Beta() const { return m_aCtrs[1]; }
    TCtrInfo* Gamma() const { return m_aCtrs[2]; }

    TFacility* m_pFac = nullptr;
    TFacility* m_pBranch = nullptr;
    std::vector<TCtrInfo*> m_aCtrs;
};
