/*
 * Checks copying objects through their serialized form, collecting the objects reachable by strong
 * references, ordering a load list, and the lookups of a bundle registry without bundles.
 * References hold instance IDs and not pointers, so the tests build object graphs and expected
 * results from IDs. The load list tests obtain IDs from a path and a local identifier, then
 * compare the whole list after PrepareLoadList has rearranged it in place.
 */
#include <gtest/gtest.h>

#include "files/persistent/LoadListOrdering.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "objects/transfer/ObjectCopy.h"
#include "support/LogCapture.h"

class ObjectCopyTest : public PersistentManagerTest
{
protected:
    // Every object made here is also entered in m_Made, which comes from the base fixture.
    template<class T>
    T* Make()
    {
        T* o = MakeTestObject<T>();
        m_Made.push_back(o);
        return o;
    }
};

TEST_F(ObjectCopyTest, CopiesSerializedStateBetweenObjectsOfOneClass)
{
    SerTestNode* source = Make<SerTestNode>();
    SerTestNode* destination = Make<SerTestNode>();
    source->m_Value = 42;
    source->m_Name = "copied";
    source->m_Children.push_back(ObjectReference{destination->GetInstanceID()});
    CopySerializedObject(*source, *destination);
    EXPECT_EQ(42, destination->m_Value);
    EXPECT_EQ("copied", destination->m_Name);
    EXPECT_EQ(1u, destination->m_Children.size());
    // The copy ends like a load: one consistency check and one awake on the destination, in the
    // inactive mode.
    EXPECT_EQ(1, destination->m_ConsistencyChecks);
    EXPECT_EQ(1, destination->m_AwakeCount);
    EXPECT_EQ(kDefaultAwakeFromLoadInactive, destination->m_LastAwakeMode);

    SerTestTransform* transform = Make<SerTestTransform>();
    transform->m_Value = 7;
    LogCapture log;
    // Objects of different types are not copied: the call logs a message, the value stays 7 and no
    // awake runs.
    CopySerializedObject(*source, *transform);
    EXPECT_TRUE(log.Contains("Source and Destination Types do not match"));
    EXPECT_EQ(7, transform->m_Value);
    EXPECT_EQ(0, transform->m_AwakeCount);
}

TEST_F(ObjectCopyTest, ShortBuffersAreReported)
{
    SerTestNode* node = Make<SerTestNode>();
    std::vector<uint8_t> buffer;
    node->m_Name = "some text";
    WriteObjectToMemory(*node, buffer, 0);
    ASSERT_GT(buffer.size(), 8u);
    // The assertion above makes sure that this shortens the buffer; on a smaller one, resize would
    // append zero bytes instead.
    buffer.resize(6);
    LogCapture log;
    ReadObjectFromMemory(*node, buffer, 0);
    EXPECT_TRUE(log.Contains("Error while reading serialized data."));
}

TEST_F(ObjectCopyTest, CollectsStrongReferencesOnce)
{
    SerTestNode* root = Make<SerTestNode>();
    SerTestNode* child = Make<SerTestNode>();
    SerTestNode* grandchild = Make<SerTestNode>();
    SerTestNode* weak = Make<SerTestNode>();
    // Instance ID 0 is a null reference and adds nothing to the result.
    root->m_Children = {ObjectReference{child->GetInstanceID()}, ObjectReference{0}};
    root->m_Parent.m_InstanceID = weak->GetInstanceID();      // weak: not followed
    child->m_Children = {ObjectReference{grandchild->GetInstanceID()}, ObjectReference{root->GetInstanceID()}};  // a cycle
    std::set<int32_t> ids;
    CollectStrongReferences(*root, ids);
    // The root itself is part of the result, and the child's reference back to it neither repeats
    // it nor keeps the walk going.
    EXPECT_EQ((std::set<int32_t>{root->GetInstanceID(), child->GetInstanceID(), grandchild->GetInstanceID()}), ids);
}

