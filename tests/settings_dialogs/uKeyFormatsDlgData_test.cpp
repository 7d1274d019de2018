// The key formats dialog's rules on a real database holding the built-in formats: the table's cells
// with their samples, Apply writing the working copy in one transaction (kept ids, added and deleted
// formats, one notification), "Reset list" keeping a namesake's id, and Apply failing on a database
// made read-only and on a write refused half-way: the document's formats as the database holds them,
// the ids given in that Apply taken back, and a retry that adds the new format once.

#include "storage/DocTestUtil.h"

#include "database/uDb.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTaskRows.h"
#include "settings_dialogs/uKeyFormatDlgData.h"
#include "settings_dialogs/uKeyFormatsDlgData.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <gtest/gtest.h>

namespace {

class KeyFormatsDlgDataTest : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        Reopen(); // the new database's built-in key formats load on the next opening
        ASSERT_GT(m_pDoc->m_oKeyFmts.Count(), 3);
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
        DocFileTest::TearDown();
    }
    static int Find(const TKeyFormatList& AList, const char* AName)
    {
        int n = -1;
        return AList.SearchName(QString::fromUtf8(AName), n) ? n : -1;
    }
    static QStringList Names(const TKeyFormatList& AList)
    {
        QStringList a;
        for (int i = 0; i < AList.Count(); ++i)
            a << AList[i]->m_sName;
        return a;
    }
    // Name and ten texts of every format, as the database holds them.
    QStringList Stored()
    {
        TKeyFormatList stored;
        TDbTaskRows::GetKeyFormats(m_pDoc->Db(), stored);
        return Texts(stored);
    }
    static QStringList Texts(const TKeyFormatList& AList)
    {
        QStringList a;
        for (int i = 0; i < AList.Count(); ++i) {
            const TKeyFormat& f = *AList[i];
            a << QStringList{QString::number(f.m_nDbRecId), f.m_sName, f.m_sFPattern6, f.m_sFParams6, f.m_sFPattern3,
                             f.m_sFParams3, f.m_sPPattern6, f.m_sPParams6, f.m_sPPattern3, f.m_sPParams3, f.m_sValidChars}
                     .join(QLatin1Char('|'));
        }
        return a;
    }
    // The editor's way of changing the working copy: a rename, or a new format copied from another.
    static void Rename(TKeyFormatsDlgData& AData, const char* AFrom, const char* ATo)
    {
        TKeyFormatDlgData e(AData.Formats(), Find(AData.Formats(), AFrom), TKeyNum());
        e.Show();
        e.EditText(TKeyFmtField::kffTitle, QString::fromUtf8(ATo));
        ASSERT_TRUE(e.Apply({}));
        AData.EditorApplied(e.TestNum());
    }
    static void AddCopy(TKeyFormatsDlgData& AData, const char* AFrom, const char* AName)
    {
        const TKeyFormat& f = *AData.Formats()[Find(AData.Formats(), AFrom)];
        TKeyFormatDlgData e(AData.Formats(), -1, TKeyNum());
        e.Show();
        const QString a[] = {QString::fromUtf8(AName), f.m_sValidChars, f.m_sFPattern6, f.m_sFParams6, f.m_sFPattern3,
                             f.m_sFParams3, f.m_sPPattern6, f.m_sPParams6, f.m_sPPattern3, f.m_sPParams3};
        for (int i = 0; i < kKeyFmtFieldCount; ++i)
            e.EditText(TKeyFmtField(i), a[i]);
        ASSERT_TRUE(e.Apply({}));
        AData.EditorApplied(e.TestNum());
    }
};

