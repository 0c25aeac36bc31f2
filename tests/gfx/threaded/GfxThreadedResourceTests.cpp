#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GfxClientTestSupport.h"
#include "RenderWorkerTestSupport.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/SkinMeshInfo.h"
#include "gfx/programs/GpuProgram.h"
#include "gfx/threaded/ThreadedDynamicVBO.h"
#include "support/LogCapture.h"

namespace
{
// Compares whole call texts, arguments included; a part of a text does not match.
bool Contains(const std::vector<std::string>& calls, const std::string& text)
{
    return std::find(calls.begin(), calls.end(), text) != calls.end();
}
}

TEST(ThreadedResourceProxyTest, EqualBlendStatesShareOneRecordAndOneCommand)
{
    SteppedClient setup;
    GfxBlendState desc;
    const size_t before = setup.WritePosition();
    const DeviceBlendState* first = setup.device.client->CreateBlendState(desc);
    const size_t afterFirst = setup.WritePosition();
    const DeviceBlendState* second = setup.device.client->CreateBlendState(desc);
    // The same pointer comes back because the descriptions are equal. The two checks after it show
    // that the first call wrote a command and the second added no bytes.
    EXPECT_EQ(first, second);
    EXPECT_GT(afterFirst, before);
    EXPECT_EQ(setup.WritePosition(), afterFirst);
    setup.Step();
    EXPECT_EQ(setup.device.real->CountCalls("CreateBlendState"), 1u);
    // The worker stored the real state in the record; setting it passes the real one.
    const DeviceBlendState* real = static_cast<const ClientBlendState*>(first)->realState;
    // Must hold before the comparison at the end, which would otherwise also pass with null on
    // both sides.
    ASSERT_NE(real, nullptr);
    setup.device.client->SetBlendState(first);
    setup.Step();
    EXPECT_EQ(setup.device.real->GetBlendState(), real);
}

TEST(ThreadedResourceProxyTest, AVertexDeclarationIsMadeOnceForTwoDraws)
{
    SteppedClient setup;
    GfxDeviceClient& client = *setup.device.client;
    VertexChannelsLayout layout;
    layout.words[0] = 0x1234;
    // Returns a proxy right away; its realDeclaration is read only after the worker has run the
    // first draw.
    VertexDeclaration* declaration = client.GetVertexDeclaration(layout);
    GfxBufferDesc desc;
    desc.size = 64;
    GfxBuffer* buffer = client.CreateBuffer(desc, nullptr);
    VertexStreamSource stream{buffer, 16};
    DrawBuffersRange range;
    range.indexCount = 3;
    client.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, declaration);
    setup.Step();
    // Kept from the first draw, so that the second can be shown to reuse this very declaration and
    // not replace it.
    VertexDeclaration* real = static_cast<ThreadedVertexDeclaration*>(declaration)->realDeclaration;
    client.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, declaration);
    setup.Step();
    EXPECT_EQ(setup.device.real->CountCalls("GetVertexDeclaration"), 1u);
    EXPECT_EQ(setup.device.real->CountCalls("DrawBuffers"), 2u);
    EXPECT_EQ(static_cast<ThreadedVertexDeclaration*>(declaration)->realDeclaration, real);
    ASSERT_NE(real, nullptr);
    // Formatted by the recorder's own function, so the text can be searched for in the recorded
    // arguments. Finding it in the draws proves that they were given the real declaration and not
    // the proxy.
    const std::string realText = GfxDeviceRecording::FormatPointer(real);
    for (const GfxRecordedCall& call : setup.device.real->GetCalls())
    {
        if (call.name == "DrawBuffers")
        {
            EXPECT_NE(call.arguments.find(realText), std::string::npos) << call.arguments;
        }
    }
    // Deleting is a command as well, so one more step is needed for the worker to carry it out.
    client.DeleteBuffer(buffer);
    setup.Step();
}

