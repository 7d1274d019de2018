// Links from a controller's keys to the facility keys and holders of the same number, and the key-table
// columns that sort by them.

#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "support/CtrTestUtil.h"

#include <gtest/gtest.h>

namespace {

class CtrKeyLinks : public CtrDocFixture
{
protected:
    TDKey* Key(TCtrInfo& c, uint64_t n)
    {
        return c.m_oCardsDump->m_oKeys[c.AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 0)];
    }
};

TEST_F(CtrKeyLinks, HolderAndDescriptionGoThroughTheDefaultFacility)
{
    TCtrInfo& c = NewCtr();
    c.OpenCardsDump();
    TDKey* k1 = Key(c, 0x111111);
    TDKey* k2 = Key(c, 0x222222);
    EXPECT_EQ(c.GetFacKey(k1), nullptr); // looked up once: none yet
    EXPECT_NE(k1->m_nFlags & dkmFacKeyKnown, 0u);

    TCtrObserver obs;
    c.AddNotifyHandler<&TCtrObserver::OnCtr>(&obs);
    // The facility key is created with the description, so the description itself did not change.
    EXPECT_FALSE(c.SetKeyEmployee(k1, ckmEmployee | ckmDescription, QStringLiteral("Smith John Paul"),
                                  QStringLiteral("Badge 7"), QString()));
    ASSERT_EQ(m_oDoc.m_oFacs.size(), 1u);
    EXPECT_EQ(m_oDoc.m_oFacs[0]->m_sName, TDbDoc::DefFacilityName());
    TFacKey* fk = c.GetFacKey(k1);
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->Description(), QStringLiteral("Badge 7"));
    TEmployee* e = c.GetEmployee(k1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->LastName(), QStringLiteral("Smith"));
    EXPECT_EQ(e->FirstName(), QStringLiteral("John"));
    EXPECT_FALSE(c.SetKeyEmployee(k1, ckmDescription, QString(), QStringLiteral("Badge 7"), QString()));
    EXPECT_TRUE(c.SetKeyEmployee(k1, ckmDescription, QString(), QStringLiteral("Badge 8"), QString()));
    ASSERT_FALSE(obs.m_aCtrCalls.empty());
    EXPECT_TRUE(obs.m_aCtrCalls.back().Contains(TCtrIUFlag::ciufXParam));
    EXPECT_EQ(c.GetEmployee(k1), e); // the holder was not asked to change

    // The second key's holder is found by name, not created again.
    EXPECT_TRUE(c.SetKeyEmployee2(k2, QStringLiteral("john"), QStringLiteral("SMITH"), QStringLiteral("Paul")));
    EXPECT_EQ(c.GetEmployee(k2), e);
    EXPECT_EQ(m_oDoc.m_oFacs[0]->m_oEmps.Count(), 1);
    EXPECT_TRUE(c.SetKeyEmployee2(k2, QString(), QString(), QString()));
    EXPECT_EQ(c.GetEmployee(k2), nullptr);
    c.RemoveNotifyHandler(&obs);
}

TEST_F(CtrKeyLinks, KeysWithoutAHolderSortLastInBothDirections)
{
    TCtrInfo& c = NewCtr();
    c.OpenCardsDump();
    TDKey* kNone = Key(c, 0x1);
    TDKey* kB = Key(c, 0x2);
    TDKey* kA = Key(c, 0x3);
    c.SetKeyEmployee(kB, ckmEmployee, QStringLiteral("Brown Bob"), QString(), QString());
    c.SetKeyEmployee(kA, ckmEmployee, QStringLiteral("adams Ann"), QString(), QString());
    const TCardsDump& d = *c.m_oCardsDump;
    for (const int32_t nSort : {15, -15}) {
        c.SetKeysSort(nSort);
        c.UpdateKeysSort();
        EXPECT_EQ(d.m_oKeys[2], kNone) << nSort;
        EXPECT_EQ(d.m_oKeys[0], nSort > 0 ? kA : kB) << nSort; // case does not matter
    }
}

} // namespace
