// The facilities dialog's working copy on a real database: new titles, deleting, moving, sorting and
// Apply, which writes once, creates once, keeps what it applied, deletes with the facility's tabs
// closed, and, when it fails, leaves database and facility list as they were (facilities it had
// deleted before the failure back in memory with their areas).

#include "storage/DocTestUtil.h"

#include "database/uDb.h"
#include "facility_pages/uFacilitiesDlgData.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Tests the working copy without a widget, on a document that starts with no facilities. A test
// loads m_oData from the document, edits entries there, and Apply() writes them back; DocNames()
// shows the document's side and Titles() the copy's. Reopen() reads the document from the database
// again, which tells what was stored from what merely sits in memory.
class FacilitiesDlgDataTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        m_pDoc->ClearFacilities();
    }
    void MakeFacilities(const QStringList& ANames)
    {
        // Descriptions follow the pattern North, North site; later tests compare against that
        // text.
        for (const QString& name : ANames)
            m_pDoc->NewFacility(name, name + QStringLiteral(" site"), -1);
    }
    QStringList DocNames() const
    {
        QStringList names;
        for (const auto& fac : m_pDoc->m_oFacs)
            names << fac->m_sName;
        return names;
    }
    QStringList Titles() const
    {
        QStringList titles;
        for (const TFacItem& item : m_oData.Items())
            titles << item.m_sTitle;
        return titles;
    }
    void Apply()
    {
        // The callback stands for closing a deleted facility's tabs. It reads the name, so the
        // facility must still be alive when it is called.
        m_oData.Apply(*m_pDoc, [this](TFacility* AFac) { m_aClosed << AFac->m_sName; });
    }

    TFacilitiesDlgData m_oData;
    QStringList m_aClosed;
};

TEST_F(FacilitiesDlgDataTest, NewTitlesTakeTheFirstFreeNumber)
{
    MakeFacilities({QStringLiteral("Facility")});
    m_oData.Load(*m_pDoc);
    for (int i = 0; i < 3; ++i)
        m_oData.Add();
    EXPECT_EQ(Titles(), (QStringList{"Facility", "Facility1", "Facility2", "Facility3"}));
    EXPECT_EQ(m_oData.CurSel(), 3);
    m_oData.SetCurSel(1);
    m_oData.Delete();
    EXPECT_EQ(m_oData.CurSel(), 1) << "the same place";
    // Facility1 was deleted, so 1 is the lowest free number although 2 and 3 are in use. The new
    // entry goes to the end, not into the gap.
    m_oData.Add();
    EXPECT_EQ(Titles(), (QStringList{"Facility", "Facility2", "Facility3", "Facility1"}));
    // Exact and case-sensitive: "facility" is another title.
    TFacilitiesDlgData other;
    EXPECT_TRUE(other.StoreCurrent(QString(), QString())) << "no entry: nothing to check";
    other.Add();
    ASSERT_TRUE(other.StoreCurrent(QStringLiteral("facility"), QString()));
    EXPECT_EQ(other.GenerateNewTitle(), QStringLiteral("Facility"));
}

TEST_F(FacilitiesDlgDataTest, AnEmptyTitleIsRefusedAndTheLastEntryDeletedMovesTheSelectionUp)
{
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South")});
    m_oData.Load(*m_pDoc);
    EXPECT_FALSE(m_oData.Modified());
    // A refused title keeps the text out as well: entry and modified state stay as they were.
    EXPECT_FALSE(m_oData.StoreCurrent(QString(), QStringLiteral("text")));
    EXPECT_EQ(m_oData.Current()->m_sTitle, QStringLiteral("North"));
    EXPECT_FALSE(m_oData.Modified());
    EXPECT_TRUE(m_oData.StoreCurrent(QStringLiteral("North"), QStringLiteral("North site")));
    EXPECT_FALSE(m_oData.Modified()) << "nothing changed";
    m_oData.SetCurSel(1);
    m_oData.Delete();
    EXPECT_EQ(m_oData.CurSel(), 0);
    m_oData.Delete();
    EXPECT_EQ(m_oData.CurSel(), -1);
    EXPECT_EQ(m_oData.Current(), nullptr);
}

