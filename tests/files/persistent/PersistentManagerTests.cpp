/*
 * Writes small serialized files, loads them through the persistent manager and checks the
 * resulting objects, instance IDs, log and error texts. A typical test asks for an ID by path and
 * local identifier, then dereferences it or calls a load function. A threaded load leaves its
 * objects with the manager, not live yet, until they are integrated or moved into queues. Other
 * tests hand objects straight to the awake queues and read the order from the shared awake log.
 * Static hooks let a test act in the middle of a read or an awake. The file load functions return
 * true on failure, hence EXPECT_FALSE for success.
 */
#include <gtest/gtest.h>

#include <thread>

#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "support/LogCapture.h"

namespace
{
// Hands a copy of the ID to ClearLiveInstanceIDs, which zeroes the entry of a live object, so zero
// afterwards means live. Dereferencing the ID instead would load the object and spoil the check.
// An ID of 0 would look live from the start, so callers pass a non-zero one.
bool IsLive(int32_t id)
{
    int32_t probe = id;
    ClearLiveInstanceIDs(&probe, 1);
    return probe == 0;
}
} // namespace

class PersistentManagerLoadTest : public PersistentManagerTest
{
protected:
    // level0: node 1 (value 10) whose parent is node 2 (value 20), node 2 with child 1.
    void WriteTwoNodes(const char* name = "level0", uint32_t version = 17)
    {
        SerTestNode* a = MakeTestObject<SerTestNode>();
        SerTestNode* b = MakeTestObject<SerTestNode>();
        a->m_Value = 10;
        a->m_Name = "a";
        // Both nodes have to exist before they are linked, because a link is stored as an instance
        // ID. The file holds the links by the local identifiers given to AddObject, so after
        // loading, node 1 points at whatever ID local identifier 2 has then.
        a->m_Parent.m_InstanceID = b->GetInstanceID();
        b->m_Value = 20;
        b->m_Name = "b";
        b->m_Children.push_back(ObjectReference{a->GetInstanceID()});
        SerializedFileBuilder builder;
        builder.AddObject(a, 1);
        builder.AddObject(b, 2);
        // The bytes are built while both nodes still exist. They are destroyed afterwards, so a
        // node that a test finds later can only come from the file.
        WriteBytes(name, BuildFileBytes(builder, version));
        DestroySingleObject(a);
        DestroySingleObject(b);
    }
    void WriteOneOfClass(const char* name, int32_t classID)
    {
        // Fills in the file description by hand instead of building it from an object, because an
        // abstract class and class ID -1 have no object to build from. The single entry has local
        // identifier 1 and four zero bytes as its data.
        SerializedFileDescription d;
        d.typeTrees = false;
        SerializedFileWriterType t;
        t.classID = classID;
        d.types.push_back(t);
        SerializedFileWriterObject o;
        o.pathID = 1;
        o.data.assign(4, 0);
        d.objects.push_back(o);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteSerializedFile(d, bytes));
        WriteBytes(name, bytes);
    }
};

TEST_F(PersistentManagerLoadTest, MainThreadDereferenceLoadsIntegratesAndAwakesOnce)
{
    WriteTwoNodes();
    PathNamePersistentManager& pm = GetPersistentManager();
    const int32_t idA = pm.GetInstanceIDFromPathAndLocalID("level0", 1);
    // Instance IDs within a file step by two: local identifier 1 gives idA and 2 gives idA + 2.
    // The path is spelled with a capital here, so the sum only comes out if case does not split
    // one file into two.
    const int32_t idB = pm.GetInstanceIDFromPathAndLocalID("Level0", 2);
    EXPECT_GT(idA, 0);
    EXPECT_EQ(0, idA % 2);
    EXPECT_EQ(idA + 2, idB);
    EXPECT_TRUE(pm.IsObjectAvailable(idA));
    // The type of idB is answered without producing the object: further down it is still not live,
    // even after node 1 was loaded.
    EXPECT_EQ(TypeOf<SerTestNode>(), pm.GetRuntimeTypeOfInstanceID(idB));

    // The cast dereferences the ID. On the main thread this reads, integrates and awakes the
    // object before it returns, so the results can be checked right away.
    SerTestNode* a = dynamic_instanceID_cast<SerTestNode>(idA);
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(IsLive(idA));
    EXPECT_EQ(10, a->m_Value);
    EXPECT_EQ("a", a->m_Name);
    EXPECT_EQ(idB, a->m_Parent.m_InstanceID);
    EXPECT_TRUE(a->IsPersistent());
    EXPECT_EQ(1, a->m_AwakeAfterReadCount);
    EXPECT_EQ(1, a->m_AwakeCount);
    EXPECT_EQ(kDidLoadFromDisk, a->m_LastAwakeMode);
    EXPECT_FALSE(IsLive(idB));  // references are not loaded until dereferenced

    SerTestNode* b = dynamic_instanceID_cast<SerTestNode>(a->m_Parent.m_InstanceID);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(20, b->m_Value);
    ASSERT_EQ(1u, b->m_Children.size());
    EXPECT_EQ(idA, b->m_Children[0].m_InstanceID);
    // An object that is already live is returned as it is. A second load would have raised the
    // awake counts from 1 to 2.
    EXPECT_EQ(a, PPtrToObject(idA));
    EXPECT_EQ(1, a->m_AwakeCount);
    EXPECT_EQ(1, b->m_AwakeCount);

    const PPtrLocalIdentifier none = pm.InstanceIDToPPtrLocalIdentifier(idA);  // no writing file
    EXPECT_EQ(0, none.fileID);
    EXPECT_EQ(0, none.pathID);
}

