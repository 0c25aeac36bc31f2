// Immediate mode, constant buffers by key, render passes, program binds with their values,
// display lists with value patches and GPU program creation through the device client: the
// command each writes, and what reaches the real device by every route (called directly,
// forwarded by a client without a queue, replayed by the worker).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GfxClientTestSupport.h"
#include "RenderWorkerTestSupport.h"
#include "ShaderBindTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"

namespace
{
// Whether the device runs render passes itself, for one test.
class ScopedNativeRenderPasses
{
public:
    // The initializer runs before the body, so the caps value is saved before it is overwritten.
    // The destructor puts it back even when a failed ASSERT leaves the test early, so the global
    // caps don't leak into the next test.
    explicit ScopedNativeRenderPasses(bool native) : m_Previous(GetGraphicsCaps().hasNativeRenderPass)
    {
        GetGraphicsCaps().hasNativeRenderPass = native;
    }
    ~ScopedNativeRenderPasses() { GetGraphicsCaps().hasNativeRenderPass = m_Previous; }

private:
    bool m_Previous;
};

// A Metal program factory that hands out one program.
GpuProgram& MadeProgram()
{
    // One static object, so its address is the same on each call and the tests can compare a
    // returned program with &MadeProgram().
    static GpuProgram program;
    return program;
}

class ScopedProgramFactory
{
public:
    ScopedProgramFactory()
    {
        GpuProgramCreationHooks hooks;
        // Program type, source bytes and size are ignored, which lets the tests pass zeroed source
        // arrays. What the device was asked for is checked through its recorded call text instead.
        hooks.createMetal = [](int32_t, const uint8_t*, size_t, GpuProgramCreationParams&) { return &MadeProgram(); };
        SetGpuProgramCreationHooks(&hooks);
    }
    // Clears the hooks instead of restoring earlier ones, so two of these scopes must not overlap.
    ~ScopedProgramFactory() { SetGpuProgramCreationHooks(nullptr); }
};

// Binds a vertex program on the device behind a client, or on a device used directly, so that
// immediate-mode chunks are drawn.
void BindVertexProgram(GfxDevice& device, bool throughClient)
{
    // Stages other than the vertex stage stay null, and no parameters or values are passed with
    // the bind.
    const GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = &MadeProgram();
    // The flag has to match the device's real type, because the other branch uses an unchecked
    // static_cast to the recording device.
    if (throughClient)
        device.SetShadersMainThread(programs, nullptr, nullptr, nullptr);
    else
        static_cast<GfxDeviceRecording&>(device).SetShadersThreadable(programs, nullptr, nullptr);
}

// The size goes into the upper 32 bits and the second number into the lower ones: (64, 11) gives
// 0x400000000b and (128, 12) gives 0x800000000c. The expected SetConstantBuffers text prints the
// keys in this hex form.
constexpr ConstantBufferKey kKeys[2] = {MakeConstantBufferKey(64, 11), MakeConstantBufferKey(128, 12)};
// Pairs with kKeys by index. The first key is unchanged and the second keeps its 12 while its size
// grows from 128 to 6144, which prints as 18000000000c.
constexpr ConstantBufferKey kResizedKeys[2] = {MakeConstantBufferKey(64, 11), MakeConstantBufferKey(6144, 12)};

// A colour and a depth attachment; the first subpass draws into the colour, the second reads
// it as input with the depth read-only.
RenderPassSetup TwoSubpassPass(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderPassSetup pass;
    RenderPassAttachment colorAttachment;
    colorAttachment.surface = color;
    // The load action and clear values set here are what later produce Clear(7, (0.25,0.5,0.75,1),
    // 1, 3) in the expected calls. The numbers differ from one another so that a mixed-up channel
    // or field shows.
    colorAttachment.loadAction = 1;
    colorAttachment.clearColor = ColorRGBAf{0.25f, 0.5f, 0.75f, 1.0f};
    RenderPassAttachment depthAttachment;
    depthAttachment.surface = depth;
    depthAttachment.loadAction = 1;
    depthAttachment.clearDepth = 1.0f;
    depthAttachment.clearStencil = 3;
    // The push order fixes the indices used below: colour is attachment 0 and depth is attachment
    // 1. Swapping the two lines would make the subpasses name the wrong surface.
    pass.attachments.push_back(colorAttachment);
    pass.attachments.push_back(depthAttachment);
    // Both subpasses must exist before they are indexed. What the lines below don't set keeps its
    // default, so subpass 0 has no inputs and writable depth.
    pass.subPasses.resize_initialized(2);
    pass.subPasses[0].colorAttachments.push_back(0);
    pass.subPasses[1].inputAttachments.push_back(0);
    pass.subPasses[1].depthReadOnly = true;
    pass.depthAttachmentIndex = 1;
    return pass;
}

// Filled by RunOperations and handed back to the caller, which compares the surfaces first and
// then deallocates them on the same device that made them.
struct Surfaces
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
};

