// The mesh's serialized form: the two shapes of its geometry, bind poses row by row, files
// of the other byte order and of version 5, the collision arrays never written, geometry a
// read cannot trust, and the conformance of its transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/meshcollision/FakePhysicsMeshServices.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/mesh/MeshTransfer.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTreeByteSwap.h"
#include "support/LogCapture.h"

namespace
{
// The caller owns the mesh and has to pass it to DestroySingleObject; the fixture and MeshView
// both do so.
Mesh* NewTestMesh()
{
    return static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
}

// A quad with normals, colours, a UV set and two triangles.
void FillQuad(Mesh& mesh)
{
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The positions go first because they set the vertex count of 4 that the arrays after them
    // have to match.
    mesh.SetVertices(positions, 4);
    const Vector3f normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.SetNormals(normals, 4);
    const ColorRGBA32 colors[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    mesh.SetColors32(colors, 4);
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.SetUV(0, uv, 2, 4);
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The indices are stored in the width the mesh has at this moment, so a test that wants 32-bit
    // ones sets m_IndexFormat before it calls FillQuad.
    MeshScripting::SetIndices(mesh, -1, 0, indices, 6, true, 0);
}

// The geometry fields of a written mesh, read by name.
struct GeometryProbe
{
    // A value no mesh writes. The converting read leaves a field alone when the tree lacks it, so
    // -7 afterwards means that m_IndexFormat was not in the file.
    int32_t indexFormat = -7;
    dynamic_array<uint8_t> indexBuffer{kMemTempAlloc};
    dynamic_array<BoneWeights4, 16> skin{kMemTempAlloc};
    VertexData vertexData;
    CompressedMesh compressed;
    uint8_t compression = 0xEE;
    static const char* GetTypeString() { return "Mesh"; }
    // Lists just the fields the tests look at. The converting read matches them by name against
    // the tree, so the rest of the mesh's fields are passed over.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(compression, "m_MeshCompression");
        transfer.Transfer(indexFormat, "m_IndexFormat");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Transfer(skin, "m_Skin");
        transfer.Transfer(vertexData, "m_VertexData");
        transfer.Transfer(compressed, "m_CompressedMesh");
    }
};

// Reads a matrix as sixteen separately named floats, row digit before column digit, so a test sees
// the order in the file rather than what the matrix class makes of it.
struct MatrixProbe
{
    float e[16] = {};
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(e[i], kNames[i]);
    }
};

// Reads the bind poses through MatrixProbe, past the reordering that the mesh does when it loads
// them.
struct BindPoseProbe
{
    std::vector<MatrixProbe> poses;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(poses, "m_BindPose"); }
};

// A version-5 mesh with the old per-channel arrays.
struct OldMesh
{
    core::string name{kMemTempAlloc};
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes into the generated tree, where the mesh's own read finds it and takes
        // its path for the old arrays.
        transfer.SetVersion(5);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
        transfer.Transfer(normals, "m_Normals");
        transfer.Transfer(colors, "m_Colors");
    }
};

// Gives a mesh the plain shape that the conformance helpers work on, a default constructor and a
// Transfer, and owns it. Copying is deleted because two views of one mesh would destroy it twice.
struct MeshView
{
    MeshView() : object(NewTestMesh()) {}
    ~MeshView() { DestroySingleObject(object); }
    MeshView(const MeshView&) = delete;
    MeshView& operator=(const MeshView&) = delete;
    static const char* GetTypeString() { return "Mesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    Mesh* object;
};

class MeshTransferFixture : public testing::Test
{
protected:
    void SetUp() override { InitializeObjectModel(&RegisterGraphicsClasses); }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
    }
    // The list holds pointers, so a returned reference stays valid while later calls make the list
    // grow.
    Mesh& NewMesh()
    {
        m_Meshes.push_back(NewTestMesh());
        return *m_Meshes.back();
    }
    std::vector<Mesh*> m_Meshes;
};