TEST_F(PersistentManagerLoadTest, RecursiveDereferenceIsRefused)
{
    WriteTwoNodes();
    PathNamePersistentManager& pm = GetPersistentManager();
    const int32_t idA = pm.GetInstanceIDFromPathAndLocalID("level0", 1);
    const int32_t idB = pm.GetInstanceIDFromPathAndLocalID("level0", 2);
    // The start value is neither null nor a real object, so the null check below passes only if
    // the hook ran and its dereference really returned null.
    Object* inner = reinterpret_cast<Object*>(1);
    // The hook runs while node 1 is being read, so asking for node 2 in it nests one load inside
    // another. Only the inner request is refused: the outer one still returns its object.
    SerTestNode::s_OnRead = [&](SerTestNode*) {
        SerTestNode::s_OnRead = nullptr;
        inner = PPtrToObject(idB);
    };
    LogCapture log;
    EXPECT_NE(nullptr, PPtrToObject(idA));
    EXPECT_EQ(nullptr, inner);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
                             "classes may not load objects either. See stacktrace.)"));
}

TEST_F(PersistentManagerLoadTest, ProductionFailures)
{
    // Both files are well formed, so the failure comes when the object is to be created: the first
    // class is registered as abstract, and for class ID -1 there is no type at all.
    WriteOneOfClass("abstract.assets", kSerTestAbstractID);
    WriteOneOfClass("unknown.assets", -1);
    PathNamePersistentManager& pm = GetPersistentManager();
    LogCapture log;
    EXPECT_EQ(nullptr, PPtrToObject(pm.GetInstanceIDFromPathAndLocalID("abstract.assets", 1)));
    EXPECT_TRUE(log.Contains("Could not produce class with ID 91006.\nThis could be caused by a class being stripped from the build even "
                             "though it is needed. Try disabling 'Strip Engine Code' in Player Settings."));
    EXPECT_EQ(nullptr, PPtrToObject(pm.GetInstanceIDFromPathAndLocalID("unknown.assets", 1)));
    EXPECT_TRUE(log.Contains("Could not produce class with NULL type."));
    // A failed production must leave no entry behind, or a later integration would find an object
    // that does not exist.
    EXPECT_EQ(0u, pm.GetThreadedObjectCount());
}

