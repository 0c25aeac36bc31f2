/*
 * Builds runtime shaders from serialized descriptions made in memory and checks which subshaders
 * and passes survive, which one becomes active and what is logged on the way. A build reads the
 * global graphics capabilities and the level-of-detail limit, so tests set these before building.
 * Names in use passes, fallbacks and dependencies are resolved through the test services, where a
 * referenced shader has to be registered first. Building goes either through a test shader object,
 * which keeps the result, or directly through BuildRuntimeShader, which exposes the dependency
 * list.
 */
#include <gtest/gtest.h>

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/runtime/ShaderConstruction.h"
#include "shaders/serialized/SerializedShader.h"
#include "support/LogCapture.h"
#include "ShaderRuntimeTestSupport.h"

namespace
{
// Common base for tests that change global state. Helpers describe shaders as data, and a test
// then adjusts single fields before it builds.
class RuntimeShaderTest : public ShaderRuntimeTest
{
protected:
    RuntimeShaderTest() { GetGraphicsCaps().npotRenderTextureSupport = 2; }
    // Some tests lower the global limit. Raising it to the largest integer lets subshaders of any
    // level of detail qualify again for the tests that follow.
    ~RuntimeShaderTest() override { SetGlobalMaximumShaderLOD(INT32_MAX); }

    // A shader of one subshader holding the passes.
    static SerializedShader OneSubShader(const char* name, std::initializer_list<SerializedPass> passes)
    {
        SerializedShader shader;
        shader.m_Name = name;
        SerializedSubShader subShader;
        subShader.m_Passes = passes;
        shader.m_SubShaders.push_back(subShader);
        return shader;
    }
    // A pass of this kind has no programs of its own, only a reference of the form "Shader/PASS"
    // that is resolved during the build.
    static SerializedPass UsePass(const char* useName)
    {
        SerializedPass pass;
        pass.m_Type = kShaderPassUse;
        pass.m_UseName = useName;
        return pass;
    }

    // Shaders pushed into its list can be found by name during a build. One that is not pushed
    // counts as not found, which several tests use.
    TestShaderServices services;
};
}

// The same source is built twice and only the device capability differs, so the change in pass
// count has no other cause.
TEST_F(RuntimeShaderTest, DeferredPassesNeedDeferredShading)
{
    const SerializedShader source =
        OneSubShader("Deferred", {MakeTestPass("Forward", "vs", "fs", "ForwardBase"), MakeTestPass("GBuffer", "vs", "fs", "Deferred")});
    for (bool deferred : {false, true})
    {
        // Set before the build, because unsupported passes are dropped there and not when the
        // shader is used.
        GetGraphicsCaps().hasDeferred = deferred;
        TestShaderObject shader("Deferred", 10);
        BuildTestShader(shader, source);
        ASSERT_NE(shader.runtime, nullptr);
        ASSERT_EQ(shader.runtime->GetSubShaderCount(), 1);
        const SubShader& subShader = shader.runtime->GetSubShader(0);
        // Without deferred shading only the forward pass stays. The subshader itself survives,
        // since one usable pass is enough.
        ASSERT_EQ(subShader.GetPassCount(), deferred ? 2 : 1);
        if (deferred)
        {
            EXPECT_EQ(subShader.GetPass(1).GetPassType(), kPassDeferred);
        }
    }
}

