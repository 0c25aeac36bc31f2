/*
 * Calls the device interface directly and checks what it answers, logs or leaves alone.
 * MinimalGfxDevice shows what the base class does when little more than the required operations
 * exist, while GfxDeviceRecording keeps a text log of calls, so a test can check which calls one
 * operation fans out into and in what order. Plain C callbacks cannot carry test state, so they
 * report through globals in the unnamed namespaces, and the tests read those after the call.
 * Recorders and callbacks that a test installs are taken out again before it ends, because they
 * are registered outside the device.
 */
#include <gtest/gtest.h>

#include "gfx/device/MinimalGfxDevice.h"
#include "gfx/device/GfxSharedObject.h"
#include "gfx/device/VertexDeclaration.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "gfx/timing/GpuSampleRecorder.h"
#include "objects/modules/ModuleInterfaces.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "support/LogCapture.h"

namespace
{
// Starts at -1, so the event number 6 checked later can only come from a call that reached the
// callback.
int gPluginEvent = -1;
void* gPluginData = nullptr;
void PluginCallback(int32_t eventID, void* data)
{
    gPluginEvent = eventID;
    gPluginData = data;
}

int gForcedCullModeSeenByRenderCallback = 0;
void RenderCallback(void* userData)
{
    // The value is read before it is overwritten. The test needs both halves: what the callback
    // found, and whether the 2 it leaves behind survives the end of the event.
    gForcedCullModeSeenByRenderCallback = static_cast<GfxDevice*>(userData)->GetForceCullMode();
    static_cast<GfxDevice*>(userData)->SetForceCullMode(2);
}
}

