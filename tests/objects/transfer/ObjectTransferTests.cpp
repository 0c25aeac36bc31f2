/*
 * Runs the shared sweep over the registered classes and makes sure six known ones were among those
 * checked, since the sweep skips classes it cannot produce.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/transfer/RegisteredClassSweep.h"

TEST(ObjectTransfer, EveryRegisteredClassTransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    for (const char* name : {"GameObject", "Component", "Transform", "RectTransform", "TagManager", "DelayedCallManager"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name;
}