TEST_F(PersistentManagerLoadTest, NewerFormatVersionIsReportedOnRequest)
{
    WriteTwoNodes();
    std::vector<uint8_t> bytes;
    {
        // The valid file serves as a template. The two files made from it differ from it in one
        // byte each, so each refusal has a single cause.
        std::string text = ReadFile("level0");
        bytes.assign(text.begin(), text.end());
    }
    // This is the low byte of the format version: 17 becomes 18, one more than what gets loaded.
    bytes[11] = 18;
    WriteBytes("level1", bytes);
    // The version goes back to 17 first. With 18 still in place, level2 would be refused for its
    // version and the endianness check would not be reached.
    bytes[11] = 17;
    bytes[16] = 9;
    WriteBytes("level2", bytes);
    PathNamePersistentManager& pm = GetPersistentManager();
    EXPECT_EQ(nullptr, PPtrToObject(pm.GetInstanceIDFromPathAndLocalID("level1", 1)));
    EXPECT_EQ(std::string("Failed to load 'level1' because its serialized file version is higher than what this version of Tolva supports."),
              pm.GetLoadError("level1").c_str());
    EXPECT_EQ(nullptr, PPtrToObject(pm.GetInstanceIDFromPathAndLocalID("level2", 1)));
    // A file the reader refuses is reported with the reader's reason.
    EXPECT_EQ(std::string("Failed to load 'level2': its endianness byte is 9 (0 or 1 expected)."), pm.GetLoadError("level2").c_str());
    // This path was never loaded in this test. A path without a failed load gives an empty text,
    // so callers can test for an error by emptiness.
    EXPECT_EQ(std::string(""), pm.GetLoadError("level0").c_str());
    // True means that the load failed. The list of local identifiers, the ID output and the
    // progress may be null, as here.
    EXPECT_TRUE(pm.LoadFileCompletelyThreaded("missing", nullptr, nullptr, -1, false, nullptr));
    // The file's own error says the same for a refused file, and names a missing one, which
    // has no load error; a refusal marks the process as one that met damaged data.
    EXPECT_EQ(pm.GetFileLoadError("level2"), pm.GetLoadError("level2"));
    EXPECT_EQ(std::string(""), pm.GetLoadError("missing").c_str());
    EXPECT_EQ(std::string("Failed to load 'missing': the file does not exist."), pm.GetFileLoadError("missing").c_str());
    EXPECT_EQ(std::string(""), pm.GetFileLoadError("level0").c_str());
    EXPECT_TRUE(WasDataFileUnreadable());
}

TEST_F(PersistentManagerLoadTest, AwakeQueuesInOrder)
{
    SerTestTransform* t = MakeTestObject<SerTestTransform>();
    SerTestGameObject* g = MakeTestObject<SerTestGameObject>();
    SerTestNode* n = MakeTestObject<SerTestNode>();
    SerTestGameObject* g2 = MakeTestObject<SerTestGameObject>();
    SerializedFileBuilder builder;
    // The objects are added in the order 1, 2, 4, 3, which differs from the awake order expected
    // below, so the log cannot match by simply following the file.
    builder.AddObject(n, 1);
    builder.AddObject(t, 2);
    builder.AddObject(g2, 4);
    builder.AddObject(g, 3);
    WriteBytes("level0", BuildFileBytes(builder));
    for (Object* o : std::initializer_list<Object*>{t, g, n, g2})
        DestroySingleObject(o);

    PathNamePersistentManager& pm = GetPersistentManager();
    // The whole file is read and awoken inside this call, so the awake log is complete before the
    // IDs are asked for.
    EXPECT_FALSE(pm.LoadFileCompletely("level0"));
    const int32_t id1 = pm.GetInstanceIDFromPathAndLocalID("level0", 1);
    const int32_t id2 = pm.GetInstanceIDFromPathAndLocalID("level0", 2);
    const int32_t id3 = pm.GetInstanceIDFromPathAndLocalID("level0", 3);
    const int32_t id4 = pm.GetInstanceIDFromPathAndLocalID("level0", 4);
    // The queue decides first: both game objects precede the transform, and the node awakes last
    // although it was added first. Within the game object queue 3 comes before 4, although 4 was
    // added earlier.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"SerTestGameObject", id3}, {"SerTestGameObject", id4}, {"SerTestTransform", id2}, {"SerTestNode", id1}};
    EXPECT_EQ(expected, SerTestNode::s_AwakeLog);
    // Sending messages is restricted while game object 3 awakes. The restriction is lifted by the
    // time the transform awakes, and nothing of it remains after the load.
    EXPECT_EQ(uint32_t(kDisableSendMessage), static_cast<SerTestNode*>(PPtrToObject(id3))->m_RestrictionsAtAwake);
    EXPECT_EQ(0u, static_cast<SerTestNode*>(PPtrToObject(id2))->m_RestrictionsAtAwake);
    EXPECT_EQ(0u, GetExecutionRestrictions());
}