TEST(GfxDeviceInterfaceTest, ADeviceWithOnlyTheRequiredOperationsAnswersTheDefaults)
{
    MinimalGfxDevice device;
    // These are the base class answers that callers meet on a backend without the feature:
    // creation functions give null, fences give 0, and a GPU request counts as complete, so code
    // that polls for one does not wait forever.
    EXPECT_EQ(device.GetBackendInfoValue(), 0);
    EXPECT_EQ(device.GetRenderJobCount(), 1);
    EXPECT_EQ(device.GetRenderJobBatchSize(), 128);
    EXPECT_EQ(device.GetDefaultRTFormat(), 0);
    EXPECT_EQ(device.GetDefaultHDRRTFormat(), 2);
    EXPECT_TRUE(device.QuerySupportFlag());
    EXPECT_FALSE(device.GetClientStateFlag());
    EXPECT_EQ(device.GetFrameSyncValue(), 0);
    EXPECT_EQ(device.RefreshBackBuffer(), 0);
    EXPECT_EQ(device.InsertCPUFence(), 0u);
    EXPECT_EQ(device.GetNextCPUFence(), 0u);
    EXPECT_TRUE(device.IsValidState());
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_TRUE(device.SkipsFrameMaintenance());
    EXPECT_TRUE(device.IsGpuRequestComplete(42));
    EXPECT_FALSE(device.HasActiveRandomWriteTarget());
    EXPECT_EQ(device.CreateComputeProgram(nullptr, 0), nullptr);
    EXPECT_EQ(device.CreateGPUSkinPoseBuffer(), nullptr);
    EXPECT_EQ(device.GetVertexDeclaration(VertexChannelsLayout()), nullptr);
    EXPECT_EQ(device.GetNativeDevicePointer(), nullptr);
    EXPECT_EQ(device.GetNativeTexturePointer(TextureID(3)), 0);
    EXPECT_EQ(device.CreateAsyncDataRecord(), nullptr);

    // Both start at 0, so the 1 by 1 answer proves that the outputs were written and not just left
    // as they were.
    int32_t width = 0, height = 0;
    device.GetTextureInfo(TextureID(5), &width, &height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);

    RenderSurfaceBase surface;
    EXPECT_EQ(device.ResolveRenderSurface(&surface), &surface);
    EXPECT_FALSE(device.CanMakeRenderTextures());
    EXPECT_EQ(device.GetNativeRenderSurfacePointer(&surface), nullptr);
    // The pointers go in non-null and must come back null: a device without display targets clears
    // the caller's pointers instead of leaving stale ones in them.
    RenderSurfaceBase* color = &surface;
    RenderSurfaceBase* depth = &surface;
    device.SelectDisplayTarget(0, color, depth);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(depth, nullptr);

    int payload = 7;
    void* asyncData = nullptr;
    // By default the async data is the source pointer itself, not a copy. The payload therefore
    // has to outlive its use, and releasing it merely clears the caller's pointer.
    device.PrepareAsyncData(&asyncData, &payload);
    EXPECT_EQ(asyncData, &payload);
    device.ReleaseAsyncData(&asyncData);
    EXPECT_EQ(asyncData, nullptr);

    device.InvokePluginCallbackFixed(&PluginCallback, &payload);
    // The fixed variant takes no event number from the caller and passes 6, while the data pointer
    // reaches the callback unchanged.
    EXPECT_EQ(gPluginEvent, 6);
    EXPECT_EQ(gPluginData, &payload);

    // Shared properties go to the copying path; presenting one eye presents.
    device.SetShaderPropertiesShared(*reinterpret_cast<ShaderPropertySheet*>(&payload));
    // The sheet handed over is really the address of an int, so this path may count the copy but
    // must not read through the reference.
    EXPECT_EQ(device.propertiesCopied, 1);
    device.PresentFrameForEye(1);
    EXPECT_EQ(device.presents, 1);

    // The no-effect operations may be called at any time.
    device.InvokeNativeHook();
    // Null pointers, zero sizes and IDs that belong to no resource are passed on purpose: the
    // defaults must ignore their arguments, since a caller does not check first whether the
    // backend implements the operation.
    device.UpdateConstantBufferRange(1, 2, 3, 4);
    device.SetTexturesHook(kShaderFragment, 0, nullptr);
    device.UpdateConstantBuffer(1, nullptr, 0);
    device.SetConstantBuffers(0, nullptr, nullptr, 0);
    device.DrawBuffersIndirect(nullptr, nullptr, 0, nullptr, kPrimitiveTriangles, ComputeBufferID(1), 0);
    device.DeleteGPUSkinPoseBuffer(nullptr);
    device.UpdateSkinPoseBuffer(nullptr, nullptr);
    device.SkinOnGPUTransformFeedback(nullptr);
    device.ResolveDepthIntoTexture(nullptr, nullptr);
    device.RenderTargetHook(nullptr);
    device.SurfaceResetHook(nullptr, 0, 0.5f, 0.5f);
    device.UpdateSurfaceTexture(nullptr, TextureID(1));
    device.PrepareRenderSurface(nullptr, 0);
    device.FreeTextureID(TextureID(1));
    device.UploadTexture2DArray(TextureID(1), TextureUploadDesc());
    device.GenerateMips(nullptr);
    device.CopyTexture(TextureID(1), TextureID(2));
    device.CopyTextureRegion(TextureID(1), 0, 0, 0, 0, 1, 1, TextureID(2), 0, 0, 0, 0);
    device.UploadTextureLevel(TextureID(1), 0, 1, 1, nullptr, 0, 0);
    device.FrameHook();
    device.Flush();
    device.WaitOnCPUFence(0);
    device.AcquireThreadOwnership();
    device.ReleaseThreadOwnership();
    device.SetupStereoForDraw();
    device.SetActiveContext(nullptr);
    device.StatsHook();
    device.SetTextureName(TextureID(1), "name");
    device.DebugMarkerHook();
    device.UpdateTextureFromPlugin(nullptr, nullptr);
    device.SetComputeBufferData(ComputeBufferID(1), nullptr, 0, 0);
    device.SetRandomWriteTargetTexture(0, TextureID(1));
    device.ClearRandomWriteTargets();
    device.DispatchComputeProgram(nullptr, 1, 1, 1);
    device.ComputeHook();
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device.DrawIndexedInstanced(kPrimitiveTriangles, nullptr, 3, 2, 0);
    device.SetStereoTarget(1);
    device.ResetStereoTarget();
    device.SetOwnerThread(GetCurrentThreadID());
    device.AsyncHookA();
    device.AsyncHookB();
    device.ReleaseGpuRequest(42);
    // None of the calls above may reach the winding hook, which would have added an entry here.
    EXPECT_TRUE(device.windings.empty());
}

