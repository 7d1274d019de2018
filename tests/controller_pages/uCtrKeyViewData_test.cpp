// The key table of a controller's keys page over a controller of a document on a real database file:
// the rows of the key list and of the cell view under each bank and mode, the cells (access texts,
// numbers cut to the controller's key length, empty cells, descriptions), rows out of step, the search,
// the columns each mode makes available and the selection kept in the keys' marks, with Qt's model
// checker on the list's model.

#include "controller_pages/uCtrKeyViewData.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using KeyCol = TCtrKeyColumnId;
constexpr int kCells = 4;
constexpr uint32_t kBankSize = 192 + 8 * kCells;

class CtrKeyViewData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        for (int c = 1; c <= kCtrKeyColumnCount; ++c)
            ShowColumn(TMyTableId::mtiCtrKeys, c, true);
    }
    void TearDown() override
    {
        m_pTester.reset();
        m_pList.reset();
        m_pVD.reset();
        ConnDocTest::TearDown();
    }
    void MakeCtr(TCtrFlags AFlags)
    {
        m_pCtr->SetBankSizeAndFlags(kBankSize, AFlags);
        m_pCtr->OpenCardsDump();
    }
    // The controller anew with other flags and an empty key memory (for a table of cases).
    void RemakeCtr(TCtrFlags AFlags)
    {
        m_pCtr->CloseCardsDump(false);
        m_pCtr->SetBankSizeAndFlags(0, {});
        MakeCtr(AFlags);
        m_pCtr->ClearKeys();
    }
    // A key with the given cells (-1 waiting for a cell, -2 no entry) in both banks.
    TDKey* AddKey(uint64_t ANum, int32_t ACell0, int32_t ACell1 = -2, uint8_t AAccess = 255)
    {
        const int n = m_pCtr->AddKey(TKeyNum(ANum), TKeyType::ktSimple, 0, 0);
        TDKey* p = m_pCtr->m_oCardsDump->m_oKeys[n];
        m_pCtr->SetKeyBankParams(p, 0, ckmCell | ckmAccess, ACell0, false, AAccess);
        if (m_pCtr->KeyBankCount() == 2)
            m_pCtr->SetKeyBankParams(p, 1, ckmCellOut | ckmAccessOut, ACell1, false, AAccess);
        return p;
    }
    void Show(int8_t ABank = -1)
    {
        m_pVD = std::make_unique<TCtrKeyViewData>(m_pCtr);
        m_pVD->SetBank(ABank);
        Attach(*m_pVD, {});
        m_pVD->UpdateColumnState(m_pList.get(), false);
    }
    void SetBank(int8_t ABank)
    {
        m_pVD->SetBank(ABank);
        m_pVD->UpdateColumnState(m_pList.get(), false);
    }
    QString Cell(int ARow, KeyCol ACol) { return m_pVD->Item(ARow).m_aText[size_t(ACol)]; }
    int State(int ARow, KeyCol ACol) { return m_pVD->Item(ARow).m_aState[size_t(ACol)]; }
    // The key-number cells of all rows, "." for an empty cell.
    QStringList Numbers()
    {
        QStringList a;
        EXPECT_EQ(m_pList->GetItemCount(), m_pVD->GetCount());
        for (int i = 0; i < m_pVD->GetCount(); ++i) {
            const QString s = Cell(i, KeyCol::ckciNumber);
            a << (s.isEmpty() ? QStringLiteral(".") : s);
        }
        return a;
    }
    QString Num(uint64_t ANum) { return TKeyNum(ANum).FormatNumDef(m_pCtr->m_pKeyViewFmt, QString()); }
    bool Available(KeyCol ACol)
    {
        return m_oSettings.m_aTables[TMyTableId::mtiCtrKeys].m_aColumns[size_t(ACol) - 1].GetAvailable();
    }

    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
    std::unique_ptr<TCtrKeyViewData> m_pVD;
};