// On the real device used directly: what the client prepares for a bind. Outside a display
// list the values come from the global sheet, at a list's call from the call's sheet.
void BindWithValues(GfxDevice& device, const ValueBindPrograms& shaders, const ShaderPropertySheet* callSheet)
{
    // Local storage for the stage values, which has to live until the bind at the end of the
    // function has been made.
    dynamic_array<uint8_t> values(kMemTempAlloc);
    const uint8_t* stageValues[kShaderTypeCount] = {};
    // Exactly one of the two sheets is non-null: the call's sheet if given, otherwise the default
    // pass context's. The built-in values are read from the device now, so a caller must set the
    // time before binding.
    PrepareStageProgramParameters(values, stageValues, shaders.programs, shaders.params, callSheet,
                                 callSheet != nullptr ? nullptr : &GetDefaultPassContext().properties,
                                 &device.GetBuiltinParamValues());
    static_cast<GfxDeviceRecording&>(device).SetShadersThreadable(shaders.programs, shaders.params, stageValues);
}

// A bind, then a display list holding a bind and a viewport, recorded with one sheet and
// called with another at a later time; on the real device the same binds and viewports.
void RunShaderBinds(GfxDevice& device, const ValueBindPrograms& shaders)
{
    // Null for the real device used directly, which selects the branches that spell out by hand
    // what a client does.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device);
    const int32_t tint = GetPropertyID("_BindTint");
    // Sheet 0 is given when recording ends and sheet 1 when the list is called. Their vectors
    // differ in the first three components and the last, so values resolved from the wrong sheet
    // are noticed.
    ShaderPropertySheet sheets[2];
    sheets[0].SetVector(tint, Vector4f(0.25f, 0.5f, 0.75f, 1));
    sheets[1].SetVector(tint, Vector4f(2, 3, 4, 5));
    // This time holds for the first bind and for the recorded one. It is replaced by (5, 6, 7, 8)
    // just before the list is called, so a list that froze its built-in values would leave
    // different bytes.
    device.GetBuiltinParamValues().vectors[BuiltinTimeIndex()] = Vector4f(1, 2, 3, 4);
    if (client != nullptr)
        client->SetShadersMainThread(shaders.programs, shaders.params, nullptr, nullptr);
    else
        BindWithValues(device, shaders, nullptr);

    if (client != nullptr)
    {
        // The commands between here and EndRecording reach the real device twice, once with sheet
        // 0 and once at the call with sheet 1. That is why the direct branch below issues the bind
        // and viewport pair two times.
        client->BeginRecording();
        client->SetShadersMainThread(shaders.programs, shaders.params, nullptr, nullptr);
        client->SetViewport(RectInt{1, 2, 30, 40});
        GfxDisplayList* list = nullptr;
        // A non-fatal check, since an ASSERT would leave just this helper and not the test. The
        // list is therefore tested for null before use.
        EXPECT_TRUE(client->EndRecording(&list, &sheets[0]));
        device.GetBuiltinParamValues().vectors[BuiltinTimeIndex()] = Vector4f(5, 6, 7, 8);
        if (list != nullptr)
        {
            list->Call(&sheets[1]);
            list->Release();
        }
        return;
    }
    // Stands for the first run of the recorded commands: sheet 0 with the time still at (1, 2, 3,
    // 4).
    BindWithValues(device, shaders, &sheets[0]);
    device.SetViewport(RectInt{1, 2, 30, 40});
    // Has to sit between the two pairs. Moved up, it would change the values of the recorded run;
    // moved down, those of the call.
    device.GetBuiltinParamValues().vectors[BuiltinTimeIndex()] = Vector4f(5, 6, 7, 8);
    BindWithValues(device, shaders, &sheets[1]);
    device.SetViewport(RectInt{1, 2, 30, 40});
}

// Every new or changed operation once, on the device given (a client or the real device).
GpuProgram* RunOperations(GfxDevice& device, Surfaces& surfaces)
{
    // A vertex program must already be bound (see BindVertexProgram), or the primitive ended below
    // would not be drawn as a chunk.
    device.ImmediateBegin(kPrimitiveTriangles, -1);
    device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    device.ImmediateTexCoordAll(0.5f, 0.25f, 0.125f);
    device.ImmediateTexCoord(3, 7.0f, 8.0f, 9.0f);
    // Three vertices make one triangle. Each has its own position and red value, for example (2,
    // 4, 6) with red 2 for i = 2, so swapped or repeated vertices change the chunk's bytes.
    for (int i = 0; i < 3; ++i)
    {
        device.ImmediateColor(float(i), 0.5f, 0.25f, 1.0f);
        device.ImmediateVertex(float(i), float(2 * i), float(3 * i));
    }
    device.ImmediateEnd();

    device.SetConstantBuffers(2, kKeys, kResizedKeys, 64);
    const uint8_t values[6] = {1, 2, 3, 4, 5, 6};
    device.UpdateConstantBuffer(kKeys[0], values, sizeof(values));
    // An update with null data still counts as an upload on the real device. It is one of the four
    // expected: two here and two from the fenced call.
    device.UpdateConstantBuffer(kKeys[1], nullptr, 32);
    // The device fills in the block pointers, the caller writes the contents, and the fenced
    // update then hands the blocks over. They must not be touched or freed here afterwards.
    void* blocks[2] = {};
    const uint32_t sizes[2] = {4, 8};
    device.AllocateConstantBufferUpdateData(blocks, sizes, 2);
    // Different fill bytes and sizes, four of 0xA1 and eight of 0xB2, tell the two blocks apart in
    // the recorded uploads.
    std::memset(blocks[0], 0xA1, sizes[0]);
    std::memset(blocks[1], 0xB2, sizes[1]);
    // A default wait handle is enough because the blocks were filled on this thread before the
    // call.
    device.UpdateConstantBuffersAfterFence(JobWaitHandle(), blocks, kKeys, sizes, 2);

    surfaces.color = device.AllocRenderSurface(true);
    surfaces.depth = device.AllocRenderSurface(false);
    // The setup is a temporary that dies with this statement, so a client that queues the pass
    // must have copied its lists by the time the call returns. Beginning also enters subpass 0, so
    // the single ValidateNextSubPass leads to subpass 1, the last.
    ValidateBeginRenderPass(device, TwoSubpassPass(surfaces.color, surfaces.depth));
    ValidateNextSubPass(device);
    ValidateEndRenderPass(device);

    const ValueBindPrograms shaders;
    RunShaderBinds(device, shaders);

    GpuProgramCreationParams params;
    const uint8_t source[16] = {};
    // The program is returned directly, so a threaded client has to wait for its worker here. The
    // caller therefore gets a real pointer even before it syncs.
    return device.CreateGpuProgram(kGpuProgramMetalVS, source, sizeof(source), params);
}

