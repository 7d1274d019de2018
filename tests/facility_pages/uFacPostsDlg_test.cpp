// The posts dialog on a real database, offscreen: the working copy renamed, added to and deleted from,
// applied twice without making anything twice, posts whose titles differ only in case order ("apple",
// "Banana") keeping their employees, a cleared title deleting its post, and the delete question.

#include "FacKeyTestUtil.h"

#include "facility_pages/uFacPostsDlg.h"
#include "support/gui/ConfirmingHost.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uTableCtrl.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the real dialog on the base fixture's facility, m_pFac. Edits change the dialog's working
// copy, read by CopyTitles(); Apply() carries them into the facility, read by Titles(), and
// StoredTitles() reads them back from the database. Confirmation questions go to m_oHost, which
// records them in m_aAsked and replies from m_aAnswers.
class FacPostsDlgTest : public FacKeyDocTest
{
protected:
    void SetUp() override
    {
        FacKeyDocTest::SetUp();
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        // The dialog refers to the facility, so it goes before the base fixture takes the document
        // down.
        m_pDlg.reset();
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
        FacKeyDocTest::TearDown();
    }
    TfmFacPostsDlg& Open()
    {
        m_pDlg = std::make_unique<TfmFacPostsDlg>(m_oHost, *m_pFac);
        m_pDlg->show();
        return *m_pDlg;
    }
    TEmployee* AddEmp(const QString& AName, TPost* APost)
    {
        return m_pFac->NewEmployee(AName, QString(), QString(), 0, APost, nullptr, nullptr, false, QString(), QString(),
                                   QString(), QString());
    }
    QStringList Titles() const
    {
        QStringList a;
        for (const TPost* p : *m_pFac->m_oPosts)
            a << p->m_sTitle;
        return a;
    }
    QStringList CopyTitles() const
    {
        QStringList a;
        for (const TPost* p : m_pDlg->Data().Posts())
            a << p->m_sTitle;
        return a;
    }
    // The facility's posts as the database holds them, after the document is read anew.
    QStringList StoredTitles()
    {
        // The dialog must go before the facility it refers to is replaced. Posts and employees
        // fetched before this call belong to the old document and must not be used after it;
        // m_pFac is pointed at the new one.
        m_pDlg.reset();
        Reopen();
        m_pFac = m_pDoc->m_oFacs.empty() ? nullptr : m_pDoc->m_oFacs[0].get();
        return m_pFac != nullptr ? Titles() : QStringList{};
    }
    // The title typed over the selected row's, as a user does.
    void Type(const QString& AText)
    {
        // With the text selected the first key replaces it. Clearing needs a key of its own, since
        // keyClicks sends nothing for an empty text.
        m_pDlg->edtTitle->selectAll();
        if (AText.isEmpty())
            QTest::keyClick(m_pDlg->edtTitle, Qt::Key_Backspace);
        else
            QTest::keyClicks(m_pDlg->edtTitle, AText);
    }

    ConfirmingHost m_oHost;
    std::unique_ptr<TfmFacPostsDlg> m_pDlg;
};

TEST_F(FacPostsDlgTest, PostsWhoseCaseOrdersDifferKeepTheirEmployeesThroughTwoApplies)
{
    // Ordinal order would put Banana first, as capitals precede small letters; the facility's
    // order puts apple first. Were the two mixed when rows are matched to posts, the employees
    // could end up with the wrong post.
    TPost* apple = m_pFac->NewPost(QStringLiteral("apple"));
    TPost* banana = m_pFac->NewPost(QStringLiteral("Banana"));
    TEmployee* ann = AddEmp(QStringLiteral("Ann"), apple);
    TEmployee* bob = AddEmp(QStringLiteral("Bob"), banana);
    const int64_t nAppleId = apple->m_nDbRecId;
    TfmFacPostsDlg& dlg = Open();
    EXPECT_EQ(CopyTitles(), (QStringList{"apple", "Banana"})) << "the facility's own order";
    EXPECT_EQ(dlg.ViewData().Item(0).m_aText[3], QStringLiteral("1")) << "NoE";
    // The added row becomes the selected one, so the typing below names it and leaves the others
    // alone.
    dlg.AddPost();
    Type(QStringLiteral("cherry"));
    ASSERT_TRUE(dlg.Apply());
    // The copy has to know the post made for cherry by now, or this call would make another.
    ASSERT_TRUE(dlg.Apply()) << "a second apply changes nothing";
    EXPECT_EQ(Titles(), (QStringList{"apple", "Banana", "cherry"}));
    EXPECT_EQ(ann->m_pPost, m_pFac->m_oPosts->operator[](0));
    EXPECT_EQ(ann->m_pPost->m_nDbRecId, nAppleId);
    EXPECT_EQ(bob->m_pPost->m_sTitle, QStringLiteral("Banana"));
    EXPECT_EQ(StoredTitles(), (QStringList{"apple", "Banana", "cherry"}));
    // Ann and Bob are counted through the reread facility, because their old pointers went with
    // the old document.
    int nWithPost = 0;
    for (const TEmployee* p : m_pFac->m_oEmps)
        nWithPost += p->m_pPost != nullptr ? 1 : 0;
    EXPECT_EQ(nWithPost, 2) << "the stored employees still hold their posts";
}

