// The schedule page's rules on a controller of a document over a real database file: copies between
// the lists (an overlapping drop copies the zones as they were), resets, "Check all" and the sync bits,
// files dropped on a list, the controller's clock as shown, and the date and time settings program
// found along PATH.

#include "controller_pages/uCtrScheduleRules.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesTzExchange.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// kIn and kOut are the lists of seven zones for the first and second door, kMode the list of two
// mode zones; the expected vectors and loops below rely on these lengths.
constexpr TTzListId kIn = TTzListId::TzListIdInOut;
constexpr TTzListId kOut = TTzListId::TzListIdOut;
constexpr TTzListId kMode = TTzListId::TzListIdMode;

// Each test starts from one controller whose first door holds seven zones that can be told apart,
// so a copied zone shows where it came from: zone 2 begins at 2:02, ends at 12:30 and has the day
// bit 0x04. The controller belongs to the document set up by ConnDocTest; m_pCtr only points to
// it.
class CtrScheduleRules : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Door"));
        // Two banks give the controller a list for the second door; without such a flag ScheduleTz
        // returns null for kOut. The bank size is passed back unchanged.
        m_pCtr->SetBankSizeAndFlags(m_pCtr->m_nBankSize, {TCtrFlag::ctrfTwoBanks, TCtrFlag::ctrfModes});
        // Zone i of the first door: enabled, from i:0i to 1i:30, day i only; all in step.
        for (int i = 0; i < 7; ++i)
            m_pCtr->SetTz(0, i, true, uint8_t(i), uint8_t(i), uint8_t(10 + i), 30, uint8_t(1u << i), false, true);
    }
    // Dereferences without a check, so it may be used only for a list the controller has. The test
    // of a lacking list calls ScheduleTz itself and compares with null.
    const TDbTimeZone& Zone(TTzListId AList, int AIdx) { return *ScheduleTz(*m_pCtr, AList, AIdx); }
    // The first door's zones as their begin hours.
    std::vector<int> BeginHours(TTzListId AList)
    {
        std::vector<int> a;
        for (int i = 0; i < TzListCount(AList); ++i)
            a.push_back(Zone(AList, i).m_nBeginHour);
        return a;
    }
    QString WriteFile(const QString& AName, const QByteArray& AText)
    {
        const QString s = m_oFiles.path() + QLatin1Char('/') + AName;
        QFile f(s);
        // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AText);
        // The text is flushed and the file closed when f goes out of scope here, so the caller can
        // pass the path to a reader at once.
        return s;
    }

    TCtrInfo* m_pCtr = nullptr;
    QTemporaryDir m_oFiles;
};

