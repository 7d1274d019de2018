// What a photo-verification panel shows and does over a controller of a document on a real database
// file: the key and holder behind an event (by cell, by number), the table's values (the access texts
// of the key memory or of the event, the controller without a name), the parameters shown, which
// buttons are enabled for blocked and unblocked keys in and out of step, blocking in the key memory
// alone, the filter dialog's rules, and the photo area's texts for a missing, broken and good file.

#include "controller_pages/uPVPanelData.h"
#include "controller_pages/uPVPanelDlgData.h"
#include "devices/uCvtCmdArgs.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/uEvTypesViewData.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using T = TCtrEventType;
using P = TPVTblParam;

// Builds a key-opening event by hand with a fixed date, so a test changes just what it is about.
// The cell decides the bank: a cell of 0 or more is placed in bank 0, while -1 gives bank -1 too,
// an event that names no place in the key memory and can be resolved by key number alone.
TCtrEvent KeyEvent(uint64_t AKey, int16_t ACell, uint8_t AAccess = 255, TPassageDirection ADirect = TPassageDirection::pdIn)
{
    TCtrEvent e;
    e.m_nEvType = T::ceKeyOpen;
    e.m_aRaw[0] = 4;
    e.SetDirect(ADirect);
    e.m_dtDateTime = EncodeDateTime(2026, 3, 5, 14, 3, 7, 0);
    e.m_rKey.m_rKeyNum = TKeyNum(AKey);
    e.m_rKey.m_nAccess = AAccess;
    e.m_nKeyIdx = ACell;
    e.m_nKeyBankN = ACell >= 0 ? 0 : -1;
    return e;
}

class PVPanelData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Door"));
        // The last term makes room for four key cells. Cells 0 to 2 are filled below, and the
        // write-command test relies on the bank being longer than the two cells it carries.
        m_pCtr->SetBankSizeAndFlags(192 + 8 * 4, {});
        // Has to come before the loop, which adds keys and reads them back through m_oCardsDump.
        m_pCtr->OpenCardsDump();
        TFacility* pFac = m_pDoc->GetDefFacility(true);
        // The access masks differ so that a text tells which key it came from: 255 shows as
        // "Ever", 0x15 has bits 0, 2 and 4 set and shows as "1-3-5--", 0x0B has bits 0, 1 and 3.
        const uint8_t aAccess[3] = {255, 0x15, 0x0B};
        for (int k = 0; k < 3; ++k) {
            m_aEmps[k] = pFac->NewEmployee(QStringLiteral("Ann%1").arg(k), QStringLiteral("Lee"), QString(), 0, nullptr,
                                           nullptr, nullptr, false, QString(), QString(), QString(), QString());
            // The facility's key and the controller's key are separate records sharing one number.
            // The holder and the "Desk" description are given here only, so the view must get from
            // an event to them through that number.
            pFac->NewKey(TKeyNum(0x5A0000 + k), false, TKeyType::ktSimple, m_aEmps[k], nullptr, false,
                         QStringLiteral("Desk %1").arg(k), 0, -1);
            const int n = m_pCtr->AddKey(TKeyNum(0x5A0000 + k), TKeyType::ktSimple, 0, 0);
            m_aKeys[k] = m_pCtr->m_oCardsDump->m_oKeys[n];
            // Puts key k into cell k of bank 0. The tests count on this pairing: cell 1 holds
            // 0x5A0001, belongs to m_aEmps[1] and has access 0x15.
            m_pCtr->SetKeyBankParams(m_aKeys[k], 0, ckmCell | ckmAccess, k, false, aAccess[k]);
        }
    }
    // Marks a cell of bank 0 as equal to the controller's. Tests call it after changing a key,
    // since a change can put the cell out of step again.
    void InStep(int ACell) { m_pCtr->SetKeyCellSyncFlag(0, ACell, true); }
    // Makes the view afresh on each call, so a test may change the key memory between two calls
    // and see the new text.
    QString Value(const TCtrEvent& AEvent, P AParam)
    {
        return TPVEventView::Make(*m_pCtr, true, AEvent).Value(*m_pCtr, int(AParam));
    }

    TCtrInfo* m_pCtr = nullptr;
    // Both arrays use the cell number as index, so entry k is the holder or the key of cell k.
    TEmployee* m_aEmps[3] = {};
    TDKey* m_aKeys[3] = {};
};

