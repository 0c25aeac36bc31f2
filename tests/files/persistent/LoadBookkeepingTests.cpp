// The bookkeeping a load keeps per object: the thread-loaded entries (recycled, found by ID,
// walked in bucket order), the awake of a registered batch, and the remapper's per-file
// arrays next to its table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/IntToPointerHashMap.h"
#include "files/persistent/InstanceIDRemapper.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"

namespace
{
class LoadBookkeepingTest : public PersistentManagerTest
{
protected:
    // A file of `count` nodes with local identifiers 1..count and values first, first + 1, ...
    void WriteNodes(const char* name, int count, int32_t first)
    {
        std::vector<SerTestNode*> nodes;
        SerializedFileBuilder builder;
        for (int i = 0; i < count; ++i)
        {
            SerTestNode* node = MakeTestObject<SerTestNode>();
            node->m_Value = first + i;
            nodes.push_back(node);
            builder.AddObject(node, i + 1);
        }
        WriteBytes(name, BuildFileBytes(builder));
        for (SerTestNode* node : nodes)
            DestroySingleObject(node);
    }

    std::vector<int32_t> IDsOf(const char* name, int count)
    {
        std::vector<int32_t> ids;
        for (int i = 1; i <= count; ++i)
            ids.push_back(GetPersistentManager().GetInstanceIDFromPathAndLocalID(name, i));
        return ids;
    }

    static std::vector<int32_t> BucketOrder(IntToPointerHashMap& map)
    {
        std::vector<int32_t> keys;
        for (auto& bucket : map)
            keys.push_back(bucket.key);
        return keys;
    }
};

bool IsRegistered(int32_t id)
{
    int32_t probe = id;
    ClearLiveInstanceIDs(&probe, 1);
    return probe == 0;
}
} // namespace

// Entries handed over one by one leave the others in place, and the walk over the table
// follows the bucket order of an instance-ID-style map that saw the same insertions and
// erasures; entries of a later load take the places of those handed over.
TEST_F(LoadBookkeepingTest, ThreadLoadedEntriesAreRecycledAndWalkedInBucketOrder)
{
    const int kCount = 60;
    WriteNodes("first", kCount, 100);
    WriteNodes("second", kCount, 1000);
    PathNamePersistentManager& pm = GetPersistentManager();
    IntToPointerHashMap reference(kMemTempAlloc);

    ASSERT_FALSE(pm.LoadFileCompletelyThreaded("first", nullptr, nullptr, -1, false, nullptr));
    const std::vector<int32_t> first = IDsOf("first", kCount);
    for (int32_t id : first)
        reference.insert(id, nullptr);
    ASSERT_EQ(size_t(kCount), pm.GetThreadedObjectCount());

    // Every third object is dereferenced on the main thread, from the back: integrated alone.
    std::vector<bool> integrated(kCount, false);
    for (int i = kCount - 1; i >= 0; i -= 3)
    {
        SerTestNode* node = dynamic_instanceID_cast<SerTestNode>(first[size_t(i)]);
        ASSERT_NE(nullptr, node) << i;
        EXPECT_EQ(100 + i, node->m_Value);
        EXPECT_EQ(1, node->m_AwakeCount);
        reference.erase(first[size_t(i)]);
        integrated[size_t(i)] = true;
    }
    std::vector<int32_t> listed;
    pm.ListThreadedObjects(listed);
    EXPECT_EQ(BucketOrder(reference), listed);
    for (int i = 0; i < kCount; ++i)
    {
        SerTestNode* waiting = static_cast<SerTestNode*>(pm.FindCompletedThreadedObject(first[size_t(i)]));
        EXPECT_EQ(integrated[size_t(i)], waiting == nullptr) << i;
        EXPECT_EQ(integrated[size_t(i)], IsRegistered(first[size_t(i)])) << i;
        if (waiting != nullptr)
        {
            EXPECT_EQ(100 + i, waiting->m_Value);
        }
    }

    // The second file's entries reuse the freed places; both files' entries stay apart.
    ASSERT_FALSE(pm.LoadFileCompletelyThreaded("second", nullptr, nullptr, -1, false, nullptr));
    const std::vector<int32_t> second = IDsOf("second", kCount);
    for (int32_t id : second)
        reference.insert(id, nullptr);
    listed.clear();
    pm.ListThreadedObjects(listed);
    EXPECT_EQ(BucketOrder(reference), listed);
    for (int i = 0; i < kCount; ++i)
    {
        SerTestNode* node = static_cast<SerTestNode*>(pm.FindCompletedThreadedObject(second[size_t(i)]));
        ASSERT_NE(nullptr, node) << i;
        EXPECT_EQ(1000 + i, node->m_Value);
    }

    pm.IntegrateAllThreadedObjects();
    EXPECT_EQ(0u, pm.GetThreadedObjectCount());
    listed.clear();
    pm.ListThreadedObjects(listed);
    EXPECT_TRUE(listed.empty());
    for (const std::vector<int32_t>* ids : {&first, &second})
        for (int32_t id : *ids)
        {
            SerTestNode* node = dynamic_instanceID_cast<SerTestNode>(id);
            ASSERT_NE(nullptr, node);
            EXPECT_EQ(1, node->m_AwakeCount);
            EXPECT_EQ(nullptr, pm.FindCompletedThreadedObject(id));
        }

    // An emptied table starts again: a third load lists its entries in a fresh map's order.
    WriteNodes("third", 5, 5000);
    ASSERT_FALSE(pm.LoadFileCompletelyThreaded("third", nullptr, nullptr, -1, false, nullptr));
    IntToPointerHashMap fresh(kMemTempAlloc);
    for (int32_t id : IDsOf("third", 5))
        fresh.insert(id, nullptr);
    listed.clear();
    pm.ListThreadedObjects(listed);
    EXPECT_EQ(BucketOrder(fresh), listed);
}

