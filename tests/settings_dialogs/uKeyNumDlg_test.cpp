// The key-number dialog on a real database holding the built-in key formats, offscreen: numbers that
// come back as they went in or cut short, the short-number questions, a keypad-code part and the
// flags it leaves, formats that cannot parse, the question on a number that does not parse, what
// Cancel still stores, and the dialog opened for a caller as the trigger page opens it.

#include "facility_pages/FacKeyTestUtil.h"

#include "foundation/uAppSettings.h"
#include "foundation/uKeyFormat.h"
#include "settings_dialogs/uKeyNumDlg.h"
#include "storage/uDbDoc.h"
#include "support/gui/ConfirmingHost.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

#include <deque>

#include <gtest/gtest.h>

namespace {

class KeyNumDlgTest : public FacKeyDocTest
{
protected:
    void SetUp() override
    {
        FacKeyDocTest::SetUp();
        Reopen(); // the new database's built-in key formats load on the next opening
        ASSERT_GT(m_pDoc->m_oKeyFmts.Count(), 2);
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        m_pDlg.reset();
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
        FacKeyDocTest::TearDown();
    }
    TfmKeyNumDlg& Open(const TKeyNum* ANum = nullptr)
    {
        m_pDlg = std::make_unique<TfmKeyNumDlg>(m_oHost);
        if (ANum != nullptr)
            m_pDlg->Data().m_rKeyNum = *ANum;
        m_pDlg->show();
        return *m_pDlg;
    }
    TKeyFormat* Format(const QString& AName) const
    {
        int n = -1;
        return m_pDoc->m_oKeyFmts.SearchName(AName, n) ? m_pDoc->m_oKeyFmts[n] : nullptr;
    }
    static void Choose(QComboBox* ABox, const QString& AName)
    {
        const int n = ABox->findText(AName);
        ASSERT_GE(n, 0) << AName.toStdString();
        ABox->setCurrentIndex(n);
        ABox->activated(n);
    }
    static QStringList Items(const QComboBox* ABox)
    {
        QStringList a;
        for (int i = 0; i < ABox->count(); ++i)
            a << ABox->itemText(i);
        return a;
    }

    ConfirmingHost m_oHost;
    std::unique_ptr<TfmKeyNumDlg> m_pDlg;
};

TEST_F(KeyNumDlgTest, OkReturnsTheNumberWholeOrShortAfterTheShortNumberQuestions)
{
    const struct
    {
        const char* m_sIn;
        bool m_fTickShort; // "Short number" as OK is clicked
        bool m_fConfirmsOn;
        std::deque<bool> m_aAnswers;
        std::vector<TConfirmFlag> m_aAsked;
        bool m_fAccepted;
        const char* m_sOut;
    } cases[] = {
        // A 3-byte number comes in ticked and goes back as it came.
        {"a1b2c3", true, true, {}, {}, true, "a1b2c3"},
        // A zero high part, ticked: cut without a question.
        {"a1b2c3000000", true, true, {}, {}, true, "a1b2c3"},
        // A high part that is not zero, ticked: asked first; no keeps the dialog, yes cuts.
        {"a1b2c3d4e5f6", true, true, {false}, {TConfirmFlag::cfShortenKeyNum}, false, nullptr},
        {"a1b2c3d4e5f6", true, true, {true}, {TConfirmFlag::cfShortenKeyNum}, true, "a1b2c3"},
        // A zero high part, unticked: asked whether to keep it long, unless that question is off.
        {"a1b2c3000000", false, true, {false}, {TConfirmFlag::cfNotShortenKeyNum}, false, nullptr},
        {"a1b2c3000000", false, true, {true}, {TConfirmFlag::cfNotShortenKeyNum}, true, "a1b2c3000000"},
        {"a1b2c3000000", false, false, {}, {}, true, "a1b2c3000000"},
        // A long number, unticked: nothing asked.
        {"a1b2c3d4e5f6", false, true, {}, {}, true, "a1b2c3d4e5f6"},
    };
    for (const auto& c : cases) {
        m_oHost = ConfirmingHost();
        m_oHost.m_fConfirmsOn = c.m_fConfirmsOn;
        m_oHost.m_aAnswers = c.m_aAnswers;
        const TKeyNum num = Num(c.m_sIn);
        TfmKeyNumDlg& dlg = Open(&num);
        const std::string sCase = std::string(c.m_sIn) + (c.m_fTickShort ? " short" : " long");
        EXPECT_EQ(dlg.chkShortNumber->isChecked(), num.GetLength() == 3) << sCase;
        dlg.chkShortNumber->setChecked(c.m_fTickShort);
        dlg.btnOk->click();
        std::vector<TConfirmFlag> asked;
        for (const auto& [sText, nFlag] : m_oHost.m_aAsked)
            asked.push_back(nFlag);
        EXPECT_EQ(asked, c.m_aAsked) << sCase;
        EXPECT_EQ(dlg.isVisible(), !c.m_fAccepted) << sCase;
        if (c.m_fAccepted) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << sCase;
            EXPECT_EQ(Hex(dlg.Data().m_rKeyNum), QString::fromLatin1(c.m_sOut)) << sCase;
        }
        m_pDlg.reset();
    }
}