TEST_F(CtrKeyViewData, AccessTexts)
{
    struct Case
    {
        const char* name;
        TDKeyBankParams rec;
        QString sText;
    };
    const std::vector<Case> cases = {
        {"all zones", {0, false, 255}, QStringLiteral("Ever")},
        {"zones 1 and 3", {0, false, 0x05}, QStringLiteral("1-3----")},
        {"blocked whatever its zones", {0, true, 255}, QStringLiteral("Never")},
        {"waiting for a cell", {-1, false, 255}, QStringLiteral("Never")},
        {"no zone", {3, false, 0}, QStringLiteral("Never")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCtrKeyViewData::GetAccessText(&c.rec), c.sText);
    }
    EXPECT_EQ(TCtrKeyViewData::GetAccessText(nullptr), QString());
}

TEST_F(CtrKeyViewData, KeyListRowsFollowTheBankAndMode)
{
    struct Case
    {
        const char* name;
        TCtrFlags flags;
        int8_t nBank;
        QStringList aKeys; // of A (cells 0/0), B (1/none), W (waiting/none), E (none/2)
        QStringList aBanks;
    };
    const TCtrFlags two{TCtrFlag::ctrfTwoBanks};
    const TCtrFlags joined{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin};
    const std::vector<Case> cases = {
        {"one bank", {}, -1, {"A", "B", "W", "E"}, {"0", "0", "0", "0"}},
        {"entry/exit, both", two, -1, {"A", "B", "W", "E"}, {"0", "0", "0", "0"}},
        {"entry/exit, entry", two, 0, {"A", "B"}, {"0", "0"}},
        {"entry/exit, exit", two, 1, {"A", "E"}, {"1", "1"}},
        // Joined: a key lives in one bank only (A keeps its bank-1 cell).
        {"joined, both", joined, -1, {"A", "B", "W", "E"}, {"1", "0", "0", "1"}},
    };
    const std::map<QString, uint64_t> nums{{"A", 0xA1}, {"B", 0xB1}, {"W", 0xC1}, {"E", 0xE1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemakeCtr(c.flags);
        AddKey(nums.at("A"), 0, 0);
        AddKey(nums.at("B"), 1);
        AddKey(nums.at("W"), -1);
        AddKey(nums.at("E"), -2, 2);
        Show(c.nBank);
        QStringList aWant, aBanks;
        for (const QString& s : c.aKeys)
            aWant << Num(nums.at(s));
        EXPECT_EQ(Numbers(), aWant);
        for (int i = 0; i < m_pVD->GetCount(); ++i) {
            aBanks << QString::number(m_pVD->GetKeyBank(i));
            EXPECT_EQ(Cell(i, KeyCol::ckciIdx), QString::number(i + 1));
        }
        EXPECT_EQ(aBanks, c.aBanks);
    }
}

TEST_F(CtrKeyViewData, KeyListCells)
{
    MakeCtr({TCtrFlag::ctrfTwoBanks});
    TDKey* pA = AddKey(0xA1, 2, 3, 0x05);
    m_pCtr->SetKeyBlocked(pA, 1, true);
    AddKey(0xB1, -1);
    Show();
    // The waiting key: listed in the list of both banks, no cell, no access.
    EXPECT_EQ(Cell(0, KeyCol::ckciCell), QStringLiteral("2"));
    EXPECT_EQ(Cell(0, KeyCol::ckciAccess), QStringLiteral("1-3----"));
    EXPECT_EQ(Cell(0, KeyCol::ckciCellOut), QStringLiteral("3"));
    EXPECT_EQ(Cell(0, KeyCol::ckciAccessOut), QStringLiteral("Never"));
    EXPECT_EQ(State(0, KeyCol::ckciBlocked), c_nCheckClear);
    EXPECT_EQ(State(0, KeyCol::ckciBlockedOut), c_nCheckSet);
    EXPECT_EQ(Cell(0, KeyCol::ckciType), QStringLiteral("S"));
    EXPECT_EQ(Cell(0, KeyCol::ckciNumSize), QStringLiteral("6"));
    EXPECT_EQ(Cell(1, KeyCol::ckciCell), QString());
    EXPECT_EQ(Cell(1, KeyCol::ckciAccess), QStringLiteral("Never"));
    EXPECT_EQ(Cell(1, KeyCol::ckciCellOut), QString());
    // The list view gets the cells in its columns' order, the check boxes as state images.
    const TListItem row = m_pList->FetchRow(0);
    EXPECT_EQ(row.Caption, QStringLiteral("1"));
    EXPECT_EQ(row.SubItems.value(0), Num(0xA1));
}

TEST_F(CtrKeyViewData, CellViewOfBothBanks)
{
    MakeCtr({TCtrFlag::ctrfTwoBanks});
    AddKey(0xA1, 0, 1);
    AddKey(0xB1, 2);
    m_pCtr->SetShowCells(true);
    Show();
    // Rows alternate: cell 0 of bank 0, cell 0 of bank 1, cell 1 of bank 0, ...
    EXPECT_EQ(Numbers(), (QStringList{Num(0xA1), ".", ".", Num(0xA1), Num(0xB1), ".", ".", "."}));
    for (int i = 0; i < m_pVD->GetCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_pVD->GetKeyBank(i), i % 2);
        EXPECT_EQ(m_pVD->GetKeyCell(i), i / 2);
        EXPECT_EQ(Cell(i, KeyCol::ckciCell), QString::number(i / 2));
    }
    // Cell (out) shows the key's bank-1 cell in both banks' rows of the key.
    EXPECT_EQ(Cell(0, KeyCol::ckciCellOut), QStringLiteral("1"));
    EXPECT_EQ(Cell(3, KeyCol::ckciCellOut), QStringLiteral("1"));
    EXPECT_EQ(Cell(4, KeyCol::ckciCellOut), QString());
    // An empty cell: no key, no check boxes, no access; bold while its cell is not written.
    EXPECT_EQ(m_pVD->GetKey(1), nullptr);
    EXPECT_EQ(State(1, KeyCol::ckciShort), c_nStateNone);
    EXPECT_EQ(State(1, KeyCol::ckciBlocked), c_nStateNone);
    EXPECT_EQ(Cell(1, KeyCol::ckciAccess), QString());
    EXPECT_TRUE(m_pVD->Item(1).m_fChanged);
    m_pCtr->SetKeyCellSyncFlag(1, 0, true);
    m_pVD->UpdateAllView();
    EXPECT_FALSE(m_pVD->Item(1).m_fChanged);
    // The one-bank cell view of the exit bank.
    SetBank(1);
    EXPECT_EQ(Numbers(), (QStringList{".", Num(0xA1), ".", "."}));
    EXPECT_EQ(Cell(1, KeyCol::ckciCellOut), QStringLiteral("1"));
    EXPECT_EQ(m_pVD->GetKeyBank(1), 1);
}

