/*
 * Checks how property names become integer IDs and back. Built-in names get an ID made of a type
 * tag in the top bits and a table index; other names get consecutive IDs from a registry, starting
 * at 0 for the empty name, and -1 stands for no ID. The registry is shared by the whole process
 * and keeps its names from one test to the next, so tests that need a known numbering stop and
 * restart it. Objects initialized while it is stopped wait in a queue and receive their IDs at the
 * restart.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/init/ModuleUnitStatics.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "objects/properties/GenericPropertyBinding.h"
#include "support/LogCapture.h"

namespace
{
// Needs a running registry: while it is stopped, Init() would queue this local object to be filled
// in later, when it no longer exists.
int32_t IdOf(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property.index;
}

// Stops the registry for a test and starts it again afterwards.
class StoppedRegistry
{
public:
    // Stopping forgets the registered names, so a restart numbers them anew and IDs taken earlier
    // no longer hold. The restart comes at the end of the enclosing scope, which is why tests that
    // look at its results put the object in an inner block.
    StoppedRegistry() { CleanupPropertyNameRegistry(); }
    ~StoppedRegistry() { InitializePropertyNameRegistry(); }
};
}

TEST(FastPropertyNameTest, BuiltinNamesGetTaggedIDsAndNamesComeBackFromTheTables)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        const char* nameBack;
    };
    // The tag is 0x40000000 for vectors, 0x80000000 for matrices and 0xC0000000 for textures; the
    // rest is the index, so _Time is vector 74. Several names may share an ID, and the name read
    // back is then the table's own: tolva_LightColor comes back as tolva_LightColor0.
    const Case cases[] = {
        {"_Time", 0x40000000u | 74, "_Time"},
        {"glstate_light0_diffuse", 0x40000000u | 0, "tolva_LightColor0"},
        {"glstate_light1_position", 0x40000000u | 9, "tolva_LightPosition1"},
        {"tolva_LightColor", 0x40000000u | 0, "tolva_LightColor0"},
        {"tolva_WorldToShadow", 0x80000000u | 6, "tolva_WorldToShadow0"},
        {"_World2Shadow", 0x80000000u | 6, "tolva_WorldToShadow0"},
        {"white", 0xC0000000u, "white"},
        {"tolva_ProbeVolumeSH", 0xC0000000u | 22, "tolva_ProbeVolumeSH"},
        // The lightmap scale-offsets the lighting code writes by built-in index.
        {"tolva_LightmapST", 0x40000000u | 65, "tolva_LightmapST"},
        {"tolva_DynamicLightmapST", 0x40000000u | 66, "tolva_DynamicLightmapST"},
    };
    for (const Case& c : cases)
    {
        // Compared as unsigned because an ID with the top bit set is negative as an int32_t.
        EXPECT_EQ(uint32_t(IdOf(c.name)), c.id) << c.name;
        EXPECT_STREQ(FastPropertyName::GetName(int32_t(c.id)), c.nameBack) << c.name;
    }
    // The per-draw matrices are not built-in property names.
    EXPECT_FALSE(IsBuiltinPropertyID(IdOf("tolva_ObjectToWorld")));
}

TEST(FastPropertyNameTest, OrdinaryNamesGetRegistryIDsThatAreStableAndCaseSensitive)
{
    EXPECT_EQ(IdOf("<noninit>"), -1);
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_EQ(IdOf(""), 0);
    const int32_t color = IdOf("_Color");
    EXPECT_FALSE(IsBuiltinPropertyID(color));
    EXPECT_GT(color, 0);
    EXPECT_EQ(IdOf("_Color"), color);
    EXPECT_EQ(GetPropertyID("_Color"), color);
    EXPECT_NE(IdOf("_color"), color);
    EXPECT_STREQ(FastPropertyName::GetName(color), "_Color");
    FastPropertyName property;
    property.Init("_Color");
    EXPECT_STREQ(property.GetName(), "_Color");
    // A tagged index without a table entry, and a registry ID that hasn't been given out, both
    // read back as the uninitialized name.
    EXPECT_STREQ(FastPropertyName::GetName(int32_t(0x40000000u | 200)), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(0x3FFFFFF0), "<noninit>");
}

// The module units' property names get their IDs when the registry starts, the same IDs
// their names have for everyone else.
TEST(FastPropertyNameTest, TheModuleUnitsPropertyIDsAreResolvedWhenTheRegistryStarts)
{
    // Wiping these units' IDs while the registry is stopped makes sure that the values checked
    // afterwards were written by the restart and not left over from an earlier start.
    const ModuleUnit units[] = {kUnitTerrainDetail, kUnitTreeWind, kUnitTerrainSplat, kUnitTerrain, kUnitTreeRendering, kUnitRendering};
    {
        StoppedRegistry stopped;
        for (ModuleUnit unit : units)
        {
            int32_t count = 0;
            ModuleUnitPropertyID* properties = GetModuleUnitProperties(unit, count);
            for (int32_t i = 0; i < count; ++i)
                properties[i].id = -1;
        }
    }
    for (ModuleUnit unit : units)
    {
        int32_t count = 0;
        const ModuleUnitPropertyID* properties = GetModuleUnitProperties(unit, count);
        ASSERT_GT(count, 0) << "unit " << int(unit);
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_NE(properties[i].id, -1) << properties[i].name;
            EXPECT_EQ(properties[i].id, IdOf(properties[i].name)) << properties[i].name;
        }
    }
}

TEST(FastPropertyNameTest, RequestsBeforeStartUpAreQueuedAndReceiveTheirIDsWhenItRuns)
{
    // Static, because the queue remembers the objects themselves and writes their index at the
    // restart; they have to live at least until then.
    static FastPropertyName first;
    static FastPropertyName builtin;
    static FastPropertyName second;
    {
        StoppedRegistry stopped;
        first.Init("_QueuedFirst");
        builtin.Init("_Time");
        second.Init("_QueuedSecond");
        EXPECT_EQ(first.index, -1);
        EXPECT_EQ(builtin.index, -1);
        // A temporary lookup is not queued: it answers -1 and leaves nothing behind.
        EXPECT_EQ(GetPropertyID("_NotQueued"), -1);
        EXPECT_STREQ(FastPropertyName::GetName(1), "<noninit>");
    }
    // The empty name is registered first, then the queue in order.
    EXPECT_EQ(IdOf(""), 0);
    EXPECT_EQ(first.index, 1);
    EXPECT_EQ(uint32_t(builtin.index), 0x40000000u | 74);
    // The built-in name between the two uses up no registry ID, so the second ordinary name gets
    // 2, not 3.
    EXPECT_EQ(second.index, 2);
    // The module units' names follow the queue; a later name comes after them all.
    EXPECT_GT(IdOf("_NotQueued"), second.index);
}

TEST(FastPropertyNameTest, TheEarlyQueueKeepsRequestsPastItsReservedRoom)
{
    constexpr int kQueued = kMaxQueuedPropertyNames + 20;
    static FastPropertyName queued[kQueued];
    static std::vector<std::string> names;
    // All names are pushed before the first c_str() is taken, since a growing vector may move its
    // strings and leave pointers already handed out stale.
    for (int i = 0; i < kQueued; ++i)
        names.push_back("_Queued" + std::to_string(i));
    {
        StoppedRegistry stopped;
        LogCapture capture;
        for (int i = 0; i < kQueued; ++i)
            queued[i].Init(names[size_t(i)].c_str());
        EXPECT_EQ(queued[kQueued - 1].index, -1);
        EXPECT_TRUE(capture.Lines().empty());
    }
    EXPECT_EQ(queued[0].index, 1);
    // The first request past the reserved room. IDs follow the queue's order after the empty
    // name's 0, so element i gets i + 1 on both sides of that limit.
    EXPECT_EQ(queued[kMaxQueuedPropertyNames].index, kMaxQueuedPropertyNames + 1);
    EXPECT_EQ(queued[kQueued - 1].index, kQueued);
    EXPECT_STREQ(queued[kQueued - 1].GetName(), names.back().c_str());
}

TEST(FastPropertyNameTest, NameHashesAreTheLow28BitsOfTheCRCAndFindRegisteredNames)
{
    // The standard check value of CRC-32 for "123456789"; "" hashes to 0.
    EXPECT_EQ(ComputePropertyNameHash(""), 0u);
    // The mask drops the top four bits and turns 0xCBF43926 into 0x0BF43926.
    EXPECT_EQ(ComputePropertyNameHash("123456789"), 0xCBF43926u & 0x0FFFFFFFu);
    const uint32_t hash = ComputePropertyNameHash("_HashedName");
    EXPECT_EQ(hash & 0xF0000000u, 0u);
    // A hash finds nothing until its name is registered, so _HashedName must not have been used by
    // a test that ran before this one.
    EXPECT_EQ(FindPropertyIDByNameHash(hash), -1);
    const int32_t id = IdOf("_HashedName");
    EXPECT_EQ(FindPropertyIDByNameHash(hash), id);
    // Built-in names are found once looked up.
    IdOf("_Time");
    EXPECT_EQ(uint32_t(FindPropertyIDByNameHash(ComputePropertyNameHash("_Time"))), 0x40000000u | 74);
}

TEST(FastPropertyNameTest, ThreadsRegisteringTheSameNamesAgreeOnEveryID)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 200;
    // Sized before the threads start; each thread then writes its own row, so the results need no
    // lock.
    std::vector<std::vector<int32_t>> ids(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kNames; ++i)
                ids[size_t(t)][size_t(i)] = GetPropertyID(("_Shared" + std::to_string(i)).c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(ids[size_t(t)][size_t(i)], ids[0][size_t(i)]);
        // The strings passed in were temporaries, gone after each call, so the name read here
        // comes from the registry's own copy.
        EXPECT_EQ(std::string(FastPropertyName::GetName(ids[0][size_t(i)])), "_Shared" + std::to_string(i));
    }
}

// The registry serves the scripts' shader property lookup while it exists.
TEST(FastPropertyNameTest, TheRegistryServesTheScriptsPropertyIDsWhileItExists)
{
    EXPECT_EQ(ShaderPropertyIDFromScriptString("_SomeScriptProperty"), GetPropertyID("_SomeScriptProperty"));
    EXPECT_NE(ShaderPropertyIDFromScriptString("_SomeScriptProperty"), -1);
    EXPECT_EQ(ShaderPropertyIDFromScriptString(nullptr), -1);
    // Without the registry the lookup answers -1 even for a name that had an ID a moment ago. The
    // object restarts it when the test ends.
    StoppedRegistry stopped;
    EXPECT_EQ(ShaderPropertyIDFromScriptString("_SomeScriptProperty"), -1);
}
