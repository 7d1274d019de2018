// The time-zone dialog on a controller of a document on a real database file: its state (common and
// undecided values, neutralised values, the clock's interval, the totals, the caption) and Apply
// through the record's setters, as a table of the edge cases; then the dialog itself offscreen: the
// undecided time edit, the clock drawn with the mouse, the days menu, the description memo, and a
// setter that raises, which the operator is told about while the dialog stays open.

#include "controller_pages/uTimezoneDlg.h"

#include "controller_pages/uTzAnalogClock.h"
#include "database/uDb.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrFlags.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uAppMsgBoxUi.h"
#include "ui_kit/uCheckGroupBox.h"
#include "ui_kit/uNextAnswer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QtMath>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace {

using P = TTimezoneDlgData::TParamId;
using R = TTimezoneDlgData::TApplyResult;

// Picks one end of a zone's interval as text: AEnd true gives the end, false the begin. Hours and
// minutes are two-digit, so 7 and 5 become "07:05" and can be compared as a string.
QString Hm(const TDbTimeZone& AZone, bool AEnd)
{
    return AEnd ? TCtrInfo::TzTimeToStr(AZone.m_nEndHour, AZone.m_nEndMinute)
                : TCtrInfo::TzTimeToStr(AZone.m_nBeginHour, AZone.m_nBeginMinute);
}

// Builds a picker value by way of the minute of the day: At(7, 30) passes 450 to TimeOfMinute.
TDateTime At(int AHour, int AMinute)
{
    return TTimezoneDlgData::TimeOfMinute(AHour * 60 + AMinute);
}

// Gives each test one converter with one controller on its first port, and zones 0 to 2 of the
// first door filled with known values. The tests change these records directly, then check what
// Apply left in them.
class TimezoneDlg : public ConnDocTest
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, because the converter and the controller are created
        // on what it prepares. Answers left in the queue by an earlier test are dropped before any
        // box can consume them.
        ConnDocTest::SetUp();
        ResetNextAnswers();
        SetShowUnanswered(false);
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        m_pCtr->SetBankSizeAndFlags(1024, {TCtrFlag::ctrfDualZone});
        // Zones 0 to 2: enabled, Monday to Friday, begins 06:00, 07:00, 08:00, all ending 17:59.
        for (int z = 0; z < 3; ++z)
            m_pCtr->SetTz(0, z, true, uint8_t(6 + z), 0, 17, 59, 0x1F, true, true);
    }
    void TearDown() override
    {
        ResetNextAnswers();
        ConnDocTest::TearDown();
    }
    // Fills in the three inputs and then loads, in that order, because Load reads the zones they
    // select. Bit n of AMask stands for zone n, so 0x24 selects zones 2 and 5. The returned state
    // still points at m_pCtr, so Apply on it changes the fixture's own controller.
    TTimezoneDlgData Loaded(TTzListId AList, uint32_t AMask)
    {
        TTimezoneDlgData d;
        d.m_pCtrI = m_pCtr;
        d.m_nTzListId = AList;
        d.m_nTzMask = AMask;
        d.Load();
        return d;
    }
    // Returns the live record and not a copy: a reference taken before Apply shows the new values
    // afterwards. A test that needs the old values must copy them, as EdgeCasesOfTheState does.
    // ADoor 0 is the first door.
    const TDbTimeZone& Zone(int AIdx, int ADoor = 0) const
    {
        return m_pCtr->m_aIOs[size_t(ADoor)]->m_aTimeZones[size_t(AIdx)];
    }

    // Neither pointer is deleted here; both are set anew in SetUp for each test.
    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
};

