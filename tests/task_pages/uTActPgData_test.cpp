// The action pages' rules without a screen: the window-state list and its kept codes, finding a bare
// program name as the shell would, the volume's text in the locale's form, the notification type and
// icon choices, the Telegram format shown, the recipients check, the editors' titles, and the
// defaults a new notification or Telegram action leaves for the next one (and an old one does not).

#include "foundation/uAppSettings.h"
#include "model/uTaskActions.h"
#include "task_pages/uTActDelayPgData.h"
#include "task_pages/uTActMsgPgData.h"
#include "task_pages/uTActProgPgData.h"
#include "task_pages/uTActSoundPgData.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Checks the mapping in both directions: code to row with WindowStateIndex, then that row back to
// its code with SetWindowStateIndex. Codes 1 and 0 stand in rows 0 and 1, so a mapping that merely
// returned its argument would fail on the first two cases.
TEST(TActProgPgData, WindowStatesMapToTheirCodesAndAnUnknownCodeIsKept)
{
    EXPECT_EQ(TTActProgPgData::WindowStateNames(), QStringList({"Normal", "Hidden", "Minimized", "Maximized"}));
    const struct
    {
        int32_t code;
        int index;
    } cases[] = {{1, 0}, {0, 1}, {2, 2}, {3, 3}, {5, -1}, {-1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(TTActProgPgData::WindowStateIndex(c.code), c.index) << c.code;
        TTActProgPgData d;
        d.m_nShowWnd = c.code;
        // Writes back the row just read. For code 5 that is row -1, which must leave m_nShowWnd at
        // 5, so that saving a page nobody touched does not alter a code it cannot show.
        d.SetWindowStateIndex(c.index);
        EXPECT_EQ(d.m_nShowWnd, c.code) << "the row gives back its code; no row keeps " << c.code;
    }
    TTActProgPgData d;
    d.m_nShowWnd = 5;
    d.SetWindowStateIndex(3);
    EXPECT_EQ(d.m_nShowWnd, 3);
}

// Runs against a real file in a temporary folder. PATH and BRELV_PAGE_DIR belong to the whole
// process, so they are put back at the end; both ASSERTs stand before the first change, and an
// early return leaves nothing to restore.
TEST(TActProgPgData, ABareNameIsFoundAlongThePathAndTheExplorerItemHasItsVariablesExpanded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    const QString sProg = dir.filePath("bin/brelv-page-tool");
    QFile f(sProg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // A newly written file has no execute bit, and without it the file would not count as a
    // program in a search along PATH.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    // The test folder goes in front, so a program of the same name elsewhere on the machine cannot
    // win. The colon separates the entries of PATH on Unix.
    qputenv("PATH", dir.filePath("bin").toUtf8() + ":" + oldPath);
    qputenv("BRELV_PAGE_DIR", dir.path().toUtf8());

    const struct
    {
        QString name;
        QString found;
    } cases[] = {
        {"brelv-page-tool", sProg},                             // a bare name along PATH
        {sProg, sProg},                                         // an existing file
        {dir.filePath("missing/brelv-page-tool"), dir.filePath("missing/brelv-page-tool")}, // a path stays
        {"brelv-no-such-tool", "brelv-no-such-tool"},           // nothing found: as it stands
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookUpProgram(c.name), c.found) << c.name.toStdString();

    TTActProgPgData d;
    d.m_sProg = "%BRELV_PAGE_DIR%/bin/brelv-page-tool";
    d.m_sInitialDir = "%BRELV_PAGE_DIR%/bin/";
    EXPECT_EQ(d.ProgExplorerItem(), sProg);
    EXPECT_EQ(d.ProgDialogName(), sProg) << "the environment's variables expanded for the dialog";
    EXPECT_EQ(d.DirExplorerItem(), dir.filePath("bin"));
    // Here bin exists, but gone and deeper do not. The explorer item becomes empty, while the
    // dialog's folder climbs from bin/gone/deeper to bin.
    d.m_sInitialDir = "%BRELV_PAGE_DIR%/bin/gone/deeper";
    EXPECT_EQ(d.DirExplorerItem(), "") << "a folder that does not exist is not shown";
    EXPECT_EQ(d.DirDialogFolder(), dir.filePath("bin")) << "the browse dialog starts in the nearest existing folder";
    d.m_sProg = "brelv-page-tool";
    EXPECT_EQ(d.ProgExplorerItem(), sProg);
    EXPECT_FALSE(TTActProgPgData().Valid());
    qputenv("PATH", oldPath);
    qunsetenv("BRELV_PAGE_DIR");
}

TEST(TActSoundPgData, TheVolumeShowsOneDecimalWithTheLocalesSeparator)
{
    // A default-constructed QLocale takes over the current default, so it can restore that after
    // the loop.
    const QLocale old;
    const struct
    {
        const char* locale;
        uint32_t volume;
        const char* text;
    } cases[] = {{"C", 1000, "100.0 %"}, {"C", 333, "33.3 %"}, {"C", 0, "0.0 %"},
                 {"C", 5, "0.5 %"},      {"de_DE", 333, "33,3 %"}, {"de_DE", 1000, "100,0 %"}};
    for (const auto& c : cases) {
        // VolumeText has no locale parameter, so the case's locale must be made the default before
        // the call.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(TTActSoundPgData::VolumeText(c.volume), QString::fromUtf8(c.text)) << c.locale << " " << c.volume;
    }
    QLocale::setDefault(old);

    TSoundTaskAction a;
    a.m_nSoundVolume = 0;
    // Expanding the template in Load or Store would freeze the value of that moment in the action.
    a.m_sSoundFile = "%Year%.wav";
    TTActSoundPgData d;
    d.Load(a);
    d.SetVolume(1500);
    EXPECT_EQ(d.m_nSoundVolume, 1000u) << "the volume stays within 0 to 1000";
    EXPECT_FALSE(d.Playing());
    d.Store(a);
    EXPECT_EQ(a.m_sSoundFile, "%Year%.wav") << "the stored value keeps the template";
}

TEST(TActMsgPgData, NotificationTypeAndIconChoices)
{
    TTActNotifPgData d;
    EXPECT_EQ(d.TypeIndex(), 1) << "a desktop notification by default";
    const struct
    {
        int index;
        bool changed;
        TNotificationType type;
    } steps[] = {{1, false, TNotificationType::ntPopupWindow},
                 {2, true, TNotificationType::ntBalloonTip},
                 {3, false, TNotificationType::ntBalloonTip}, // no type 4
                 {0, true, TNotificationType::ntNotificationsWnd},
                 {-1, true, TNotificationType::ntUndef}};
    // The steps share one object, so their order matters. Row 1 is already the default and reports
    // no change; row 3 has no type and leaves the balloon tip of the step before; row -1 is
    // accepted and gives ntUndef.
    for (const auto& s : steps) {
        EXPECT_EQ(d.SetTypeIndex(s.index), s.changed) << s.index;
        EXPECT_EQ(d.m_nNotifType, s.type) << s.index;
    }
    for (int col : {0, 3, 2, 4, -1}) {
        d.SetIconColumn(col);
        EXPECT_EQ(d.IconColumn(), col == 4 || col == -1 ? 2 : col) << "column " << col;
    }
    EXPECT_EQ(TTActNotifPgData::TypeNames(), QStringList({"Notification window", "Desktop notification",
                                                          "Tooltip in the notification area"}));
}

// Record id 0 marks an action not yet stored, 17 a stored one. Save writes the choices to the
// action in both rounds, but passes them on to the settings only for id 0.
TEST(TActMsgPgData, ANewActionsChoicesBecomeTheNextDefaultsAndAStoredOnesDoNot)
{
    for (int64_t nRecId : {int64_t(0), int64_t(17)}) {
        // Made anew for each id; otherwise the round with 17 would find the defaults left by the
        // round with 0.
        TAppSettings settings(false);
        TShowNotifTaskAction notif;
        notif.m_nDbRecId = nRecId;
        TTActNotifPgData n;
        n.Load(notif);
        n.SetTypeIndex(2);
        n.SetIconColumn(3);
        n.Save(notif, &settings);
        EXPECT_EQ(notif.m_nNotifType, TNotificationType::ntBalloonTip);
        EXPECT_EQ(notif.m_nIconType, TLogMsgType::lmError);
        // For the stored action the expected value comes from a second, untouched settings object,
        // so the test does not depend on what the default is.
        EXPECT_EQ(settings.m_nNewNotifType,
                  nRecId == 0 ? TNotificationType::ntBalloonTip : TAppSettings(false).m_nNewNotifType)
            << "record id " << nRecId;

        TSendTgTaskAction tg;
        tg.m_nDbRecId = nRecId;
        TTActTgPgData t;
        t.Load(tg);
        // HTML and silent both differ from the initial settings, so a wrong copy for id 17 would
        // be noticed.
        t.m_nTgFormat = TTgTextFormat::ttfHTML;
        t.m_fTgSilent = true;
        t.Save(tg, &settings);
        EXPECT_EQ(tg.m_nFormat, TTgTextFormat::ttfHTML);
        EXPECT_TRUE(tg.m_fSilent);
        EXPECT_EQ(settings.m_nTgFormat, nRecId == 0 ? TTgTextFormat::ttfHTML : TTgTextFormat::ttfPlainText);
        EXPECT_EQ(settings.m_fTgSilent, nRecId == 0);
    }
}

TEST(TActMsgPgData, TelegramFormatsOutsideMarkdownAndHtmlShowPlainText)
{
    const struct
    {
        int stored;
        TTgTextFormat shown;
    } cases[] = {{0, TTgTextFormat::ttfPlainText}, {1, TTgTextFormat::ttfMarkdown}, {2, TTgTextFormat::ttfHTML},
                 {7, TTgTextFormat::ttfPlainText}};
    for (const auto& c : cases) {
        TTActTgPgData d;
        d.m_nTgFormat = TTgTextFormat(c.stored);
        EXPECT_EQ(d.ShownFormat(), c.shown) << c.stored;
    }
}

TEST(TActMsgPgData, RecipientsAndEditorTitles)
{
    // An empty text is valid as a whole, but an empty part between or after commas is not. Blanks
    // after a comma are allowed.
    const struct
    {
        const char* to;
        bool valid;
    } recipients[] = {{"", true},
                      {"ops@example.org", true},
                      {"ops@example.org, boss@example.org", true},
                      {"ops@example.org,,boss@example.org", false},
                      {"ops@example.org, not an address", false},
                      {"ops@example.org,", false}};
    for (const auto& r : recipients)
        EXPECT_EQ(TTActEMailPgData::RecipientsValid(QString::fromUtf8(r.to)), r.valid) << r.to;

    // The title loses the label's final colon and its mnemonic mark. In Qt labels && stands for a
    // literal ampersand, so one remains; a single & at the end is dropped and the blank before it
    // stays.
    const struct
    {
        const char* label;
        const char* title;
    } titles[] = {{"&Initial directory:", "Initial directory"},
                  {"Program path:", "Program path"},
                  {"Message", "Message"},
                  {"Salt && pepper:", "Salt & pepper"},
                  {"Ends with &", "Ends with "}};
    for (const auto& t : titles)
        EXPECT_EQ(VarEditorTitle(QString::fromUtf8(t.label)), QString::fromUtf8(t.title)) << t.label;
}

TEST(TActDelayPgData, EveryTenthOfASecondBecomesItsMillisecondsExactly)
{
    // Truncating the binary product would lose a millisecond for 782 of these (32.3 s among them).
    int nWrong = 0;
    // Here n counts tenths of a second from 0.1 s to 10000 s, so n = 323 is 32.3 s and must give
    // 32300 ms. Mismatches are counted and reported once instead of line by line.
    for (uint32_t n = 1; n <= 100000; ++n)
        nWrong += DelaySecondsToMs(double(n) / 10.0) != n * 100 ? 1 : 0;
    EXPECT_EQ(nWrong, 0);
    // Results are held between 100 and 999999000 ms. 1e12 seconds would be 1e15 ms, far more than
    // a uint32_t can hold, so the limit has to apply before the conversion to an integer.
    const struct
    {
        double seconds;
        uint32_t ms;
    } cases[] = {{2.5, 2500}, {32.3, 32300}, {999999, 999999000}, {1e12, 999999000}, {0, 100}, {-5, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(DelaySecondsToMs(c.seconds), c.ms) << c.seconds;
    // NaN compares false with both limits, so an ordinary range check would let it through to an
    // integer conversion that is undefined for it.
    EXPECT_EQ(DelaySecondsToMs(std::numeric_limits<double>::quiet_NaN()), 100u);
    EXPECT_EQ(DelayMsToSeconds(10000), 10.0);
}

} // namespace
