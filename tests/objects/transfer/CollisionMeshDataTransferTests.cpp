/*
 * Checks how CollisionMeshData is stored after a mesh's usage flags and how reading it makes
 * physics meshes. MeshTail runs the real transfer, while BakedTail and ConvexOnlyTail write the
 * same field names with chosen bytes, so a test can build a file one way and read it the other.
 * Tests that write or read first install a FakePhysicsMeshServices through a
 * ScopedPhysicsMeshServices, and the fake's lists of baked, cooked and released meshes show what a
 * read did. The type tree test needs no services, since it only looks at the field layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "objects/transfer/CollisionMeshDataTransfer.h"
#include "core/meshcollision/FakePhysicsMeshServices.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace
{
// A made-up address used as the mesh's identity. It is only passed along, so nothing run by these
// tests may read through it.
Mesh* const kMesh = reinterpret_cast<Mesh*>(uintptr_t(0x2000));

// The tail of a mesh's transfer: the usage flags, then the holder's two fields.
struct MeshTail
{
    int32_t usageFlags = 0;
    CollisionMeshData collision;
    // All three structs give the same type name, so a tree made from ConvexOnlyTail carries the
    // name of the MeshTail that is read with it.
    static const char* GetTypeString() { return "MeshTail"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(usageFlags, "m_MeshUsageFlags");
        collision.Transfer(transfer, kMesh);
    }
};

// The same layout with the bytes held, to produce files with baked data.
struct BakedTail
{
    int32_t usageFlags = 0;
    BakedCollisionBytes convex;
    BakedCollisionBytes triangle;
    static const char* GetTypeString() { return "MeshTail"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(usageFlags, "m_MeshUsageFlags");
        transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMetaHideInEditor);
        transfer.Transfer(triangle, "m_BakedTriangleCollisionMesh", kMetaHideInEditor);
    }
};

// Only the convex array, as an older file might hold.
struct ConvexOnlyTail
{
    int32_t usageFlags = 0;
    BakedCollisionBytes convex;
    static const char* GetTypeString() { return "MeshTail"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(usageFlags, "m_MeshUsageFlags");
        transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kMetaHideInEditor);
    }
};

void Fill(BakedCollisionBytes& b, const char* text)
{
    // Takes the characters without the closing zero, so "hull!" becomes five bytes.
    b.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + std::strlen(text));
}
} // namespace

TEST(CollisionMeshDataTransfer, TypeTreeDeclaresBothByteArraysAfterTheUsageFlags)
{
    MeshTail tail;
    TypeTree tree;
    GenerateTypeTree(tail, tree);
    TypeTreeIterator field = RootOf(tree).Children();
    EXPECT_STREQ(field.GetName(), "m_MeshUsageFlags");
    field = field.Next();
    for (const char* name : {"m_BakedConvexCollisionMesh", "m_BakedTriangleCollisionMesh"})
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(field.GetName(), name);
        EXPECT_STREQ(field.GetType(), "vector");
        EXPECT_TRUE((field.GetNode().m_MetaFlag & kMetaHideInEditor) != 0);
        TypeTreeIterator array = field.Children();
        EXPECT_STREQ(array.GetName(), "Array");
        // The align flag is accepted on the vector node or on its Array node, so the two masks are
        // joined before the test.
        EXPECT_TRUE(((array.GetNode().m_MetaFlag | field.GetNode().m_MetaFlag) & kMetaAlignAfter) != 0);
        // The Array node's children are the size and then the element, so one Next from the first
        // child lands on the element.
        TypeTreeIterator data = array.Children().Next();
        EXPECT_STREQ(data.GetName(), "data");
        EXPECT_STREQ(data.GetType(), "UInt8");
        field = field.Next();
    }
    // Nothing may follow the two arrays; a further field would change the stored layout.
    EXPECT_TRUE(field.IsNull());
}

TEST(CollisionMeshDataTransfer, WriterStoresBothArraysEmpty)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    MeshTail tail;
    tail.usageFlags = 6;
    // Flags 6 ask for both a convex and a triangle mesh, as the next test shows, so the arrays are
    // written empty even after meshes were prepared.
    tail.collision.PrepareForUsage(kMesh, 6);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(tail, bytes));
    ASSERT_EQ(bytes.size(), 12u); // flags, two zero counts
    int32_t words[3];
    std::memcpy(words, bytes.data(), 12);
    EXPECT_EQ(words[0], 6);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[2], 0);
}

TEST(CollisionMeshDataTransfer, StreamReadMakesMeshesFromBakedBytesThenPrepareCooksTheRest)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    BakedTail file;
    file.usageFlags = 6;
    Fill(file.convex, "hull!");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(file, bytes));
    EXPECT_EQ(bytes.size(), 4u + 4u + 8u + 4u); // "hull!" padded to 8

    MeshTail tail;
    ASSERT_TRUE(ReadFromBytes(tail, bytes));
    EXPECT_EQ(tail.usageFlags, 6);
    // The read alone makes the convex mesh, and the empty triangle array makes none.
    EXPECT_EQ(physics.baked, (std::vector<std::string>{"convex:hull!"}));
    tail.collision.PrepareForUsage(kMesh, tail.usageFlags);
    // The convex mesh from the file is kept, so a single cook is left, the triangle one.
    ASSERT_EQ(physics.cooks.size(), 1u);
    EXPECT_FALSE(physics.cooks[0].convex);
    // The number in a name follows the order in which the meshes were made: the baked one is 0,
    // the cooked one 1.
    EXPECT_EQ(physics.Name(tail.collision.GetConvexMesh()), "baked-convex#0");
    EXPECT_EQ(physics.Name(tail.collision.GetTriangleMesh()), "cooked-triangle#1");
}

TEST(CollisionMeshDataTransfer, ConvertingReaderReadsTheFieldsTheFileHas)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    ConvexOnlyTail file;
    file.usageFlags = 4;
    Fill(file.convex, "old");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(file, bytes));
    TypeTree tree;
    // The tree comes from the file's struct, not from MeshTail, so the converting reader finds no
    // triangle field and that mesh stays null.
    GenerateTypeTree(file, tree);

    MeshTail tail;
    ASSERT_TRUE(ReadFromBytesConverting(tail, tree, bytes));
    EXPECT_EQ(physics.baked, (std::vector<std::string>{"convex:old"}));
    EXPECT_EQ(tail.collision.GetTriangleMesh(), nullptr);

    // Reading the same object again releases the meshes of the first read.
    ASSERT_TRUE(ReadFromBytesConverting(tail, tree, bytes));
    EXPECT_EQ(physics.released, (std::vector<std::string>{"baked-convex#0"}));
}

TEST(CollisionMeshDataTransfer, TruncatedBakedArrayIsRejectedWithoutMeshes)
{
    FakePhysicsMeshServices physics;
    ScopedPhysicsMeshServices scope(&physics);
    BakedTail file;
    Fill(file.triangle, "0123456789abcdef");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(file, bytes));
    // The full file is 28 bytes: flags 4, convex count 4, triangle count 4 and 16 of data. Cutting
    // at 14 keeps all three numbers whole, so the failure comes from the array's length and not
    // from a missing count.
    bytes.resize(14); // the triangle count claims 16 bytes, 2 are left
    MeshTail tail;
    LogCapture log;
    EXPECT_FALSE(ReadFromBytes(tail, bytes));
    EXPECT_TRUE(log.Contains("The file 'MemoryStream' is corrupted!"));
    // No bytes reach the physics services, so a partly read array does not become a mesh.
    EXPECT_TRUE(physics.baked.empty());
}