// Copies (of a clone) awake class by class in the loaded objects' order with the given mode;
// one destroyed by an earlier awake is skipped.
TEST_F(PersistentManagerLoadTest, AwakeInLoadOrderRunsTheQueuesAndSkipsDestroyedObjects)
{
    for (const bool destroyNode : {false, true})
    {
        SCOPED_TRACE(destroyNode);
        // The fixture clears the log once per test, but this body runs twice. Without the
        // clearing, the second pass would still see the entries of the first.
        SerTestNode::s_AwakeLog.clear();
        SerTestNode* n = MakeTestObject<SerTestNode>();
        SerTestTransform* t = MakeTestObject<SerTestTransform>();
        SerTestGameObject* g = MakeTestObject<SerTestGameObject>();
        // The ID is kept because the pointer n dangles once the hook has destroyed the node, while
        // the ID can still be looked up.
        const int32_t nodeID = n->GetInstanceID();
        if (destroyNode)
            SerTestNode::s_OnAwakeAfterLoad = [nodeID](SerTestNode* node) {
                // The game object awakes first, so the node is destroyed while it is still waiting
                // in its queue.
                if (node->Is<SerTestGameObject>())
                    DestroySingleObject(PPtrToObject(nodeID));
            };
        // The array is in the reverse of the expected order, so only the queues can bring the
        // objects into the right one.
        Object* objects[] = {n, t, g};
        // In contrast to the file loads, true means success here.
        EXPECT_TRUE(GetPersistentManagerServices()->AwakeInLoadOrder(objects, 3, kInstantiateOrCreateFromCodeAwakeFromLoad));
        SerTestNode::s_OnAwakeAfterLoad = nullptr;
        std::vector<std::pair<std::string, int32_t>> expected = {{"SerTestGameObject", g->GetInstanceID()},
                                                                 {"SerTestTransform", t->GetInstanceID()}};
        if (!destroyNode)
            expected.emplace_back("SerTestNode", nodeID);
        EXPECT_EQ(expected, SerTestNode::s_AwakeLog);
        EXPECT_EQ(g->m_LastAwakeMode, kInstantiateOrCreateFromCodeAwakeFromLoad);
        // The lookup by ID gives null for the node that the hook destroyed, so the stale pointer
        // is not touched. The list is complete before the loop destroys its first object.
        for (Object* o : std::initializer_list<Object*>{g, t, PPtrToObject(nodeID)})
            if (o != nullptr)
                DestroySingleObject(o);
    }
}

// An activation's objects awake queue by queue (game objects, transforms, ..., behaviours
// last, ties among behaviours by instance ID, highest first: the earlier made), the other
// queues in the order given; an object that an earlier awake destroyed is skipped.
TEST_F(PersistentManagerLoadTest, ActivatedObjectsAwakeInQueueOrder)
{
    // Makes SerTestLightmaps count as the behaviour class for the queues. The override is shared
    // by all tests in the process, so it is taken back right after the awake. In the log the class
    // appears under its registered name, LightmapSettings.
    LoadedObjectQueues::SetCategoryClassOverride("MonoBehaviour", TypeOf<SerTestLightmaps>());
    SerTestNode* node = MakeTestObject<SerTestNode>();
    SerTestLightmaps* behaviourA = MakeTestObject<SerTestLightmaps>();
    SerTestTransform* transform = MakeTestObject<SerTestTransform>();
    SerTestLightmaps* behaviourB = MakeTestObject<SerTestLightmaps>();
    SerTestNode* doomed = MakeTestObject<SerTestNode>();
    SerTestGameObject* gameObject = MakeTestObject<SerTestGameObject>();
    const int32_t doomedID = doomed->GetInstanceID();
    SerTestNode::s_OnAwakeAfterLoad = [&](SerTestNode* awoken) {
        // Both nodes sit in the same queue and this one was given first, so the other is still
        // waiting when it is destroyed.
        if (awoken == node)
            DestroySingleObject(PPtrToObject(doomedID));
    };
    Object* queued[] = {node, behaviourA, transform, behaviourB, doomed, gameObject};
    EXPECT_TRUE(GetPersistentManager().AwakeInLoadOrder(queued, 6, kActivateAwakeFromLoad));
    LoadedObjectQueues::SetCategoryClassOverride("MonoBehaviour", nullptr);

    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"SerTestGameObject", gameObject->GetInstanceID()}, {"SerTestTransform", transform->GetInstanceID()},
        {"SerTestNode", node->GetInstanceID()},             {"LightmapSettings", behaviourA->GetInstanceID()},
        {"LightmapSettings", behaviourB->GetInstanceID()}};
    EXPECT_EQ(expected, SerTestNode::s_AwakeLog);
    EXPECT_EQ(kActivateAwakeFromLoad, behaviourA->m_LastAwakeMode);
    EXPECT_EQ(PPtrToObject(doomedID), nullptr);
}

