/*
 * Checks the table of global manager slots: the class expected in a slot, the two loading passes
 * that fill the table from serialized files, and what becomes of a slot when its object is
 * destroyed. A test places objects in a fake persistent manager under a path and a local
 * identifier, runs a loader, then compares the slots, the returned text and the recorded requests.
 * The identifier is the slot index plus one, so slot 10 is read from identifier 11. The slots are
 * global state that outlives a test, which is why the fixture resets them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ObjectTestClasses.h"
#include "objects/managers/TagManager.h"
#include "objects/type/TypeManager.h"

namespace
{
// Compared as a whole, line breaks included. The number in it is the slot index, 10, and not the
// local identifier 11 under which the object is filed.
const char* const kMissingBuildSettings =
    "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.";

class ManagerTable : public testing::Test
{
protected:
    ManagerTable() : scope(&fake) {}
    ~ManagerTable() override
    {
        // The destructor body runs before the members are torn down, so the objects are destroyed
        // while the fake and its scope still exist.
        for (Object* o : made)
            DestroySingleObject(o);
        // The next test takes empty slots for granted, for example when it expects nullptr for a
        // slot that it did not load.
        for (int i = 0; i < kManagerCount; ++i)
            SetGameManagerByIndex(i, nullptr);
    }
    // Files the object by instance ID and leaves its destruction to the fixture. A second call
    // with the same path and identifier replaces the entry, while the earlier object stays in made
    // and is still destroyed at the end.
    template<class T>
    T* MakeInFile(const char* path, int64_t localIdentifier)
    {
        T* o = ProduceTestObject<T>();
        made.push_back(o);
        fake.files[{path, localIdentifier}] = o->GetInstanceID();
        return o;
    }
    // Tests refer to these objects by position: made[0] is the PlayerSettings, made[3] the
    // BuildSettings, and the next object made gets index 6. They are created by rising identifier,
    // which differs from the loading order, so the order test cannot pass by following creation
    // order.
    void MakeEarlyManagers()
    {
        MakeInFile<PlayerSettings>("globalgamemanagers", 1);
        MakeInFile<InputManager>("globalgamemanagers", 2);
        MakeInFile<GraphicsSettings>("globalgamemanagers", 7);
        MakeInFile<BuildSettings>("globalgamemanagers", 11);
        MakeInFile<QualitySettings>("globalgamemanagers", 12);
        MakeInFile<RuntimeInitializeOnLoadManager>("globalgamemanagers", 19);
    }

    FakePersistentManager fake;
    // Declared after the fake because it is built from the fake's address; reverse destruction
    // then ends the scope first.
    ScopedPersistentManager scope;
    std::vector<Object*> made;
};

TEST_F(ManagerTable, SlotsKnowTheirExpectedClasses)
{
    const GameManagerTable& table = GetGameManagerTable();
    EXPECT_EQ(table.managerTypes[kTagManagerIndex], TypeOf<TagManager>());
    EXPECT_EQ(table.managerTypes[kPlayerSettingsIndex], TypeOf<PlayerSettings>());
    EXPECT_EQ(table.managerTypes[kScriptManagerIndex], TypeOf<MonoManager>());
    // Not registered in this system: no expected class.
    const int unregistered[] = {kNavMeshProjectSettingsIndex, kClusterInputManagerIndex, kTolvaAnalyticsManagerIndex, kCrashReportManagerIndex,
                                kPerformanceReportingManagerIndex, kOcclusionCullingSettingsIndex, kNavMeshSettingsIndex, kAudioManagerIndex};
    for (int i : unregistered)
        EXPECT_EQ(table.managerTypes[i], nullptr) << GetGameManagerSlotName(i);
    EXPECT_STREQ(GetGameManagerSlotName(5), "MonoManager");
    EXPECT_STREQ(GetGameManagerSlotName(18), "RuntimeInitializeOnLoadManager");
    EXPECT_STREQ(GetGameManagerSlotName(27), "NavMeshSettings");
    EXPECT_EQ(GetGameManagerByIndex(28), nullptr);
    EXPECT_EQ(GetGameManagerByIndex(-1), nullptr);
}

TEST_F(ManagerTable, EarlyManagersLoadInTheirOrder)
{
    MakeEarlyManagers();
    EXPECT_EQ(LoadEarlyGlobalGameManagers("globalgamemanagers"), "");
    std::vector<int64_t> order;
    for (auto& r : fake.requested)
    {
        EXPECT_EQ(r.first, "globalgamemanagers");
        order.push_back(r.second);
    }
    // Slots 0, 1, 10, 6, 11, 18 are local identifiers 1, 2, 11, 7, 12, 19.
    EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 11, 7, 12, 19}));
    EXPECT_EQ(GetGameManagerByIndex(kPlayerSettingsIndex), made[0]);
    EXPECT_EQ(GetGameManagerByIndex(kBuildSettingsIndex), made[3]);
    EXPECT_TRUE(IsGameManagerLoaded(kRuntimeInitializeOnLoadManagerIndex));
    EXPECT_STREQ(GetGameManagerByIndex(kInputManagerIndex)->GetName(), "InputManager");
}

TEST_F(ManagerTable, AMissingEarlyManagerNamesItsClassAndIndex)
{
    MakeEarlyManagers();
    fake.files.erase({"globalgamemanagers", 11});
    // Fills the slot beforehand, so the null found afterwards shows that a failed load overwrites
    // the slot instead of leaving the old pointer.
    SetGameManagerByIndex(kBuildSettingsIndex, static_cast<GameManager*>(made[0]));
    EXPECT_EQ(LoadEarlyGlobalGameManagers("globalgamemanagers"), kMissingBuildSettings);
    EXPECT_EQ(GetGameManagerByIndex(kBuildSettingsIndex), nullptr);
    // The loading stopped there.
    EXPECT_EQ(fake.requested.size(), 3u);
    // Slot 6 has the lower index but is loaded after slot 10, so the failure at slot 10 leaves it
    // empty.
    EXPECT_EQ(GetGameManagerByIndex(kGraphicsSettingsIndex), nullptr);
}

TEST_F(ManagerTable, AnEarlyManagerOfTheWrongClassIsReportedAndKept)
{
    MakeEarlyManagers();
    // Takes over identifier 11 from the real BuildSettings. The result is an error and yet a
    // filled slot, so a non-null slot alone does not prove that the early pass succeeded.
    TimeManager* wrong = MakeInFile<TimeManager>("globalgamemanagers", 11);
    EXPECT_EQ(LoadEarlyGlobalGameManagers("globalgamemanagers"), kMissingBuildSettings);
    EXPECT_EQ(GetGameManagerByIndex(kBuildSettingsIndex), wrong);

    // An object that is not a manager at all is never stored in a slot.
    TestObjectA* notManager = MakeInFile<TestObjectA>("globalgamemanagers", 11);
    // The TimeManager from the first load is still in the slot here; the null below shows that it
    // was replaced.
    EXPECT_EQ(LoadEarlyGlobalGameManagers("globalgamemanagers"), kMissingBuildSettings);
    EXPECT_EQ(GetGameManagerByIndex(kBuildSettingsIndex), nullptr);
    (void)notManager;
}

TEST_F(ManagerTable, RemainingManagersKeepOnlyObjectsOfTheExpectedClass)
{
    MakeEarlyManagers();
    ASSERT_EQ(LoadEarlyGlobalGameManagers("globalgamemanagers"), "");
    // Unlike the early pass, this pass drops an object of the wrong class without reporting an
    // error.
    MakeInFile<TimeManager>("globalgamemanagers", 3); // slot 2 expects a TagManager
    MakeInFile<TimeManager>("globalgamemanagers", 8); // slot 7: right class
    MakeInFile<TimeManager>("globalgamemanagers", 16); // slot 15: no expected class
    PreloadData* preload = MakeInFile<PreloadData>("globalgamemanagers.assets", 1);
    // Forgets the early pass, so that the loop over the requests sees just those of the second
    // pass.
    fake.requested.clear();

    EXPECT_EQ(LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu), "");
    EXPECT_EQ(GetGameManagerByIndex(kTagManagerIndex), nullptr);
    EXPECT_EQ(GetTagManager(), nullptr);
    // Six early managers take made[0] to made[5] and the rejected TimeManager is made[6], so the
    // one for slot 7 is made[7].
    EXPECT_EQ(GetGameManagerByIndex(kTimeManagerIndex), made[7]);
    EXPECT_EQ(GetGameManagerByIndex(kNavMeshProjectSettingsIndex), nullptr);
    EXPECT_EQ(GetGameManagerByIndex(kBuildSettingsIndex), made[3]);
    EXPECT_EQ(fake.preloadLoaded, preload);
    EXPECT_EQ(fake.integratedPath, "globalgamemanagers.assets");
    // Unregistered slot classes are never asked for.
    for (auto& r : fake.requested)
        EXPECT_NE(r.second, 16) << r.first;

    fake.integrateResult = false;
    EXPECT_EQ(LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu),
              "PlayerInitEngineGraphics: Loading game manager assets failed");
    // integrateResult is still false, yet the message changes: the preload data is looked up
    // before the integration result counts.
    fake.files.erase({"globalgamemanagers.assets", 1});
    EXPECT_EQ(LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu),
              "PreloadData is missing. It should always be there.");
}

TEST_F(ManagerTable, TheSlotMaskSelectsSlots)
{
    MakeInFile<TimeManager>("globalgamemanagers", 8);
    MakeInFile<PreloadData>("globalgamemanagers.assets", 1);
    EXPECT_EQ(LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0u), "");
    EXPECT_EQ(GetGameManagerByIndex(kTimeManagerIndex), nullptr);
    // Slot 7 is bit 7, a mask of 128; the same file gave nothing with a mask of 0.
    EXPECT_EQ(LoadRemainingGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 1u << kTimeManagerIndex), "");
    EXPECT_EQ(GetGameManagerByIndex(kTimeManagerIndex), made[0]);
}

TEST_F(ManagerTable, DestroyingAManagerClearsItsSlots)
{
    // Kept out of made, since the test destroys it itself and the fixture would otherwise destroy
    // it a second time.
    TagManager* tags = ProduceTestObject<TagManager>();
    ASSERT_NE(tags, nullptr);
    SetGameManagerByIndex(kTagManagerIndex, tags);
    // A second slot for the same object shows that destruction clears more than the first match.
    SetGameManagerByIndex(kLightmapSettingsIndex, tags);
    EXPECT_EQ(GetTagManager(), tags);
    EXPECT_STREQ(tags->GetName(), "TagManager");
    DestroySingleObject(tags);
    EXPECT_EQ(GetTagManager(), nullptr);
    EXPECT_EQ(GetGameManagerByIndex(kLightmapSettingsIndex), nullptr);
}
}