TEST_F(KeyFormatsDlgDataTest, TheTableWritesBothSamplesInEachFormatAndLeavesACellEmptyWhenItCannot)
{
    TKeyFormatsDlgData d;
    d.Show(m_pDoc->m_oKeyFmts);
    // A format whose long pattern names a byte no formatter knows.
    AddCopy(d, "Dallas", "Broken");
    d.Formats()[Find(d.Formats(), "Broken")]->m_sFParams6 = QStringLiteral("b5 zz");
    d.Formats()[Find(d.Formats(), "Broken")]->m_sFPattern3.clear();
    const uint8_t aCard[] = {0x11, 0x22, 0x33, 0x44};
    TCardNum card;
    card.SetUID(aCard, 4);
    d.SetSamples(TKeyNum(card));
    TKeyFormatViewData& vd = d.ViewData();
    EXPECT_EQ(vd.LongNum().GetLength(), 4);
    EXPECT_EQ(vd.ShortNum().GetLength(), 3);
    using V = TKeyFormatViewData;
    const struct
    {
        const char* m_sName;
        const char* m_sLong;
        const char* m_sShort;
    } cases[] = {
        {"Dallas", "00 00 44 33 22 11", "33 22 11"}, // the 4-byte number, then its first three bytes
        {"Decimal", "1144201745", "3351057"},
        {"Broken", "", ""},
    };
    for (const auto& c : cases) {
        const int nRow = Find(d.Formats(), c.m_sName);
        ASSERT_GE(nRow, 0) << c.m_sName;
        EXPECT_EQ(vd.CellText(nRow, V::kColIdx), QString::number(nRow + 1));
        EXPECT_EQ(vd.CellText(nRow, V::kColName), QString::fromUtf8(c.m_sName));
        EXPECT_EQ(vd.CellText(nRow, V::kColLong), QString::fromUtf8(c.m_sLong)) << c.m_sName;
        EXPECT_EQ(vd.CellText(nRow, V::kColShort), QString::fromUtf8(c.m_sShort)) << c.m_sName;
    }
    EXPECT_EQ(vd.GetCount(), d.Formats().Count());
}

TEST_F(KeyFormatsDlgDataTest, ApplyWritesTheWorkingCopyInOneGoAndKeepsTheIdsOfStoredFormats)
{
    TKeyFormatsDlgData d;
    d.Show(m_pDoc->m_oKeyFmts);
    EXPECT_EQ(Texts(d.Formats()), Texts(m_pDoc->m_oKeyFmts));
    EXPECT_FALSE(d.Modified());
    const int64_t nDallasId = m_pDoc->m_oKeyFmts[Find(m_pDoc->m_oKeyFmts, "Dallas")]->m_nDbRecId;
    Rename(d, "Dallas", "Touch memory");
    AddCopy(d, "Decimal", "Mine");
    d.Delete(Find(d.Formats(), "Phone"));
    EXPECT_TRUE(d.Modified());
    EXPECT_EQ(Find(m_pDoc->m_oKeyFmts, "Mine"), -1) << "nothing reaches the document before Apply";

    TDocUpdateRecorder obs;
    m_pDoc->AddNotifyHandler<&TDocUpdateRecorder::OnDoc>(&obs);
    d.Apply(*m_pDoc);
    m_pDoc->RemoveNotifyHandler(&obs);
    ASSERT_EQ(obs.aCalls.size(), 1u);
    EXPECT_TRUE(obs.aCalls[0].m_nFlags.Contains(TDbDoc::TDbDocUFlag::dduKeyFmtList));
    EXPECT_FALSE(d.Modified());
    EXPECT_EQ(m_pDoc->m_oKeyFmts[Find(m_pDoc->m_oKeyFmts, "Touch memory")]->m_nDbRecId, nDallasId);
    EXPECT_EQ(Find(m_pDoc->m_oKeyFmts, "Phone"), -1);
    EXPECT_NE(d.Formats()[Find(d.Formats(), "Mine")]->m_nDbRecId, 0) << "the new id copied back";
    EXPECT_EQ(Texts(d.Formats()), Texts(m_pDoc->m_oKeyFmts));
    EXPECT_EQ(Stored(), Texts(m_pDoc->m_oKeyFmts));

    // A second Apply with nothing changed adds nothing.
    d.Apply(*m_pDoc);
    Reopen();
    EXPECT_EQ(Texts(d.Formats()), Texts(m_pDoc->m_oKeyFmts));
}