TEST(GfxDeviceInterfaceTest, PluginEventsAndRenderCallbacksRunInsideAnInvalidatedState)
{
    MinimalGfxDevice device;
    // Culling is moved away from its reset values first, otherwise the checks below would pass
    // without any invalidation.
    device.SetReverseCulling(true);
    device.SetForceCullMode(1);
    device.RunPluginRenderCallback(&RenderCallback, &device);
    // BeginPluginEvent invalidated the state before the callback, EndPluginEvent after it.
    EXPECT_EQ(gForcedCullModeSeenByRenderCallback, -1);
    // The callback set 2, so finding -1 again proves a second invalidation after it returned.
    // State that a plugin leaves behind must not leak into the engine's own cached state.
    EXPECT_EQ(device.GetForceCullMode(), -1);
    EXPECT_FALSE(device.GetReverseCullingFlag());
    EXPECT_TRUE(device.GetRenderState().renderStateDirty);
}

TEST(GfxDeviceInterfaceTest, ActiveRenderTargetsWithoutAColourTargetStillReportTheDepth)
{
    MinimalGfxDevice device;
    RenderSurfaceBase depth;
    // Depth without colour is a valid setup, as in a depth-only pass: the count returned is 0, yet
    // the depth output is still filled in. A caller must not take 0 to mean that nothing is bound.
    device.activeDepth = &depth;
    RenderSurfaceBase* colors[8] = {};
    RenderSurfaceBase* outDepth = nullptr;
    EXPECT_EQ(device.GetActiveRenderTargets(colors, &outDepth), 0);
    EXPECT_EQ(outDepth, &depth);
    EXPECT_EQ(colors[0], nullptr);

    RenderSurfaceBase color;
    color.width = 320;
    color.height = 200;
    color.backBuffer = 1;
    device.activeColor = &color;
    device.colorCount = 1;
    // The return value counts colour targets, so one colour plus the depth gives 1. Width, height
    // and the back buffer flag are then answered from that colour surface.
    EXPECT_EQ(device.GetActiveRenderTargets(colors, &outDepth), 1);
    EXPECT_EQ(colors[0], &color);
    EXPECT_EQ(device.GetCurrentTargetWidth(), 320);
    EXPECT_EQ(device.GetCurrentTargetHeight(), 200);
    EXPECT_TRUE(device.IsCurrentTargetBackBuffer());
}

TEST(GfxDeviceInterfaceTest, TheOddNegativeScaleBitTurnsTheWindingForOneDraw)
{
    MinimalGfxDevice device;
    Matrix4x4f mirrored;
    // A scale of -1 on one axis mirrors the geometry and so reverses the order in which triangle
    // corners appear on screen.
    mirrored.SetScale(Vector3f(-1.0f, 1.0f, 1.0f));
    device.SetWorldMatrixAndType(mirrored, kNonUniformScale | kOddNegativeScale);
    device.SetWorldMatrixAndType(Matrix4x4f(), kNoScale);
    // One entry per call: the first type has the odd negative bit among its flags and gives true,
    // the second lacks it and gives false. The second call has to send its false, or the mirrored
    // winding would stay on for later draws.
    EXPECT_EQ(device.windings, (std::vector<bool>{true, false}));
    EXPECT_TRUE(device.GetWorldMatrix().CompareApproximately(Matrix4x4f()));

    GfxDeviceRecording recording;
    // The same mirrored matrix is used for both calls and only the type changes, which shows that
    // the winding follows the flag and is not worked out from the matrix.
    recording.SetWorldMatrixAndType(mirrored, kOddNegativeScale);
    EXPECT_TRUE(recording.GetFrontFaceWinding());
    recording.SetWorldMatrixAndType(mirrored, kUniformScale);
    EXPECT_FALSE(recording.GetFrontFaceWinding());
    // The outer call is logged before the two it makes, and the matrix is set before the winding.
    EXPECT_EQ(recording.GetCallNames(),
              (std::vector<std::string>{"SetWorldMatrixAndType", "SetWorldMatrix", "SetFrontFaceWinding",
                                        "SetWorldMatrixAndType", "SetWorldMatrix", "SetFrontFaceWinding"}));
}