TEST_F(ObjectCopyTest, LoadListOrdering)
{
    PathNamePersistentManager& pm = GetPersistentManager();
    // Identifiers: file a.assets locals 9 and 3, file b.assets local 1.
    const int32_t a9 = pm.GetInstanceIDFromPathAndLocalID("a.assets", 9);
    // The IDs are requested in the order a9, b1, a3, which differs from the expected a3, a9, b1,
    // so the result cannot simply follow the order of the requests. This test writes neither file;
    // the ordering does not need them to exist.
    const int32_t b1 = pm.GetInstanceIDFromPathAndLocalID("b.assets", 1);
    const int32_t a3 = pm.GetInstanceIDFromPathAndLocalID("a.assets", 3);
    std::vector<int32_t> ids = {b1, a9, b1, a3};
    PrepareLoadList(pm, ids);
    // Objects are grouped by file and sorted by local identifier within it, and the repeated b1 is
    // kept once.
    EXPECT_EQ((std::vector<int32_t>{a3, a9, b1}), ids);
    std::vector<int32_t> empty;
    PrepareLoadList(pm, empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(ObjectCopyTest, LoadListPutsScriptAssetsFirst)
{
    // One file: nodes at local identifiers 4 and 12, a script asset at 8.
    SerializedFileBuilder builder;
    SerTestNode* four = Make<SerTestNode>();
    SerTestScriptAsset* eight = Make<SerTestScriptAsset>();
    SerTestNode* twelve = Make<SerTestNode>();
    builder.AddObject(four, 4);
    builder.AddObject(eight, 8);
    builder.AddObject(twelve, 12);
    WriteBytes("order.assets", BuildFileBytes(builder));
    PathNamePersistentManager& pm = GetPersistentManager();
    const int32_t id4 = pm.GetInstanceIDFromPathAndLocalID("order.assets", 4);
    const int32_t id8 = pm.GetInstanceIDFromPathAndLocalID("order.assets", 8);
    const int32_t id12 = pm.GetInstanceIDFromPathAndLocalID("order.assets", 12);
    std::vector<int32_t> ids = {id12, id4, id12, id8};
    PrepareLoadList(pm, ids);
    // Local identifiers alone would give 4, 8, 12; the script asset at 8 moves to the front and
    // the nodes keep their order behind it. The second id12 is dropped.
    EXPECT_EQ((std::vector<int32_t>{id8, id4, id12}), ids);
}

// The bundle registry holds no bundle, so every lookup answers "not here" and leaves what the
// caller passed as it was: scene loading then takes the build settings' path, and unused-asset
// collection gets no extra roots.
TEST(AssetBundleRegistry, EveryLookupFindsNothingAndLeavesTheOutputsAlone)
{
    AssetBundleManager local;
    std::vector<const AssetBundleManager*> registries = {&local};
    // The global registry may be null; when there is one, it has to pass the same checks as the
    // local one.
    if (const AssetBundleManager* live = GetAssetBundleManager())
        registries.push_back(live);
    struct Row
    {
        const char* scene;
        const char* pathBefore;
        const char* fileBefore;
    };
    // Outputs that already hold text, such as kept/path, would reveal a lookup that clears them
    // even though it returns false.
    const Row rows[] = {
        {"Level1", "", ""},
        {"Assets/Scenes/Level1.tolva", "kept/path", "level0"},
        {"", "p", "f"},
        {"Scenes in a bundle/Hub", "Assets/Hub.tolva", "level3"},
    };
    for (const AssetBundleManager* registry : registries)
    {
        EXPECT_EQ(registry->GetBundleCount(), 0u);
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.scene);
            core::string path = row.pathBefore, file = row.fileBefore;
            EXPECT_FALSE(registry->ResolveSceneInBundle(row.scene, path, file));
            EXPECT_EQ(path, row.pathBefore);
            EXPECT_EQ(file, row.fileBefore);
        }
        // The list 3, 7, 3 is unsorted and has a duplicate, so sorting it or removing repeats
        // would show up as well as adding to it.
        for (const std::vector<int32_t>& before : {std::vector<int32_t>{}, std::vector<int32_t>{3, 7, 3}})
        {
            std::vector<int32_t> ids = before;
            registry->CollectBundleObjects(ids);
            EXPECT_EQ(ids, before);
        }
    }
}