// Reads the indices of submesh 0 widened to 32 bits, so that meshes of either index width compare
// against the same list.
std::vector<uint32_t> IndicesOf(const Mesh& mesh)
{
    dynamic_array<uint32_t> list(kMemTempAlloc);
    mesh.GetIndices(list, 0, false);
    return std::vector<uint32_t>(list.begin(), list.end());
}
} // namespace

TEST_F(MeshTransferFixture, CompressedShapeCarriesPlaceholdersAndReadsBackWith16BitIndices)
{
    Mesh& mesh = NewMesh();
    FillQuad(mesh);
    mesh.GetSharedMeshData().m_IndexFormat = SharedMeshData::kIndexFormat16;
    std::vector<uint8_t> bytes;
    TypeTree tree;
    // The fields depend on the mesh's compression and on the flags, so the tree has to be
    // generated from the same state and flags as the bytes it is to describe.
    GenerateObjectTypeTree(mesh, tree, 0);
    ASSERT_TRUE(WriteObjectToMemory(mesh, bytes, 0));
    GeometryProbe probe;
    ASSERT_TRUE(ReadFromBytesConverting(probe, tree, bytes));
    EXPECT_EQ(probe.compression, 0);
    EXPECT_EQ(probe.indexFormat, 0);
    // In the uncompressed shape the compressed mesh is still written, as an empty placeholder.
    EXPECT_EQ(probe.compressed.m_Vertices.m_NumItems, 0u);

    mesh.SetMeshCompression(2);
    TypeTree compressedTree;
    GenerateObjectTypeTree(mesh, compressedTree, 0);
    const std::vector<std::string> names = TreeFieldNames(compressedTree);
    EXPECT_EQ(std::find(names.begin(), names.end(), "m_IndexFormat"), names.end());
    std::vector<uint8_t> compressed;
    ASSERT_TRUE(WriteObjectToMemory(mesh, compressed, 0));
    GeometryProbe written;
    ASSERT_TRUE(ReadFromBytesConverting(written, compressedTree, compressed));
    EXPECT_EQ(written.compression, 2);
    EXPECT_EQ(written.indexFormat, -7) << "no m_IndexFormat in the compressed shape";
    // The roles are now exchanged: the plain geometry fields stay in the file as empty
    // placeholders and the data sits in the compressed mesh.
    EXPECT_TRUE(written.indexBuffer.empty());
    EXPECT_TRUE(written.skin.empty());
    EXPECT_EQ(written.vertexData.GetVertexCount(), 0u);
    // Counted in single numbers, not in vertices: four positions of three components make 12, and
    // two triangles make 6 indices.
    EXPECT_EQ(written.compressed.m_Vertices.m_NumItems, 12u);
    EXPECT_EQ(written.compressed.m_Triangles.m_NumItems, 6u);
    EXPECT_EQ(written.compressed.m_UVInfo, 0x5u);

    // The stream reader relies on the exact byte layout and the converting one on the tree, and
    // both have to arrive at the same mesh.
    for (bool converting : {false, true})
    {
        Mesh& back = NewMesh();
        // Starts from the other width on purpose. The compressed shape has no index format to
        // read, so the 16 bits found below must have been set by the read itself.
        back.GetSharedMeshData().m_IndexFormat = SharedMeshData::kIndexFormat32;
        ASSERT_TRUE(converting ? ReadObjectConverting(back, compressedTree, compressed) : ReadObjectBytesExactly(back, compressed));
        EXPECT_EQ(back.GetIndexFormat(), SharedMeshData::kIndexFormat16);
        EXPECT_EQ(back.GetVertexCount(), 4u);
        EXPECT_EQ(back.GetChannelMask(), mesh.GetChannelMask());
        EXPECT_EQ(IndicesOf(back), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    }

    // Flag 0x4000: the uncompressed shape, and read back with it nothing is decompressed.
    TypeTree plainTree;
    GenerateObjectTypeTree(mesh, plainTree, kTransferSkipOwnerLinks);
    std::vector<uint8_t> plain;
    ASSERT_TRUE(WriteObjectToMemory(mesh, plain, kTransferSkipOwnerLinks));
    GeometryProbe plainProbe;
    ASSERT_TRUE(ReadFromBytesConverting(plainProbe, plainTree, plain));
    // The compression level is kept as 2 although the geometry beside it is plain, so this field
    // alone does not tell which shape the bytes have.
    EXPECT_EQ(plainProbe.compression, 2);
    EXPECT_EQ(plainProbe.indexFormat, 0);
    EXPECT_EQ(plainProbe.compressed.m_Vertices.m_NumItems, 0u);
    EXPECT_EQ(plainProbe.compressed.m_Vertices.m_BitSize, 0);
    Mesh& back = NewMesh();
    // The read needs the flag that the write had; with level 2 in the file and no flag, the stream
    // reader would expect the compressed shape.
    ASSERT_TRUE(ReadObjectBytesExactly(back, plain, kTransferSkipOwnerLinks));
    EXPECT_EQ(back.GetVertexCount(), 4u);
    std::vector<uint8_t> again;
    ASSERT_TRUE(WriteObjectToMemory(back, again, kTransferSkipOwnerLinks));
    // Writing the mesh again gives the same bytes, so the round trip loses neither geometry nor
    // the compression level.
    EXPECT_EQ(again, plain);
}

// The root's fields after the name, in order, with their type names, the hide-in-editor meta
// bit and the align-after mark of the fields that are not arrays (an array's mark sits on its
// element list), for both shapes of the geometry.
TEST_F(MeshTransferFixture, TheTypeTreeListsTheFieldsInOrder)
{
    // The expected entry for one field directly below the root; hidden and aligned stand for the
    // two meta bits that are compared.
    struct Field
    {
        const char* name;
        const char* type;
        bool hidden;
        bool aligned;
    };
    // The compression level and the three flags take one byte each, and the align-after mark sits
    // on the last of them, m_KeepIndices, so the group is aligned once as a whole.
    const std::vector<Field> head = {
        {"m_SubMeshes", "vector", true, false},
        {"m_Shapes", "BlendShapeData", true, false},
        {"m_BindPose", "vector", true, false},
        {"m_BoneNameHashes", "vector", true, false},
        {"m_RootBoneNameHash", "unsigned int", true, false},
        {"m_MeshCompression", "UInt8", true, false},
        {"m_IsReadable", "bool", true, false},
        {"m_KeepVertices", "bool", true, false},
        {"m_KeepIndices", "bool", true, true},
    };
    const std::vector<Field> tail = {
        {"m_IndexBuffer", "vector", true, false},
        {"m_Skin", "vector", true, false},
        {"m_VertexData", "VertexData", true, true},
        {"m_CompressedMesh", "CompressedMesh", true, false},
        {"m_LocalAABB", "AABB", true, false},
        {"m_MeshUsageFlags", "int", true, false},
        {"m_BakedConvexCollisionMesh", "vector", true, false},
        {"m_BakedTriangleCollisionMesh", "vector", true, false},
    };
    for (const uint8_t compression : {uint8_t(0), uint8_t(2)})
    {
        SCOPED_TRACE(int(compression));
        Mesh& mesh = NewMesh();
        FillQuad(mesh);
        mesh.SetMeshCompression(compression);
        TypeTree tree;
        GenerateObjectTypeTree(mesh, tree, 0);
        ASSERT_FALSE(tree.m_Nodes.empty());
        EXPECT_STREQ(tree.GetString(tree.m_Nodes[0].m_NameStrOffset), "Base");
        EXPECT_STREQ(tree.GetString(tree.m_Nodes[0].m_TypeStrOffset), "Mesh");
        EXPECT_EQ(tree.m_Nodes[0].m_Version, 8);
        std::vector<Field> expected = head;
        // The index format stands between the two lists and exists only in the uncompressed shape;
        // all other fields are the same in both.
        if (compression == 0)
            expected.push_back({"m_IndexFormat", "int", true, false});
        expected.insert(expected.end(), tail.begin(), tail.end());
        std::vector<const TypeTreeNode*> fields;
        // Level 1 picks the direct children of the root; deeper nodes describe the insides of
        // those fields.
        for (const TypeTreeNode& node : tree.m_Nodes)
            if (node.m_Level == 1)
                fields.push_back(&node);
        // The one extra field is m_Name, which comes first and is checked on its own, hence the i
        // + 1 below.
        ASSERT_EQ(fields.size(), expected.size() + 1);
        EXPECT_STREQ(tree.GetString(fields[0]->m_NameStrOffset), "m_Name");
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(expected[i].name);
            const TypeTreeNode& field = *fields[i + 1];
            EXPECT_STREQ(tree.GetString(field.m_NameStrOffset), expected[i].name);
            EXPECT_STREQ(tree.GetString(field.m_TypeStrOffset), expected[i].type);
            EXPECT_EQ((field.m_MetaFlag & kMetaHideInEditor) != 0, expected[i].hidden);
            EXPECT_EQ((field.m_MetaFlag & kMetaAlignAfter) != 0, expected[i].aligned);
        }
    }
}

