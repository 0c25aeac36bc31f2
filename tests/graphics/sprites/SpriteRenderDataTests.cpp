// Sprite render data: the quad mesh, texture coordinates with packing, the GPU buffers on the
// recording device (names, rebuilds, replaced records), draw buffers, copy on write, the
// serialized form with its old vertex-array form, and meshes from files that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/mesh/VertexFormat.h"
#include "graphics/sprites/SpriteRenderDataTransfer.h"
#include "serialize/transfer/TransferConformance.h"
#include "graphics/sprites/SpriteTestSupport.h"

namespace
{
// The expectations are non-fatal, so a wrong x still lets y and z be reported, and EXPECT_FLOAT_EQ
// allows a few units of rounding in the last place.
void ExpectVector3(const Vector3f& actual, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

// Counts the calls that contain the text, not its occurrences: a call that has it twice adds 1.
// The match is a plain substring search, so a name may stand anywhere in the recorded call.
size_t CountText(const std::vector<std::string>& calls, const std::string& text)
{
    size_t n = 0;
    for (const std::string& call : calls)
        n += call.find(text) != std::string::npos ? 1 : 0;
    return n;
}

using SpriteRenderDataTest = SpriteFixture;
} // namespace

// At 100 pixels per unit, 100 × 50 pixels become 1 × 0.5 units. With a zero offset the quad is
// centred on the origin, which gives corners at ±0.5 and ±0.25.
TEST_F(SpriteRenderDataTest, QuadMeshOfARectangle)
{
    SpriteRenderData rd;
    // Both flags start out false, so finding them true at the end shows that GenerateQuadMesh set
    // them.
    rd.uvsDirty = rd.buffersDirty = false;
    rd.GenerateQuadMesh(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100.0f);
    const SharedMeshData& data = *rd.GetSharedMeshData();
    const std::vector<Vector3f> positions = Positions(data);
    ASSERT_EQ(positions.size(), 4u);
    // The vertex order is top left, top right, bottom left, bottom right. The index list and the
    // texture coordinate checks in the next test rely on it.
    ExpectVector3(positions[0], -0.5f, 0.25f, 0);
    ExpectVector3(positions[1], 0.5f, 0.25f, 0);
    ExpectVector3(positions[2], -0.5f, -0.25f, 0);
    ExpectVector3(positions[3], 0.5f, -0.25f, 0);
    // The two triangles share the diagonal 1-2, and both run clockwise with y pointing up.
    EXPECT_EQ(Indices(data), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(data.GetVertexData().GetChannelMask(), kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
    // The values take a position back to pixels, x and z as scale, y and w as offset: -0.5 * 100 +
    // 50 = 0 at the left edge and 0.25 * 100 + 25 = 50 at the top.
    EXPECT_FLOAT_EQ(rd.uvTransform.x, 100);
    EXPECT_FLOAT_EQ(rd.uvTransform.y, 50);
    EXPECT_FLOAT_EQ(rd.uvTransform.z, 100);
    EXPECT_FLOAT_EQ(rd.uvTransform.w, 25);
    ASSERT_EQ(data.m_SubMeshes.size(), 1u);
    EXPECT_EQ(data.m_SubMeshes[0].indexCount, 6u);
    EXPECT_EQ(data.m_SubMeshes[0].vertexCount, 4u);
    EXPECT_TRUE(rd.uvsDirty && rd.buffersDirty);
}

TEST_F(SpriteRenderDataTest, TextureCoordinatesFollowTheTextureAndTheDirtyFlag)
{
    Texture2D* texture = MakeTexture(400, 200);
    SpriteRenderData rd;
    rd.texture.m_InstanceID = texture->GetInstanceID();
    // In a 400 × 200 texture this rectangle spans u from 100/400 = 0.25 to 200/400 = 0.5 and v
    // from 0 to 100/200 = 0.5. The offset passed to GenerateQuadMesh does not show in these
    // numbers.
    const Rectf rect(100, 0, 100, 100);
    rd.textureRect = rect;
    rd.GenerateQuadMesh(rect, Vector2f(-50, -50), 100.0f);
    rd.UpdateUVs(false, Vector2f(0, 0), rect);
    EXPECT_FALSE(rd.uvsDirty);
    // Writing the coordinates changes vertex data that still has to reach the GPU, so this flag
    // stays set until UpdateBuffers runs.
    EXPECT_TRUE(rd.buffersDirty);
    std::vector<Vector2f> uvs = UVs(*rd.GetSharedMeshData());
    EXPECT_FLOAT_EQ(uvs[0].x, 0.25f);
    EXPECT_FLOAT_EQ(uvs[0].y, 0.5f);
    EXPECT_FLOAT_EQ(uvs[3].x, 0.5f);
    EXPECT_FLOAT_EQ(uvs[3].y, 0.0f);

    // Clean coordinates are kept unless forced, even when the settings changed.
    rd.settingsRaw = 1u << kSpritePackingRotationShift;
    rd.UpdateUVs(false, Vector2f(0, 0), rect);
    EXPECT_FLOAT_EQ(UVs(*rd.GetSharedMeshData())[0].x, 0.25f);
    // Packing rotation 1 mirrors u inside the packed rectangle [0.25, 0.5].
    rd.UpdateUVs(true, Vector2f(0, 0), rect);
    // Mirroring replaces u by 0.25 + 0.5 - u, so vertex 0 goes from 0.25 to 0.5 and vertex 1 from
    // 0.5 to 0.25. The v values stay as they were.
    uvs = UVs(*rd.GetSharedMeshData());
    EXPECT_FLOAT_EQ(uvs[0].x, 0.5f);
    EXPECT_FLOAT_EQ(uvs[1].x, 0.25f);
    EXPECT_FLOAT_EQ(uvs[0].y, 0.5f);

    // A texture that does not resolve changes nothing, forced or not.
    rd.texture.m_InstanceID = 123457;
    // With the rotation cleared, an update that went through would put vertex 0 back at 0.25. The
    // 0.5 found below therefore proves that nothing was rewritten, and the flag that is still set
    // leaves the work for a later update.
    rd.settingsRaw = 0;
    rd.uvsDirty = true;
    rd.UpdateUVs(true, Vector2f(0, 0), rect);
    EXPECT_TRUE(rd.uvsDirty);
    EXPECT_FLOAT_EQ(UVs(*rd.GetSharedMeshData())[0].x, 0.5f);
}

TEST_F(SpriteRenderDataTest, BuffersAreRebuiltOnlyWhenDirtyAndNamed)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
    // Clears the record so that the counts below cover UpdateBuffers alone.
    Device().ClearCalls();
    rd.UpdateBuffers();
    const std::vector<std::string> calls = Device().GetCallTexts();
    EXPECT_EQ(Device().CountCalls("CreateBuffer"), 2u);
    EXPECT_EQ(CountText(calls, "Sprite-Mesh-VB"), 1u);
    EXPECT_EQ(CountText(calls, "Sprite-Mesh-IB"), 1u);
    const MeshBuffers& buffers = *rd.GetMeshBuffers();
    ASSERT_NE(buffers.indexBuffer, nullptr);
    ASSERT_NE(buffers.streams[0].buffer, nullptr);
    // A vertex is three position floats and two texture coordinate floats, 12 + 8 = 20 bytes. Four
    // vertices take 80 bytes, and six 16-bit indices take 12.
    EXPECT_EQ(buffers.streams[0].stride, 20u);
    EXPECT_EQ(buffers.streams[0].buffer->GetDesc().size, 80u);
    EXPECT_EQ(buffers.indexBuffer->GetDesc().size, 12u);
    EXPECT_EQ(buffers.vertexFormat->GetChannelMask(), kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0);
    EXPECT_FALSE(rd.buffersDirty);

    Device().ClearCalls();
    rd.UpdateBuffers();
    EXPECT_TRUE(Device().GetCalls().empty()) << "a second update without a change does nothing";

    // No indices: no index buffer. No vertices: no stream buffers.
    SharedMeshData::ResizeIndices(*rd.GetSharedMeshData(), 0);
    // The resize is given the mesh data and not the render data that holds the flag, so the test
    // marks the buffers dirty itself.
    rd.buffersDirty = true;
    rd.UpdateBuffers();
    // The record is fetched again after an update instead of going through the earlier reference,
    // because UpdateBuffers may put a new record in its place, as
    // ReplacedBuffersAreDeletedAtTheFrameEnd shows.
    EXPECT_EQ(rd.GetMeshBuffers()->indexBuffer, nullptr);
    EXPECT_NE(rd.GetMeshBuffers()->streams[0].buffer, nullptr);
    SharedMeshData::ResizeVertices(*rd.GetSharedMeshData(), 0);
    rd.buffersDirty = true;
    Device().ClearCalls();
    rd.UpdateBuffers();
    for (const VertexStreamSource& stream : rd.GetMeshBuffers()->streams)
        EXPECT_EQ(stream.buffer, nullptr);
    EXPECT_EQ(Device().CountCalls("CreateBuffer"), 0u);
    // The index buffer went away in the update before, so the vertex buffer is the one left to
    // delete.
    EXPECT_EQ(Device().CountCalls("DeleteBuffer"), 1u);
}

// Covers copy on write: GenerateQuadMesh must not write into a block that someone else also
// references, or a node would see its mesh change while it draws.
TEST_F(SpriteRenderDataTest, AWriteLeavesTheBlockANodeHoldsUntouched)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(0, 0, 100, 50), Vector2f(0, 0), 100.0f);
    // Takes a second reference, which is what forces the next write to copy.
    SharedMeshData* held = rd.AcquireData();
    const std::vector<Vector3f> before = Positions(*held);
    rd.GenerateQuadMesh(Rectf(0, 0, 200, 200), Vector2f(0, 0), 100.0f);
    EXPECT_NE(rd.GetSharedMeshData(), held);
    // After the split both blocks have one owner: the render data for the new one, this test for
    // the old one.
    EXPECT_EQ(rd.GetSharedMeshData()->GetRefCount(), 1);
    EXPECT_EQ(held->GetRefCount(), 1);
    const std::vector<Vector3f> after = Positions(*held);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ExpectVector3(after[i], before[i].x, before[i].y, before[i].z);
    // 200 pixels at 100 per unit are 2 units wide, so the left edge is at -1.
    EXPECT_FLOAT_EQ(Positions(*rd.GetSharedMeshData())[0].x, -1.0f);
    EXPECT_EQ(rd.GetSharedMeshData()->m_SubMeshes.size(), 1u) << "a new quad mesh replaces the submesh";
    // Gives back the reference from AcquireData. It is the last one on the old block, so held must
    // not be used after this.
    held->Release();
}