// What the operations left on the real device.
struct Outcome
{
    // The values are copied out of the recording device, so an outcome stays comparable after that
    // device has gone on or been destroyed.
    size_t chunkDraws = 0;
    std::vector<uint8_t> chunkVertices;
    // Key and bytes in the order of arrival, so both a reordered and an altered upload make two
    // outcomes differ.
    std::vector<std::pair<ConstantBufferKey, std::vector<uint8_t>>> uploads;
    // The calls whose texts name no object.
    std::vector<std::string> texts;
    // Per program bind, the vertex stage's values.
    std::vector<std::vector<uint8_t>> vertexValues;
    // Comparable between devices because the factory hands out the same object to all of them.
    // Surfaces are not, which is why they are reduced to a flag below.
    GpuProgram* program = nullptr;
    // The pass and the last targets named the real surfaces.
    bool realSurfaces = false;

    // Compares member by member, so a field added to the struct takes part in the comparison
    // without further code.
    bool operator==(const Outcome&) const = default;
};

// The surfaces must be those of the real device, so callers with a client pass them through
// RealSurfaceOf. With a worker thread, sync first: this reads the real device's records from the
// calling thread.
Outcome OutcomeOf(const GfxDeviceRecording& real, GpuProgram* program, RenderSurfaceBase* realColor,
                  RenderSurfaceBase* realDepth)
{
    Outcome outcome;
    outcome.chunkDraws = real.CountCalls("DynamicVBO::DrawChunk");
    outcome.chunkVertices = real.GetLastReleasedChunkVertices();
    for (const GfxDeviceRecording::ConstantBufferUpload& upload : real.GetConstantBufferUploads())
        outcome.uploads.emplace_back(upload.key, upload.bytes);
    // Walking the calls on the outside keeps the order in which the device got them. A call
    // matches at most one of the names and is added once, as in "NextSubPass(0)".
    for (const GfxRecordedCall& call : real.GetCalls())
    {
        for (const char* name : {"SetConstantBuffers", "Clear", "BeginRenderPass", "NextSubPass", "EndRenderPass",
                                 "SetViewport", "CreateGpuProgram"})
        {
            if (call.name == name)
                outcome.texts.push_back(call.name + "(" + call.arguments + ")");
        }
    }
    for (const GfxDeviceRecording::ShaderBind& bind : real.GetShaderBinds())
        outcome.vertexValues.push_back(bind.values[kShaderVertex]);
    outcome.program = program;
    const RenderPassSetup& pass = real.GetRenderPass();
    const RenderTargetSetup* targets = real.GetLastRenderTargetSetup();
    // The null and size checks come first so that the short-circuit guards the indexing and the
    // targets pointer. Of the last targets just the depth is compared, since the second subpass
    // has no colour attachment.
    outcome.realSurfaces = realColor != nullptr && realDepth != nullptr && pass.attachments.size() == 2 &&
                           pass.attachments[0].surface == realColor && pass.attachments[1].surface == realDepth &&
                           targets != nullptr && targets->depth == realDepth;
    return outcome;
}
}

