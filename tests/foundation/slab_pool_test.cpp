// The pool of equal slots behind the document's employees and keys: slots apart and aligned, freed slots
// reused, empty blocks given back, several threads at once.

#include "foundation/uSlabPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct TSlabCase
{
    std::size_t nSize, nAlign;
};

class SlabPoolSizes : public testing::TestWithParam<TSlabCase>
{
};

TEST_P(SlabPoolSizes, SlotsAreApartAlignedAndBlocksGoBackWhenEmpty)
{
    const TSlabCase c = GetParam();
    TSlabPool oPool(c.nSize, c.nAlign);
    // Enough slots for three blocks at least.
    const std::size_t nCount = 3 * TSlabPool::kBlockSize / std::max<std::size_t>(c.nSize, sizeof(void*)) + 7;
    std::vector<unsigned char*> aSlots;
    for (std::size_t i = 0; i < nCount; ++i) {
        auto* p = static_cast<unsigned char*>(oPool.Allocate());
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.nAlign, 0u) << i;
        std::memset(p, int(i & 0xFF), c.nSize);
        aSlots.push_back(p);
    }
    EXPECT_GE(oPool.BlockCount(), 3u);
    // No slot overlaps another: each still holds its own byte.
    for (std::size_t i = 0; i < nCount; ++i)
        for (std::size_t b = 0; b < c.nSize; ++b)
            ASSERT_EQ(aSlots[i][b], (unsigned char)(i & 0xFF)) << i << " " << b;
    std::vector<unsigned char*> aSorted = aSlots;
    std::sort(aSorted.begin(), aSorted.end());
    for (std::size_t i = 1; i < aSorted.size(); ++i)
        ASSERT_GE(std::size_t(aSorted[i] - aSorted[i - 1]), c.nSize);

    // A freed slot is the next one given out.
    unsigned char* pMiddle = aSlots[nCount / 2];
    oPool.Free(pMiddle);
    EXPECT_EQ(oPool.Allocate(), pMiddle);

    for (unsigned char* p : aSlots)
        oPool.Free(p);
    EXPECT_EQ(oPool.BlockCount(), 1u); // the one with room is kept for the next record
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlabPoolSizes,
                         testing::Values(TSlabCase{1, 1}, TSlabCase{24, 8}, TSlabCase{72, 8}, TSlabCase{100, 16},
                                         TSlabCase{4000, 64}));

TEST(SlabPool, ThreadsAllocateAndFreeAtOnce)
{
    TSlabPool oPool(48, 8);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> aThreads;
    std::vector<int> aBad(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        aThreads.emplace_back([&, t] {
            std::vector<std::uint64_t*> aMine;
            for (int i = 0; i < kRounds; ++i) {
                auto* p = static_cast<std::uint64_t*>(oPool.Allocate());
                std::fill(p, p + 6, std::uint64_t(t) << 32 | std::uint64_t(i));
                aMine.push_back(p);
                if (i % 3 == 2) { // free some on the way, keep the rest to the end
                    std::uint64_t* q = aMine[aMine.size() / 2];
                    aMine.erase(aMine.begin() + std::ptrdiff_t(aMine.size() / 2));
                    if (q[0] >> 32 != std::uint64_t(t) || q[5] != q[0])
                        ++aBad[size_t(t)];
                    oPool.Free(q);
                }
            }
            for (std::uint64_t* p : aMine) {
                if (p[0] >> 32 != std::uint64_t(t) || p[5] != p[0])
                    ++aBad[size_t(t)];
                oPool.Free(p);
            }
        });
    for (std::thread& th : aThreads)
        th.join();
    EXPECT_EQ(aBad, std::vector<int>(kThreads, 0));
    EXPECT_EQ(oPool.BlockCount(), 1u);
}

} // namespace