TEST_F(SpriteRenderDataTest, ReplacedBuffersAreDeletedAtTheFrameEnd)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
    rd.UpdateBuffers();
    // Stands in for a node that draws: while this reference is held, UpdateBuffers has to leave
    // the record alone and build another.
    MeshBuffers* node = rd.AcquireBuffers();
    GfxBuffer* oldIndex = node->indexBuffer;
    // The new mesh marks the buffers dirty again; without that the next UpdateBuffers would do
    // nothing.
    rd.GenerateQuadMesh(Rectf(0, 0, 20, 20), Vector2f(0, 0), 10.0f);
    Device().ClearCalls();
    rd.UpdateBuffers();
    EXPECT_NE(rd.GetMeshBuffers(), node);
    EXPECT_EQ(node->indexBuffer, oldIndex) << "the node keeps drawing its buffers";
    EXPECT_EQ(Device().CountCalls("DeleteBuffer"), 0u);
    EXPECT_EQ(Device().CountCalls("CreateBuffer"), 2u);

    node->Release();
    EXPECT_EQ(Device().CountCalls("DeleteBuffer"), 0u) << "not before the frame ends";
    GetEndOfFrameCallbacks()->Execute();
    // The two deletions are the old record's vertex buffer and index buffer. Releasing the last
    // reference queues them, and the end-of-frame callbacks carry them out.
    EXPECT_EQ(Device().CountCalls("DeleteBuffer"), 2u);

    // The render data going away while a node draws hands its buffers over the same way.
    SpriteRenderData* owned = new SpriteRenderData();
    // Allocated on the heap so that it can be destroyed while its buffers are still held.
    owned->GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
    owned->UpdateBuffers();
    MeshBuffers* held = owned->AcquireBuffers();
    Device().ClearCalls();
    delete owned;
    EXPECT_EQ(Device().CountCalls("DeleteBuffer"), 0u);
    held->Release();
    GetEndOfFrameCallbacks()->Execute();
    EXPECT_EQ(Device().CountCalls("DeleteBuffer"), 2u);
}