// The scripting layer's load-order table is asked for a class's queue before the class rules;
// its "no entry" (18) and values outside the queues leave the class rules in charge.
TEST_F(PersistentManagerLoadTest, TheLoadOrderTableQueueComesBeforeTheClassRules)
{
    // The lambda below captures nothing, which lets it convert to a plain function pointer, so it
    // has to reach the two types through statics.
    static const RuntimeTypeInfo* sNodeType = nullptr;
    static const RuntimeTypeInfo* sTransformType = nullptr;
    sNodeType = TypeOf<SerTestNode>();
    sTransformType = TypeOf<SerTestTransform>();
    SetLoadQueueOverrideFunction([](const RuntimeTypeInfo* type) -> int32_t {
        if (type == sNodeType)
            return 0;
        return type == sTransformType ? 40 : 18;
    });
    SerTestNode* node = MakeTestObject<SerTestNode>();
    SerTestTransform* transform = MakeTestObject<SerTestTransform>();
    SerTestGameObject* gameObject = MakeTestObject<SerTestGameObject>();
    Object* queued[] = {transform, gameObject, node};
    EXPECT_TRUE(GetPersistentManager().AwakeInLoadOrder(queued, 3, kInstantiateOrCreateFromCodeAwakeFromLoad));
    SetLoadQueueOverrideFunction(nullptr);

    // The node was given last, but queue 0 puts it first. The transform (40) and the game object
    // (18) fall back to the class rules, which place the game object before the transform although
    // the transform was given first.
    const std::vector<std::pair<std::string, int32_t>> expected = {{"SerTestNode", node->GetInstanceID()},
                                                                   {"SerTestGameObject", gameObject->GetInstanceID()},
                                                                   {"SerTestTransform", transform->GetInstanceID()}};
    EXPECT_EQ(expected, SerTestNode::s_AwakeLog);
}

// Filling the awake queues in one go sorts every object into the queue, and the place in it,
// that adding them one at a time gives.
TEST_F(PersistentManagerLoadTest, AddingAllAtOnceQueuesLikeAddingOneByOne)
{
    std::vector<Object*> objects;
    // The remainder of i by 4 picks the class, so 30 objects make 8 game objects, 8 transforms, 7
    // nodes and 7 holders. They are interleaved, so AddAll has to sort them out rather than copy
    // one run per queue.
    for (int i = 0; i < 30; ++i)
    {
        Object* o = nullptr;
        switch (i % 4)
        {
        case 0: o = MakeTestObject<SerTestGameObject>(); break;
        case 1: o = MakeTestObject<SerTestTransform>(); break;
        case 2: o = MakeTestObject<SerTestNode>(); break;
        default: o = MakeTestObject<SerTestHolder>(); break;
        }
        objects.push_back(o);
        // The tear-down destroys whatever is listed here.
        m_Made.push_back(o);
    }
    LoadedObjectQueues single(kMemTempAlloc);
    for (Object* o : objects)
        single.Add(o);
    LoadedObjectQueues all(kMemTempAlloc);
    // The first object goes in alone and the other 29 together, so AddAll also has to append
    // behind an entry that is already queued.
    all.Add(objects[0]);
    all.AddAll(objects.data() + 1, objects.size() - 1);
    EXPECT_EQ(objects.size(), all.GetTotalCount());
    int nonEmpty = 0;
    for (int q = 0; q < LoadedObjectQueues::kQueueCount; ++q)
    {
        std::vector<int32_t> expected, got;
        for (const LoadedObjectQueues::Item& item : single.GetQueue(q))
            expected.push_back(item.instanceID);
        for (const LoadedObjectQueues::Item& item : all.GetQueue(q))
        {
            got.push_back(item.instanceID);
            EXPECT_EQ(item.object->GetType(), item.type);
        }
        EXPECT_EQ(expected, got) << "queue " << q;
        nonEmpty += expected.empty() ? 0 : 1;
    }
    // Two empty queues compare equal. This check makes sure that at least three queues really held
    // objects to compare.
    EXPECT_GE(nonEmpty, 3);
}

