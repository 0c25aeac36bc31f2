// The GI data store: what a system's record holds after each chunk, a system removed whole
// when its "rgb" is missing, the sets' removals, the run-time buffers made on first use, and
// probe sets.
#include <gtest/gtest.h>

#include "GIFileTestSupport.h"
#include "lighting/gi/RadiosityDataManager.h"

namespace
{
// GoogleTest builds a new fixture object for every test, so each one starts with an empty store.
// Tests write their chunk files into the fixture's folder first and then load them from there.
class GIDataStore : public gitest::GIFolderTest
{
protected:
    // Makes a hash from its first word alone, for a second system or for one that was never
    // loaded.
    Hash128 Other(uint64_t word) const
    {
        Hash128 hash;
        hash.u64[0] = word;
        return hash;
    }
    // All four system chunks in the order the runtime calls them.
    bool LoadSystem(const Hash128& hash)
    {
        // The results are kept in variables and joined at the end. Chaining the calls with &&
        // would skip the later chunks after a failure and leave the record in another state.
        const PathString giFolder(folder.c_str());
        const bool a = store.AddInputWorkspace(giFolder, hash);
        const bool b = store.AddVisibilityData(giFolder, hash);
        const bool c = store.AddSystemCore(giFolder, hash);
        const bool d = store.AddMaterialData(giFolder, hash);
        return a && b && c && d;
    }

    RadiosityDataManager store;
};

TEST_F(GIDataStore, ASystemLoadsCommitsAndIsRemoved)
{
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, system));
    LogCapture log;
    EXPECT_TRUE(LoadSystem(system.hash));
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    RadiosityData* data = store.FindSystem(system.hash);
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data->inputWorkspace, nullptr);
    EXPECT_NE(data->visibilityData, nullptr);
    EXPECT_NE(data->systemCore, nullptr);
    EXPECT_NE(data->materialData, nullptr);
    EXPECT_NE(data->rgbxTexture, nullptr);
    EXPECT_NE(data->chartMap, nullptr);
    // The result is the address of the field inside the record, not a copy of the pointer, so it
    // is good only as long as the record exists.
    EXPECT_EQ(store.FindInputWorkspace(system.hash), &data->inputWorkspace);
    EXPECT_EQ(store.FindInputWorkspace(Other(5)), nullptr);
    // A loaded system waits in the newly loaded set until CommitNewlyLoaded moves it to the loaded
    // set; it is in one of the two, not both.
    EXPECT_TRUE(store.GetNewlyLoadedSystems().Contains(system.hash));
    EXPECT_FALSE(store.GetLoadedSystems().Contains(system.hash));
    store.CommitNewlyLoaded();
    EXPECT_TRUE(store.GetLoadedSystems().Contains(system.hash));
    EXPECT_TRUE(store.GetNewlyLoadedSystems().Empty());

    // A wanted set of equal content removes nothing; removing an absent hash changes nothing.
    Hash128Set wanted;
    // Adding the hash twice must not matter, since the set drops duplicates and the comparison
    // goes by content.
    wanted.Add(system.hash);
    wanted.Add(system.hash);
    const Hash128 before = store.GetLoadedSystems().GetContentHash();
    store.RemoveSystemsNotIn(wanted);
    EXPECT_NE(store.FindSystem(system.hash), nullptr);
    store.RemoveSystem(Other(99));
    EXPECT_EQ(store.GetLoadedSystems().GetContentHash(), before);
    EXPECT_EQ(store.GetSystemCount(), 1u);

    // An empty wanted set removes every system. The data pointer taken above must not be used
    // after this line.
    store.RemoveSystemsNotIn(Hash128Set());
    EXPECT_EQ(store.FindSystem(system.hash), nullptr);
    EXPECT_TRUE(store.GetLoadedSystems().Empty());
}