// The dialog opens wide enough to read a number whole: each edit holds the longest number of every
// format offered, also when a narrow size was remembered.
TEST_F(KeyNumDlgTest, TheNumberEditsHoldTheLongestNumberOfEveryFormat)
{
    g_pAppSettings->m_aWinSize[size_t(TSavePosWin::spwKeyNumDlg)] = QSize(170, 90);
    TfmKeyNumDlg& dlg = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const TKeyNum widest(uint64_t(0xFFFFFFFFFFFF));
    const QFontMetrics fm(dlg.edtNum->font());
    int nChecked = 0;
    for (int i = 0; i < dlg.cbNumFmt->count(); ++i) {
        const auto* pFmt = static_cast<const TKeyFormat*>(dlg.cbNumFmt->itemData(i).value<void*>());
        const QString sText = widest.FormatNumDef(pFmt, QString());
        SCOPED_TRACE(sText.toStdString());
        EXPECT_GT(dlg.edtNum->contentsRect().width(), fm.horizontalAdvance(sText));
        ++nChecked;
    }
    EXPECT_GT(nChecked, 2);
    EXPECT_GT(dlg.width(), 300);
}

TEST_F(KeyNumDlgTest, AKeypadCodeFirstPartComesBackFlaggedAndTheFlagsStartTheNextNumber)
{
    TfmKeyNumDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Enter the key number"));
    EXPECT_FALSE(dlg.edtNum2->isVisibleTo(&dlg));
    dlg.chkDual->click();
    ASSERT_TRUE(dlg.edtNum2->isVisibleTo(&dlg));
    ASSERT_TRUE(dlg.cbNumFmt2->isVisibleTo(&dlg));
    Choose(dlg.cbNumFmt, QStringLiteral("Keypad code"));
    Choose(dlg.cbNumFmt2, QStringLiteral("Dallas"));
    dlg.Data().Entry().Hlpr().SetNum1(Num("123456"));
    dlg.Data().Entry().Hlpr().SetNum2(Num("abcdef"));
    dlg.chkShortNumber->setChecked(true); // a dual number is taken unchanged
    dlg.btnOk->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const TKeyNum out = dlg.Data().m_rKeyNum;
    EXPECT_EQ(out.GetLength(), 6);
    EXPECT_TRUE(out.IsDual());
    EXPECT_TRUE(out.IsFirstKeybCode());
    EXPECT_FALSE(out.IsSecondKeybCode());
    EXPECT_TRUE(m_oHost.m_aAsked.empty());
    m_pDlg.reset();
    EXPECT_EQ(TKeyNum::NumFlagsToUInt(m_oSettings.m_nKeyNumFlags),
              TKeyNum::NumFlagsToUInt(TKeyNumFlags{TKeyNumFlag::knfDual, TKeyNumFlag::knfKeybCode1}));
    EXPECT_EQ(m_pDoc->m_pKeyEditFmt, Format(QStringLiteral("Dallas"))) << "the second part's, the first having none";

    // A new dialog starts dual with a keypad-code first part; the number handed back shows in it.
    TfmKeyNumDlg& next = Open();
    EXPECT_TRUE(next.chkDual->isChecked());
    EXPECT_TRUE(next.edtNum2->isVisibleTo(&next));
    EXPECT_EQ(next.cbNumFmt->currentText(), QStringLiteral("Keypad code"));
    m_pDlg.reset();
    TfmKeyNumDlg& again = Open(&out);
    again.btnOk->click();
    ASSERT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(Hex(again.Data().m_rKeyNum), Hex(out));
}

