// The access a key, an employee, a department and an access right give on each controller.

#include "model/FacTestUtil.h"

#include <array>
#include <map>
#include <string>

namespace {

// One access right of a case: its name, its parent's name ("" at the top) and its permission words.
struct TRightSpec
{
    const char* sName;
    // A parent has to stand earlier in aRights than its children: the test looks it up by name
    // among the rights made so far, and map::at throws for a name not there yet.
    const char* sParent;
    // The index picks a controller of the test's aCtrs, 0 to 2. In a word the low seven bits are
    // time zones and 0x0100 is any time. An empty list leaves the right as it was created, without
    // permissions.
    std::vector<std::array<uint16_t, 3>> aPerms; // controller index, entry word, exit word
};

// What one controller gives in one direction: the access and whether any right knew the controller.
struct TAccess
{
    int nAccess;
    // Tells a known controller with nothing granted, {0, true}, from one that no right in play
    // mentions, {0, false}.
    bool fFound;
    bool operator==(const TAccess& b) const { return nAccess == b.nAccess && fFound == b.fFound; }
};
// GoogleTest finds this by argument-dependent lookup, so a mismatch reads 21/found rather than a
// dump of bytes.
void PrintTo(const TAccess& a, std::ostream* os)
{
    *os << a.nAccess << (a.fFound ? "/found" : "/none");
}

constexpr TAccess None{0, false};

struct TCase
{
    const char* sName;
    std::vector<TRightSpec> aRights;
    const char* sDepAr; // the department's right, or nullptr for none
    const char* sEmpAr; // the holder's own right
    bool fEmpIndividual;
    bool fEmpInDep;
    const char* sKeyAr; // the key's own right
    bool fKeyIndividual;
    bool fKeyHeld;
    // Per controller 0, 1, 2: the key's entry and exit access.
    std::array<TAccess, 3> aIn;
    std::array<TAccess, 3> aOut;
};

void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.sName;
}

// Zones from a right, its parents, the holder and the department are joined bit by bit, for each
// controller and direction apart: 0x0010 and 0x0005 give 0x15, and 1, 2 and 4 from key, holder and
// department give 7. A 0x0100 anywhere in that chain makes the result 255. Other bits drop out, so
// 0x0280 gives 0 and 0xFE7F, whose bit 8 is clear, gives 0x7F. Found turns true for both
// directions once a right in the chain lists the controller.
const TCase aCases[] = {
    {"own zones joined with the parent's",
     {{"P", "", {{0, 0x0010, 0}}}, {"A", "P", {{0, 0x0005, 0}}}},
     nullptr,
     nullptr,
     false,
     false,
     "A",
     false,
     false,
     {TAccess{0x15, true}, None, None},
     {TAccess{0, true}, None, None}},
    {"a parent allowing any time gives 255",
     {{"P", "", {{0, 0x0100, 0}}}, {"A", "P", {{0, 0x0005, 0}}}},
     nullptr,
     nullptr,
     false,
     false,
     "A",
     false,
     false,
     {TAccess{255, true}, None, None},
     {TAccess{0, true}, None, None}},
    {"only the grandparent knows the controller",
     {{"G", "", {{1, 0x0003, 0x0041}}}, {"P", "G", {}}, {"A", "P", {}}},
     nullptr,
     nullptr,
     false,
     false,
     "A",
     false,
     false,
     {None, TAccess{3, true}, None},
     {None, TAccess{0x41, true}, None}},
    {"entry and exit are independent",
     {{"A", "", {{0, 0x0100, 0x0000}, {2, 0x0000, 0x0100}}}},
     nullptr,
     nullptr,
     false,
     false,
     "A",
     false,
     false,
     {TAccess{255, true}, None, TAccess{0, true}},
     {TAccess{0, true}, None, TAccess{255, true}}},
    {"bits other than the seven zones and any-time carry nothing",
     {{"A", "", {{0, 0x0280, 0xFE7F}}}},
     nullptr,
     nullptr,
     false,
     false,
     "A",
     false,
     false,
     {TAccess{0, true}, None, None},
     {TAccess{0x7F, true}, None, None}},
    {"a key without a right takes its holder's department's",
     {{"D", "", {{0, 0x0003, 0}}}},
     "D",
     nullptr,
     false,
     true,
     nullptr,
     false,
     true,
     {TAccess{3, true}, None, None},
     {TAccess{0, true}, None, None}},
    {"an individual key ignores its holder",
     {{"D", "", {{0, 0x0003, 0}}}},
     "D",
     nullptr,
     false,
     true,
     nullptr,
     true,
     true,
     {None, None, None},
     {None, None, None}},
    {"an individual holder ignores the department",
     {{"D", "", {{0, 0x0001, 0}, {1, 0x0002, 0}}}, {"E", "", {{0, 0x0004, 0}}}},
     "D",
     "E",
     true,
     true,
     nullptr,
     false,
     true,
     {TAccess{4, true}, None, None},
     {TAccess{0, true}, None, None}},
    {"key, holder and department rights add up",
     {{"D", "", {{0, 0x0004, 0}, {2, 0x0100, 0}}}, {"E", "", {{0, 0x0002, 0}}}, {"K", "", {{0, 0x0001, 0x0008}}}},
     "D",
     "E",
     false,
     true,
     "K",
     false,
     true,
     {TAccess{7, true}, None, TAccess{255, true}},
     {TAccess{8, true}, None, TAccess{0, true}}},
    {"a key's own 255 stays 255",
     {{"D", "", {{1, 0x0001, 0}}}, {"K", "", {{1, 0x0100, 0}}}},
     "D",
     nullptr,
     false,
     true,
     "K",
     false,
     true,
     {None, TAccess{255, true}, None},
     {None, TAccess{0, true}, None}},
    {"a holder without a department adds only its own right",
     {{"E", "", {{2, 0x0040, 0}}}},
     nullptr,
     "E",
     false,
     false,
     nullptr,
     false,
     true,
     {None, None, TAccess{0x40, true}},
     {None, None, TAccess{0, true}}},
    {"a key without a right or holder has no access anywhere",
     {{"X", "", {{0, 0x0001, 0}}}},
     nullptr,
     nullptr,
     false,
     false,
     nullptr,
     false,
     false,
     {None, None, None},
     {None, None, None}},
};