// Covers what a build derives for a pass beyond copying it: a default light mode, corrected shadow
// offsets, the list of referenced properties and the first set of device states.
TEST_F(RuntimeShaderTest, PassesGetTheirTagsStatesAndNames)
{
    // Lighting is on but no light mode is given, so the build has to fill in "Vertex". The next
    // pass has lighting too but names ForwardBase, which must be kept.
    SerializedPass lit = MakeTestPass("Lit", "vs", "fs");
    lit.m_State.lighting = true;
    SerializedPass keeps = MakeTestPass("Keeps", "vs", "fs", "ForwardBase");
    keeps.m_State.lighting = true;
    SerializedPass caster = MakeTestPass("Caster", "vs", "fs", "ShadowCaster");
    // Both offsets are plain constants here, and for a shadow caster the build sets such a pair to
    // 0.
    caster.m_State.offsetUnits.val = 1;
    caster.m_State.offsetFactor.val = 1;
    SerializedPass boundCaster = caster;
    boundCaster.m_Name = "BoundCaster";
    // With the units bound to a property, the pair is no longer constant and is left alone. That
    // is why the factor, copied as 1 from the pass above, is still 1 after the build.
    boundCaster.m_State.offsetUnits.name = GetPropertyID("_CasterUnits");
    boundCaster.m_State.stencilRef.name = GetPropertyID("_StencilRef");
    SerializedPass grab;
    grab.m_Type = kShaderPassGrab;
    grab.m_Name = "Grab";
    grab.m_TextureName = "_BackgroundTexture";
    grab.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID("ForwardBase");
    TestShaderObject shader("Tagged", 11);
    BuildTestShader(shader, OneSubShader("Tagged", {lit, keeps, caster, boundCaster, grab}));
    ASSERT_NE(shader.runtime, nullptr);
    SubShader& subShader = shader.runtime->GetSubShader(0);
    ASSERT_EQ(subShader.GetPassCount(), 5);
    EXPECT_EQ(subShader.GetPass(0).GetTag(kShaderTagLightMode), GetShaderTagID("Vertex"));
    EXPECT_EQ(subShader.GetPass(1).GetTag(kShaderTagLightMode), GetShaderTagID("ForwardBase"));
    const ShaderPassState& casterState = subShader.GetPass(2).GetState();
    EXPECT_EQ(casterState.offsetUnits.value, 0.0f);
    EXPECT_EQ(casterState.offsetFactor.value, 0.0f);
    ShaderPass& bound = subShader.GetPass(3);
    EXPECT_EQ(bound.GetState().offsetUnits.property, GetPropertyID("_CasterUnits"));
    EXPECT_EQ(bound.GetState().offsetFactor.value, 1.0f);
    // Two properties are bound in this pass, but only the stencil reference is listed. The
    // offset's property is kept in the state alone.
    ASSERT_EQ(bound.GetReferencedProperties().size(), 1u);
    EXPECT_EQ(bound.GetReferencedProperties()[0], GetPropertyID("_StencilRef"));
    EXPECT_EQ(bound.GetName(), "BoundCaster");
    EXPECT_EQ(subShader.GetPass(4).GetKind(), kShaderPassGrab);
    // The texture name is stored as a property ID, so it has to be compared with an ID and not
    // with text.
    EXPECT_EQ(subShader.GetPass(4).GetGrabTextureName(), GetPropertyID("_BackgroundTexture"));
    // Every pass got the states of key 0 at load.
    EXPECT_NE(subShader.GetPass(0).GetState().FindStates(0), nullptr);
}