// Mask 0x07 selects zones 0 to 2, which share their end and days but begin at 06:00, 07:00 and
// 08:00. The same state object is applied twice, first with the begin undecided and then with it
// set.
TEST_F(TimezoneDlg, ThreeZonesWithDifferentBeginsKeepThemUnlessFromIsSet)
{
    TTimezoneDlgData d = Loaded(TTzListId::TzListIdInOut, 0x07);
    EXPECT_EQ(d.m_nTzCount, 3);
    EXPECT_EQ(d.Caption(QStringLiteral("Time Zone properties")), QStringLiteral("Time Zone properties (3 pcs.)"));
    EXPECT_FALSE(d.IsCommon(P::piFrom));
    EXPECT_TRUE(d.IsCommon(P::piTo));
    EXPECT_TRUE(d.IsCommon(P::piMonday));
    EXPECT_EQ(TTimezoneDlgData::MinuteOf(d.m_dtFrom), 0) << "an undecided begin shows 00:00";
    // With no agreed begin there is no single interval to draw, so the clock stays away until a
    // begin is chosen.
    EXPECT_FALSE(d.ClockVisible());
    // Untouched, each zone keeps its own begin; the end that they share is written as it was.
    d.SetTriState(P::piSaturday, true);
    // Saturday is bit 5, so the common 0x1F becomes 0x3F in the three zones, while the undecided
    // begin is skipped for each.
    ASSERT_EQ(d.Apply(), R::arApplied);
    EXPECT_EQ(Hm(Zone(0), false), QStringLiteral("06:00"));
    EXPECT_EQ(Hm(Zone(1), false), QStringLiteral("07:00"));
    EXPECT_EQ(Hm(Zone(2), false), QStringLiteral("08:00"));
    EXPECT_EQ(Zone(2).m_nDows, 0x3F);
    EXPECT_EQ(m_pCtr->m_aIOs[0]->m_nTzSync & 7, 0) << "written zones are out of step";
    // "From" set: 07:30 for all three.
    d.SetPickerTime(P::piFrom, At(7, 30));
    // Setting the picker was enough to make the begin decided; no separate SetParamChecked call is
    // needed for it.
    EXPECT_TRUE(d.ClockVisible());
    ASSERT_EQ(d.Apply(), R::arApplied);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(Hm(Zone(z), false), QStringLiteral("07:30")) << z;
    // Zone 3 lies outside the mask and must not pick up the 07:30.
    EXPECT_EQ(Hm(Zone(3), false), QStringLiteral("00:00")) << "a zone not edited";
}