class FacilityAccessTest : public FacDocTest, public ::testing::WithParamInterface<TCase>
{
};

TEST_P(FacilityAccessTest, KeyAccessPerController)
{
    const TCase& c = GetParam();
    // Ids chosen so that the unsigned order differs from the signed one.
    TCtrInfo* aCtrs[3] = {AddCtr(0x80000001u), AddCtr(5), AddCtr(0xFFFFFFFFu)};
    TFacility& f = NewFacility();
    std::map<std::string, TAccessRight*> oRights;
    for (const TRightSpec& r : c.aRights) {
        TAccessRight* pParent = *r.sParent ? oRights.at(r.sParent) : nullptr;
        TAccessRight* p = f.NewAccessRight(QString::fromUtf8(r.sName), QString(), false, pParent, -1);
        TArCtrPermsList l;
        for (const auto& a : r.aPerms)
            l.Insert(TArCtrPerms{aCtrs[a[0]], {a[1], a[2]}});
        if (!r.aPerms.empty()) {
            ASSERT_TRUE(p->SetCtrPerms(l));
        }
        oRights[r.sName] = p;
    }
    // A null name stands for no right and must not reach oRights.at, which would build a
    // std::string from it.
    auto right = [&](const char* s) { return s ? oRights.at(s) : nullptr; };
    TDepartment* pDep = f.NewDepartment(QStringLiteral("Dep"), QString(), false, nullptr, right(c.sDepAr), -1);
    TEmployee* pEmp =
        f.NewEmployee(QStringLiteral("F"), QStringLiteral("L"), QString(), 0, nullptr, c.fEmpInDep ? pDep : nullptr,
                      right(c.sEmpAr), c.fEmpIndividual, QString(), QString(), QString(), QString());
    TFacKey* pKey = f.NewKey(TKeyNum(0x123456), false, TKeyType::ktSimple, c.fKeyHeld ? pEmp : nullptr, right(c.sKeyAr),
                             c.fKeyIndividual, QString(), 0, -1);
    for (int i = 0; i < 3; ++i) {
        for (int nDir = 0; nDir < 2; ++nDir) {
            // A start value that no case expects: a controller that is not found must still have 0
            // written to n, or the comparison with None fails.
            uint8_t n = 0xAA;
            const bool fFound = pKey->GetAccessForCtr(aCtrs[i], nDir, n);
            // The parentheses around TAccess{n, fFound} keep its comma from splitting the macro's
            // arguments.
            EXPECT_EQ((TAccess{n, fFound}), (nDir == 0 ? c.aIn : c.aOut)[i])
                << c.sName << ", controller " << i << (nDir == 0 ? " entry" : " exit");
        }
    }
}