// A use pass shares the pass object of another shader. If the reference cannot be resolved, the
// whole subshader that contains it is dropped.
TEST_F(RuntimeShaderTest, UsePassesShareTheNamedPassesOrDropTheirSubShader)
{
    TestShaderObject base("Base", 20);
    BuildTestShader(base, OneSubShader("Base", {MakeTestPass("SHARED", "vs", "fs"), MakeTestPass("OTHER", "vs", "fs")}));
    // Has to be built and registered before the shader that refers to it, since the lookup happens
    // during that build.
    services.shaders.push_back(&base);
    ASSERT_NE(base.runtime, nullptr);

    // Naming the same pass twice gives two entries in the subshader, but must give only one entry
    // in the dependency list.
    SerializedShader source = OneSubShader("User", {UsePass("Base/SHARED"), UsePass("Base/SHARED")});
    SerializedSubShader missing;
    // The shader exists but the pass does not. The subshader after it fails for another reason:
    // without a slash there is no shader name to look up.
    missing.m_Passes.push_back(UsePass("Base/NOSUCHPASS"));
    source.m_SubShaders.push_back(missing);
    SerializedSubShader noSlash;
    noSlash.m_Passes.push_back(UsePass("SHARED"));
    source.m_SubShaders.push_back(noSlash);
    ShaderDependencyList dependencies(kMemShader);
    TestShaderObject user("User", 21);
    // Called directly to see the dependency list. With false, the build may search the registered
    // shaders and fills the list itself.
    user.runtime = BuildRuntimeShader(source, dependencies, false, &user);
    // Of three subshaders only the first could resolve its references.
    ASSERT_EQ(user.runtime->GetSubShaderCount(), 1);
    SubShader& subShader = user.runtime->GetSubShader(0);
    ASSERT_EQ(subShader.GetPassCount(), 2);
    ShaderPass& shared = base.runtime->GetSubShader(0).GetPass(0);
    EXPECT_EQ(&subShader.GetPass(0), &shared);
    // One reference from the base shader and one for each of the two use passes. The pass
    // therefore stays alive as long as any of them needs it.
    EXPECT_EQ(shared.GetRefCount(), 3);
    ASSERT_EQ(dependencies.size(), 1u);
    // The list holds instance IDs; 20 is the ID given to the base shader above.
    EXPECT_EQ(dependencies[0], 20);

    // With the list in use, only its shaders are searched.
    ShaderDependencyList empty(kMemShader);
    // Base is still registered, but the list is empty and binding, so it is not found. The result
    // is an object with no subshaders, not null, and so has to be deleted.
    RuntimeShader* without = BuildRuntimeShader(OneSubShader("User", {UsePass("Base/SHARED")}), empty, true, &user);
    EXPECT_EQ(without->GetSubShaderCount(), 0);
    // No test shader object has taken this result, so the test frees it, with the same memory
    // label as the list.
    DeleteLabelled(without, kMemShader);

    // A listed shader is also found by the old name that its current name replaced.
    TestShaderObject legacy("Legacy Shaders/Diffuse", 22);
    BuildTestShader(legacy, OneSubShader("Legacy Shaders/Diffuse", {MakeTestPass("FORWARD", "vs", "fs")}));
    ShaderDependencyList listed(kMemShader);
    listed.push_back(22);
    services.shaders.push_back(&legacy);
    // "Diffuse/FORWARD" asks for a shader named "Diffuse", while the listed one is called "Legacy
    // Shaders/Diffuse". The list is complete and must not grow through this match.
    RuntimeShader* renamed = BuildRuntimeShader(OneSubShader("User", {UsePass("Diffuse/FORWARD")}), listed, true, &user);
    EXPECT_EQ(renamed->GetSubShaderCount(), 1);
    EXPECT_EQ(listed.size(), 1u);
    DeleteLabelled(renamed, kMemShader);
}

// Three cases of a fallback name: a shader that exists, one that does not, and the shader itself.
TEST_F(RuntimeShaderTest, FallbacksAppendTheirSubShadersOrArePrinted)
{
    TestShaderObject fallback("Fallback", 30);
    BuildTestShader(fallback, OneSubShader("Fallback", {MakeTestPass("F", "vs", "fs")}));
    services.shaders.push_back(&fallback);

    SerializedShader source = OneSubShader("Main", {MakeTestPass("M", "vs", "fs")});
    source.m_FallbackName = "Fallback";
    TestShaderObject main("Main", 31);
    BuildTestShader(main, source);
    // The shader's own subshader comes first and the fallback's is added after it, so the fallback
    // is considered only after the shader's own choices.
    ASSERT_EQ(main.runtime->GetSubShaderCount(), 2);
    // Equal addresses show that the fallback's pass is shared, not copied.
    EXPECT_EQ(&main.runtime->GetSubShader(1).GetPass(0), &fallback.runtime->GetSubShader(0).GetPass(0));

    LogCapture capture;
    source.m_FallbackName = "Nowhere";
    // Building again into the same object starts afresh: the subshader added by the earlier
    // fallback is gone and one is left.
    BuildTestShader(main, source);
    EXPECT_EQ(main.runtime->GetSubShaderCount(), 1);
    EXPECT_TRUE(capture.Contains("Shader 'Main': fallback shader 'Nowhere' not found\n"));
    capture.Clear();
    // A shader that falls back to itself is treated as having no fallback. The name is cleared and
    // nothing is logged.
    source.m_FallbackName = "Main";
    BuildTestShader(main, source);
    EXPECT_EQ(main.runtime->GetFallbackName(), "");
    EXPECT_TRUE(capture.Lines().empty());
}