// Each row seeds a zone, loads it, moves both pickers, compares the texts and the clock, and then
// applies. Rows share one controller, and several reuse zone 0, so the seeding at the top of the
// loop is what keeps them independent.
TEST_F(TimezoneDlg, EdgeCasesOfTheState)
{
    struct Case
    {
        const char* name;
        TTzListId list;
        uint32_t mask;
        bool fEnabled;  // the first zone's enabled flag before loading
        uint8_t nDows;  // its days
        int nFrom, nTo; // the pickers' times (minutes)
        QString sCaption, sDay, sWeek;
        // The length of the interval alone: it stays 600 for a disabled zone and for one without
        // days, although their totals differ.
        int nClockMinutes;
        R result;
    };
    // The end minute belongs to the interval, so the length is To - From + 1, plus 1440 when that
    // is not positive. From 22:00 to 05:59 is 359 - 1320 + 1 = -960, hence 480 minutes; five days
    // make 2400 minutes, or 1 day 16 hours. 12:00 to 12:00 is one minute, and 10:00 to 09:59 gives
    // 0, hence the full 1440. In the first row the week total is zero because zone 5 does not
    // share zone 2's days, and undecided days are not counted.
    const std::vector<Case> cases = {
        {"zones 2 and 5", TTzListId::TzListIdInOut, 0x24, true, 0x1F, 8 * 60, 17 * 60 + 59, "(2 pcs.)",
         "10 hours 0 minutes", "0 days 0 hours 0 minutes", 600, R::arApplied},
        {"a disabled zone without days applies", TTzListId::TzListIdInOut, 0x01, false, 0, 8 * 60, 17 * 60 + 59,
         "(1 pcs.)", "0 hours 0 minutes", "0 days 0 hours 0 minutes", 600, R::arApplied},
        {"an enabled zone without days does not", TTzListId::TzListIdInOut, 0x01, true, 0, 8 * 60, 17 * 60 + 59,
         "(1 pcs.)", "10 hours 0 minutes", "0 days 0 hours 0 minutes", 600, R::arNoDays},
        {"over midnight, Monday to Friday", TTzListId::TzListIdInOut, 0x01, true, 0x1F, 22 * 60, 5 * 60 + 59,
         "(1 pcs.)", "8 hours 0 minutes", "1 days 16 hours 0 minutes", 480, R::arApplied},
        {"From equal to To", TTzListId::TzListIdOut, 0x01, true, 0x01, 12 * 60, 12 * 60, "(1 pcs.)",
         "0 hours 1 minutes", "0 days 0 hours 1 minutes", 1, R::arApplied},
        {"From one minute after To: the whole day", TTzListId::TzListIdMode, 0x02, true, 0x7F, 10 * 60, 9 * 60 + 59,
         "(1 pcs.)", "24 hours 0 minutes", "7 days 0 hours 0 minutes", 1440, R::arApplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lowest set bit is the first selected zone: 0x24 gives 2. Only this zone is seeded
        // and checked, even when the mask holds more.
        const int nFirst = std::countr_zero(c.mask);
        // Mode zones have their own setter, which also takes a mode; for the door lists the list
        // id doubles as the door index. Both branches seed 01:00 to 02:00, times that no row sets,
        // so a write that did not happen cannot look like a success.
        if (c.list == TTzListId::TzListIdMode)
            m_pCtr->SetModeTz(nFirst, c.fEnabled, 1, 0, 2, 0, c.nDows, TCtrMode::cmFree, true, true);
        else
            m_pCtr->SetTz(uint8_t(c.list), nFirst, c.fEnabled, 1, 0, 2, 0, c.nDows, true, true);
        TTimezoneDlgData d = Loaded(c.list, c.mask);
        EXPECT_TRUE(d.Caption(QString()).endsWith(c.sCaption));
        d.SetPickerTime(P::piFrom, TTimezoneDlgData::TimeOfMinute(c.nFrom));
        d.SetPickerTime(P::piTo, TTimezoneDlgData::TimeOfMinute(c.nTo));
        EXPECT_EQ(d.DayTotalText(), c.sDay);
        EXPECT_EQ(d.WeekTotalText(), c.sWeek);
        EXPECT_EQ(d.ClockMinutes(), c.nClockMinutes);
        // Has to be a copy: Zone returns a reference into the record, which Apply may change, and
        // the comparison below would then hold by itself.
        const TDbTimeZone before =
            c.list == TTzListId::TzListIdMode ? m_pCtr->m_aModeTzs[size_t(nFirst)] : Zone(nFirst, int(c.list));
        EXPECT_EQ(d.Apply(), c.result);
        const TDbTimeZone& after =
            c.list == TTzListId::TzListIdMode ? m_pCtr->m_aModeTzs[size_t(nFirst)] : Zone(nFirst, int(c.list));
        if (c.result == R::arNoDays) {
            EXPECT_EQ(Hm(after, false), Hm(before, false)) << "nothing written";
            EXPECT_EQ(Hm(after, true), Hm(before, true));
        } else {
            EXPECT_EQ(after.m_nBeginHour * 60 + after.m_nBeginMinute, c.nFrom);
            EXPECT_EQ(after.m_nEndHour * 60 + after.m_nEndMinute, c.nTo);
        }
    }
}

// Zone 1 is made to differ from zone 0 in nearly everything. Their days are 0x1F and 0x41, whose
// only common set bit is Monday, 0x01. Saturday is set in neither zone, so it is common too, as
// unset.
TEST_F(TimezoneDlg, UndecidedValuesAreNeutralisedAndWrittenOnlyWhenSet)
{
    m_pCtr->SetTz(0, 1, false, 7, 0, 16, 0, 0x41, true, true);
    m_pCtr->SetTzDescription(0, 0, QStringLiteral("Day"));
    TTimezoneDlgData d = Loaded(TTzListId::TzListIdInOut, 0x03);
    for (P p : {P::piEnabled, P::piTuesday, P::piSunday, P::piFrom, P::piTo, P::piDescription})
        EXPECT_FALSE(d.IsCommon(p)) << int(p);
    EXPECT_TRUE(d.IsCommon(P::piMonday));
    EXPECT_FALSE(d.m_rTimeZone.m_fEnabled);
    EXPECT_EQ(d.m_rTimeZone.m_nDows, 0x01) << "only the shared Monday stays";
    EXPECT_TRUE(d.m_rTimeZone.m_sDescription.isEmpty());
    EXPECT_TRUE(d.TimeEditable()) << "several zones";
    // "Check all except weekends": Monday to Friday for both, Saturday and Sunday cleared.
    d.SetDows(0x1F);
    // Changes the value without marking the parameter as decided; Apply must go by the mark, so
    // zone 0 keeps "Day".
    d.m_rTimeZone.m_sDescription = QStringLiteral("ignored while undecided");
    ASSERT_EQ(d.Apply(), R::arApplied);
    EXPECT_EQ(Zone(0).m_nDows, 0x1F);
    EXPECT_EQ(Zone(1).m_nDows, 0x1F);
    EXPECT_TRUE(Zone(0).m_fEnabled);
    EXPECT_FALSE(Zone(1).m_fEnabled) << "each keeps its own flag";
    EXPECT_EQ(Zone(0).m_sDescription, QStringLiteral("Day"));
    EXPECT_EQ(Hm(Zone(1), true), QStringLiteral("16:00"));
}

// A single selected zone has nothing to disagree with, so its description is written without being
// ticked first. The second half covers the mode list, where a combo item index stands for a mode.
TEST_F(TimezoneDlg, ADescriptionIsWrittenForEveryListAndModesByTheirItem)
{
    for (TTzListId list : {TTzListId::TzListIdInOut, TTzListId::TzListIdOut, TTzListId::TzListIdMode}) {
        SCOPED_TRACE(int(list));
        TTimezoneDlgData d = Loaded(list, 0x01);
        d.m_rTimeZone.m_sDescription = QStringLiteral("Cleaning\r\nevery evening");
        ASSERT_EQ(d.Apply(), R::arApplied);
        const TDbTimeZone& z = list == TTzListId::TzListIdMode ? m_pCtr->m_aModeTzs[0] : Zone(0, int(list));
        EXPECT_EQ(z.m_sDescription, QStringLiteral("Cleaning\r\nevery evening"));
    }
    TTimezoneDlgData d = Loaded(TTzListId::TzListIdMode, 0x03);
    EXPECT_TRUE(d.m_fCtrMode);
    EXPECT_EQ(TTimezoneDlgData::ModeItem(TCtrMode::cmNormal), 0);
    EXPECT_EQ(TTimezoneDlgData::ModeItem(TCtrMode::cmWait), 3);
    // Item 2 is expected to arrive in the record as cmFree. The days are set along with the
    // enabled flag because Apply refuses an enabled zone that has none.
    d.SetModeItem(2);
    d.SetTriState(P::piEnabled, true);
    d.SetDows(0x7F);
    ASSERT_EQ(d.Apply(), R::arApplied);
    EXPECT_EQ(m_pCtr->m_aModeTzs[1].m_nCtrMode, TCtrMode::cmFree);
    EXPECT_EQ(m_pCtr->m_nModeTzSync & 3, 0);
}

// The limits are kept per controller and not inside the zones, with sync bits of their own.
// Applying zones must therefore leave those bits alone unless a limit is really written.
TEST_F(TimezoneDlg, OccupancyLimitsOfTheFirstDoorKeepTheirSyncWhenUnchanged)
{
    // The occupancy limits depend on this flag, which the common setup leaves out; the dual-zone
    // flag is repeated because the call passes the whole set.
    m_pCtr->SetBankSizeAndFlags(1024, {TCtrFlag::ctrfDualZone, TCtrFlag::ctrfAntiCovid});
    TMaxCvdArray aMax{};
    aMax.fill(65535);
    aMax[0] = 40;
    aMax[1] = 50;
    m_pCtr->SetMaxCvds(0x03, aMax, 0xFF);
    EXPECT_FALSE(Loaded(TTzListId::TzListIdOut, 0x01).m_fAntiCovid) << "the second door has none";
    TTimezoneDlgData d = Loaded(TTzListId::TzListIdInOut, 0x03);
    ASSERT_TRUE(d.m_fAntiCovid);
    EXPECT_TRUE(d.IsCommon(P::piACvdEnabled));
    EXPECT_FALSE(d.IsCommon(P::piACvdMax));
    EXPECT_EQ(d.m_nCvdMax, 65535);
    ASSERT_EQ(d.Apply(), R::arApplied);
    EXPECT_EQ(m_pCtr->m_aMaxCvds[1], 50);
    EXPECT_EQ(m_pCtr->m_nMaxCvdSync & 3, 3) << "unchanged limits stay in step";
    // Unlike SetPickerTime, assigning m_nCvdMax decides nothing, so the parameter is marked
    // explicitly. Both limits then become 60 and their two sync bits drop.
    d.SetParamChecked(P::piACvdMax, true);
    d.m_nCvdMax = 60;
    ASSERT_EQ(d.Apply(), R::arApplied);
    EXPECT_EQ(m_pCtr->m_aMaxCvds[0], 60);
    EXPECT_EQ(m_pCtr->m_aMaxCvds[1], 60);
    EXPECT_EQ(m_pCtr->m_nMaxCvdSync & 3, 0);
}

// ---- the dialog ------------------------------------------------------------------------------------

class TimezoneDlgWidget : public TimezoneDlg
{
protected:
    void SetUp() override
    {
        TimezoneDlg::SetUp();
        // The previous handler is taken before the message box UI is installed; the other way
        // round, TearDown would put the UI's handler back instead of the original.
        m_fnOldMsgBox = SetAppMsgBoxHandler({});
        InstallAppMsgBoxUi();
    }
    // The selection is filled in before show(), since the dialog has to load from it and nothing
    // here calls Load. show() returns at once, unlike exec(), so the test can go on to drive the
    // widgets itself.
    void Open(TTzListId AList, uint32_t AMask)
    {
        m_pDlg = std::make_unique<TfmTimezoneDlg>();
        m_pDlg->Data().m_pCtrI = m_pCtr;
        m_pDlg->Data().m_nTzListId = AList;
        m_pDlg->Data().m_nTzMask = AMask;
        m_pDlg->show();
    }
    void TearDown() override
    {
        // The dialog holds a pointer to the controller, so it is destroyed before the base
        // teardown. The handler is global and is restored for whatever runs next.
        m_pDlg.reset();
        SetAppMsgBoxHandler(m_fnOldMsgBox);
        TimezoneDlg::TearDown();
    }
    // A mouse event on the clock at the direction of minute AMinute of its day face, 3/4 out.
    void OnClock(QEvent::Type AType, int AMinute, Qt::MouseButton AButton, Qt::KeyboardModifiers AMods = {})
    {
        TTzAnalogClock* c = m_pDlg->m_oClock;
        // A full turn is 1440 minutes, so four minutes make one degree. The 90 degrees taken off
        // put minute 0 at the top; y grows downwards, so angles run clockwise. Minute 540 gives
        // 135 - 90 = 45 degrees, to the lower right. This holds for the single 24-hour circle
        // only.
        const double a = qDegreesToRadians(AMinute / 4.0 - 90);
        const double r = c->width() * 0.3;
        const QPoint pt(c->width() / 2 + int(std::lround(r * std::cos(a))),
                        c->height() / 2 + int(std::lround(r * std::sin(a))));
        // In Qt the buttons still held at a release no longer include the one released, so the set
        // is empty there.
        const Qt::MouseButtons held =
            AType == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(AButton);
        QMouseEvent e(AType, pt, c->mapToGlobal(pt), AButton, held, AMods);
        // Delivery is synchronous: the clock has handled the event on return, and a test can check
        // the pickers straight away.
        QCoreApplication::sendEvent(c, &e);
    }

    std::unique_ptr<TfmTimezoneDlg> m_pDlg;
    TMsgBoxHandler m_fnOldMsgBox;
};

TEST_F(TimezoneDlgWidget, ThreeZonesShowAnUndecidedBeginAndTheirCount)
{
    Open(TTzListId::TzListIdInOut, 0x07);
    EXPECT_EQ(m_pDlg->windowTitle(), QStringLiteral("Time Zone properties (3 pcs.)"));
    // The box beside a time appears only while the selected zones disagree on it, so the begin has
    // one and the common end does not.
    EXPECT_FALSE(m_pDlg->chkTimeFrom->isHidden());
    EXPECT_FALSE(m_pDlg->chkTimeFrom->isChecked());
    EXPECT_EQ(m_pDlg->dtpTimeFrom->time(), QTime(0, 0));
    EXPECT_TRUE(m_pDlg->chkTimeTo->isHidden()) << "the end is common";
    EXPECT_TRUE(m_pDlg->m_oClock->isHidden());
    EXPECT_FALSE(m_pDlg->btnApply->isEnabled());
    EXPECT_EQ(m_pDlg->m_aDowChecks[0]->text(), QLocale().dayName(1, QLocale::LongFormat));
    EXPECT_TRUE(m_pDlg->grCtrMode->isHidden()) << "a door list has no mode";
    EXPECT_TRUE(m_pDlg->chkWriteNow->isHidden()) << "no controller object";

    // Ticking the begin's box and choosing 07:30 writes 07:30 to all three; the clock shows up.
    m_pDlg->chkTimeFrom->click();
    m_pDlg->dtpTimeFrom->setTime(QTime(7, 30));
    EXPECT_TRUE(m_pDlg->m_oClock->isVisibleTo(m_pDlg.get()));
    // 17:59 is minute 1079; with the end minute counted, 1080 - 450 gives 630 minutes.
    EXPECT_EQ(m_pDlg->m_oClock->Minutes(), 17 * 60 + 59 + 1 - (7 * 60 + 30));
    EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
    m_pDlg->btnOk->click();
    EXPECT_EQ(m_pDlg->result(), QDialog::Accepted);
    for (int z = 0; z < 3; ++z)
        EXPECT_EQ(Hm(Zone(z), false), QStringLiteral("07:30")) << z;
}

TEST_F(TimezoneDlgWidget, TheClockDrawnWithTheMouseSetsThePickersAndADoubleClickTheWholeDay)
{
    // Mask 0x10 on the second list is zone 4 of the second door, read back below as Zone(4, 1).
    Open(TTzListId::TzListIdOut, 0x10);
    // Enabling comes first: with a single zone selected, the clock is expected to be visible once
    // the zone is enabled.
    m_pDlg->chkEnabled->click();
    ASSERT_TRUE(m_pDlg->m_oClock->isVisibleTo(m_pDlg.get()));
    // Fixes the face to one circle, because OnClock computes its points for that face and the
    // starting face comes from a setting.
    m_pDlg->m_oClock->SetTwoCircles(false);
    OnClock(QEvent::MouseButtonPress, 9 * 60, Qt::LeftButton);
    OnClock(QEvent::MouseMove, 12 * 60 + 25, Qt::LeftButton);
    OnClock(QEvent::MouseButtonRelease, 12 * 60 + 25, Qt::LeftButton);
    EXPECT_EQ(m_pDlg->dtpTimeFrom->time(), QTime(9, 0));
    // The drag towards 12:25 settles on the boundary 12:30, and the stored end is the last minute
    // before it, 12:29. That is 749 - 540 + 1 = 210 minutes, the 3 hours 30 minutes below; over
    // five days it makes 1050 minutes, or 17 hours 30 minutes.
    EXPECT_EQ(m_pDlg->dtpTimeTo->time(), QTime(12, 29));
    EXPECT_EQ(m_pDlg->stTotalForDay->text(), QStringLiteral("3 hours 30 minutes"));
    // "Check all except weekends" from the days' menu.
    m_pDlg->menuDow->actions().at(3)->trigger();
    EXPECT_EQ(m_pDlg->stTotalForWeek->text(), QStringLiteral("0 days 17 hours 30 minutes"));
    EXPECT_EQ(m_pDlg->m_aDowChecks[5]->checkState(), Qt::Unchecked);
    EXPECT_EQ(m_pDlg->m_aDowChecks[4]->checkState(), Qt::Checked);
    OnClock(QEvent::MouseButtonDblClick, 3 * 60, Qt::LeftButton);
    EXPECT_EQ(m_pDlg->dtpTimeFrom->time(), QTime(0, 0));
    EXPECT_EQ(m_pDlg->dtpTimeTo->time(), QTime(23, 59));
    EXPECT_EQ(m_pDlg->m_oClock->Minutes(), 1440);
    // The middle button switches the face; the setting keeps it when the dialog goes.
    OnClock(QEvent::MouseButtonPress, 0, Qt::MiddleButton);
    EXPECT_TRUE(m_pDlg->m_oClock->TwoCircles());
    m_pDlg->edtDescription->insertPlainText(QStringLiteral("Second door\nnight"));
    m_pDlg->btnApply->click();
    EXPECT_FALSE(m_pDlg->btnApply->isEnabled());
    EXPECT_TRUE(Zone(4, 1).m_fEnabled);
    EXPECT_EQ(Zone(4, 1).m_nDows, 0x1F);
    EXPECT_EQ(Hm(Zone(4, 1), true), QStringLiteral("23:59"));
    // The memo's plain line feed is stored as a carriage return and line feed.
    EXPECT_EQ(Zone(4, 1).m_sDescription, QStringLiteral("Second door\r\nnight"));
    m_pDlg.reset();
    EXPECT_TRUE(m_oSettings.m_fClockTwoCircles);
}

// Types into the edits as a user would, instead of calling setTime. From is filled twice, so the
// last row also shows that new digits replace an existing 09:15, and that a single "7" is accepted
// as the hour.
TEST_F(TimezoneDlgWidget, DigitsTypedIntoFromAndToBecomeTheTimes)
{
    Open(TTzListId::TzListIdOut, 0x10);
    m_pDlg->chkEnabled->click();
    // Key input depends on focus, which a widget gets only in an active window.
    m_pDlg->activateWindow();
    struct Case
    {
        QTimeEdit* pEdit;
        const char* sHour;
        const char* sMinute;
        QTime tExpected;
    };
    const Case cases[] = {
        {m_pDlg->dtpTimeFrom, "09", "15", QTime(9, 15)},
        {m_pDlg->dtpTimeTo, "18", "45", QTime(18, 45)},
        {m_pDlg->dtpTimeFrom, "7", "05", QTime(7, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sHour);
        ASSERT_TRUE(c.pEdit->isEnabled());
        c.pEdit->setFocus();
        // Digits go to the current section, so it is selected explicitly before each part. Leaving
        // the hour section also completes an hour typed with one digit.
        c.pEdit->setCurrentSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(c.pEdit, QLatin1String(c.sHour));
        c.pEdit->setCurrentSection(QDateTimeEdit::MinuteSection);
        QTest::keyClicks(c.pEdit, QLatin1String(c.sMinute));
        EXPECT_EQ(c.pEdit->time(), c.tExpected) << c.pEdit->text().toStdString();
    }
    // Without days the OK button would be refused, since the zone has just been enabled.
    m_pDlg->menuDow->actions().at(3)->trigger(); // "Check all except weekends"
    m_pDlg->btnOk->click();
    EXPECT_EQ(m_pDlg->result(), QDialog::Accepted);
    EXPECT_EQ(Hm(Zone(4, 1), false), QStringLiteral("07:05"));
    EXPECT_EQ(Hm(Zone(4, 1), true), QStringLiteral("18:45"));
}

// Two refusals in a row on zone 6, which starts disabled and without days: first by the dialog's
// own check, then by the database. After both, the dialog must stay open and the record unchanged.
TEST_F(TimezoneDlgWidget, MissingDaysAndARefusedWriteAreToldAndTheDialogStays)
{
    m_pCtr->SetTz(0, 6, false, 8, 0, 9, 0, 0, true, true);
    Open(TTzListId::TzListIdInOut, 0x40);
    m_pDlg->chkEnabled->click();
    // The answer is queued before the click, because the click runs the whole attempt, message box
    // included, before it returns.
    SetNextAnswer(TMsgBoxResult::Ok);
    m_pDlg->btnOk->click();
    EXPECT_EQ(AskedTexts(), QStringList({QStringLiteral("You must select days of the week.")}));
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_FALSE(Zone(6).m_fEnabled);

    // Makes each UPDATE of a tz row fail from here on. It is created only now so that the seeding
    // above still goes through.
    TDbPlumbing::Exec(
        m_pDoc->Db(),
        QStringLiteral("CREATE TRIGGER tz_refuse BEFORE UPDATE ON tz BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // Index 2 is Wednesday, counting from Monday at 0. With one day ticked the check for days
    // passes, so this attempt gets as far as the database.
    m_pDlg->m_aDowChecks[2]->click();
    SetNextAnswer(TMsgBoxResult::Ok);
    m_pDlg->btnOk->click();
    // The asked texts accumulate, so the first refusal is still at index 0 and the database's
    // message is at index 1.
    ASSERT_EQ(AskedTexts().size(), 2);
    EXPECT_TRUE(AskedTexts().at(1).contains(QStringLiteral("refused"))) << AskedTexts().at(1).toStdString();
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_FALSE(Zone(6).m_fEnabled) << "the record keeps what the database kept";
    // Apply stays enabled because the edits are still unsaved, and the operator can try again.
    EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
}

} // namespace