TEST_F(PVPanelData, KeyAndHolderByCellOrNumber)
{
    EXPECT_EQ(PVEventKey(*m_pCtr, KeyEvent(0x5A0001, 1)), m_aKeys[1]);
    // Cell 2 holds 0x5A0002, not the event's number. The cell counts only when its number agrees;
    // otherwise the search by number finds key 1.
    EXPECT_EQ(PVEventKey(*m_pCtr, KeyEvent(0x5A0001, 2)), m_aKeys[1]) << "another key in the cell: by number";
    EXPECT_EQ(PVEventKey(*m_pCtr, KeyEvent(0x5A0002, -1)), m_aKeys[2]) << "no cell: by number";
    EXPECT_EQ(PVEventKey(*m_pCtr, KeyEvent(0x777777, -1)), nullptr);
    // Cell 0 does hold a key, but an event without a key number must not pick it up just because
    // it names that cell.
    TCtrEvent noKey = KeyEvent(0, 0);
    noKey.m_rKey.m_rKeyNum = TKeyNum();
    EXPECT_EQ(PVEventKey(*m_pCtr, noKey), nullptr);

    const TCtrEvent e = KeyEvent(0x5A0001, 1, 0x15, TPassageDirection::pdOut);
    EXPECT_EQ(Value(e, P::pvtpEmployee), m_aEmps[1]->GetFullName());
    EXPECT_EQ(Value(e, P::pvtpDescription), QStringLiteral("Desk 1"));
    EXPECT_EQ(Value(e, P::pvtpDirect), QStringLiteral("Out"));
    EXPECT_EQ(Value(e, P::pvtpEvent), QStringLiteral("The key is found, the door is open"));
    EXPECT_FALSE(Value(e, P::pvtpTime).isEmpty());
    EXPECT_FALSE(Value(e, P::pvtpKey).isEmpty());
    EXPECT_EQ(Value(e, P::pvtpController), QStringLiteral("Door"));
    TCtrEvent unknown = e;
    unknown.m_nEvType = T::ceUnknown;
    // The text for an unknown kind is made from the first raw byte, so the byte is set to a value
    // that can be recognised in the result.
    unknown.m_aRaw[0] = 0x5A;
    EXPECT_EQ(Value(unknown, P::pvtpEvent), QStringLiteral("Unknown event 0x5A"));
    unknown.m_dtDateTime = 0;
    EXPECT_EQ(Value(unknown, P::pvtpTime), QString()) << "no date";
    // The same event with the "has an entry" argument false: each parameter must come out empty,
    // although the event itself could fill them.
    const TPVEventView none = TPVEventView::Make(*m_pCtr, false, e);
    for (int n = 0; n < PVTblParamCount; ++n)
        EXPECT_EQ(none.Value(*m_pCtr, n), QString()) << "parameter " << n << " without an entry";
}