// A submesh of quads is drawn through a separate range of triangle indices, described by
// trianglesFirstByte and trianglesIndexCount. The test edits the submesh by hand and checks the
// range that is computed; nothing is drawn.
TEST_F(SpriteRenderDataTest, DrawBuffersTurnQuadsIntoTheirTriangles)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
    MeshDrawBuffers buffers;
    DrawBuffersRange range;
    EXPECT_FALSE(FillSpriteDrawBuffers(*rd.GetSharedMeshData(), *rd.GetMeshBuffers(), kShaderChannelMaskVertex, buffers, range, 0))
        << "no GPU buffers yet";
    rd.UpdateBuffers();
    SubMesh& subMesh = rd.GetSharedMeshData()->m_SubMeshes[0];
    subMesh.topology = kPrimitiveQuads;
    subMesh.indexCount = 4;
    subMesh.trianglesFirstByte = 12;
    subMesh.trianglesIndexCount = 6;
    ASSERT_TRUE(FillSpriteDrawBuffers(*rd.GetSharedMeshData(), *rd.GetMeshBuffers(),
                                      kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0, buffers, range, 0));
    EXPECT_EQ(range.topology, kPrimitiveTriangles);
    // Byte 12 divided by 2 bytes per index gives index 6.
    EXPECT_EQ(range.firstIndex, 6u) << "the device counts indices, not bytes";
    EXPECT_EQ(range.indexCount, 6u);
    EXPECT_EQ(range.vertexCount, 4u);
    // Position and texture coordinate are interleaved in one buffer, so two channels still need
    // one stream.
    EXPECT_EQ(buffers.streamCount, 1);
    EXPECT_EQ(buffers.indexBuffer, rd.GetMeshBuffers()->indexBuffer);

    subMesh.topology = kPrimitiveTriangles;
    subMesh.indexCount = 6;
    ASSERT_TRUE(FillSpriteDrawBuffers(*rd.GetSharedMeshData(), *rd.GetMeshBuffers(), kShaderChannelMaskVertex, buffers, range, 0));
    // trianglesFirstByte is still 12 here, so a start of 0 shows that a triangle submesh takes its
    // range from firstByte instead.
    EXPECT_EQ(range.firstIndex, 0u);
    EXPECT_EQ(range.indexCount, 6u);

    rd.GetMeshBuffers()->ReleaseIndexBuffer(Device());
    // The vertex buffer is still there, but without an index buffer the fill fails just as it does
    // before the first upload.
    EXPECT_FALSE(FillSpriteDrawBuffers(*rd.GetSharedMeshData(), *rd.GetMeshBuffers(), kShaderChannelMaskVertex, buffers, range, 0));
}