TEST_F(PersistentManagerLoadTest, ThreadedLoadWithPlaceholders)
{
    WriteTwoNodes();
    PathNamePersistentManager& pm = GetPersistentManager();
    const int32_t idB = pm.GetInstanceIDFromPathAndLocalID("level0", 2);
    // Reading node 1 on the loading thread resolves its parent: a placeholder that the
    // load then reads too.
    SerTestNode::s_OnAwakeAfterRead = [&](SerTestNode* node) {
        if (node->m_Value == 10)
        {
            EXPECT_NE(nullptr, InstanceIDToObjectOptionalLoad(node->m_Parent.m_InstanceID, true));
        }
    };
    // The load writes the instance ID of each requested object here. A 0 that stays means the
    // object was not produced.
    int32_t ids[1] = {0};
    const int64_t locals[1] = {1};
    LoadProgress progress;
    std::atomic<float> value{0.0f};
    progress.progressValue = &value;
    // Progress is measured against the one requested object. It ends at exactly 1.0 although the
    // placeholder is read as well.
    progress.totalCount = 1;
    // Starts as true, so the check below fails unless the loading thread stored a success.
    bool failed = true;
    std::thread loader([&] { failed = pm.LoadFileCompletelyThreaded("level0", locals, ids, 1, false, &progress); });
    // The thread writes the result and the ID through references without a lock, so nothing may be
    // read before the join.
    loader.join();
    EXPECT_FALSE(failed);
    EXPECT_EQ(1.0f, value.load());
    const int32_t idA = ids[0];
    ASSERT_NE(0, idA);
    // One object was asked for but two are held: node 1 and the placeholder for its parent.
    // Neither is live, because finding them by ID has to wait for the integration.
    EXPECT_EQ(2u, pm.GetThreadedObjectCount());
    EXPECT_FALSE(IsLive(idA));
    EXPECT_FALSE(IsLive(idB));
    SerTestNode* b = static_cast<SerTestNode*>(pm.FindCompletedThreadedObject(idB));
    ASSERT_NE(nullptr, b);
    // The value 20 shows that the placeholder was filled from the file and not merely created. It
    // has not awoken yet, since that happens with the integration.
    EXPECT_EQ(20, b->m_Value);
    EXPECT_EQ(0, b->m_AwakeCount);

    // The main thread takes node 1 at once and awakes it once.
    SerTestNode* a = dynamic_instanceID_cast<SerTestNode>(idA);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(1, a->m_AwakeCount);
    EXPECT_TRUE(IsLive(idA));
    // Only node 2 is left to integrate, as the cast above already took node 1. The counts stay at
    // 1, so neither object awakes twice.
    pm.IntegrateAllThreadedObjects();
    EXPECT_TRUE(IsLive(idB));
    EXPECT_EQ(1, b->m_AwakeCount);
    EXPECT_EQ(1, a->m_AwakeCount);
    EXPECT_EQ(0u, pm.GetThreadedObjectCount());
}

// Placeholders made while reading are read before the load ends in every load, also after
// earlier loads' entries were integrated or moved out (the placeholder bookkeeping follows
// every entry that comes and goes).
TEST_F(PersistentManagerLoadTest, PlaceholdersAreReadInEveryLoad)
{
    WriteTwoNodes("level0");
    WriteTwoNodes("level1");
    PathNamePersistentManager& pm = GetPersistentManager();
    SerTestNode::s_OnAwakeAfterRead = [&](SerTestNode* node) {
        if (node->m_Value == 10)
        {
            EXPECT_NE(nullptr, InstanceIDToObjectOptionalLoad(node->m_Parent.m_InstanceID, true));
        }
    };
    const int64_t locals[1] = {1};
    // The third pass repeats level0, whose objects the first pass integrated, so it takes the
    // early exit with no ID filled in.
    for (const char* path : {"level0", "level1", "level0"})
    {
        int32_t ids[1] = {0};
        EXPECT_FALSE(pm.LoadFileCompletelyThreaded(path, locals, ids, 1, false, nullptr)) << path;
        const int32_t idB = pm.GetInstanceIDFromPathAndLocalID(path, 2);
        if (ids[0] == 0)
        {
            // Already loaded and integrated: nothing is produced again.
            EXPECT_EQ(0u, pm.GetThreadedObjectCount());
            continue;
        }
        SerTestNode* b = static_cast<SerTestNode*>(pm.FindCompletedThreadedObject(idB));
        ASSERT_NE(nullptr, b) << path;
        EXPECT_EQ(20, b->m_Value);
        EXPECT_EQ(2u, pm.GetThreadedObjectCount());
        // Entries can leave the manager in two ways, and both are used: level0 is integrated,
        // while level1 is moved out into queues that the caller owns.
        if (std::string(path) == "level0")
            pm.IntegrateAllThreadedObjects();
        else
        {
            LoadedObjectQueues queues(kMemTempAlloc);
            const int32_t both[2] = {ids[0], idB};
            pm.MoveThreadedObjectsToQueues(both, 2, queues);
            EXPECT_EQ(2u, queues.GetTotalCount());
            // Published like a scene's objects, so that the tear-down finds them.
            ObjectCreationAutoLock creation;
            queues.RegisterAllInstanceIDs();
        }
        EXPECT_EQ(0u, pm.GetThreadedObjectCount());
    }
}