TEST_F(KeyNumDlgTest, AFormatThatCannotParseIsNeitherOfferedNorStartedIn)
{
    TKeyFormat* pPrintOnly = m_pDoc->m_oKeyFmts[m_pDoc->m_oKeyFmts.AddFormat(QStringLiteral("Print only"))];
    pPrintOnly->m_sFPattern6 = QStringLiteral("%u");
    pPrintOnly->m_sFParams6 = QStringLiteral("m0");
    m_pDoc->m_pKeyEditFmt = pPrintOnly;
    TfmKeyNumDlg& dlg = Open();
    QStringList expected{QStringLiteral("Keypad code")};
    for (int i = 0; i < m_pDoc->m_oKeyFmts.Count(); ++i)
        if (m_pDoc->m_oKeyFmts[i] != pPrintOnly)
            expected << m_pDoc->m_oKeyFmts[i]->m_sName;
    EXPECT_GT(expected.size(), 2);
    EXPECT_EQ(Items(dlg.cbNumFmt), expected);
    EXPECT_EQ(Items(dlg.cbNumFmt2), expected);
    EXPECT_EQ(dlg.Data().Entry().PartFmt(0), nullptr) << "the box and the binder agree";
    EXPECT_EQ(dlg.cbNumFmt->currentText(), QStringLiteral("Keypad code"));
}

TEST_F(KeyNumDlgTest, AChangeOverTextThatDoesNotParseAsksAndCancelPutsTheChoiceBack)
{
    m_pDoc->SetKeyEditFormat(Format(QStringLiteral("Em-Marine")));
    TfmKeyNumDlg& dlg = Open();
    ASSERT_EQ(dlg.cbNumFmt->currentText(), QStringLiteral("Em-Marine"));
    dlg.edtNum->setText(QStringLiteral("12x"));
    dlg.edtNum->setModified(true);
    ASSERT_FALSE(dlg.Data().Entry().Parses(0));
    const QString sQuestion = QStringLiteral("Incorrect input value. Continue without saving the value changes?");

    SetNextAnswer(TMsgBoxResult::Cancel);
    Choose(dlg.cbNumFmt, QStringLiteral("Dallas"));
    EXPECT_EQ(AskedTexts().last(), sQuestion);
    EXPECT_EQ(dlg.cbNumFmt->currentText(), QStringLiteral("Em-Marine")) << "put back";
    EXPECT_EQ(dlg.Data().Entry().PartFmt(0), Format(QStringLiteral("Em-Marine")));

    SetNextAnswer(TMsgBoxResult::Cancel);
    dlg.chkDual->click();
    EXPECT_EQ(AskedTexts().size(), 2);
    EXPECT_FALSE(dlg.chkDual->isChecked()) << "put back";
    EXPECT_FALSE(dlg.edtNum2->isVisibleTo(&dlg));

    SetNextAnswer(TMsgBoxResult::Ok);
    dlg.chkDual->click();
    EXPECT_TRUE(dlg.chkDual->isChecked());
    EXPECT_TRUE(dlg.edtNum2->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.Data().Entry().Parses(-1)) << "the bad text was dropped";
    EXPECT_EQ(PendingAnswers(), 0);

    // OK over text that does not parse keeps the dialog with the entry's message.
    dlg.edtNum->setText(QStringLiteral("12x"));
    dlg.edtNum->setModified(true);
    SetNextAnswer(TMsgBoxResult::Ok);
    dlg.btnOk->click();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(AskedTexts().size(), 4) << AskedTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_NE(AskedTexts().last(), sQuestion) << "the parser's message";
}

