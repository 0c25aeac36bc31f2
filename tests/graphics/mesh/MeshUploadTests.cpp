// The GPU side of a mesh on the recording device: abnormal bounds, triangulated copies of
// quads and strips, draw ranges, the release of the CPU copy, format conversion and buffers
// updated in place.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/GfxTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/mesh/MeshBuffers.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "objects/base/ObjectModel.h"
#include "support/LogCapture.h"

namespace
{
// Runs meshes through upload, draw-range and release paths against a recording graphics device, so
// buffer contents and device calls can be checked without a GPU. Each test builds its meshes
// through Make, which tracks them for destruction, then changes flags, caps or dirty state and
// triggers an upload. Call counts are read after ClearCalls, so what a test counts depends on
// where it puts that call. Graphics caps are global state: SetUp opens them up, some tests narrow
// them, and TearDown resets them.
class MeshUploadFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectModel(&RegisterGraphicsClasses);
        // With all four low bits set for every format, vertex formats count as readable in one to
        // four components, so conversion stays out of the way unless a test narrows an entry.
        for (uint32_t& dimensions : GetGraphicsCaps().vertexFormatDimensions)
            dimensions = 0xF;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the recording device still
        // exists while the meshes let go of their buffers.
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        m_Meshes.clear();
        ResetGraphicsCaps();
    }
    // Builds a tracked mesh whose vertex i sits at (i, i % 2, 0), with 16-bit indices packed
    // submesh after submesh. The result is still CPU-side only: tests upload it themselves. The
    // reference stays valid across later calls, because m_Meshes stores pointers and its growth
    // moves no Mesh.
    Mesh& Make(uint32_t vertexCount, const std::vector<std::pair<int, std::vector<uint16_t>>>& subMeshes)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
        // Tracked at once, so a test that leaves early through an ASSERT still has its mesh
        // destroyed in TearDown.
        m_Meshes.push_back(mesh);
        mesh->SetName("Shape");
        mesh->SetVertexCountAndChannels(vertexCount, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
        StrideIterator<Vector3f> it =
            VertexData::MakeStrideIterator<Vector3f>(mesh->GetSharedMeshData().GetVertexData(), kShaderChannelVertex, 0);
        for (uint32_t i = 0; i < vertexCount; ++i, ++it)
            *it = Vector3f(float(i), float(i % 2), 0);
        SharedMeshData& data = mesh->GetSharedMeshData();
        data.m_SubMeshes.clear();
        for (const auto& [topology, indices] : subMeshes)
        {
            SubMesh subMesh;
            subMesh.topology = topology;
            // Taken before this submesh's indices are appended, so it is a byte offset, not an
            // index. Submeshes of 8, 6 and 6 indices start at bytes 0, 16 and 28.
            subMesh.firstByte = uint32_t(data.m_IndexBuffer.size());
            subMesh.indexCount = uint32_t(indices.size());
            // Every submesh claims the whole vertex range, whichever indices it really uses.
            subMesh.vertexCount = vertexCount;
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices.data());
            for (size_t i = 0; i < indices.size() * 2; ++i)
                data.m_IndexBuffer.push_back(bytes[i]);
            data.m_SubMeshes.push_back(subMesh);
        }
        mesh->RecalculateLocalBounds();
        return *mesh;
    }
    // Reads back what the device received rather than the mesh's CPU copy. The mesh must have been
    // uploaded first, since the index buffer pointer is used unchecked, and the cast holds only
    // because the fixture's device is the recording one.
    static std::vector<uint16_t> IndexBufferContents(Mesh& mesh)
    {
        const RecordingGfxBuffer* buffer = static_cast<const RecordingGfxBuffer*>(mesh.GetMeshBuffers().indexBuffer);
        std::vector<uint16_t> out(buffer->data.size() / 2);
        std::memcpy(out.data(), buffer->data.data(), out.size() * 2);
        return out;
    }
    ScopedMainRecordingDevice m_Device;
    std::vector<Mesh*> m_Meshes;
};

