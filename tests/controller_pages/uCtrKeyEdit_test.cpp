// The key editing of the keys page without a screen, on a real database file: delete by what the
// selected rows stand for (one bank in entry/exit mode, the whole key otherwise), clear per bank, the
// flags switched by clicks with the short-number question, duplicates found through the number index
// (3-byte and 6-byte numbers, dual parts, the first occurrence kept), and what a presented card does
// in each reader mode; every change leaves the cells it touched out of step and survives a reload.

#include "controller_pages/uCtrKeyEdit.h"
#include "controller_pages/uCtrKeyViewData.h"
#include "foundation/uAppSettings.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using KeyCol = TCtrKeyColumnId;
// Selection is kept as one mark per bank. Selected() counts a key only when it has both marks, so
// a key marked for one bank alone is left out.
constexpr uint32_t kBoth = dkmSelected | dkmSelectedOut;

// The number's length follows from the digits given, two per byte: "D4E5" makes 2 bytes and
// "123456ABCDEF" makes 6. A bad string is reported with EXPECT because ASSERT cannot be used in a
// function that returns a value, so the caller still gets a number back.
TKeyNum Hex(const char* AHex)
{
    TKeyNum n;
    EXPECT_TRUE(n.TryParseHexHL(QString::fromLatin1(AHex))) << AHex;
    return n;
}

class CtrKeyEditTest : public ConnDocTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the converter and controller made next belong to
        // the document it prepares.
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        MakeCtr({});
    }
    // Rebuilds the same controller for another set of flags, so table cases can share one fixture.
    // The open key memory is closed before the bank size changes, and the size passes through 0
    // before the new one is set.
    void MakeCtr(TCtrFlags AFlags)
    {
        if (m_pCtr->m_oCardsDump)
            m_pCtr->CloseCardsDump(false);
        m_pCtr->SetBankSizeAndFlags(0, {});
        // 192 bytes plus 8 for each of 16 cells, 320 in all; AllInStep() walks the same 16 cells.
        m_pCtr->SetBankSizeAndFlags(192 + 8 * 16, AFlags);
        m_pCtr->OpenCardsDump();
        // Starts with no keys even when an earlier case has saved some to the database.
        m_pCtr->ClearKeys();
    }
    // A key in the cells given (-2: none in that bank), all cells then in step.
    TDKey* Key(const TKeyNum& ANum, int32_t ACell0, int32_t ACell1 = -2)
    {
        // AddKey gives an index into m_oKeys, which is turned into the key pointer at once.
        TDKey* p = m_pCtr->m_oCardsDump->m_oKeys[m_pCtr->AddKey(ANum, TKeyType::ktSimple, 0, 1)];
        m_pCtr->SetKeyBankParams(p, 0, ckmCell, ACell0, false, 255);
        // With one bank ACell1 is ignored, so a case table can pass both cells whatever the mode.
        if (m_pCtr->KeyBankCount() > 1)
            m_pCtr->SetKeyBankParams(p, 1, ckmCellOut, ACell1, false, 255);
        return p;
    }
    TDKey* Key(uint64_t ANum, int32_t ACell0, int32_t ACell1 = -2) { return Key(TKeyNum(ANum), ACell0, ACell1); }
    // Call this after the keys are set up and just before the action under test. A flag found
    // false afterwards was then cleared by that action and not by the set-up.
    void AllInStep()
    {
        for (uint8_t b = 0; b < 2; ++b)
            for (int c = 0; c < 16; ++c)
                m_pCtr->SetKeyCellSyncFlag(b, c, true);
    }
    // Gives the numbers in list order, as plain integers. The length is lost here: ABCDEF and
    // 000000ABCDEF look the same, so tests that care about length check it separately.
    std::vector<uint64_t> Numbers() const
    {
        std::vector<uint64_t> a;
        for (const auto& p : m_pCtr->m_oCardsDump->m_oKeys)
            a.push_back(p->m_rKeyNum.GetAsUInt64());
        return a;
    }
    std::vector<uint64_t> Selected() const
    {
        std::vector<uint64_t> a;
        for (const auto& p : m_pCtr->m_oCardsDump->m_oKeys)
            if ((p->m_nFlags & kBoth) == kBoth)
                a.push_back(p->m_rKeyNum.GetAsUInt64());
        return a;
    }
    // Gives null once the number is gone; the delete test relies on that to skip its cell checks.
    TDKey* ByNum(uint64_t ANum) const { return m_pCtr->GetKeyByNum(TKeyNum(ANum), true, 0); }
    // The key memory saved and read back from the database.
    void SaveAndReload()
    {
        // Saving comes first, because the reload replaces the keys in memory with what the
        // database holds.
        m_pCtr->SaveCardsDump();
        m_pCtr->ReloadCardsDump();
    }

    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
};

