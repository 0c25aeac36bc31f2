// Assets held through asset references survive the unused-asset collection while their
// count is above 0; the marking is attached exactly while the storage exists.
#include <gtest/gtest.h>

#include "core/assetrefs/AssetReference.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "player/PersistentPlayerTest.h"
#include "player/PlayerTestSupport.h"
#include "player/assetrefs/AssetReferenceMarking.h"

namespace
{
// A registration is the function and the storage pointer together, so a marking left on an earlier
// storage would not count for this one.
bool MarkingRegisteredFor(AssetReferenceStorage* storage)
{
    return GlobalCallbacks::Get().collectUnusedAssetRoots.IsRegistered(&MarkAssetReferences, storage);
}

class AssetReferenceMarkingTest : public PersistentPlayerTest
{
protected:
    void TearDown() override
    {
        // The storage goes while the marking is still installed, so the clean-up takes the
        // storage's own registration with it. Both calls also run after a test that has already
        // cleaned up its storage.
        CleanupAssetReferenceStorage();
        RemoveAssetReferenceMarking();
        PersistentPlayerTest::TearDown();
    }
};
} // namespace

TEST_F(AssetReferenceMarkingTest, TheMarkingIsRegisteredExactlyWhileTheStorageExists)
{
    // A storage that exists before the marking is installed gets it at once.
    InitializeAssetReferenceStorage();
    AssetReferenceStorage* first = GetAssetReferenceStorage();
    // Creating a storage registers nothing by itself until the marking has been installed once.
    EXPECT_FALSE(MarkingRegisteredFor(first));
    InstallAssetReferenceMarking();
    EXPECT_TRUE(MarkingRegisteredFor(first));
    InstallAssetReferenceMarking();
    EXPECT_EQ(GlobalCallbacks::Get().collectUnusedAssetRoots.GetNumRegistered(), 1u);
    CleanupAssetReferenceStorage();
    EXPECT_EQ(GlobalCallbacks::Get().collectUnusedAssetRoots.GetNumRegistered(), 0u);

    // No second install here: the first one outlives the storage it was made for and attaches to
    // the next storage as it is created.
    InitializeAssetReferenceStorage();
    EXPECT_TRUE(MarkingRegisteredFor(GetAssetReferenceStorage()));
    CleanupAssetReferenceStorage();
    EXPECT_EQ(GlobalCallbacks::Get().collectUnusedAssetRoots.GetNumRegistered(), 0u);
}

TEST_F(AssetReferenceMarkingTest, HeldAssetsSurviveAndReleasedOnesAreCollected)
{
    // The opposite order to the test above: the marking is there first and the storage joins it.
    InstallAssetReferenceMarking();
    InitializeAssetReferenceStorage();
    const int32_t held = MakePlayerObject<Texture2D>()->GetInstanceID();
    const int32_t released = MakePlayerObject<Texture2D>()->GetInstanceID();
    const int32_t never = MakePlayerObject<Texture2D>()->GetInstanceID();
    AssetReferenceStorage& storage = *GetAssetReferenceStorage();
    storage.Retain(held);
    // Two retains need two releases: the count goes 1, 2, 1, 0, and only at 0 is the asset open to
    // collection.
    storage.Retain(released);
    storage.Retain(released);
    storage.Release(released);
    storage.Release(released);
    ASSERT_EQ(storage.GetCount(released), 0);

    UnloadUnusedAssets(false);
    EXPECT_NE(PPtrToObject(held), nullptr);
    EXPECT_EQ(PPtrToObject(released), nullptr);
    EXPECT_EQ(PPtrToObject(never), nullptr);
    // The reference to this asset still counts 1, so the collection would not take it and the test
    // destroys it by hand.
    DestroySingleObject(PPtrToObject(held));
}