TEST_F(MeshUploadFixture, AbnormalBoundsAreReportedAndTheMeshCleared)
{
    Mesh& mesh = Make(3, {{kPrimitiveTriangles, {0, 1, 2}}});
    // Set after Make, which recalculates the bounds and would overwrite this. The value is finite
    // but huge: at 2e19 a float cannot resolve the extent of 1, which is why the message shows the
    // same x for min and max.
    mesh.SetLocalAABB(AABB(Vector3f(2e19f, 0, 0), Vector3f(1, 2, 3)));
    m_Device.Get().ClearCalls();
    LogCapture capture;
    mesh.UploadGPUBuffers();
    EXPECT_NE(capture.Text().find("Mesh 'Shape': abnormal mesh bounds - most likely it has some invalid vertices "
                                  "(+/-inifinity or NANs) due to errors exporting.\nMesh bounds min=(19999999961012895744.00, "
                                  "-2.00, -3.00), max=(19999999961012895744.00, 2.00, 3.00). Please make sure the mesh is "
                                  "exported without any errors."),
              std::string::npos)
        << capture.Text();
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    // Clearing drops vertices and indices but leaves the channel layout in place.
    EXPECT_EQ(mesh.GetChannelMask(), kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
    EXPECT_EQ(mesh.GetIndexCount(), 0u);
    EXPECT_EQ(mesh.GetLocalAABB().center.x, 0.0f);
    // The bounds are checked before any buffer is made, so the rejected mesh never reaches the
    // device.
    EXPECT_EQ(m_Device.Get().CountCalls("CreateBuffer"), 0u);
}

TEST_F(MeshUploadFixture, QuadsAndStripsGetTriangleCopiesAndDrawFromTheRightRange)
{
    // The three submeshes hold 20 indices, or 40 bytes. The triangle copies follow them in the
    // same buffer: 12 indices at byte 40, 6 at byte 64 and 6 at byte 76.
    Mesh& mesh = Make(8, {{kPrimitiveQuads, {0, 1, 2, 3, 4, 5, 6, 7}},
                          {kPrimitiveTriangleStrip, {0, 1, 2, 2, 3, 4}},
                          {kPrimitiveQuads, {0, 1, 2, 3, 4, 5}}});
    mesh.UploadGPUBuffers();
    EXPECT_EQ(mesh.GetDirtyFlags() & 3, 0);
    // The strip 0 1 2 2 3 4 has four candidate triangles. The two middle ones repeat vertex 2 and
    // are dropped; the last, 2 3 4, sits at an odd position, so its first two indices swap to 3 2
    // 4 to keep the winding. A quad a b c d becomes a b c and a c d, and the two indices left over
    // from six make no quad.
    const std::vector<uint16_t> expected = {0, 1, 2, 3, 4, 5, 6, 7,       // own quads
                                            0, 1, 2, 2, 3, 4,             // own strip
                                            0, 1, 2, 3, 4, 5,             // own short quads
                                            0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, // quads as triangles
                                            0, 1, 2, 3, 2, 4,             // strip as triangles
                                            0, 1, 2, 0, 2, 3};            // the first four of six
    EXPECT_EQ(IndexBufferContents(mesh), expected);
    EXPECT_EQ(mesh.GetSubMesh(0).trianglesFirstByte, 40u);
    EXPECT_EQ(mesh.GetSubMesh(0).trianglesIndexCount, 12u);
    EXPECT_EQ(mesh.GetSubMesh(1).trianglesIndexCount, 6u);
    EXPECT_EQ(mesh.GetSubMesh(2).trianglesIndexCount, 6u);

    struct Case
    {
        uint32_t subMesh;
        bool tessellation;
        GfxPrimitiveType topology;
        // Bytes, although it is compared with the range's firstIndex: GetDrawRange answers in byte
        // offsets.
        uint32_t firstByte;
        uint32_t count;
    };
    // Without tessellation quads use their triangle copy while the strip is drawn as it is, from
    // byte 16. With tessellation it is the other way round: quads keep their own indices and the
    // strip switches to its copy at byte 64.
    const Case cases[] = {
        {0, false, kPrimitiveTriangles, 40, 12}, {1, false, kPrimitiveTriangleStrip, 16, 6},
        {0, true, kPrimitiveQuads, 0, 8},        {1, true, kPrimitiveTriangles, 64, 6},
    };
    for (const Case& c : cases)
    {
        const DrawBuffersRange range = mesh.GetDrawRange(c.subMesh, c.tessellation);
        EXPECT_EQ(range.topology, c.topology) << c.subMesh << c.tessellation;
        EXPECT_EQ(range.firstIndex, c.firstByte) << c.subMesh << c.tessellation;
        EXPECT_EQ(range.indexCount, c.count) << c.subMesh << c.tessellation;
    }

    // A snapshot's range: submesh 7 of 3 answers the last one's.
    MeshRenderRecord snapshot{mesh.AcquireSharedMeshData(), mesh.AcquireMeshBuffers(), nullptr, nullptr};
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    ASSERT_TRUE(Mesh::GetSubMeshDrawRange(m_Device.Get(), snapshot, kShaderChannelMaskVertex, 7, buffers, range));
    EXPECT_EQ(buffers.indexBuffer, mesh.GetMeshBuffers().indexBuffer);
    EXPECT_EQ(buffers.streamCount, 1);
    // Unlike GetDrawRange, this path converts to indices: byte 76 of the 16-bit buffer becomes
    // index 38.
    EXPECT_EQ(range.firstIndex, mesh.GetSubMesh(2).trianglesFirstByte / 2) << "the device counts indices";
    const_cast<SharedMeshData*>(snapshot.mesh)->Release();
    snapshot.buffers->Release();
}

TEST_F(MeshUploadFixture, VertexBufferDataDescribesTheMeshDraw)
{
    // Uploaded up front so its stream and index buffer exist before the loop, where they serve
    // both as the additional mesh and as foreign contents already in the description.
    Mesh& second = Make(4, {{kPrimitiveTriangles, {0, 1, 2}}});
    second.UploadGPUBuffers();
    GfxBuffer* const secondStream = second.GetMeshBuffers().streams[0].buffer;
    GfxBuffer* const foreignIndices = second.GetMeshBuffers().indexBuffer;

    struct Case
    {
        const char* name;
        uint32_t vertexCount;
        bool readable;
        bool keepVertices;
        bool withAdditional;
        // Append mode adds this mesh's streams behind those already in the description and leaves
        // the rest of it alone.
        bool append;
        bool result;
        int32_t streamCount;
    };
    const Case cases[] = {
        {"readable and dirty: uploaded first", 4, true, false, false, false, true, 1},
        {"kept vertices: uploaded first", 4, false, true, false, false, true, 1},
        {"not readable: never uploaded, no layout", 4, false, false, false, false, false, 0},
        {"no vertices", 0, true, false, false, false, false, 0},
        {"additional mesh's streams follow", 4, true, false, true, false, true, 2},
        {"appended after the streams already there", 4, true, false, false, true, true, 2},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = Make(c.vertexCount, {{kPrimitiveTriangles, {0, 1, 2}}});
        mesh.SetIsReadable(c.readable);
        mesh.SetKeepVertices(c.keepVertices);
        MeshDrawBuffers out;
        // Failing cases start from a filled description too; otherwise an untouched one would look
        // the same as one that was cleared.
        if (c.append || !c.result)
        {
            out.indexBuffer = foreignIndices;
            out.streams[out.streamCount++] = VertexStreamSource{secondStream, 20};
        }
        VertexDeclaration* const before = out.vertexDeclaration;
        const bool ok = mesh.GetVertexBufferData(m_Device.Get(), out, kShaderChannelMaskVertex,
                                                 c.withAdditional ? &second : nullptr, c.append);
        EXPECT_EQ(ok, c.result) << c.name;
        EXPECT_EQ(out.streamCount, c.streamCount) << c.name;
        if (!c.result)
        {
            EXPECT_EQ(out.indexBuffer, nullptr) << c.name << ": the description is cleared";
            EXPECT_EQ(out.vertexDeclaration, nullptr) << c.name;
            continue;
        }
        // The loop never uploads explicitly, so clean dirty bits show that GetVertexBufferData did
        // it.
        EXPECT_EQ(mesh.GetDirtyFlags() & 3, 0) << c.name;
        const MeshBuffers& own = mesh.GetMeshBuffers();
        if (c.append)
        {
            EXPECT_EQ(out.indexBuffer, foreignIndices) << c.name << ": appending keeps the index buffer";
            EXPECT_EQ(out.streams[0].buffer, secondStream) << c.name;
            EXPECT_EQ(out.streams[1].buffer, own.streams[0].buffer) << c.name;
            EXPECT_EQ(out.vertexDeclaration, before) << c.name << ": appending keeps the declaration";
            continue;
        }
        EXPECT_EQ(out.indexBuffer, own.indexBuffer) << c.name;
        EXPECT_EQ(out.streams[0].buffer, own.streams[0].buffer) << c.name;
        EXPECT_EQ(out.streams[0].stride, own.streams[0].stride) << c.name;
        EXPECT_NE(out.vertexDeclaration, nullptr) << c.name;
        if (c.withAdditional)
        {
            EXPECT_EQ(out.streams[1].buffer, secondStream) << c.name;
        }
    }
}

TEST_F(MeshUploadFixture, ReleasingTheCpuCopyKeepsWhatTheMeshAsksFor)
{
    Mesh& kept = Make(4, {{kPrimitiveTriangles, {0, 1, 2}}});
    // Keeping vertices covers only the vertex data: the CPU indices are still emptied, while the
    // GPU buffers, submeshes and vertex count survive.
    kept.SetKeepVertices(true);
    kept.UploadMeshData(true);
    EXPECT_FALSE(kept.IsReadable());
    EXPECT_NE(kept.GetVertexData().GetDataPtr(), nullptr);
    EXPECT_TRUE(kept.GetSharedMeshData().m_IndexBuffer.empty());
    EXPECT_NE(kept.GetMeshBuffers().indexBuffer, nullptr);
    EXPECT_NE(kept.GetMeshBuffers().streams[0].buffer, nullptr);
    EXPECT_EQ(kept.GetSubMeshCount(), 1u);
    EXPECT_EQ(kept.GetVertexCount(), 4u);

    Mesh& skinned = Make(3, {{kPrimitiveTriangles, {0, 1, 2}}});
    // Bone weights alone are enough to hold on to the vertex data; SetKeepVertices is not called
    // here.
    skinned.GetSharedMeshData().m_Skin.resize_initialized(3, BoneWeights4());
    skinned.UploadMeshData(true);
    EXPECT_NE(skinned.GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(skinned.GetIndexCount(), 3u);
}

TEST_F(MeshUploadFixture, FormatsTheDeviceCannotReadBecomeFloats)
{
    // Narrows half floats to one or two components, so the four-component channels below must
    // convert and the two-component one may stay.
    GetGraphicsCaps().vertexFormatDimensions[kVertexFormatFloat16] = 0x3;
    Mesh& mesh = Make(2, {});
    mesh.SetChannelFormat(kShaderChannelTexCoord0, kVertexFormatFloat16, 4);
    mesh.SetChannelFormat(kShaderChannelNormal, kVertexFormatFloat16, 4);
    mesh.SetChannelFormat(kShaderChannelTexCoord1, kVertexFormatFloat16, 2);
    mesh.ConvertUnsupportedVertexFormats();
    const ChannelInfo* channels = mesh.GetVertexData().channels;
    EXPECT_EQ(channels[kShaderChannelTexCoord0].format, kVertexFormatFloat);
    EXPECT_EQ(channels[kShaderChannelTexCoord0].dimension, 4);
    EXPECT_EQ(channels[kShaderChannelNormal].format, kVertexFormatFloat);
    // A converted normal also shrinks from four components to three, whereas the texture
    // coordinate keeps its four.
    EXPECT_EQ(channels[kShaderChannelNormal].dimension, 3);
    EXPECT_EQ(channels[kShaderChannelTexCoord1].format, kVertexFormatFloat16);
}

// Setting bone weights lays the channels out again: positions (with normals and tangents) in
// stream 0, the rest in stream 1; a mesh already laid out keeps its shared block.
TEST_F(MeshUploadFixture, BoneWeightsMoveTheChannelsIntoTheSplitStreams)
{
    struct Case
    {
        const char* name;
        uint32_t weights;
        uint32_t stream0;
        uint32_t stream1;
    };
    const Case cases[] = {
        {"no weights", 0, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0},
        {"weights", 3, kShaderChannelMaskVertex, kShaderChannelMaskTexCoord0},
        {"wrong count", 2, kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = Make(3, {{kPrimitiveTriangles, {0, 1, 2}}});
        const std::vector<BoneWeights4> weights(c.weights, BoneWeights4());
        LogCapture log;
        // Zero weights are a valid call that leaves the single-stream layout. Two weights for
        // three vertices are refused with a log line, and the layout stays as it was.
        EXPECT_EQ(mesh.SetBoneWeights(weights.data(), c.weights), c.weights != 2);
        EXPECT_EQ(log.Contains("Mesh.boneWeights is out of bounds."), c.weights == 2);
        const VertexData& vertices = mesh.GetVertexData();
        EXPECT_EQ(vertices.streams[0].channelMask, c.stream0);
        EXPECT_EQ(vertices.streams[1].channelMask, c.stream1);
        StrideIterator<Vector3f> it = VertexData::MakeStrideIterator<Vector3f>(vertices, kShaderChannelVertex, 0);
        ASSERT_NE(it.pointer, nullptr);
        // The positions must survive the move between streams, so they are read back through the
        // new layout.
        for (uint32_t i = 0; i < 3; ++i, ++it)
            EXPECT_EQ(it->x, float(i));

        // Laid out already: nothing to copy for a holder of the block.
        SharedMeshData* held = mesh.AcquireSharedMeshData();
        mesh.ConvertUnsupportedVertexFormats();
        EXPECT_EQ(&mesh.GetSharedMeshData(), held);
        held->Release();
    }
}

TEST_F(MeshUploadFixture, AnUnchangedDynamicBufferIsUpdatedInPlace)
{
    Mesh& mesh = Make(3, {{kPrimitiveTriangles, {0, 1, 2}}});
    mesh.SetChannelsDirty(0, false);
    // A dynamic mesh can have its buffers rewritten; a static index buffer is deleted and remade
    // on an index upload, as the extra buffers test counts.
    mesh.SetDynamic(true);
    mesh.UploadGPUBuffers();
    GfxBuffer* stream = mesh.GetMeshBuffers().streams[0].buffer;
    GfxBuffer* indices = mesh.GetMeshBuffers().indexBuffer;
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetDesc().usage, uint32_t(kGfxBufferUsageDynamic));
    m_Device.Get().ClearCalls();
    mesh.SetChannelsDirty(kShaderChannelMaskVertex, true);
    mesh.UploadGPUBuffers();
    EXPECT_EQ(mesh.GetMeshBuffers().streams[0].buffer, stream);
    EXPECT_EQ(mesh.GetMeshBuffers().indexBuffer, indices);
    // One update for the single vertex stream and one for the index buffer.
    EXPECT_EQ(m_Device.Get().CountCalls("UpdateBuffer"), 2u);
    EXPECT_EQ(m_Device.Get().CountCalls("CreateBuffer"), 0u);

    // A snapshot still holding the record: the mesh writes into a copy of it.
    MeshBuffers* held = mesh.AcquireMeshBuffers();
    mesh.UnshareMeshBuffers();
    EXPECT_NE(&mesh.GetMeshBuffers(), held);
    // Only the record is copied; the copy still refers to the same device buffer.
    EXPECT_EQ(mesh.GetMeshBuffers().streams[0].buffer, stream);
    held->Release();
}

// Extra buffers the mesh was given are deleted, once each, whenever its GPU buffers are
// rebuilt or released or its derived caches are cleared.
TEST_F(MeshUploadFixture, ExtraBuffersGoWithEveryRebuildOrRelease)
{
    Mesh& mesh = Make(3, {{kPrimitiveTriangles, {0, 1, 2}}});
    mesh.UploadGPUBuffers();
    GfxDevice& device = m_Device.Get();
    GfxBufferDesc desc;
    desc.size = 16;
    desc.target = kGfxBufferTargetVertex;
    // Deletes counts every buffer deleted: the extras and the mesh's own (one stream and the
    // index buffer on release; the static index buffer is remade on an index upload).
    const struct
    {
        const char* name;
        int extras;
        std::function<void()> run;
        size_t deletes;
    } cases[] = {
        {"release", 3, [&] { mesh.ReleaseGPUBuffers(); }, 3 + 2},
        {"upload after release", 2, [&] { mesh.UploadGPUBuffers(); }, 2},
        {"index upload", 1, [&] { mesh.SetChannelsDirty(0, true); mesh.UploadGPUBuffers(); }, 1 + 1},
        {"derived caches", 1, [&] { mesh.ClearDerivedCaches(); }, 1},
        {"nothing to delete", 0, [&] { mesh.ClearDerivedCaches(); }, 0},
    };
    for (const auto& c : cases)
    {
        for (int slot = 0; slot < c.extras; ++slot)
            mesh.AdoptExtraBuffer(slot, device.CreateBuffer(desc, nullptr));
        m_Device.Get().ClearCalls();
        c.run();
        EXPECT_EQ(m_Device.Get().CountCalls("DeleteBuffer"), c.deletes) << c.name;
        for (int slot = 0; slot < Mesh::kExtraBufferCount; ++slot)
            EXPECT_EQ(mesh.GetExtraBuffer(slot), nullptr) << c.name << " slot " << slot;
    }

    // A buffer given to a taken slot replaces the one there; a slot out of range is refused.
    GfxBuffer* first = device.CreateBuffer(desc, nullptr);
    GfxBuffer* second = device.CreateBuffer(desc, nullptr);
    mesh.AdoptExtraBuffer(1, first);
    m_Device.Get().ClearCalls();
    mesh.AdoptExtraBuffer(1, second);
    EXPECT_EQ(m_Device.Get().CountCalls("DeleteBuffer"), 1u);
    EXPECT_EQ(mesh.GetExtraBuffer(1), second);
    LogCapture capture;
    GfxBuffer* stray = device.CreateBuffer(desc, nullptr);
    mesh.AdoptExtraBuffer(3, stray);
    EXPECT_TRUE(capture.Contains("Mesh 'Shape': extra buffer slot 3 is out of range")) << capture.Text();
    // A refused buffer still belongs to the caller, so the test deletes it itself.
    device.DeleteBuffer(stray);
}
} // namespace

// Vertex streams compute skinning reads: a skinned mesh on a device with compute shaders and
// random-write buffers gets target 5 and its own compute buffer ID; anything else target 1.
TEST_F(MeshUploadFixture, SkinnedStreamsAreMadeReadableByComputeSkinning)
{
    struct Case
    {
        bool compute;
        bool skinned;
        uint32_t target;
    };
    const Case cases[] = {{true, true, 5u}, {true, false, 1u}, {false, true, 1u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.compute) + " " + std::to_string(c.skinned));
        // Set afresh for every row, since the caps are global and would otherwise carry over from
        // the previous one.
        GetGraphicsCaps().featureFlags = c.compute ? 0x4001u : 1u;
        GetGraphicsCaps().hasRandomWriteTargets = c.compute;
        Mesh& mesh = Make(3, {{kPrimitiveTriangles, {0, 1, 2}}});
        if (c.skinned)
            mesh.GetSharedMeshData().m_Skin.resize_initialized(3, BoneWeights4());
        mesh.SetDynamic(true);
        m_Device.Get().ClearCalls();
        mesh.UploadGPUBuffers();
        const GfxBuffer* stream = mesh.GetMeshBuffers().streams[0].buffer;
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetDesc().target, c.target);
        // A compute buffer ID is present exactly when the stream has target 5; ordinary vertex
        // streams keep 0.
        EXPECT_EQ(stream->GetDesc().bufferID != 0, c.target == 5u);
        EXPECT_EQ(mesh.GetMeshBuffers().indexBuffer->GetDesc().target, uint32_t(kGfxBufferTargetIndex));
        EXPECT_EQ(m_Device.Get().CountCalls("AllocateComputeBufferID"), c.target == 5u ? 1u : 0u);
        // Uploaded again unchanged: the buffer is updated in place and the new ID handed back.
        m_Device.Get().ClearCalls();
        mesh.SetChannelsDirty(kShaderChannelMaskVertex, false);
        mesh.UploadGPUBuffers();
        EXPECT_EQ(mesh.GetMeshBuffers().streams[0].buffer, stream);
        // The second upload asks for an ID before finding that the existing buffer can stay, so
        // the unused ID is freed once.
        EXPECT_EQ(m_Device.Get().CountCalls("FreeComputeBufferID"), c.target == 5u ? 1u : 0u);
        EXPECT_EQ(m_Device.Get().CountCalls("CreateBuffer"), 0u);
    }
}