TEST_F(CtrKeyEditTest, DeleteTakesWhatTheSelectedRowsStandFor)
{
    const TCtrFlags out{TCtrFlag::ctrfTwoBanks};
    struct Case
    {
        const char* sWhat;
        TCtrFlags nFlags;
        // The bank also decides what a row stands for: with two banks, -1 deletes the key from the
        // key list, while 0 or 1 frees only that bank's cell.
        int8_t nBank;   // the tab: -1 both banks
        bool fCells;    // the cell view
        std::vector<int> aRows;
        std::vector<uint64_t> aLeft;
        // The cells of key 0x11 afterwards, and which cells are out of step.
        int32_t nCell0, nCell1;
        std::set<std::pair<int, int>> aOutOfStep;
    };
    // The -9 cells are fillers that are never compared, since key 0x11 is gone in those cases. In
    // the cell view of both banks a row is 2 * cell + bank, so rows 18 and 19 are cell 9 of either
    // bank, which no key here uses.
    const std::vector<Case> cases = {
        {"one bank: the key goes", {}, -1, false, {0}, {0x22, 0x33}, -9, -9, {{0, 0}}},
        {"entry/exit, both banks: the key goes", out, -1, false, {0}, {0x22, 0x33}, -9, -9, {{0, 0}, {1, 0}}},
        {"entry/exit, In: only its entry cell", out, 0, false, {0}, {0x11, 0x22, 0x33}, -2, 0, {{0, 0}}},
        {"entry/exit, Out: only its exit cell", out, 1, false, {0}, {0x11, 0x22, 0x33}, 0, -2, {{1, 0}}},
        // Cells of both banks alternate: row 1 is cell 0 of bank 1.
        {"entry/exit, cells: a bank-1 row", out, -1, true, {1}, {0x11, 0x22, 0x33}, 0, -2, {{1, 0}}},
        {"cells: empty rows count for nothing", out, -1, true, {2 * 9, 2 * 9 + 1}, {0x11, 0x22, 0x33}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        MakeCtr(c.nFlags);
        Key(0x11, 0, 0);
        Key(0x22, 1, 1);
        // No exit cell, so the three keys also cover a key that is present in one bank only.
        Key(0x33, 2, -2);
        AllInStep();
        m_pCtr->EnableShowCells(c.fCells);
        TCtrKeyViewData view(m_pCtr);
        view.SetBank(c.nBank);
        // The row numbers in aRows mean something only after the rows are built for the chosen
        // bank and view, so this must come before the delete.
        view.UpdateAllView();
        DeleteCtrKeyRows(*m_pCtr, view, c.aRows);
        EXPECT_EQ(Numbers(), c.aLeft);
        // Looks at the keys that survive: a delete mark left on one of them could take it along in
        // a later delete.
        for (const auto& p : m_pCtr->m_oCardsDump->m_oKeys)
            EXPECT_EQ(p->m_nFlags & dkmDelete, 0u) << "the mark is cleared";
        if (TDKey* p = ByNum(0x11)) {
            EXPECT_EQ(p->m_aBanks[0].m_nCell, c.nCell0);
            EXPECT_EQ(p->m_aBanks[1].m_nCell, c.nCell1);
        }
        // Cells 0 to 2 are the ones the three keys use. A cell must be in step exactly when its
        // {bank, cell} pair is not listed, which also catches a delete that touches a neighbour's
        // cell.
        for (uint8_t b = 0; b < uint8_t(m_pCtr->KeyBankCount()); ++b)
            for (int cell = 0; cell < 3; ++cell)
                EXPECT_EQ(m_pCtr->GetKeyCellSyncFlag(b, cell), !c.aOutOfStep.count({b, cell})) << int(b) << " " << cell;
        SaveAndReload();
        EXPECT_EQ(Numbers(), c.aLeft) << "stored";
        // The cell view is switched on the controller, which the cases share, and MakeCtr() does
        // not reset it.
        m_pCtr->EnableShowCells(false);
    }
}

TEST_F(CtrKeyEditTest, ClearEmptiesAllOrFreesOneBankInEntryExitMode)
{
    MakeCtr({TCtrFlag::ctrfTwoBanks});
    Key(0x11, 0, 0);
    Key(0x22, 1, -2);
    // Key 0x22 has only an entry cell, so clearing bank 0 leaves it without a cell in either bank,
    // and still it stays in the list.
    ClearCtrKeys(*m_pCtr, 0);
    EXPECT_EQ(Numbers(), (std::vector<uint64_t>{0x11, 0x22})) << "In: the keys stay";
    EXPECT_EQ(ByNum(0x11)->m_aBanks[0].m_nCell, -2);
    EXPECT_EQ(ByNum(0x11)->m_aBanks[1].m_nCell, 0);
    // The cell lookup must let go of the key as well, not just the key of its cell.
    EXPECT_EQ(m_pCtr->GetKeyByCell(0, 1), nullptr);
    ClearCtrKeys(*m_pCtr, -1);
    EXPECT_TRUE(Numbers().empty()) << "both banks: every key goes";
    // Joined banks have no bank of their own to clear.
    MakeCtr({TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin});
    Key(0x11, 0);
    // The same call with bank 0 that kept the keys above now removes them, because the banks are
    // joined.
    ClearCtrKeys(*m_pCtr, 0);
    EXPECT_TRUE(Numbers().empty());
}

TEST_F(CtrKeyEditTest, FlagClicksAndTheShortNumberQuestion)
{
    std::vector<QString> asked;
    bool fAnswer = true;
    // Stands in for the question box. It captures fAnswer by reference, so each case sets its
    // reply before the toggle, and the texts gathered in asked show whether the question came up.
    const TCtrKeyConfirm confirm = [&](const QString& AText, TConfirmFlag AFlag) {
        EXPECT_EQ(AFlag, TConfirmFlag::cfShortenKeyNum);
        asked.push_back(AText);
        return fAnswer;
    };
    struct Case
    {
        const char* sNum;
        uint8_t nFlags;
        KeyCol nCol;
        // Serves twice: as the reply to the question and as the result expected from
        // ToggleCtrKeyFlag, which is false when the user declines. Where nothing is asked it is
        // only the expected result.
        bool fAnswer;
        // Afterwards: the number's hex text, the key flags, asked.
        const char* sAfter;
        uint8_t nAfterFlags;
        bool fAsked;
    };
    // The question depends on what a cut would lose. 123456ABCDEF would lose its high part 123456,
    // so it is asked about; 000000ABCDEF loses only zeros and is cut silently. Short and dual
    // exclude each other, since a dual number needs its full 6 bytes.
    const std::vector<Case> cases = {
        {"000000ABCDEF", 0, KeyCol::ckciShort, true, "ABCDEF", dkfShort, false},           // high part zero
        {"123456ABCDEF", 0, KeyCol::ckciShort, false, "123456ABCDEF", 0, true},            // declined
        {"123456ABCDEF", 0, KeyCol::ckciShort, true, "ABCDEF", dkfShort, true},            // cut
        {"ABCDEF", dkfShort, KeyCol::ckciShort, true, "000000ABCDEF", 0, false},           // lengthened
        {"ABCDEF", dkfShort, KeyCol::ckciDual, true, "000000ABCDEF", dkfDual, false},      // dual ends short
        {"123456ABCDEF", 0, KeyCol::ckciFunctional, true, "123456ABCDEF", dkfFunctional, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sNum) + " " + std::to_string(int(c.nCol)));
        m_pCtr->ClearKeys();
        // Added directly and not through Key(), which would always pass 0 for the key flags.
        TDKey* p = m_pCtr->m_oCardsDump->m_oKeys[m_pCtr->AddKey(Hex(c.sNum), TKeyType::ktSimple, c.nFlags, 1)];
        asked.clear();
        fAnswer = c.fAnswer;
        EXPECT_EQ(ToggleCtrKeyFlag(*m_pCtr, *p, c.nCol, 0, confirm), c.fAnswer);
        EXPECT_EQ(p->m_rKeyNum.GetAsUInt64(), Hex(c.sAfter).GetAsUInt64());
        // Needed next to the value check: ABCDEF and 000000ABCDEF are equal as integers and differ
        // only in length, 3 against 6 bytes.
        EXPECT_EQ(p->m_rKeyNum.GetLength(), int(std::strlen(c.sAfter) / 2));
        EXPECT_EQ(p->m_nKeyFlags & (dkfShort | dkfDual | dkfFunctional), c.nAfterFlags);
        EXPECT_EQ(!asked.empty(), c.fAsked);
    }
    // Blocked switches in the row's bank only.
    MakeCtr({TCtrFlag::ctrfTwoBanks});
    // Different cells in the two banks, so the out-of-step check below can tell cell 4 of bank 1
    // from the key's entry cell 3.
    TDKey* p = Key(0x44, 3, 4);
    AllInStep();
    EXPECT_TRUE(ToggleCtrKeyFlag(*m_pCtr, *p, KeyCol::ckciBlocked, 1, confirm));
    EXPECT_FALSE(p->m_aBanks[0].m_fBlocked);
    EXPECT_TRUE(p->m_aBanks[1].m_fBlocked);
    EXPECT_FALSE(m_pCtr->GetKeyCellSyncFlag(1, 4));
    EXPECT_FALSE(ToggleCtrKeyFlag(*m_pCtr, *p, KeyCol::ckciType, 0, confirm)) << "not a flag cell";
}