TEST_F(MeshTransferFixture, ThirtyTwoBitIndicesAreWrittenUncompressedWithAWarning)
{
    Mesh& mesh = NewMesh();
    // Set before FillQuad, so that the index bytes are really stored 32 bits wide.
    mesh.GetSharedMeshData().m_IndexFormat = SharedMeshData::kIndexFormat32;
    FillQuad(mesh);
    mesh.SetMeshCompression(3);
    // The capture spans both the tree and the write. Each goes through the mesh's transfer, yet
    // the warning may appear only once.
    LogCapture log;
    TypeTree tree;
    GenerateObjectTypeTree(mesh, tree, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(mesh, bytes, 0));
    EXPECT_EQ(log.Count("has 32-bit indices, which the compressed form cannot hold; it is written uncompressed"), 1u);
    GeometryProbe probe;
    ASSERT_TRUE(ReadFromBytesConverting(probe, tree, bytes));
    // The level is written as 0 although the mesh asks for 3, because a reader picks the shape by
    // this field and the geometry here is plain. Six indices of four bytes make the 24 bytes
    // below.
    EXPECT_EQ(probe.compression, 0);
    EXPECT_EQ(probe.indexFormat, 1);
    EXPECT_EQ(probe.indexBuffer.size(), 24u);
}