TEST_F(PVPanelData, AccessTexts)
{
    // Cell 2 is deliberately left out of step, because the third case needs a key whose stored
    // access may not be used.
    InStep(0);
    InStep(1);
    struct Case
    {
        const char* name;
        TCtrEvent event;
        const char* text;
    };
    // Key 1's number with cell 0. Cell 0 is in step and stores 255, so using the cell without
    // comparing numbers would give "Ever" instead of "1-3-5--".
    TCtrEvent other = KeyEvent(0x5A0001, 0, 0x15);
    // Where the stored access and the event's compete, they differ, so the text shows which was
    // used. In the first case the memory has 255 and the event 0: "Ever" proves the memory won. In
    // the third the memory has 0x0B and the event 0: "Never" proves the event won.
    const Case cases[] = {
        {"key memory: always", KeyEvent(0x5A0000, 0, 0), "Ever"},
        {"key memory: zones 1, 3, 5", KeyEvent(0x5A0001, 1, 255), "1-3-5--"},
        {"cell out of step: the event's access", KeyEvent(0x5A0002, 2, 0), "Never"},
        {"another number in the cell: the event's access", other, "1-3-5--"},
        {"no cell: the event's access", KeyEvent(0x5A0000, -1, 0x0B), "12-4---"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Value(c.event, P::pvtpAccess), QString::fromLatin1(c.text));
    }
    m_pCtr->SetKeyBlocked(m_aKeys[0], 0, true);
    // The cell is put in step after the block, so that the key memory is what the text is taken
    // from. The event's own 255 would read "Ever", so "Never" can come only from the blocked
    // state.
    InStep(0);
    EXPECT_EQ(Value(KeyEvent(0x5A0000, 0, 255), P::pvtpAccess), QStringLiteral("Never")) << "blocked in its bank";
}

TEST_F(PVPanelData, ControllerWithoutAName)
{
    EXPECT_EQ(PVControllerText(*m_pCtr), QStringLiteral("Door"));
    m_pCtr->m_sName.clear();
    m_pCtr->m_nModel = TCtrModel::ctrmPortan4000;
    m_pCtr->m_nSn = 4660;
    m_pCtr->m_nAddress = 3;
    // The replacement name is joined from the model, the serial number and the address.
    EXPECT_EQ(PVControllerText(*m_pCtr), CtrModelToStr(TCtrModel::ctrmPortan4000) + QStringLiteral(" s/n:4660 #3"));
    // With -1 for both numbers their parts are left out, and an undefined model adds no text
    // either. What remains is a single space, not an empty string.
    m_pCtr->m_nSn = -1;
    m_pCtr->m_nAddress = -1;
    m_pCtr->m_nModel = TCtrModel::ctrModelUndef;
    EXPECT_EQ(PVControllerText(*m_pCtr), QStringLiteral(" "));
}