TEST(ThreadedResourceProxyTest, ProgramRequestsQueuedBeforeOneCommandCompleteInQueueOrder)
{
    WorkerOverStream setup;
    GpuProgramCreationParams params[2];
    // Both start as the invalid pointer 1. Creation may store null, so null could not tell a
    // finished request from an untouched one.
    GpuProgram* results[2] = {reinterpret_cast<GpuProgram*>(1), reinterpret_cast<GpuProgram*>(1)};
    GpuProgramRequest requests[2];
    const uint8_t sources[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int i = 0; i < 2; ++i)
    {
        requests[i].programType = 0;
        requests[i].source = sources[i];
        // Sizes 1 and 2, both within the 3 bytes of each source.
        requests[i].sourceSize = size_t(i + 1);
        requests[i].params = &params[i];
        requests[i].result = &results[i];
        // The worker is given the request's address and later writes through its result pointer,
        // so `requests` and `results` must stay in place until the run is over.
        setup.worker.EnqueueProgramRequest(&requests[i]);
    }
    // One command for two queued requests: the worker has to empty its queue here and not take
    // just one entry.
    setup.Begin(kGfxCmdCreateGpuProgram);
    LogCapture capture;
    setup.RunAll();
    EXPECT_TRUE(requests[0].done.TryWait());
    EXPECT_TRUE(requests[1].done.TryWait());
    EXPECT_NE(results[0], reinterpret_cast<GpuProgram*>(1));
    EXPECT_NE(results[1], reinterpret_cast<GpuProgram*>(1));
    // The source sizes tell the two requests apart: first queued, first made.
    std::vector<std::string> made;
    for (const GfxRecordedCall& call : setup.real->GetCalls())
    {
        if (call.name == "CreateGpuProgram")
            made.push_back(call.arguments);
    }
    // The texts read as program type, then source size: type 0 in both, with sizes 1 and 2 in
    // queue order.
    EXPECT_EQ(made, (std::vector<std::string>{"0, 1", "0, 2"}));
    for (GpuProgram* program : results)
    {
        // A null result is accepted by this test, and there is nothing to destroy for it.
        if (program != nullptr)
            setup.real->DestroyGpuProgram(program);
    }
}

TEST(ThreadedResourceProxyTest, ABufferMadeWithoutDataGetsNullDataOnTheRealDevice)
{
    SteppedClient setup;
    GfxBufferDesc desc;
    desc.size = 32;
    GfxBuffer* buffer = setup.device.client->CreateBuffer(desc, nullptr);
    setup.Step();
    ASSERT_NE(static_cast<ThreadedBuffer*>(buffer)->realBuffer, nullptr);
    EXPECT_TRUE(Contains(setup.device.real->GetCallTexts(),
                         "CreateBuffer({size 32, target 0, usage 0, format 0}, null)"));
    setup.device.client->DeleteBuffer(buffer);
    setup.Step();
    EXPECT_EQ(setup.device.real->CountCalls("DeleteBuffer"), 1u);
}

TEST(ThreadedResourceProxyTest, APoseBufferHandleTakesItsBoneCountFromTheBoneDataAtOnce)
{
    for (const bool threaded : {true, false})
    {
        SteppedClient setup;
        ClientOverRecording direct(false);
        // Both clients are built in each round but just one is used: the stepped one, whose worker
        // runs later, or the direct one.
        GfxDeviceClient& client = threaded ? *setup.device.client : *direct.client;
        GfxDeviceRecording& real = threaded ? *setup.device.real : *direct.real;
        GPUSkinPoseBuffer* pose = client.CreateGPUSkinPoseBuffer();
        ASSERT_NE(pose, nullptr) << threaded;
        EXPECT_EQ(pose->GetBoneCount(), 0) << threaded;
        SkinMeshInfo* bones = CreateSkinningJobData(kMemTest, 3);
        client.UpdateSkinPoseBuffer(pose, bones);
        // Before the worker has run anything.
        EXPECT_EQ(pose->GetBoneCount(), 3) << threaded;
        // The direct client has no pending commands, so there is nothing to step.
        if (threaded)
            setup.Step();
        EXPECT_EQ(real.CountCalls("UpdateSkinPoseBuffer"), 1u) << threaded;
        client.DeleteGPUSkinPoseBuffer(pose);
        if (threaded)
            setup.Step();
        // Released last, once the update that was given this data has been run.
        ReleaseSkinningJobData(bones);
    }
}

