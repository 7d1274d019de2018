// The key format editor's rules without its window: generated titles, the required fields and the
// control each refusal names, the check on the sample number (short patterns optional), the test on a
// number of the operator's own (decimal text, the short flag), and Apply with the replace question.
// Message boxes are answered through the next-answer kit and their texts recorded.

#include "foundation/uKeyFormat.h"
#include "settings_dialogs/uKeyFormatDlgData.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uNextAnswer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using F = TKeyFmtField;

class KeyFormatDlgDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallAppMsgBoxUi();
        SetShowUnanswered(false);
        m_oList.LoadDefaultFormats();
        ASSERT_GT(m_oList.Count(), 3);
    }
    void TearDown() override
    {
        ResetNextAnswers();
        SetAppMsgBoxHandler({});
    }
    int Find(const char* AName) const
    {
        int n = -1;
        return m_oList.SearchName(QString::fromUtf8(AName), n) ? n : -1;
    }
    // An editor on the list, with its refusals' focus recorded.
    TKeyFormatDlgData& Edit(int AIdx, const TKeyNum& ATest = TKeyNum())
    {
        m_pData.emplace(m_oList, AIdx, ATest);
        m_pData->OnFocusField = [this](F AField, int APos) { m_aFocus.emplace_back(AField, APos); };
        m_pData->Show();
        m_aFocus.clear();
        ResetNextAnswers();
        SetShowUnanswered(false);
        return *m_pData;
    }
    // A new format's texts copied from a built-in one.
    void CopyTexts(TKeyFormatDlgData& AData, const char* AFrom)
    {
        const TKeyFormat& f = *m_oList[Find(AFrom)];
        const QString a[] = {f.m_sValidChars, f.m_sFPattern6, f.m_sFParams6, f.m_sFPattern3, f.m_sFParams3,
                             f.m_sPPattern6,  f.m_sPParams6,  f.m_sPPattern3, f.m_sPParams3};
        for (int i = 0; i < 9; ++i)
            AData.EditText(F(i + 1), a[i]);
    }

    TKeyFormatList m_oList;
    std::optional<TKeyFormatDlgData> m_pData;
    std::vector<std::pair<F, int>> m_aFocus;
};

TEST_F(KeyFormatDlgDataTest, ANewFormatIsTitledWithTheFirstFreeNumber)
{
    const struct
    {
        std::vector<const char*> m_aTaken;
        const char* m_sTitle;
    } cases[] = {
        {{}, "Format 1"},
        {{"Format 1"}, "Format 2"},
        {{"Format 1", "Format 2", "Format 4"}, "Format 3"},
        {{"format 1"}, "Format 1"}, // titles are compared with case
    };
    for (const auto& c : cases) {
        m_oList.Clear();
        for (const char* s : c.m_aTaken)
            m_oList.AddFormat(QString::fromUtf8(s));
        EXPECT_EQ(Edit(-1).Text(F::kffTitle), QString::fromUtf8(c.m_sTitle));
        EXPECT_TRUE(m_pData->Text(F::kffFPattern6).isEmpty());
        EXPECT_FALSE(m_pData->Modified());
    }
}

TEST_F(KeyFormatDlgDataTest, MissingRequiredTextsAreRefusedWithTheFocusOnTheFirstOneInOrder)
{
    const struct
    {
        std::vector<F> m_aEmptied;
        std::vector<std::pair<F, const char*>> m_aSet;
        std::optional<F> m_nFocus; // none: applied
    } cases[] = {
        {{F::kffTitle}, {}, F::kffTitle},
        {{F::kffFPattern6, F::kffPPattern6}, {}, F::kffFPattern6},
        {{F::kffPPattern6, F::kffPParams6}, {}, F::kffPPattern6},
        {{F::kffPParams6}, {}, F::kffPParams6},
        // The short parsing pair: both or neither.
        {{F::kffPPattern3}, {}, F::kffPPattern3},
        {{F::kffPParams3}, {}, F::kffPParams3},
        {{F::kffPPattern3, F::kffPParams3}, {}, std::nullopt},
        // Short patterns empty, the long ones enough: the short steps of the check are skipped.
        {{F::kffFPattern3, F::kffFParams3, F::kffPPattern3, F::kffPParams3}, {}, std::nullopt},
        // The title is taken as typed, blanks and all.
        {{}, {{F::kffTitle, " "}}, std::nullopt},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        TKeyFormatDlgData& d = Edit(-1);
        CopyTexts(d, "Dallas");
        for (F f : c.m_aEmptied)
            d.EditText(f, QString());
        for (const auto& [f, s] : c.m_aSet)
            d.EditText(f, QString::fromUtf8(s));
        const int nBefore = m_oList.Count();
        const bool fOk = d.Apply({});
        EXPECT_EQ(fOk, !c.m_nFocus.has_value());
        if (c.m_nFocus) {
            ASSERT_EQ(m_aFocus.size(), 1u);
            EXPECT_EQ(int(m_aFocus[0].first), int(*c.m_nFocus));
            EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral("The field must be filled in.")});
            EXPECT_EQ(m_oList.Count(), nBefore) << "nothing written";
        } else {
            EXPECT_EQ(m_oList.Count(), nBefore + 1);
            EXPECT_TRUE(AskedTexts().isEmpty()) << AskedTexts().join(QLatin1Char('|')).toStdString();
            ASSERT_GE(d.Index(), 0);
            EXPECT_EQ(m_oList[d.Index()]->m_sName, d.Text(F::kffTitle));
            m_oList.Delete(d.Index());
        }
    }
}

