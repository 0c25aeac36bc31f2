// The render thread end to end: scripted frames made through a threaded device client, whose
// render worker replays them on a recording device, leave the same call log as the same
// frames made directly on a recording device.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/batching/MeshChannelLayout.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxRenderWorker.h"

namespace
{
// One frame touching every group of commands: frames and statistics, state objects and
// fixed-function state, transforms, textures, constant buffers, buffers and their writes,
// vertex declarations and draws, render surfaces and targets, immediate mode, the dynamic
// buffer, dynamic batching, compute buffers, names, and a flush.
// State objects are made once per device (the client keeps one per description, so it would
// not ask again for an equal one).
struct ScriptStates
{
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    const DeviceRasterState* raster = nullptr;
    VertexDeclaration* declaration = nullptr;
};

void ScriptFrame(GfxDevice& device, int frame, ScriptStates& states)
{
    const float f = float(frame);
    device.BeginFrame();
    device.BeginFrameStats();

    GfxBlendState blend;
    blend.renderTargets[0].writeMask = uint8_t(frame & 15);
    device.SetBlendState(device.CreateBlendState(blend));
    if (frame == 0)
    {
        states.depth = device.CreateDepthState(GfxDepthState());
        states.stencil = device.CreateStencilState(GfxStencilState());
        states.raster = device.CreateRasterState(GfxRasterState());
        VertexChannelsLayout layout;
        layout.words[0] = 0x11;
        states.declaration = device.GetVertexDeclaration(layout);
    }
    VertexDeclaration* declaration = states.declaration;
    device.SetDepthState(states.depth);
    device.SetStencilState(states.stencil, frame);
    device.SetRasterState(states.raster);
    device.SetViewport(RectInt{0, 0, 320 + frame, 200});
    device.SetScissorRect(RectInt{1, 2, 30, 40});
    device.DisableScissor();
    device.SetWireframe((frame & 1) != 0);
    device.SetReverseCulling((frame & 1) != 0);
    device.SetForceCullMode(frame % 3 - 1);
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.25f, 0.5f, f, 1.0f), 1.0f, 0);

    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = f;
    device.SetWorldMatrix(matrix);
    device.SetViewMatrix(matrix);
    device.SetProjectionMatrix(matrix);
    device.SetStereoViewport(1, RectInt{0, 0, 16, 16});

    std::vector<uint8_t> pixels(64, uint8_t(frame));
    TextureUploadDesc upload;
    upload.width = 4;
    upload.height = 4;
    upload.data = pixels.data();
    upload.dataSize = pixels.size();
    const TextureID texture(100 + frame);
    device.UploadTexture2D(texture, upload);
    device.SetTextureName(texture, "ScriptTexture");
    GfxTextureBinding binding;
    binding.texture = texture;
    device.SetTextures(kShaderVertex, 1, &binding);

    const uint32_t constants[4] = {1, 2, 3, uint32_t(frame)};
    device.UpdateConstantBuffer(ConstantBufferKey(7), constants, sizeof(constants));

    GfxBufferDesc desc;
    desc.size = 48;
    std::vector<uint8_t> contents(48, 3);
    GfxBuffer* buffer = device.CreateBuffer(desc, contents.data());
    contents.assign(48, 4);
    device.UpdateBuffer(buffer, contents.data());
    uint8_t* write = static_cast<uint8_t*>(device.BeginBufferWrite(buffer, 8, 16));
    if (write != nullptr)
        std::memset(write, frame, 16);
    device.EndBufferWrite(buffer, 16);
    VertexStreamSource stream{buffer, 12};
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 4;
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, declaration);

    RenderSurfaceBase* surface = device.AllocRenderSurface(true);
    surface->width = 64;
    surface->height = 32;
    device.CreateColorSurfaceStorage(surface, 0);
    RenderTargetSetup targets;
    targets.color[0] = surface;
    targets.colorCount = 1;
    device.SetRenderTargets(targets);
    device.DiscardContents(surface);
    RenderTargetSetup back;
    back.color[0] = device.GetBackBufferColorSurface();
    back.depth = device.GetBackBufferDepthSurface();
    back.colorCount = 1;
    device.SetRenderTargets(back);
    device.DestroyRenderSurfaceStorage(surface);
    device.DeallocRenderSurface(surface);

    device.ImmediateBegin(kPrimitiveTriangles, -1);
    for (int v = 0; v < 3; ++v)
        device.ImmediateVertex(float(v), f, 0.0f);
    device.ImmediateEnd();

    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (vbo.GetChunkWithIndexSize(12, 3, 2, 3, kPrimitiveTriangles, &chunk))
    {
        std::memset(chunk.vbPtr, frame, 36);
        const uint16_t indices[3] = {0, 1, 2};
        std::memcpy(chunk.ibPtr, indices, sizeof(indices));
        vbo.ReleaseChunk(chunk, 3, 3);
        vbo.DrawChunk(chunk, 1, 12, declaration, nullptr, 0);
    }

    static const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const uint16_t triangle[3] = {0, 1, 2};
    MeshChannelLayout mesh;
    mesh.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    mesh.streamStrides[0] = 12;
    mesh.streamData[0] = reinterpret_cast<const uint8_t*>(positions);
    device.BeginDynamicBatching(1, 1, 12, declaration, 6, 6, 0);
    device.DynamicBatchMesh(matrix, mesh, 0, 3, triangle, 3);
    device.DynamicBatchMesh(kIdentityMatrix4x4f, mesh, 0, 3, triangle, 3);
    device.EndDynamicBatching(kNoScale);

    const uint32_t computeData[2] = {5, uint32_t(frame)};
    device.SetComputeBufferData(ComputeBufferID(9), computeData, sizeof(computeData), 0);
    device.ClearRandomWriteTargets();
    device.DeleteBuffer(buffer);
    device.DeleteTexture(texture);
    device.Flush();

    device.EndFrameStats();
    device.EndFrame();
    device.PresentFrame();
}