// Follows a failure upwards: a pass that cannot run is removed, then the subshader left without
// passes, then the shader left without subshaders.
TEST_F(RuntimeShaderTest, UnsupportedPassesEmptySubShadersAndShadersWithoutSubShadersAreReported)
{
    LogCapture capture;
    SerializedShader source = OneSubShader("Broken", {MakeTestPass("NoFragment", "vs", nullptr, "ForwardBase")});
    TestShaderObject shader("Broken", 40);
    BuildTestShader(shader, source);
    EXPECT_EQ(shader.runtime, nullptr);
    // Compared as a full list, because the order shows the three stages. Each message arrives as
    // two lines in the capture, the prefix and the text.
    const std::vector<std::string> expected = {"WARNING: Shader ",
                                               "Unsupported: 'Broken' - Pass 'NoFragment' has no fragment shader\n",
                                               "WARNING: Shader ", "Unsupported: 'Broken' - All passes removed\n",
                                               "ERROR: Shader ",
                                               "Shader is not supported on this GPU (none of subshaders/fallbacks are "
                                               "suitable)\n"};
    EXPECT_EQ(capture.Lines(), expected);

    capture.Clear();
    // Silences only the final error about the whole shader. The build still ends without a runtime
    // form.
    source.m_DisableNoSubshadersMessage = true;
    BuildTestShader(shader, source);
    EXPECT_EQ(shader.runtime, nullptr);
    EXPECT_EQ(capture.Count("ERROR: Shader "), 0u);

    // A pass of the vertex path without a vertex program drops the whole subshader at once; a
    // shadow caster that cannot run takes the other shadow casters with it.
    capture.Clear();
    // Base can run. Caster has no vertex program, and Caster2 is complete but goes with it, which
    // leaves one pass of three.
    SerializedShader mixed = OneSubShader("Mixed", {MakeTestPass("Base", "vs", "fs", "ForwardBase"),
                                                    MakeTestPass("Caster", nullptr, "fs", "ShadowCaster"),
                                                    MakeTestPass("Caster2", "vs", "fs", "ShadowCaster")});
    SerializedSubShader vertexLit;
    vertexLit.m_Passes.push_back(MakeTestPass("V", nullptr, "fs", "Vertex"));
    mixed.m_SubShaders.push_back(vertexLit);
    BuildTestShader(shader, mixed);
    ASSERT_NE(shader.runtime, nullptr);
    // The second subshader is gone, because its only pass is a vertex path pass without a vertex
    // program.
    ASSERT_EQ(shader.runtime->GetSubShaderCount(), 1);
    ASSERT_EQ(shader.runtime->GetSubShader(0).GetPassCount(), 1);
    EXPECT_EQ(shader.runtime->GetSubShader(0).GetPass(0).GetName(), "Base");
    // With both casters removed there is no shadow caster, which is reported as -1.
    EXPECT_EQ(shader.runtime->GetSubShader(0).GetShadowCasterPass(), -1);
    // The message uses the name from the serialized source, "Mixed", and not that of the object,
    // which is still "Broken".
    EXPECT_TRUE(capture.Contains("Unsupported: 'Mixed' - Pass 'V' has no vertex shader\n"));
}

// A table test: each row sets the three device features and one pair of blend operations and
// states whether the pass may run.
TEST_F(RuntimeShaderTest, BlendOperationsNeedTheDeviceFeaturesTheyUse)
{
    struct Case
    {
        // Colour and alpha operations are separate because the rules differ. In the table 3 and 4
        // need hasBlendMinMax on either side, 5 needs hasBlendLogicOps for colour, and 22 needs
        // hasAdvancedBlend.
        float op, alphaOp;
        bool minMax, logic, advanced;
        bool supported;
    };
    // The last rows show that operation 22 has to be used for colour and alpha together: {22, 22}
    // passes with the feature, while {22, 0} and {0, 22} fail even with it.
    const Case cases[] = {
        {0, 0, false, false, false, true},  {3, 0, false, false, false, false}, {0, 4, false, false, false, false},
        {4, 3, true, false, false, true},   {5, 0, false, false, false, false}, {5, 0, false, true, false, true},
        // Only the colour operation asks for logical operations.
        {0, 5, false, false, false, true},  {22, 22, false, false, true, true}, {22, 22, false, false, false, false},
        {22, 0, false, false, true, false}, {0, 22, false, false, true, false},
    };
    for (const Case& test : cases)
    {
        // The capabilities are global, so each row sets all three and takes nothing over from the
        // row before.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasBlendMinMax = test.minMax;
        caps.hasBlendLogicOps = test.logic;
        caps.hasAdvancedBlend = test.advanced;
        SerializedPass source = MakeTestPass("Blend", "vs", "fs", "ForwardBase");
        source.m_State.rtBlend[0].blendOp.val = test.op;
        source.m_State.rtBlend[0].blendOpAlpha.val = test.alphaOp;
        TestShaderObject shader("Blend", 70);
        ShaderPass* pass = CreatePass(source, &shader);
        ASSERT_NE(pass, nullptr);
        // The operations are added to the message, because a failure in a loop would not say which
        // row it came from.
        EXPECT_EQ(pass->CheckSupport("Blend"), test.supported) << test.op << " " << test.alphaOp;
        // CreatePass hands over a reference, and the test has to give it back.
        pass->Release();
    }
}