TEST_F(KeyFormatDlgDataTest, TheCheckNamesTheStepThatFailedAndItsControl)
{
    const struct
    {
        F m_nField;
        const char* m_sText;
        F m_nFocus;
    } cases[] = {
        // A parameter the formatter does not know: the long formatting parameters.
        {F::kffFParams6, "b5 b4 zz", F::kffFParams6},
        // A reading pattern that does not compile: the pattern memo.
        {F::kffPPattern6, "([A-F", F::kffPPattern6},
        // A reading pattern that does not match what the long pattern writes.
        {F::kffPPattern6, "(\\d{20})", F::kffPPattern6},
        {F::kffFParams3, "b2 zz", F::kffFParams3},
        {F::kffPParams3, "x[0] <<", F::kffPParams3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_sText);
        TKeyFormatDlgData& d = Edit(Find("Dallas"));
        d.EditText(c.m_nField, QString::fromUtf8(c.m_sText));
        EXPECT_FALSE(d.Check(true));
        ASSERT_EQ(AskedTexts().size(), 1);
        EXPECT_TRUE(AskedTexts()[0].startsWith(QStringLiteral("Invalid value.\r\n"))) << AskedTexts()[0].toStdString();
        EXPECT_GT(AskedTexts()[0].size(), QStringLiteral("Invalid value.\r\n").size()) << "the reason follows";
        ASSERT_EQ(m_aFocus.size(), 1u);
        EXPECT_EQ(int(m_aFocus[0].first), int(c.m_nFocus)) << AskedTexts()[0].toStdString();
        EXPECT_FALSE(d.Apply({})) << "the check comes before Apply writes";
    }
    TKeyFormatDlgData& d = Edit(Find("Em-Marine"));
    EXPECT_TRUE(d.Check(true));
    EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral("The format is correct.")});
    EXPECT_TRUE(m_aFocus.empty());
}