// ---- The threaded dynamic buffer

TEST(ThreadedDynamicVBOTest, ReleasesWithNothingToDrawSendNothingAndFreeTheStaging)
{
    struct Case
    {
        // Indices reserved with the chunk. With 0 the chunk has no index part, and its vertices
        // can be drawn alone; with 6 reserved and 0 used, as in {6, 4, 0}, it is an indexed chunk
        // with nothing to draw.
        uint32_t maxIndices;
        uint32_t vertices;
        uint32_t indices;
    };
    // No vertices; vertices but no indices after asking for some.
    for (const Case& c : {Case{6, 0, 6}, Case{0, 0, 0}, Case{6, 4, 0}})
    {
        SteppedClient setup;
        ThreadedDynamicVBO& vbo = static_cast<ThreadedDynamicVBO&>(setup.device.client->GetDynamicVBO());
        DynamicVBOChunkHandle chunk;
        // The arguments are vertex stride, vertex count, index size and index count: here 4
        // vertices of 16 bytes and 2-byte indices.
        ASSERT_TRUE(vbo.GetChunkWithIndexSize(16, 4, 2, c.maxIndices, kPrimitiveTriangles, &chunk));
        EXPECT_TRUE(vbo.HasStaging());
        // Taken after the chunk was handed out, so it measures the release and the draw alone.
        const size_t before = setup.WritePosition();
        vbo.ReleaseChunk(chunk, c.vertices, c.indices);
        EXPECT_FALSE(vbo.HasStaging());
        EXPECT_EQ(setup.WritePosition(), before) << c.maxIndices << " " << c.vertices << " " << c.indices;
        // A draw without ranges after such a release sends nothing either (it would draw the
        // chunk before).
        vbo.DrawChunk(chunk, 1, 16, nullptr, nullptr, 0);
        EXPECT_EQ(setup.WritePosition(), before);
    }
}

TEST(ThreadedDynamicVBOTest, AChunkWithoutIndicesHasNoIndexPointerAndItsBytesReachTheRealBuffer)
{
    SteppedClient setup;
    ThreadedDynamicVBO& vbo = static_cast<ThreadedDynamicVBO&>(setup.device.client->GetDynamicVBO());
    DynamicVBOChunkHandle chunk;
    // Three vertices of 8 bytes give the 24 bytes filled below; 0 indices is why ibPtr must be
    // null.
    ASSERT_TRUE(vbo.GetChunkWithIndexSize(8, 3, 2, 0, kPrimitiveTriangles, &chunk));
    EXPECT_EQ(chunk.ibPtr, nullptr);
    ASSERT_NE(chunk.vbPtr, nullptr);
    std::vector<uint8_t> bytes(24);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i + 1);
    std::memcpy(chunk.vbPtr, bytes.data(), bytes.size());
    vbo.ReleaseChunk(chunk, 3, 0);
    vbo.DrawChunk(chunk, 1, 8, nullptr, nullptr, 0);
    setup.Step();
    // The pointer given out belongs to the client's staging, so the real buffer has these bytes
    // only after Step().
    EXPECT_EQ(setup.device.real->GetLastReleasedChunkVertices(), bytes);
    EXPECT_EQ(setup.device.real->CountCalls("DynamicVBO::ReleaseChunk"), 1u);
    EXPECT_EQ(setup.device.real->CountCalls("DynamicVBO::DrawChunk"), 1u);
}