TEST_F(CtrKeyEditTest, DuplicatesAreTheLaterOfSimilarNumbers)
{
    struct Case
    {
        const char* sWhat;
        std::vector<const char*> aNums; // "D" before a number: dual
        std::vector<int> aSelected;
    };
    // A 3-byte number is compared with the low 3 bytes of a 6-byte one, while two 6-byte numbers
    // must agree in full. So AB0000123456 and CD0000123456 both match 123456 but not each other.
    // For a dual key either 3-byte half can match.
    const std::vector<Case> cases = {
        {"none", {"000000000001", "000000000002"}, {}},
        {"equal 6-byte numbers", {"000000000001", "000000000002", "000000000001"}, {2}},
        {"3-byte and 6-byte with the same low bytes", {"AB0000123456", "123456"}, {1}},
        {"the 3-byte number first", {"123456", "AB0000123456", "CD0000123456"}, {1, 2}},
        {"6-byte numbers differing high", {"AB0000123456", "CD0000123456"}, {}},
        {"a dual key's second part", {"D111111222222", "222222"}, {1}},
        {"a number then a dual key holding it", {"333333", "D333333444444"}, {1}},
        {"three of one number: the first kept", {"000000000009", "000000000009", "000000000009"}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhat);
        m_pCtr->ClearKeys();
        std::vector<TDKey*> aKeys;
        for (const char* s : c.aNums) {
            const bool fDual = s[0] == 'D';
            TKeyNum n = Hex(fDual ? s + 1 : s);
            // Being dual is recorded in two places, in the number itself and as dkfDual among the
            // key flags, and both are set here.
            n.SetDual(fDual);
            aKeys.push_back(m_pCtr->m_oCardsDump->m_oKeys[m_pCtr->AddKey(n, TKeyType::ktSimple, fDual ? dkfDual : 0, 1)]);
        }
        // The first key is never a duplicate in these cases, so a mark still on it afterwards can
        // only be this old one.
        aKeys.front()->m_nFlags |= kBoth; // an old selection goes
        const TCtrKeyDuplicates r = SelectDuplicateKeys(*m_pCtr);
        std::vector<int> aSelected;
        // Collects keys with either mark and then insists on both, so a key selected for one bank
        // only fails the test and does not slip by.
        for (size_t i = 0; i < aKeys.size(); ++i)
            if ((aKeys[i]->m_nFlags & kBoth) != 0) {
                EXPECT_EQ(aKeys[i]->m_nFlags & kBoth, kBoth) << "both banks";
                aSelected.push_back(int(i));
            }
        EXPECT_EQ(aSelected, c.aSelected);
        EXPECT_EQ(r.m_nCount, int(c.aSelected.size()));
        EXPECT_EQ(r.m_pFirst, c.aSelected.empty() ? nullptr : aKeys[size_t(c.aSelected.front())]);
    }
    EXPECT_EQ(DuplicatesMessage(2), QStringLiteral("Found duplicates: 2 pcs."));
    EXPECT_EQ(DuplicatesMessage(0), QStringLiteral("No duplicates were found."));
}