TEST(GfxDeviceInterfaceTest, DrawBuffersWithIndexBufferPassesTheBuffersIndexFormatOrTwo)
{
    GfxDeviceRecording device;
    DrawBuffersRange range;
    device.DrawBuffersWithIndexBuffer(nullptr, nullptr, 0, &range, 1, nullptr);

    GfxBufferDesc desc;
    desc.size = 12;
    desc.target = kGfxBufferTargetIndex;
    desc.format = kGfxIndexFormat32;
    GfxBuffer* indices = device.CreateBuffer(desc, nullptr);
    // Drops the entries of the first draw and of the buffer creation, so that the draw below is
    // the single call in the log.
    device.ClearCalls();
    device.DrawBuffersWithIndexBuffer(indices, nullptr, 0, &range, 1, nullptr);
    const std::vector<GfxRecordedCall> calls = device.GetCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "DrawBuffers");
    // Picks the first character of the second argument. In a log text such as "null, 2," the
    // separator is found at 4, so the character at 6 is taken, here the index format. The 32-bit
    // buffer yields 1.
    EXPECT_EQ(calls[0].arguments.substr(calls[0].arguments.find(", ") + 2, 1), "1");
    device.DeleteBuffer(indices);

    device.ClearCalls();
    device.DrawBuffersWithIndexBuffer(nullptr, nullptr, 0, &range, 1, nullptr);
    // With no index buffer there is no format to ask for, and 2 is passed in its place.
    EXPECT_EQ(device.GetCalls()[0].arguments.substr(0, 8), "null, 2,");
}

TEST(GfxDeviceInterfaceTest, AThreadableDeviceRefusesToBindProgramsFromTheMainThread)
{
    GfxDeviceRecording device;
    LogCapture capture;
    const GpuProgram* programs[kShaderTypeCount] = {};
    // Any non-null address will do as a program here. It does not point to a GpuProgram, so the
    // device may store and compare it but not read through it.
    programs[kShaderVertex] = reinterpret_cast<const GpuProgram*>(&device);
    device.SetShadersMainThread(programs, nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    // Exactly one message at level 0 is expected, and the refused call must leave the stage
    // inactive with no program bound.
    EXPECT_EQ(capture.Levels(), (std::vector<int>{0}));
    EXPECT_FALSE(device.IsShaderActive(kShaderVertex));
    EXPECT_EQ(device.GetBoundProgram(kShaderVertex), nullptr);

    // The render thread's path binds them.
    device.SetShadersThreadable(programs, nullptr, nullptr);
    EXPECT_TRUE(device.IsShaderActive(kShaderVertex));
    // The fragment entry of the array is null, and a null entry leaves its stage inactive.
    EXPECT_FALSE(device.IsShaderActive(kShaderFragment));
}

TEST(GfxDeviceInterfaceTest, TheRecordingDeviceLogsArgumentsAndKeepsTheStateItsGettersAnswer)
{
    GfxDeviceRecording device;
    device.SetViewport(RectInt(1, 2, 300, 400));
    device.SetScissorRect(RectInt(5, 6, 7, 8));
    device.SetSRGBWrite(true);
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f), 1.0f, 0);
    device.DisableScissor();
    EXPECT_EQ(device.GetViewport(), RectInt(1, 2, 300, 400));
    EXPECT_EQ(device.GetScissorRect(), RectInt(5, 6, 7, 8));
    // Disabling the scissor test turns off the flag but keeps the rectangle, so the getter still
    // answers (5,6,7,8).
    EXPECT_FALSE(device.IsScissorEnabled());
    EXPECT_TRUE(device.GetSRGBWrite());
    // The log holds the arguments as text: the two clear flags are combined into 3, and floats are
    // printed without trailing zeros, so 1.0f becomes 1.
    EXPECT_EQ(device.GetCallTexts(),
              (std::vector<std::string>{"SetViewport((1,2,300,400))", "SetScissorRect((5,6,7,8))", "SetSRGBWrite(true)",
                                        "Clear(3, (0.5,0.25,0,1), 1, 0)", "DisableScissor()"}));

    GfxDepthState depth;
    const DeviceDepthState* first = device.CreateDepthState(depth);
    // Equal descriptions share one state object, so states can be compared by pointer. Changing
    // depthWrite afterwards has to give a different object.
    const DeviceDepthState* second = device.CreateDepthState(depth);
    depth.depthWrite = false;
    EXPECT_EQ(first, second);
    EXPECT_NE(device.CreateDepthState(depth), first);
    device.SetStencilState(nullptr, 3);
    EXPECT_EQ(device.GetStencilRef(), 3);
}