TEST(GfxDeviceClientRoundTripTest, EveryRouteLeavesTheSameOnTheRealDevice)
{
    // Both scopes are declared before the devices and so end after them: the caps and the program
    // factory hold for all three routes.
    ScopedNativeRenderPasses native(true);
    ScopedProgramFactory factory;

    // Called on the real device itself.
    GfxDeviceRecording direct(kMemGfxDevice, kGfxRendererMetal);
    BindVertexProgram(direct, false);
    // Drops the bind made for set-up, so that three binds and not four are counted below.
    direct.ClearCalls();
    Surfaces directSurfaces;
    GpuProgram* directProgram = RunOperations(direct, directSurfaces);
    // Taken before the surfaces are deallocated, since their addresses are compared with those in
    // the recorded pass.
    const Outcome expected = OutcomeOf(direct, directProgram, directSurfaces.color, directSurfaces.depth);
    direct.DeallocRenderSurface(directSurfaces.color);
    direct.DeallocRenderSurface(directSurfaces.depth);
    // Something of every operation arrived.
    EXPECT_EQ(expected.chunkDraws, 1u);
    EXPECT_EQ(expected.chunkVertices.size(), 3 * sizeof(ImmediateVertexData));
    // Two from UpdateConstantBuffer, one of them without data, and two from the fenced update.
    EXPECT_EQ(expected.uploads.size(), 4u);
    // Calls in order of arrival. The last text carries the program type and the 16 bytes of
    // source.
    EXPECT_EQ(expected.texts,
              (std::vector<std::string>{"SetConstantBuffers(2, \"400000000b>400000000b 800000000c>18000000000c\", 64)",
                                        "BeginRenderPass(0)", "NextSubPass(0)", "Clear(7, (0.25,0.5,0.75,1), 1, 3)",
                                        "NextSubPass(1)", "EndRenderPass(1)", "SetViewport((1,2,30,40))",
                                        "SetViewport((1,2,30,40))", "CreateGpuProgram(23, 16)"}));
    // A bind of its own and two of the list, each with the values of its time and sheet.
    const ValueBindPrograms shaders;
    // Rebuilt here on its own, with the values RunShaderBinds gives the list's call, so the last
    // bind is checked against a separate calculation.
    ShaderPropertySheet secondSheet;
    secondSheet.SetVector(GetPropertyID("_BindTint"), Vector4f(2, 3, 4, 5));
    // Fatal, because the next checks index the binds.
    ASSERT_EQ(expected.vertexValues.size(), 3u);
    EXPECT_EQ(expected.vertexValues[2], ExpectedBindValues(shaders.vertexParams, &secondSheet, Vector4f(5, 6, 7, 8)));
    // The recorded run and the call must differ. If they were equal, a client that replayed stale
    // values would still match the expected outcome.
    EXPECT_NE(expected.vertexValues[1], expected.vertexValues[2]);
    EXPECT_EQ(expected.program, &MadeProgram());
    EXPECT_TRUE(expected.realSurfaces);

    // Forwarded by a client without a command queue.
    {
        // Without a queue the calls reach the real device on this thread at once, so this block
        // needs no sync before it reads the outcome.
        ClientOverRenderWorker forwarding(false, kGfxRendererMetal);
        BindVertexProgram(*forwarding.client, true);
        forwarding.real->ClearCalls();
        Surfaces surfaces;
        GpuProgram* program = RunOperations(*forwarding.client, surfaces);
        EXPECT_EQ(OutcomeOf(*forwarding.real, program, RealSurfaceOf(surfaces.color), RealSurfaceOf(surfaces.depth)),
                  expected);
        // The client built no primitive of its own.
        EXPECT_EQ(forwarding.client->GetImmediateModeState().writePointer, nullptr);
        forwarding.client->DeallocRenderSurface(surfaces.color);
        forwarding.client->DeallocRenderSurface(surfaces.depth);
    }

    // Recorded by a threaded client and replayed by its render worker.
    {
        ClientOverRenderWorker threaded(true, kGfxRendererMetal);
        ASSERT_TRUE(threaded.started);
        BindVertexProgram(*threaded.client, true);
        // The worker may still be replaying the bind. Without this wait the bind could arrive
        // after the clear and be counted with the operations.
        threaded.Sync();
        threaded.real->ClearCalls();
        Surfaces surfaces;
        GpuProgram* program = RunOperations(*threaded.client, surfaces);
        // Waits until the worker has replayed what was recorded; the real device's records are
        // complete and quiet after that.
        threaded.Sync();
        EXPECT_EQ(OutcomeOf(*threaded.real, program, RealSurfaceOf(surfaces.color), RealSurfaceOf(surfaces.depth)),
                  expected);
        threaded.client->DeallocRenderSurface(surfaces.color);
        threaded.client->DeallocRenderSurface(surfaces.depth);
    }
}