TEST(ThreadedDynamicVBOTest, AChunkTheRealBufferRefusesIsConsumedAndDropped)
{
    SteppedClient setup;
    // Makes the real buffer refuse the chunk. The client cannot know this: it hands out staging
    // memory, so GetChunkWithIndexSize still succeeds below and the refusal happens when the
    // worker runs.
    setup.device.real->SetFailStorage(true);
    ThreadedDynamicVBO& vbo = static_cast<ThreadedDynamicVBO&>(setup.device.client->GetDynamicVBO());
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunkWithIndexSize(16, 300, 2, 600, kPrimitiveTriangles, &chunk));
    // 16 * 300 = 4800 vertex bytes and 2 * 600 = 1200 index bytes fill the reservation completely.
    // The worker must get past all of them although no buffer takes them.
    std::memset(chunk.vbPtr, 1, 16 * 300);
    std::memset(chunk.ibPtr, 2, 2 * 600);
    vbo.ReleaseChunk(chunk, 300, 600);
    vbo.DrawChunk(chunk, 1, 16, nullptr, nullptr, 0);
    setup.device.client->SetViewport(RectInt{1, 2, 3, 4});
    setup.Step();
    // No chunk was released; the draw still reaches the real buffer, and the next command is
    // read where it begins.
    EXPECT_EQ(setup.device.real->CountCalls("DynamicVBO::GetChunkWithIndexSize"), 1u);
    EXPECT_EQ(setup.device.real->CountCalls("DynamicVBO::ReleaseChunk"), 0u);
    EXPECT_EQ(setup.device.real->CountCalls("DynamicVBO::DrawChunk"), 1u);
    EXPECT_TRUE(Contains(setup.device.real->GetCallTexts(), "SetViewport((1,2,3,4))"));
}

TEST(ThreadedDynamicVBOTest, WithoutSerializingEveryCallReachesTheRealBuffer)
{
    ClientOverRecording device(false);
    DynamicVBO& vbo = device.client->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    ASSERT_TRUE(vbo.GetChunkWithIndexSize(8, 2, 2, 3, kPrimitiveTriangles, &chunk));
    vbo.ReleaseChunk(chunk, 2, 3);
    vbo.DrawChunk(chunk, 1, 8, nullptr, nullptr, 0);
    // The full list is compared, so an extra call would fail as well as a missing one.
    // CreateDynamicVBO is there because the real buffer's creation is recorded too.
    EXPECT_EQ(device.real->GetCallNames(),
              (std::vector<std::string>{"CreateDynamicVBO", "DynamicVBO::GetChunkWithIndexSize", "DynamicVBO::ReleaseChunk",
                                        "DynamicVBO::DrawChunk"}));
}

