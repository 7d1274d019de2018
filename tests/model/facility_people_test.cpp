// Employees, keys and posts: name helpers, setters, holder links, the key index and the post order.

#include "model/FacTestUtil.h"

#include "foundation/uDateTime.h"

namespace {

// The expected parts stand in the order they have in a full name: last, first, second.
// SplitFullName takes its outputs as first, last, second.
struct TSplitCase
{
    const char* sFull;
    const char* sLast;
    const char* sFirst;
    const char* sSecond;
    bool fResult;
};

TEST(EmployeeNames, SplitFullName)
{
    // The text is cut at the first two spaces and the rest stays whole, so "van der Berg Jan"
    // gives "Berg Jan" as the second name. Spaces aren't merged: in "Petrov  Ivan" the empty piece
    // between them becomes the first name. A single word is the first name, not the last. The
    // result is false when no part gets any text.
    const TSplitCase aCases[] = {
        {"Ivan", "", "Ivan", "", true},
        {"Petrov Ivan", "Petrov", "Ivan", "", true},
        {"Petrov Ivan Sergeevich", "Petrov", "Ivan", "Sergeevich", true},
        {"van der Berg Jan", "van", "der", "Berg Jan", true},
        {"Petrov  Ivan", "Petrov", "", "Ivan", true},
        {" Ivan", "", "Ivan", "", true},
        {"", "", "", "", false},
        {" ", "", "", "", false},
    };
    for (const TSplitCase& c : aCases) {
        // The outputs start as "x", so a part that is left unwritten fails the comparison, also
        // when the result is false.
        QString f = QStringLiteral("x"), l = QStringLiteral("x"), s = QStringLiteral("x");
        EXPECT_EQ(TEmployee::SplitFullName(QString::fromUtf8(c.sFull), f, l, s), c.fResult) << c.sFull;
        EXPECT_EQ(l, QString::fromUtf8(c.sLast)) << c.sFull;
        EXPECT_EQ(f, QString::fromUtf8(c.sFirst)) << c.sFull;
        EXPECT_EQ(s, QString::fromUtf8(c.sSecond)) << c.sFull;
    }
}

TEST(EmployeeNames, FullNameAndBuildFullName)
{
    TEmployee e;
    e.SetNamesField(QStringLiteral("F"), QStringLiteral("L"), QString());
    EXPECT_EQ(e.GetFullName(), QStringLiteral("L F"));
    // An empty first name keeps its separators when there is a last name, hence two spaces in "L
    // S". With the second name alone no space is added.
    e.SetNamesField(QString(), QStringLiteral("L"), QStringLiteral("S"));
    EXPECT_EQ(e.GetFullName(), QStringLiteral("L  S"));
    e.SetNamesField(QString(), QString(), QStringLiteral("S"));
    EXPECT_EQ(e.GetFullName(), QStringLiteral("S"));

    EXPECT_EQ(TEmployee::BuildFullName(QStringLiteral("F"), QString(), QString()), QStringLiteral("F"));
    EXPECT_EQ(TEmployee::BuildFullName(QStringLiteral("F"), QString(), QStringLiteral("S")), QStringLiteral("F S"));
    // BuildFullName puts a space after a non-empty last name even if no first name follows, so the
    // result ends in a space.
    EXPECT_EQ(TEmployee::BuildFullName(QString(), QStringLiteral("L"), QString()), QStringLiteral("L "));
    EXPECT_EQ(TEmployee::BuildFullName(QStringLiteral("F"), QStringLiteral("L"), QStringLiteral("S")),
              QStringLiteral("L F S"));
}

TEST(EmployeeNames, SameNameFoldsAsciiCaseOnly)
{
    TEmployee e;
    e.SetNamesField(QStringLiteral("Ivan"), QStringLiteral("Petrov"), QString());
    EXPECT_TRUE(e.SameName(QStringLiteral("IVAN"), QStringLiteral("petrov"), QString()));
    // Nothing is trimmed: a second name of one space differs from an empty one.
    EXPECT_FALSE(e.SameName(QStringLiteral("Ivan"), QStringLiteral("Petrov"), QStringLiteral(" ")));
    // Cyrillic letters aren't folded, so names that differ in their case count as different.
    e.SetNamesField(QStringLiteral("Иван"), QStringLiteral("Petrov"), QString());
    EXPECT_FALSE(e.SameName(QStringLiteral("ИВАН"), QStringLiteral("Petrov"), QString()));
}

class FacilityPeopleTest : public FacDocTest
{
};

TEST_F(FacilityPeopleTest, NameAndPhotoCompareNamesWithoutCase)
{
    OpenDb();
    TFacility& f = NewFacility();
    TEmployee* e = f.NewEmployee(QStringLiteral("Ivan"), QStringLiteral("Petrov"), QString(), 0, nullptr, nullptr,
                                 nullptr, false, QString(), QString(), QStringLiteral("a.jpg"), QString());
    // Names that differ in case alone, with the same photo, are no change, so the result is false.
    EXPECT_FALSE(
        e->SetNameAndPhoto(QStringLiteral("IVAN"), QStringLiteral("PETROV"), QString(), QStringLiteral("a.jpg")));
    // The new photo makes this a change. The employee in memory still keeps the old spelling
    // "Ivan", while the row written to the database takes "IVAN".
    EXPECT_TRUE(
        e->SetNameAndPhoto(QStringLiteral("IVAN"), QStringLiteral("PETROV"), QString(), QStringLiteral("b.jpg")));
    EXPECT_EQ(e->FirstName(), QStringLiteral("Ivan"));
    EXPECT_EQ(e->Photo(), QStringLiteral("b.jpg"));
    // The database got the names as given.
    TFacility g;
    // The record id is all this second facility needs to load the stored rows, so the checks below
    // see the database and not the objects in memory.
    g.m_nDbRecId = f.m_nDbRecId;
    TDbFacRows::GetEmployeesAndKeys(m_oDoc->Db(), g);
    ASSERT_EQ(g.m_oEmps.Count(), 1);
    EXPECT_EQ(g.m_oEmps[0]->FirstName(), QStringLiteral("IVAN"));
    EXPECT_EQ(g.m_oEmps[0]->Photo(), QStringLiteral("b.jpg"));
}

TEST_F(FacilityPeopleTest, TheDocumentLearnsWhatChanged)
{
    TFacility& f = NewFacility();
    TEmployee* e = f.NewEmployee(QStringLiteral("A"), QString(), QString(), 0, nullptr, nullptr, nullptr, false,
                                 QString(), QString(), QString(), QString());
    TFacKey* k = f.NewKey(TKeyNum(1), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    struct TObs
    {
        // The update info is copied inside the handler because the checks read it after the
        // notification is over.
        TDbDoc::TUpdateInfo r;
        int n = 0;
        void OnChange(TSimpleNotifier* s)
        {
            ++n;
            // The cast holds because the handler is added to the document and to no other
            // notifier.
            r = *static_cast<TDbDoc*>(s)->U();
        }
    } obs;
    // The handler is added after the employee and key exist, so their creation isn't counted in n.
    m_oDoc->AddNotifyHandler<&TObs::OnChange>(&obs);
    // Both setters run inside one bracket, so their flags are gathered and the observer is called
    // once, when it closes.
    f.BeginUpdate();
    e->SetDescription(QStringLiteral("d"));
    k->SetEmployee(e, true);
    f.EndUpdate();
    EXPECT_EQ(obs.n, 1);
    using F = TDbDoc::TDbDocUFlag;
    EXPECT_TRUE(obs.r.m_nFlags.Contains(F::ddufFacility));
    EXPECT_TRUE(obs.r.m_nFlags.Contains(F::ddufEmp));
    EXPECT_TRUE(obs.r.m_nFlags.Contains(F::ddufFacKey));
    EXPECT_EQ(obs.r.m_nFacility, (TFacUFlags{TFacUFlag::facufEmp, TFacUFlag::facufFacKey}));
    // Giving the key a holder also changes the employee, whose key list grew. That is why
    // empufKeyList stands beside the description flag.
    EXPECT_EQ(obs.r.m_nEmp, (TEmpUFlags{TEmpUFlag::empufDescription, TEmpUFlag::empufKeyList}));
    EXPECT_EQ(obs.r.m_nFacKey, (TFacKeyUFlags{TFacKeyUFlag::fkufEmployee}));
    // The observer is a local variable, so it must be taken off the document before it goes out of
    // scope.
    m_oDoc->RemoveNotifyHandler(&obs);
}

TEST_F(FacilityPeopleTest, PropertiesCompareTheBirthDateByDay)
{
    TFacility& f = NewFacility();
    TPost* p = f.NewPost(QStringLiteral("Guard"));
    TDepartment* d1 = f.NewDepartment(QStringLiteral("D1"), QString(), false, nullptr, nullptr, -1);
    TDepartment* d2 = f.NewDepartment(QStringLiteral("D2"), QString(), false, nullptr, nullptr, -1);
    const TDateTime dt = EncodeDate(1990, 3, 4);
    TEmployee* e = f.NewEmployee(QStringLiteral("F"), QStringLiteral("L"), QString(), dt, p, d1, nullptr, false,
                                 QString(), QString(), QString(), QString());
    // A date counts whole days, with the time as a fraction, so dt + 0.5 is noon on the same day.
    // With the other values equal, nothing has changed and the head count of d1 stays 1.
    EXPECT_FALSE(e->SetProperties(QStringLiteral("F"), QStringLiteral("L"), QString(), dt + 0.5, p, d1, nullptr, false,
                                  QString(), QString(), QString(), QString()));
    EXPECT_EQ(d1->m_nEmployees, 1);
    // Moving the employee has to lower the count of the old department and raise that of the new
    // one in the same call. The null post clears the link.
    EXPECT_TRUE(e->SetProperties(QStringLiteral("F"), QStringLiteral("L"), QString(), dt, nullptr, d2, nullptr, true,
                                 QStringLiteral("123"), QString(), QString(), QString()));
    EXPECT_EQ(d1->m_nEmployees, 0);
    EXPECT_EQ(d2->m_nEmployees, 1);
    EXPECT_EQ(e->m_pPost, nullptr);
    EXPECT_TRUE(e->m_fArIndividual);
    EXPECT_TRUE(e->SetDepartment(nullptr, true));
    EXPECT_EQ(d2->m_nEmployees, 0);
    // The setters have kept the count right at 0, so updating it again finds nothing to change and
    // returns false.
    EXPECT_FALSE(d2->UpdateEmployeeCount());
}

TEST_F(FacilityPeopleTest, KeysMoveBetweenHoldersAndStayIndexedByNumber)
{
    TFacility& f = NewFacility();
    TEmployee* a = f.NewEmployee(QStringLiteral("A"), QString(), QString(), 0, nullptr, nullptr, nullptr, false,
                                 QString(), QString(), QString(), QString());
    TEmployee* b = f.NewEmployee(QStringLiteral("B"), QString(), QString(), 0, nullptr, nullptr, nullptr, false,
                                 QString(), QString(), QString(), QString());
    // Creating a key with a holder also puts it in that holder's list, so a has two keys before
    // anything moves.
    TFacKey* k1 = f.NewKey(TKeyNum(0x30), false, TKeyType::ktSimple, a, nullptr, false, QString(), 0, -1);
    TFacKey* k2 = f.NewKey(TKeyNum(0x10), false, TKeyType::ktSimple, a, nullptr, false, QString(), 0, -1);
    EXPECT_NE(k1->m_dtCreated, 0.0);
    ASSERT_EQ(a->m_aKeys.size(), 2u);

    // A move takes the key out of the old holder's list and appends it to the new one. If one side
    // were missed, the key would be held twice or by no one.
    EXPECT_TRUE(k1->SetEmployee(b, true));
    EXPECT_EQ(a->m_aKeys, std::vector<TFacKey*>{k2});
    EXPECT_EQ(b->m_aKeys, std::vector<TFacKey*>{k1});
    // Removing a key the employee no longer holds is reported with false.
    EXPECT_FALSE(a->_RemoveKey(k1));
    // Number, type and holder change in one call. The key joins the end of b's list, after k1.
    EXPECT_TRUE(k2->SetProperties(TKeyNum(0x20), true, TKeyType::ktMaster, b, nullptr, false, QStringLiteral("d")));
    EXPECT_TRUE(a->m_aKeys.empty());
    EXPECT_EQ(b->m_aKeys, (std::vector<TFacKey*>{k1, k2}));

    // The document rebuilds controller-key links when its bracket closes.
    f.BeginUpdate();
    EXPECT_TRUE(k1->SetKeyNum(TKeyNum(0x05)));
    // The flag can be seen set because the bracket is still open; closing it does the rebuild and
    // clears the flag.
    EXPECT_TRUE(m_oDoc->m_fResetKeyLinks);
    f.EndUpdate();
    EXPECT_FALSE(m_oDoc->m_fResetKeyLinks);
    // Setting the number the key already has is no change.
    EXPECT_FALSE(k1->SetKeyNum(TKeyNum(0x05)));
    int i = -1;
    // By now k1 went from 0x30 to 0x05 and k2 from 0x10 to 0x20. The index is ordered by number,
    // so a changed key has to be filed again: it must be found under the new number and no longer
    // under the old.
    EXPECT_TRUE(f.m_oKeyMap->Find(TKeyNum(0x05), i));
    EXPECT_EQ(f.m_oKeyMap->GetItem(i), k1);
    EXPECT_FALSE(f.m_oKeyMap->Find(TKeyNum(0x30), i));
    EXPECT_TRUE(f.m_oKeyMap->Find(TKeyNum(0x20), i));
    EXPECT_EQ(f.m_oKeyMap->GetItem(i), k2);
}

TEST_F(FacilityPeopleTest, PostsStaySortedByTitleIgnoringCase)
{
    TFacility& f = NewFacility();
    TPost* pB = f.NewPost(QStringLiteral("beta"));
    f.NewPost(QStringLiteral("Alpha"));
    f.NewPost(QStringLiteral("gamma"));
    // Joins the titles in list order, so one comparison checks both the content and the order.
    auto titles = [&] {
        QStringList a;
        for (TPost* p : *f.m_oPosts)
            a << p->m_sTitle;
        return a.join(QLatin1Char(','));
    };
    EXPECT_EQ(titles(), QStringLiteral("Alpha,beta,gamma"));
    // A new title moves the post to its sorted place. By character code "Zeta" would come before
    // "gamma", as Z is 0x5A and g is 0x67, so the last place shows that case is ignored.
    EXPECT_TRUE(pB->SetTitle(QStringLiteral("Zeta")));
    EXPECT_EQ(titles(), QStringLiteral("Alpha,gamma,Zeta"));
    EXPECT_TRUE(pB->SetTitle(QStringLiteral("aardvark")));
    EXPECT_EQ(titles(), QStringLiteral("aardvark,Alpha,gamma"));
    int i = -1;
    EXPECT_TRUE(f.m_oPosts->Find(QStringLiteral("GAMMA"), i));
    EXPECT_EQ(i, 2);
    // A failed search still sets i to the place where the title would go: "b" falls after "Alpha"
    // at 1 and before "gamma" at 2, so i is 2.
    EXPECT_FALSE(f.m_oPosts->Find(QStringLiteral("b"), i));
    EXPECT_EQ(i, 2);
}

} // namespace
