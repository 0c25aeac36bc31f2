/*
 * Checks the plugin interface table, the graphics interface registered in it, and the lists of
 * render hooks and program claims that extensions fill. Interfaces, device event callbacks and
 * hook lists are process-wide state, so the fixture rebuilds or empties them around each test.
 * Free functions and interface methods act on the same state, and the tests mix both forms to show
 * it. Callbacks record their calls in global vectors, which a test clears before it counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/plugins/GfxExtensionHooks.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "player/plugins/NativePlugins.h"
#include "support/LogCapture.h"

namespace
{
class PluginInterfaceRegistryTest : public testing::Test
{
protected:
    // Destroying first drops whatever registry an earlier test left. The graphics interface can be
    // registered once the new registry exists, and the event list is cleared last so that callback
    // counts start from zero.
    void SetUp() override
    {
        DestroyPluginInterfaceRegistry();
        CreatePluginInterfaceRegistry();
        RegisterGraphicsPluginInterface();
        GlobalCallbacks::Get().gfxDeviceEvent.Clear();
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().gfxDeviceEvent.Clear();
        DestroyPluginInterfaceRegistry();
        DestroyGfxExtensionHooks();
    }
};

std::vector<int32_t> gPluginEvents;
void OnEventA(int32_t event)
{
    gPluginEvents.push_back(event);
}
// Adds 100 so that one vector shows which callback ran: event 2 is recorded as 2 by OnEventA and
// as 102 here.
void OnEventB(int32_t event)
{
    gPluginEvents.push_back(100 + event);
}

std::vector<int32_t> gHookCalls;
// Packs both arguments into one number, so phase 1 with eye 0 gives 10 and phase 0 with eye 1
// gives 1.
void HookA(int32_t phase, int32_t eye)
{
    gHookCalls.push_back(phase * 10 + eye);
}
bool QueryTrue(int32_t value, int32_t)
{
    return value == 8;
}
bool QueryFalse(int32_t, int32_t)
{
    return false;
}
int gQueries = 0;
bool CountingQuery(int32_t, int32_t)
{
    ++gQueries;
    return false;
}
}

TEST_F(PluginInterfaceRegistryTest, InterfacesAreFoundByEitherFormAndTheFirstRegistrationHolds)
{
    ITolvaInterfaces& table = GetInterfaceTable();
    const TolvaInterfaceGUID guid = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
    void* graphics = table.GetInterface(&guid);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(table.GetInterfaceSplit(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull), graphics);
    int other = 0;
    // Neither form of registration replaces an existing entry: the lookup below still returns the
    // first pointer, not &other.
    table.RegisterInterface(&guid, &other);
    table.RegisterInterfaceSplit(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull, &other);
    EXPECT_EQ(LookupInterface(&guid), graphics);

    // Words compare unsigned and high first: a neighbour of the identifier is another interface.
    EXPECT_EQ(LookupInterfaceByWords(0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B10ull), nullptr);
    // An all-ones high word would be negative if compared as signed, so this entry exercises the
    // unsigned order.
    AddInterfaceByWords(0xFFFFFFFFFFFFFFFFull, 1, &other);
    EXPECT_EQ(table.GetInterfaceSplit(0xFFFFFFFFFFFFFFFFull, 1), &other);
    EXPECT_EQ(LookupInterface(nullptr), nullptr);

    ITolvaGraphics* api = static_cast<ITolvaGraphics*>(graphics);
    EXPECT_EQ(api->GetRenderer(), 4);
    SetPluginRenderer(16);
    EXPECT_EQ(api->GetRenderer(), 16);
    // A device that tells the player's dispatch directly is what the interface then reports;
    // a device-goes-away event keeps the renderer.
    NotifyPluginsOfGraphicsDeviceEvent(nullptr, 8, kGfxDeviceEventInitialize);
    EXPECT_EQ(api->GetRenderer(), 8);
    NotifyPluginsOfGraphicsDeviceEvent(nullptr, 11, kGfxDeviceEventShutdown);
    EXPECT_EQ(api->GetRenderer(), 8);
    // Both calls draw on one counter, and the result already includes the ids just reserved: 19 +
    // 5 = 24.
    EXPECT_EQ(api->ReserveEventIDRange(10), 19);
    EXPECT_EQ(AllocateEventIds(5), 24);
}

TEST_F(PluginInterfaceRegistryTest, DeviceEventCallbacksRegisterUpToTheLimitAndUnregisterInOrder)
{
    ITolvaGraphics* api = static_cast<ITolvaGraphics*>(LookupInterface(&kTolvaGraphicsInterfaceGUID));
    gPluginEvents.clear();
    api->RegisterDeviceEventCallback(&OnEventA);
    api->RegisterDeviceEventCallback(&OnEventB);
    api->UnregisterDeviceEventCallback(&OnEventB);
    // The second removal finds no OnEventB left and must leave OnEventA registered.
    api->UnregisterDeviceEventCallback(&OnEventB);
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(0);
    EXPECT_EQ(gPluginEvents, (std::vector<int32_t>{0}));

    LogCapture capture;
    // OnEventA still holds one entry, so these 64 bring the list to 65, its limit, without a log
    // line. Duplicates of one callback count as separate entries. The next registration is refused
    // and logged.
    for (int i = 1; i < 65; ++i)
        AddDeviceEventCallback(&OnEventB);
    EXPECT_TRUE(capture.Lines().empty());
    AddDeviceEventCallback(&OnEventA);
    EXPECT_TRUE(capture.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(GlobalCallbacks::Get().gfxDeviceEvent.GetNumRegistered(), 65u);
    // Removing the first entry moves the others down.
    RemoveDeviceEventCallback(&OnEventA);
    EXPECT_EQ(GlobalCallbacks::Get().gfxDeviceEvent.GetNumRegistered(), 64u);
    gPluginEvents.clear();
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(2);
    EXPECT_EQ(gPluginEvents.size(), 64u);
    // OnEventB now leads the list, so the first value recorded for event 2 is 100 + 2.
    EXPECT_EQ(gPluginEvents.front(), 102);
}

TEST_F(PluginInterfaceRegistryTest, HookListsAnswerNothingUntilAnEmbedderFillsThem)
{
    gHookCalls.clear();
    RunRenderHooks(1, 0);
    EXPECT_TRUE(gHookCalls.empty());
    // With an empty list even the modes that could hold trivially answer false.
    for (int mode = 0; mode < 4; ++mode)
        EXPECT_FALSE(QueryRenderHooks(8, mode));
    EXPECT_FALSE(AnyClaimsProgramType(5));
    EXPECT_FALSE(AnyClaimsSecondMask(3));
    ShaderKeywordSet keywords;
    keywords.Enable(17);
    EXPECT_FALSE(UsesReservedKeywords(keywords));

    RenderHookEntry entry;
    entry.hook = &HookA;
    entry.query = &QueryFalse;
    AddRenderHook(entry);
    RunRenderHooks(1, 0);
    RunRenderHooks(0, 1);
    EXPECT_EQ(gHookCalls, (std::vector<int32_t>{10, 1}));
    // Mode 0 is true while the sole entry has a hook and turns false once an entry with a null
    // hook joins. Mode 1 follows the query results instead: false with QueryFalse alone, true once
    // QueryTrue accepts 8.
    EXPECT_TRUE(QueryRenderHooks(8, 0));
    EXPECT_FALSE(QueryRenderHooks(8, 1));
    entry.hook = nullptr;
    entry.query = &QueryTrue;
    AddRenderHook(entry);
    EXPECT_FALSE(QueryRenderHooks(8, 0));
    EXPECT_TRUE(QueryRenderHooks(8, 1));
    EXPECT_FALSE(QueryRenderHooks(8, 2));
    entry.query = &CountingQuery;
    AddRenderHook(entry);
    gQueries = 0;
    EXPECT_FALSE(QueryRenderHooks(8, 2));
    // QueryFalse sits earlier in the list, yet the counter reaches 1, so mode 2 keeps asking after
    // a false answer. Mode 3 leaves the counter at 1, so it does not call this query.
    EXPECT_EQ(gQueries, 1);
    EXPECT_FALSE(QueryRenderHooks(8, 3));
    EXPECT_EQ(gQueries, 1);

    ProgramClaimEntry claim;
    claim.programTypeMask = 1u << 5;
    claim.secondMask = 1u << 3;
    AddProgramClaim(claim);
    EXPECT_TRUE(AnyClaimsProgramType(5));
    EXPECT_FALSE(AnyClaimsProgramType(6));
    EXPECT_FALSE(AnyClaimsProgramType(40));
    EXPECT_TRUE(AnyClaimsSecondMask(3));

    TolvaShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    // A null keyword is ignored rather than stored.
    configure.AddReservedKeyword(nullptr);
    EXPECT_TRUE(configure.reservedKeywords.IsEmpty());
    ITolvaShaderCompilerExtPluginConfigure& facing = configure;
    facing.AddReservedKeyword("FOG_LINEAR");
    facing.AddMaskA(1);
    facing.AddMaskA(4);
    facing.AddMaskB(2);
    // Successive masks accumulate: 1 and 4 give 5.
    EXPECT_EQ(configure.maskA, 5u);
    EXPECT_EQ(configure.maskB, 2u);
    // Reserving FOG_LINEAR makes the set with keyword 17 match; exchanging 17 for 20 ends the
    // match.
    EXPECT_TRUE(UsesReservedKeywords(keywords));
    keywords.Disable(17);
    keywords.Enable(20);
    EXPECT_FALSE(UsesReservedKeywords(keywords));
}
