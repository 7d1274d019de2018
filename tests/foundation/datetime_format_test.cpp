/*
 * Checks the texts that DateTimeToStr, FormatDateTime with "c", DateToStr and TDateTimeStrMaker
 * give for TDateTime values. The expected date comes from Qt's short format under the fixture's
 * German default locale, while expected times are literals. TDateTimeStrMaker is compared with
 * DateTimeToStr, so its checks rely on that function's own cases.
 */
#include "foundation/uDateTimeFormat.h"

#include <QLocale>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs with the German locale as the default, and the old default back afterwards.
class DateTimeText : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(m_oOld); }

    static QString ShortDate(int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat); }

private:
    // A default-constructed QLocale copies the current default, and the fixture is constructed
    // before SetUp runs, so this holds the locale from before the switch.
    QLocale m_oOld;
};

// The local time zone set to AZone for the life of the object.
class TTimeZoneScope
{
public:
    explicit TTimeZoneScope(const char* AZone)
    {
        if (qEnvironmentVariableIsSet("TZ"))
            m_oOld = qgetenv("TZ");
        qputenv("TZ", AZone);
        // The C library may keep using the earlier zone until tzset reads TZ again.
        tzset();
    }
    ~TTimeZoneScope()
    {
        if (m_oOld)
            qputenv("TZ", *m_oOld);
        else
            qunsetenv("TZ");
        tzset();
    }
    TTimeZoneScope(const TTimeZoneScope&) = delete;
    TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

private:
    // Empty means TZ was not set at all, which the destructor restores by unsetting it; a TZ set
    // to an empty string is kept as a value.
    std::optional<QByteArray> m_oOld;
};

} // namespace

TEST_F(DateTimeText, ShortDateAndTheTimeUnlessAtMidnight)
{
    struct
    {
        TDateTime dt;
        int y, m, d;
        const char* sTime; // null: no time shown
    } cases[] = {
        {EncodeDate(2024, 5, 6), 2024, 5, 6, nullptr},
        {EncodeDateTime(2024, 5, 6, 0, 0, 0, 400), 2024, 5, 6, nullptr},
        {EncodeDateTime(2024, 5, 6, 7, 8, 9, 0), 2024, 5, 6, "07:08:09"},
        {EncodeDateTime(2024, 5, 6, 23, 59, 59, 999), 2024, 5, 6, "23:59:59"},
        {-1.25, 1899, 12, 29, "06:00:00"},
    };
    for (const auto& c : cases) {
        const QString sDate = ShortDate(c.y, c.m, c.d);
        const QString sExpected = c.sTime ? sDate + QLatin1Char(' ') + QLatin1String(c.sTime) : sDate;
        EXPECT_EQ(DateTimeToStr(c.dt), sExpected);
        EXPECT_EQ(FormatDateTime(QStringLiteral("c"), c.dt), sExpected);
        EXPECT_EQ(DateToStr(c.dt), sDate);
    }
}

TEST_F(DateTimeText, ARunOfDatesGetsTheTextsOfEachDate)
{
    // One maker takes all of these in order: same day, next day at midnight, back to an earlier
    // day, then a negative value and back, so text kept from a previous call would show up.
    const TDateTime aDates[] = {
        EncodeDateTime(2026, 1, 1, 10, 0, 1, 0), EncodeDateTime(2026, 1, 1, 23, 59, 59, 0),
        EncodeDate(2026, 1, 2),                  EncodeDateTime(2026, 1, 2, 0, 0, 1, 0),
        EncodeDateTime(2026, 1, 1, 12, 30, 0, 0), EncodeDateTime(1899, 12, 29, 6, 0, 0, 0),
        EncodeDateTime(2026, 1, 1, 12, 30, 0, 0),
    };
    TDateTimeStrMaker maker;
    for (const TDateTime dt : aDates)
        EXPECT_EQ(maker.Text(dt), DateTimeToStr(dt)) << dt;
}

// A calendar day is shown as it is, also one that the local time zone skipped.
TEST_F(DateTimeText, TheDayShownIsTheDayStoredInAnyTimeZone)
{
    const TTimeZoneScope zone("Pacific/Apia"); // went from 29 to 31 December 2011
    const TDateTime dt = EncodeDateTime(2011, 12, 30, 12, 0, 0, 0);
    EXPECT_EQ(DateToStr(dt), ShortDate(2011, 12, 30));
    EXPECT_EQ(DateTimeToStr(dt), ShortDate(2011, 12, 30) + QStringLiteral(" 12:00:00"));
    EXPECT_EQ(TDateTimeStrMaker().Text(dt), DateTimeToStr(dt));
}
