// PhysicsManager: defaults, the serialized form and older data, the read rules, the layer
// matrix (a stored matrix of other than 32 words), and the contact offset rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Cooking.h"
#include "physics3d/Physics.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferConversions.h"
#include "support/LogCapture.h"

using namespace physicstest;

namespace
{

// Serializes with options 0, the same value the type tree is generated with, so the tree describes
// the bytes returned. A failed write is reported by EXPECT_TRUE but does not stop the test, so
// callers that patch the bytes at fixed offsets count on the write having succeeded.
std::vector<uint8_t> Written(PhysicsManager& manager, TypeTree* tree = nullptr)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteObjectToMemory(manager, bytes, 0));
    if (tree != nullptr)
        GenerateObjectTypeTree(manager, *tree, 0);
    return bytes;
}

// Stream offsets: gravity 0, reference 12 (12 bytes), bounce 24, sleep 28, offset 32,
// iterations 36 and 40, three bools 44, align, cloth 48 and 52, generation 56, matrix 60.
constexpr size_t kBounce = 24;
constexpr size_t kContactOffset = 32;
// The first of two adjacent 32-bit counts: the solver iterations at 36, the velocity iterations at
// 40.
constexpr size_t kIterations = 36;
// Position of the element count, not of the first word. Word i of the matrix starts at 60 + 4 + 4
// * i, so word 3 is at byte 76.
constexpr size_t kMatrixCount = 60;

// Overwrites sizeof(T) bytes in place, so the argument's type decides how much changes: a float
// field needs 3.5f, since a double would also run over the four bytes of the next field. The
// offset plus that size must lie inside the vector.
template<class T>
void Put(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Gives the conformance check one type that stands for a PhysicsManager in two ways: built by
// default it creates and owns a fresh manager, built from a pointer it borrows one whose owner
// must outlive the view.
struct ManagerView
{
    ManagerView() : object(new ManagerObject()), owned(true) {}
    // The object pointer and the owned flag keep their member defaults, null and false, so the
    // destructor leaves the borrowed manager alone.
    explicit ManagerView(PhysicsManager* existing) : existing(existing) {}
    ~ManagerView()
    {
        if (owned)
            delete object;
    }
    // A copy of an owning view would delete the same ManagerObject a second time, so copying is
    // ruled out.
    ManagerView(const ManagerView&) = delete;
    ManagerView& operator=(const ManagerView&) = delete;
    static const char* GetTypeString() { return "PhysicsManager"; }
    // The flag picks the one pointer that is set; the other branch is not evaluated, so its null
    // pointer is never followed.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { (owned ? object->manager : existing)->Transfer(transfer); }
    ManagerObject* object = nullptr;
    PhysicsManager* existing = nullptr;
    bool owned = false;
};
} // namespace

