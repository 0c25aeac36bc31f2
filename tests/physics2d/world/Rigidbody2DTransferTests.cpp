// Rigidbody2D's serialized form: field order and layout, the conformance harness, and the
// conversion of older data.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/Physics2DTestSupport.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
// Serializes the body and, on request, builds the type tree that describes those bytes. The two
// belong together: the converting read finds its fields in the bytes through the tree.
std::vector<uint8_t> Written(Rigidbody2D& body, TypeTree* tree = nullptr)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteObjectToMemory(body, bytes, 0));
    if (tree != nullptr)
        GenerateObjectTypeTree(body, *tree, 0);
    return bytes;
}

TEST(Rigidbody2DTransfer, FieldsInOrderAndConformance)
{
    ObjectView<Rigidbody2D> view;
    TypeTree tree;
    Written(*view.object, &tree);
    std::vector<std::string> names;
    // Walks the direct children of the root, so nested fields, such as the parts of a reference,
    // do not show up among the names.
    for (TypeTreeIterator c = RootOf(tree).Children(); !c.IsNull(); c = c.Next())
        names.push_back(tree.GetString(c.GetNode().m_NameStrOffset));
    const std::vector<std::string> expected = {"m_GameObject", "m_BodyType", "m_Simulated", "m_UseFullKinematicContacts",
                                               "m_UseAutoMass", "m_Mass", "m_LinearDrag", "m_AngularDrag", "m_GravityScale",
                                               "m_Material", "m_Interpolate", "m_SleepingMode", "m_CollisionDetection",
                                               "m_Constraints"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 4);
    ExpectTransferConformance(view);
}

// Older data: a stored bool under its old name, at the given version.
struct OldDataCase
{
    const char* currentField; // a bool of the current form whose node is renamed
    const char* oldField;
    int16_t version;
    int32_t expectedBodyType;
    int32_t expectedConstraints;
};

// Makes old data out of new: a bool of the current layout is written as true, then its node in the
// type tree is renamed to the old flag. The bytes stay as they are, so the loader meets a set flag
// under the old name. The version on the root node decides whether it is converted, which is why
// m_IsKinematic has an effect at version 3 and none at 4.
TEST(Rigidbody2DTransfer, OlderVersionsConvertTheirFlags)
{
    const OldDataCase cases[] = {
        {"m_UseAutoMass", "m_IsKinematic", 3, Rigidbody2D::kKinematic, 0},
        {"m_UseAutoMass", "m_FixedAngle", 1, Rigidbody2D::kDynamic, Rigidbody2D::kFreezeRotation},
        {"m_UseAutoMass", "m_IsKinematic", 4, Rigidbody2D::kDynamic, 0}, // current data ignores it
    };
    for (const OldDataCase& c : cases)
    {
        ObjectView<Rigidbody2D> source;
        // The renamed node takes its value from here; left false, the old flag would be off and
        // there would be nothing to convert.
        source.object->SetUseAutoMass(true);
        TypeTree tree;
        std::vector<uint8_t> bytes = Written(*source.object, &tree);
        for (TypeTreeNode& node : tree.m_Nodes)
            if (tree.GetString(node.m_NameStrOffset) == std::string(c.currentField))
                node.m_NameStrOffset = tree.AddString(c.oldField);
        tree.m_Nodes[0].m_Version = c.version;
        ObjectView<Rigidbody2D> loaded;
        ASSERT_TRUE(ReadObjectConverting(*loaded.object, tree, bytes)) << c.oldField;
        EXPECT_EQ(loaded.object->GetBodyType(), c.expectedBodyType) << c.oldField << " v" << c.version;
        EXPECT_EQ(loaded.object->GetConstraints(), c.expectedConstraints) << c.oldField << " v" << c.version;
    }
}

TEST(Rigidbody2DTransfer, NaNMassInDataLoadsAsOne)
{
    ObjectView<Rigidbody2D> source;
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(*source.object, &tree);
    // "m_Mass" follows the reference, the 4-byte body type and the three aligned bools.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The end of the data stands for "not found", which the ASSERT after the loop catches.
    size_t massOffset = bytes.size();
    float one = 1.0f;
    // Finds the mass by its default value of 1.0. The search must stop at the first match, because
    // the gravity scale, stored later, is 1.0 by default too.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (memcmp(bytes.data() + i, &one, 4) == 0)
        {
            massOffset = i;
            break;
        }
    ASSERT_LT(massOffset, bytes.size());
    memcpy(bytes.data() + massOffset, &nan, 4);
    ObjectView<Rigidbody2D> loaded;
    ASSERT_TRUE(ReadObjectBytesExactly(*loaded.object, bytes));
    // Reading copies the stored bytes as they are; the NaN is replaced by the default of 1 in this
    // separate pass.
    loaded.object->CheckConsistency();
    EXPECT_FLOAT_EQ(loaded.object->GetMass(), 1.0f);
}
} // namespace
