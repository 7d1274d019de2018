// The information page's rows on a controller of a document over a real database file: the firmware
// version with a newer one known, the status texts and highlight bits (door lock, emergency opening,
// voltages, temperature, the occupancy slots with and without a controller object), the row buttons,
// the status menu's rules, the copy text and the proposed file name.

#include "controller_pages/uCtrInfoPgData.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrInfo.h"

#include <gtest/gtest.h>

namespace {

// Checks the functions behind the information page: row texts, highlight bits, row buttons, the
// state of the status menu, the copy text and the proposed file name. Each test gets a fresh
// controller record from SetUp, writes the record's fields or flags directly and calls the
// functions again to see what changed. Status() starts from an empty view at each call, so a test
// that needs rows left over from before passes its own view to UpdateCtrStatusView instead.
class CtrInfoPgData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Room"));
    }
    // Hands the record's own bank size back, so only the flags change. The set replaces the
    // earlier flags rather than adding to them: an empty set switches the functions off again.
    void SetFlags(TCtrFlags AFlags) { m_pCtr->SetBankSizeAndFlags(m_pCtr->m_nBankSize, AFlags); }
    // ACounts holds the people counted in the eight occupancy slots. Null stands for no controller
    // object, and the rows then show "?" in place of the count.
    TCtrStatusView Status(const std::array<uint16_t, 8>* ACounts = nullptr)
    {
        TCtrStatusView v;
        UpdateCtrStatusView(*m_pCtr, ACounts, v);
        return v;
    }
    static QString Row(const TCtrStatusView& AView, TCtrStatusRow ARow) { return AView.aValues[size_t(ARow)]; }
    // Bit n of the mask belongs to row n. The shift binds tighter than the &, so the row's bit is
    // moved down first and then tested.
    static bool Lit(const TCtrStatusView& AView, int ARow) { return (AView.nHighlight >> ARow & 1) != 0; }

    TCtrInfo* m_pCtr = nullptr;
};

TEST_F(CtrInfoPgData, TheFirmwareVersionNamesANewerOne)
{
    // Reads the record anew at each call, so every change of the fields below shows up in the next
    // text.
    const auto fw = [&] { return CtrInfoRowValue(*m_pCtr, int(TCtrInfoRow::rowFwVersion)); };
    m_pCtr->m_nFwVersion = 0;
    EXPECT_EQ(fw(), QString());
    // The major part in the low byte: 3.5.
    m_pCtr->m_nFwVersion = 0x0503;
    // The same version on both sides: nothing newer to name, so no brackets.
    m_pCtr->m_nNewFwVersion = 0x0503;
    EXPECT_EQ(fw(), QStringLiteral("3.5"));
    // 0x0703 is 3.7, newer than 3.5, and is added in brackets.
    m_pCtr->m_nNewFwVersion = 0x0703;
    EXPECT_EQ(fw(), QStringLiteral("3.5 (3.7)"));
    // 0x0103 is 3.1. An older version is not offered, although it differs from the present one.
    m_pCtr->m_nNewFwVersion = 0x0103;
    EXPECT_EQ(fw(), QStringLiteral("3.5"));
    m_pCtr->m_nModelCode = 0x0A;
    EXPECT_EQ(CtrInfoRowValue(*m_pCtr, int(TCtrInfoRow::rowModelCode)), QStringLiteral("0x0A"));
    // A serial number of -1 gives an empty text, not "-1".
    m_pCtr->m_nSn = -1;
    EXPECT_EQ(CtrInfoRowValue(*m_pCtr, int(TCtrInfoRow::rowSn)), QString());
    // Reader mode and connection were not set by the test; these are the texts of a new record.
    EXPECT_EQ(CtrInfoRowValue(*m_pCtr, int(TCtrInfoRow::rowReaderMode)), QStringLiteral("iButton"));
    EXPECT_EQ(CtrInfoRowValue(*m_pCtr, int(TCtrInfoRow::rowConnectStatus)), QStringLiteral("Disconnected"));
    // The eight slots take the last eight status rows, so slot 0 is at kCtrFirstCvdRow and slot 7,
    // "Ever", at kCtrStatusRowCount - 1.
    EXPECT_EQ(CtrStatusRowCaption(kCtrFirstCvdRow), QStringLiteral("Time zone 1:"));
    EXPECT_EQ(CtrStatusRowCaption(kCtrStatusRowCount - 1), QStringLiteral("Ever"));
}