TEST(GfxDeviceInterfaceTest, SharedObjectsAndTextureDataAreFreedByTheirLastReference)
{
    // Static because a member function of a local struct cannot use the automatic variables of the
    // function around it.
    static int destroyed;
    struct Shared : GfxSharedObject
    {
        Shared() : GfxSharedObject(kMemGfxDevice) {}
        ~Shared() override { ++destroyed; }
    };
    // Both release functions have to follow the same counting rules, so one body runs through
    // member function pointers.
    for (void (GfxDevice::*release)(GfxSharedObject*) : {&GfxDevice::ReleaseSharedObject, &GfxDevice::ReleaseSharedTextureData})
    {
        destroyed = 0;
        MinimalGfxDevice device;
        Shared* shared = TOLVA_NEW(Shared, kMemGfxDevice)();
        // The object starts with one reference, and this makes two. The first release takes 2 to 1
        // and must keep the object, the second takes 1 to 0 and destroys it, and releasing null
        // has no effect.
        shared->AddRef();
        (device.*release)(shared);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(shared->GetRefCount(), 1);
        (device.*release)(shared);
        EXPECT_EQ(destroyed, 1);
        (device.*release)(nullptr);
    }
}

namespace
{
// A recorder whose step completes a record after `steps` steps (never with -1).
struct CountingRecorder : GpuSampleRecorder
{
    int32_t steps = 0;
    int32_t reports = 0;
    int32_t taken = 0;
    void Report(GfxDevice&, int32_t, int32_t, int32_t) override { ++reports; }
    // Counts first and compares afterwards, so with steps = 3 the calls give false, false, true.
    // The count starts at 1 and never equals -1, which makes a record that does not complete.
    bool Step(int32_t, void*, uint64_t, int32_t) override { return ++taken == steps; }
};

std::vector<int32_t> gDeviceEventsSeen;
void OnDeviceEventSeen(int32_t eventType)
{
    gDeviceEventsSeen.push_back(eventType);
}
}

TEST(GfxDeviceInterfaceTest, GpuSampleFlushesStepUntilTheRecordIsCompleteAndNeverForever)
{
    MinimalGfxDevice device;
    // Without a recorder nothing happens.
    device.ReportGpuSample(1, 2, 3);
    device.FlushGpuSamples(3, nullptr, 0, 1);

    struct Case
    {
        int32_t steps;
        int32_t expectedReports;
        bool logged;
    };
    // A flush reports and steps in pairs until a step returns true. With -1 it gives up after 1024
    // rounds and logs that, so a stuck record cannot hang the caller.
    for (const Case& c : {Case{1, 1, false}, Case{3, 3, false}, Case{-1, 1024, true}})
    {
        CountingRecorder recorder;
        recorder.steps = c.steps;
        // The recorder lives on the stack of this round, so the previous one has to be put back
        // before the round ends, or the global pointer would dangle.
        GpuSampleRecorder* previous = SetGpuSampleRecorder(&recorder);
        LogCapture capture;
        device.FlushGpuSamples(8, nullptr, 4, 1);
        SetGpuSampleRecorder(previous);
        EXPECT_EQ(recorder.reports, c.expectedReports) << c.steps;
        EXPECT_EQ(recorder.taken, c.expectedReports) << c.steps;
        EXPECT_EQ(capture.Contains("GPU samples of 8 were not complete after 1024 steps"), c.logged) << c.steps;
    }
}

TEST(GfxDeviceInterfaceTest, DeviceEventsReachThePluginCallbacksAndVRValuesNeedAVRDevice)
{
    MinimalGfxDevice device;
    // The list is a global shared by the whole program run, so entries from an earlier pass must
    // go first.
    gDeviceEventsSeen.clear();
    AddDeviceEventCallback(&OnDeviceEventSeen);
    device.ExecuteDeviceCallback(1);
    device.ExecuteDeviceCallback(5);
    RemoveDeviceEventCallback(&OnDeviceEventSeen);
    EXPECT_EQ(gDeviceEventsSeen, (std::vector<int32_t>{1, 5}));
    // No VR device registered: the values go nowhere.
    ASSERT_EQ(GetIVRDevice(), nullptr);
    device.ForwardToVRDevice(1, 2);
}
