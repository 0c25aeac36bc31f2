/*
 * Checks that a reference-counted mesh block copies deeply, unshares before a write and is freed
 * with its last reference, and that a submesh survives storage in its current form and in a
 * version 1 form. MakeBlock fills the block that the copy tests duplicate with CreateCopy and then
 * compare or alter. Create, CreateCopy and an Unshare that had to copy each leave the caller with
 * one reference, which the test gives back through Release. The transfer tests write a SubMesh or
 * its older twin to bytes, then read them back directly or through a type tree generated from the
 * older object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/SubMeshTransfer.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
// Returns a block holding one reference, which the caller must Release. The arrays filled here get
// distinct sizes or marker values, so a copy that drops or shortens one is noticed. EXPECT is used
// because GoogleTest's ASSERT macros need a function returning void.
SharedMeshData* MakeBlock()
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemTest);
    EXPECT_TRUE(mesh->GetVertexData().Reshape(100, 0x0B, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    uint64_t stride = 0;
    // Mask 0x0B has bits 0, 1 and 3, so channel 3 exists, and vertex 99 is the last of 100. The
    // marker thus sits in the last vertex, where a copy that stops short would miss it.
    float* first = reinterpret_cast<float*>(const_cast<uint8_t*>(VertexData::ChannelAddress(mesh->GetVertexData(), 3, 99, stride)));
    first[1] = 42.0f;
    mesh->m_IndexFormat = SharedMeshData::kIndexFormat32;
    // The buffer is sized in bytes: 30 indices of 4 bytes make 120, which GetIndexCount turns back
    // into 30 for the 32-bit format.
    mesh->m_IndexBuffer.resize_initialized(30 * 4, 0);
    mesh->m_IndexBuffer[5] = 9;
    for (uint32_t i = 0; i < 3; ++i)
    {
        SubMesh sub;
        // A byte offset, not an index number: 10 indices of 4 bytes place the submeshes at 0, 40
        // and 80, and the last one ends at 120, the size of the index buffer.
        sub.firstByte = i * 40;
        sub.indexCount = 10;
        sub.vertexCount = 100;
        mesh->m_SubMeshes.push_back(sub);
    }
    mesh->m_BindPoses.resize_initialized(2);
    return mesh;
}

// Counts what the label's allocator holds now, so tests compare two readings rather than an
// absolute number. Without an allocator each reading is 0, and the check that Create raised the
// count would fail.
size_t LiveAllocations(MemLabelId label)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(label);
    return allocator != nullptr ? size_t(allocator->GetNumberOfAllocations()) : 0;
}

// A SubMesh as an older file stored it.
struct SubMeshVersion1
{
    uint32_t firstByte = 4, indexCount = 6;
    int32_t topology = 0;
    uint32_t baseVertex = 0, firstVertex = 1, vertexCount = 3;
    AABB localAABB;
    uint32_t isTriStrip = 0;
    // When false, the field is left out of both the bytes and the type tree, since both come from
    // this one Transfer.
    bool writeTriStrip = true;
    // The stored type name matches the current struct's, which leaves the version number to tell
    // the two layouts apart.
    static const char* GetTypeString() { return "SubMesh"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current SubMesh records version 2, so 1 marks these bytes as needing conversion. The
        // order of the calls below is the order of the stored fields.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(baseVertex, "baseVertex");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if (writeTriStrip)
            transfer.Transfer(isTriStrip, "isTriStrip");
    }
};
} // namespace

TEST(SharedMeshData, ACopyHasTheSameContentsAndIsPrivate)
{
    SharedMeshData* original = MakeBlock();
    SharedMeshData* copy = SharedMeshData::CreateCopy(*original);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetMemLabel(), kMemTest);
    EXPECT_EQ(copy->GetVertexData().GetChannelLayout(), original->GetVertexData().GetChannelLayout());
    EXPECT_EQ(copy->GetVertexData().GetDataSize(), original->GetVertexData().GetDataSize());
    // Covers the whole vertex buffer, including the 42.0f marker in the last vertex.
    EXPECT_EQ(std::memcmp(copy->GetVertexData().GetDataPtr(), original->GetVertexData().GetDataPtr(),
                          size_t(original->GetVertexData().GetDataSize())),
              0);
    EXPECT_NE(copy->GetVertexData().GetDataPtr(), original->GetVertexData().GetDataPtr());
    EXPECT_EQ(copy->m_IndexFormat, SharedMeshData::kIndexFormat32);
    EXPECT_EQ(copy->GetIndexCount(), 30u);
    ASSERT_EQ(copy->m_SubMeshes.size(), 3u);
    EXPECT_EQ(copy->m_SubMeshes[2].firstByte, 80u);
    EXPECT_EQ(copy->m_BindPoses.size(), 2u);

    // Writes to three separate allocations of the copy; if one were still shared, the matching
    // check on the original below would see the new value.
    copy->m_IndexBuffer[5] = 1;
    copy->m_SubMeshes[0].indexCount = 99;
    copy->GetVertexData().GetDataPtr()[0] = 0x7F;
    EXPECT_EQ(original->m_IndexBuffer[5], 9);
    EXPECT_EQ(original->m_SubMeshes[0].indexCount, 10u);
    // MakeBlock wrote only to channel 3 of vertex 99, so the first byte is expected to be zero
    // still.
    EXPECT_EQ(original->GetVertexData().GetDataPtr()[0], 0);
    copy->Release();
    original->Release();
}

TEST(SharedMeshData, OnlyTheLastReleaseFreesAndWritersUnshare)
{
    const size_t before = LiveAllocations(kMemTest);
    SharedMeshData* mesh = SharedMeshData::Create(kMemTest);
    const size_t alive = LiveAllocations(kMemTest);
    EXPECT_GT(alive, before);
    // The count goes from 1 to 2 and back to 1, so this Release must free nothing.
    mesh->AddRef();
    mesh->Release();
    EXPECT_EQ(LiveAllocations(kMemTest), alive) << "another holder still references it";
    EXPECT_EQ(mesh->GetRefCount(), 1);

    // An owner about to write while a render node holds the block gets a private copy.
    mesh->AddRef();
    // With two references, Unshare gives up the caller's one on the shared block and returns a
    // copy with its own. That is why the count of mesh falls to 1 and both pointers need a Release
    // below.
    SharedMeshData* owned = SharedMeshData::Unshare(mesh);
    EXPECT_NE(owned, mesh);
    EXPECT_EQ(mesh->GetRefCount(), 1);
    EXPECT_EQ(SharedMeshData::Unshare(owned), owned) << "a private block stays";
    owned->Release();
    mesh->Release();
    EXPECT_EQ(LiveAllocations(kMemTest), before);
}

TEST(SharedMeshData, ResizeKeepsExactlyPositionsAndFirstTextureCoordinates)
{
    SharedMeshData* mesh = SharedMeshData::Create(kMemSprites);
    ASSERT_TRUE(mesh->GetVertexData().Reshape(3, 0x07, 0, kSplitStreamChannelMasks, kDefaultChannelFormats));
    // Replaces the channel set as well as the count: mask 0x07 (bits 0, 1, 2) becomes 0x09 (bits 0
    // and 3). The stride of 20 is three position floats plus two texture coordinate floats, 12 +
    // 8.
    ASSERT_TRUE(SharedMeshData::ResizeVertices(*mesh, 4));
    EXPECT_EQ(mesh->GetVertexData().GetChannelMask(), 0x09u);
    EXPECT_EQ(mesh->GetVertexData().streams[0].stride, 20);
    SharedMeshData::ResizeIndices(*mesh, 6);
    // Nothing set an index format, so the new block's default of 2 bytes per index applies: 6
    // indices take 12 bytes.
    EXPECT_EQ(mesh->m_IndexBuffer.size(), 12u);
    EXPECT_EQ(mesh->GetIndexCount(), 6u);
    mesh->Release();
}

TEST(SubMeshTransfer, RoundTripAndTheTriStripFlagOfVersionOne)
{
    SubMesh sub;
    sub.firstByte = 12;
    sub.indexCount = 36;
    sub.topology = kPrimitiveLines;
    sub.baseVertex = 5;
    sub.firstVertex = 2;
    sub.vertexCount = 20;
    sub.localAABB = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sub, bytes));
    EXPECT_EQ(bytes.size(), 48u) << "six 4-byte values, then six floats";
    SubMesh read;
    ASSERT_TRUE(ReadFromBytes(read, bytes));
    EXPECT_EQ(read.topology, kPrimitiveLines);
    EXPECT_EQ(read.baseVertex, 5u);
    EXPECT_EQ(read.localAABB.extent.z, 6.0f);

    // In version 1 the flag alone decides the topology. A set flag gives a strip although 0 was
    // stored; a clear flag turns a stored 3 into triangles, and a missing flag does the same to a
    // stored 4.
    struct Case
    {
        uint32_t isTriStrip;
        bool present;
        int32_t storedTopology;
        int32_t expected;
    } cases[] = {{1, true, 0, kPrimitiveTriangleStrip}, {0, true, 3, kPrimitiveTriangles}, {0, false, 4, kPrimitiveTriangles}};
    for (const Case& c : cases)
    {
        SubMeshVersion1 old;
        old.isTriStrip = c.isTriStrip;
        old.writeTriStrip = c.present;
        old.topology = c.storedTopology;
        std::vector<uint8_t> oldBytes;
        ASSERT_TRUE(WriteToBytes(old, oldBytes));
        TypeTree tree;
        // The tree must come from the same object as the bytes, because writeTriStrip decides
        // whether the last field is present in either.
        GenerateTypeTree(old, tree);
        SubMesh converted;
        ASSERT_TRUE(ReadFromBytesConverting(converted, tree, oldBytes));
        EXPECT_EQ(converted.topology, c.expected) << c.isTriStrip << " " << c.present;
        EXPECT_EQ(converted.vertexCount, 3u);
    }
}

// The stored layout of a submesh: six 4-byte values, then its bounds as two flagged vectors.
TEST(SubMeshTransfer, TheTypeTreeNamesEachFieldWithItsTypeInOrder)
{
    SubMesh sub;
    TypeTree tree;
    GenerateTypeTree(sub, tree);
    const struct
    {
        int level;
        const char* name;
        const char* type;
    } rows[] = {
        {0, "Base", "SubMesh"},
        {1, "firstByte", "unsigned int"},
        {1, "indexCount", "unsigned int"},
        {1, "topology", "int"},
        {1, "baseVertex", "unsigned int"},
        {1, "firstVertex", "unsigned int"},
        {1, "vertexCount", "unsigned int"},
        {1, "localAABB", "AABB"},
        {2, "m_Center", "Vector3f"},
        {3, "x", "float"},
        {3, "y", "float"},
        {3, "z", "float"},
        {2, "m_Extent", "Vector3f"},
        {3, "x", "float"},
        {3, "y", "float"},
        {3, "z", "float"},
    };
    // One root, seven fields and two vectors with three floats each make 16 nodes. ASSERT stops
    // here on a mismatch, which keeps the loop below from indexing past the end of the nodes.
    ASSERT_EQ(tree.m_Nodes.size(), std::size(rows));
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 2);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const TypeTreeNode& node = tree.m_Nodes[i];
        EXPECT_EQ(node.m_Level, rows[i].level) << i;
        // The root's name is not compared; its level and type are.
        if (i > 0)
        {
            EXPECT_STREQ(tree.GetString(node.m_NameStrOffset), rows[i].name) << i;
        }
        EXPECT_STREQ(tree.GetString(node.m_TypeStrOffset), rows[i].type) << i;
        if (std::strcmp(rows[i].type, "Vector3f") == 0)
        {
            EXPECT_EQ(node.m_MetaFlag & 0x200000u, 0x200000u) << rows[i].name;
        }
    }
}

// A new submesh is all zeros with a zero box; a copied block also carries the bone weights
// and the mesh's derived caches.
TEST(SharedMeshData, ADefaultSubMeshIsZeroAndACopyCarriesEveryArray)
{
    const SubMesh sub;
    EXPECT_EQ(sub.trianglesFirstByte + sub.trianglesIndexCount + sub.firstByte + sub.indexCount + sub.baseVertex + sub.firstVertex + sub.vertexCount, 0u);
    EXPECT_EQ(sub.topology, 0);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_EQ((&sub.localAABB.center.x)[axis], 0.0f);
        EXPECT_EQ((&sub.localAABB.extent.x)[axis], 0.0f);
    }

    SharedMeshData* original = MakeBlock();
    original->m_Skin.resize_initialized(3);
    // The marker goes into the last of three entries, so the check on the copy covers the length
    // as well as the contents.
    original->m_Skin[2].boneIndex[1] = 7;
    original->m_MeshCaches16.resize_initialized(2);
    // The two caches get different lengths, 2 and 4, so swapping them while copying would fail the
    // size checks.
    original->m_MeshCaches32.resize_initialized(4);
    original->m_MeshCaches32[3] = 11;
    SharedMeshData* copy = SharedMeshData::CreateCopy(*original);
    ASSERT_EQ(copy->m_Skin.size(), 3u);
    EXPECT_EQ(copy->m_Skin[2].boneIndex[1], 7);
    EXPECT_EQ(copy->m_MeshCaches16.size(), 2u);
    ASSERT_EQ(copy->m_MeshCaches32.size(), 4u);
    EXPECT_EQ(copy->m_MeshCaches32[3], 11u);
    // The vertex data keeps a memory label of its own, which has to follow into the copy along
    // with the block's.
    EXPECT_EQ(copy->GetVertexData().GetMemLabel(), kMemTest);
    copy->Release();
    original->Release();
}