TEST_F(GIDataStore, AMissingRgbLeavesNoRecordAndAMissingRscTouchesNothing)
{
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, system));
    std::filesystem::remove(folder + "/" + gidata::ChunkRelativePath(system.hash, "rgb"));
    const PathString giFolder(folder.c_str());
    LogCapture log;
    EXPECT_TRUE(store.AddInputWorkspace(giFolder, system.hash));
    EXPECT_TRUE(store.AddVisibilityData(giFolder, system.hash));
    // The first two chunks had already created a record. The failure here takes down the whole
    // record, workspace and visibility data included, and clears the hash from the newly loaded
    // set.
    EXPECT_FALSE(store.AddSystemCore(giFolder, system.hash));
    EXPECT_EQ(store.FindSystem(system.hash), nullptr);
    EXPECT_TRUE(store.GetNewlyLoadedSystems().Empty());
    EXPECT_TRUE(log.Contains("Failed opening GI file at relative path: '" + gidata::ChunkRelativePath(system.hash, "rgb") + "'"));

    // The "rgb" file is still absent at this point, yet the record survives below. The missing
    // "rsc" therefore ends AddSystemCore before it reaches the step that removes the system.
    std::filesystem::remove(folder + "/" + gidata::ChunkRelativePath(system.hash, "rsc"));
    EXPECT_TRUE(store.AddInputWorkspace(giFolder, system.hash));
    RadiosityData* data = store.FindSystem(system.hash);
    ASSERT_NE(data, nullptr);
    Enlighten::InputWorkspace* workspace = data->inputWorkspace;
    EXPECT_FALSE(store.AddSystemCore(giFolder, system.hash));
    // The same record at the same address, with its workspace untouched, shows that it was not
    // removed and made anew.
    EXPECT_EQ(store.FindSystem(system.hash), data);
    EXPECT_EQ(data->inputWorkspace, workspace);
    EXPECT_EQ(data->systemCore, nullptr);
    EXPECT_EQ(data->rgbxTexture, nullptr);
}

TEST_F(GIDataStore, RuntimeBuffersAreMadeOnFirstUse)
{
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, system));
    ASSERT_TRUE(LoadSystem(system.hash));
    RadiosityData* data = store.FindSystem(system.hash);
    ASSERT_NE(data, nullptr);
    // Peek reports what exists and creates nothing; the matching Get call creates the buffer.
    EXPECT_EQ(data->PeekAlbedoTextureData(), nullptr);
    int32_t width = 0, height = 0;
    ASSERT_TRUE(data->GetOutputSize(width, height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    uint8_t* albedo = data->GetAlbedoTextureData();
    ASSERT_NE(albedo, nullptr);
    // Four bytes per texel make 4 × 2 × 4 = 32 bytes, and a new buffer must start out as zeros.
    for (int i = 0; i < width * height * 4; ++i)
        ASSERT_EQ(albedo[i], 0) << i;
    EXPECT_EQ(data->GetAlbedoTextureData(), albedo);
    EXPECT_EQ(data->PeekAlbedoTextureData(), albedo);
    // No emissive getter has been called yet, so the first request for albedo must have made the
    // emissive buffer as well.
    ASSERT_NE(data->PeekEmissiveTextureData(), nullptr);
    EXPECT_EQ(data->PeekEmissiveTextureData()[width * height * 4 - 1], 0);
    EXPECT_NE(data->GetDynamicMaterialWorkspace(), nullptr);
    ASSERT_NE(data->GetAlbedoBuffer(), nullptr);
    EXPECT_EQ(data->GetAlbedoBuffer()->width, 4);
    EXPECT_NE(data->GetEmissiveBuffer(), nullptr);

    // Without material data no buffer is made.
    std::filesystem::remove(folder + "/" + gidata::ChunkRelativePath(system.hash, "caw"));
    // A second store is needed because the first one already holds this system's material data,
    // and deleting the file does not unload it.
    RadiosityDataManager other;
    const PathString giFolder(folder.c_str());
    EXPECT_TRUE(other.AddInputWorkspace(giFolder, system.hash));
    EXPECT_TRUE(other.AddSystemCore(giFolder, system.hash));
    LogCapture log;
    EXPECT_FALSE(other.AddMaterialData(giFolder, system.hash));
    RadiosityData* bare = other.FindSystem(system.hash);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetAlbedoTextureData(), nullptr);
    EXPECT_EQ(bare->GetEmissiveTextureData(), nullptr);
    EXPECT_EQ(bare->GetDynamicMaterialWorkspace(), nullptr);
    EXPECT_EQ(bare->GetAlbedoBuffer(), nullptr);
    EXPECT_EQ(bare->GetEmissiveBuffer(), nullptr);
}