TEST_F(FacilitiesDlgDataTest, MovesAndSortKeepTheCurrentEntry)
{
    MakeFacilities({QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("a")});
    m_oData.Load(*m_pDoc);
    EXPECT_FALSE(m_oData.CanMoveUp());
    m_oData.MoveDown();
    EXPECT_EQ(Titles(), (QStringList{"C", "b", "a"}));
    EXPECT_EQ(m_oData.CurSel(), 1);
    // The current entry b is at index 1 and ends up at 2, where CanMoveDown() is false; the
    // selection goes with the entry, not with the index.
    m_oData.Sort();
    EXPECT_EQ(Titles(), (QStringList{"C", "a", "b"})) << "ordinal: capitals first";
    EXPECT_EQ(m_oData.Current()->m_sTitle, QStringLiteral("b")) << "found again by id";
    EXPECT_FALSE(m_oData.CanMoveDown());

    // Two new entries of one title (no id): the first after sorting becomes current.
    m_oData.Add();
    ASSERT_TRUE(m_oData.StoreCurrent(QStringLiteral("B"), QString()));
    m_oData.Add();
    ASSERT_TRUE(m_oData.StoreCurrent(QStringLiteral("B"), QStringLiteral("second")));
    // Both new entries have id 0 and the title B, so nothing tells them apart in the search. The
    // selection lands on index 0 even though the entry described as second was added last and was
    // current before.
    m_oData.Sort();
    EXPECT_EQ(Titles(), (QStringList{"B", "B", "C", "a", "b"}));
    EXPECT_EQ(m_oData.CurSel(), 0);
}

TEST_F(FacilitiesDlgDataTest, ApplyWritesOnceCreatesOnceDeletesWithTheTabsAndKeepsOrder)
{
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East")});
    TFacility* north = m_pDoc->m_oFacs[0].get();
    m_oData.Load(*m_pDoc);
    ASSERT_TRUE(m_oData.StoreCurrent(QStringLiteral("North Gate"), QStringLiteral("main gate")));
    // The copy goes from North Gate, South, East to North Gate, East, South, so index 2 is South
    // when it is deleted below.
    m_oData.SetCurSel(2);
    m_oData.MoveUp(); // East before South
    m_oData.SetCurSel(2);
    m_oData.Delete(); // South
    m_oData.Add();
    Apply();
    EXPECT_FALSE(m_oData.Modified());
    EXPECT_EQ(DocNames(), (QStringList{"North Gate", "East", "Facility"}));
    EXPECT_EQ(m_pDoc->m_oFacs[0].get(), north) << "kept, not made anew";
    EXPECT_EQ(north->m_sDescription, QStringLiteral("main gate"));
    EXPECT_EQ(m_aClosed, QStringList{"South"});
    // Apply() writes the new record id back into the entry; an id of 0 would make the second
    // Apply() create another facility.
    ASSERT_NE(m_oData.Items()[2].m_nDbRecId, 0) << "the new entry knows its facility";

    // A second Apply updates instead of duplicating.
    Apply();
    EXPECT_EQ(DocNames(), (QStringList{"North Gate", "East", "Facility"}));
    Reopen();
    EXPECT_EQ(DocNames(), (QStringList{"North Gate", "East", "Facility"})) << "stored in that order";
    // Reached through the document again, since north points at an object from before the reload.
    EXPECT_EQ(m_pDoc->m_oFacs[0]->m_sDescription, QStringLiteral("main gate"));
}

TEST_F(FacilitiesDlgDataTest, AFailedApplyPutsDatabaseAndListBackAndARetryCreatesOnce)
{
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South")});
    m_oData.Load(*m_pDoc);
    ASSERT_TRUE(m_oData.StoreCurrent(QStringLiteral("Renamed"), QStringLiteral("new text")));
    // From here the copy goes South, Renamed, then South, Renamed, Facility, and after the
    // deletion Renamed, Facility.
    m_oData.MoveDown();
    m_oData.Add();
    m_oData.SetCurSel(0);
    m_oData.Delete(); // South
    // Closing the deleted facility's tab fails: everything before is undone.
    EXPECT_THROW(m_oData.Apply(*m_pDoc, [](TFacility*) { throw std::runtime_error("tab refused"); }),
                 std::runtime_error);
    EXPECT_EQ(DocNames(), (QStringList{"North", "South"}));
    EXPECT_EQ(m_pDoc->m_oFacs[0]->m_sDescription, QStringLiteral("North site"));
    for (const auto& fac : m_pDoc->m_oFacs)
        EXPECT_FALSE(fac->m_fDeleted);
    // Had the id stayed, a retry would look for a record that the rollback removed.
    EXPECT_EQ(m_oData.Items()[1].m_nDbRecId, 0) << "the new entry is new again";
    EXPECT_TRUE(m_oData.Modified()) << "the dialog keeps its copy";
    EXPECT_EQ(Titles(), (QStringList{"Renamed", "Facility"}));
    Reopen();
    EXPECT_EQ(DocNames(), (QStringList{"North", "South"})) << "the transaction was rolled back";

    // The retry creates the new facility once.
    Apply();
    EXPECT_EQ(DocNames(), (QStringList{"Renamed", "Facility"}));
    Reopen();
    EXPECT_EQ(DocNames(), (QStringList{"Renamed", "Facility"}));
}