TEST_F(KeyFormatsDlgDataTest, ResetListKeepsTheIdOfAFormatNamedLikeABuiltInOne)
{
    // The user's own "Dallas" (changed patterns) and a format of his own.
    const int nDallas = Find(m_pDoc->m_oKeyFmts, "Dallas");
    const int64_t nDallasId = m_pDoc->m_oKeyFmts[nDallas]->m_nDbRecId;
    const QString sBuiltIn = m_pDoc->m_oKeyFmts[nDallas]->m_sFPattern6;
    m_pDoc->SetKeyFormatParams(nDallas, QStringLiteral("Dallas"), QStringLiteral("%.2X"), QStringLiteral("b0"), {}, {},
                               QStringLiteral("(..)"), QStringLiteral("x[0]"), {}, {}, {});
    m_pDoc->AddKeyFormat(QStringLiteral("Mine"), QStringLiteral("%u"), QStringLiteral("m012345"), {}, {},
                         QStringLiteral("(\\d+)"), QStringLiteral("d[0]"), {}, {}, {});
    m_pDoc->DeleteKeyFormat(Find(m_pDoc->m_oKeyFmts, "Decimal"));

    TKeyFormatsDlgData d;
    d.Show(m_pDoc->m_oKeyFmts);
    d.ResetList();
    EXPECT_TRUE(d.Modified());
    TKeyFormatList builtIn;
    builtIn.LoadDefaultFormats();
    EXPECT_EQ(Names(d.Formats()), Names(builtIn)) << "\"Mine\" goes, \"Decimal\" comes back";
    const TKeyFormat& dallas = *d.Formats()[Find(d.Formats(), "Dallas")];
    EXPECT_EQ(dallas.m_nDbRecId, nDallasId);
    EXPECT_EQ(dallas.m_sFPattern6, sBuiltIn);
    EXPECT_EQ(d.Formats()[Find(d.Formats(), "Decimal")]->m_nDbRecId, 0);

    d.Apply(*m_pDoc);
    EXPECT_EQ(m_pDoc->m_oKeyFmts[Find(m_pDoc->m_oKeyFmts, "Dallas")]->m_nDbRecId, nDallasId)
        << "updated in place, not deleted and added";
    EXPECT_EQ(Names(m_pDoc->m_oKeyFmts), Names(builtIn));
    EXPECT_EQ(Stored(), Texts(m_pDoc->m_oKeyFmts));
}

TEST_F(KeyFormatsDlgDataTest, AFailedApplyLeavesTheDocumentAsStoredAndARetryAddsTheNewFormatOnce)
{
    const struct
    {
        const char* m_sName;
        const char* m_sBreak;
        const char* m_sMend;
    } ways[] = {
        // The whole database read-only: the first write fails.
        {"read-only", "PRAGMA query_only = 1", "PRAGMA query_only = 0"},
        // Deleting refused: the rename and the new format were written before the failure.
        {"delete refused",
         "CREATE TRIGGER refuse_keyfmt_delete BEFORE DELETE ON keyfmt BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER refuse_keyfmt_delete"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.m_sName);
        const QStringList before = Texts(m_pDoc->m_oKeyFmts);
        TKeyFormatsDlgData d;
        d.Show(m_pDoc->m_oKeyFmts);
        Rename(d, "Em-Marine", "A renamed");
        AddCopy(d, "Decimal", "B new");
        d.Delete(Find(d.Formats(), "Phone"));
        const TKeyFormat* pViewFmt = m_pDoc->m_pKeyViewFmt;
        TDbPlumbing::Exec(m_pDoc->Db(), QString::fromUtf8(w.m_sBreak));
        EXPECT_ANY_THROW(d.Apply(*m_pDoc));
        TDbPlumbing::Exec(m_pDoc->Db(), QString::fromUtf8(w.m_sMend));
        EXPECT_EQ(Texts(m_pDoc->m_oKeyFmts), before) << "the document's formats as the database holds them";
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(m_pDoc->m_pKeyViewFmt, pViewFmt);
        EXPECT_TRUE(d.Modified());
        EXPECT_EQ(d.Formats()[Find(d.Formats(), "B new")]->m_nDbRecId, 0) << "the id given is taken back";
        EXPECT_GE(Find(d.Formats(), "A renamed"), 0) << "the working copy keeps its state";

        d.Apply(*m_pDoc);
        EXPECT_EQ(Texts(d.Formats()), Texts(m_pDoc->m_oKeyFmts));
        EXPECT_EQ(Stored(), Texts(m_pDoc->m_oKeyFmts));
        EXPECT_EQ(Names(m_pDoc->m_oKeyFmts).count(QStringLiteral("B new")), 1);

        // Back to the start for the next way.
        TKeyFormatsDlgData undo;
        undo.Show(m_pDoc->m_oKeyFmts);
        undo.ResetList();
        undo.Apply(*m_pDoc);
        Reopen();
        ASSERT_EQ(Names(m_pDoc->m_oKeyFmts), Names(undo.Formats()));
    }
}

} // namespace