TEST_F(CtrKeyViewData, CellViewShowsNumbersAsTheControllerStoresThem)
{
    struct Case
    {
        const char* name;
        TCtrFlags flags;
        QString sSize;
        int nStateShort;
    };
    const std::vector<Case> cases = {
        {"6-byte controller", {}, QStringLiteral("6"), c_nCheckClear},
        {"3-byte controller", {TCtrFlag::ctrfWiegand}, QStringLiteral("3"), c_nCheckClear},
        {"X2 controller", {TCtrFlag::ctrfX2}, QStringLiteral("3"), c_nStateNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemakeCtr(c.flags);
        AddKey(0x123456789ABCull, 0);
        m_pCtr->SetShowCells(true);
        Show();
        TKeyNum stored(0x123456789ABCull);
        stored.SetLength(c.sSize.toInt());
        EXPECT_EQ(Cell(0, KeyCol::ckciNumber), stored.FormatNumDef(m_pCtr->m_pKeyViewFmt, QString()));
        EXPECT_EQ(Cell(0, KeyCol::ckciNumSize), c.sSize);
        EXPECT_EQ(State(0, KeyCol::ckciShort), c.nStateShort);
        EXPECT_EQ(Cell(0, KeyCol::ckciType), QStringLiteral("S"));
        m_pCtr->SetShowCells(false);
    }
}

TEST_F(CtrKeyViewData, RowsOutOfStepAreMarkedChanged)
{
    MakeCtr({TCtrFlag::ctrfTwoBanks});
    AddKey(0xA1, 0, 1);
    AddKey(0xB1, -1);
    m_pCtr->SetKeyCellSyncFlag(0, 0, true);
    Show();
    // Both banks: out of step while either cell is.
    EXPECT_TRUE(m_pVD->Item(0).m_fChanged);
    // A key without any cell is never marked.
    EXPECT_FALSE(m_pVD->Item(1).m_fChanged);
    SetBank(0);
    EXPECT_FALSE(m_pVD->Item(0).m_fChanged);
    SetBank(1);
    EXPECT_TRUE(m_pVD->Item(0).m_fChanged);
    m_pCtr->SetKeyCellSyncFlag(1, 1, true);
    SetBank(-1);
    EXPECT_FALSE(m_pVD->Item(0).m_fChanged);
}

TEST_F(CtrKeyViewData, HolderAndDescriptionOfTheFacilityKey)
{
    MakeCtr({});
    TFacility* pFac = m_pDoc->GetDefFacility(true);
    ASSERT_NE(pFac, nullptr);
    TEmployee* pEmp = pFac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("M"), 0, nullptr,
                                         nullptr, nullptr, false, QString(), QString(), QString(), QString());
    ASSERT_NE(pEmp, nullptr);
    pFac->NewKey(TKeyNum(0xA1), false, TKeyType::ktSimple, pEmp, nullptr, false,
                 QStringLiteral("Front door\rand the yard"), 0, -1);
    AddKey(0xA1, 0);
    AddKey(0xB1, 1);
    for (const bool fHint : {true, false}) {
        SCOPED_TRACE(fHint);
        m_oSettings.m_fShowCommentHint = fHint;
        Show();
        EXPECT_EQ(Cell(0, KeyCol::ckciFirstName), QStringLiteral("Ann"));
        EXPECT_EQ(Cell(0, KeyCol::ckciLastName), QStringLiteral("Lee"));
        EXPECT_EQ(Cell(0, KeyCol::ckciEmployee), pEmp->GetFullName());
        EXPECT_EQ(Cell(0, KeyCol::ckciDescription), QStringLiteral("Front door"));
        EXPECT_EQ(m_pVD->Item(0).m_aImg[size_t(KeyCol::ckciDescription)], fHint ? 0 : -1);
        EXPECT_EQ(m_pVD->Item(0).m_pKey2, pFac->m_oKeys[0]);
        EXPECT_EQ(Cell(1, KeyCol::ckciEmployee), QString());
    }
    // The search looks in the whole description and in the names.
    m_pVD->SetSearchText(QStringLiteral("yard"));
    EXPECT_EQ(Numbers(), QStringList{Num(0xA1)});
    m_pVD->SetSearchColId(KeyCol::ckciLastName);
    m_pVD->SetSearchText(QStringLiteral("lee"));
    EXPECT_EQ(Numbers(), QStringList{Num(0xA1)});
}