TEST(ThreadedDynamicVBOTest, ReleasesPastTheReservationAreRefusedLikeTheDirectBufferRefusesThem)
{
    struct Case
    {
        uint32_t maxVertices;
        uint32_t maxIndices;
        uint32_t vertices;
        uint32_t indices;
        // The expected log text: the released counts first, then the reserved ones.
        const char* message;
    };
    // The three cases exceed the reservation in indices with none reserved, in vertices, and in
    // indices with some reserved. In the last one the 2 vertices fit, so the 6 indices against 3
    // are enough to refuse the whole chunk.
    const Case cases[] = {
        // Indices never asked for.
        {4, 0, 3, 3, "DynamicVBO: a chunk released with 3 vertices and 3 indices holds only 4 vertices and 0 indices"},
        // Far more vertices than reserved.
        {2, 0, 1000, 0, "DynamicVBO: a chunk released with 1000 vertices and 0 indices holds only 2 vertices and 0 indices"},
        {2, 3, 2, 6, "DynamicVBO: a chunk released with 2 vertices and 6 indices holds only 2 vertices and 3 indices"},
    };
    for (const Case& c : cases)
    {
        // The recording device's own buffer, called directly.
        GfxDeviceRecording direct;
        // Declared outside the inner block so it outlives that block's capture, which ends before
        // the threaded part starts its own.
        std::vector<std::string> directLog;
        {
            DynamicVBO& vbo = direct.GetDynamicVBO();
            DynamicVBOChunkHandle chunk;
            ASSERT_TRUE(vbo.GetChunkWithIndexSize(16, c.maxVertices, 2, c.maxIndices, kPrimitiveTriangles, &chunk));
            LogCapture capture;
            vbo.ReleaseChunk(chunk, c.vertices, c.indices);
            directLog = capture.Lines();
            // No vertices were stored: a release that is too large is refused whole and not cut
            // down to what was reserved.
            EXPECT_TRUE(direct.GetLastReleasedChunkVertices().empty()) << c.message;
        }

        // Through the threaded client and its worker.
        SteppedClient setup;
        ThreadedDynamicVBO& vbo = static_cast<ThreadedDynamicVBO&>(setup.device.client->GetDynamicVBO());
        DynamicVBOChunkHandle chunk;
        ASSERT_TRUE(vbo.GetChunkWithIndexSize(16, c.maxVertices, 2, c.maxIndices, kPrimitiveTriangles, &chunk));
        const size_t before = setup.WritePosition();
        LogCapture capture;
        vbo.ReleaseChunk(chunk, c.vertices, c.indices);
        // Line for line the same log on both paths. The count after it is needed too, since two
        // empty logs would also be equal.
        EXPECT_EQ(capture.Lines(), directLog) << c.message;
        EXPECT_EQ(capture.Count(c.message), 1u);
        // The staging is given back even though the release was refused, so the handle can be used
        // for a new chunk below.
        EXPECT_FALSE(vbo.HasStaging());
        // Nothing was sent, and the draw after it sends nothing either.
        EXPECT_EQ(setup.WritePosition(), before) << c.message;
        vbo.DrawChunk(chunk, 1, 16, nullptr, nullptr, 0);
        EXPECT_EQ(setup.WritePosition(), before) << c.message;
        setup.Step();
        EXPECT_EQ(setup.device.real->CountCalls("DynamicVBO::ReleaseChunk"), 0u);
        EXPECT_EQ(setup.device.real->CountCalls("DynamicVBO::DrawChunk"), 0u);

        // The next chunk goes through whole.
        ASSERT_TRUE(vbo.GetChunkWithIndexSize(4, 2, 2, 0, kPrimitiveTriangles, &chunk));
        // Two vertices of 4 bytes make 8 bytes. Their arrival shows that the refusal left no state
        // behind that spoils later chunks.
        std::memset(chunk.vbPtr, 7, 8);
        vbo.ReleaseChunk(chunk, 2, 0);
        setup.Step();
        EXPECT_EQ(setup.device.real->GetLastReleasedChunkVertices(), std::vector<uint8_t>(8, 7));
    }
}

TEST(ThreadedResourceProxyTest, SharedMeshDataIsReleasedOnTheRenderSideAfterEarlierCommands)
{
    SteppedClient setup;
    SharedMeshData* mesh = SharedMeshData::Create(kMemTest);
    // A second reference, held by the test: the worker drops the other one, and the mesh must
    // survive that for its count to be read.
    mesh->AddRef();
    setup.device.client->SetViewport(RectInt{1, 2, 3, 4});
    setup.device.client->ReleaseSharedMeshData(mesh);
    EXPECT_EQ(mesh->GetRefCount(), 2) << "recorded, not released on the main side";
    // Runs both commands in the order they were written, so the count falls from 2 to 1 here and
    // not at the client's call.
    setup.Step();
    EXPECT_EQ(mesh->GetRefCount(), 1);
    const std::vector<std::string> names = setup.device.real->GetCallNames();
    const auto viewport = std::find(names.begin(), names.end(), "SetViewport");
    const auto release = std::find(names.begin(), names.end(), "ReleaseSharedMeshData");
    // Guards the comparison after it: a missing release would be end(), which a found viewport
    // precedes anyway. A missing viewport needs no such guard, since end() is not less than a
    // found release.
    ASSERT_NE(release, names.end());
    EXPECT_LT(viewport, release);
    // Gives up the test's own reference, the last one left.
    mesh->Release();
}