TEST(PhysicsManager, StartsTheKitAndResetsToTheDefaults)
{
    ASSERT_NE(GetKitPhysics(), nullptr);
    ASSERT_NE(GetPhysicsScene(), nullptr);
    ManagerObject m;
    EXPECT_EQ(TypeOf<PhysicsManager>()->persistentTypeID, 55);
    // Its own cooking interface favours cooking speed.
    ASSERT_NE(m->GetFastCooker(), nullptr);
    EXPECT_EQ(m->GetFastCooker()->getParams().meshCookingHint, 1);
    EXPECT_EQ(m->GetFastCooker()->getParams().targetPlatform, 3);
    EXPECT_EQ(m->GetGravity(), Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_FLOAT_EQ(m->GetBounceThreshold(), 2.0f);
    EXPECT_FLOAT_EQ(m->GetSleepThreshold(), 0.005f);
    EXPECT_FLOAT_EQ(m->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(m->GetDefaultSolverIterations(), 6);
    EXPECT_EQ(m->GetDefaultSolverVelocityIterations(), 1);
    EXPECT_TRUE(m->GetQueriesHitTriggers());
    EXPECT_FALSE(m->GetQueriesHitBackfaces());
    EXPECT_EQ(m->GetContactsGeneration(), 1);
    // One word per layer with one bit per other layer; all bits set means that every pair
    // collides.
    EXPECT_EQ(m->GetLayerCollisionMatrix(), std::vector<uint32_t>(32, 0xFFFFFFFFu));
    EXPECT_TRUE(m->GetAutoSimulation());
    EXPECT_TRUE(m->GetAutoSyncTransforms());
    EXPECT_EQ(m->GetWorldSubdivisions(), 8);
    EXPECT_EQ(m->GetWorldBounds().m_Extent, Vector3f(250.0f, 250.0f, 250.0f));
    // The default material holds the values of a collider without a material.
    ASSERT_NE(GetDefaultPhysicsMaterial(), nullptr);
    EXPECT_FLOAT_EQ(GetDefaultPhysicsMaterial()->getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(GetDefaultPhysicsMaterial()->getRestitution(), 0.0f);
    EXPECT_EQ(GetPhysicsScene()->getSimulationEventCallback(), m->GetSimulationEventCallback());
    // A reset puts back all five values, the combine modes averaging.
    physics3d::Material* fallback = GetDefaultPhysicsMaterial();
    // Each of the five values set here differs from its default, so a value the reset missed would
    // show up below. The pointer is fetched once and read again afterwards, which also requires
    // the reset to change the shared material in place.
    fallback->setStaticFriction(1.0f);
    fallback->setDynamicFriction(1.0f);
    fallback->setRestitution(0.5f);
    fallback->setFrictionCombineMode(physics3d::kCombineMax);
    fallback->setRestitutionCombineMode(physics3d::kCombineMultiply);
    m->Reset();
    EXPECT_FLOAT_EQ(fallback->getStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(fallback->getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(fallback->getRestitution(), 0.0f);
    EXPECT_EQ(fallback->getFrictionCombineMode(), physics3d::kCombineAverage);
    EXPECT_EQ(fallback->getRestitutionCombineMode(), physics3d::kCombineAverage);

    // Reset keeps the broad phase and the bounds.
    m->SetBroadphaseType(1);
    PhysicsWorldBounds bounds;
    bounds.m_Center = Vector3f(1, 2, 3);
    bounds.m_Extent = Vector3f(10, 20, 30);
    m->SetWorldBounds(bounds);
    // The control for this part: auto simulation must return to true, which proves that the reset
    // ran while the broad phase and the bounds survived it.
    m->SetAutoSimulation(false);
    m->Reset();
    EXPECT_EQ(m->GetBroadphaseType(), 1);
    EXPECT_EQ(m->GetWorldBounds().m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(m->GetWorldBounds().m_Extent, Vector3f(10, 20, 30));
    EXPECT_TRUE(m->GetAutoSimulation());
}

TEST(PhysicsManager, StreamFormIsVersionSevenInTableOrder)
{
    ManagerObject m;
    TypeTree tree;
    std::vector<uint8_t> bytes = Written(*m.manager, &tree);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 7);
    const std::vector<std::string> expected = {
        "m_Gravity", "m_DefaultMaterial", "m_BounceThreshold", "m_SleepThreshold", "m_DefaultContactOffset",
        "m_DefaultSolverIterations", "m_DefaultSolverVelocityIterations", "m_QueriesHitBackfaces",
        "m_QueriesHitTriggers", "m_EnableAdaptiveForce", "m_ClothInterCollisionDistance",
        "m_ClothInterCollisionStiffness", "m_ContactsGeneration", "m_LayerCollisionMatrix", "m_AutoSimulation",
        "m_AutoSyncTransforms", "m_ClothInterCollisionSettingsToggle", "m_ContactPairsMode", "m_BroadphaseType",
        "m_WorldBounds", "m_WorldSubdivisions"};
    // Only the direct children of the root are walked, so nested fields such as the array inside
    // the matrix do not appear, and the comparison checks order as well as names.
    std::vector<std::string> top;
    for (TypeTreeIterator c = RootOf(tree).Children(); !c.IsNull(); c = c.Next())
        top.push_back(c.GetName());
    EXPECT_EQ(top, expected);
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_DefaultMaterial").GetType(), "PPtr<PhysicMaterial>");
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_WorldBounds").GetType(), "AABB");
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_LayerCollisionMatrix.Array.data").GetType(), "unsigned int");
    // Matrix, three bools and alignment, two ints, six floats, one int.
    ASSERT_EQ(bytes.size(), kMatrixCount + 4 + 32 * 4 + 4 + 8 + 24 + 4);
    int32_t count = 0;
    memcpy(&count, bytes.data() + kMatrixCount, 4);
    EXPECT_EQ(count, 32);
    float bounce = 0.0f;
    memcpy(&bounce, bytes.data() + kBounce, 4);
    EXPECT_FLOAT_EQ(bounce, 2.0f);

    ManagerObject loaded;
    // Differs from the default 2.0, so the value found after loading can only have come from the
    // stream.
    Put(bytes, kBounce, 3.5f);
    ASSERT_TRUE(ReadObjectBytesExactly(*loaded.manager, bytes));
    EXPECT_FLOAT_EQ(loaded->GetBounceThreshold(), 3.5f);
    // Writing the loaded manager again must give the patched bytes back exactly, which covers
    // every field in the stream and not just the one changed.
    EXPECT_EQ(Written(*loaded.manager), bytes);
    // The view borrows the manager from loaded and is declared after it, so it is destroyed first.
    ManagerView view(loaded.manager);
    ExpectTransferConformance(view);
}

TEST(PhysicsManager, ReadRulesForCountsOffsetsAndOlderData)
{
    // Solver counts clamped into 1..255, the contact offset kept above zero.
    struct CountCase
    {
        int32_t stored, expected;
    };
    // Covers both ends of the range: 0 and -4 rise to 1, 300 drops to 255, and 255 itself passes
    // unchanged.
    for (const CountCase& c : {CountCase{0, 1}, CountCase{-4, 1}, CountCase{300, 255}, CountCase{255, 255},
                               CountCase{12, 12}})
    {
        ManagerObject m;
        std::vector<uint8_t> bytes = Written(*m.manager);
        Put(bytes, kIterations, c.stored);
        Put(bytes, kIterations + 4, c.stored);
        ASSERT_TRUE(ReadObjectBytesExactly(*m.manager, bytes));
        EXPECT_EQ(m->GetDefaultSolverIterations(), c.expected) << c.stored;
        EXPECT_EQ(m->GetDefaultSolverVelocityIterations(), c.expected) << c.stored;
    }
    {
        ManagerObject m;
        std::vector<uint8_t> bytes = Written(*m.manager);
        // Zero itself is refused, not only negative values. The manager read into already holds
        // 0.01, and that is what must remain.
        Put(bytes, kContactOffset, 0.0f);
        LogCapture log;
        ASSERT_TRUE(ReadObjectBytesExactly(*m.manager, bytes));
        EXPECT_EQ(log.Count("The default contact offset must be greater than zero"), 1u);
        EXPECT_FLOAT_EQ(m->GetDefaultContactOffset(), 0.01f);
        m->SetDefaultContactOffset(-1.0f);
        // The log is not cleared in between, so 2 means one message from the read and one from the
        // setter.
        EXPECT_EQ(log.Count("The default contact offset must be greater than zero"), 2u);
        m->SetDefaultContactOffset(0.05f);
        EXPECT_FLOAT_EQ(m->GetDefaultContactOffset(), 0.05f);
    }

    // Older data through the converting reader: renamed fields, version 1 and version 3.
    RegisterFieldNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    // Each row describes how to turn a current stream and its type tree into older data: the
    // version to put on the root, the field to rename, and the bool to store in place of
    // m_ContactsGeneration.
    struct OldCase
    {
        const char* name;
        int version;
        const char* renameFrom;
        const char* renameTo;
        bool dropContactsGeneration;
        bool pcm;
    };
    const OldCase cases[] = {
        {"version 3, m_EnablePCM false", 3, "m_ContactsGeneration", "m_EnablePCM", false, false},
        {"version 3, m_EnablePCM true", 3, "m_ContactsGeneration", "m_EnablePCM", false, true},
        {"version 3, no m_EnablePCM", 3, "m_ContactsGeneration", "m_SomethingElse", false, false},
        {"version 1, m_RaycastsHitTriggers false", 1, "m_QueriesHitTriggers", "m_RaycastsHitTriggers", false, false},
        {"m_BounceTreshold", 7, "m_BounceThreshold", "m_BounceTreshold", false, false},
    };
    for (const OldCase& c : cases)
    {
        ManagerObject m;
        TypeTree tree;
        std::vector<uint8_t> bytes = Written(*m.manager, &tree);
        // Node 0 is the root, whose version tells the converting reader which older form it has
        // been given.
        tree.m_Nodes[0].m_Version = c.version;
        for (TypeTreeNode& node : tree.m_Nodes)
            if (std::string(tree.GetString(node.m_NameStrOffset)) == c.renameFrom)
            {
                // Only the tree's name changes here; the field keeps its place in the stream.
                // Nodes hold offsets into the tree's strings, so the new name has to be added
                // there first.
                node.m_NameStrOffset = tree.AddString(c.renameTo);
                if (std::string(c.renameTo) == "m_EnablePCM" || std::string(c.renameTo) == "m_SomethingElse")
                    node.m_TypeStrOffset = tree.AddString("bool"), node.m_ByteSize = 1;
            }
        if (std::string(c.renameFrom) == "m_ContactsGeneration")
        {
            // A bool and three bytes of alignment in place of the int.
            const uint8_t pcm[4] = {uint8_t(c.pcm ? 1 : 0), 0, 0, 0};
            memcpy(bytes.data() + 56, pcm, 4);
            // The flag makes the reader skip the three filler bytes after the bool. Without it the
            // matrix count would be read from byte 57 instead of 60, and everything after it would
            // be shifted.
            for (TypeTreeNode& node : tree.m_Nodes)
                if (std::string(tree.GetString(node.m_NameStrOffset)) == c.renameTo)
                    node.m_MetaFlag |= kMetaAlignAfter;
        }
        Put(bytes, kBounce, 7.25f);
        // Triggers are hit by default, so a false result after loading shows that the stored value
        // was found under its current or its old name.
        bytes[45] = 0; // m_QueriesHitTriggers (or its old name)
        ManagerObject loaded;
        ASSERT_TRUE(ReadObjectConverting(*loaded.manager, tree, bytes)) << c.name;
        EXPECT_FLOAT_EQ(loaded->GetBounceThreshold(), 7.25f) << c.name;
        EXPECT_FALSE(loaded->GetQueriesHitTriggers()) << c.name;
        if (c.version == 3)
        {
            // The default is 1, yet version 3 data without m_EnablePCM must give 0, just like a
            // stored false; only a stored true gives 1.
            EXPECT_EQ(loaded->GetContactsGeneration(), c.pcm && std::string(c.renameTo) == "m_EnablePCM" ? 1 : 0)
                << c.name;
        }
    }
}

TEST(PhysicsManager, LayerMatrixLookupsAndAStoredMatrixOfOtherThan32Words)
{
    ManagerObject m;
    LogCapture log;
    // Either argument out of range is enough to log, and the answer is then false, meaning the
    // pair is not ignored.
    EXPECT_FALSE(m->GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(m->GetIgnoreLayerCollision(0, -1));
    EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 2u);

    // (3, 5) follows bit 5 of word 3 only.
    std::vector<uint8_t> bytes = Written(*m.manager);
    // A clear bit means ignored. Word 3 becomes 0xFFFFFFDF while word 5 stays full, so (3, 5) is
    // ignored and (5, 3) is not: loading does not make the matrix symmetric.
    Put(bytes, kMatrixCount + 4 + 3 * 4, ~(1u << 5));
    Put(bytes, kMatrixCount + 4 + 5 * 4, 0xFFFFFFFFu);
    ManagerObject loaded;
    ASSERT_TRUE(ReadObjectBytesExactly(*loaded.manager, bytes));
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(3, 5));
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(5, 3));
    EXPECT_FALSE(loaded->GetIgnoreLayerCollision(3, 4));

    // Stored with 20 and with 40 words: padded with every layer colliding, or cut.
    for (int words : {20, 40})
    {
        // Rebuilds the stream in three pieces: the fields before the count, a new count with its
        // words, then the original tail. Words are four bytes each, so the tail stays aligned
        // whatever their number.
        std::vector<uint8_t> odd(bytes.begin(), bytes.begin() + kMatrixCount);
        const int32_t count = words;
        odd.insert(odd.end(), reinterpret_cast<const uint8_t*>(&count), reinterpret_cast<const uint8_t*>(&count) + 4);
        for (int i = 0; i < words; ++i)
        {
            // Only word 3 is nonzero, which makes it a marker: finding 1 at index 3 afterwards
            // shows that the words were not shifted.
            const uint32_t word = i == 3 ? 1u : 0u;
            odd.insert(odd.end(), reinterpret_cast<const uint8_t*>(&word), reinterpret_cast<const uint8_t*>(&word) + 4);
        }
        // The tail begins after the original 32 words, at byte 60 + 4 + 128 = 192.
        odd.insert(odd.end(), bytes.begin() + kMatrixCount + 4 + 32 * 4, bytes.end());
        ManagerObject shaped;
        ASSERT_TRUE(ReadObjectBytesExactly(*shaped.manager, odd)) << words;
        // Cleared after the read, so the count below covers only what waking the manager logs.
        log.Clear();
        shaped->AwakeAfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(log.Count("The layer collision matrix holds " + std::to_string(words) +
                            " words instead of 32; it is padded or cut to 32"),
                  1u);
        ASSERT_EQ(shaped->GetLayerCollisionMatrix().size(), 32u);
        EXPECT_EQ(shaped->GetLayerCollisionMatrix()[3], 1u);
        // Index 19 is the last word stored in the shorter case, so a 0 here shows that padding
        // does not start too early.
        EXPECT_EQ(shaped->GetLayerCollisionMatrix()[19], 0u);
        EXPECT_EQ(shaped->GetLayerCollisionMatrix()[25], words == 20 ? 0xFFFFFFFFu : 0u);
        // Word 31 is padding when 20 words were stored, so all its bits are set and the pair
        // collides; with 40 words it is a stored 0, so the pair is ignored.
        EXPECT_EQ(shaped->GetIgnoreLayerCollision(31, 0), words != 20);
    }

    // IgnoreCollision sets both words.
    m->IgnoreCollision(2, 7, true);
    EXPECT_TRUE(m->GetIgnoreLayerCollision(2, 7));
    EXPECT_TRUE(m->GetIgnoreLayerCollision(7, 2));
    // The layers are passed in the opposite order to the first call, yet the (2, 7) lookup must
    // change too.
    m->IgnoreCollision(7, 2, false);
    EXPECT_FALSE(m->GetIgnoreLayerCollision(2, 7));
}
