// The lock page (sub-page 2 of a controller tab) in the running main window over a real database,
// against the device emulator's controller on a pseudo-terminal: times stepped with the arrow and
// written as rounded tenths, a typed value kept bold across reloads, the copy between the doors with an
// edit still being typed, the defaults, a big-time door written to a controller without big time (one
// door: no copy buttons), and the door-lock mode switched in the emulator with the state following.

#include "controller_pages/CtrEmuTabFixture.h"

#include "controller_pages/CtrLockPg.h"
#include "model/uDbTypesCtrIO.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kAreaBank = 0xA0;
constexpr int kOpen = 0;

class CtrLockPgTest : public CtrEmuTabFixture
{
protected:
    TfmCtrLockPg* OpenLock(const QStringList& AArgs, uint8_t AModelCode = 0x24)
    {
        return OpenTab<TfmCtrLockPg>(int(TCtrPageN::cpLock), AArgs, true, AModelCode);
    }
    // The first three bytes of a door's lock-time record in the emulator.
    QByteArray EmuTimes(int ADoor) { return m_oEmu.Memory(ADoor, kAreaBank, 0, 8).left(3); }
    const TCtrIO& IO(int ADoor) const { return *m_pCtrI->m_aIOs[size_t(ADoor)]; }
    static void Type(TSpinEditDouble* AEdit, const QString& AText)
    {
        AEdit->setFocus();
        AEdit->Edit()->selectAll();
        AEdit->Edit()->insert(AText);
    }
};

TEST_F(CtrLockPgTest, AnOpenTimeSteppedUpFromZeroIsWrittenAsRoundedTenths)
{
    TfmCtrLockPg* page = OpenLock({QStringLiteral("--two-banks"), QStringLiteral("--features"), QStringLiteral("0x80")}, 0x2F);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(m_pCtrI->HasFlag(TCtrFlag::ctrfTwoBanks));
    EXPECT_FALSE(page->panLockTimesOut->isHidden());
    EXPECT_FALSE(page->btnTimeIn2Out->isHidden());
    EXPECT_FALSE(page->btnTimeOut2In->isHidden());
    EXPECT_EQ(page->labLockTimesInOut->text(), QStringLiteral("In"));
    EXPECT_FALSE(page->FBigTimeCtrls[0]->isHidden());
    EXPECT_TRUE(page->FTimeEdits[0][kOpen]->property("hint").toString().startsWith(
        QStringLiteral("Time of lock release (from 0.1 to 25.5 sec)|")));

    m_pCtrI->SetLockTimes(0, false, 0, 0, 0, 7, false);
    TSpinEditDouble* open = page->FTimeEdits[0][kOpen];
    EXPECT_EQ(open->Value(), 0.1) << "shown at least at its lower bound";
    // The user types 0, which is held to the lower bound, and steps up seven times: 0.1 added to 0.1 seven
    // times is just below 0.8.
    Type(open, QStringLiteral("0"));
    ASSERT_EQ(open->Value(), 0.1);
    for (int i = 0; i < 7; ++i)
        open->stepBy(1);
    EXPECT_TRUE(page->IsEditModified(0, kOpen));
    EXPECT_EQ(IO(0).m_nLTimeSync & 1, 0) << "cleared at once";
    page->btnTimeWrite->click();
    ASSERT_TRUE(WaitDone()) << m_oEmu.Log().right(2000).toStdString();
    EXPECT_EQ(IO(0).m_aLTimes[kOpen], 8);
    EXPECT_EQ(IO(0).m_nLTimeSync & 7, 7);
    EXPECT_EQ(uint8_t(EmuTimes(0).at(0)), 8);
    EXPECT_FALSE(open->font().bold());
    EXPECT_EQ(open->Value(), 0.8);
}

