/*
 * Checks how Guarded reports the outcome of a callable: true when it returns normally, false when
 * it throws a standard exception. The fixture swaps the application's message box handler for one
 * that records the text and icon and answers OK, then puts the old handler back. A show function
 * passed as second argument receives the error in place of that box.
 */
#include "ui_kit/uErrorGuard.h"

#include "app/uAppMsgBox.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace {

QString MessageOf(std::exception_ptr AError)
{
    try {
        // An exception_ptr gives no access to what(), so the error is rethrown and caught by its
        // base class.
        std::rethrow_exception(AError);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

class ErrorGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler captures this, so TearDown must replace it before the fixture is destroyed.
        m_fnOld = SetAppMsgBoxHandler([this](const QString& AText, TMsgBoxIcon AIcon, TMsgBoxButtons) {
            m_aBoxes.push_back(AText);
            m_nIcon = AIcon;
            return TMsgBoxResult::Ok;
        });
    }
    void TearDown() override { SetAppMsgBoxHandler(m_fnOld); }

    TMsgBoxHandler m_fnOld;
    QStringList m_aBoxes;
    TMsgBoxIcon m_nIcon = TMsgBoxIcon::Information;
};

TEST_F(ErrorGuardTest, WorkThatSucceedsShowsNothing)
{
    int nRuns = 0;
    EXPECT_TRUE(Guarded([&] { ++nRuns; }));
    EXPECT_EQ(nRuns, 1);
    EXPECT_TRUE(m_aBoxes.isEmpty());
}

TEST_F(ErrorGuardTest, AnErrorGoesToTheApplicationsErrorBox)
{
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("Disk full"); }));
    ASSERT_EQ(m_aBoxes.size(), 1);
    EXPECT_EQ(m_aBoxes[0], QStringLiteral("Disk full"));
    EXPECT_EQ(m_nIcon, TMsgBoxIcon::Error);
}

TEST_F(ErrorGuardTest, AnErrorGoesToTheGivenShowInsteadOfTheBox)
{
    QStringList aShown;
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("Bad file"); },
                         [&](std::exception_ptr AError) { aShown.push_back(MessageOf(AError)); }));
    EXPECT_EQ(aShown, QStringList{QStringLiteral("Bad file")});
    EXPECT_TRUE(m_aBoxes.isEmpty());
}

} // namespace