// Addresses and chunk identifiers differ between two runs: each distinct object address
// becomes its order of first appearance in its frame (freed memory is reused differently by
// the two runs), chunk identifiers are dropped, and the addresses of
// data handed over (the caller's in one run, the stream's in the other) become "data". Two
// queries are left out: the worker's validity check before dynamic-buffer chunks, and the
// declaration look-up, which the client makes at the first draw instead of at once.
std::vector<std::string> Normalized(const std::vector<std::string>& calls)
{
    static const std::regex address("0x[0-9a-f]+");
    static const std::regex chunk("(DynamicVBO::(ReleaseChunk|DrawChunk)\\()[0-9]+");
    static const std::regex data("^((CreateBuffer|UpdateBuffer|SetComputeBufferData|UpdateConstantBuffer)\\((\\{[^}]*\\}|[^,]*), )0x[0-9a-f]+");
    std::map<std::string, int> names;
    std::vector<std::string> out;
    for (std::string call : calls)
    {
        if (call == "IsValidState()" || call.rfind("GetVertexDeclaration(", 0) == 0)
            continue;
        if (call == "BeginFrame()")
            names.clear();
        call = std::regex_replace(call, chunk, "$1#");
        call = std::regex_replace(call, data, "$1data");
        std::string text;
        auto begin = std::sregex_iterator(call.begin(), call.end(), address);
        size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it)
        {
            const std::string found = it->str();
            const auto [entry, added] = names.emplace(found, int(names.size()));
            text += call.substr(last, size_t(it->position()) - last) + "@" + std::to_string(entry->second);
            last = size_t(it->position() + it->length());
        }
        out.push_back(text + call.substr(last));
    }
    return out;
}

constexpr int kFrames = 3;
}

TEST(RenderThreadEndToEndTest, TheWorkersReplayEqualsTheSameFramesMadeDirectly)
{
    GfxDeviceRecording* direct = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
    direct->ClearCalls();
    ScriptStates directStates;
    for (int frame = 0; frame < kFrames; ++frame)
        ScriptFrame(*direct, frame, directStates);
    direct->FinishRendering();
    const std::vector<std::string> directCalls = direct->GetCallTexts();
    DeleteLabelled(direct, kMemGfxDevice);

    GfxDeviceClient* client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, true);
    GfxDeviceRecording* real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
    client->SetRealDevice(real);
    ASSERT_TRUE(client->StartWorkerThread());
    ASSERT_NE(dynamic_cast<GfxRenderWorker*>(client->GetWorker()), nullptr);
    // The hand-over of the device to the worker is not part of the frames.
    client->FinishRendering();
    real->ClearCalls();
    ScriptStates clientStates;
    for (int frame = 0; frame < kFrames; ++frame)
        ScriptFrame(*client, frame, clientStates);
    client->FinishRendering();
    const std::vector<std::string> replayed = real->GetCallTexts();
    DeleteLabelled(client, kMemGfxDevice);

    ASSERT_GT(directCalls.size(), size_t(kFrames) * 40);
    const std::vector<std::string> expected = Normalized(directCalls);
    const std::vector<std::string> actual = Normalized(replayed);
    EXPECT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
    {
        EXPECT_EQ(actual[i], expected[i]) << "call " << i;
    }
}

TEST(RenderThreadEndToEndTest, ManyFramesThroughTheClientAndTheWorkerArriveWhole)
{
    // A small ring, so the client waits for the worker and the worker for the client often.
    constexpr int kSoakFrames = 200;
    GfxDeviceClient* client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, true, 0x4000);
    GfxDeviceRecording* real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
    client->SetRealDevice(real);
    ASSERT_TRUE(client->StartWorkerThread());
    ScriptStates states;
    uint32_t lastFence = 0;
    for (int frame = 0; frame < kSoakFrames; ++frame)
    {
        ScriptFrame(*client, frame, states);
        // Every few frames the main thread waits for a fence, and once borrows the device.
        if (frame % 7 == 0)
        {
            lastFence = client->InsertCPUFence();
            client->WaitOnCPUFence(lastFence);
        }
        if (frame == kSoakFrames / 2)
        {
            client->AcquireThreadOwnership();
            EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
            client->ReleaseThreadOwnership();
        }
    }
    client->FinishRendering();
    EXPECT_EQ(real->GetPresentCount(), kSoakFrames);
    EXPECT_EQ(real->CountCalls("DrawBuffers"), size_t(kSoakFrames));
    // Immediate mode, the script's own chunk and the batch: three chunks a frame.
    EXPECT_EQ(real->CountCalls("DynamicVBO::ReleaseChunk"), size_t(kSoakFrames) * 3);
    EXPECT_EQ(real->GetFrameStats().draw.dynamicBatches, kSoakFrames);
    EXPECT_EQ(client->GetWorker()->GetCompletedFence(), lastFence);
    DeleteLabelled(client, kMemGfxDevice);
}