TEST_F(MeshTransferFixture, BindPosesAreWrittenRowByRow)
{
    Mesh& mesh = NewMesh();
    Matrix4x4f pose;
    float* elements = reinterpret_cast<float*>(&pose);
    // Every element gets its own position in memory as its value, so the file shows directly where
    // each number came from.
    for (int i = 0; i < 16; ++i)
        elements[i] = float(i);
    mesh.SetBindposes(&pose, 1);
    TypeTree tree;
    GenerateObjectTypeTree(mesh, tree, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(mesh, bytes, 0));
    BindPoseProbe probe;
    ASSERT_TRUE(ReadFromBytesConverting(probe, tree, bytes));
    ASSERT_EQ(probe.poses.size(), 1u);
    // The matrix lies in memory column by column, so row 0 in the file takes elements 0, 4, 8 and
    // 12.
    const float expected[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(probe.poses[0].e[i], expected[i]) << i;
    Mesh& back = NewMesh();
    ASSERT_TRUE(ReadObjectBytesExactly(back, bytes));
    // Compares all sixteen floats as raw memory, which shows that the read undoes the reordering
    // exactly.
    EXPECT_EQ(std::memcmp(&back.GetSharedMeshData().m_BindPoses[0], &pose, 64), 0);
}

TEST_F(MeshTransferFixture, AByteSwappedFileReversesEachIndexByItsFormat)
{
    for (int32_t format : {SharedMeshData::kIndexFormat32, SharedMeshData::kIndexFormat16})
    {
        SCOPED_TRACE(format);
        Mesh& mesh = NewMesh();
        mesh.GetSharedMeshData().m_IndexFormat = format;
        FillQuad(mesh);
        // The file's other byte order: scalars by the tree, the index bytes big-endian.
        mesh.ByteSwapIndices();
        TypeTree tree;
        GenerateObjectTypeTree(mesh, tree, 0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(mesh, bytes, 0));
        // The tree sees the index buffer as single bytes, which have no order to swap, so this
        // call leaves them alone. That is why the indices were reversed separately before the
        // write.
        SwapByTree(RootOf(tree), bytes, 0);
        Mesh& back = NewMesh();
        LogCapture log;
        ASSERT_TRUE(ReadObjectConverting(back, tree, bytes, kTransferSwapBytes));
        // The index format precedes the index bytes in the file, so the reader knows the width by
        // the time it has to reverse them.
        EXPECT_EQ(back.GetIndexFormat(), format);
        EXPECT_EQ(IndicesOf(back), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(back.GetSubMesh(0).indexCount, 6u);
        // An index left unreversed would fail the range check: a 16-bit 1 would read as 256 in a
        // mesh of four vertices, and the geometry would be cleared.
        EXPECT_FALSE(log.Contains("cleared")) << log.Text();
    }
}

TEST_F(MeshTransferFixture, VersionFiveArraysFillTheChannelsTheyHold)
{
    // The lengths of the old arrays and the channel mask the mesh should end up with.
    struct Case
    {
        size_t normals, colors, uv;
        uint32_t mask;
    };
    // Bit 0 is the position, bit 1 the normal and bit 2 the colour, so 3 is position with normals
    // and 5 is position with colours. An empty array adds no channel, and three colours for four
    // vertices still add theirs.
    for (const Case& c : {Case{4, 0, 0, 3u}, Case{0, 3, 0, 5u}})
    {
        OldMesh old;
        old.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        old.normals.assign(c.normals, Vector3f(0, 1, 0));
        old.colors.assign(c.colors, ColorRGBA32(9, 8, 7, 6));
        old.uv.assign(c.uv, Vector2f(0, 0));
        TypeTree tree;
        GenerateTypeTree(old, tree);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteToBytes(old, bytes));
        Mesh& mesh = NewMesh();
        // Only the converting read fits here, since the bytes follow the old field list and not
        // the mesh's present one.
        ASSERT_TRUE(ReadObjectConverting(mesh, tree, bytes));
        EXPECT_EQ(mesh.GetVertexCount(), 4u);
        EXPECT_EQ(mesh.GetChannelMask(), c.mask);
        dynamic_array<Vector3f> positions(kMemTempAlloc);
        mesh.ExtractVertices(positions);
        EXPECT_EQ(positions[2].y, 1.0f);
        if (c.colors != 0)
        {
            std::vector<ColorRGBA32> colors(4);
            mesh.ExtractColors32(colors.data());
            EXPECT_EQ(colors[2], ColorRGBA32(9, 8, 7, 6));
            EXPECT_EQ(colors[3], ColorRGBA32(0, 0, 0, 0)) << "the fourth vertex keeps its value";
        }
    }
    // Channels already laid out in another format are converted, never overrun.
    Mesh& mesh = NewMesh();
    const Vector3f four[4] = {};
    mesh.SetVertices(four, 4);
    const ColorRGBAf colors[4] = {};
    // Float colours give the colour channel a format other than the bytes of the old array.
    // Copying those bytes in unchanged would put wrong values into it, so a stored 255 has to
    // arrive as 1.0.
    mesh.SetColors(colors, 4);
    OldMesh old;
    old.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    old.colors.assign(4, ColorRGBA32(255, 0, 0, 255));
    TypeTree tree;
    GenerateTypeTree(old, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(old, bytes));
    // The read goes into a mesh that already has vertices and colours, so it meets an existing
    // layout instead of making a new one.
    ASSERT_TRUE(ReadObjectConverting(mesh, tree, bytes));
    std::vector<float> out(16);
    mesh.ExtractColorsAsFloats(out.data());
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
}

TEST_F(MeshTransferFixture, CollisionArraysAreWrittenEmptyAndUntrustedGeometryIsCleared)
{
    Mesh& mesh = NewMesh();
    FillQuad(mesh);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(mesh, bytes, 0));
    ASSERT_GE(bytes.size(), 8u);
    // The two collision arrays are the last fields, and each empty array is a four-byte zero
    // count, which makes eight zero bytes.
    EXPECT_TRUE(std::all_of(bytes.end() - 8, bytes.end(), [](uint8_t b) { return b == 0; }));

    // A named way to damage good geometry. The function pointer is enough because none of the
    // lambdas captures anything.
    struct Spoil
    {
        const char* what;
        void (*apply)(SharedMeshData&);
    };
    // The quad has 6 indices in 12 bytes, so a count of 7 would need 14. Byte 2 is the low byte of
    // the second 16-bit index, which becomes 4 where 3 is the highest vertex. A base vertex of 2
    // turns index 3 into 5.
    const Spoil spoils[] = {
        {"a submesh past the index bytes", [](SharedMeshData& d) { d.m_SubMeshes[0].indexCount = 7; }},
        {"an index at the vertex count", [](SharedMeshData& d) { d.m_IndexBuffer[2] = 4; }},
        {"a base vertex past the vertices", [](SharedMeshData& d) { d.m_SubMeshes[0].baseVertex = 2; }},
    };
    for (const Spoil& spoil : spoils)
    {
        SCOPED_TRACE(spoil.what);
        Mesh& source = NewMesh();
        FillQuad(source);
        spoil.apply(source.GetSharedMeshData());
        std::vector<uint8_t> spoiled;
        ASSERT_TRUE(WriteObjectToMemory(source, spoiled, 0));
        Mesh& back = NewMesh();
        LogCapture log;
        // The result of the read is left unchecked; what counts is the message and the state of
        // the mesh afterwards.
        ReadObjectBytesExactly(back, spoiled);
        EXPECT_TRUE(log.Contains("the mesh is cleared")) << log.Text();
        EXPECT_EQ(back.GetVertexCount(), 0u);
        EXPECT_EQ(back.GetIndexCount(), 0u);
        // Clearing drops vertices and indices but not the set of channels, so the mesh still tells
        // how it was laid out.
        EXPECT_EQ(back.GetChannelMask(), source.GetChannelMask()) << "the layout is kept";
    }
}