TEST_F(SpriteRenderDataTest, ChannelsTheMeshLacksComeFromOneDefaultStreamPerKind)
{
    SpriteRenderData rd;
    rd.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
    rd.UpdateBuffers();
    // The caps are reached through a free function and outlive this test, so the old value is kept
    // here and put back at the end.
    const uint32_t requiredBefore = GetGraphicsCaps().requiredShaderChannels;
    GetGraphicsCaps().requiredShaderChannels = kShaderChannelMaskNormal | kShaderChannelMaskColor | kShaderChannelMaskTangent;
    struct Case
    {
        const char* name;
        uint32_t shaderChannels;
        int32_t streams;
    };
    const uint32_t own = kShaderChannelMaskVertex | kShaderChannelMaskTexCoord0;
    // The mesh's own stream counts as 1. Normals and tangents add one default stream between them
    // and colour adds another, so normals with colour make 1 + 1 + 1 = 3. TexCoord1 is not among
    // the required channels set above and adds none.
    const Case cases[] = {
        {"the mesh's own channels", own, 1},
        {"normals", own | kShaderChannelMaskNormal, 2},
        {"normals and tangents share their stream", own | kShaderChannelMaskNormal | kShaderChannelMaskTangent, 2},
        {"colour has a stream of its own", own | kShaderChannelMaskNormal | kShaderChannelMaskColor, 3},
        {"a channel the device does not need", own | kShaderChannelMaskTexCoord1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshDrawBuffers buffers;
        DrawBuffersRange range;
        ASSERT_TRUE(FillSpriteDrawBuffers(*rd.GetSharedMeshData(), *rd.GetMeshBuffers(), c.shaderChannels, buffers, range, 0));
        EXPECT_EQ(buffers.streamCount, c.streams);
        EXPECT_EQ(buffers.streams[0].buffer, rd.GetMeshBuffers()->streams[0].buffer);
        // Index 0 is the mesh's own buffer, so the default streams start at 1.
        for (int32_t i = 1; i < buffers.streamCount; ++i)
            EXPECT_NE(buffers.streams[i].buffer, nullptr);
    }
    GetGraphicsCaps().requiredShaderChannels = requiredBefore;
}

TEST_F(SpriteRenderDataTest, SerializedFormConforms)
{
    Texture2D* texture = MakeTexture(64, 64);
    SpriteRenderData rd;
    rd.texture.m_InstanceID = texture->GetInstanceID();
    rd.GenerateQuadMesh(Rectf(2, 4, 20, 10), Vector2f(1, -1), 32.0f);
    rd.textureRect = Rectf(2, 4, 20, 10);
    rd.settingsRaw = 0x43;
    rd.downscaleMultiplier = 0.5f;
    ExpectTransferConformance(rd);

    TypeTree tree;
    GenerateTypeTree(rd, tree);
    const TypeTreeIterator root = RootOf(tree);
    // The current layout is version 2, while OldRenderData below writes version 1.
    EXPECT_EQ(root.GetNode().m_Version, 2);
    std::vector<std::string> names;
    for (TypeTreeIterator c = root.Children(); !c.IsNull(); c = c.Next())
        names.push_back(c.GetName());
    // The comparison fixes the order as well as the names. ReadFromBytes is given no type tree, so
    // a field that moves would be read from the wrong bytes.
    EXPECT_EQ(names, (std::vector<std::string>{"texture", "alphaTexture", "m_SubMeshes", "m_IndexBuffer", "m_VertexData",
                                               "textureRect", "textureRectOffset", "atlasRectOffset", "settingsRaw",
                                               "uvTransform", "downscaleMultiplier"}));
}

namespace
{
// The old form: plain vertices and 16-bit indices, optionally with the new submeshes.
template<int VertexVersion>
struct OldVertex
{
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 2 leaves uv out of both the type tree and the bytes, so a reader finds no value
        // for it.
        transfer.SetVersion(VertexVersion);
        transfer.Transfer(pos, "pos");
        if (VertexVersion == 1)
            transfer.Transfer(uv, "uv");
    }
};

// Takes the type string of the real render data but declares version 1, so that the converting
// read treats its tree as an earlier layout of SpriteRenderData.
template<int VertexVersion>
struct OldRenderData
{
    int32_t texture = 0;
    std::vector<OldVertex<VertexVersion>> vertices;
    std::vector<uint16_t> indices;
    bool withSubMeshes = false;
    std::vector<SubMesh> subMeshes;
    // Written last, after the arrays, so reading it correctly shows that the reader got past the
    // old mesh fields.
    Rectf textureRect{1, 2, 3, 4};
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // Wraps the plain id so that it is written as an object reference and not as a bare
        // integer.
        ObjectReferenceField<Texture2D> t{texture};
        transfer.Transfer(t, "texture");
        if (withSubMeshes)
            transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        transfer.Transfer(textureRect, "textureRect");
    }
};