TEST(GfxDeviceClientRoundTripTest, EachOperationWritesItsCommandAndPayloadAndSubmitsAsTheTableSays)
{
    ScopedNativeRenderPasses native(true);
    ClientOverRecording device(true);
    GfxDeviceClient& client = *device.client;
    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    // Takes the two allocation commands off the queue, so the first case finds nothing but its own
    // command.
    device.SubmitAndDrain();
    // Kept in a variable for the whole test: the case lambda refers to it, and the expected
    // attachment bytes are read from it.
    const RenderPassSetup pass = TwoSubpassPass(color, depth);
    const uint8_t values[6] = {9, 8, 7, 6, 5, 4};

    // Subpass lists as the decoder keeps them: counts, indices and the read-only word.
    std::vector<uint8_t> subPasses;
    auto append = [&subPasses](const std::vector<uint8_t>& bytes) { subPasses.insert(subPasses.end(), bytes.begin(), bytes.end()); };
    // First subpass: no inputs, one colour index of 0, depth not read-only. That is 8 + 8 + 4 + 4
    // = 24 bytes without padding.
    append(BytesOf(uint64_t(0)));
    append(BytesOf(uint64_t(1)));
    append(BytesOf(int32_t(0)));
    append(BytesOf(uint32_t(0)));
    // Second subpass: one input index of 0, no colours, depth read-only. Another 24 bytes, which
    // makes 48 for the whole item. Inputs come before colours in both.
    append(BytesOf(uint64_t(1)));
    append(BytesOf(int32_t(0)));
    append(BytesOf(uint64_t(0)));
    append(BytesOf(uint32_t(1)));

    struct Case
    {
        const char* name;
        std::function<void()> call;
        uint32_t id;
        // True if the client hands the command to the reader by itself; false if it stays unseen
        // until something else submits.
        bool submits;
        // The expected payload, one byte vector per decoded item in the order written. An empty
        // inner vector is an item of no bytes, while an empty outer one means no payload at all.
        std::vector<std::vector<uint8_t>> items;
    };
    // The cases share one client and run in this order: the immediate calls lie between begin and
    // end, and the subpass steps follow the pass's begin. Note the update without data: the caller
    // passes size 32, but the command carries size 0 and an empty item.
    const Case cases[] = {
        {"ImmediateBegin", [&] { client.ImmediateBegin(kPrimitiveLineStrip, 5); }, kGfxCmdImmediateBegin, true,
         {BytesOf(GfxCmdImmediateBegin{kPrimitiveLineStrip, 5})}},
        {"ImmediateNormal", [&] { client.ImmediateNormal(4, 5, 6); }, kGfxCmdImmediateNormal, false,
         {BytesOf(4.0f), BytesOf(5.0f), BytesOf(6.0f)}},
        {"ImmediateColor", [&] { client.ImmediateColor(0.25f, 0.5f, 0.75f, 1); }, kGfxCmdImmediateColor, false,
         {BytesOf(0.25f), BytesOf(0.5f), BytesOf(0.75f), BytesOf(1.0f)}},
        {"ImmediateTexCoordAll", [&] { client.ImmediateTexCoordAll(7, 8, 9); }, kGfxCmdImmediateTexCoordAll, false,
         {BytesOf(7.0f), BytesOf(8.0f), BytesOf(9.0f)}},
        {"ImmediateTexCoord", [&] { client.ImmediateTexCoord(2, 1, 2, 3); }, kGfxCmdImmediateTexCoord, false,
         {BytesOf(int32_t(2)), BytesOf(1.0f), BytesOf(2.0f), BytesOf(3.0f)}},
        {"ImmediateVertex", [&] { client.ImmediateVertex(1, 2, 3); }, kGfxCmdImmediateVertex, true,
         {BytesOf(1.0f), BytesOf(2.0f), BytesOf(3.0f)}},
        {"ImmediateEnd", [&] { client.ImmediateEnd(); }, kGfxCmdImmediateEnd, true, {}},
        {"UpdateConstantBuffer", [&] { client.UpdateConstantBuffer(kKeys[1], values, sizeof(values)); },
         kGfxCmdUpdateConstantBuffer, false,
         {BytesOf(GfxCmdConstantBufferUpdate{kKeys[1], sizeof(values)}), BytesOf(values, sizeof(values))}},
        {"UpdateConstantBuffer without data", [&] { client.UpdateConstantBuffer(kKeys[0], nullptr, 32); },
         kGfxCmdUpdateConstantBuffer, false, {BytesOf(GfxCmdConstantBufferUpdate{kKeys[0], 0}), {}}},
        {"SetConstantBuffers", [&] { client.SetConstantBuffers(2, kKeys, kResizedKeys, 64); },
         kGfxCmdSetConstantBuffers, false,
         {BytesOf(uint64_t(2)), BytesOf(kKeys, sizeof(kKeys)), BytesOf(kResizedKeys, sizeof(kResizedKeys)),
          BytesOf(int32_t(64))}},
        {"BeginRenderPass", [&] { ValidateBeginRenderPass(client, pass); }, kGfxCmdBeginRenderPass, true,
         {BytesOf(uint64_t(2)), subPasses, BytesOf(uint64_t(2)),
          BytesOf(pass.attachments.data(), 2 * sizeof(RenderPassAttachment)), BytesOf(int32_t(1))}},
        {"NextSubPass", [&] { ValidateNextSubPass(client); }, kGfxCmdNextSubPass, true, {}},
        {"EndRenderPass", [&] { ValidateEndRenderPass(client); }, kGfxCmdEndRenderPass, true, {}},
    };
    for (const Case& c : cases)
    {
        c.call();
        // Drained without submitting first, which shows whether the call submitted on its own. If
        // it did, the command is already in hand and a second drain would lose it, hence the
        // condition below.
        std::vector<GfxDecodedCommand> commands = device.Drain();
        EXPECT_EQ(commands.size(), c.submits ? 1u : 0u) << c.name;
        if (!c.submits)
            commands = device.SubmitAndDrain();
        // Exactly one command per call. Fatal, as are the item counts, because the following lines
        // index into the result.
        ASSERT_EQ(commands.size(), 1u) << c.name;
        EXPECT_EQ(commands[0].id, c.id) << c.name;
        ASSERT_EQ(commands[0].items.size(), c.items.size()) << c.name;
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(commands[0].items[i].bytes, c.items[i]) << c.name << " item " << i;
    }
    // The real device saw none of it.
    EXPECT_EQ(device.real->GetCalls().size(), 0u);

    // Nothing replays the queue in this test, so the deallocation commands are drained and the
    // memory they point to is freed here. The queue is empty beforehand, so the loop needs no
    // check of the command id.
    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
    for (const GfxDecodedCommand& command : device.SubmitAndDrain())
        MemoryFree(command.Value<void*>(0), kMemGfxThread);
}