TEST_F(FacPostsDlgTest, TheCopysEditsReachTheFacilityOnlyOnApply)
{
    struct TCase
    {
        const char* sName;
        std::function<void(TfmFacPostsDlg&)> fnEdit;
        QStringList aAfter;
        int nEmpsWithPost;
    };
    const std::vector<TCase> aCases{
        {"a post added without a title makes nothing; its row stays",
         [](TfmFacPostsDlg& d) { d.AddPost(); },
         {"Driver", "Guard"},
         2},
        {"a cleared title deletes its post; its employee has none",
         [this](TfmFacPostsDlg&) { Type(QString()); },
         {"Guard"},
         1},
        {"a renamed post keeps its employee",
         [this](TfmFacPostsDlg&) { Type(QStringLiteral("Chauffeur")); },
         {"Chauffeur", "Guard"},
         2},
        {"a deleted row deletes its post", [](TfmFacPostsDlg& d) { d.DeletePost(); }, {"Guard"}, 1},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sName);
        // The dialog of the case before goes first, as the facility under it is emptied here,
        // employees before the posts they hold.
        m_pDlg.reset();
        m_pFac->ClearEmployees();
        while (m_pFac->m_oPosts->Count() > 0)
            m_pFac->DeletePost(0);
        AddEmp(QStringLiteral("Dan"), m_pFac->NewPost(QStringLiteral("Driver")));
        AddEmp(QStringLiteral("Gil"), m_pFac->NewPost(QStringLiteral("Guard")));
        TfmFacPostsDlg& dlg = Open();
        // The edits act on the selected row, so the expected results hold only if that is Driver,
        // Dan's post.
        ASSERT_EQ(dlg.CurSel(), 0) << "the first row selected";
        c.fnEdit(dlg);
        EXPECT_EQ(Titles(), (QStringList{"Driver", "Guard"})) << "nothing before apply";
        ASSERT_TRUE(dlg.Apply());
        EXPECT_EQ(Titles(), c.aAfter);
        int n = 0;
        for (const TEmployee* p : m_pFac->m_oEmps)
            n += p->m_pPost != nullptr ? 1 : 0;
        EXPECT_EQ(n, c.nEmpsWithPost);
        // Holds in the first case too, where the copy still has a row the facility lacks.
        EXPECT_FALSE(dlg.btnApply->isEnabled());
    }
    // The added row without a title stays in the copy.
    m_pDlg.reset();
    TfmFacPostsDlg& dlg = Open();
    dlg.AddPost();
    ASSERT_TRUE(dlg.Apply());
    // The last case left Guard alone in the facility, so the copy has 1 + 1 = 2 rows.
    EXPECT_EQ(dlg.Data().Count(), m_pFac->m_oPosts->Count() + 1);
}

TEST_F(FacPostsDlgTest, ARenamedRowMovesToItsPlaceWhileTyped)
{
    m_pFac->NewPost(QStringLiteral("Accountant"));
    m_pFac->NewPost(QStringLiteral("Clerk"));
    m_pFac->NewPost(QStringLiteral("Manager"));
    TfmFacPostsDlg& dlg = Open();
    // The title edit takes the focus as the window's first field, its text selected: Home first, so that
    // the typing goes before the title rather than replacing it.
    QTest::keyClick(dlg.edtTitle, Qt::Key_Home);
    QTest::keyClicks(dlg.edtTitle, QStringLiteral("Z"));
    // ZAccountant sorts behind Manager, so the row goes from 0 to 2 while its title is being
    // edited.
    EXPECT_EQ(CopyTitles(), (QStringList{"Clerk", "Manager", "ZAccountant"}));
    EXPECT_EQ(dlg.CurSel(), 2) << "the selection follows the row";
    EXPECT_EQ(dlg.lvPosts->ItemIndex(), 2);
    EXPECT_TRUE(dlg.btnApply->isEnabled());
    dlg.edtTitle->selectAll();
    // The first key makes the title B, which moves the row to the top; the remaining keys must
    // still reach the same post.
    QTest::keyClicks(dlg.edtTitle, QStringLiteral("Boss"));
    EXPECT_EQ(CopyTitles(), (QStringList{"Boss", "Clerk", "Manager"}));
    EXPECT_EQ(dlg.CurSel(), 0);
    EXPECT_EQ(Titles(), (QStringList{"Accountant", "Clerk", "Manager"}));
}

TEST_F(FacPostsDlgTest, DeleteAsksOnlyForATitledPostAndNoKeepsIt)
{
    m_pFac->NewPost(QStringLiteral("Guard"));
    TfmFacPostsDlg& dlg = Open();
    m_oHost.m_aAnswers = {false};
    dlg.DeletePost();
    ASSERT_EQ(m_oHost.m_aAsked.size(), 1u);
    EXPECT_EQ(m_oHost.m_aAsked[0].first, QStringLiteral("Delete \"Guard\"?"));
    EXPECT_EQ(dlg.Data().Count(), 1);
    EXPECT_FALSE(dlg.Modified());
    dlg.AddPost();
    ASSERT_EQ(dlg.CurSel(), 0) << "the empty title sorts first";
    dlg.DeletePost();
    EXPECT_EQ(m_oHost.m_aAsked.size(), 1u) << "an empty title asks nothing";
    EXPECT_EQ(CopyTitles(), QStringList{"Guard"});
    // The one scripted answer went to the first question. With none left this question counts as
    // confirmed, and the copy ends up empty.
    dlg.DeletePost();
    EXPECT_EQ(m_oHost.m_aAsked.size(), 2u);
    EXPECT_EQ(dlg.Data().Count(), 0);
    EXPECT_FALSE(dlg.btnDelete->isEnabled());
    EXPECT_FALSE(dlg.edtTitle->isEnabled()) << "no selection";
}

} // namespace
