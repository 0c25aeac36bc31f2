// Per-object lighting set-up (lightmap binding, texture slots, the shadow-mask selector) and
// the occlusion data lookups.
#include <cstring>
#include <iterator>

#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/occlusion/OcclusionData.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/setup/LightmapSetup.h"

namespace
{
using lightingtest::LightingWorld;
using LightmapSetupTest = LightingWorld;

// Returns a live reference into the device's builtin values, so the tests use it both to seed a
// slot and to read back what the set-up wrote. The name has to be a known builtin texture, because
// the index found for it goes straight into the array.
BuiltinTexEnvValue& Slot(const char* name) { return GetGfxDevice().GetBuiltinParamValues().texEnvs[FindBuiltinTexEnvIndex(name)]; }

bool On(const ShaderPassContext& context, const char* keyword)
{
    return context.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(keyword));
}

TEST_F(LightmapSetupTest, LightmapIndicesChooseKeywordsAndSlots)
{
    // Only the real-time table gets an entry. The baked table stays empty, which the baked index 3
    // further down relies on.
    LightmapSettings& settings = *Make<LightmapSettings>();
    LightmapTextureEntry realtime;
    realtime.textures[0] = 31;
    realtime.textures[1] = 32;
    settings.SetRealtimeLightmapTextures(&realtime, 1);
    const LightmapSetupContext setup = MakeLightmapSetupContext(settings.GetSharedData());
    ShaderPassContext context;
    // All three start enabled, so the first call has to switch them off; starting from an empty
    // set, a call that did nothing would pass as well.
    for (const char* keyword : {"LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_COMBINED"})
        context.keywords.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword));
    // 5 and 6 are plain marker values: the first call must leave them alone and the second must
    // replace them with 0.
    Slot("tolva_Lightmap").values[0] = 5;
    Slot("tolva_LightmapInd").values[0] = 6;
    // A copy, not a reference, so it keeps the state from before the call for the memory compare.
    BuiltinShaderParamValues before = GetGfxDevice().GetBuiltinParamValues();

    // Neither index names a lightmap: all three keywords off, no slot written.
    SetupLightmaps(setup, 0xFFFF, 0xFFFE, context);
    for (const char* keyword : {"LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_COMBINED"})
        EXPECT_FALSE(On(context, keyword)) << keyword;
    // Compares the whole slot array, so a write to an unrelated texture slot fails here too.
    EXPECT_EQ(0, std::memcmp(before.texEnvs, GetGfxDevice().GetBuiltinParamValues().texEnvs, sizeof(before.texEnvs)));

    // A baked index past the (empty) table: lightmapped, with texture 0 in both slots.
    SetupLightmaps(setup, 3, 0xFFFF, context);
    EXPECT_TRUE(On(context, "LIGHTMAP_ON"));
    // The mode is never set in this test, so this also depends on fresh settings being
    // directional.
    EXPECT_TRUE(On(context, "DIRLIGHTMAP_COMBINED"));
    EXPECT_FALSE(On(context, "DYNAMICLIGHTMAP_ON"));
    EXPECT_EQ(Slot("tolva_Lightmap").values[0], 0);
    // values[1] holds the texture's dimension. It reads 2, a 2D texture, even though the texture
    // bound is 0.
    EXPECT_EQ(Slot("tolva_Lightmap").values[1], 2);
    EXPECT_EQ(Slot("tolva_LightmapInd").values[0], 0);

    // A real-time index in range binds its two textures.
    SetupLightmaps(setup, 0xFFFF, 0, context);
    EXPECT_TRUE(On(context, "DYNAMICLIGHTMAP_ON"));
    // The context is reused, so LIGHTMAP_ON was left on by the call before and has to be cleared
    // by this one.
    EXPECT_FALSE(On(context, "LIGHTMAP_ON"));
    EXPECT_EQ(Slot("tolva_DynamicLightmap").values[0], 31);
    EXPECT_EQ(Slot("tolva_DynamicDirectionality").values[0], 32);

    // The two vectors differ in w (1 and 4), so the check on w shows that the second one feeds the
    // dynamic lightmap's property.
    SetLightmapDecodeValues(Vector4f(5, 1, 0, 1), Vector4f(1, 2, 3, 4), context);
    const int32_t offset = context.properties.FindVectorOffset(GetPropertyID("tolva_DynamicLightmap_HDR"));
    // A negative offset means the property was not stored; stopping here keeps the copy below from
    // reading in front of the buffer.
    ASSERT_GE(offset, 0);
    Vector4f value;
    std::memcpy(&value, context.properties.GetValueBuffer().data() + offset, sizeof(value));
    EXPECT_EQ(value.w, 4.0f);
}

