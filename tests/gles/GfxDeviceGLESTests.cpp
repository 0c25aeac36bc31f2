// The OpenGL ES device over the recording GL fakes: start-up, state filtering, plug-in hooks
// and the start without a context.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gles/ConstantBufferGLES.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "player/plugins/NativePlugins.h"
#include "support/LogCapture.h"

namespace
{
// Gives the device a non-null handle to find when it asks which context is current. The tests
// compare the value as a number, as StartsOnTheThreadsContext does with 0x1000, and do not
// dereference it.
void* FakeCurrentContext()
{
    return reinterpret_cast<void*>(uintptr_t(0x1000));
}

// Gives each test a started device of context level 2 over the fake driver, with the start-up
// calls already cleared from the log. A test that expects an empty log therefore sees its own
// calls alone.
class GfxDeviceGLESTest : public FakeGLTest
{
protected:
    void SetUp() override
    {
        FakeGLTest::SetUp();
        // The list is positional: the seventh hook answers the current-context question and the
        // others stay null. A hook added or moved in the struct shifts every such list in these
        // tests.
        GfxShellHooks hooks = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &FakeCurrentContext, nullptr, nullptr, nullptr};
        SetGfxShellHooks(&hooks);
        device = std::make_unique<GfxDeviceGLES>(kMemGfxDevice);
        // A fatal failure here keeps the test body from running, so the tests can use the device
        // without checking it. TearDown still runs.
        ASSERT_TRUE(device->Init(2, ResolveAllFakeGLEntryPoints));
        driver->Clear();
    }
    void TearDown() override
    {
        // The device goes first, while the hooks and the fake driver are still in place, because
        // its shutdown calls into both. Tests that already reset the device leave a null pointer
        // here, which reset() accepts.
        device.reset();
        SetGfxShellHooks(nullptr);
        FakeGLTest::TearDown();
    }
    // Builds a description that sets render target 0 alone and asks the device for its object. The
    // numbers are the device's own blend values, not GL enums; a mask of 15 writes all four
    // channels and 0 writes none. Equal descriptions give back the same pointer, so a test can
    // call this twice to get one object.
    const DeviceBlendState* Blend(uint8_t writeMask, uint8_t src, uint8_t dst, uint8_t op = 0)
    {
        GfxBlendState desc;
        desc.renderTargets[0].writeMask = writeMask;
        desc.renderTargets[0].srcBlend = src;
        desc.renderTargets[0].dstBlend = dst;
        desc.renderTargets[0].blendOp = op;
        return device->CreateBlendState(desc);
    }
    // Cull mode 0 turns culling off and 2 culls back faces. The slope part of the bias keeps its
    // default, which is why the offsets expected below have 0 as their first argument.
    const DeviceRasterState* Raster(int32_t cull, int32_t bias)
    {
        GfxRasterState desc;
        desc.cullMode = cull;
        desc.depthBias = bias;
        return device->CreateRasterState(desc);
    }

    std::unique_ptr<GfxDeviceGLES> device;
};

TEST_F(GfxDeviceGLESTest, StartsOnTheThreadsContext)
{
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(device->GetContextLevel(), 2);
    // The handle is the one the hook returned, so the device has adopted the thread's context, and
    // the map holds that single context.
    EXPECT_EQ(device->GetApi().GetCurrentContext(), GLContextHandleGLES(0x1000));
    EXPECT_EQ(device->GetContextMap().GetContextCount(), 1u);
    EXPECT_EQ(gDeviceStateGLES, &device->GetDeviceStateGLES());
    // The back buffer is the target and the getters see it.
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(device->GetActiveRenderTargetCount(), 1);
    EXPECT_NE(device->GetBackBufferColorSurface()->backBuffer, 0);
}

TEST_F(GfxDeviceGLESTest, StartUpMakesTheTwoStereoGlobalBlocks)
{
    // The device's stereo part starts with it: both blocks of stereo globals exist in the
    // device's constant-buffer list (1088 bytes each).
    const ConstantBufferListGLES& buffers = device->GetConstantBufferList();
    for (const char* name : {"TolvaStereoGlobals", "TolvaStereoGlobals_LeftRight"})
    {
        SCOPED_TRACE(name);
        // Buffers are looked up by a key made of their size and the property id of their name. An
        // index below zero means that no such buffer exists.
        EXPECT_GE(buffers.FindIndex(ConstantBufferListGLES::MakeKey(1088, uint32_t(GetPropertyID(name)))), 0);
    }
}