TEST_F(CtrKeyEditTest, ACardInEachReaderMode)
{
    const QString sCard = TKeyNum(0xA1B2C3D4E5ull).FormatNumDef(m_pCtr->m_pKeyViewFmt, QString());
    const TKeyNum card(0xA1B2C3D4E5ull);
    // Search: similar keys and dual keys whose second part is similar are selected.
    Key(Hex("D4E5"), 0);
    // These are the low 3 bytes of the card A1B2C3D4E5, which makes the 3-byte key similar to it.
    TDKey* pShort = Key(Hex("C3D4E5"), 1);
    TKeyNum dual = Hex("C3D4E5000001");
    // Its high half C3D4E5 matches the card's low 3 bytes, so the dual key is found too.
    dual.SetDual(true);
    TDKey* pDual = m_pCtr->m_oCardsDump->m_oKeys[m_pCtr->AddKey(dual, TKeyType::ktSimple, dkfDual, 1)];
    TCtrKeyCardResult r = InsertCtrKeyCard(*m_pCtr, TReaderMode::rmSearch, card);
    EXPECT_EQ(r.m_pKey, pShort);
    EXPECT_EQ(r.m_aMessages, QStringList{QStringLiteral("The key \"%1\" is found.").arg(sCard)});
    EXPECT_TRUE((pShort->m_nFlags & kBoth) == kBoth && (pDual->m_nFlags & kBoth) == kBoth);
    // The 2-byte key D4E5 is not selected, although it equals the card's last two bytes.
    EXPECT_EQ(Selected().size(), 2u);

    // Update: the shorter similar key takes the card's number, its short bit dropped.
    pShort->m_nKeyFlags = dkfShort | dkfFunctional;
    AllInStep();
    r = InsertCtrKeyCard(*m_pCtr, TReaderMode::rmUpdate, card);
    EXPECT_EQ(r.m_aMessages, QStringList{QStringLiteral("The key number \"%1\" has been updated.").arg(sCard)});
    EXPECT_EQ(pShort->m_rKeyNum, card);
    EXPECT_EQ(pShort->m_nKeyFlags & (dkfShort | dkfFunctional), dkfFunctional);
    EXPECT_FALSE(m_pCtr->GetKeyCellSyncFlag(0, 1)) << "its cell is to be written";
    // The key updated above now has 6 bytes and so does the dual key, while D4E5 is not similar,
    // so nothing is left to lengthen.
    EXPECT_EQ(InsertCtrKeyCard(*m_pCtr, TReaderMode::rmUpdate, card).m_aMessages,
              QStringList{QStringLiteral("There are no keys to upgrade.")})
        << "a 6-byte key is never touched";

    // Add: a new card becomes a simple key without a cell; presented again it is there already.
    const TKeyNum other(0x0102030405ull);
    const QString sOther = other.FormatNumDef(m_pCtr->m_pKeyViewFmt, QString());
    r = InsertCtrKeyCard(*m_pCtr, TReaderMode::rmAdd, other);
    // ASSERT, because the key is dereferenced below and a null would crash the test.
    ASSERT_NE(r.m_pKey, nullptr);
    EXPECT_EQ(r.m_aMessages, QStringList{QStringLiteral("The key \"%1\" has been added.").arg(sOther)});
    EXPECT_EQ(r.m_pKey->m_nKeyType, TKeyType::ktSimple);
    EXPECT_EQ(Selected(), std::vector<uint64_t>{0x0102030405ull}) << "the new key alone";
    r = InsertCtrKeyCard(*m_pCtr, TReaderMode::rmAdd, other);
    EXPECT_EQ(r.m_aMessages, QStringList{QStringLiteral("Key \"%1\" already exists in the database.").arg(sOther)});
    // D4E5, the updated key, the dual key and the new one; the second presentation added nothing.
    EXPECT_EQ(Numbers().size(), 4u);

    // Remove: every similar key and the dual key go.
    r = InsertCtrKeyCard(*m_pCtr, TReaderMode::rmRemove, card);
    EXPECT_EQ(r.m_aMessages, QStringList{QStringLiteral("Key \"%1\" removed.").arg(sCard)});
    // pShort and pDual are out of the list from here on, so later checks go by number only.
    EXPECT_EQ(Numbers(), (std::vector<uint64_t>{0xD4E5, 0x0102030405ull}));
    EXPECT_EQ(InsertCtrKeyCard(*m_pCtr, TReaderMode::rmRemove, card).m_aMessages,
              QStringList{QStringLiteral("The key number \"%1\" is not found.").arg(sCard)});
    SaveAndReload();
    EXPECT_EQ(Numbers(), (std::vector<uint64_t>{0xD4E5, 0x0102030405ull}));
}