// The set-up switches its keywords a word at a time: every index case gives its three
// keywords whatever they were before, and the keywords next to them in the word stay as set.
TEST_F(LightmapSetupTest, LightmapKeywordsFollowEachIndexCaseAndLeaveOtherKeywords)
{
    struct Case
    {
        uint16_t baked, realtime;
        int32_t mode;
        bool lightmapOn, dynamicOn, dirCombined;
    };
    // 0xFFFF and 0xFFFE both mean no lightmap, for either index. The combined keyword needs a
    // lightmap of either kind and the directional mode: {2, 0} gives true in directional mode and
    // false in the other, while {0xFFFF, 0xFFFE} gives false in both.
    const Case cases[] = {
        {0xFFFF, 0xFFFE, kDirectionalLightmapsMode, false, false, false},
        {0xFFFF, 0xFFFE, kNonDirectionalLightmapsMode, false, false, false},
        {0, 0xFFFF, kDirectionalLightmapsMode, true, false, true},
        {0, 0xFFFF, kNonDirectionalLightmapsMode, true, false, false},
        {0xFFFE, 0, kDirectionalLightmapsMode, false, true, true},
        {0xFFFE, 0, kNonDirectionalLightmapsMode, false, true, false},
        {2, 0, kDirectionalLightmapsMode, true, true, true},
        {2, 0, kNonDirectionalLightmapsMode, true, true, false},
    };
    // None of these may be one of the three switched keywords, or the count at the end of each run
    // would be wrong.
    const char* const neighbours[] = {"SHADOWS_SINGLE_CASCADE", "LIGHTPROBE_SH", "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK",
                                      "FOG_LINEAR"};
    LightmapSettings& settings = *Make<LightmapSettings>();
    for (const Case& c : cases)
    {
        // The mode is set before the context is made from the settings, so each case is set up
        // with its own mode.
        settings.SetLightmapsMode(c.mode);
        const LightmapSetupContext setup = MakeLightmapSetupContext(settings.GetSharedData());
        // Starting with the keywords off catches one that is not switched on; starting with them
        // on catches one that is not switched off.
        for (bool before : {false, true})
        {
            ShaderPassContext context;
            for (const char* keyword : {"LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_COMBINED"})
                if (before)
                    context.keywords.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword));
            for (const char* keyword : neighbours)
                context.keywords.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword));
            SetupLightmaps(setup, c.baked, c.realtime, context);
            EXPECT_EQ(On(context, "LIGHTMAP_ON"), c.lightmapOn) << c.baked << " " << c.realtime << " " << c.mode << " " << before;
            EXPECT_EQ(On(context, "DYNAMICLIGHTMAP_ON"), c.dynamicOn) << c.baked << " " << c.realtime << " " << c.mode << " " << before;
            EXPECT_EQ(On(context, "DIRLIGHTMAP_COMBINED"), c.dirCombined) << c.baked << " " << c.realtime << " " << c.mode << " " << before;
            for (const char* keyword : neighbours)
                EXPECT_TRUE(On(context, keyword)) << keyword;
            // The bools add as 0 or 1: {2, 0} in directional mode gives 5 + 3 = 8, and no lightmap
            // gives 5. A stray keyword that no other check names shows up here.
            EXPECT_EQ(context.keywords.Count(), int32_t(std::size(neighbours)) + c.lightmapOn + c.dynamicOn + c.dirCombined);
        }
    }

    // The shadow-mask steps switch only their two keywords.
    const LightmapSetupContext setup = MakeLightmapSetupContext(settings.GetSharedData());
    ShaderPassContext context;
    for (const char* keyword : {"LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "LIGHTPROBE_SH", "SHADOWS_SINGLE_CASCADE"})
        context.keywords.Enable(ShaderKeywordMap::GetOrCreateKeyword(keyword));
    ShadowMaskLight light;
    // A bake type of 1 with mixed lighting mode 2 is what makes this a shadow-mask light.
    light.bakeType = 1;
    light.mixedLightingMode = 2;
    // With false as the second argument the mixing keyword ends off; the selector test passes true
    // for the same kind of light and gets it on.
    SetupShadowMaskForLight(setup, false, light, 0, context);
    EXPECT_TRUE(On(context, "SHADOWS_SHADOWMASK"));
    EXPECT_FALSE(On(context, "LIGHTMAP_SHADOW_MIXING"));
    BindShadowMaskTexture(setup, false, 0, context);
    EXPECT_FALSE(On(context, "SHADOWS_SHADOWMASK"));
    // Back to the five keywords enabled at the start, so neither shadow-mask keyword is left
    // behind.
    EXPECT_EQ(context.keywords.Count(), 5);
    for (const char* keyword : {"LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_COMBINED", "LIGHTPROBE_SH", "SHADOWS_SINGLE_CASCADE"})
        EXPECT_TRUE(On(context, keyword)) << keyword;
}

TEST_F(LightmapSetupTest, TextureInfoStoresAndReportsMismatchedDimensions)
{
    struct Case
    {
        int32_t declared, textureID, dimension;
        bool logs;
    };
    // values[2] is the dimension the slot was declared with: 4 is a cubemap, 2 is 2D and 1 takes
    // anything. A message needs a non-zero texture and a dimension that differs from a declared
    // one other than 1.
    const Case cases[] = {
        {4, 0, 0, false}, // nothing bound never logs
        {4, 9, 2, true},  // a 2D texture in a cubemap slot
        {1, 9, 3, false}, // a slot that takes any dimension
        {2, 9, 2, false},
    };
    for (const Case& c : cases)
    {
        BuiltinTexEnvValue slot;
        slot.values[2] = c.declared;
        // A new capture for each case, so a message from an earlier case cannot satisfy this one.
        LogCapture log;
        TexEnv(slot).SetTextureInfo(c.textureID, c.dimension, 7, 1, "_Cube");
        EXPECT_EQ(log.Contains("Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match"), c.logs)
            << c.declared << " " << c.dimension;
        // The values are stored even when the mismatch is logged: {4, 9, 2} still leaves texture 9
        // and dimension 2 in the slot.
        EXPECT_EQ(slot.values[0], c.textureID);
        EXPECT_EQ(slot.values[1], c.dimension);
        EXPECT_EQ(slot.values[3], 7);
        EXPECT_EQ(slot.values[4], 1);
    }
    BuiltinTexEnvValue slot;
    TexEnv(slot).SetTextureInfo(1, 2, 0, 2, "x");
    // The fourth argument is not stored as given in every case: 1 was kept as 1 above, but 2 ends
    // up as 0.
    EXPECT_EQ(slot.values[4], 0);
}

TEST_F(LightmapSetupTest, ShadowMaskSelectorAndTexture)
{
    LightmapSettings& settings = *Make<LightmapSettings>();
    const LightmapSetupContext setup = MakeLightmapSetupContext(settings.GetSharedData());
    ShaderPassContext context;
    const int32_t selector = FindBuiltinVectorIndex("tolva_OcclusionMaskSelector");
    // Four different components, none of them zero, so any rewrite of the selector shows. It lives
    // in the device's builtin values, not in the pass context.
    SetBuiltinVector(selector, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));

    // A shadow-mask light without a channel leaves the selector as it was.
    ShadowMaskLight light;
    light.bakeType = 1;
    light.mixedLightingMode = 2;
    SetupShadowMaskForLight(setup, true, light, 0, context);
    EXPECT_EQ(GetBuiltinVector(selector).y, 0.5f);
    EXPECT_TRUE(On(context, "SHADOWS_SHADOWMASK"));
    EXPECT_TRUE(On(context, "LIGHTMAP_SHADOW_MIXING"));
    // The out-of-range entry has no shadow mask: the white texture stands in.
    EXPECT_EQ(Slot("tolva_ShadowMask").values[1], 2);

    // Channel 2 of a baked-mode light: selector (0, 0, 1, 0), then the non-mask defaults.
    light = ShadowMaskLight();
    light.occlusionMaskChannel = 2;
    light.lightBakeMode = 1;
    SetupOcclusionMaskSelector(setup, false, light, context);
    // The fresh light has no bake type set, so the selector ends with its one in x, and channel
    // 2's component z is zero.
    EXPECT_EQ(GetBuiltinVector(selector).x, 1.0f);
    EXPECT_EQ(GetBuiltinVector(selector).z, 0.0f);
    EXPECT_FALSE(On(context, "SHADOWS_SHADOWMASK"));
    EXPECT_TRUE(On(context, "LIGHTMAP_SHADOW_MIXING"));

    light.lightBakeMode = 0;
    SetupOcclusionMaskSelector(setup, true, light, context);
    // The mixing keyword ends on for bake mode 1 with false, and off for bake mode 0 with true.
    EXPECT_FALSE(On(context, "LIGHTMAP_SHADOW_MIXING"));
}