TEST_F(FacilitiesDlgDataTest, FacilitiesDeletedBeforeAFailureComeBackInMemoryWithTheirAreas)
{
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East"), QStringLiteral("West")});
    // Hall belongs to East, one of the facilities deleted before the failure, so it shows whether
    // areas come back with their facility.
    TArea* hall = m_pDoc->m_oFacs[2]->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    std::vector<TFacility*> facs;
    for (const auto& fac : m_pDoc->m_oFacs)
        facs.push_back(fac.get());
    const int64_t southId = facs[1]->m_nDbRecId;
    // Each case deletes South, East and West: East and West (deleted first, from the end) are gone from
    // memory when the failure comes at South.
    const struct
    {
        const char* m_sFailure;
        std::function<void()> m_fnArm;
        std::function<void(TFacility*)> m_fnCloseTabs;
    } cases[] = {
        {"a tab that will not close", [] {},
         [](TFacility* AFac) {
             // West and East are deleted before this point, so the throw comes with two facilities
             // already out of the list.
             if (AFac->m_sName == QStringLiteral("South"))
                 throw std::runtime_error("tab refused");
         }},
        {"the database refusing the record",
         [&] {
             // The trigger makes SQLite abort the deletion of South's row and of no other. It is
             // temporary and thus belongs to the connection, not to the stored file. The id stays
             // valid across the Reopen() of the case before, as it comes from the record.
             TDbPlumbing::Exec(m_pDoc->Db(),
                               QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON fac WHEN old.fac_id = %1 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(southId));
         },
         [](TFacility*) {}},
    };
    for (const auto& c : cases) {
        m_oData.Load(*m_pDoc);
        // Index 1 three times: each deletion moves the next entry up, so South, East and West go
        // in turn.
        for (int i = 0; i < 3; ++i) {
            m_oData.SetCurSel(1);
            m_oData.Delete();
        }
        ASSERT_EQ(Titles(), QStringList{"North"});
        c.m_fnArm();
        EXPECT_ANY_THROW(m_oData.Apply(*m_pDoc, c.m_fnCloseTabs)) << c.m_sFailure;
        ASSERT_EQ(m_pDoc->m_oFacs.size(), facs.size()) << c.m_sFailure;
        for (size_t i = 0; i < facs.size(); ++i) {
            // Comparing addresses proves that the objects themselves came back, so pointers held
            // elsewhere stay valid.
            EXPECT_EQ(m_pDoc->m_oFacs[i].get(), facs[i]) << c.m_sFailure << ": the same facility, in its place";
            EXPECT_FALSE(facs[i]->m_fDeleted);
        }
        EXPECT_EQ(m_pDoc->m_oAreaMap.value(hall->m_nDbRecId), hall) << c.m_sFailure << ": its area is found again";
        Reopen();
        EXPECT_EQ(DocNames(), (QStringList{"North", "South", "East", "West"})) << c.m_sFailure;
        // Reopen() replaced the objects, so hall and facs are fetched anew for the next case. A
        // missing area gives null and stops the test at the check below.
        hall = m_pDoc->m_oFacs[2]->m_oAreas.IsEmpty() ? nullptr : m_pDoc->m_oFacs[2]->m_oAreas[0];
        ASSERT_NE(hall, nullptr);
        for (size_t i = 0; i < facs.size(); ++i)
            facs[i] = m_pDoc->m_oFacs[i].get();
    }
}

} // namespace