// Test names may hold only letters, digits and underscores, so a case goes by its index, case0
// being the first of aCases; inserting a case renumbers those after it. The case's own text comes
// out through PrintTo.
INSTANTIATE_TEST_SUITE_P(Trees, FacilityAccessTest, ::testing::ValuesIn(aCases),
                         [](const ::testing::TestParamInfo<TCase>& i) { return "case" + std::to_string(i.index); });

class FacilityPermsTest : public FacDocTest
{
};

TEST_F(FacilityPermsTest, PermissionListIsOrderedByUnsignedIdLargerFirstAndHoldsEachControllerOnce)
{
    TCtrInfo* a = AddCtr(7);
    TCtrInfo* b = AddCtr(0x90000000u);
    TCtrInfo* c = AddCtr(0x10);
    // Controller a is given twice: the list holds three entries and the later 4 replaces the 1.
    // The order is 0x90000000, 0x10, 7; compared as signed numbers, 0x90000000 would be negative
    // and come last.
    TArCtrPermsList l = Perms({{a, 1, 0}, {b, 2, 0}, {c, 3, 0}, {a, 4, 0}});
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l[0].m_pCtrInfo, b);
    EXPECT_EQ(l[1].m_pCtrInfo, c);
    EXPECT_EQ(l[2].m_pCtrInfo, a);
    EXPECT_EQ(l[2].m_aTZs[0], 4);
    EXPECT_EQ(l.IndexOf(c), 1);
    EXPECT_EQ(l.IndexOf(AddCtr(8)), -1);
    // Two empty lists do not count as equal, in line with the next test, where setting an empty
    // list on a right without permissions reports a change.
    EXPECT_FALSE(TArCtrPermsList().IsEqual(TArCtrPermsList()));
    EXPECT_TRUE(l.IsEqual(Perms({{c, 3, 0}, {a, 4, 0}, {b, 2, 0}})));
    EXPECT_FALSE(l.IsEqual(Perms({{c, 3, 0}, {a, 4, 1}, {b, 2, 0}})));
}

TEST_F(FacilityPermsTest, SettingPermissionsComparesTheWholeList)
{
    TCtrInfo* a = AddCtr(1);
    TFacility& f = NewFacility();
    TAccessRight* r = f.NewAccessRight(QStringLiteral("R"), QString(), false, nullptr, -1);
    int nCalls = 0;
    struct TObs
    {
        int* p;
        TFacUFlags* pFlags;
        // The handler is added to f alone, so the notifier is a TFacility and the downcast holds.
        void OnChange(TSimpleNotifier* s)
        {
            ++*p;
            *pFlags = static_cast<TFacility*>(s)->m_nU;
        }
    };
    TFacUFlags nFlags;
    TObs obs{&nCalls, &nFlags};
    f.AddNotifyHandler<&TObs::OnChange>(&obs);
    // An empty list on a right without permissions still counts as a change.
    EXPECT_TRUE(r->SetCtrPerms(TArCtrPermsList()));
    EXPECT_EQ(nCalls, 1);
    EXPECT_TRUE(nFlags.Contains(TFacUFlag::facufAR));
    EXPECT_TRUE(r->SetCtrPerms(Perms({{a, 1, 2}})));
    // The same words again: false comes back and no notice goes out, so the count stays at 2.
    EXPECT_FALSE(r->SetCtrPerms(Perms({{a, 1, 2}})));
    EXPECT_EQ(nCalls, 2);
    const TArCtrPerms* p = r->GetCtrPerms(a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_aTZs[1], 2);
    r->ClearCtrPerms();
    EXPECT_EQ(r->GetCtrPerms(a), nullptr);
    // The facility holds the address of a local object, so the handler comes off before obs goes
    // out of scope.
    f.RemoveNotifyHandler(&obs);
}

} // namespace