TEST_F(CtrKeyViewData, SearchFiltersTheKeyListAndRebuildsOnlyOnAChange)
{
    MakeCtr({TCtrFlag::ctrfTwoBanks});
    AddKey(0xA1, 0, 1, 0x05);
    AddKey(0xB1, 1, -2, 255);
    AddKey(0xC1, 2, 3, 255);
    Show();
    int nRebuilds = 0;
    m_pVD->OnUpdateAllView = [&](TVirtualListViewData*) {
        ++nRebuilds;
        m_pList->UpdateView();
    };
    struct Case
    {
        const char* name;
        KeyCol nCol;
        QString sText;
        QStringList aKeys;
    };
    const std::vector<Case> cases = {
        {"any column: an access mask", KeyCol::ckciUndef, QStringLiteral("1-3"), {Num(0xA1)}},
        {"exit cell", KeyCol::ckciCellOut, QStringLiteral("3"), {Num(0xC1)}},
        {"exit access", KeyCol::ckciAccessOut, QStringLiteral("1-3"), {Num(0xA1)}},
        // The number the row would get: once A is row 1, B and C would be row 2.
        {"row number", KeyCol::ckciIdx, QStringLiteral("1"), {Num(0xA1)}},
        {"nothing", KeyCol::ckciUndef, QStringLiteral("zzz"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pVD->SetSearchColId(c.nCol);
        m_pVD->SetSearchText(c.sText);
        EXPECT_EQ(Numbers(), c.aKeys);
    }
    const int nBefore = nRebuilds;
    m_pVD->SetSearchText(QStringLiteral("zzz"));
    m_pVD->SetSearchColId(KeyCol::ckciUndef);
    EXPECT_EQ(nRebuilds, nBefore);
    m_pVD->SetSearchColId(KeyCol::ckciNumber);
    EXPECT_EQ(nRebuilds, nBefore + 1);
    // The cell view lists every cell whatever the search.
    m_pCtr->SetShowCells(true);
    m_pVD->UpdateAllView();
    EXPECT_EQ(m_pVD->GetCount(), 2 * kCells);
}

TEST_F(CtrKeyViewData, ColumnsFollowTheModeAndBank)
{
    struct Case
    {
        const char* name;
        TCtrFlags flags;
        int8_t nBank;
        bool fBank, fCell, fCellOut;
    };
    const TCtrFlags two{TCtrFlag::ctrfTwoBanks};
    const TCtrFlags joined{TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfJoin};
    const std::vector<Case> cases = {
        {"one bank", {}, -1, false, true, false},
        {"entry/exit, both", two, -1, false, true, true},
        {"entry/exit, entry", two, 0, false, true, false},
        {"entry/exit, exit", two, 1, false, false, true},
        {"joined, both", joined, -1, true, true, false},
        {"joined, exit", joined, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemakeCtr(c.flags);
        Show(c.nBank);
        EXPECT_EQ(Available(KeyCol::ckciBank), c.fBank);
        for (KeyCol col : {KeyCol::ckciCell, KeyCol::ckciBlocked, KeyCol::ckciAccess})
            EXPECT_EQ(Available(col), c.fCell);
        for (KeyCol col : {KeyCol::ckciCellOut, KeyCol::ckciBlockedOut, KeyCol::ckciAccessOut})
            EXPECT_EQ(Available(col), c.fCellOut);
        bool fListed = false;
        for (const TListColumn& col : m_pList->GetColumns())
            fListed = fListed || col.m_nTag == int(KeyCol::ckciCellOut);
        EXPECT_EQ(fListed, c.fCellOut);
    }
}

TEST_F(CtrKeyViewData, SelectionLivesInTheKeysMarks)
{
    struct Case
    {
        const char* name;
        TCtrFlags flags;
        int8_t nBank;
        bool fCells;
        uint32_t nMark; // of key A (cells 0/0) after select all
    };
    const TCtrFlags two{TCtrFlag::ctrfTwoBanks};
    const std::vector<Case> cases = {
        {"one bank", {}, -1, false, dkmSelected},
        {"entry/exit, both banks' list", two, -1, false, dkmSelected | dkmSelectedOut},
        {"entry/exit, exit", two, 1, false, dkmSelectedOut},
        {"cells of both banks", two, -1, true, dkmSelected | dkmSelectedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemakeCtr(c.flags);
        TDKey* pA = AddKey(0xA1, 0, 0);
        TDKey* pB = AddKey(0xB1, 1);
        m_pCtr->SetShowCells(c.fCells);
        Show(c.nBank);
        // Select all (Ctrl+A) marks every listed key for its row's bank.
        m_pList->selectAll();
        EXPECT_EQ(pA->m_nFlags & (dkmSelected | dkmSelectedOut), c.nMark);
        const int nRowB = m_pVD->FindItemByKey(pB);
        EXPECT_EQ(nRowB >= 0, (pB->m_nFlags & (dkmSelected | dkmSelectedOut)) != 0);
        // The marks bring the selection back after a rebuild.
        m_pVD->UpdateAllView();
        m_pVD->RestoreSelect(m_pList.get());
        EXPECT_TRUE(m_pList->IsRowSelected(m_pVD->FindItemByKey(pA)));
        // Clearing the selection clears the marks of every key.
        m_pList->clearSelection();
        EXPECT_EQ(pA->m_nFlags & (dkmSelected | dkmSelectedOut), 0u);
        EXPECT_EQ(pB->m_nFlags & (dkmSelected | dkmSelectedOut), 0u);
        m_pCtr->SetShowCells(false);
    }
}

} // namespace