TEST_F(CtrInfoPgData, StatusTextsAndHighlights)
{
    // Nothing has been read from the controller yet: values not known show "-", while the 12 V row
    // shows its zero, and no row is lit.
    SetFlags({TCtrFlag::ctrfExtAsk});
    TCtrStatusView v = Status();
    EXPECT_EQ(Row(v, TCtrStatusRow::rowLockDoor), QStringLiteral("-"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowEmergency), QStringLiteral("-"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowCR2032), QStringLiteral("-"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowTemperature), QStringLiteral("-"));
    EXPECT_EQ(Row(v, TCtrStatusRow::row12V), QStringLiteral("0.0 V"));
    EXPECT_EQ(v.nHighlight, 0u);

    // This one bit opens the door and leaves the button row at "Not pressed" and unlit.
    m_pCtr->m_nExtAskState = 0x01;
    // Raw readings, not display units: 121 is in tenths of a volt (12.1 V), 150 comes out as 3.00
    // V and 89 as 25 degrees.
    m_pCtr->m_n12V = 121;
    m_pCtr->m_nCR2032 = 150;
    m_pCtr->m_nTemperature = 89;
    // The first argument makes the state known, the second is the state itself. (true, false)
    // therefore reads "OFF" instead of "-", and an "OFF" row is not lit.
    m_pCtr->SetLockDoorMode(true, true);
    m_pCtr->SetOldEmergOpenMode(true, false);
    v = Status();
    EXPECT_EQ(Row(v, TCtrStatusRow::rowDoor), QStringLiteral("Open"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowButton), QStringLiteral("Not pressed"));
    EXPECT_EQ(Row(v, TCtrStatusRow::row12V), QStringLiteral("12.1 V"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowCR2032), QStringLiteral("3.00 V"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowTemperature), QStringLiteral("25° C"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowLockDoor), QStringLiteral("ON"));
    EXPECT_EQ(Row(v, TCtrStatusRow::rowEmergency), QStringLiteral("OFF"));
    EXPECT_TRUE(Lit(v, int(TCtrStatusRow::rowDoor)));
    EXPECT_FALSE(Lit(v, int(TCtrStatusRow::rowButton)));
    EXPECT_TRUE(Lit(v, int(TCtrStatusRow::rowLockDoor)));
    EXPECT_FALSE(Lit(v, int(TCtrStatusRow::rowEmergency)));

    // Two causes at once: the row names both in one text and is lit.
    m_pCtr->SetOldEmergOpenMode(true, true);
    m_pCtr->SetFireMode(true, true);
    v = Status();
    EXPECT_EQ(Row(v, TCtrStatusRow::rowEmergency), QStringLiteral("ON (fire, old command)"));
    EXPECT_TRUE(Lit(v, int(TCtrStatusRow::rowEmergency)));
    EXPECT_FALSE(CtrEvacuationTarget(*m_pCtr)) << "a double click switches it off";
}

TEST_F(CtrInfoPgData, OccupancySlots)
{
    SetFlags({TCtrFlag::ctrfAntiCovid});
    // Slot 0 gets a limit of 40 and is in sync; slot 7 gets 9 and is not, which CvdRowUnsynced
    // reports further down. The slots between are never set and show "-".
    m_pCtr->SetMaxCvd(0, true, 40, true);
    m_pCtr->SetMaxCvd(7, true, 9, false);
    TCtrStatusView v = Status();
    EXPECT_EQ(v.aValues[size_t(kCtrFirstCvdRow)], QStringLiteral("? / 40")) << "no controller object";
    EXPECT_EQ(v.aValues[size_t(kCtrFirstCvdRow + 1)], QStringLiteral("-")) << "a slot switched off";
    // 300 is above the limit of 9 and is shown as it is, not cut down to the limit.
    const std::array<uint16_t, 8> counts{3, 0, 0, 0, 0, 0, 0, 300};
    v = Status(&counts);
    EXPECT_EQ(v.aValues[size_t(kCtrFirstCvdRow)], QStringLiteral("3 / 40"));
    EXPECT_EQ(v.aValues[size_t(kCtrStatusRowCount - 1)], QStringLiteral("300 / 9"));
    EXPECT_FALSE(CvdRowUnsynced(*m_pCtr, kCtrFirstCvdRow));
    EXPECT_TRUE(CvdRowUnsynced(*m_pCtr, kCtrStatusRowCount - 1));
    // Counts come as byte pairs, low byte first: 0x2C, 0x01 is 0x012C = 300. Slots past the end of
    // the data are zero.
    EXPECT_EQ(Cvd19Counts({3, 0, 0x2C, 0x01}), (std::array<uint16_t, 8>{3, 300, 0, 0, 0, 0, 0, 0}));

    // Without the function the rows keep what they showed.
    SetFlags({});
    // The filled view goes in again; a new one from Status() would have no old texts to keep.
    UpdateCtrStatusView(*m_pCtr, nullptr, v);
    EXPECT_EQ(v.aValues[size_t(kCtrFirstCvdRow)], QStringLiteral("3 / 40"));
}