TEST(GfxDeviceClientRoundTripTest, FencedConstantBufferBlocksTravelAsAddressesWithKeysAndSizes)
{
    ClientOverRecording device(true);
    GfxDeviceClient& client = *device.client;
    void* blocks[2] = {};
    const uint32_t sizes[2] = {16, 48};
    client.AllocateConstantBufferUpdateData(blocks, sizes, 2);
    ASSERT_NE(blocks[0], nullptr);
    client.UpdateConstantBuffersAfterFence(JobWaitHandle(), blocks, kKeys, sizes, 2);
    const std::vector<GfxDecodedCommand> commands = device.SubmitAndDrain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, kGfxCmdUpdateConstantBuffersAfterFence);
    // Item 0 is the fixed header, and the count is read at its offset within it. The three arrays
    // follow as items 1 to 3.
    EXPECT_EQ(commands[0].Value<uint64_t>(0, offsetof(GfxCmdConstantBuffersAfterFence, count)), 2u);
    // The bytes compared are the two pointers themselves and not the contents of the blocks, so
    // the blocks are not copied into the queue.
    EXPECT_EQ(commands[0].items[1].bytes, BytesOf(blocks, sizeof(blocks)));
    EXPECT_EQ(commands[0].items[2].bytes, BytesOf(kKeys, sizeof(kKeys)));
    // The caller's sizes are 32 bits wide but travel as 64, so {16, 48} takes up 16 bytes in the
    // command and not 8.
    const uint64_t wideSizes[2] = {16, 48};
    EXPECT_EQ(commands[0].items[3].bytes, BytesOf(wideSizes, sizeof(wideSizes)));
    // Freed as the device frees them after the upload, here on the test's thread.
    MemoryFree(blocks[0], kMemTempAlloc);
    MemoryFree(blocks[1], kMemTempAlloc);
}

TEST(GfxDeviceClientRoundTripTest, WithoutNativePassesTheClientRunsThePassAsTargetsAndClears)
{
    // With this cap off, the same pass calls must produce no render pass commands at all.
    ScopedNativeRenderPasses native(false);
    ClientOverRecording device(true);
    GfxDeviceClient& client = *device.client;
    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    device.SubmitAndDrain();

    ValidateBeginRenderPass(client, TwoSubpassPass(color, depth));
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
    ValidateNextSubPass(client);
    ValidateEndRenderPass(client);
    std::vector<uint32_t> ids;
    for (const GfxDecodedCommand& command : device.SubmitAndDrain())
        ids.push_back(command.id);
    // Beginning the pass gives the first targets and the clear, the next subpass gives the second
    // targets, and ending it writes nothing.
    EXPECT_EQ(ids, (std::vector<uint32_t>{kGfxCmdSetRenderTargets, kGfxCmdClear, kGfxCmdSetRenderTargets}));

    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
    for (const GfxDecodedCommand& command : device.SubmitAndDrain())
        MemoryFree(command.Value<void*>(0), kMemGfxThread);
}

TEST(GfxDeviceClientRoundTripTest, InsideANativePassTheTargetsAreThoseOfTheRunningSubpass)
{
    ScopedNativeRenderPasses native(true);
    ClientOverRecording device(true);
    GfxDeviceClient& client = *device.client;
    RenderSurfaceBase* color = client.AllocRenderSurface(true);
    RenderSurfaceBase* depth = client.AllocRenderSurface(false);
    // Targets unlike those of the pass are set first, so the checks can tell the subpass's
    // surfaces from the ones set outside it.
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = client.GetBackBufferColorSurface();
    backBuffer.colorCount = 1;
    client.SetRenderTargets(backBuffer);

    ValidateBeginRenderPass(client, TwoSubpassPass(color, depth));
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
    // An index past the active count gives null, not the surface from an earlier setup.
    EXPECT_EQ(client.GetActiveRenderColorSurface(1), nullptr);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    ValidateNextSubPass(client);
    // The second subpass reads the colour as an input, so it has no colour target, while the depth
    // stays bound although it is read-only.
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 0);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), nullptr);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
    ValidateEndRenderPass(client);
    // Outside the pass the mirrors answer again.
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), client.GetBackBufferColorSurface());
    // Null because the back buffer setup above left its depth unset.
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), nullptr);

    client.DeallocRenderSurface(color);
    client.DeallocRenderSurface(depth);
    // The queue was never drained in this test, so allocation, target and pass commands come along
    // too. Just the deallocations carry a pointer to free, hence the check of the id.
    for (const GfxDecodedCommand& command : device.SubmitAndDrain())
    {
        if (command.id == kGfxCmdDeallocRenderSurface)
            MemoryFree(command.Value<void*>(0), kMemGfxThread);
    }
}

TEST(GfxDeviceClientRoundTripTest, ProgramsAreMadeByTheWorkerOrDirectlyByTheDevicesOwner)
{
    ScopedProgramFactory factory;
    ThreadedClient device(kTolvaRenderingAPIMetal);
    ASSERT_NE(device.client, nullptr);
    device.real->ClearCalls();
    GpuProgramCreationParams params;
    const uint8_t source[8] = {};

    // The call returns the program the worker made, so it has to wait for the worker to finish the
    // command.
    EXPECT_EQ(device.client->CreateGpuProgram(kGpuProgramMetalFS, source, sizeof(source), params), &MadeProgram());
    EXPECT_EQ(device.worker->Count(kGfxCmdCreateGpuProgram), 1u);

    // The owner of the real device makes it at once; waiting for the worker would never end.
    device.client->AcquireThreadOwnership();
    EXPECT_EQ(device.client->CreateGpuProgram(kGpuProgramMetalVS, source, sizeof(source), params), &MadeProgram());
    device.client->ReleaseThreadOwnership();
    // Still one: the second program did not pass through the worker's commands.
    EXPECT_EQ(device.worker->Count(kGfxCmdCreateGpuProgram), 1u);
    std::vector<std::string> programs;
    for (const std::string& text : device.real->GetCallTexts())
    {
        // With a start position of 0, rfind can match at the beginning alone, so this is a test
        // for the prefix.
        if (text.rfind("CreateGpuProgram", 0) == 0)
            programs.push_back(text);
    }
    // The fragment program (24) came through the worker and the vertex program (23) from the
    // owner, both with 8 bytes of source and in the order of the calls.
    EXPECT_EQ(programs, (std::vector<std::string>{"CreateGpuProgram(24, 8)", "CreateGpuProgram(23, 8)"}));
}