TEST_F(CtrScheduleRules, AnOverlappingDropOnTheSameListCopiesTheZonesAsTheyWere)
{
    // Rows 1-3 (0, 1, 2) dropped on row 2 (1).
    CopyScheduleTzs(*m_pCtr, kIn, {0, 1, 2}, kIn, 1);
    // Zones 1, 2 and 3 receive the old 0, 1 and 2. Copying one by one in place would read zone 1
    // after it was overwritten and give 0, 0, 0, 0, 4, 5, 6.
    EXPECT_EQ(BeginHours(kIn), (std::vector<int>{0, 0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(Zone(kIn, 3).m_nDows, 0x04);
    // The bits stood at 0x7F; writing zones 1 to 3 clears 0x0E, which leaves 0x71.
    EXPECT_EQ(m_pCtr->m_aIOs[0]->m_nTzSync, 0x71) << "the changed zones are out of step";

    // Backwards overlap and the end of the list: rows 5-7 onto row 6 keep only what fits.
    CopyScheduleTzs(*m_pCtr, kIn, {4, 5, 6}, kIn, 5);
    // Zones 5 and 6 get the old 4 and 5. The third source would land on index 7, past the last
    // zone, and is dropped.
    EXPECT_EQ(BeginHours(kIn), (std::vector<int>{0, 0, 1, 2, 4, 4, 5}));
}

TEST_F(CtrScheduleRules, CopiesBetweenListsKeepDescriptionsAndFitTheDestination)
{
    m_pCtr->SetTzDescription(0, 0, QStringLiteral("Day shift"));
    // Puts the second mode zone in step and in mode Block, so that the cleared sync bit and the
    // replaced mode checked below can only come from the copy.
    m_pCtr->SetModeTz(1, false, 0, 0, 0, 0, 0, TCtrMode::cmBlock, false, true);
    // Door zones onto the mode list: two at most, with the door zones' mode value (inactive).
    CopyScheduleTzs(*m_pCtr, kIn, {2, 3, 4, 5}, kMode, -1);
    // With -1 as the target row the copy begins at the first zone; sources 4 and 5 find no place
    // in a list of two.
    EXPECT_EQ(BeginHours(kMode), (std::vector<int>{2, 3}));
    EXPECT_EQ(Zone(kMode, 1).m_nCtrMode, Zone(kIn, 3).m_nCtrMode);
    EXPECT_EQ(m_pCtr->m_nModeTzSync & 3, 0);
    // A mode zone onto the second door; the description stays where it was.
    m_pCtr->SetTzDescription(1, 6, QStringLiteral("Night"));
    CopyScheduleTzs(*m_pCtr, kIn, {0}, kOut, 6);
    // The end hour is 10 + 0, from zone 0 of the first door, whose own description "Day shift" is
    // not carried over.
    EXPECT_EQ(Zone(kOut, 6).m_nEndHour, 10);
    EXPECT_EQ(Zone(kOut, 6).m_sDescription, QStringLiteral("Night"));
    // A list the controller lacks takes nothing.
    m_pCtr->SetBankSizeAndFlags(m_pCtr->m_nBankSize, {});
    CopyScheduleTzs(*m_pCtr, kIn, {0}, kOut, 0);
    EXPECT_EQ(ScheduleTz(*m_pCtr, kOut, 0), nullptr);
}

TEST_F(CtrScheduleRules, ResetClearsTheSelectedZonesInTheDatabase)
{
    m_pCtr->SetTzDescription(0, 2, QStringLiteral("Cleaners"));
    m_pCtr->SetModeTz(0, true, 8, 0, 9, 0, 3, TCtrMode::cmFree, false, true);
    ResetScheduleTzs(*m_pCtr, kIn, {2, 4});
    ResetScheduleTzs(*m_pCtr, kMode, {0});
    // Door and mode zones share the same defaults: disabled, the whole day from 00:00 to 23:59,
    // and all seven days (127 = 0x7F).
    for (const TDbTimeZone* p : {&Zone(kIn, 2), &Zone(kIn, 4), &Zone(kMode, 0)}) {
        EXPECT_FALSE(p->m_fEnabled);
        EXPECT_EQ(TCtrInfo::TzTimeToStr(p->m_nBeginHour, p->m_nBeginMinute), QStringLiteral("00:00"));
        EXPECT_EQ(TCtrInfo::TzTimeToStr(p->m_nEndHour, p->m_nEndMinute), QStringLiteral("23:59"));
        EXPECT_EQ(p->m_nDows, 127);
        EXPECT_TRUE(p->m_sDescription.isEmpty());
    }
    EXPECT_EQ(Zone(kMode, 0).m_nCtrMode, TCtrMode::cmInactive);
    // Only the bits of zones 2 and 4 are cleared: 0x7F less 0x04 and 0x10 is 0x6B.
    EXPECT_EQ(m_pCtr->m_aIOs[0]->m_nTzSync, 0x6B);
    EXPECT_TRUE(Zone(kIn, 3).m_fEnabled) << "rows not selected stay";

    // What the database holds: the document read anew.
    Reopen();
    // The devices are read into a new document, so the controller is looked up again from there
    // and not through the earlier m_pCtr.
    m_pDevs = &m_pDoc->Devs();
    ASSERT_EQ(m_pDevs->m_oCvts.size(), 1u);
    TCvtPortInfo* pPort = m_pDevs->m_oCvts[0]->m_oPorts[0].get();
    ASSERT_EQ(pPort->CtrCount(), 1);
    TCtrInfo* pCtr = pPort->m_oCtrs[0].get();
    EXPECT_FALSE(pCtr->m_aIOs[0]->m_aTimeZones[2].m_fEnabled);
    EXPECT_TRUE(pCtr->m_aIOs[0]->m_aTimeZones[2].m_sDescription.isEmpty());
    EXPECT_EQ(pCtr->m_aIOs[0]->m_aTimeZones[4].m_nEndHour, 23);
    m_pCtr = pCtr;
}

TEST_F(CtrScheduleRules, CheckAllKeepsTheDoorsSyncBitsButNotTheModeZones)
{
    // Zone 3 is disabled yet marked in step, so "Check all" has one real change to make in the
    // door list.
    m_pCtr->SetTz(0, 3, false, 3, 3, 13, 30, 8, false, true);
    m_pCtr->SetModeTz(0, false, 0, 0, 1, 0, 1, TCtrMode::cmBlock, false, true);
    m_pCtr->SetModeTz(1, true, 0, 0, 1, 0, 1, TCtrMode::cmBlock, false, true);
    EnableAllScheduleTzs(*m_pCtr, kIn, true);
    EnableAllScheduleTzs(*m_pCtr, kMode, true);
    EXPECT_TRUE(Zone(kIn, 3).m_fEnabled);
    // Enabling zone 3 this way leaves its bit set, while a copy, a reset or a toggle clears the
    // bits of the door zones it changes.
    EXPECT_EQ(m_pCtr->m_aIOs[0]->m_nTzSync, 0x7F);
    // Mode zone 0 went from disabled to enabled and lost bit 0; zone 1 was enabled already and
    // keeps bit 1, hence 2.
    EXPECT_EQ(m_pCtr->m_nModeTzSync & 3, 2) << "only the changed mode zone is out of step";

    ToggleScheduleTz(*m_pCtr, kIn, 5);
    EXPECT_FALSE(Zone(kIn, 5).m_fEnabled);
    // The toggle clears bit 5 alone: 0x7F less 0x20.
    EXPECT_EQ(m_pCtr->m_aIOs[0]->m_nTzSync, 0x5F);
    // The true selects the end of the zone rather than its beginning. The mode has to survive a
    // change of time.
    SetScheduleTzTime(*m_pCtr, kMode, 1, true, 17, 45);
    EXPECT_EQ(TCtrInfo::TzTimeToStr(Zone(kMode, 1).m_nEndHour, Zone(kMode, 1).m_nEndMinute), QStringLiteral("17:45"));
    EXPECT_EQ(Zone(kMode, 1).m_nCtrMode, TCtrMode::cmBlock);
}

TEST_F(CtrScheduleRules, OnlyTheFirstDroppedFileResetsTheZonesAfterItsRows)
{
    const QStringList kinds = {QStringLiteral("a.CSV"), QStringLiteral("b.xlsx"), QStringLiteral("c.xls"),
                               QStringLiteral("d.ods"), QStringLiteral("e.txt"), QStringLiteral("f")};
    const std::vector<TTzFileKind> expected = {TTzFileKind::tfkCsv,  TTzFileKind::tfkExcel, TTzFileKind::tfkExcel,
                                               TTzFileKind::tfkCalc, TTzFileKind::tfkNone,  TTzFileKind::tfkNone};
    // The ending decides, whatever the case of its letters ("a.CSV"); a name without an ending has
    // no kind.
    for (int i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(TzFileKind(kinds[i]), expected[size_t(i)]) << kinds[i].toStdString();

    // Two tables of two and one zones, written by the exporter itself.
    const QString sTwo = m_oFiles.path() + QStringLiteral("/two.csv");
    // Below the heading line the zones follow in order, so lines[1] comes from zone 0 and lines[4]
    // from zone 3.
    m_pCtr->ExportTZsToCsv(kIn, sTwo, {TCtrTzColumnId::ctzciIdx, TCtrTzColumnId::ctzciEnabled,
                                       TCtrTzColumnId::ctzciDayOfWeeks, TCtrTzColumnId::ctzciFrom,
                                       TCtrTzColumnId::ctzciTo, TCtrTzColumnId::ctzciDescription});
    QFile f(sTwo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    const QString sA = WriteFile(QStringLiteral("a.csv"), lines[0] + '\n' + lines[1] + '\n' + lines[2] + '\n');
    const QString sB = WriteFile(QStringLiteral("b.csv"), lines[0] + '\n' + lines[4] + '\n');
    const QString sNote = WriteFile(QStringLiteral("notes.txt"), "not a table");

    // Onto the second door, which has all zones enabled at first.
    EnableAllScheduleTzs(*m_pCtr, kOut, true);
    // The files are taken in order: a.csv fills zones 0 and 1 and resets 2 to 6, then b.csv
    // overwrites zone 0 alone. If b.csv reset too, zone 1 would be lost. The result counts the
    // files imported.
    EXPECT_EQ(ImportDroppedTzFiles(*m_pCtr, kOut, {sA, sB}, true), 2);
    // This row was exported from zone 3 (begin hour 3, day bit 1 << 3 = 8) but lands in zone 0:
    // rows are placed by their position in the file, not by the number they carry.
    EXPECT_EQ(Zone(kOut, 0).m_nBeginHour, 3) << "the second file's row";
    EXPECT_EQ(Zone(kOut, 0).m_nDows, 8);
    EXPECT_EQ(Zone(kOut, 1).m_nBeginHour, 1) << "the first file's second row";
    for (int i = 2; i < 7; ++i)
        EXPECT_FALSE(Zone(kOut, i).m_fEnabled) << "zone " << i << " reset by the first file";

    // A first file of no known kind still ends the resetting.
    EnableAllScheduleTzs(*m_pCtr, kOut, true);
    // The note is not counted, yet it uses up the first place, so b.csv writes zone 0 and leaves
    // the others enabled.
    EXPECT_EQ(ImportDroppedTzFiles(*m_pCtr, kOut, {sNote, sB}, true), 1);
    for (int i = 1; i < 7; ++i)
        EXPECT_TRUE(Zone(kOut, i).m_fEnabled) << "zone " << i;

    // A file that is no workbook raises and changes no zone.
    const QString sBad = WriteFile(QStringLiteral("bad.xlsx"), "#;Enabled;Days of week;From;To\n1;+;MTW;08:00;09:00\n");
    const std::vector<int> before = BeginHours(kIn);
    EXPECT_ANY_THROW(ImportDroppedTzFiles(*m_pCtr, kIn, {sBad}, true));
    EXPECT_EQ(BeginHours(kIn), before);
    // The last zone would be the first to show a reset done before the file had been read.
    EXPECT_TRUE(Zone(kIn, 6).m_fEnabled);
}

TEST_F(CtrScheduleRules, TheControllersClockAsShown)
{
    // 14 March 2026 is a Saturday, day 6 both in a system time (Sunday is 0) and in QLocale
    // (Monday is 1), so one number serves both below.
    const TDateTime now = EncodeDateTime(2026, 3, 14, 12, 0, 0, 0);
    // Stores the fields unchecked, which lets the cases build 25:61 on 31 February.
    const auto clock = [](int AHour, int AMin, int ASec, uint16_t ADay = 14, uint16_t AMonth = 3) {
        TSystemTime t;
        t.wYear = 2026;
        t.wMonth = AMonth;
        t.wDay = ADay;
        t.wDayOfWeek = 6;
        t.wHour = uint16_t(AHour);
        t.wMinute = uint16_t(AMin);
        t.wSecond = uint16_t(ASec);
        return t;
    };
    const QString sat = QLocale().dayName(6, QLocale::ShortFormat);
    struct Case
    {
        const char* name;
        std::optional<TCtrClockState> state;
        QString text;
        bool red;
        bool bold;
    };
    // The limit passed below is 60 seconds and bold starts above it: 60 is plain, 61 is bold. An
    // all-zero clock shows the current time, a stopped one stays plain even at 9933, and the
    // smallest int64 goes with a clock that has no valid date.
    const std::vector<Case> cases = {
        {"not open", std::nullopt, QStringLiteral("--.--.---- --:--:-- --"), false, false},
        {"in step", TCtrClockState{clock(12, 0, 0), false, 0}, QStringLiteral("14.03.2026 12:00:00 ") + sat, false,
         false},
        {"before the first reading", TCtrClockState{TSystemTime{}, false, 0},
         QStringLiteral("14.03.2026 12:00:00 ") + sat, false, false},
        {"ahead by exactly the allowed seconds", TCtrClockState{clock(12, 1, 0), false, 60},
         QStringLiteral("14.03.2026 12:01:00 ") + sat, false, false},
        {"ahead by one more", TCtrClockState{clock(12, 1, 1), false, 61}, QStringLiteral("14.03.2026 12:01:01 ") + sat,
         false, true},
        {"behind (the difference comes without its sign)", TCtrClockState{clock(11, 50, 0), false, 600},
         QStringLiteral("14.03.2026 11:50:00 ") + sat, false, true},
        {"stopped: the clock as read, never bold", TCtrClockState{clock(9, 15, 7), true, 9933},
         QStringLiteral("14.03.2026 09:15:07 ") + sat, false, false},
        {"no valid date: the raw fields in red", TCtrClockState{clock(25, 61, 0, 31, 2), false,
                                                               std::numeric_limits<int64_t>::min()},
         QStringLiteral("31.02.2026 25:61:00 ") + sat, true, false},
    };
    for (const Case& c : cases) {
        const TCtrClockView v = CtrClockView(c.state, now, 60);
        EXPECT_EQ(v.sText, c.text) << c.name;
        EXPECT_EQ(v.fRed, c.red) << c.name;
        EXPECT_EQ(v.fBold, c.bold) << c.name;
    }
    // Day and month are 0 but the year is set, so this is not the all-zero clock that shows the
    // current time. The text ends with the space after the time when the weekday has no name.
    TCtrClockState bad{clock(0, 0, 0, 0, 0), false, std::numeric_limits<int64_t>::min()};
    bad.rClock.wDayOfWeek = 9;
    EXPECT_EQ(CtrClockView(bad, now, 60).sText, QStringLiteral("00.00.2026 00:00:00 ")) << "no name for day 9";
    EXPECT_EQ(ScheduleClockText(now), QStringLiteral("14.03.2026 12:00:00 ") + sat);
}

TEST_F(CtrScheduleRules, TheDateAndTimeSettingsProgramIsFoundAlongPath)
{
    // The environment belongs to the whole process, so the value is kept for the last line to put
    // back.
    const QByteArray oldPath = qgetenv("PATH");
    const auto put = [&](const QString& AName) {
        const QString s = WriteFile(AName, "#!/bin/sh\n");
        QFile::setPermissions(s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // With the temporary directory as the whole of PATH, desktop programs installed on the machine
    // cannot affect the result.
    qputenv("PATH", m_oFiles.path().toUtf8());
    EXPECT_FALSE(DateTimeSettingsProgram().has_value());
    put(QStringLiteral("systemsettings"));
    std::optional<TProgramCall> call = DateTimeSettingsProgram();
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->sProgram, m_oFiles.path() + QStringLiteral("/systemsettings"));
    EXPECT_EQ(call->aArgs, QStringList{QStringLiteral("kcm_clock")});
    put(QStringLiteral("gnome-control-center"));
    // Both programs are in the directory now, so this checks the preference: gnome-control-center
    // wins over systemsettings, and the arguments change with it.
    call = DateTimeSettingsProgram();
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->sProgram, m_oFiles.path() + QStringLiteral("/gnome-control-center"));
    EXPECT_EQ(call->aArgs, QStringList{QStringLiteral("datetime")});
    qputenv("PATH", oldPath);
}

} // namespace