TEST(OcclusionData, SceneLookupNeedsAllFourGuidWords)
{
    OcclusionSceneRecord records[2];
    records[0].count = 5;
    const uint32_t guid[4] = {1, 2, 3, 4};
    std::memcpy(records[0].guid, guid, sizeof(guid));
    // Each record misses by one word, the first in its last word and the second in its first, so a
    // compare that skips either end would find a false match.
    records[0].guid[3] = 5;
    records[1].count = 7;
    std::memcpy(records[1].guid, guid, sizeof(guid));
    records[1].guid[0] = 9;
    EXPECT_EQ(OcclusionData::FindScene(records, guid), nullptr);
    records[1].guid[0] = 1;
    // The result points into the caller's array, so it is good only as long as the records are.
    EXPECT_EQ(OcclusionData::FindScene(records, guid), &records[1]);
    EXPECT_EQ(OcclusionData::TotalCount(records), 12u);
    EXPECT_EQ(OcclusionData::TotalCount({}), 0u);

    int32_t index = 3;
    OcclusionObjectNode node;
    // The node keeps the address of the index, and the reset writes -1 through it, so the index
    // must outlive the node's time in the list.
    node.occlusionIndex = &index;
    EXPECT_FALSE(GetOcclusionObjectList().IsLinked());
    node.InsertBefore(GetOcclusionObjectList());
    ResetOcclusionIndices();
    EXPECT_EQ(index, -1);
    // The list is global and the node is a local, so it is taken out before the test ends; the
    // emptiness check above counts on the list being left this way.
    node.Unlink();
    EXPECT_FALSE(GetOcclusionObjectList().IsLinked());
}
} // namespace
