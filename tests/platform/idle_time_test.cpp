#include "platform/uIdleTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Restores DISPLAY when a test changed it.
class IdleTimeDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* psz = std::getenv("DISPLAY");
        m_fHad = psz != nullptr;
        if (psz)
            m_sOld = psz;
    }
    void TearDown() override
    {
        if (m_fHad)
            ::setenv("DISPLAY", m_sOld.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    bool m_fHad = false;
    std::string m_sOld;
};

TEST_F(IdleTimeDisplay, UnknownWithoutDisplay)
{
    ::unsetenv("DISPLAY");
    uint32_t nIdle = 12345;
    EXPECT_FALSE(TryGetUserIdleMs(nIdle));
    EXPECT_EQ(nIdle, 12345u);
}

TEST_F(IdleTimeDisplay, UnknownWhenTheDisplayCannotBeOpened)
{
    ::setenv("DISPLAY", "unix:/nonexistent-brelv-display:97", 1);
    uint32_t nIdle = 12345;
    EXPECT_FALSE(TryGetUserIdleMs(nIdle));
    EXPECT_EQ(nIdle, 12345u);
}

} // namespace