// The tree and the bytes both come from the old object, so they describe the same layout, and the
// conversion into the new type goes by the tree. The function returns void because the ASSERT
// macros need that; a failure leaves this helper, not the calling test.
template<int V>
void ReadOld(OldRenderData<V>& old, SpriteRenderData& into)
{
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    ASSERT_TRUE(ReadFromBytesConverting(into, tree, bytes));
}
} // namespace

TEST_F(SpriteRenderDataTest, OldVertexArraysBecomeTheMesh)
{
    struct Case
    {
        const char* what;
        int vertexVersion;
        size_t vertexCount;
        std::vector<uint16_t> indices;
        bool withSubMeshes;
        uint32_t expectVertices;
        // A negative value means that the quad made beforehand must survive; otherwise it is the u
        // expected from the file.
        float expectU;
    };
    const Case cases[] = {
        {"version-1 vertices keep their uv", 1, 3, {0, 1, 2}, false, 3, 0.75f},
        {"version-2 vertices read uv (0, 0)", 2, 3, {0, 1, 2}, false, 3, 0.0f},
        {"empty indices keep the existing mesh", 1, 3, {}, false, 4, -1.0f},
        {"submeshes in a version-1 file take the new fields", 1, 3, {0, 1, 2}, true, 4, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpriteRenderData rd;
        // The target starts with a four-vertex quad, so the vertex count tells the outcomes apart:
        // 4 if the mesh was kept, 3 if the file replaced it.
        rd.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
        // The vertex version is a template argument and cannot be chosen at run time, hence the
        // two branches.
        if (c.vertexVersion == 1)
        {
            OldRenderData<1> old;
            old.vertices.resize(c.vertexCount);
            for (size_t i = 0; i < c.vertexCount; ++i)
                old.vertices[i] = OldVertex<1>{Vector3f(float(i), 2.0f * float(i), 0), Vector2f(0.75f, 0.25f)};
            old.indices = c.indices;
            // The submesh array itself stays empty; its presence in the file is enough for the old
            // vertices and indices to be passed over.
            old.withSubMeshes = c.withSubMeshes;
            ReadOld(old, rd);
        }
        else
        {
            OldRenderData<2> old;
            old.vertices.resize(c.vertexCount);
            // The same uv goes into these vertices although version 2 does not write it, so
            // reading back 0 shows that it came from the default and not from the file.
            for (size_t i = 0; i < c.vertexCount; ++i)
                old.vertices[i] = OldVertex<2>{Vector3f(float(i), 2.0f * float(i), 0), Vector2f(0.75f, 0.25f)};
            old.indices = c.indices;
            ReadOld(old, rd);
        }
        const SharedMeshData& data = *rd.GetSharedMeshData();
        EXPECT_EQ(data.GetVertexData().GetVertexCount(), c.expectVertices);
        EXPECT_FLOAT_EQ(rd.textureRect.width, 3.0f) << "the fields after the mesh are read";
        if (c.expectU >= 0)
        {
            EXPECT_EQ(Indices(data), c.indices);
            EXPECT_FLOAT_EQ(UVs(data)[2].x, c.expectU);
            // Vertex i lies at (i, 2i, 0), so vertex 2 has y = 4.
            EXPECT_FLOAT_EQ(Positions(data)[2].y, 4.0f);
            // The file had no submeshes here, so one is built over the whole mesh, with three
            // indices and three vertices.
            ASSERT_EQ(data.m_SubMeshes.size(), 1u);
            EXPECT_EQ(data.m_SubMeshes[0].indexCount, 3u);
            EXPECT_EQ(data.m_SubMeshes[0].vertexCount, 3u);
        }
        else
        {
            EXPECT_EQ(Indices(data), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
        }
    }
}

// Damaged mesh data does not fail the read. The object still loads, its vertices, indices and
// submeshes are emptied together, and a message is logged.
TEST_F(SpriteRenderDataTest, AMeshFromAFileThatDoesNotFitIsEmptied)
{
    struct Case
    {
        const char* what;
        uint32_t firstByte;
        uint32_t indexCount;
        uint16_t lastIndex;
        bool sound;
    };
    // The buffer holds 12 index bytes. Starting at byte 2, six indices end at 2 + 12 = 14, past
    // the end. 0x80000001 indices of 2 bytes come to 0x100000002, which wraps to 2 in 32 bits and
    // would seem to fit. With four vertices the highest valid index is 3.
    const Case cases[] = {
        {"sound", 0, 6, 3, true},
        {"submesh past the index bytes", 2, 6, 3, false},
        {"index count overflowing", 0, 0x80000001u, 3, false},
        {"index at the vertex count", 0, 6, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SpriteRenderData source;
        source.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
        SharedMeshData& data = *source.GetSharedMeshData();
        data.m_SubMeshes[0].firstByte = c.firstByte;
        data.m_SubMeshes[0].indexCount = c.indexCount;
        // The last of the six 16-bit indices starts at byte 5 * 2 = 10. The quad already ends in
        // 3, so the sound row leaves it unchanged.
        std::memcpy(data.m_IndexBuffer.data() + 10, &c.lastIndex, 2);
        std::vector<uint8_t> bytes;
        // Made anew for each row, so messages from one row do not count towards the next.
        LogCapture log;
        ASSERT_TRUE(WriteToBytes(source, bytes));
        SpriteRenderData streamRead;
        ASSERT_TRUE(ReadFromBytes(streamRead, bytes));
        TypeTree tree;
        GenerateTypeTree(source, tree);
        SpriteRenderData converted;
        ASSERT_TRUE(ReadFromBytesConverting(converted, tree, bytes));
        // The plain read and the read through a type tree have to reach the same result.
        for (SpriteRenderData* read : {&streamRead, &converted})
        {
            const SharedMeshData& mesh = *read->GetSharedMeshData();
            EXPECT_EQ(mesh.GetVertexData().GetVertexCount(), c.sound ? 4u : 0u);
            EXPECT_EQ(mesh.m_IndexBuffer.size(), c.sound ? 12u : 0u);
            EXPECT_EQ(mesh.m_SubMeshes.size(), c.sound ? 1u : 0u);
        }
        // Two messages for a damaged mesh, matching the two reads above.
        EXPECT_EQ(log.Count("Sprite mesh data is invalid"), c.sound ? 0u : 2u);
    }
}
