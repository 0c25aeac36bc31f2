#include <gtest/gtest.h>

#include <thread>

#include "files/persistent/LoadListOrdering.h"
#include "files/persistent/ObjectCopy.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "support/LogCapture.h"

class ObjectCopyTest : public PersistentManagerTest
{
protected:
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
    EXPECT_EQ(1, destination->m_ConsistencyChecks);
    EXPECT_EQ(1, destination->m_AwakeCount);
    EXPECT_EQ(kDefaultAwakeFromLoadInactive, destination->m_LastAwakeMode);

    SerTestTransform* transform = Make<SerTestTransform>();
    transform->m_Value = 7;
    LogCapture log;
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
    root->m_Children = {ObjectReference{child->GetInstanceID()}, ObjectReference{0}};
    root->m_Parent.m_InstanceID = weak->GetInstanceID();      // weak: not followed
    child->m_Children = {ObjectReference{grandchild->GetInstanceID()}, ObjectReference{root->GetInstanceID()}};  // a cycle
    std::set<int32_t> ids;
    CollectStrongReferences(*root, ids);
    EXPECT_EQ((std::set<int32_t>{root->GetInstanceID(), child->GetInstanceID(), grandchild->GetInstanceID()}), ids);
}

TEST_F(ObjectCopyTest, LoadListOrdering)
{
    PathNamePersistentManager& pm = GetPersistentManager();
    // Identifiers: file a.assets locals 9 and 3, file b.assets local 1.
    const int32_t a9 = pm.GetInstanceIDFromPathAndLocalID("a.assets", 9);
    const int32_t b1 = pm.GetInstanceIDFromPathAndLocalID("b.assets", 1);
    const int32_t a3 = pm.GetInstanceIDFromPathAndLocalID("a.assets", 3);
    std::vector<int32_t> ids = {b1, a9, b1, a3};
    PrepareLoadList(pm, ids);
    EXPECT_EQ((std::vector<int32_t>{a3, a9, b1}), ids);
    std::vector<int32_t> empty;
    PrepareLoadList(pm, empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(GetAssetBundleManager().ResolveSceneInBundle("Assets/level0.tolva"));
    std::vector<int32_t> roots;
    GetAssetBundleManager().CollectBundleObjects(roots);
    EXPECT_TRUE(roots.empty());
}

// 10,000 objects: game objects with a transform each, transforms in a hierarchy.
class RoundTripTest : public PersistentManagerTest, public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

TEST_P(RoundTripTest, TenThousandObjectsLoadBackEqual)
{
    const bool trees = std::get<0>(GetParam());
    const bool threaded = std::get<1>(GetParam());
    const int kPairs = 5000;
    std::vector<SerTestGameObject*> gameObjects;
    std::vector<SerTestTransform*> transforms;
    SerializedFileBuilder builder(trees);
    for (int i = 0; i < kPairs; ++i)
    {
        gameObjects.push_back(MakeTestObject<SerTestGameObject>());
        transforms.push_back(MakeTestObject<SerTestTransform>());
    }
    for (int i = 0; i < kPairs; ++i)
    {
        SerTestGameObject* g = gameObjects[size_t(i)];
        SerTestTransform* t = transforms[size_t(i)];
        g->m_Value = i;
        g->m_Name = "GameObject " + std::to_string(i);
        g->m_Children = {ObjectReference{t->GetInstanceID()}};
        t->m_Value = -i;
        t->m_Scale = float(i) * 0.5f;
        t->m_Parent.m_InstanceID = g->GetInstanceID();
        if (i > 0)
            transforms[size_t((i - 1) / 4)]->m_Children.push_back(ObjectReference{t->GetInstanceID()});
        builder.AddObject(g, 2 * i + 1);
        builder.AddObject(t, 2 * i + 2);
    }
    WriteBytes("level0", BuildFileBytes(builder));
    // Remember what was written, then drop the originals.
    std::vector<size_t> childCounts;
    for (SerTestTransform* t : transforms)
        childCounts.push_back(t->m_Children.size());
    for (int i = 0; i < kPairs; ++i)
    {
        DestroySingleObject(gameObjects[size_t(i)]);
        DestroySingleObject(transforms[size_t(i)]);
    }

    PathNamePersistentManager& pm = GetPersistentManager();
    if (threaded)
    {
        bool failed = true;
        std::thread loader([&] { failed = pm.LoadFileCompletelyThreaded("level0", nullptr, nullptr, -1, false, nullptr); });
        loader.join();
        ASSERT_FALSE(failed);
        pm.IntegrateAllThreadedObjects();
    }
    else
        ASSERT_FALSE(pm.LoadFileCompletely("level0"));

    for (int i = 0; i < kPairs; ++i)
    {
        const int32_t gid = pm.GetInstanceIDFromPathAndLocalID("level0", 2 * i + 1);
        const int32_t tid = pm.GetInstanceIDFromPathAndLocalID("level0", 2 * i + 2);
        int32_t probe[2] = {gid, tid};
        ClearLiveInstanceIDs(probe, 2);
        ASSERT_EQ(0, probe[0] | probe[1]) << i;  // both loaded and integrated
        SerTestGameObject* g = static_cast<SerTestGameObject*>(PPtrToObject(gid));
        SerTestTransform* t = static_cast<SerTestTransform*>(PPtrToObject(tid));
        ASSERT_TRUE(g && t && g->Is<SerTestGameObject>() && t->Is<SerTestTransform>());
        ASSERT_EQ(i, g->m_Value);
        ASSERT_EQ("GameObject " + std::to_string(i), g->m_Name);
        ASSERT_EQ(1u, g->m_Children.size());
        ASSERT_EQ(tid, g->m_Children[0].m_InstanceID);
        ASSERT_EQ(-i, t->m_Value);
        ASSERT_EQ(float(i) * 0.5f, t->m_Scale);
        ASSERT_EQ(gid, t->m_Parent.m_InstanceID);
        ASSERT_EQ(childCounts[size_t(i)], t->m_Children.size());
        for (size_t c = 0; c < t->m_Children.size(); ++c)
            ASSERT_EQ(pm.GetInstanceIDFromPathAndLocalID("level0", 2 * int64_t(4 * i + 1 + int(c)) + 2), t->m_Children[c].m_InstanceID);
        ASSERT_EQ(1, g->m_AwakeCount);
        ASSERT_EQ(1, t->m_AwakeCount);
    }
}

INSTANTIATE_TEST_SUITE_P(TypeTreesAndThreads, RoundTripTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "TypeTrees" : "NoTypeTrees") +
                                    (std::get<1>(info.param) ? "LoadingThread" : "MainThread");
                         });