TEST_F(CtrKeyEditTest, WhichCardsReachThePage)
{
    TAppSettings s(false);
    struct Case
    {
        bool fOn;
        TKeySourceType nSource;
        // fDesk says that the card came from the desk reader, and fUsbOpen that such a reader is
        // open.
        bool fDesk, fUsbOpen, fTaken;
    };
    using S = TKeySourceType;
    // With reader mode off a card is refused. The controller source refuses desk cards. The
    // automatic source takes a controller's card only while no desk reader is open: with fDesk
    // false, fUsbOpen false gives true and fUsbOpen true gives false.
    const std::vector<Case> cases = {
        {false, S::ksAuto, true, false, false},      {true, S::ksAuto, true, false, true},
        {true, S::ksDeskReader, true, true, true},   {true, S::ksCtrReader, true, false, false},
        {true, S::ksCtrReader, false, true, true},   {true, S::ksAuto, false, false, true},
        {true, S::ksAuto, false, true, false},       {true, S::ksDeskReader, false, false, false},
    };
    for (const Case& c : cases) {
        s.m_fReaderModeOn = c.fOn;
        s.m_nKeySource = c.nSource;
        // The cases have no names, so the inputs are printed to tell which one failed.
        EXPECT_EQ(CtrKeyCardTaken(s, c.fDesk, c.fUsbOpen), c.fTaken)
            << c.fOn << " " << int(c.nSource) << " " << c.fDesk << " " << c.fUsbOpen;
    }
}

} // namespace