TEST_F(PersistentManagerLoadTest, PreallocatedLoadsGiveArithmeticIDs)
{
    WriteTwoNodes();
    PathNamePersistentManager& pm = GetPersistentManager();
    int32_t ids[2] = {0, 0};
    const int64_t locals[2] = {1, 2};
    // The fifth argument asks for one contiguous range of IDs. Local identifier 1 gets ids[0] and
    // 2 gets ids[0] + 2, the same step as for ordinary IDs.
    EXPECT_FALSE(pm.LoadFileCompletelyThreaded("level0", locals, ids, 2, true, nullptr));
    EXPECT_EQ(ids[0] + 2, ids[1]);
    pm.IntegrateAllThreadedObjects();
    SerTestNode* a = dynamic_instanceID_cast<SerTestNode>(ids[0]);
    ASSERT_NE(nullptr, a);
    // An object loaded this way is not tied to the file, so it counts as not persistent. Its
    // references are still translated into the new range, as the parent shows.
    EXPECT_FALSE(a->IsPersistent());
    EXPECT_EQ(ids[1], a->m_Parent.m_InstanceID);
    // After the range is released the IDs no longer resolve, and new IDs lie above it.
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(pm.InstanceIDToIdentifier(ids[0], identifier));
    EXPECT_GT(pm.GetInstanceIDFromPathAndLocalID("other", 1), ids[1]);
}

TEST_F(PersistentManagerLoadTest, AFileWithAnIdentifierNoRangeCanHoldIsRefusedWhole)
{
    SerTestNode* a = MakeTestObject<SerTestNode>();
    SerTestNode* b = MakeTestObject<SerTestNode>();
    a->m_Value = 10;
    b->m_Value = 20;
    SerializedFileBuilder builder;
    builder.AddObject(a, 1);
    // In a contiguous range an ID grows by two per local identifier, so this object would need an
    // offset of about 2400000000, above the 32-bit limit of 2147483647. The size of the identifier
    // matters, not the number of objects, which is only two.
    builder.AddObject(b, 1200000000);
    WriteBytes("level0", BuildFileBytes(builder));
    DestroySingleObject(a);
    DestroySingleObject(b);

    PathNamePersistentManager& pm = GetPersistentManager();
    int32_t ids[2] = {0, 0};
    const int64_t locals[2] = {1, 1200000000};
    LogCapture log;
    EXPECT_TRUE(pm.LoadFileCompletelyThreaded("level0", locals, ids, 2, true, nullptr));
    // Nothing of it was read, and no error was logged yet: the caller reports the load error.
    EXPECT_EQ(0u, pm.GetThreadedObjectCount());
    EXPECT_EQ(0, ids[0]);
    EXPECT_EQ(0, ids[1]);
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(std::string("Failed to load 'level0': its object table gives local identifier 1200000000, for which no instance "
                          "ID can be reserved."),
              pm.GetLoadError("level0").c_str());
    // Without a contiguous range each object gets an ID of its own, so the same file loads.
    EXPECT_FALSE(pm.LoadFileCompletelyThreaded("level0", locals, ids, 2, false, nullptr));
    EXPECT_EQ(2u, pm.GetThreadedObjectCount());
    pm.IntegrateAllThreadedObjects();
    // The error of the refused attempt is gone once a load of the same path succeeds.
    EXPECT_EQ(std::string(""), pm.GetLoadError("level0").c_str());
}