TEST_F(CtrInfoPgData, ButtonsAndTheStatusMenu)
{
    using B = TCtrInfoButton;
    // Changing the address needs a handle and the advanced flag off, while changing the firmware
    // type needs no handle. The connection row swaps Connect for Disconnect once there is a
    // handle.
    const struct
    {
        TCtrInfoRow nRow;
        bool fHandle, fAdvanced;
        B nButton;
    } buttons[] = {
        {TCtrInfoRow::rowAddress, true, false, B::btnChange},  {TCtrInfoRow::rowAddress, true, true, B::btnNone},
        {TCtrInfoRow::rowAddress, false, false, B::btnNone},   {TCtrInfoRow::rowFwVersion, true, false, B::btnUpdateFw},
        {TCtrInfoRow::rowFwVersion, false, false, B::btnNone}, {TCtrInfoRow::rowFwType, false, false, B::btnChange},
        {TCtrInfoRow::rowConverter, false, false, B::btnConverter},
        {TCtrInfoRow::rowConnectStatus, false, false, B::btnConnect},
        {TCtrInfoRow::rowConnectStatus, true, false, B::btnDisconnect}, {TCtrInfoRow::rowModel, true, false, B::btnNone},
    };
    for (const auto& c : buttons)
        EXPECT_EQ(CtrInfoRowButton(int(c.nRow), c.fHandle, c.fAdvanced), c.nButton) << int(c.nRow);

    // The controller has both functions, yet each call shows only one of the two groups, so the
    // arguments choose as well as the flags.
    SetFlags({TCtrFlag::ctrfModes, TCtrFlag::ctrfAntiCovid});
    TCtrStatusMenu m = CtrStatusMenuState(*m_pCtr, false, true);
    EXPECT_TRUE(m.fModesVisible);
    EXPECT_FALSE(m.fCvdVisible);
    m = CtrStatusMenuState(*m_pCtr, true, false);
    EXPECT_FALSE(m.fModesVisible);
    EXPECT_TRUE(m.fCvdVisible);
    EXPECT_FALSE(m.fCvdSyncEnabled);
    // With the flags gone, the same group stays hidden whatever the arguments ask for.
    SetFlags({});
    EXPECT_FALSE(CtrStatusMenuState(*m_pCtr, true, true).fCvdVisible);
}

TEST_F(CtrInfoPgData, CopyTextAndFileName)
{
    // A tab parts caption and value, and each row, the last one too, ends with CR LF. An empty
    // value keeps its tab.
    EXPECT_EQ(InfoRowsCopyText({QStringLiteral("Model:"), QStringLiteral("Port:")}, {QStringLiteral("Z-5"), QString()}),
              QStringLiteral("Model:\tZ-5\r\nPort:\t\r\n"));
    m_pCtr->SetCtrName(QStringLiteral("Door: a/b?"));
    const QString sName = CtrJsonFileName(*m_pCtr);
    EXPECT_TRUE(sName.startsWith(QStringLiteral("Door_ a_b"))) << sName.toStdString();
    EXPECT_TRUE(sName.endsWith(QStringLiteral(".json"))) << sName.toStdString();
    EXPECT_FALSE(sName.contains(QLatin1Char(':')) || sName.contains(QLatin1Char('/')) || sName.contains(QLatin1Char('?')));
    // A name of 100 characters is cut so that the whole result has 64.
    m_pCtr->SetCtrName(QString(100, QLatin1Char('x')));
    EXPECT_EQ(CtrJsonFileName(*m_pCtr).size(), 64);
}

} // namespace