TEST_F(MeshTransferFixture, BakedCollisionBytesMakeTheHolderMeshesWhileReading)
{
    Mesh& source = NewMesh();
    FillQuad(source);
    // Asks for both kinds of collision mesh, so that the step after the read has a reason to cook
    // whichever is missing.
    source.SetMeshUsageFlags(kMeshUsageConvexCollision | kMeshUsageTriangleCollision);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(source, bytes, 0));
    ASSERT_GE(bytes.size(), 8u);
    // The two empty arrays at the end become three convex bytes (aligned to 4) and no
    // triangle bytes.
    bytes.resize(bytes.size() - 8);
    // A count of 3, the bytes "abc" and one byte of padding, then a count of 0 for the triangle
    // array: twelve bytes in place of the eight removed.
    const uint8_t tail[] = {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), std::begin(tail), std::end(tail));
    TypeTree tree;
    // The tree describes fields and types but no array lengths, so the tree of the unchanged
    // source also fits the patched bytes.
    GenerateObjectTypeTree(source, tree, 0);

    for (const bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting reader" : "stream reader");
        // Declared before the scope that installs it, so it is destroyed after the scope has ended
        // and is not left installed when it is gone.
        FakePhysicsMeshServices physics;
        ScopedPhysicsMeshServices scope(&physics);
        Mesh& back = NewMesh();
        ASSERT_TRUE(converting ? ReadObjectConverting(back, tree, bytes) : ReadObjectBytesExactly(back, bytes));
        // The empty triangle array must not reach the physics at all; one call with the convex
        // bytes is expected.
        EXPECT_EQ(physics.baked, (std::vector<std::string>{"convex:abc"}));
        EXPECT_TRUE(physics.cooks.empty()) << "nothing is cooked while the mesh is read";
        CollisionMeshData& holder = back.GetCollisionMeshData();
        EXPECT_EQ(physics.Name(holder.GetConvexMesh()), "baked-convex#0");
        EXPECT_EQ(holder.GetTriangleMesh(), nullptr);

        // After the read the usage flags ask for both: only the triangle mesh is cooked.
        back.AwakeAfterRead();
        // The convex mesh made from the file is kept, so the flags lead to one cook, for the
        // triangle mesh. The fake numbers baked and cooked meshes in one sequence, hence #1 after
        // #0.
        ASSERT_EQ(physics.cooks.size(), 1u);
        EXPECT_FALSE(physics.cooks[0].convex);
        EXPECT_EQ(physics.cooks[0].mesh, &back);
        EXPECT_EQ(physics.Name(holder.GetTriangleMesh()), "cooked-triangle#1");
        EXPECT_EQ(physics.Name(holder.GetConvexMesh()), "baked-convex#0");
        // The mesh lives until TearDown, longer than the fake physics of this loop pass, so its
        // collision meshes are released here while the fake still exists.
        holder.Cleanup();
        EXPECT_EQ(physics.released, (std::vector<std::string>{"cooked-triangle#1", "baked-convex#0"}));
    }
}

