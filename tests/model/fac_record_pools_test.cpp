// The facility's employees and keys live in pools of their own (foundation/uSlabPool.h): they keep their
// values side by side, and a key freed through its base class goes back to the keys' pool.

#include "foundation/uSlabPool.h"
#include "model/uDbTypesFacPeople.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

TEST(FacRecordPools, DocumentRecordsLiveInTheirPools)
{
    const std::size_t nKeyBlocks = SlabPoolOf<TFacKey>().BlockCount();
    std::vector<std::unique_ptr<TFacKey>> aKeys;
    std::vector<std::unique_ptr<TEmployee>> aEmps;
    for (int i = 0; i < 5000; ++i) {
        aKeys.push_back(std::make_unique<TFacKey>());
        aKeys.back()->m_nDbRecId = i;
        aKeys.back()->SetDescriptionField(QStringLiteral("key %1").arg(i));
        aEmps.push_back(std::make_unique<TEmployee>());
        aEmps.back()->SetNamesField(QStringLiteral("First%1").arg(i), QStringLiteral("Last"), QString());
    }
    EXPECT_GT(SlabPoolOf<TFacKey>().BlockCount(), nKeyBlocks);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(aKeys[size_t(i)]->Description(), QStringLiteral("key %1").arg(i));
        ASSERT_EQ(aEmps[size_t(i)]->FirstName(), QStringLiteral("First%1").arg(i));
    }
    // A key freed through its base class goes back to the keys' pool.
    std::unique_ptr<TBKey> pBase(aKeys.back().release());
    aKeys.pop_back();
    pBase.reset();
    aKeys.clear();
    aEmps.clear();
    EXPECT_LE(SlabPoolOf<TFacKey>().BlockCount(), std::max<std::size_t>(nKeyBlocks, 1));
}

} // namespace