// The awake of a loaded batch skips an object that an earlier awake destroyed, and every
// object still registered awakes once.
TEST_F(LoadBookkeepingTest, AnObjectDestroyedByAnEarlierAwakeIsNotAwoken)
{
    WriteNodes("level0", 4, 1);
    PathNamePersistentManager& pm = GetPersistentManager();
    const std::vector<int32_t> ids = IDsOf("level0", 4);
    SerTestNode::s_OnAwakeAfterLoad = [&](SerTestNode* node) {
        if (node->m_Value == 2)
            DestroySingleObject(PPtrToObject(ids[3]));
    };
    EXPECT_FALSE(pm.LoadFileCompletely("level0"));
    ASSERT_EQ(3u, SerTestNode::s_AwakeLog.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(ids[i], SerTestNode::s_AwakeLog[i].second);
    EXPECT_FALSE(IsRegistered(ids[3]));
}

// The instance-ID map's change count moves when an entry goes or an ID is given to another
// object, not when objects are added or an object is registered again under its own ID.
TEST_F(LoadBookkeepingTest, InstanceIDMapChangeCount)
{
    uint64_t count = GetInstanceIDMapChangeCount();
    SerTestNode* a = MakeTestObject<SerTestNode>();
    SerTestNode* b = MakeTestObject<SerTestNode>();
    EXPECT_EQ(count, GetInstanceIDMapChangeCount());
    {
        ObjectCreationAutoLock lock;
        Object::RegisterInstanceIDNoLock(a);
    }
    EXPECT_EQ(count, GetInstanceIDMapChangeCount());
    DestroySingleObject(b);
    EXPECT_EQ(++count, GetInstanceIDMapChangeCount());

    // Another object under a's ID replaces a in the map.
    SerTestNode* c = static_cast<SerTestNode*>(
        Object::Produce(TypeOf<SerTestNode>(), TypeOf<SerTestNode>(), a->GetInstanceID(), kMemBaseObject, kCreateObjectFromNonMainThread));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(count, GetInstanceIDMapChangeCount());
    {
        ObjectCreationAutoLock lock;
        Object::RegisterInstanceIDNoLock(c);
    }
    EXPECT_EQ(++count, GetInstanceIDMapChangeCount());
    EXPECT_EQ(c, PPtrToObject(a->GetInstanceID()));
    DestroySingleObject(c);
    EXPECT_EQ(++count, GetInstanceIDMapChangeCount());
    // a's entry went with c; a itself is no longer registered.
    Object::DeleteWithLabel(a);
}

// A file's small local identifiers take their IDs through the file's array, others through
// the table; an identifier that went to the table keeps its ID after the array has grown
// over it, and every answer both ways agrees with the order in which IDs were asked for.
TEST(InstanceIDRemapper, FileArraysAndTheTableAgree)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(2, remapper.IdentifierToInstanceID({0, 12000}));
    int32_t expected = 2;
    for (int64_t local = 1; local <= 10000; ++local)
        EXPECT_EQ(expected += 2, remapper.IdentifierToInstanceID({0, local})) << local;
    EXPECT_EQ(2, remapper.IdentifierToInstanceID({0, 12000}));
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(2, identifier));
    EXPECT_EQ(SerializedObjectIdentifier(0, 12000), identifier);

    // Identifiers of other kinds: negative, very large, in a very high file index, of
    // another file.
    const SerializedObjectIdentifier others[] = {{0, -7}, {0, int64_t(1) << 40}, {1 << 20, 3}, {2, 0}};
    for (const SerializedObjectIdentifier& other : others)
    {
        const int32_t id = remapper.IdentifierToInstanceID(other);
        EXPECT_EQ(expected += 2, id);
        ASSERT_TRUE(remapper.InstanceIDToIdentifier(id, identifier));
        EXPECT_EQ(other, identifier);
        EXPECT_EQ(id, remapper.IdentifierToInstanceID(other));
    }
    EXPECT_EQ(10005u, remapper.GetMappedCount());

    // Forgetting works on both sides; a forgotten identifier gets a new ID.
    remapper.RemoveInstanceID(2);
    remapper.RemoveInstanceID(4);
    remapper.RemoveInstanceID(expected);
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(2, identifier));
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(4, identifier));
    EXPECT_EQ(10002u, remapper.GetMappedCount());
    EXPECT_EQ(expected + 2, remapper.IdentifierToInstanceID({0, 12000}));
    EXPECT_EQ(expected + 4, remapper.IdentifierToInstanceID({0, 1}));
    EXPECT_EQ(expected + 6, remapper.IdentifierToInstanceID({2, 0}));
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(expected + 4, identifier));
    EXPECT_EQ(SerializedObjectIdentifier(0, 1), identifier);
    EXPECT_EQ(6, remapper.IdentifierToInstanceID({0, 2}));

    // Room made ahead for a file changes no answer.
    remapper.ReserveForFile(3, 999, 1000);
    remapper.ReserveForFile(4, int64_t(1) << 40, 2);
    const int32_t before = remapper.GetHighestInstanceID();
    for (int64_t local = 999; local >= 0; --local)
        EXPECT_EQ(before + 2 * (1000 - int32_t(local)), remapper.IdentifierToInstanceID({3, local}));
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(before + 2, identifier));
    EXPECT_EQ(SerializedObjectIdentifier(3, 999), identifier);
    EXPECT_EQ(10005u + 1000u, remapper.GetMappedCount());
}
