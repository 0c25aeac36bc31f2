// The always-kept instance IDs survive every unload of unused assets while their marking is
// installed; removed IDs and the rest are collected.
#include <gtest/gtest.h>

#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "player/PersistentPlayerTest.h"
#include "player/PlayerTestSupport.h"
#include "player/assetrefs/AlwaysKeptInstanceIDs.h"
#include "player/init/PlayerRuntimeStatics.h"

namespace
{
class AlwaysKeptInstanceIDsTest : public PersistentPlayerTest
{
protected:
    void TearDown() override
    {
        RemoveAlwaysKeptInstanceIDsMarking();
        GetAlwaysKeptInstanceIDs().Clear();
        PersistentPlayerTest::TearDown();
    }
};

bool MarkingRegistered()
{
    return GlobalCallbacks::Get().collectUnusedAssetRoots.IsRegistered(&AlwaysKeptInstanceIDs::MarkRoots, &GetAlwaysKeptInstanceIDs());
}
} // namespace

TEST_F(AlwaysKeptInstanceIDsTest, KeptAssetsSurviveTheCollection)
{
    AlwaysKeptInstanceIDs& kept = GetAlwaysKeptInstanceIDs();
    const int32_t keptID = MakePlayerObject<Texture2D>()->GetInstanceID();
    const int32_t removedID = MakePlayerObject<Texture2D>()->GetInstanceID();
    const int32_t otherID = MakePlayerObject<Texture2D>()->GetInstanceID();
    kept.Add(keptID);
    kept.Add(removedID);
    kept.Add(0);
    kept.Remove(removedID);
    EXPECT_EQ(kept.GetCount(), 1u) << "0 is not kept";
    EXPECT_TRUE(kept.Contains(keptID));

    InstallAlwaysKeptInstanceIDsMarking();
    InstallAlwaysKeptInstanceIDsMarking();
    EXPECT_EQ(GlobalCallbacks::Get().collectUnusedAssetRoots.GetNumRegistered(), 1u) << "registered once";
    UnloadUnusedAssets(false);
    EXPECT_NE(PPtrToObject(keptID), nullptr);
    EXPECT_EQ(PPtrToObject(removedID), nullptr);
    EXPECT_EQ(PPtrToObject(otherID), nullptr);

    // Without the marking the set keeps nothing.
    RemoveAlwaysKeptInstanceIDsMarking();
    EXPECT_FALSE(MarkingRegistered());
    UnloadUnusedAssets(false);
    EXPECT_EQ(PPtrToObject(keptID), nullptr);
}

// The player's runtime statics install the marking and forget the set at clean-up.
TEST_F(AlwaysKeptInstanceIDsTest, ThePlayersRuntimeStaticsInstallTheMarking)
{
    // Only the entries of the markings' order run: the others own tables the program uses.
    RuntimeInitializationRegistry registry;
    RegisterPlayerRuntimeInitializers(&registry);
    std::vector<RuntimeInitializationRegistry::Entry> markings;
    for (int32_t i = 0; i < registry.GetCount(); ++i)
        if (registry.GetEntry(i).order == kAssetReferenceMarkingRuntimeOrder)
            markings.push_back(registry.GetEntry(i));
    ASSERT_EQ(markings.size(), 2u) << "the asset references' marking and the kept IDs' marking";
    for (const auto& entry : markings)
        entry.initialize(entry.userData);
    EXPECT_TRUE(MarkingRegistered());
    GetAlwaysKeptInstanceIDs().Add(7);
    for (const auto& entry : markings)
        entry.cleanup(entry.userData);
    EXPECT_FALSE(MarkingRegistered());
    EXPECT_EQ(GetAlwaysKeptInstanceIDs().GetCount(), 0u);
}