TEST_F(KeyNumDlgTest, CancelStillStoresTheFormatAndFlagsUsed)
{
    m_oSettings.SetFileName(Path(QStringLiteral("settings.json")));
    TfmKeyNumDlg& dlg = Open();
    dlg.chkDual->click();
    Choose(dlg.cbNumFmt, QStringLiteral("Decimal"));
    Choose(dlg.cbNumFmt2, QStringLiteral("Keypad code"));
    dlg.btnCancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    m_pDlg.reset();
    m_oSettings.Save();

    TAppSettings stored(false);
    stored.SetFileName(m_oSettings.FileName());
    stored.Load();
    EXPECT_EQ(TKeyNum::NumFlagsToUInt(stored.m_nKeyNumFlags),
              TKeyNum::NumFlagsToUInt(TKeyNumFlags{TKeyNumFlag::knfDual, TKeyNumFlag::knfKeybCode2}));
    Reopen();
    ASSERT_NE(m_pDoc->m_pKeyEditFmt, nullptr);
    EXPECT_EQ(m_pDoc->m_pKeyEditFmt->m_sName, QStringLiteral("Decimal"));
}

TEST_F(KeyNumDlgTest, ACallerGetsTheNumberTypedInEmMarineAndTheNextDialogStartsThere)
{
    m_oSettings.SetFileName(Path(QStringLiteral("settings.json")));
    const TKeyFormat* pEmMarine = Format(QStringLiteral("Em-Marine"));
    ASSERT_NE(pEmMarine, nullptr);
    TKeyNum expected;
    ASSERT_TRUE(expected.TryParseStr1(QStringLiteral("123,45678"), pEmMarine, false));

    TKeyNum num = TKeyNumEntry::NewNum(m_oSettings.m_nKeyNumFlags);
    SetNextFormAnswer([](QDialog& AForm) {
        auto& dlg = static_cast<TfmKeyNumDlg&>(AForm);
        Choose(dlg.cbNumFmt, QStringLiteral("Em-Marine"));
        dlg.edtNum->selectAll();
        QTest::keyClicks(dlg.edtNum, QStringLiteral("123,45678"));
        dlg.btnOk->click();
        return dlg.result();
    });
    ASSERT_TRUE(ExecKeyNumDlg(m_oHost, num, nullptr));
    EXPECT_EQ(Hex(num), Hex(expected));
    EXPECT_EQ(num.GetLength(), 6);
    m_oSettings.Save();

    // What the next dialog starts from, read back from the database and the settings file.
    Reopen();
    TAppSettings stored(false);
    stored.SetFileName(m_oSettings.FileName());
    stored.Load();
    EXPECT_EQ(TKeyNum::NumFlagsToUInt(stored.m_nKeyNumFlags), 0u);
    m_oSettings.SetKeyNumFlags(stored.m_nKeyNumFlags);
    TfmKeyNumDlg& next = Open();
    EXPECT_EQ(next.cbNumFmt->currentText(), QStringLiteral("Em-Marine"));
    EXPECT_FALSE(next.chkDual->isChecked());
    EXPECT_FALSE(next.chkShortNumber->isChecked());
}

} // namespace
