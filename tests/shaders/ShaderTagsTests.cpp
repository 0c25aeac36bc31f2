/*
 * Checks how shader tag texts become IDs and how those IDs steer passes and subshaders.
 * GetShaderTagID interns texts, so a tag map holds an ID both as key and as value. A pass turns
 * its map into a pass type and flags in ReadPassTags, and a subshader derives its path mask,
 * shadow facts and queue in CollectTagInfo, so tags have to be set before the call that reads
 * them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "shaders/runtime/SubShader.h"
#include "shaders/tags/ShaderTags.h"
#include "support/LogCapture.h"

namespace
{
// A null lightMode leaves the tag out altogether, which differs from a tag with an unknown value:
// the first gives kPassAlways, the second kPassNeverExecuted. ReadPassTags comes last because the
// pass type is worked out from the map at that moment.
void AddPass(SubShader& subShader, const char* lightMode)
{
    ShaderPass& pass = subShader.AddPass();
    if (lightMode != nullptr)
        pass.GetTags()[kShaderTagLightMode] = GetShaderTagID(lightMode);
    pass.ReadPassTags();
}
}

TEST(ShaderTagsTest, TextsFoldLetterCaseAndTheWellKnownTagsHaveFixedIDs)
{
    EXPECT_EQ(GetShaderTagID("lightmode"), 1);
    EXPECT_EQ(GetShaderTagID("LIGHTMODE"), kShaderTagLightMode);
    EXPECT_EQ(GetShaderTagName(kShaderTagLightMode), "LIGHTMODE");
    EXPECT_EQ(GetShaderTagID("Queue"), kShaderTagQueue);
    EXPECT_EQ(GetShaderTagID("RenderPipeline"), kShaderTagRenderPipeline);
    // The pass type names that match earlier tags share their IDs.
    EXPECT_EQ(GetShaderPassTypeTagID(kPassVertex), kShaderTagVertex);
    EXPECT_EQ(GetShaderPassTypeTagID(kPassShadowCaster), kShaderTagShadowCaster);
    EXPECT_EQ(GetShaderPassTypeTagID(kPassAlways), 18);
    EXPECT_EQ(GetShaderPassTypeTagID(kPassSRPDefaultUnlit), 27);
    EXPECT_EQ(GetShaderTagName(GetShaderPassTypeTagID(kPassVertex)), "Vertex");

    EXPECT_EQ(GetShaderTagID(""), 0);
    EXPECT_EQ(GetShaderTagName(0), "");
    EXPECT_EQ(GetShaderTagName(1000000), "<unknown tag>");
    // A new text keeps the spelling it was first registered with.
    const ShaderTagID opaque = GetShaderTagID("OpaqueForTests");
    EXPECT_GT(opaque, 27);
    EXPECT_EQ(GetShaderTagID("OPAQUEFORTESTS"), opaque);
    EXPECT_EQ(GetShaderTagName(opaque), "OpaqueForTests");
}

TEST(ShaderTagsTest, ThreadsRegisteringOneTextGetOneID)
{
    std::vector<ShaderTagID> ids(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < ids.size(); ++t)
        threads.emplace_back([&ids, t] {
            // The threads run through the same texts in the same order, each writing only its own
            // element of ids, so the vector needs no lock. The value left at the end is the ID of
            // "RacedTag49".
            for (int i = 0; i < 50; ++i)
                ids[t] = GetShaderTagID(("RacedTag" + std::to_string(i)).c_str());
        });
    for (std::thread& thread : threads)
        thread.join();
    for (ShaderTagID id : ids)
        EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(GetShaderTagName(ids[0]), "RacedTag49");
    // The first thread to register "RacedTag49" has been through the 49 texts before it, so
    // nothing new can come between the last two. Neighbouring IDs therefore show that a thread
    // that loses a race uses up no ID.
    EXPECT_EQ(GetShaderTagID("RacedTag48") + 1, ids[0]);
}

TEST(ShaderTagsTest, RenderQueuesParseByNameWithAnOffset)
{
    struct Case
    {
        const char* text;
        bool parses;
        int32_t queue;
    };
    // The offset is added to the named queue: "AlphaTest+50abc" is 2450 + 50 = 2500, with the
    // letters after the digits ignored, and "Overlay 5" is 4000 + 5 without a sign. Other text
    // right after the name refuses the whole value, and so does a bare number. In the last case
    // the offset itself fits and only the sum with 4000 overflows.
    const Case cases[] = {
        {"Transparent", true, 3000},
        {"Geometry+1", true, 2001},
        {"geometry-100", true, 1900},
        {"AlphaTest+50abc", true, 2500},
        {"Overlay 5", true, 4005},
        {"Background", true, 1000},
        {"GeometryX", false, -7},
        {"2000", false, -7},
        {"", false, -7},
        // Offsets from shader text saturate instead of wrapping.
        {"Geometry+99999999999", true, INT32_MAX},
        {"Geometry-99999999999999999999999", true, INT32_MIN},
        {"Overlay+2147483647", true, INT32_MAX},
    };
    for (const Case& c : cases)
    {
        // A refused text must leave the output as it was, so it starts at -7, which no accepted
        // case yields.
        int32_t queue = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, queue), c.parses) << c.text;
        EXPECT_EQ(queue, c.queue) << c.text;
    }
}

TEST(ShaderTagsTest, LightModeValuesChoosePassTypesAndOptionsSetFlags)
{
    struct Case
    {
        const char* lightMode;
        ShaderPassType type;
    };
    const Case cases[] = {
        {"ForwardBase", kPassForwardBase}, {"forwardbase", kPassForwardBase}, {"Custom", kPassNeverExecuted},
        {nullptr, kPassAlways},            {"ShadowCaster", kPassShadowCaster}, {"Vertex", kPassVertex},
        {"Deferred", kPassDeferred},
    };
    for (const Case& c : cases)
    {
        ShaderPass pass;
        if (c.lightMode != nullptr)
            pass.GetTags()[kShaderTagLightMode] = GetShaderTagID(c.lightMode);
        pass.ReadPassTags();
        EXPECT_EQ(pass.GetPassType(), c.type) << (c.lightMode ? c.lightMode : "(none)");
        EXPECT_EQ(pass.GetPassFlags(), 0u);
    }

    ShaderPass pass;
    pass.GetTags()[kShaderTagRequireOptions] = GetShaderTagID("SoftVegetation");
    pass.ReadPassTags();
    EXPECT_EQ(pass.GetPassFlags(), uint32_t(kPassFlagSoftVegetation));
    // The two tags feed one flag word. The first tag is still in the map, so reading again must
    // give both bits together.
    pass.GetTags()[kShaderTagPassFlags] = GetShaderTagID("OnlyDirectional");
    pass.ReadPassTags();
    EXPECT_EQ(pass.GetPassFlags(), uint32_t(kPassFlagSoftVegetation | kPassFlagOnlyDirectional));
}

TEST(ShaderTagsTest, SubShadersDeriveTheirPathsShadowsAndQueueFromTheirPasses)
{
    SubShader always;
    AddPass(always, nullptr);
    always.CollectTagInfo("Always", 0);
    // A pass without a light mode counts for both paths: 5 is 1 | 4, where a Vertex pass alone
    // gives 1 and a ForwardBase pass gives 4, as checked below.
    EXPECT_EQ(always.GetRenderPathMask(), 5);
    EXPECT_FALSE(always.IsLit());
    EXPECT_EQ(always.GetShadowCasterPass(), -1);
    EXPECT_EQ(always.GetQueue(), -1);
    EXPECT_TRUE(always.CastsShadows());

    SubShader forward;
    AddPass(forward, "ForwardBase");
    AddPass(forward, "ShadowCaster");
    forward.GetTags()[kShaderTagQueue] = GetShaderTagID("Geometry+1");
    forward.CollectTagInfo("Forward", 0);
    EXPECT_EQ(forward.GetRenderPathMask(), 4);
    EXPECT_TRUE(forward.IsLit());
    EXPECT_EQ(forward.GetShadowCasterPass(), 1);
    EXPECT_EQ(forward.GetQueue(), 2001);
    EXPECT_FALSE(forward.HasForwardAdd());

    SubShader add;
    AddPass(add, "ForwardBase");
    add.GetPass(0).GetTags()[kShaderTagPassFlags] = GetShaderTagID("OnlyDirectional");
    // AddPass has already read the tags, so the flags tag put in afterwards counts only after
    // another read.
    add.GetPass(0).ReadPassTags();
    AddPass(add, "ForwardAdd");
    add.GetPass(1).SetHasShadowVariants(3, true);
    add.GetTags()[kShaderTagForceNoShadowCasting] = GetShaderTagID("True");
    add.CollectTagInfo("Add", 0);
    EXPECT_TRUE(add.HasForwardAdd());
    EXPECT_TRUE(add.HasForwardAddShadows());
    EXPECT_TRUE(add.IsForwardBaseOnlyDirectional());
    EXPECT_FALSE(add.CastsShadows());

    SubShader undefined;
    AddPass(undefined, "Vertex");
    undefined.GetTags()[kShaderTagQueue] = GetShaderTagID("Opaque");
    LogCapture capture;
    undefined.CollectTagInfo("Legacy/Diffuse", 1234);
    // A null name is allowed and is logged as "Unknown"; the undefined queue text leaves the queue
    // at -1, as if no tag were set.
    undefined.CollectTagInfo(nullptr, 0);
    EXPECT_EQ(undefined.GetQueue(), -1);
    EXPECT_EQ(undefined.GetRenderPathMask(), 1);
    EXPECT_TRUE(capture.Contains("Shader Legacy/Diffuse uses undefined Queue: 'Opaque'"));
    EXPECT_TRUE(capture.Contains("Shader Unknown uses undefined Queue: 'Opaque'"));
}

// A forward-add pass gives shadows by a stage program with shadow variants or by its own
// "SHADOWSUPPORT" tag; neither leaves them off.
TEST(ShaderTagsTest, ForwardAddShadowsComeFromShadowVariantsOrTheShadowSupportTag)
{
    struct Case
    {
        const char* name;
        bool shadowSupportTag;
        int32_t stageWithVariants;   // -1 for none
        bool shadows;
    };
    const Case cases[] = {
        {"neither", false, -1, false},
        {"tag", true, -1, true},
        {"first stage", false, 0, true},
        {"last stage", false, 5, true},
    };
    for (const Case& c : cases)
    {
        SubShader subShader;
        AddPass(subShader, "ForwardAdd");
        // This tag is set after AddPass has read the pass tags and they are not read again here,
        // so CollectTagInfo has to find it in the map itself.
        if (c.shadowSupportTag)
            subShader.GetPass(0).GetTags()[kShaderTagShadowSupport] = GetShaderTagID("true");
        if (c.stageWithVariants >= 0)
            subShader.GetPass(0).SetHasShadowVariants(c.stageWithVariants, true);
        subShader.CollectTagInfo(c.name, 0);
        EXPECT_TRUE(subShader.HasForwardAdd()) << c.name;
        EXPECT_EQ(subShader.HasForwardAddShadows(), c.shadows) << c.name;
        EXPECT_EQ(subShader.GetRenderPathMask(), 4) << c.name;
        EXPECT_TRUE(subShader.IsLit()) << c.name;
    }
}