TEST_F(GIDataStore, ProbeSetsAndUnreferencedSystems)
{
    ASSERT_TRUE(gidata::WriteProbeSetFiles(folder, probeSet));
    const PathString giFolder(folder.c_str());
    EXPECT_TRUE(store.AddProbeSet(giFolder, probeSet.hash));
    ProbeSetData* record = store.FindProbeSet(probeSet.hash);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->probeSetCore->probeCount, 2);
    EXPECT_EQ(record->positions->size(), 2u);
    store.CommitNewlyLoaded();
    EXPECT_TRUE(store.GetLoadedProbeSets().Contains(probeSet.hash));

    // A missing "pos" removes the probe set.
    std::filesystem::remove(folder + "/" + gidata::ChunkRelativePath(probeSet.hash, "pos"));
    LogCapture log;
    // The set was loaded and committed under this hash before. A failed reload drops that earlier
    // record too and takes the hash out of the loaded set.
    EXPECT_FALSE(store.AddProbeSet(giFolder, probeSet.hash));
    EXPECT_EQ(store.FindProbeSet(probeSet.hash), nullptr);
    EXPECT_FALSE(store.GetLoadedProbeSets().Contains(probeSet.hash));

    // Two systems; the predicate keeps the first.
    gidata::System second = system;
    // Chunk paths are built from the hash, so a copy that differs in its hash alone gets its own
    // files beside the first system's.
    second.hash = Other(0x42);
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, system));
    ASSERT_TRUE(gidata::WriteSystemFiles(folder, second));
    ASSERT_TRUE(LoadSystem(system.hash));
    ASSERT_TRUE(LoadSystem(second.hash));
    // A lambda without captures converts to a plain function pointer, so the hash to keep travels
    // through the void pointer. Returning true keeps a system. Neither system has been committed,
    // so the removal covers newly loaded ones too.
    store.RemoveUnreferencedSystems([](const Hash128& hash, void* keep) { return hash == *static_cast<Hash128*>(keep); },
                                    &system.hash);
    EXPECT_NE(store.FindSystem(system.hash), nullptr);
    EXPECT_EQ(store.FindSystem(second.hash), nullptr);
}

TEST(Hash128SetTest, SortedDeduplicatedAndHashedByContent)
{
    // Ordering goes by the first word, then the second: c is (1, 2), b is (1, 9) and a starts with
    // 3, which gives c, b, a. Four adds leave three entries because a comes twice.
    Hash128 a, b, c;
    a.u64[0] = 3;
    b.u64[0] = 1;
    b.u64[1] = 9;
    c.u64[0] = 1;
    c.u64[1] = 2;
    Hash128Set set;
    for (const Hash128& h : {a, b, c, a})
        set.Add(h);
    ASSERT_EQ(set.Size(), 3u);
    EXPECT_EQ(set.Sorted()[0], c);
    EXPECT_EQ(set.Sorted()[2], a);
    // The content hash folds the entries in sorted order, starting from a default Hash128, so the
    // order of the adds has no influence. With no entries to fold, the cleared set gives that
    // default back.
    Hash128 expected;
    for (const Hash128& h : {c, b, a})
        HashValue(h, expected);
    EXPECT_EQ(set.GetContentHash(), expected);
    set.Remove(b);
    EXPECT_FALSE(set.Contains(b));
    EXPECT_TRUE(set.Contains(a));
    EXPECT_NE(set.GetContentHash(), expected);
    set.Clear();
    EXPECT_EQ(set.GetContentHash(), Hash128());
}
} // namespace
