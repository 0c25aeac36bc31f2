/*
 * Applies shader passes to a recording test device and checks what arrives there: bound programs,
 * parameter values, render states, and the replacement chosen when a variant fails. Usually
 * MakeTestPass builds a serialized pass, MakePass turns it into a ShaderPass, and Apply sends it
 * through ApplyPass. Results are read from the recorded calls, the resolved array and the
 * services' lists. Context and resolved belong to the fixture, so a second Apply in a test sees
 * what the first left. A parameterized fixture runs passes through the device client, where
 * FinishRendering has to precede reading the recording. A separate test covers the shader time
 * vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/runtime/ShaderConstruction.h"
#include "shaders/runtime/ShaderTimeValues.h"
#include "shaders/serialized/SerializedShader.h"
#include "support/LogCapture.h"
#include "ShaderRuntimeTestSupport.h"

namespace
{
// Default textures 100 + dimension.
class DefaultTextureServices : public GfxDeviceServices
{
public:
    // Installs itself for its own lifetime and puts the previous services back on destruction, so
    // nested instances must be destroyed in reverse order.
    DefaultTextureServices() { m_Previous = SetGfxDeviceServices(this); }
    ~DefaultTextureServices() override { SetGfxDeviceServices(m_Previous); }
    TextureID GetDefaultTexture(int32_t dimension) override { return TextureID(100 + dimension); }

private:
    GfxDeviceServices* m_Previous = nullptr;
};

// Owns the shader, context and services used while applying. The tests write stages as plain
// numbers: 1 is the vertex stage and 2 the fragment stage, in programs, resolved and GetProgram
// alike.
class ShaderPassApplyTest : public ShaderRuntimeTest
{
protected:
    // Builds the error shader before a test body runs, because passes whose programs fail take
    // their variants from it. The services keep a plain pointer to the member, so it has to stay
    // alive while passes are applied.
    explicit ShaderPassApplyTest(GfxThreadingMode mode = kGfxThreadingModeDirect)
        : ShaderRuntimeTest(kGfxRendererOpenGLES3x, mode), errorShader("Hidden/Error", 900)
    {
        SerializedShader source;
        source.m_Name = "Hidden/Error";
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeTestPass("", "error vs", "error fs"));
        source.m_SubShaders.push_back(subShader);
        BuildTestShader(errorShader, source);
        services.errorShader = &errorShader;
    }

    // A pass made straight from a serialized pass (no support check).
    ShaderPass* MakePass(const SerializedPass& source) { return CreatePass(source, &shader); }

    // Returns the vertex stage's channel mask, or -1 for a pass that is not a normal one. The key
    // selects a cached set of render states, and 0 is the entry built along with the pass. The
    // override argument is null here, so a test that needs an override calls ApplyPass itself.
    int32_t Apply(ShaderPass& pass, const ShaderPropertySheet* material = nullptr, int32_t key = 0)
    {
        return pass.ApplyPass(key, material, context, &shader, 0, nullptr, resolved, nullptr);
    }

    // Gives variant 0 of the stage in the error shader's single pass. Tests compare it by pointer
    // with resolved to prove that a replacement took place.
    const ProgramVariant* ErrorVariant(int32_t stage)
    {
        return errorShader.runtime->GetActiveSubShader().GetPass(0).GetState().GetProgram(stage)->GetVariantAt(0);
    }

    TestShaderServices services;
    TestShaderObject errorShader;
    TestShaderObject shader{"Applied", 901};
    ShaderPassContext context;
    // Indexed by stage, written by ApplyPass and kept between calls of Apply. The variants belong
    // to the pass's programs, so the entries must not be followed once the pass is released.
    ProgramVariant* resolved[kShaderStageCount] = {};
};
}

TEST_F(ShaderPassApplyTest, PassesThatAreNotNormalOnlyCountTheCall)
{
    ShaderPass* usePass = ShaderPass::Create(kShaderPassUse);
    Device().ClearCalls();
    // A non-null marker that is never dereferenced. It makes the null check below meaningful:
    // ApplyPass has to clear the array even when it binds nothing.
    resolved[1] = reinterpret_cast<ProgramVariant*>(&shader);
    EXPECT_EQ(Apply(*usePass), -1);
    EXPECT_EQ(Device().GetCallNames(), std::vector<std::string>{"AddSetPassCallStat"});
    EXPECT_EQ(resolved[1], nullptr);
    usePass->Release();

    TestGrabOperations grabs;
    ShaderPass* grab = ShaderPass::Create(kShaderPassGrab);
    EXPECT_EQ(Apply(*grab), -1);
    // The grab happens during the apply itself and is not counted as a prepared one, although the
    // return value is -1 just as for a use pass.
    EXPECT_EQ(grabs.grabsNow, 1);
    EXPECT_EQ(grabs.preparedGrabs, 0);
    grab->Release();
}

TEST_F(ShaderPassApplyTest, ANormalPassSetsProgramsValuesAndStates)
{
    SerializedPass source = MakeTestPass("Normal", "vs", "fs");
    // The first argument of each Bind becomes a bit of the mask that ApplyPass returns: channels 0
    // and 2 give 1 | 4 = 5. The second argument does not show in the mask.
    source.programs[1].m_SubPrograms[0].m_Channels.Bind(0, 12);
    source.programs[1].m_SubPrograms[0].m_Channels.Bind(2, 14);
    const int32_t refProperty = GetPropertyID("_ApplyStencilRef");
    source.m_State.stencilRef.name = refProperty;
    // A pass operation other than the default is enough to enable stencil, which the stencilEnable
    // check below depends on.
    source.m_State.stencilOp.pass.val = 2;
    ShaderPass* pass = MakePass(source);
    ShaderPropertySheet material;
    // The fraction is dropped, not rounded, so 3.9 has to reach the device as reference 3.
    material.SetFloat(refProperty, 3.9f);
    Device().ClearCalls();
    EXPECT_EQ(Apply(*pass, &material), (1 << 0) | (1 << 2));
    // The programs were made at load: applying makes none.
    const std::vector<std::string> expected = {"AddSetPassCallStat", "SetShadersThreadable", "SetBlendState",
                                               "SetDepthState", "SetRasterState", "SetStencilState"};
    EXPECT_EQ(Device().GetCallNames(), expected);
    EXPECT_EQ(Device().GetStencilRef(), 3);
    EXPECT_TRUE(Device().GetStencilState()->sourceState.stencilEnable);
    ASSERT_NE(resolved[1], nullptr);
    ASSERT_NE(resolved[2], nullptr);
    EXPECT_EQ(Device().GetBoundProgram(kShaderVertex), resolved[1]->GetGpuProgram());
    EXPECT_EQ(Device().GetBoundProgram(kShaderFragment), resolved[2]->GetGpuProgram());
    EXPECT_EQ(Device().GetFrameStats().draw.setPassCalls, 1);

    // Without the context's flag only the reference is set; the states come from the cache.
    context.applyFlag = false;
    // Truncation goes toward zero and negative references are kept: -2.5 becomes -2, neither -3
    // nor 0.
    material.SetFloat(refProperty, -2.5f);
    Device().ClearCalls();
    // No states exist under key 12345, so the lookup falls back to the entry built with the pass.
    // That is why no blend state may be created here.
    Apply(*pass, &material, 12345);
    EXPECT_EQ(Device().CountCalls("SetStencilState"), 0u);
    EXPECT_EQ(Device().CountCalls("SetStencilReference"), 1u);
    EXPECT_EQ(Device().CountCalls("CreateBlendState"), 0u);
    EXPECT_EQ(Device().GetStencilRef(), -2);
    pass->Release();
}

TEST_F(ShaderPassApplyTest, AnOverrideReplacesTheStatesItsFlagsName)
{
    ShaderPass* pass = MakePass(MakeTestPass("Override", "vs", "fs"));
    GfxDepthState depth;
    depth.depthWrite = false;
    RenderStateOverride stateOverride;
    stateOverride.depth = Device().CreateDepthState(depth);
    stateOverride.stencilRef = 9;
    // Reuses the pass's own stencil state, so the reference 9 is the part of the stencil setup
    // that differs from a plain apply. FindStates(0) already has an entry because making the pass
    // built it.
    stateOverride.stencil = pass->GetState().FindStates(0)->stencil;
    // The flags decide what is taken from the override. With 4 | 8 = 12 the depth state and the
    // stencil reference come from it, while blend, which is left unset above, still comes from the
    // pass.
    stateOverride.flags = 4 | 8;
    pass->ApplyPass(0, nullptr, context, &shader, 0, nullptr, nullptr, &stateOverride);
    EXPECT_EQ(Device().GetDepthState(), stateOverride.depth);
    EXPECT_EQ(Device().GetStencilRef(), 9);
    EXPECT_EQ(Device().GetBlendState(), pass->GetState().FindStates(0)->blend);
    pass->Release();
}

TEST_F(ShaderPassApplyTest, AFragmentOnlyGlslPassTakesTheErrorShadersPrograms)
{
    ShaderPass* pass = MakePass(MakeTestPass("FragmentOnly", nullptr, "fs"));
    // The returned mask has to describe the vertex variant that is really bound, so it comes from
    // the error shader and not from the pass. Both stages are replaced together, even though the
    // fragment program itself is usable.
    EXPECT_EQ(Apply(*pass), ErrorVariant(1)->GetChannelMask());
    EXPECT_EQ(resolved[1], ErrorVariant(1));
    EXPECT_EQ(resolved[2], ErrorVariant(2));
    // 901 is the id of the fixture's shader. A pass with no vertex stage is reported as replaced
    // but is not queued for re-validation, unlike one whose variants run out.
    EXPECT_EQ(services.replaced, std::vector<int32_t>{901});
    EXPECT_TRUE(services.revalidated.empty());
    pass->Release();
}

TEST_F(ShaderPassApplyTest, AVariantThatCannotBeMadeIsReplacedByAnotherOne)
{
    SerializedPass source = MakeTestPass("Retry", nullptr, "fs");
    // MakeTestPass got no vertex source, so bit 1 of the mask is set by hand to announce the
    // vertex variants pushed below.
    source.m_ProgramMask |= 1u << 1;
    source.programs[1].m_SubPrograms.push_back(MakeTestSubProgram("okay first"));
    source.programs[1].m_SubPrograms.push_back(MakeTestSubProgram("bad vs", {"APPLY_RETRY"}));
    ShaderPass* pass = MakePass(source);
    ShaderProgram* vertex = pass->GetState().GetProgram(1);
    // Taken before the apply, since the failing variant is removed from the program while the pass
    // is applied.
    ProgramVariant* first = vertex->GetVariantAt(0);
    // The keyword makes the second variant the best match. It fails on its first use and is
    // dropped, and the choice is made again among what is left, which is the variant without
    // keywords.
    context.keywords = MakeKeywordSet({"APPLY_RETRY"});
    Apply(*pass);
    EXPECT_EQ(resolved[1], first);
    EXPECT_EQ(vertex->GetVariantCount(), 1);
    EXPECT_FALSE(pass->GetState().AreProgramsMissing());
    EXPECT_TRUE(services.revalidated.empty());
    EXPECT_TRUE(services.replaced.empty());
    pass->Release();
}

TEST_F(ShaderPassApplyTest, VariantsThatCannotBeMadeEndOnTheErrorShader)
{
    // The first vertex variant is refused at load; the second fails when first chosen.
    SerializedPass source = MakeTestPass("Failing", nullptr, "fs");
    source.m_ProgramMask |= 1u << 1;
    source.programs[1].m_SubPrograms.push_back(MakeTestSubProgram("bad base"));
    source.programs[1].m_SubPrograms.push_back(MakeTestSubProgram("bad vs", {"APPLY_FAIL"}));
    ShaderPass* pass = MakePass(source);
    // Confirms the starting point: one variant is already gone, so the next failure leaves the
    // vertex program with nothing to choose.
    ASSERT_EQ(pass->GetState().GetProgram(1)->GetVariantCount(), 1);
    context.keywords = MakeKeywordSet({"APPLY_FAIL"});
    Apply(*pass);
    EXPECT_EQ(resolved[1], ErrorVariant(1));
    EXPECT_EQ(resolved[2], ErrorVariant(2));
    // Running out of variants queues shader 901 for re-validation and marks the programs as
    // missing, so both error variants are used from here on.
    EXPECT_EQ(services.revalidated, std::vector<int32_t>{901});
    EXPECT_TRUE(pass->GetState().AreProgramsMissing());
    EXPECT_EQ(pass->GetState().GetProgram(1)->GetVariantCount(), 0);

    // The load-time failure ({}) also took the fragment variant; the re-validation the shader
    // was queued for finds the pass unsupported.
    EXPECT_EQ(pass->GetState().GetProgram(2)->GetVariantCount(), 0);
    LogCapture capture;
    EXPECT_FALSE(pass->CheckSupport("Applied"));
    pass->Release();
}

TEST_F(ShaderPassApplyTest, MultisampledTexturesOnPlainSamplersBindTheDefaultTexture)
{
    DefaultTextureServices defaults;
    SerializedPass source = MakeTestPass("Sampling", "vs", "fs");
    // The sampler is declared at index 3 for dimension 2 and as not multisampled. The index comes
    // back as bindPoint, and the dimension selects the default texture: 100 + 2 = 102.
    source.programs[2].m_SubPrograms[0].AddTextureParam(core::string("_ApplyTex"), 3, -1, false, 2);
    ShaderPass* pass = MakePass(source);
    const int32_t name = GetPropertyID("_ApplyTex");
    ShaderPropertySheet material;
    ShaderTextureSlot slot;
    slot.textureID = 55;
    slot.dimension = 2;
    slot.multisampled = 1;
    material.SetTextureSlot(name, slot);
    LogCapture capture;
    Apply(*pass, &material);
    EXPECT_EQ(capture.Count("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to "
                            "avoid undefined behavior. Please use Texture2DMS in the shader."),
              1u);
    const std::vector<GfxDeviceRecording::ShaderBind> binds = Device().GetShaderBinds();
    ASSERT_FALSE(binds.empty());
    const std::vector<uint8_t>& values = binds.back().values[kShaderFragment];
    // In the recorded fragment values the texture count sits at byte 4 and the first binding at
    // byte 8. They are copied out with memcpy because a byte buffer guarantees neither their type
    // nor their alignment.
    ASSERT_GE(values.size(), 24u);
    uint32_t count = 0;
    std::memcpy(&count, values.data() + 4, 4);
    ASSERT_EQ(count, 1u);
    GfxTextureBinding binding;
    std::memcpy(&binding, values.data() + 8, sizeof(binding));
    EXPECT_EQ(binding.bindPoint, 3);
    EXPECT_EQ(binding.texture.m_ID, 102u);

    // A plain texture binds itself.
    slot.multisampled = 0;
    material.SetTextureSlot(name, slot);
    capture.Clear();
    Apply(*pass, &material);
    EXPECT_TRUE(capture.Lines().empty());
    // Only the slot's flag changed, so the binding is again at byte 8; the id must now be the
    // material's own 55.
    std::memcpy(&binding, Device().GetShaderBinds().back().values[kShaderFragment].data() + 8, sizeof(binding));
    EXPECT_EQ(binding.texture.m_ID, 55u);
    pass->Release();
}

TEST_F(ShaderPassApplyTest, StateKeysAreSharedByEqualStateValues)
{
    const int32_t cullProperty = GetPropertyID("_ApplyCull");
    SerializedShader source;
    source.m_Name = "Keyed";
    SerializedProperty cull;
    cull.m_Name = "_ApplyCull";
    cull.m_Type = 2;
    cull.m_DefValue[0] = 2;
    source.m_PropInfo.m_Props.push_back(cull);
    SerializedSubShader subShader;
    subShader.m_Passes.push_back(MakeTestPass("P", "vs", "fs"));
    subShader.m_Passes[0].m_State.culling.name = cullProperty;
    source.m_SubShaders.push_back(subShader);
    BuildTestShader(shader, source);
    RuntimeShader& runtime = *shader.runtime;
    ASSERT_EQ(runtime.GetStateProperties().size(), 1u);

    ShaderPropertySheet* front = runtime.CreatePropertySheet(kMemShader);
    ShaderPropertySheet* alsoFront = runtime.CreatePropertySheet(kMemShader);
    front->SetFloat(cullProperty, 1);
    alsoFront->SetFloat(cullProperty, 1);
    // The key follows from the values of the state properties, not from the sheet's identity, so
    // two sheets with cull 1 share one entry.
    const int32_t key = runtime.ComputeStateKey(front, &context.properties);
    EXPECT_EQ(runtime.ComputeStateKey(alsoFront, &context.properties), key);
    // Nothing sets the cull value on this sheet, so it must not get the key that stands for cull
    // 1.
    ShaderPropertySheet* defaults = runtime.CreatePropertySheet(kMemShader);
    EXPECT_NE(runtime.ComputeStateKey(defaults, &context.properties), key);
    defaults->Release();
    // Adds a second entry beside the one built at load. The key has to be the one computed from
    // the same sheets, or later applies would find states that do not match their material.
    runtime.CreateStatesForKey(key, front, &context.properties);
    ShaderPass& pass = runtime.GetActiveSubShader().GetPass(0);
    EXPECT_EQ(pass.GetState().GetStateEntryCount(), 2u);
    Apply(pass, front, key);
    EXPECT_EQ(Device().GetRasterState()->sourceState.cullMode, 1);
    // An unknown key uses the states built at load, from the global sheet (no value: 0).
    Apply(pass, front, 424242);
    EXPECT_EQ(Device().GetRasterState()->sourceState.cullMode, 0);

    // What the programs read of a material feeds its hash.
    SerializedShader hashed = source;
    hashed.m_SubShaders[0].m_Passes[0].programs[2].m_SubPrograms[0].AddVectorParam(core::string("_HashTint"), 0, 0, 0, 4);
    BuildTestShader(shader, hashed);
    // The pass is looked up again through shader.runtime after the rebuild; the runtime and pass
    // references taken earlier are not used past this point.
    ShaderPass& hashedPass = shader.runtime->GetActiveSubShader().GetPass(0);
    ShaderPropertySheet a, b;
    a.SetVector(GetPropertyID("_HashTint"), Vector4f(1, 0, 0, 1));
    b.SetVector(GetPropertyID("_HashTint"), Vector4f(0, 1, 0, 1));
    EXPECT_EQ(hashedPass.ComputeMaterialHash(ShaderKeywordSet(), &a), hashedPass.ComputeMaterialHash(ShaderKeywordSet(), &a));
    EXPECT_NE(hashedPass.ComputeMaterialHash(ShaderKeywordSet(), &a), hashedPass.ComputeMaterialHash(ShaderKeywordSet(), &b));
    front->Release();
    alsoFront->Release();
}

TEST(ShaderTimeValuesTest, TimeAndDeltaVectorsAreWritten)
{
    BuiltinShaderParamValues values;
    // Cleared first, so the last check shows that writing the time values marks them as changed.
    values.stateDirty = false;
    WriteShaderTimeValues(values, 10.0f, 0.001f, 0.5f);
    int32_t time = -1, delta = -1, sine = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", &time));
    ASSERT_TRUE(FindBuiltinVectorParam("tolva_DeltaTime", &delta));
    ASSERT_TRUE(FindBuiltinVectorParam("_SinTime", &sine));
    // With t = 10 the vector is t/20, t, 2t and 3t.
    EXPECT_EQ(values.vectors[time], Vector4f(0.5f, 10, 20, 30));
    // The step is limited before use: 0.001 is raised to 0.005 and 0.5 is lowered to 0.2. The y
    // and w components hold the reciprocals, 1/0.005 = 200 and 1/0.2 = 5, so a tiny step cannot
    // produce a huge value.
    EXPECT_FLOAT_EQ(values.vectors[delta].x, 0.005f);
    EXPECT_FLOAT_EQ(values.vectors[delta].y, 200.0f);
    EXPECT_FLOAT_EQ(values.vectors[delta].z, 0.2f);
    EXPECT_FLOAT_EQ(values.vectors[delta].w, 5.0f);
    EXPECT_FLOAT_EQ(values.vectors[sine].w, std::sin(10.0f));
    int32_t cosine = -1, piTime = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_CosTime", &cosine));
    ASSERT_TRUE(FindBuiltinVectorParam("_PiTime", &piTime));
    EXPECT_FLOAT_EQ(values.vectors[cosine].x, std::cos(10.0f / 8.0f));
    EXPECT_FLOAT_EQ(values.vectors[cosine].w, std::cos(10.0f));
    const float pi = 3.1415927f;
    // Time is wrapped to the range from 0 up to pi: 10 leaves about 0.575 in x, and w wraps 4t, so
    // 40 leaves about 2.301.
    EXPECT_FLOAT_EQ(values.vectors[piTime].x, std::fmod(10.0f, pi));
    EXPECT_FLOAT_EQ(values.vectors[piTime].w, std::fmod(40.0f, pi));
    EXPECT_TRUE(values.stateDirty);
}

namespace
{
// The same passes applied with the device client in front of the device.
class ShaderPassApplyThroughClientTest : public ShaderPassApplyTest, public testing::WithParamInterface<GfxThreadingMode>
{
protected:
    // Googletest sets the parameter before it constructs the fixture, so GetParam is valid here.
    ShaderPassApplyThroughClientTest() : ShaderPassApplyTest(GetParam()) {}
};

// Looks for the vector's 16 bytes at any offset, so a test need not know the layout of the
// recorded values. The match is bit for bit and relies on x being first with the other components
// directly behind it.
bool Holds(const std::vector<uint8_t>& bytes, const Vector4f& value)
{
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(&value.x);
    return std::search(bytes.begin(), bytes.end(), begin, begin + sizeof(value)) != bytes.end();
}
}

TEST_P(ShaderPassApplyThroughClientTest, TheMaterialsAndTheContextsValuesReachTheDevice)
{
    // Without a client in front of the real device, both modes would repeat the direct tests and
    // prove nothing more.
    ASSERT_NE(&GetGfxDevice(), &GetRealGfxDevice());
    SerializedPass source = MakeTestPass("Tinted", "vs", "fs");
    source.programs[1].m_SubPrograms[0].AddVectorParam(core::string("_ClientTint"), 0, 0, kShaderParamFloat, 4);
    // Offset 16 places this vector directly behind the first one, which takes four floats of 4
    // bytes. Its value is set in the context's sheet alone, not in the material.
    source.programs[1].m_SubPrograms[0].AddVectorParam(core::string("_ClientGlobal"), 16, 0, kShaderParamFloat, 4);
    ShaderPass* pass = MakePass(source);
    const Vector4f tint(0.5f, 0.25f, 0.125f, 1.0f);
    const Vector4f fromContext(3.5f, 4.5f, 5.5f, 6.5f);
    ShaderPropertySheet material;
    material.SetVector(GetPropertyID("_ClientTint"), tint);
    context.properties.SetVector(GetPropertyID("_ClientGlobal"), fromContext);
    Apply(*pass, &material);
    // The second apply has no material, so its values must not contain the tint left from the
    // first bind, while the context's value has to appear again.
    Apply(*pass, nullptr);
    // The client may still hold recorded commands. This lets the device execute them before the
    // test reads its binds.
    GetGfxDevice().FinishRendering();
    const std::vector<GfxDeviceRecording::ShaderBind> binds = Device().GetShaderBinds();
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_TRUE(Holds(binds[0].values[kShaderVertex], tint));
    EXPECT_TRUE(Holds(binds[0].values[kShaderVertex], fromContext));
    EXPECT_FALSE(Holds(binds[1].values[kShaderVertex], tint));
    EXPECT_TRUE(Holds(binds[1].values[kShaderVertex], fromContext));
    pass->Release();
}

// Googletest expands suites when it starts, so the TEST_P that follows also runs in both modes.
// The generator's names must be unique and made of characters that are valid in a test name.
INSTANTIATE_TEST_SUITE_P(Modes, ShaderPassApplyThroughClientTest,
                         testing::Values(kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded),
                         [](const testing::TestParamInfo<GfxThreadingMode>& info) {
                             return info.param == kGfxThreadingModeThreaded ? "Threaded" : "NonThreaded";
                         });

TEST_P(ShaderPassApplyThroughClientTest, VariantsAreDestroyedAfterTheBindsRecordedBeforeThem)
{
    ShaderPass* pass = MakePass(MakeTestPass("Released", "vs", "fs"));
    Device().ClearCalls();
    Apply(*pass, nullptr);
    // Releasing the pass releases its stage programs and their variants, whose parameters the
    // bind just recorded still points at.
    pass->Release();
    GetGfxDevice().FinishRendering();
    const std::vector<std::string> calls = Device().GetCallNames();
    const auto bind = std::find(calls.begin(), calls.end(), "SetShadersThreadable");
    ASSERT_NE(bind, calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DestroySubProgram"), 2);
    // Counting again from the bind onward gives the same 2, one variant per stage, so none was
    // destroyed ahead of the bind that reads its parameters.
    EXPECT_EQ(std::count(bind, calls.end(), "DestroySubProgram"), 2);
    const auto firstProgram = std::find(calls.begin(), calls.end(), "DestroyGpuProgram");
    const auto firstVariant = std::find(calls.begin(), calls.end(), "DestroySubProgram");
    ASSERT_NE(firstProgram, calls.end());
    // The GPU program has to go before the variant it was made for.
    EXPECT_LT(firstProgram, firstVariant);
}
