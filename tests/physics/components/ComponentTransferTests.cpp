// The serialized forms of the colliders and the rigid body: the stream layout of each, and
// data of older versions through the converting reader ("m_Extents", "m_FreezeRotation").
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/rigidbody/Rigidbody.h"

namespace
{
// Owns one engine object for the length of a scope: the constructor produces it and puts it in its
// reset state, the destructor destroys it. Copying is deleted because two owners would destroy the
// same object twice. The raw pointer stays public for helpers that take a reference, such as
// Written.
template<class T>
struct Owned
{
    Owned() : object(static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault)))
    {
        object->Reset();
    }
    ~Owned() { DestroySingleObject(object); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() { return object; }
    T* object;
};

// Serializes the object with flags 0 and, when a tree is given, generates the type tree from the
// same object with the same flags, so that tree and bytes describe one layout. A failed write is
// reported as a test failure, but the bytes are still returned.
template<class T>
std::vector<uint8_t> Written(T& object, TypeTree* tree = nullptr)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteObjectToMemory(object, bytes, 0));
    if (tree != nullptr)
        GenerateObjectTypeTree(object, *tree, 0);
    return bytes;
}

// Points each node with the old name at a newly added string. Only the tree changes: the bytes
// already written stay as they are, which is how current output is passed off as older data.
void Rename(TypeTree& tree, const char* from, const char* to)
{
    for (TypeTreeNode& node : tree.m_Nodes)
        if (std::string(tree.GetString(node.m_NameStrOffset)) == from)
            node.m_NameStrOffset = tree.AddString(to);
}

// The Component's reference (12 bytes), then the Collider's material (12), trigger and
// enabled flags, aligned: the subclass fields start at 28.
constexpr size_t kColliderFields = 28;
} // namespace

TEST(PhysicsComponentTransfer, StreamFormsRoundTrip)
{
    Owned<BoxCollider> box;
    box->SetSize(Vector3f(2.0f, 4.0f, 6.0f));
    box->SetCenter(Vector3f(1.0f, 0.0f, -1.0f));
    box->SetIsTrigger(true);
    std::vector<uint8_t> bytes = Written(*box.object);
    // 28 + 24 = 52 bytes: the size as three floats, then the centre as three floats. Reading from
    // 28 must therefore give the size first, with y = 4 as its second float.
    ASSERT_EQ(bytes.size(), kColliderFields + 24);
    EXPECT_EQ(bytes[24], 1) << "m_IsTrigger";
    EXPECT_EQ(bytes[25], 1) << "m_Enabled";
    float size[3];
    std::memcpy(size, bytes.data() + kColliderFields, sizeof(size));
    EXPECT_FLOAT_EQ(size[1], 4.0f);
    Owned<BoxCollider> boxCopy;
    ASSERT_TRUE(ReadObjectBytesExactly(*boxCopy.object, bytes));
    EXPECT_EQ(boxCopy->GetSize(), Vector3f(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(boxCopy->GetCenter(), Vector3f(1.0f, 0.0f, -1.0f));
    EXPECT_TRUE(boxCopy->GetIsTrigger());

    Owned<CapsuleCollider> capsule;
    capsule->SetDirection(2);
    capsule->SetHeight(3.0f);
    bytes = Written(*capsule.object);
    ASSERT_EQ(bytes.size(), kColliderFields + 24);
    Owned<CapsuleCollider> capsuleCopy;
    ASSERT_TRUE(ReadObjectBytesExactly(*capsuleCopy.object, bytes));
    EXPECT_EQ(capsuleCopy->GetDirection(), 2);
    EXPECT_FLOAT_EQ(capsuleCopy->GetHeight(), 3.0f);

    Owned<SphereCollider> sphere;
    sphere->SetRadius(2.5f);
    bytes = Written(*sphere.object);
    ASSERT_EQ(bytes.size(), kColliderFields + 16);
    Owned<SphereCollider> sphereCopy;
    ASSERT_TRUE(ReadObjectBytesExactly(*sphereCopy.object, bytes));
    EXPECT_FLOAT_EQ(sphereCopy->GetRadius(), 2.5f);

    // Rigidbody: reference, mass, drag, angular drag, three bytes, align, constraints, mode.
    Owned<Rigidbody> body;
    body->SetMass(3.0f);
    body->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotationZ);
    body->SetInterpolation(1);
    bytes = Written(*body.object);
    // 12 bytes of reference and three floats end at 24. The three single bytes take 24 to 26,
    // alignment moves on to 28, and two four-byte values end at 36. Interpolation is the last of
    // the single bytes, hence offset 26.
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(bytes[26], 1) << "m_Interpolate";
    Owned<Rigidbody> bodyCopy;
    ASSERT_TRUE(ReadObjectBytesExactly(*bodyCopy.object, bytes));
    EXPECT_FLOAT_EQ(bodyCopy->GetMass(), 3.0f);
    EXPECT_EQ(bodyCopy->GetConstraints(), Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotationZ);
    EXPECT_EQ(bodyCopy->GetInterpolation(), 1);
}

TEST(PhysicsComponentTransfer, OlderDataThroughTheConvertingReader)
{
    // A box of version 1 stores half its size as "m_Extents".
    Owned<BoxCollider> box;
    box->SetSize(Vector3f(1.0f, 2.0f, 3.0f));
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(*box.object, &tree);
    // The version sits on the root node. The stored floats are still 1, 2, 3, so when they are
    // read as half extents the size must come back doubled as 2, 4, 6.
    tree.m_Nodes[0].m_Version = 1;
    Rename(tree, "m_Size", "m_Extents");
    Owned<BoxCollider> loaded;
    ASSERT_TRUE(ReadObjectConverting(*loaded.object, tree, bytes));
    EXPECT_EQ(loaded->GetSize(), Vector3f(2.0f, 4.0f, 6.0f));

    // A body of version 1 has the bool "m_FreezeRotation" in place of the constraints.
    for (bool freeze : {true, false})
    {
        // Body, tree and bytes are made afresh in each pass, so the edits for the first value
        // cannot reach the second.
        Owned<Rigidbody> body;
        TypeTree bodyTree;
        std::vector<uint8_t> bodyBytes = Written(*body.object, &bodyTree);
        bodyTree.m_Nodes[0].m_Version = 1;
        for (TypeTreeNode& node : bodyTree.m_Nodes)
            if (std::string(bodyTree.GetString(node.m_NameStrOffset)) == "m_Constraints")
            {
                node.m_NameStrOffset = bodyTree.AddString("m_FreezeRotation");
                node.m_TypeStrOffset = bodyTree.AddString("bool");
                // A one-byte bool with alignment after it takes up the same four bytes as the
                // constraints did, so the field that follows keeps its offset of 32.
                node.m_ByteSize = 1;
                node.m_MetaFlag |= kMetaAlignAfter;
            }
        const uint8_t stored[4] = {uint8_t(freeze ? 1 : 0), 0, 0, 0};
        std::memcpy(bodyBytes.data() + 28, stored, 4);
        Owned<Rigidbody> loadedBody;
        ASSERT_TRUE(ReadObjectConverting(*loadedBody.object, bodyTree, bodyBytes));
        // 112 is 16 + 32 + 64: a stored true turns into three constraint bits, a stored false into
        // none.
        EXPECT_EQ(loadedBody->GetConstraints(), freeze ? 112 : 0);
    }
}
