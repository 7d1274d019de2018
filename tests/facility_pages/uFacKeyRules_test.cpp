// The keys page's rules on a real database: cards presented in reader mode (the modes and key sources as
// a table), the "S" and "D" clicks, the delete question, and the table's rows, search and cells.

#include "FacKeyTestUtil.h"

#include "facility_pages/uFacKeyRules.h"
#include "facility_pages/uFacKeyViewData.h"
#include "foundation/uAppSettings.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uListItem.h"

#include <gtest/gtest.h>

namespace {

using RM = TReaderMode;
using KS = TKeySourceType;

// Calls the page's rules directly on a facility, with no page or window. Card tests go through
// Present, which fills m_oSettings and passes the card to InsertFacKeyCard; its result says
// whether the card was taken, which key it concerns and what message to show. Click tests call the
// toggle functions on one key, with a callback in place of the question. The remaining tests read
// TFacKeyViewData, where a changed search is followed by UpdateAllView before the rows are
// counted.
class FacKeyRulesTest : public FacKeyDocTest
{
protected:
    // Sets mode, source and switch on each call, so nothing carries over from an earlier card. The
    // defaults stand for reader mode switched on with the automatic source.
    TFacKeyCardResult Present(RM AMode, const char* ACard, KS ASource = KS::ksAuto, bool AOn = true)
    {
        m_oSettings.m_fReaderModeOn = AOn;
        m_oSettings.m_nReaderMode = AMode;
        m_oSettings.m_nKeySource = ASource;
        return InsertFacKeyCard(*m_pFac, m_oSettings, Card(ACard), nullptr);
    }
};

TEST_F(FacKeyRulesTest, CardsTakenOnlyInReaderModeFromTheDeskReader)
{
    // Both conditions have to hold: the mode is on and the source is not the controller's reader.
    const struct
    {
        bool m_fOn;
        KS m_nSource;
        bool m_fTaken;
    } cases[] = {{true, KS::ksAuto, true},
                 {true, KS::ksDeskReader, true},
                 {true, KS::ksCtrReader, false},
                 {false, KS::ksAuto, false},
                 {false, KS::ksDeskReader, false}};
    for (const auto& c : cases) {
        // The same card is used for each row and the keys are not cleared between rows. The second
        // row is still reported as taken although it adds nothing.
        const TFacKeyCardResult r = Present(RM::rmAdd, "0A0B0C0D0E0F", c.m_nSource, c.m_fOn);
        EXPECT_EQ(r.m_fTaken, c.m_fTaken) << int(c.m_nSource) << " " << c.m_fOn;
    }
    EXPECT_EQ(m_pFac->m_oKeys.Count(), 1) << "only the taken cards count; the second is already there";
}

TEST_F(FacKeyRulesTest, CardNumbersOfFourAndFiveBytesAreLengthenedToSix)
{
    // Four bytes get two zero bytes and five get one. Two and three bytes stay as they are, and
    // eight are cut to the first six.
    const struct
    {
        const char* m_sCard;
        const char* m_sNum;
    } cases[] = {{"0102", "0102"},
                 {"010203", "010203"},
                 {"01020304", "010203040000"},
                 {"0102030405", "010203040500"},
                 {"010203040506", "010203040506"},
                 {"0102030405060708", "010203040506"}};
    for (const auto& c : cases)
        EXPECT_EQ(Hex(FacKeyNumOfCard(Card(c.m_sCard))), QString::fromLatin1(c.m_sNum)) << c.m_sCard;
}

TEST_F(FacKeyRulesTest, TheFourModesWithTheirMessages)
{
    // m_aAfter is the whole key list afterwards, in list order. An empty m_sMessage means that no
    // message is expected, and m_fKey tells whether the result must point to a key.
    const struct
    {
        RM m_nMode;
        const char* m_sCard;
        QStringList m_aAfter;
        const char* m_sMessage;
        bool m_fKey;
    } cases[] = {
        // A 4-byte card finds the 6-byte key with zero bytes 5 and 6.
        {RM::rmSearch, "A1B2C3D4", {"a1b2c3d40000", "112233"}, "The key \"%1\" is found.", true},
        {RM::rmSearch, "99999999", {"a1b2c3d40000", "112233"}, "The key number \"%1\" is not found.", false},
        {RM::rmAdd, "A1B2C3D4", {"a1b2c3d40000", "112233"}, "Key \"%1\" already exists in the database.", true},
        // A card similar to a 3-byte key (its first three bytes) adds nothing either.
        {RM::rmAdd, "112233445566", {"a1b2c3d40000", "112233"}, "Key \"%1\" already exists in the database.", true},
        {RM::rmAdd, "0102030405", {"a1b2c3d40000", "112233", "010203040500"}, "The key \"%1\" has been added.", true},
        // A 6-byte card replaces the number of the 3-byte key whose bytes match.
        {RM::rmUpdate, "112233445566", {"a1b2c3d40000", "112233445566"}, "The key number \"%1\" has been updated.", true},
        {RM::rmUpdate, "A1B2C3D4", {"a1b2c3d40000", "112233"}, "", false},
        {RM::rmUpdate, "999999", {"a1b2c3d40000", "112233"}, "The key number \"%1\" is not found.", false},
        {RM::rmRemove, "A1B2C3D4", {"112233"}, "Key \"%1\" removed.", false},
        {RM::rmRemove, "445566", {"a1b2c3d40000", "112233"}, "The key number \"%1\" is not found.", false},
    };
    for (const auto& c : cases) {
        // Each row starts from the same two keys, one of six bytes and one of three, so the order
        // of the rows does not matter.
        m_pFac->ClearKeys();
        AddKey(Num("A1B2C3D40000"));
        AddKey(Num("112233"));
        const TFacKeyCardResult r = Present(c.m_nMode, c.m_sCard);
        const QString sCase = QStringLiteral("mode %1 card %2").arg(int(c.m_nMode)).arg(QLatin1String(c.m_sCard));
        // A card counts as taken even when no key matches it or nothing changes.
        EXPECT_TRUE(r.m_fTaken);
        EXPECT_EQ(Numbers(), c.m_aAfter) << sCase.toStdString();
        // The number in the message as the view key format (none here) writes it.
        const QString sNum = FacKeyNumOfCard(Card(c.m_sCard)).FormatNumDef(nullptr, QString());
        // Updating with A1B2C3D4 expects no message: lengthened, it is a1b2c3d40000, the number
        // the key already has.
        const QString sExpected = *c.m_sMessage != 0 ? QString::fromUtf8(c.m_sMessage).arg(sNum) : QString();
        EXPECT_EQ(r.m_sMessage, sExpected) << sCase.toStdString();
        // A successful remove gives no key, since the one it found is gone.
        EXPECT_EQ(r.m_pKey != nullptr, c.m_fKey) << sCase.toStdString();
    }
}

TEST_F(FacKeyRulesTest, SearchSelectsTheKeyAloneAndAddSelectsTheNewKeyAlone)
{
    TFacKey* first = AddKey(Num("010101010101"));
    TFacKey* second = AddKey(Num("020202020202"));
    // Selected beforehand, so the search has a selection to take away.
    first->SetSelected(true);
    TFacKeyCardResult r = Present(RM::rmSearch, "020202020202");
    EXPECT_EQ(r.m_pKey, second);
    EXPECT_TRUE(r.m_fSelectAlone);
    EXPECT_FALSE(first->Selected());
    EXPECT_TRUE(second->Selected());
    // The second key is still selected from the search, which lets the add show that it moves the
    // selection too.
    r = Present(RM::rmAdd, "030303030303");
    ASSERT_NE(r.m_pKey, nullptr);
    EXPECT_FALSE(r.m_fSelectAlone) << "a new key is brought into view after the rows are rebuilt";
    EXPECT_FALSE(second->Selected());
    EXPECT_TRUE(r.m_pKey->Selected());
    EXPECT_EQ(r.m_pKey->m_nKeyType, TKeyType::ktSimple);
    EXPECT_NE(r.m_pKey->m_dtCreated, 0.0);
    // The key went to the database as well.
    Reopen();
    // Two keys made directly and one from the card. The pointers above belong to the document
    // before the reopen and are not used here.
    EXPECT_EQ(m_pDoc->m_oFacs.front()->m_oKeys.Count(), 3);
}

TEST_F(FacKeyRulesTest, RemoveDeletesTheFoundKeyOnlyNotKeysLeftMarkedDeleted)
{
    TFacKey* marked = AddKey(Num("010101010101"));
    AddKey(Num("020202020202"));
    // Another operation left this key with the deleted bit set.
    marked->m_nState |= 1u << int(TFacKey::TKeyState::fksDeleted);
    // A removal that swept up whatever carries the deleted bit would take the first key as well.
    Present(RM::rmRemove, "020202020202");
    EXPECT_EQ(Numbers(), QStringList{"010101010101"});
}

TEST_F(FacKeyRulesTest, ShortAndDualClicks)
{
    // m_sAfter is the number followed by "/" and the flags, or the number alone when they are
    // zero. Bit 1 is the dual flag: clearing it turns 7 into 6. Making a plain number dual sets
    // bits 1 and 2, hence "/3".
    const struct
    {
        const char* m_sNum;
        uint8_t m_nFlags;
        bool m_fShort; // "S" clicked, else "D"
        bool m_fAnswer;
        const char* m_sAfter;
        bool m_fAsked;
    } cases[] = {
        {"112233000000", 0, true, false, "112233", false},   // high part zero: cut without asking
        {"112233445566", 0, true, false, "112233445566", true}, // asked, declined
        {"112233445566", 0, true, true, "112233", true},        // asked, confirmed
        {"112233445566", 7, true, true, "112233/6", true},      // a cut number is not dual
        {"112233", 0, true, false, "112233000000", false},      // lengthened with zero bytes
        {"112233445566", 0, false, false, "112233445566/3", false}, // dual with a keypad-code first part
        {"112233445566", 7, false, false, "112233445566/6", false}, // only the dual flag goes
        {"112233445566", 1, false, false, "112233445566", false},
    };
    for (const auto& c : cases) {
        m_pFac->ClearKeys();
        TFacKey* key = AddKey(Num(c.m_sNum, c.m_nFlags));
        bool fAsked = false;
        // Stands in for the question: it notes that it was asked, checks the reason and gives the
        // row's answer. "D" takes no such callback, so its rows expect fAsked to stay false.
        const auto confirm = [&](const QString&, TConfirmFlag AFlag) {
            fAsked = true;
            EXPECT_EQ(AFlag, TConfirmFlag::cfShortenKeyNum);
            return c.m_fAnswer;
        };
        if (c.m_fShort)
            ToggleFacKeyShort(*key, confirm);
        else
            ToggleFacKeyDual(*key);
        EXPECT_EQ(Hex(key->m_rKeyNum), QString::fromLatin1(c.m_sAfter)) << c.m_sNum << " " << int(c.m_nFlags);
        EXPECT_EQ(fAsked, c.m_fAsked) << c.m_sNum;
    }
    Reopen();
    // The last row began with flag 1. Reading the number back without a suffix shows that the
    // cleared dual flag reached the database.
    EXPECT_EQ(Hex(m_pDoc->m_oFacs.front()->m_oKeys[0]->m_rKeyNum), QStringLiteral("112233445566")) << "stored";
}

TEST_F(FacKeyRulesTest, TheDeleteQuestionCountsTheSelectedKeysHiddenOnesToo)
{
    // Made before the keys exist; the later UpdateAllView brings its rows up to date.
    TFacKeyViewData data(*m_pFac);
    TFacKey* keys[] = {AddKey(Num("010101")), AddKey(Num("020202")), AddKey(Num("030303"), QStringLiteral("x"))};
    // Gives the question a key's table row, needed when the number has no text to show.
    const auto rowOf = [&](const TFacKey* AKey) { return data.FindItemByKey(AKey); };
    keys[0]->SetSelected(true);
    keys[2]->SetSelected(true);
    data.SetSearchColId(TFacKeyColumnId::fkciDescription);
    data.SetSearchText(QStringLiteral("x")); // the first key's row is hidden
    data.UpdateAllView();
    // Only the third key has a row, yet the question below counts two: it goes by the selection in
    // the facility, not by the rows shown.
    EXPECT_EQ(data.GetCount(), 1);
    EXPECT_EQ(FacKeyDeleteQuestion(*m_pFac, nullptr, rowOf), QStringLiteral("Delete selected items (2 pcs.)?"));
    keys[0]->SetSelected(false);
    EXPECT_EQ(FacKeyDeleteQuestion(*m_pFac, nullptr, rowOf),
              QStringLiteral("Delete \"%1\"?").arg(keys[2]->m_rKeyNum.FormatNumDef(nullptr, QString())));
    // A number that formats to nothing: "#" and the row.
    keys[2]->m_rKeyNum.Clear();
    // The key is third in the facility but alone in the filtered table, at row 0, so it is named
    // "#1" and not "#3".
    EXPECT_EQ(FacKeyDeleteQuestion(*m_pFac, nullptr, rowOf), QStringLiteral("Delete \"#1\"?"));
}

TEST_F(FacKeyRulesTest, RowsSearchAndCells)
{
    TEmployee* holder = m_pFac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), 0, nullptr,
                                            nullptr, nullptr, false, QString(), QString(), QString(), QString());
    TAccessRight* right = m_pFac->NewAccessRight(QStringLiteral("Staff"), QString(), false, nullptr, -1);
    // "second" stands after the line break, so finding it below proves that the search goes past
    // the first line.
    TFacKey* a = AddKey(Num("0A0000000000"), QStringLiteral("first line\rsecond"));
    TFacKey* b = AddKey(Num("0B0000"));
    AddKey(Num("0C0000000000", 1));
    b->SetEmployee(holder, true);
    b->SetAccessRight(right, true);
    TFacKeyViewData data(*m_pFac);
    data.UpdateAllView();
    EXPECT_EQ(data.GetCount(), 3) << "an empty search shows every key";
    // Only b has three bytes, so "+" for short gives one row. Only the third key is dual, so "-"
    // for dual gives two. For "1" the first key takes row 1; the others would each become row 2
    // and do not match.
    const struct
    {
        const char* m_sText;
        TFacKeyColumnId m_nCol;
        int m_nRows;
    } cases[] = {
        {"1", TFacKeyColumnId::fkciIdx, 1},           // the number the row would get: only row 1
        {"lee", TFacKeyColumnId::fkciEmployee, 1},    // case ignored
        {"staff", TFacKeyColumnId::fkciAccessRight, 1},
        {"second", TFacKeyColumnId::fkciDescription, 1}, // the whole description
        {"s", TFacKeyColumnId::fkciType, 3},
        {"+", TFacKeyColumnId::fkciShort, 1},          // flag columns: "+" set, "-" clear
        {"-", TFacKeyColumnId::fkciDual, 2},
        {"zzz", TFacKeyColumnId::fkciUndef, 0},
    };
    for (const auto& c : cases) {
        data.SetSearchColId(c.m_nCol);
        data.SetSearchText(QString::fromLatin1(c.m_sText));
        data.UpdateAllView();
        EXPECT_EQ(data.GetCount(), c.m_nRows) << c.m_sText << " in " << int(c.m_nCol);
    }
    // The column is still fkciUndef from the last case; with an empty text it does not matter and
    // the three keys return.
    data.SetSearchText(QString());
    data.UpdateAllView();
    EXPECT_EQ(data.GetKey(0), a);
    // Without a filter, a row and the key's place in the facility are the same number.
    EXPECT_EQ(data.GetKeyIdx(1), 1);
    EXPECT_EQ(data.FindItemByKey(b), 1);
}

} // namespace