TEST_F(PVPanelData, ShownParametersFollowOrderAndHiddenSet)
{
    // Parameter 8 is moved to the front to show that the result keeps the given order instead of
    // sorting. Hiding three parameters takes out 4, 5 and 6 and leaves the others where they were.
    const TPVTblParsOrder order = {8, 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(PVShownParams(order, {P::pvtpDescription, P::pvtpPhoto, P::pvtpDirect}),
              (std::vector<int>{8, 0, 1, 2, 3, 7}));
    EXPECT_EQ(PVShownParams(order, {P::pvtpPhoto}).size(), 8u) << "\"File photo\" hidden: eight rows";
    EXPECT_EQ(PVParamName(5), QStringLiteral("File photo"));
}

TEST_F(PVPanelData, ButtonsByBlockedStateAndStep)
{
    const TCtrEvent e = KeyEvent(0x5A0000, 0);
    struct Case
    {
        const char* name;
        bool blocked;
        bool inStep;
        bool ctrOn;
        bool let, block, unblock;
    };
    // In step, just the button that changes the stored state is offered. Out of step, the stored
    // state need not be the controller's, so both are. Without a controller object nothing is
    // offered, whatever the key's state.
    const Case cases[] = {
        {"not blocked, in step", false, true, true, true, true, false},
        {"blocked, in step", true, true, true, true, false, true},
        {"out of step: both", true, false, true, true, true, true},
        {"no controller object", false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pCtr->SetKeyBlocked(m_aKeys[0], 0, c.blocked);
        // Set after the blocked state, because changing that state may itself alter the flag.
        m_pCtr->SetKeyCellSyncFlag(0, 0, c.inStep);
        const TPVButtons b = PVButtonState(*m_pCtr, c.ctrOn, true, e);
        EXPECT_EQ(b.fLet, c.let);
        EXPECT_EQ(b.fBlock, c.block);
        EXPECT_EQ(b.fUnblock, c.unblock);
    }
    // Letting someone through needs a controller but no key, so it stays enabled without an entry,
    // while both key buttons go off.
    const TPVButtons noEntry = PVButtonState(*m_pCtr, true, false, e);
    EXPECT_TRUE(noEntry.fLet);
    EXPECT_FALSE(noEntry.fBlock || noEntry.fUnblock);
    const TPVButtons unknownKey = PVButtonState(*m_pCtr, true, true, KeyEvent(0x777777, -1));
    EXPECT_FALSE(unknownKey.fBlock || unknownKey.fUnblock);
    // Key 2 exists, but the event names cell 0, which holds key 0. PVEventKey would fall back to
    // the number here; the buttons do not, as blocking acts on a cell.
    const TPVButtons otherInCell = PVButtonState(*m_pCtr, true, true, KeyEvent(0x5A0002, 0));
    EXPECT_FALSE(otherInCell.fBlock || otherInCell.fUnblock) << "the cell holds another key";
}

TEST_F(PVPanelData, BlockingWithoutAControllerObjectChangesTheKeyMemoryOnly)
{
    InStep(1);
    // The result tells whether a write was prepared, not whether the key memory changed: it is
    // false here although the key does become blocked.
    EXPECT_FALSE(PVBlockKey(*m_pCtr, nullptr, 0, 1, TKeyNum(0x5A0001), true)) << "no write without one";
    EXPECT_TRUE(m_aKeys[1]->m_aBanks[0].m_fBlocked);
    EXPECT_FALSE(m_pCtr->GetKeyCellSyncFlag(0, 1)) << "the cell fell out of step";
    EXPECT_FALSE(PVBlockKey(*m_pCtr, nullptr, 0, -1, TKeyNum(0x5A0002), false));
    EXPECT_FALSE(m_aKeys[2]->m_aBanks[0].m_fBlocked);
    EXPECT_FALSE(PVBlockKey(*m_pCtr, nullptr, 0, -1, TKeyNum(0x777777), true)) << "no such key";
}

TEST_F(PVPanelData, BlockingMarksTheKeysCellForTheWriteCommandThatCarriesTheCells)
{
    // The write command's key cells: two of the bank's four.
    TCtrParamItems rCells;
    // Carries cells 0 and 1 only, so cell 1 can be written and cell 2 lies just past the end.
    rCells.aBanks[0].m_aKeys.resize(2);
    EXPECT_TRUE(PVBlockKey(*m_pCtr, &rCells, 0, 1, TKeyNum(0x5A0001), true));
    const TCtrKey& c = rCells.aBanks[0].m_aKeys[1];
    EXPECT_TRUE(c.m_fEnabled);
    EXPECT_EQ(c.m_rKeyNum, TKeyNum(0x5A0001));
    // The key memory holds 0x15 for this key, so the 0 comes from the block and not from a copied
    // access.
    EXPECT_EQ(c.m_nAccess, 0) << "a blocked key opens nothing";
    EXPECT_EQ(c.m_nSyncMode, TCtrSyncMode::smWrite);
    EXPECT_EQ(c.m_nSyncStatus, TCtrSyncStatus::ssPending);
    EXPECT_EQ(rCells.aBanks[0].m_aKeys[0].m_nSyncStatus, TCtrSyncStatus::ssUndef) << "no other cell";
    // A cell the carried cells do not reach is not written; the key memory changes all the same.
    EXPECT_FALSE(PVBlockKey(*m_pCtr, &rCells, 0, 2, TKeyNum(0x5A0002), true));
    EXPECT_TRUE(m_aKeys[2]->m_aBanks[0].m_fBlocked);
    // Bank 0 was asked for, so the cells of the other bank must not be created on the way.
    EXPECT_TRUE(rCells.aBanks[1].m_aKeys.empty());
}

TEST(PVPanelDlgData, DirectionsMasksAndTheCheck)
{
    TPVPanelDlgData d;
    struct Case
    {
        uint32_t mask;
        TPVPanelDlgData::TDirect direct;
        uint32_t written;
    };
    // Only the two low bits count: 5 is binary 101, its low bits are 01, so it reads as entry and
    // is written back as 1. A mask with neither bit reads as any direction and becomes 3.
    const Case cases[] = {{1, TPVPanelDlgData::dEntry, 1}, {2, TPVPanelDlgData::dExit, 2},
                          {3, TPVPanelDlgData::dAny, 3},   {0, TPVPanelDlgData::dAny, 3},
                          {5, TPVPanelDlgData::dEntry, 1}};
    for (const Case& c : cases) {
        d.m_nDirectMask = c.mask;
        EXPECT_EQ(d.Direct(), c.direct) << c.mask;
        // Writing back what was just read must bring an odd mask to its plain form without
        // changing its meaning.
        d.SetDirect(d.Direct());
        EXPECT_EQ(d.m_nDirectMask, c.written) << c.mask;
    }
    d.m_nEventMask = 0;
    EXPECT_EQ(d.CheckError(), QStringLiteral("Need to select the events."));
    d.ToggleRows({2, 3});
    EXPECT_EQ(d.m_nEventMask, TEvTypesViewData::RowBit(2) | TEvTypesViewData::RowBit(3));
    EXPECT_TRUE(d.CheckError().isEmpty());
    // Toggling flips the given rows and leaves the rest: row 2 was switched on above and goes off,
    // row 3 stays.
    d.ToggleRows({2});
    EXPECT_EQ(d.m_nEventMask, TEvTypesViewData::RowBit(3));
    d.CheckAll(true);
    // Sets all 64 bits, not just those of the rows the list shows, so a comparison with a mask
    // built from rows would fail.
    EXPECT_EQ(d.m_nEventMask, ~uint64_t(0));
    d.CheckAll(false);
    EXPECT_EQ(d.m_nEventMask, 0u);
}

TEST_F(PVPanelData, PhotoTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sGood = dir.filePath(QStringLiteral("ann.png"));
    QImage img(40, 60, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(sGood));
    const QString sBroken = dir.filePath(QStringLiteral("bob.jpg"));
    QFile f(sBroken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but holds plain text, which separates a failure to decode from a missing
    // file.
    f.write("not a picture");
    f.close();

    TEmployee* pEmp = m_aEmps[0];
    EXPECT_EQ(LoadPVPhoto(nullptr, true).sText, QStringLiteral("No photo."));
    pEmp->SetPhotoField(QString());
    EXPECT_EQ(LoadPVPhoto(pEmp, true).sText, QStringLiteral("No photo.")) << "no photo name";
    pEmp->SetPhotoField(sGood);
    // The photo name now points to a good picture, so the text can come only from the switched-off
    // option.
    EXPECT_EQ(LoadPVPhoto(pEmp, false).sText, QStringLiteral("No photo.")) << "\"Show photo\" off";
    const TPVPhoto good = LoadPVPhoto(pEmp, true);
    EXPECT_EQ(good.oImage.size(), QSize(40, 60));
    EXPECT_FALSE(good.fAnimated);
    pEmp->SetPhotoField(dir.filePath(QStringLiteral("nobody.png")));
    EXPECT_EQ(LoadPVPhoto(pEmp, true).sText, QStringLiteral("Photo file not found."));
    pEmp->SetPhotoField(sBroken);
    const TPVPhoto broken = LoadPVPhoto(pEmp, true);
    EXPECT_TRUE(broken.oImage.isNull());
    EXPECT_FALSE(broken.sText.isEmpty()) << "the reader's error";
    // A broken file must not be reported as a missing one. The reader's own wording is not
    // compared, as it belongs to the image library.
    EXPECT_NE(broken.sText, QStringLiteral("Photo file not found."));
}

} // namespace