namespace
{
// Where the streamed-texture upload runs: the device and thread the services are called on.
class UploadServicesProbe final : public GfxDeviceServices
{
public:
    struct Call
    {
        GfxDevice* device;
        std::thread::id thread;
        std::string text;
    };
    // Setting the services returns the ones that were installed, which are kept so that the
    // destructor can put them back.
    UploadServicesProbe() : m_Previous(SetGfxDeviceServices(this)) {}
    ~UploadServicesProbe() override { SetGfxDeviceServices(m_Previous); }
    void AsyncResourceUpload(GfxDevice& device, int32_t slice, int32_t size, TextureID waitFor) override
    {
        Add(device, "AsyncResourceUpload(" + std::to_string(slice) + ", " + std::to_string(size) + ", " +
                        std::to_string(waitFor.m_ID) + ")");
    }
    void WaitOnAsyncUpload(GfxDevice& device, TextureID texture, void* request, uint32_t generation, int32_t size) override
    {
        // The request is checked by address and written as a fixed word, since a printed pointer
        // would change from run to run.
        Add(device, "WaitOnAsyncUpload(" + std::to_string(texture.m_ID) + ", " + (request == &kRequest ? "request" : "?") +
                        ", " + std::to_string(generation) + ", " + std::to_string(size) + ")");
    }
    // Returns a copy made under the lock, so the caller can go through it while another thread may
    // still add calls.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }
    // Just its address matters, as a recognisable request pointer.
    static int kRequest;

private:
    void Add(GfxDevice& device, std::string text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The thread id is taken inside the service call, so it names the thread that runs the
        // upload and not the one that asked for it.
        m_Calls.push_back({&device, std::this_thread::get_id(), std::move(text)});
    }
    GfxDeviceServices* m_Previous;
    std::mutex m_Mutex;
    std::vector<Call> m_Calls;
};
int UploadServicesProbe::kRequest = 0;
} // namespace

// The upload manager runs on the device's thread: with the worker on its own thread both
// operations travel to it and reach the real device there, the wait returning only once the
// worker has run it; without a worker the real device runs them at once on the caller's thread.
TEST(GfxDeviceClientRoundTripTest, StreamedTextureUploadsRunOnTheDevicesThread)
{
    for (const bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded ? "worker thread" : "no worker");
        ClientOverRenderWorker device(threaded);
        ASSERT_TRUE(device.started);
        UploadServicesProbe probe;
        device.client->AsyncResourceUpload(3, 8, TextureID(9));
        device.client->WaitOnAsyncUpload(TextureID(9), &UploadServicesProbe::kRequest, 4, 16);
        // Read without a sync on purpose: the wait itself must not return before the worker has
        // run both operations.
        const std::vector<UploadServicesProbe::Call> calls = probe.Calls();
        ASSERT_EQ(calls.size(), 2u) << "the wait returns after the worker ran both";
        EXPECT_EQ(calls[0].text, "AsyncResourceUpload(3, 8, 9)");
        EXPECT_EQ(calls[1].text, "WaitOnAsyncUpload(9, request, 4, 16)");
        for (const UploadServicesProbe::Call& call : calls)
        {
            EXPECT_EQ(call.device, device.real) << call.text;
            // Compares two truths: the calling thread differs from the test's exactly when there
            // is a worker thread.
            EXPECT_EQ(call.thread != std::this_thread::get_id(), threaded) << call.text;
        }
        // The probe is declared after the device and so is destroyed first. Syncing here leaves
        // the worker nothing queued that could still call it.
        device.Sync();
    }
}