TEST_F(GfxDeviceGLESTest, SameBlendObjectTwiceMakesNoGLCall)
{
    const DeviceBlendState* alpha = Blend(15, 5, 10);
    EXPECT_EQ(alpha, Blend(15, 5, 10));
    device->SetBlendState(alpha);
    // The first set has to reach GL; without this check the empty log expected after the second
    // set would also pass for a device that sends nothing at all.
    EXPECT_NE(CountGLCalls(*driver, "glBlendFuncSeparate("), 0u) << driver->Log();
    EXPECT_NE(CountGLCalls(*driver, GLCallText("glEnable", {GL_BLEND})), 0u);
    driver->Clear();
    device->SetBlendState(alpha);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(GfxDeviceGLESTest, BlendObjectsWritingNoColourShareOneAppliedState)
{
    const DeviceBlendState* first = Blend(0, 5, 10);
    const DeviceBlendState* second = Blend(0, 1, 1);
    // The factors differ, so the device makes two objects. What they share is the state that is
    // applied: setting either one puts noColorOutputBlendState in place, so the second set finds
    // it already current and sends nothing.
    ASSERT_NE(first, second);
    DeviceStateGLES& state = device->GetDeviceStateGLES();
    device->SetBlendState(first);
    EXPECT_EQ(state.currentBlendState, state.noColorOutputBlendState);
    EXPECT_NE(driver->Log().find(GLCallText("glColorMask", {0, 0, 0, 0})), std::string::npos) << driver->Log();
    driver->Clear();
    device->SetBlendState(second);
    EXPECT_EQ(state.currentBlendState, state.noColorOutputBlendState);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(GfxDeviceGLESTest, EmulatedNoColourWriteBlendsTheDestinationBackUnchanged)
{
    // A device started with the capability writes every channel through a zero-one blend.
    device.reset();
    // The capability has to be set before the new device starts, since the shared no-colour state
    // depends on it. The fixture's device started without it and is therefore replaced.
    GetGraphicsCaps().gles.emulateNoColorWrite = true;
    device = std::make_unique<GfxDeviceGLES>(kMemGfxDevice);
    ASSERT_TRUE(device->Init(2, ResolveAllFakeGLEntryPoints));
    driver->Clear();
    DeviceStateGLES& state = device->GetDeviceStateGLES();
    device->SetBlendState(Blend(0, 5, 10));
    EXPECT_EQ(state.currentBlendState, state.noColorOutputBlendState);
    const std::string log = driver->Log();
    EXPECT_EQ(log.find(GLCallText("glColorMask", {0, 0, 0, 0})), std::string::npos) << log;
    // With source factor zero and destination factor one the result is source * 0 + destination *
    // 1, which is the old pixel. The colour mask can then stay open, as the check before this one
    // expects.
    EXPECT_NE(log.find(GLCallText("glBlendFuncSeparate", {GL_ZERO, GL_ONE, GL_ZERO, GL_ONE})), std::string::npos) << log;
    EXPECT_NE(log.find(GLCallText("glEnable", {GL_BLEND})), std::string::npos) << log;
}

TEST_F(GfxDeviceGLESTest, AStencilReferenceAloneReappliesTheCurrentStencilState)
{
    GfxStencilState desc;
    desc.stencilEnable = true;
    desc.front.func = 3;
    desc.back.func = 3;
    device->SetStencilState(device->CreateStencilState(desc), 4);
    driver->Clear();
    // GL takes the stencil function, reference and mask in one call, so a new reference means
    // sending the current state's function again with 7 in place of 4. Repeating 7 is filtered.
    device->SetStencilReference(7);
    EXPECT_NE(CountGLCalls(*driver, "glStencilFuncSeparate("), 0u) << driver->Log();
    EXPECT_EQ(device->GetDeviceStateGLES().currentStencilRef, 7);
    driver->Clear();
    device->SetStencilReference(7);
    EXPECT_EQ(driver->Log(), "");
}

TEST_F(GfxDeviceGLESTest, GlobalDepthBiasAddsToTheRasterState)
{
    device->SetGlobalDepthBias(1.0f, 0.0f);
    // The two biases are summed: 1 from the device and 2 from the object give an offset of 3
    // units.
    device->SetRasterState(Raster(2, 2));
    const std::string log = driver->Log();
    EXPECT_NE(log.find("glPolygonOffset(0,3)"), std::string::npos) << log;
    EXPECT_NE(log.find(GLCallText("glEnable", {GL_POLYGON_OFFSET_FILL})), std::string::npos) << log;
    // Without a global bias the object's own bias applies.
    device->SetGlobalDepthBias(0.0f, 0.0f);
    driver->Clear();
    // This is the same raster object as before, since equal descriptions share one. The change of
    // the global bias must therefore get past the filter on the current object, or the offset
    // would stay at 3.
    device->SetRasterState(Raster(2, 2));
    EXPECT_NE(driver->Log().find("glPolygonOffset(0,2)"), std::string::npos) << driver->Log();
}

TEST_F(GfxDeviceGLESTest, MinMaxBlendingNeedsTheCapability)
{
    for (bool minMax : {false, true})
    {
        GetGraphicsCaps().hasBlendMinMax = minMax;
        // Both passes set the same blend object. Without forgetting the state the second one would
        // be filtered and the capability would not be tested.
        device->InvalidateState();
        driver->Clear();
        device->SetBlendState(Blend(15, 1, 1, 3)); // min
        // The text has no opening parenthesis, so it also counts the separate form of the call.
        // Without the capability the equation is left out while the blend factors are still sent.
        EXPECT_EQ(CountGLCalls(*driver, "glBlendEquation"), minMax ? 1u : 0u) << driver->Log();
        EXPECT_EQ(CountGLCalls(*driver, "glBlendFuncSeparate("), 1u);
    }
}

TEST_F(GfxDeviceGLESTest, ForcedCullModeOverridesUntilReleased)
{
    const DeviceRasterState* back = Raster(2, 0);
    device->SetRasterState(Raster(1, 0));
    device->SetRasterState(back);
    driver->Clear();
    // Forcing mode 0 over a back-culling state takes one glDisable, and forcing it again takes
    // none. A value of -1 releases the override; setting the same raster object afterwards must
    // send both the face and the enable again, in that order.
    device->SetForceCullMode(0);
    EXPECT_EQ(driver->Log(), GLCallText("glDisable", {GL_CULL_FACE}));
    driver->Clear();
    device->SetForceCullMode(0);
    EXPECT_EQ(driver->Log(), "");
    device->SetForceCullMode(-1);
    driver->Clear();
    device->SetRasterState(back);
    EXPECT_EQ(driver->Log(), GLCallText("glCullFace", {GL_BACK}) + " " + GLCallText("glEnable", {GL_CULL_FACE}));
}

TEST_F(GfxDeviceGLESTest, WindingFollowsBackfaceModeAndFlip)
{
    // The two flags cancel each other out: with neither or both set the winding is clockwise, with
    // exactly one it is counter-clockwise.
    const struct
    {
        bool backface, flip;
        uint32_t winding;
    } cases[] = {{false, false, GL_CW}, {true, false, GL_CCW}, {true, true, GL_CW}, {false, true, GL_CCW}};
    for (const auto& c : cases)
    {
        device->SetReverseCulling(c.backface);
        device->SetFrontFaceWinding(c.flip);
        device->InvalidateState();
        // InvalidateState forgets the backface mode; the flip stays.
        device->SetReverseCulling(c.backface);
        // The last call is the one compared, so the calls InvalidateState makes before it do not
        // matter.
        EXPECT_EQ(driver->calls.back(), GLCallText("glFrontFace", {c.winding})) << c.backface << c.flip;
        driver->Clear();
    }
}

TEST_F(GfxDeviceGLESTest, PluginHooksCheckErrorsAndForgetState)
{
    LogCapture log;
    DeviceStateGLES& state = device->GetDeviceStateGLES();
    const DeviceBlendState* alpha = Blend(15, 5, 10);
    device->SetBlendState(alpha);
    driver->Clear();
    device->EndPluginEvent();
    EXPECT_FALSE(log.Contains("OPENGL NATIVE PLUG-IN ERROR"));
    // The plug-in may have changed any GL state, so the device drops what it believed was current.
    // The later set of the same blend object then has to reach GL instead of being filtered.
    EXPECT_NE(state.currentBlendState, alpha);
    // One reset of the GL state.
    EXPECT_EQ(CountGLCalls(*driver, "glUseProgram(0)"), 1u) << driver->Log();
    // The next set goes to GL again.
    driver->Clear();
    device->SetBlendState(alpha);
    EXPECT_NE(driver->Log(), "");

    // The queued error is what the fake driver reports at the next error query. Both hooks make
    // that query, so an error is logged whether it is found on entering or on leaving a plug-in
    // event.
    driver->errors.push_back(GL_INVALID_ENUM);
    device->EndPluginEvent();
    EXPECT_TRUE(log.Contains("OPENGL NATIVE PLUG-IN ERROR: ")) << log.Text();
    log.Clear();
    driver->errors.push_back(GL_INVALID_VALUE);
    device->BeginPluginEvent();
    EXPECT_TRUE(log.Contains("OPENGL NATIVE PLUG-IN ERROR: ")) << log.Text();
}

namespace
{
// Holds each event as two entries, the renderer and then the event type, so one start and one
// shutdown leave four numbers. Tests clear it first because it outlives them.
std::vector<int32_t> gPluginDeviceEvents;
void RecordPluginDeviceEvent(void*, int32_t renderer, int32_t eventType)
{
    gPluginDeviceEvents.push_back(renderer);
    gPluginDeviceEvents.push_back(eventType);
}
} // namespace

TEST_F(GfxDeviceGLESTest, PluginsHearOfTheDeviceStartingAndGoing)
{
    gPluginDeviceEvents.clear();
    NativePlugin plugin;
    plugin.deviceEvent = &RecordPluginDeviceEvent;
    // One OpenGL ES device at a time: the fixture's goes first.
    device.reset();
    RegisterNativePlugin(plugin);
    // A renderer is set beforehand, so the checks after Init show that the starting device puts
    // its own in place. Level 1 reports the ES 2.0 renderer, where the fixture's level 2 reports
    // ES 3.x.
    SetPluginRenderer(4);
    auto second = std::make_unique<GfxDeviceGLES>(kMemGfxDevice);
    ASSERT_TRUE(second->Init(1, ResolveAllFakeGLEntryPoints));
    EXPECT_EQ(gPluginDeviceEvents, (std::vector<int32_t>{kGfxRendererOpenGLES20, kGfxDeviceEventInitialize}));
    EXPECT_EQ(GetPluginRenderer(), kGfxRendererOpenGLES20);
    EXPECT_EQ(GetCurrentPluginRenderer(), kGfxRendererOpenGLES20);
    second.reset();
    EXPECT_EQ(gPluginDeviceEvents, (std::vector<int32_t>{kGfxRendererOpenGLES20, kGfxDeviceEventInitialize, kGfxRendererOpenGLES20,
                                                         kGfxDeviceEventShutdown}));
    ClearNativePlugins();
    // A device that never started tells nobody it goes.
    gPluginDeviceEvents.clear();
    RegisterNativePlugin(plugin);
    // Init is not called on this device, so its destructor has no start to take back and sends no
    // shutdown event.
    std::make_unique<GfxDeviceGLES>(kMemGfxDevice).reset();
    EXPECT_TRUE(gPluginDeviceEvents.empty());
    ClearNativePlugins();
}

namespace
{
std::vector<std::string> gShutdownSteps;
// Serves as the hook that makes the main context current. Returning true reports success, and the
// recorded step lets the test compare its place with the plug-ins' shutdown event.
bool RecordContextAcquired()
{
    gShutdownSteps.push_back("context");
    return true;
}
void RecordShutdownEvent(void*, int32_t, int32_t eventType)
{
    if (eventType == kGfxDeviceEventShutdown)
        gShutdownSteps.push_back("shutdown");
}
} // namespace

TEST_F(GfxDeviceGLESTest, TheMainContextIsCurrentBeforePluginsHearOfTheShutdown)
{
    device.reset();
    GfxShellHooks hooks = {nullptr, nullptr, nullptr, nullptr, &RecordContextAcquired, nullptr, &FakeCurrentContext, nullptr, nullptr, nullptr};
    SetGfxShellHooks(&hooks);
    NativePlugin plugin;
    plugin.deviceEvent = &RecordShutdownEvent;
    RegisterNativePlugin(plugin);
    auto second = std::make_unique<GfxDeviceGLES>(kMemGfxDevice);
    ASSERT_TRUE(second->Init(2, ResolveAllFakeGLEntryPoints));
    // Start-up may acquire the context too, so its steps are dropped and the list holds the
    // destruction alone.
    gShutdownSteps.clear();
    second.reset();
    ClearNativePlugins();
    // Calling front() on an empty vector is undefined, so an empty list has to end the test here.
    ASSERT_FALSE(gShutdownSteps.empty());
    EXPECT_EQ(gShutdownSteps.front(), "context");
    EXPECT_EQ(std::count(gShutdownSteps.begin(), gShutdownSteps.end(), "shutdown"), 1);
}

TEST_F(GfxDeviceGLESTest, BlendBarrierOnlyWhereBlendingIsNotCoherent)
{
    const struct
    {
        bool advanced, coherent;
        size_t barriers;
    } cases[] = {{true, true, 0}, {true, false, 1}, {false, false, 0}};
    // The barrier entry point is there (the loader fills it only with the extension).
    InstallFakeGL(device->GetApi().gl);
    for (const auto& c : cases)
    {
        GetGraphicsCaps().hasAdvancedBlend = c.advanced;
        GetGraphicsCaps().hasAdvancedBlendCoherent = c.coherent;
        driver->Clear();
        device->BlendBarrier();
        EXPECT_EQ(CountGLCalls(*driver, "glBlendBarrier"), c.barriers);
    }
}

TEST_F(GfxDeviceGLESTest, MakesRenderTexturesButHandsOutNoNativeSurfaceOrDisplayTarget)
{
    EXPECT_TRUE(device->CanMakeRenderTextures());
    RenderSurfaceBase surface;
    EXPECT_EQ(device->GetNativeRenderSurfacePointer(&surface), nullptr);
    driver->Clear();
    // Both pointers start out non-null, so the null results below can come only from
    // SelectDisplayTarget writing to them.
    RenderSurfaceBase* color = &surface;
    RenderSurfaceBase* depth = &surface;
    device->SelectDisplayTarget(0, color, depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(depth, nullptr);
    EXPECT_EQ(driver->Log(), "") << "selecting the display touches no GL state";
}

TEST_F(GfxDeviceGLESTest, ScissorAndSRGBWritesAreFiltered)
{
    device->SetScissorRect(RectInt(1, 2, 3, 4));
    EXPECT_TRUE(device->IsScissorEnabled());
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glEnable", {GL_SCISSOR_TEST})), 1u) << driver->Log();
    EXPECT_EQ(device->GetScissorRect(), RectInt(1, 2, 3, 4));
    driver->Clear();
    device->SetScissorRect(RectInt(1, 2, 3, 4));
    EXPECT_EQ(CountGLCalls(*driver, "glEnable"), 0u);
    // The log was last cleared before the repeated scissor rectangle, so the two disables together
    // must account for a single glDisable.
    device->DisableScissor();
    device->DisableScissor();
    EXPECT_EQ(CountGLCalls(*driver, GLCallText("glDisable", {GL_SCISSOR_TEST})), 1u);

    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasSRGB = true;
    caps.gles.hasFramebufferSRGBControl = true;
    driver->Clear();
    device->SetSRGBWrite(true);
    device->SetSRGBWrite(true);
    EXPECT_TRUE(device->GetSRGBWrite());
    EXPECT_EQ(driver->Log(), GLCallText("glEnable", {0x8DB9}));
    caps.gles.hasFramebufferSRGBControl = false;
    // The write was switched on just before, yet without the capability the getter answers false:
    // it reports what can take effect, not what was asked for.
    EXPECT_FALSE(device->GetSRGBWrite());
}

TEST_F(GfxDeviceGLESTest, ALostContextIsRebuiltOnTheThreadsContext)
{
    // The hook is a plain function pointer, so its lambda cannot capture anything and has to read
    // a variable with static storage.
    static bool lost = false;
    GfxShellHooks hooks = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &FakeCurrentContext,
                           [](bool* out) {
                               *out = lost;
                               return true;
                           },
                           nullptr, nullptr};
    SetGfxShellHooks(&hooks);
    LogCapture log;
    const DeviceBlendState* alpha = Blend(15, 5, 10);
    device->SetBlendState(alpha);
    EXPECT_TRUE(device->HandleInvalidState());
    EXPECT_FALSE(log.Contains("Cannot reload shaders on this platform"));
    ContextGLES* before = device->GetContextMap().GetCurrent();

    lost = true;
    // The handle the hook returns is unchanged, so the device rebuilds its records around the same
    // context object. The filtered state is forgotten as well, which is why the blend object set
    // before the loss reaches GL again below.
    EXPECT_TRUE(device->HandleInvalidState());
    // Cleared at once so that neither the rest of the test nor the tear-down sees a lost context.
    lost = false;
    EXPECT_TRUE(log.Contains("Cannot reload shaders on this platform")) << log.Text();
    EXPECT_EQ(device->GetContextMap().GetCurrent(), before);
    // Only the back buffer is known again; it is the target.
    EXPECT_EQ(device->CurrentFramebuffers().GetCachedFramebufferCount(), 1u);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    driver->Clear();
    device->SetBlendState(alpha);
    EXPECT_NE(driver->Log(), "");
}

TEST(GLESContextLevelNameTest, NamesWithAndWithoutExtensions)
{
    static const char* const kNone[] = {"gles_tests"};
    static const char* const kClamped[] = {"gles_tests", "-force-clamped"};
    const struct
    {
        int32_t level;
        const char* plain;
        const char* clamped;
    } cases[] = {
        {0, " <OpenGL>", " <OpenGL>"},
        {2, " <OpenGL ES 3.0>", " <OpenGL ES 3.0 (no extensions)>"},
        {4, " <OpenGL ES 3.1 AEP>", " <OpenGL ES 3.1 AEP (no extensions)>"},
        {12, " <OpenGL 4.5>", " <OpenGL 4.5 (no extensions)>"},
        {13, " <OpenGL>", " <OpenGL>"},
    };
    // The name is built from the command line as it stands at the call, so each level is asked for
    // once without and once with the flag. Levels 0 and 13 have no version name and get no suffix
    // either.
    for (const auto& c : cases)
    {
        ParseCommandLine(1, kNone);
        EXPECT_STREQ(GetContextLevelName(c.level), c.plain);
        ParseCommandLine(2, kClamped);
        EXPECT_STREQ(GetContextLevelName(c.level), c.clamped);
    }
    // The parsed command line is global, so the flag is removed again for the tests that follow.
    ParseCommandLine(1, kNone);
}

// Start-up with no context current fails cleanly: the device is not made, the reason is
// logged and start-up ends with status 1 (as the player does).
TEST(GfxDeviceGLESStartTest, WithoutAContextTheDeviceIsNotMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, whose stderr is matched against the pattern. The captured
    // log is therefore printed to stderr and flushed by hand, as _Exit runs no clean-up of its
    // own. The exit code is 1 when no device was made.
    EXPECT_EXIT(
        {
            SetGfxShellHooks(nullptr);
            LogCapture log;
            GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
            std::fprintf(stderr, "%s%s\n", log.Text().c_str(), device == nullptr ? "no device" : "device");
            std::fflush(stderr);
            std::_Exit(device == nullptr ? 1 : 0);
        },
        ::testing::ExitedWithCode(1), "no OpenGL ES context is current on this thread; the device cannot start(.|\n)*no device");
}
} // namespace
