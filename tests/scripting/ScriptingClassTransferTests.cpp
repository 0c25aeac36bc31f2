/*
 * Runs the shared sweep over the registered classes and checks that the four script-related ones
 * are among the names it reports as checked.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/transfer/RegisteredClassSweep.h"

TEST(ScriptingClassTransfer, EveryRegisteredClassTransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    for (const char* name : {"MonoManager", "TextAsset", "MonoScript", "MonoBehaviour"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name;
}