TEST(GfxDeviceClientRoundTripTest, PropertySheetsReachTheRealDeviceCopiedOrSharedByEveryRoute)
{
    // What the real device gets when called directly.
    GfxDeviceRecording direct(kMemGfxDevice, kGfxRendererMetal);
    // Starts with one reference, held by this test. The count is checked after each route and the
    // reference given up at the end.
    ShaderPropertySheet* shared = ShaderPropertySheet::Create(kMemShader);
    shared->SetFloat(GetPropertyID("_SheetScale"), 2.5f);
    shared->SetVector(GetPropertyID("_SheetTint"), Vector4f(1, 2, 3, 4));
    ShaderPropertySheet empty;
    direct.SetShaderPropertiesCopied(*shared);
    direct.SetShaderPropertiesShared(*shared);
    const std::vector<std::string> expected = direct.GetCallTexts();
    // The shared call passes the sheet on as a copied one.
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_NE(expected[0].find("_SheetScale=2.5"), std::string::npos);

    const struct
    {
        const char* name;
        bool threaded;
        bool recorded;
    } routes[] = {{"forwarded", false, false}, {"threaded", true, false}, {"recorded into a list", true, true}};
    for (const auto& route : routes)
    {
        ClientOverRenderWorker device(route.threaded, kGfxRendererMetal);
        ASSERT_TRUE(device.started) << route.name;
        GfxDisplayList* list = nullptr;
        if (route.recorded)
            device.client->BeginRecording();
        device.client->SetShaderPropertiesCopied(*shared);
        device.client->SetShaderPropertiesShared(*shared);
        // An empty sheet is not sent at all, shared or copied.
        device.client->SetShaderPropertiesShared(empty);
        device.client->SetShaderPropertiesCopied(empty);
        if (route.recorded)
        {
            EXPECT_TRUE(device.client->EndRecording(&list, nullptr)) << route.name;
            // The recorded calls also run once while recording. Waiting for them before the clear
            // leaves just the replay's calls to be compared.
            device.Sync();
            device.real->ClearCalls();
            // A replay of the list passes the same sheets again.
            ASSERT_NE(list, nullptr) << route.name;
            list->Call(nullptr);
        }
        device.Sync();
        std::vector<std::string> texts = device.real->GetCallTexts();
        // Other calls the route may cause on the real device are dropped; the order of the sheet
        // calls is kept.
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [](const std::string& t) { return t.rfind("SetShaderProperties", 0) != 0; }),
                    texts.end());
        if (route.recorded)
        {
            // A list keeps a copy in place of the shared sheet.
            EXPECT_EQ(texts, (std::vector<std::string>{expected[0], expected[0]})) << route.name;
        }
        else if (route.threaded)
        {
            // The worker's rebuilt copy and the shared sheet itself, its reference dropped.
            EXPECT_EQ(texts, expected) << route.name;
        }
        else
        {
            // Forwarded as they are, the empty sheets too.
            ASSERT_EQ(texts.size(), 6u) << route.name;
            // The two filled sheets give three texts and the two empty ones another three, which
            // makes the six checked above.
            EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), expected) << route.name;
        }
        // References taken on the way must have been dropped by now. For the recorded route the
        // list is still alive here, so this also shows that it holds no reference to the shared
        // sheet.
        EXPECT_EQ(shared->GetRefCount(), 1) << route.name;
        if (list != nullptr)
            list->Release();
    }
    shared->Release();
}

TEST(GfxDeviceClientRoundTripTest, ComputeResourcesReachTheRealDeviceByEveryRoute)
{
    // The arrays run in parallel: entry 1 is texture 8 with mip 2 at bind point 3. The resources
    // struct holds pointers to them, so they must outlive its use.
    const int32_t textureIDs[] = {7, 8}, mips[] = {0, 2}, bindPoints[] = {1, 3};
    const int32_t samplers[] = {5};
    const int32_t bufferValues[] = {11, 12, 13}, bindings[] = {0, 1, 2}, counters[] = {-1, 4, -1}, offsets[] = {0, 16, 0};
    const int32_t writeBuffers[] = {21}, writeTextures[] = {9}, writeMips[] = {1}, writeSlots[] = {int32_t(0x80000002)};
    const uint32_t writeFlags[] = {3};
    GfxComputeResources resources;
    resources.textureCount = 2;
    resources.textureIDs = textureIDs;
    resources.textureMips = mips;
    resources.textureBindPoints = bindPoints;
    resources.samplerCount = 1;
    resources.samplerSlots = samplers;
    resources.bufferCount = 3;
    resources.bufferValues = bufferValues;
    resources.bufferBindings = bindings;
    resources.bufferCounters = counters;
    resources.bufferCounterOffsets = offsets;
    resources.randomWriteCount = 1;
    resources.randomWriteBufferValues = writeBuffers;
    resources.randomWriteTextureIDs = writeTextures;
    resources.randomWriteMips = writeMips;
    resources.randomWriteFlags = writeFlags;
    resources.randomWriteSlots = writeSlots;
    // Counts of zero. Unlike an empty property sheet on a threaded client, this set is still sent,
    // so two calls are expected.
    const GfxComputeResources none;

    GfxDeviceRecording direct(kMemGfxDevice, kGfxRendererMetal);
    direct.UpdateComputeResources(resources);
    direct.UpdateComputeResources(none);
    const std::vector<std::string> expected = direct.GetCallTexts();
    ASSERT_EQ(expected.size(), 2u);
    // Spells out the fields so that a swapped array shows: t8/2@3 is texture, mip and bind point,
    // and b12@1+4:16 is buffer value, binding, counter and counter offset. A counter of -1 is
    // passed on as it is, giving b11@0+-1:0.
    EXPECT_NE(expected[0].find("t8/2@3 s5 b11@0+-1:0 b12@1+4:16"), std::string::npos) << expected[0];

    for (bool threaded : {false, true})
    {
        ClientOverRenderWorker device(threaded, kGfxRendererMetal);
        ASSERT_TRUE(device.started);
        device.client->UpdateComputeResources(resources);
        device.client->UpdateComputeResources(none);
        // Needed for the worker's route, where the calls may still be queued when the client
        // returns.
        device.Sync();
        std::vector<std::string> texts = device.real->GetCallTexts();
        texts.erase(std::remove_if(texts.begin(), texts.end(),
                                   [](const std::string& t) { return t.rfind("UpdateComputeResources", 0) != 0; }),
                    texts.end());
        EXPECT_EQ(texts, expected) << (threaded ? "threaded" : "forwarded");
    }
}