TEST_F(KeyFormatDlgDataTest, TheTestNumberIsTypedInDecimalAndWrittenWithTheChosenPair)
{
    TKeyFormatDlgData& d = Edit(Find("Dallas"), TKeyNum(uint64_t(0x010203)));
    EXPECT_EQ(d.TestText(), QStringLiteral("66051"));
    int nFocusTest = 0;
    d.OnFocusTest = [&nFocusTest] { ++nFocusTest; };
    const struct
    {
        const char* m_sTyped;
        const char* m_sLong; // the number as Dallas writes it afterwards; null: refused, nothing written
    } cases[] = {
        {"4294967296", "00 01 00 00 00 00"}, // the fifth byte 1, the others 0
        // No 64-bit number: refused with the focus on the edit, rather than testing another number
        // than the edit shows; the test number stays.
        {"not a number", nullptr},
        {"99999999999999999999", nullptr},
        {"", nullptr},
        {"281474976710657", "00 00 00 00 00 01"}, // 2^48 + 1: the six low bytes
        {"255", "00 00 00 00 00 FF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_sTyped);
        const uint64_t nBefore = d.TestNum().GetAsUInt64();
        const int nAsked = int(AskedTexts().size());
        const int nFocused = nFocusTest;
        d.EditTestText(QString::fromUtf8(c.m_sTyped));
        QString s = QStringLiteral("as it was");
        if (c.m_sLong == nullptr) {
            EXPECT_FALSE(d.FormatTest(false, s));
            EXPECT_EQ(s, QStringLiteral("as it was"));
            EXPECT_EQ(d.TestNum().GetAsUInt64(), nBefore);
            ASSERT_EQ(int(AskedTexts().size()), nAsked + 1);
            EXPECT_TRUE(AskedTexts().back().contains(QStringLiteral("Original key number")))
                << AskedTexts().back().toStdString();
            EXPECT_EQ(nFocusTest, nFocused + 1);
            EXPECT_FALSE(d.TakeTypedTestNum()) << "still refused until the text is a number";
            continue;
        }
        ASSERT_TRUE(d.FormatTest(false, s));
        EXPECT_EQ(s, QString::fromUtf8(c.m_sLong));
        EXPECT_EQ(d.TestNum().GetLength(), 6);
    }
    ResetNextAnswers();
    SetShowUnanswered(false);
    QString s;
    ASSERT_TRUE(d.FormatTest(true, s));
    EXPECT_EQ(s, QStringLiteral("00 00 FF")) << "\"Short\": the 3-byte number in the short pattern";
    QString sDecimal;
    ASSERT_TRUE(d.ParseTest(QStringLiteral("00 01 00"), true, sDecimal));
    EXPECT_EQ(sDecimal, QStringLiteral("256"));
    ASSERT_TRUE(d.ParseTest(QStringLiteral("00 00 00 01 00 00"), false, sDecimal));
    EXPECT_EQ(sDecimal, QStringLiteral("65536"));

    // Without a short formatting pattern the short number is written with the long one.
    d.EditText(F::kffFPattern3, QString());
    ASSERT_TRUE(d.FormatTest(true, s));
    EXPECT_EQ(s, QStringLiteral("00 00 00 00 00 FF"));

    // A text that does not parse: the error box, and the focus on the parameters or the pattern.
    EXPECT_FALSE(d.ParseTest(QStringLiteral("nothing like it"), false, sDecimal));
    ASSERT_EQ(m_aFocus.size(), 1u);
    EXPECT_TRUE(m_aFocus[0].first == F::kffPPattern6 || m_aFocus[0].first == F::kffPParams6);
    EXPECT_EQ(AskedTexts().size(), 1);
    EXPECT_EQ(sDecimal, QStringLiteral("65536")) << "left as it was";
}

TEST_F(KeyFormatDlgDataTest, TakingAnotherFormatsTitleAsksToReplaceIt)
{
    const int nCount = m_oList.Count();
    const QString sDecimalParams = m_oList[Find("Decimal")]->m_sFParams6;
    // Answered no: both formats stay as they were.
    TKeyFormatDlgData& d = Edit(Find("Dallas"));
    d.EditText(F::kffTitle, QStringLiteral("Decimal"));
    int nAsked = 0;
    EXPECT_FALSE(d.Apply([&](const QString& AText, TConfirmFlag AFlag) {
        ++nAsked;
        EXPECT_EQ(AText, QStringLiteral("\"Decimal\" is already in the list. Replace it?"));
        EXPECT_EQ(AFlag, TConfirmFlag::cfReplaceItem);
        return false;
    }));
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(m_oList.Count(), nCount);
    ASSERT_GE(Find("Dallas"), 0);
    EXPECT_EQ(m_oList[Find("Decimal")]->m_sFParams6, sDecimalParams);

    // Answered yes: the other one goes, the renamed one sits at its sorted place and is the editor's.
    bool fApplied = false;
    d.OnApplied = [&] { fApplied = true; };
    EXPECT_TRUE(d.Apply([](const QString&, TConfirmFlag) { return true; }));
    EXPECT_TRUE(fApplied);
    EXPECT_EQ(m_oList.Count(), nCount - 1);
    EXPECT_EQ(Find("Dallas"), -1);
    EXPECT_EQ(d.Index(), Find("Decimal"));
    EXPECT_EQ(m_oList[d.Index()]->m_sFParams6, QStringLiteral("b5 b4 b3 b2 b1 b0")) << "Dallas's texts";
    for (int i = 1; i < m_oList.Count(); ++i)
        EXPECT_LT(m_oList[i - 1]->m_sName, m_oList[i]->m_sName);
    EXPECT_FALSE(d.Modified());

    // A further apply changes the same format; a title kept asks nothing.
    d.EditText(F::kffValidChars, QStringLiteral("0123456789ABCDEF "));
    EXPECT_TRUE(d.Apply([](const QString&, TConfirmFlag) -> bool { ADD_FAILURE() << "asked"; return false; }));
    EXPECT_EQ(m_oList[d.Index()]->m_sValidChars, QStringLiteral("0123456789ABCDEF "));

    // A new format under a taken title replaces that format too (and is not asked when switched off).
    TKeyFormatDlgData& n = Edit(-1);
    CopyTexts(n, "Em-Marine");
    n.EditText(F::kffTitle, QStringLiteral("Phone"));
    EXPECT_TRUE(n.Apply({}));
    EXPECT_EQ(m_oList.Count(), nCount - 1);
    EXPECT_EQ(m_oList[n.Index()]->m_sName, QStringLiteral("Phone"));
    EXPECT_EQ(m_oList[n.Index()]->m_sFPattern6, QStringLiteral("%.3u,%.5u"));
}

} // namespace