TEST_F(MeshTransferFixture, TransfersConformAndTheMeshJoinsTheClassSweep)
{
    MeshView view;
    FillQuad(*view.object);
    // One entry for each of the four vertices, weights first and bone indices second. The second
    // vertex is shared by bones 1 and 2, which the end of the test looks for, and the last two are
    // left at zero.
    const BoneWeights4 skin[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}, {}, {}};
    view.object->SetBoneWeights(skin, 4);
    view.object->GetBoneNameHashes().push_back(77);
    BlendShapeData& shapes = view.object->GetBlendShapeData();
    // The fields are filled so that no array of the mesh's blend shapes is empty, because an empty
    // array would not show a mistake in the transfer of its elements. The vertex index 2 lies
    // within the quad.
    shapes.vertices.push_back(BlendShapeVertex{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2});
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    MeshBlendShapeChannel channel;
    channel.name = SharedConstString("Smile");
    channel.nameHash = 9;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    // Run without flags and then with the one that forces the uncompressed shape, since a transfer
    // can take a different path for each.
    ExpectTransferConformance(view);
    ExpectTransferConformance(view, kTransferSkipOwnerLinks);

    // The compressed shape: its tree describes its bytes exactly too.
    view.object->SetMeshCompression(1);
    TypeTree tree;
    std::vector<uint8_t> written;
    std::vector<int32_t> ids;
    // Fills the tree and the bytes as it checks them, and the read below uses the same bytes.
    ExpectTypeTreeDescribesStream(view, 0, tree, written, ids);
    MeshView back;
    ASSERT_TRUE(ReadFromBytes(back, written));
    // The plain skin field is empty in the compressed shape, so weights and bone indices found
    // here were rebuilt from the compressed mesh.
    EXPECT_EQ(back.object->GetSharedMeshData().m_Skin.size(), 4u);
    EXPECT_EQ(back.object->GetSharedMeshData().m_Skin[1].boneIndex[1], 2);
    EXPECT_EQ(back.object->GetBoneNameHashes().size(), 1u);
    EXPECT_STREQ(back.object->GetBlendShapeData().channels[0].name.c_str(), "Smile");
}

TEST_F(MeshTransferFixture, StoredBoneWeightsOfAnotherLengthAreBroughtToTheVertexCount)
{
    Mesh& mesh = NewMesh();
    FillQuad(mesh);
    const BoneWeights4 skin[4] = {};
    mesh.SetBoneWeights(skin, 4);
    // Resized directly in the shared data, past SetBoneWeights, because the aim is a file whose
    // weights do not match its vertex count.
    mesh.GetSharedMeshData().m_Skin.resize_initialized(6, BoneWeights4());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(mesh, bytes, 0));
    Mesh& back = NewMesh();
    LogCapture log;
    // A wrong number of weights does not make the read fail or clear the mesh: it is logged, and
    // the array is cut from 6 entries to the 4 that the vertices need.
    ASSERT_TRUE(ReadObjectBytesExactly(back, bytes));
    EXPECT_TRUE(log.Contains("holds 6 bone weights for 4 vertices")) << log.Text();
    EXPECT_EQ(back.GetSharedMeshData().m_Skin.size(), 4u);
}