// The first subshader within the limit becomes the active one, and the shader's render queue
// follows from it.
TEST_F(RuntimeShaderTest, TheLevelOfDetailLimitChoosesTheActiveSubShader)
{
    SerializedShader source = OneSubShader("Lod", {MakeTestPass("High", "vs", "fs")});
    source.m_SubShaders[0].m_LOD = 300;
    SerializedSubShader low;
    low.m_LOD = 200;
    low.m_Passes.push_back(MakeTestPass("Low", "vs", "fs"));
    // The tag is a named queue plus an offset: Transparent is 3000, so the expected value is 3000
    // + 1 = 3001.
    low.m_Tags.tags[kShaderTagQueue] = GetShaderTagID("Transparent+1");
    source.m_SubShaders.push_back(low);
    // Of 300 and 200 only the second is within 250, so index 1 is expected. The limit is set first
    // because the choice is made during the build.
    SetGlobalMaximumShaderLOD(250);
    TestShaderObject shader("Lod", 50);
    BuildTestShader(shader, source);
    ASSERT_NE(shader.runtime, nullptr);
    EXPECT_EQ(shader.runtime->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(shader.runtime->GetRenderQueue(), 3001);
    // A subshader without a queue tag, and an index past the subshaders, take the shader's.
    struct QueueCase
    {
        int32_t index;
        int32_t queue;
    };
    // Only index 1 has a queue tag. Index 0 has none, and 2 and -1 are out of range, so these
    // three take 3001 from the shader, whose active subshader is index 1.
    for (const QueueCase& test : {QueueCase{1, 3001}, QueueCase{0, 3001}, QueueCase{2, 3001}, QueueCase{-1, 3001}})
        EXPECT_EQ(shader.runtime->GetSubShaderQueue(test.index), test.queue) << test.index;

    // Neither 300 nor 200 is within 100. The choice then falls on index 0 rather than on nothing.
    SetGlobalMaximumShaderLOD(100);
    // Changing the limit does not move the active index of a built shader by itself; PostLoad
    // makes the choice again.
    shader.runtime->PostLoad(&shader);
    EXPECT_EQ(shader.runtime->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(shader.runtime->GetRenderQueue(), 2000);
    // The same call gave 3001 before. Index 0 has no tag and takes the shader's queue, which is
    // now 2000, while index 1 still uses its own tag.
    EXPECT_EQ(shader.runtime->GetSubShaderQueue(0), 2000);
    EXPECT_EQ(shader.runtime->GetSubShaderQueue(1), 3001);
    shader.runtime->SetMaximumLOD(300);
    shader.runtime->PostLoad(&shader);
    EXPECT_EQ(shader.runtime->GetActiveSubShaderIndex(), 0);
}

// The flags come from the active subshader only, so the test puts a different subshader in front
// of it.
TEST_F(RuntimeShaderTest, TheActiveSubShadersTagsSetTheProjectorAndBatchingFlags)
{
    struct Case
    {
        // Tag values as text; a null pointer means that the tag is not set at all, which is a
        // different case from "False".
        const char* ignoreProjector;
        const char* disableBatching;
        bool ignores;
        // The result is not a plain yes or no: "true" gives 1, "LodFading" gives 2, and "False" or
        // no tag gives 0.
        int32_t batching;
    };
    const Case cases[] = {
        {"true", "true", true, 1}, {"False", "LodFading", false, 2}, {nullptr, "False", false, 0}, {nullptr, nullptr, false, 0}};
    for (const Case& test : cases)
    {
        // The first subshader is above the level-of-detail limit; only it has a render type.
        SerializedShader source = OneSubShader("Tags", {MakeTestPass("High", "vs", "fs")});
        source.m_SubShaders[0].m_LOD = 300;
        source.m_SubShaders[0].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("Opaque");
        SerializedSubShader active;
        active.m_Passes.push_back(MakeTestPass("Low", "vs", "fs"));
        if (test.ignoreProjector != nullptr)
            active.m_Tags.tags[kShaderTagIgnoreProjector] = GetShaderTagID(test.ignoreProjector);
        if (test.disableBatching != nullptr)
            active.m_Tags.tags[kShaderTagDisableBatching] = GetShaderTagID(test.disableBatching);
        source.m_SubShaders.push_back(active);
        SetGlobalMaximumShaderLOD(250);
        TestShaderObject shader("Tags", 55);
        BuildTestShader(shader, source);
        ASSERT_NE(shader.runtime, nullptr);
        // The checks below mean something only if the second subshader is active, so the test
        // stops here otherwise.
        ASSERT_EQ(shader.runtime->GetActiveSubShaderIndex(), 1);
        EXPECT_EQ(shader.runtime->GetIgnoreProjector(), test.ignores);
        EXPECT_EQ(shader.runtime->GetDisableBatching(), test.batching);
        // With true only the active subshader is asked, and it has no render type. With false the
        // other subshaders are searched as well, and the first one answers.
        EXPECT_EQ(shader.runtime->GetTag(kShaderTagRenderType, true), kShaderTagNone);
        EXPECT_EQ(shader.runtime->GetTag(kShaderTagRenderType, false), GetShaderTagID("Opaque"));
    }
}

// A render path is matched with the subshader that suits it, but a later path gives up its match
// if an earlier path settled on a subshader further up.
TEST_F(RuntimeShaderTest, RenderPathsKeepTheirOwnSubShaderOnlyWhenNoEarlierPathChoseAnEarlierOne)
{
    // Without deferred support the deferred passes would be removed during the build, and there
    // would be nothing to choose between.
    GetGraphicsCaps().hasDeferred = true;
    // A: forward and deferred, B: deferred only.
    SerializedShader both = OneSubShader("Paths", {MakeTestPass("F", "vs", "fs", "ForwardBase"),
                                                   MakeTestPass("D", "vs", "fs", "Deferred")});
    SerializedSubShader deferredOnly;
    deferredOnly.m_Passes.push_back(MakeTestPass("D", "vs", "fs", "Deferred"));
    both.m_SubShaders.push_back(deferredOnly);
    TestShaderObject shader("Paths", 60);
    BuildTestShader(shader, both);
    // The first subshader serves both paths, so 0 is expected twice and the second is not needed.
    EXPECT_EQ(shader.runtime->GetSubShaderForRenderPath(2), 0);
    EXPECT_EQ(shader.runtime->GetSubShaderForRenderPath(4), 0);

    // A: forward only, B: deferred only.
    SerializedShader split = OneSubShader("Paths", {MakeTestPass("F", "vs", "fs", "ForwardBase")});
    split.m_SubShaders.push_back(deferredOnly);
    BuildTestShader(shader, split);
    EXPECT_EQ(shader.runtime->GetSubShaderForRenderPath(2), 0);
    // The only deferred pass is in subshader 1, but the forward path has already chosen 0. Mixing
    // the two is not allowed, so the deferred path gets -1.
    EXPECT_EQ(shader.runtime->GetSubShaderForRenderPath(4), -1);
}

// Two ways to lose a subshader: the first is removed during the build, the second stays in the
// list but is passed over when the active one is chosen.
TEST_F(RuntimeShaderTest, AGrabLeftAloneOrAForeignRenderPipelineMakesASubShaderUnusable)
{
    // The forward pass cannot run; the grab pass that stays alone is no subshader.
    SerializedPass grab;
    grab.m_Type = kShaderPassGrab;
    grab.m_Name = "Grab";
    SerializedShader source = OneSubShader("Pipes", {MakeTestPass("NoFragment", "vs", nullptr, "ForwardBase"), grab});
    // Written for a render pipeline; none is current, so it is never chosen.
    SerializedSubShader piped;
    piped.m_Tags.tags[kShaderTagRenderPipeline] = GetShaderTagID("CustomPipeline");
    piped.m_Passes.push_back(MakeTestPass("Piped", "vs", "fs"));
    source.m_SubShaders.push_back(piped);
    SerializedSubShader plain;
    plain.m_Passes.push_back(MakeTestPass("Plain", "vs", "fs"));
    source.m_SubShaders.push_back(plain);

    LogCapture capture;
    TestShaderObject shader("Pipes", 65);
    BuildTestShader(shader, source);
    ASSERT_NE(shader.runtime, nullptr);
    // Three went in and the first was removed, so the remaining ones move up: "Piped" is now index
    // 0 and "Plain" index 1.
    ASSERT_EQ(shader.runtime->GetSubShaderCount(), 2);
    EXPECT_EQ(shader.runtime->GetSubShader(0).GetPass(0).GetName(), "Piped");
    EXPECT_TRUE(capture.Contains("Unsupported: 'Pipes' - All passes removed\n"));
    // "Piped" comes first and could run, yet it is skipped because it asks for a render pipeline
    // that is not current.
    EXPECT_EQ(shader.runtime->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(shader.runtime->GetSubShader(1).GetPass(0).GetName(), "Plain");
}

// Each declared property becomes an entry in the default sheet. The declared type decides the kind
// of the entry and whether it is marked for gamma conversion.
TEST_F(RuntimeShaderTest, DefaultPropertiesFollowTheDeclarations)
{
    SerializedShader source = OneSubShader("Props", {MakeTestPass("P", "vs", "fs")});
    SerializedProperty color;
    color.m_Name = "_PropColor";
    color.m_Type = 0;
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = 0.5f;
    color.m_DefValue[3] = 1;
    SerializedProperty range;
    range.m_Name = "_PropRange";
    range.m_Type = 3;
    range.m_DefValue[0] = 0.25f;
    SerializedProperty texture;
    texture.m_Name = "_PropTex";
    texture.m_Type = 4;
    texture.m_DefTexture.m_TexDim = 2;
    texture.m_DefTexture.m_DefaultName = "white";
    // A vector with the colour's default is stored as given unless it is flagged as a colour.
    SerializedProperty plainVector = color;
    plainVector.m_Name = "_PropVector";
    plainVector.m_Type = 1;
    SerializedProperty flaggedVector = plainVector;
    flaggedVector.m_Name = "_PropFlaggedVector";
    // The flag is the only difference from the plain vector, apart from the name, so it alone
    // accounts for the gamma mark checked below.
    flaggedVector.m_Flags = 0x20;
    // The texture is declared twice on purpose, to see what happens with a repeated name.
    source.m_PropInfo.m_Props = {color, range, texture, texture, plainVector, flaggedVector};
    TestShaderObject shader("Props", 70);
    BuildTestShader(shader, source);
    ShaderPropertySheet& sheet = shader.runtime->GetDefaultProperties();
    // Colours have no kind of their own in the sheet; they are stored as vectors and told apart by
    // the gamma mark.
    const int32_t colorIndex = sheet.FindProperty(GetPropertyID("_PropColor"), kShaderPropVector);
    // Indices are negative when nothing is found. The assertion stops the test before such an
    // index is used to read the sheet.
    ASSERT_GE(colorIndex, 0);
    EXPECT_TRUE(sheet.IsGammaFlagged(colorIndex));
    // A range is stored as a float, with its first default value as the value.
    EXPECT_EQ(sheet.GetFloat(sheet.FindProperty(GetPropertyID("_PropRange"), kShaderPropFloat)), 0.25f);
    const int32_t plainIndex = sheet.FindVector(GetPropertyID("_PropVector"));
    ASSERT_GE(plainIndex, 0);
    EXPECT_FALSE(sheet.IsGammaFlagged(plainIndex));
    EXPECT_EQ(sheet.GetVector(plainIndex).x, 0.5f);
    const int32_t flaggedIndex = sheet.FindVector(GetPropertyID("_PropFlaggedVector"));
    ASSERT_GE(flaggedIndex, 0);
    EXPECT_TRUE(sheet.IsGammaFlagged(flaggedIndex));
    // Repeated declarations are not merged, so the one name accounts for two texture entries.
    EXPECT_EQ(sheet.GetKindCount(kShaderPropTexture), 2);
    const ShaderTextureSlot* slot = sheet.FindTextureSlot(GetPropertyID("_PropTex"));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->declaredDimension, 2);
    // Only the name of the default texture is recorded, as a property ID.
    EXPECT_EQ(slot->defaultTextureName, GetPropertyID("white"));
}

// Problems with a fallback or a dependency are logged, but the shader is still built from its own
// passes.
TEST_F(RuntimeShaderTest, FallbacksWithoutARuntimeFormAndMissingDependenciesArePrinted)
{
    // Registered below but never built, so it can be found by name and has no runtime form to take
    // subshaders from.
    TestShaderObject unparsed("Unparsed", 40);
    TestShaderObject dependency("Dependency", 41);
    BuildTestShader(dependency, OneSubShader("Dependency", {MakeTestPass("D", "vs", "fs")}));
    services.shaders.push_back(&unparsed);
    services.shaders.push_back(&dependency);

    SerializedShader source = OneSubShader("Main", {MakeTestPass("M", "vs", "fs")});
    source.m_FallbackName = "Unparsed";
    SerializedShaderDependency found;
    found.from = "BaseMapShader";
    found.to = "Dependency";
    SerializedShaderDependency missing;
    missing.from = "DetailShader";
    missing.to = "Nowhere";
    source.m_Dependencies = {found, missing};

    TestShaderObject main("Main", 42);
    LogCapture capture;
    ShaderDependencyList dependencies(kMemShader);
    // An entry that has nothing to do with this shader. It must be gone afterwards, which shows
    // that the list was emptied and not added to.
    dependencies.push_back(99);
    RuntimeShader* runtime = BuildRuntimeShader(source, dependencies, false, &main);
    ASSERT_NE(runtime, nullptr);
    // A fallback without a runtime form adds nothing; the found dependency joins the list,
    // which the clear flag emptied first.
    EXPECT_EQ(runtime->GetSubShaderCount(), 1);
    EXPECT_EQ(capture.Count("Shader 'Main': failed to set fallback shader 'Unparsed'\n"), 1u);
    EXPECT_EQ(capture.Count("Shader 'Main': dependency 'DetailShader' shader 'Nowhere' not found\n"), 1u);
    EXPECT_FALSE(capture.Contains("dependency 'BaseMapShader'"));
    // The failed fallback is listed too, since it was found by name. Its ID 40 comes before the
    // dependency's 41.
    EXPECT_EQ(std::vector<int32_t>(dependencies.begin(), dependencies.end()), (std::vector<int32_t>{40, 41}));
    // The shader keeps both declared dependencies in their order, including the one whose target
    // was not found.
    ASSERT_EQ(runtime->GetDependencies().size(), 2u);
    EXPECT_EQ(runtime->GetDependencies()[1].first, "DetailShader");
    DeleteLabelled(runtime, kMemShader);

    // With the list complete only its shaders are searched and it stays as it is.
    capture.Clear();
    ShaderDependencyList complete(kMemShader);
    complete.push_back(41);
    // Fallback and dependency now both name the shader with ID 41, the only one in the list, so
    // both can be resolved.
    source.m_FallbackName = "Dependency";
    source.m_Dependencies = {found};
    runtime = BuildRuntimeShader(source, complete, true, &main);
    ASSERT_NE(runtime, nullptr);
    // The shader's own subshader plus the one from the fallback. The list below still has its
    // single entry, although the shader was used twice.
    EXPECT_EQ(runtime->GetSubShaderCount(), 2);
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(std::vector<int32_t>(complete.begin(), complete.end()), (std::vector<int32_t>{41}));
    DeleteLabelled(runtime, kMemShader);
}