TEST_F(PersistentManagerLoadTest, UnloadingKeepsFilesWithDestroyedObjects)
{
    WriteTwoNodes("level0");
    WriteTwoNodes("sharedassets0.assets");
    PathNamePersistentManager& pm = GetPersistentManager();
    const int32_t idA = pm.GetInstanceIDFromPathAndLocalID("level0", 1);
    ASSERT_NE(nullptr, PPtrToObject(idA));
    ASSERT_NE(nullptr, PPtrToObject(pm.GetInstanceIDFromPathAndLocalID("sharedassets0.assets", 1)));
    EXPECT_EQ(2u, pm.GetLoadedFileCount());
    // From here on the two files differ: the object loaded from level0 is destroyed, the one from
    // sharedassets0.assets is still alive.
    DestroySingleObject(PPtrToObject(idA));

    LogCapture log;
    pm.UnloadUnusedSerializedFiles();
    // Of the two open files one is closed and level0 stays. The live object of the closed file is
    // not affected and is counted at the end of this test.
    EXPECT_TRUE(log.Contains("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n"));
    EXPECT_EQ(1u, pm.GetLoadedFileCount());

    // The destroyed object is not produced again by a load of its whole file.
    std::vector<int64_t> loadable;
    pm.GetLoadableLocalIdentifiers("level0", loadable);
    // Identifier 1 is left out because its object was destroyed. Identifier 2 was never loaded, so
    // it is still on offer.
    EXPECT_EQ(std::vector<int64_t>{2}, loadable);
    EXPECT_FALSE(pm.LoadFileCompletely("level0"));
    std::vector<Object*> nodes;
    Object::FindObjectsOfType(TypeOf<SerTestNode>(), nodes, false);
    int values10 = 0;
    for (Object* o : nodes)
        values10 += static_cast<SerTestNode*>(o)->m_Value == 10 ? 1 : 0;
    EXPECT_EQ(1, values10);  // only the one of sharedassets0.assets
}

TEST_F(PersistentManagerLoadTest, ReloadFromDisk)
{
    WriteTwoNodes();
    PathNamePersistentManager& pm = GetPersistentManager();
    SerTestNode* a = dynamic_instanceID_cast<SerTestNode>(pm.GetInstanceIDFromPathAndLocalID("level0", 1));
    ASSERT_NE(nullptr, a);
    // This value exists only in memory. The reload writes the stored 10 over it in the same
    // object, so the pointer stays valid, and awakes it a second time.
    a->m_Value = 555;
    EXPECT_TRUE(pm.ReloadFromDisk(a));
    EXPECT_EQ(10, a->m_Value);
    EXPECT_EQ(2, a->m_AwakeCount);

    SerTestNode* runtime = MakeTestObject<SerTestNode>();
    m_Made.push_back(runtime);
    LogCapture log;
    EXPECT_FALSE(pm.ReloadFromDisk(runtime));
    EXPECT_TRUE(log.Contains("Trying to reload asset from disk that is not stored on disk"));

    // The file is opened again on demand; once it no longer holds the object there is nothing
    // to read back.
    SerTestNode* b = dynamic_instanceID_cast<SerTestNode>(pm.GetInstanceIDFromPathAndLocalID("level0", 2));
    ASSERT_NE(nullptr, b);
    // The stream is closed before the file is replaced, so that the next read opens the new
    // contents. These hold only local identifier 1, while b was loaded from 2.
    pm.UnloadStream("level0", true);
    WriteOneOfClass("level0", kSerTestNodeID);
    b->m_Value = 777;
    EXPECT_FALSE(pm.ReloadFromDisk(b));
    EXPECT_TRUE(log.Contains("Trying to reload asset but can't find object on disk"));
    // A reload that fails leaves the values in memory as they were.
    EXPECT_EQ(777, b->m_Value);
}

TEST_F(PersistentManagerLoadTest, LockOrderViolationsAreReported)
{
#if defined(__SANITIZE_THREAD__)
    // The test takes the two locks in the wrong order on purpose; the thread sanitizer's
    // deadlock detector reports exactly that inversion and fails the process.
    GTEST_SKIP() << "inverts the loading and integration locks on purpose, which the thread sanitizer forbids";
#endif
    PathNamePersistentManager& pm = GetPersistentManager();
    // The counter runs on for the whole process, so the test compares with its value at the start
    // and not with zero.
    const uint32_t before = GetLockOrderViolationCount();
    // This is the permitted order: first the loading lock, then the integration lock.
    pm.LockLoading();
    pm.LockIntegration();
    pm.LockLoading();  // re-entry of a held lock is fine
    pm.UnlockLoading();
    pm.UnlockIntegration();
    pm.UnlockLoading();
    EXPECT_EQ(before, GetLockOrderViolationCount());
    LogCapture log;
    // The reversed order is counted once and logged, but the lock is still granted, so both have
    // to be released as usual.
    pm.LockIntegration();
    pm.LockLoading();
    pm.UnlockLoading();
    pm.UnlockIntegration();
    EXPECT_EQ(before + 1, GetLockOrderViolationCount());
    EXPECT_TRUE(log.Contains("Lock order violated: the loading lock is taken while the integration lock is held."));
}
