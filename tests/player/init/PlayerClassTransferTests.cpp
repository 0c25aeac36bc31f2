/*
 * Runs the transfer sweep over the registered classes and requires eight named ones in the list it
 * returns, so a class that drops out fails here instead of going unnoticed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "objects/transfer/RegisteredClassSweep.h"

TEST(PlayerClassTransfer, EveryRegisteredClassTransfersThroughItsSlots)
{
    const std::vector<std::string> checked = ExpectEveryRegisteredClassTransfersThroughItsSlots();
    for (const char* name : {"TimeManager", "InputManager", "GameObject", "RectTransform", "PlayerSettings", "BuildSettings",
                             "ResourceManager", "RuntimeInitializeOnLoadManager"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name;
}
