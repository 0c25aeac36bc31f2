/*
 * Checks the tables and shared objects that engine modules set up at start: shader property IDs,
 * tilemap orientation matrices and the shared memory pool. Property IDs are filled in by a
 * resolver function that the test installs and removes again, because it is global state. The pool
 * test needs a full initialise and clean-up cycle, so it reports its findings as one string from a
 * child process.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/init/ModuleUnitStatics.h"
#include "core/init/RuntimeStaticInitialize.h"
#include "core/memory/MemoryPool.h"
#include "support/ChildProcessCheck.h"

namespace
{
std::map<std::string, int32_t> gIDs;
// Stands in for the shader name table: a new name gets the current number of names as its ID, so
// IDs run 0, 1, 2, and a known name gets its earlier ID back.
void LookUp(int32_t& id, const char* name)
{
    auto it = gIDs.find(name);
    if (it == gIDs.end())
        it = gIDs.emplace(name, int32_t(gIDs.size())).first;
    id = it->second;
}

// Where the matrix sends a unit axis.
Vector3f Apply(const Matrix4x4f& m, float x, float y, float z)
{
    // Uses the rotation part alone, with Get taking row and then column, so a unit axis returns
    // the matching column of the matrix.
    return Vector3f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z, m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z,
                    m.Get(2, 0) * x + m.Get(2, 1) * y + m.Get(2, 2) * z);
}
} // namespace

TEST(ModuleUnitStatics, PropertyIDsStayUnsetUntilResolvedThenShareIDsByName)
{
    int32_t count = 0;
    ModuleUnitPropertyID* treeWind = GetModuleUnitProperties(kUnitTreeWind, count);
    ASSERT_EQ(17, count);
    EXPECT_STREQ("_ST_WindVector", treeWind[0].name);
    EXPECT_STREQ("_WindEnabled", treeWind[16].name);
    // Without a resolver the call must leave the IDs at -1, the unset mark, which LookUp never
    // hands out.
    SetFastPropertyNameInit(nullptr);
    ResolveModuleUnitPropertyIDs();
    EXPECT_EQ(-1, treeWind[0].id);

    SetFastPropertyNameInit(&LookUp);
    ResolveModuleUnitPropertyIDs();
    // Removes the hook so that later tests do not call into this file's table.
    SetFastPropertyNameInit(nullptr);
    int32_t terrainCount = 0;
    ModuleUnitPropertyID* terrain = GetModuleUnitProperties(kUnitTerrain, terrainCount);
    ASSERT_EQ(3, terrainCount);
    EXPECT_EQ(gIDs.at("_WindEnabled"), terrain[2].id);
    EXPECT_EQ(terrain[2].id, treeWind[16].id);  // one name, one ID across units
    int32_t splatCount = 0;
    GetModuleUnitProperties(kUnitTerrainSplat, splatCount);
    EXPECT_EQ(26, splatCount);
    // An unknown unit gives null and also sets count to 0, overwriting the 17 from before, so a
    // loop over the result does nothing.
    EXPECT_EQ(nullptr, GetModuleUnitProperties(ModuleUnit(99), count));
    EXPECT_EQ(0, count);
}

TEST(ModuleUnitStatics, TilemapOrientationsSendTheAxesWhereTheTableSays)
{
    // Each row lists the images of the x, y and z axes. Index 1, for example, keeps x, sends y to
    // z and sends z to -y.
    struct Row
    {
        int index;
        Vector3f x, y, z;
    } rows[] = {
        {0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {1, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {2, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {3, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {4, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {5, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Row& r : rows)
    {
        const Matrix4x4f& m = GetTilemapOrientationMatrix(r.index);
        const Vector3f images[3] = {Apply(m, 1, 0, 0), Apply(m, 0, 1, 0), Apply(m, 0, 0, 1)};
        const Vector3f expected[3] = {r.x, r.y, r.z};
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_FLOAT_EQ(expected[a].x, images[a].x) << "orientation " << r.index << " axis " << a;
            EXPECT_FLOAT_EQ(expected[a].y, images[a].y) << "orientation " << r.index << " axis " << a;
            EXPECT_FLOAT_EQ(expected[a].z, images[a].z) << "orientation " << r.index << " axis " << a;
        }
        // The orientations only turn the axes: no x translation, and a bottom right element of 1.
        EXPECT_FLOAT_EQ(0.0f, m.Get(0, 3));
        EXPECT_FLOAT_EQ(1.0f, m.Get(3, 3));
    }
}

TEST(ModuleUnitStatics, SharedPoolCallbacksAreRegisteredOnce)
{
    // Both units asked at static initialisation; asking again registers nothing.
    EXPECT_FALSE(RegisterSharedMemPoolAllocCallbacks());
}

// The shared pool joins the process-wide pool list when the runtime initialisation makes it
// and leaves it before the clean-up frees it. The clean-up tears down the memory manager, so
// the check runs in a child process.
TEST(ModuleUnitStaticsDeathTest, SharedPoolIsListedWhileItLives)
{
    ExpectChildProcessDescription(
        [] {
            std::string out;
            RuntimeStaticInitialize();
            // Fetched between initialisation and clean-up, the span in which the pool exists.
            MemoryPool* pool = GetSharedMemPoolAlloc();
            out += std::string("made=") + (pool != nullptr ? "1" : "0");
            out += std::string(" listed=") + (IsMemoryPoolRegistered(pool) ? "1" : "0");
            // Counted before the clean-up, as the last flag compares the two totals.
            const size_t listedBefore = GetRegisteredMemoryPoolCount();
            RuntimeStaticCleanup();
            out += std::string(" gone=") + (GetSharedMemPoolAlloc() == nullptr ? "1" : "0");
            // The pool is gone by now, so pool serves here only as the address to look for in the
            // list.
            out += std::string(" still-listed=") + (IsMemoryPoolRegistered(pool) ? "1" : "0");
            out += std::string(" count-dropped=") + (GetRegisteredMemoryPoolCount() < listedBefore ? "1" : "0");
            return out;
        },
        "made=1 listed=1 gone=1 still-listed=0 count-dropped=1");
}