TEST_F(CtrLockPgTest, ATypedValueSurvivesReloadsAndIsCopiedToTheOtherDoor)
{
    TfmCtrLockPg* page = OpenLock({QStringLiteral("--two-banks"), QStringLiteral("--features"), QStringLiteral("0x80")}, 0x2F);
    ASSERT_NE(page, nullptr);
    m_pCtrI->SetLockTimes(0, false, 30, 0, 0, 7, false);
    TSpinEditDouble* let = page->FTimeEdits[0][1];
    Type(let, QStringLiteral("1.5"));
    EXPECT_EQ(IO(0).m_nLTimeSync & 2, 0);
    EXPECT_TRUE(let->font().bold()) << "the change reloads the page, which marks it";
    // A change of the record arriving meanwhile leaves the typed value.
    m_pCtrI->SetLockTime(0, 2, 12, false);
    EXPECT_EQ(let->Edit()->text(), QStringLiteral("1.5"));
    EXPECT_EQ(page->FTimeEdits[0][2]->Value(), 1.2);

    // ">>" stores the typed value first.
    page->btnTimeIn2Out->click();
    EXPECT_EQ(IO(0).m_aLTimes[1], 15);
    EXPECT_EQ(IO(1).m_aLTimes, (std::array<uint16_t, 3>{30, 15, 12}));
    EXPECT_EQ(page->FTimeEdits[1][1]->Value(), 1.5);
    EXPECT_FALSE(page->IsEditModified(0, 1));

    // Big time on the exit door widens its range and clears its door's sync bits.
    m_pCtrI->SetLockTimes(1, false, 30, 15, 12, 7, false);
    page->FBigTimeCtrls[1]->click();
    EXPECT_TRUE(IO(1).m_fBigTime);
    EXPECT_EQ(IO(1).m_nLTimeSync, 0);
    EXPECT_EQ(page->FTimeEdits[1][kOpen]->MaxValue(), 6553.5);
    EXPECT_EQ(page->FTimeEdits[0][kOpen]->MaxValue(), 25.5);

    // "Defaullt" resets both doors.
    page->btnLockTimesDefaullt->click();
    for (int d = 0; d < 2; ++d) {
        EXPECT_FALSE(IO(d).m_fBigTime) << d;
        EXPECT_EQ(IO(d).m_aLTimes, (std::array<uint16_t, 3>{30, 0, 0})) << d;
    }
    EXPECT_EQ(page->FTimeEdits[1][1]->Value(), 0.0);
}

TEST_F(CtrLockPgTest, BigTimeIsDroppedForAControllerWithoutIt)
{
    TfmCtrLockPg* page = OpenLock({});
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(m_pCtrI->BigTimeSupport());
    EXPECT_TRUE(page->panLockTimesOut->isHidden());
    EXPECT_TRUE(page->btnTimeIn2Out->isHidden()) << "no second door to copy to or from";
    EXPECT_TRUE(page->btnTimeOut2In->isHidden());
    EXPECT_EQ(page->labLockTimesInOut->text(), QStringLiteral("In & Out"));
    EXPECT_TRUE(page->labBigTime->isHidden());
    m_pCtrI->SetLockTimes(0, true, 300, 0, 4, 7, false);
    ASSERT_TRUE(page->MyActionExecute(TMyActionKind::maCtrWrite));
    ASSERT_TRUE(WaitDone()) << m_oEmu.Log().right(2000).toStdString();
    EXPECT_FALSE(IO(0).m_fBigTime);
    EXPECT_EQ(IO(0).m_aLTimes, (std::array<uint16_t, 3>{255, 0, 4}));
    EXPECT_EQ(IO(0).m_nLTimeSync & 7, 7);
    EXPECT_EQ(EmuTimes(0).toHex(), QByteArray("ff0004"));
    EXPECT_EQ(EmuTimes(1).toHex(), QByteArray("280705")) << "one door only: the second record stays";
}

TEST_F(CtrLockPgTest, TheDoorLockModeSwitchesTheEmulatorAndTheStateFollows)
{
    TfmCtrLockPg* page = OpenLock({QStringLiteral("--features"), QStringLiteral("0x20")});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->stLockDoor->text(), QStringLiteral("OFF"));
    page->btnLBlock->click();
    ASSERT_TRUE(WaitIdle([&] { return page->stLockDoor->text() == QStringLiteral("ON"); }))
        << m_oEmu.Log().right(2000).toStdString();
    EXPECT_EQ(uint8_t(EmuTimes(0).at(0)), 0);
    page->btnLUnblock->click();
    ASSERT_TRUE(WaitIdle([&] { return page->stLockDoor->text() == QStringLiteral("OFF"); }));
    EXPECT_EQ(uint8_t(EmuTimes(0).at(0)), IO(0).m_aLTimes[kOpen]);
    KeepScreenshot(m_pForm.get(), QStringLiteral("controller_lock_page"));
}

} // namespace
