// Scene objects (GameObject, Transform) through whole serialized files: the load-time
// repairs of a loaded batch, and a 10,000-object hierarchy that loads back equal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/memory/MemoryManager.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/serialized/SerializedFile.h"
#include "objects/gameobject/GameObject.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "serialize/cache/MemoryCacher.h"
#include "serialize/transfer/TypeTree.h"
#include "support/LogCapture.h"

namespace
{
template<class T>
T* Produce()
{
    // The cast holds because the type handed to Object::Produce is T's own. No awake call is made
    // here: a test that needs an awoken object calls AwakeAfterLoad itself, as the round trip
    // does.
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A game object and its Transform, linked without awaking: the raw serialized fields stay
// exactly as set (as a file may hold them).
GameObject* MakeRawGameObject(const char* name, Transform** outTransform)
{
    GameObject* go = Produce<GameObject>();
    go->SetName(name);
    // A null outTransform gives a game object with no component at all, the state in which the
    // load has to add a Transform.
    if (outTransform != nullptr)
    {
        *outTransform = Produce<Transform>();
        go->AddComponentNoNotify(**outTransform);
    }
    return go;
}

// Destroys every game object of the process with its components, children first, as
// destruction does for whole trees.
void CollectSubtree(Transform& t, std::vector<GameObject*>& out)
{
    // The owner is pushed before its children are visited, so the list runs parents first: a chain
    // A > B > C gives A, B, C. Callers that must take children first walk it backwards. A
    // transform without a game object adds nothing itself, but its children are still visited.
    if (GameObject* go = t.GetGameObjectPtr())
        out.push_back(go);
    for (int i = 0; i < t.GetChildrenCount(); ++i)
        CollectSubtree(t.GetChild(i), out);
}

void DestroyGameObjectTree(GameObject& go)
{
    std::vector<GameObject*> all;
    Transform* root = go.QueryTransform();
    // Only a transform that is part of a hierarchy has its children walked. For raw objects that
    // were never awoken just this one game object goes, so their links must be cleared by hand
    // first and each of them destroyed by its own call.
    if (root != nullptr && root->GetHierarchy() != nullptr)
    {
        CollectSubtree(*root, all);
        // The subtree is detached from its parent before anything in it is destroyed, so a
        // surviving parent keeps no link to a dead child.
        root->RemoveFromParentForDestroy(1);
    }
    else
        all.push_back(&go);
    // Every game object is told before the first component goes, so these calls run while the
    // whole tree still exists.
    for (GameObject* g : all)
        g->WillDestroyGameObject();
    // Backwards through a parents-first list: A, B, C is destroyed as C, B, A.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
    {
        GameObject* g = *it;
        // Components go from the last to the first, so a Transform at index 0 outlives the other
        // components of its game object.
        while (g->GetComponentCount() > 0)
        {
            Tolva::Component* c = &g->GetComponentAtIndex(g->GetComponentCount() - 1);
            // The entry leaves the container before its component is destroyed, so the game object
            // never holds a pointer to a deleted component.
            g->GetComponentContainerInternal().pop_back();
            if (c != nullptr)
                DestroySingleObject(c);
        }
        DestroySingleObject(g);
    }
}

// Takes one root tree per round until no root is left, then destroys the remaining scene objects
// singly. A root here is a game object without a Transform, or one whose Transform has no parent.
void DestroyAllSceneObjects()
{
    for (;;)
    {
        // The list is fetched anew in each round, because destroying a tree deletes many of the
        // objects that the previous list pointed to.
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(TypeOf<GameObject>(), gameObjects, false);
        GameObject* root = nullptr;
        for (Object* o : gameObjects)
        {
            GameObject* go = static_cast<GameObject*>(o);
            Transform* t = go->QueryTransform();
            if (t == nullptr || t->GetParent() == nullptr)
            {
                root = go;
                break;
            }
        }
        if (root == nullptr)
            break;
        DestroyGameObjectTree(*root);
    }
    // What can be left are components that no destroyed game object listed, and game objects whose
    // Transform still has a parent. Other kinds of object are not touched.
    std::vector<Object*> rest;
    Object::FindObjectsOfType(TypeOf<Object>(), rest, false);
    for (Object* o : rest)
        if (o->Is<GameObject>() || o->Is<Tolva::Component>())
            DestroySingleObject(o);
}
} // namespace

// The real scene classes take the game-object and transform awake queues.
class SceneObjectFileTest : public PersistentManagerTest
{
protected:
    // The class overrides outlive a single test, so whatever is set here has to be put back in
    // TearDown; otherwise later tests that use the SerTest classes would find the real ones in
    // their queues.
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        LoadedObjectQueues::SetCategoryClassOverride("GameObject", nullptr);
        LoadedObjectQueues::SetCategoryClassOverride("Transform", nullptr);
    }
    void TearDown() override
    {
        // Scene objects go first, while the services of the base fixture are still in place; the
        // base tear-down has to stay last.
        DestroyAllSceneObjects();
        LoadedObjectQueues::SetCategoryClassOverride("GameObject", TypeOf<SerTestGameObject>());
        LoadedObjectQueues::SetCategoryClassOverride("Transform", TypeOf<SerTestTransform>());
        PersistentManagerTest::TearDown();
    }

    // Maps the identifier within "level0" to an instance ID and dereferences that. The dereference
    // reads the object if it is not loaded yet, so a test may call this without loading the file
    // first. An object that is missing or of another type gives null.
    template<class T>
    T* Loaded(int64_t localIdentifier)
    {
        const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndLocalID("level0", localIdentifier);
        Object* o = PPtrToObject(id);
        return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
    }
};

// Writes one file with several kinds of damage, loads it as a batch, and checks both the repaired
// values and the logged messages. The raw fields are set directly so that the bad values reach the
// file unchanged.
TEST_F(SceneObjectFileTest, LoadedBatchIsRepairedBeforeItAwakes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SerializedFileBuilder builder(true);

    // 1/2: NaN rotation and position, infinite scale.
    Transform* brokenT = nullptr;
    GameObject* broken = MakeRawGameObject("Broken", &brokenT);
    // A rotation is repaired as a whole, a vector by component. One NaN in the quaternion makes
    // all of it the identity (0, 0, 0, 1), while position (NaN, 1, 2) becomes (0, 1, 2) and scale
    // (1, inf, 3) becomes (1, 0, 3).
    brokenT->m_LocalRotation = Quaternionf(nan, 0, 0, 1);
    brokenT->m_LocalPosition = Vector3f(nan, 1, 2);
    brokenT->m_LocalScale = Vector3f(1, inf, 3);
    // 3: no components at all.
    GameObject* bare = MakeRawGameObject("NoTransform", nullptr);
    // 4/5: an all-zero rotation; a parent listing its child three times and a child that
    // is not in the file (written as null).
    Transform* parentT = nullptr;
    GameObject* parent = MakeRawGameObject("Parent", &parentT);
    // Every component is finite here, but a quaternion of length zero describes no rotation, so
    // the load has to replace it with the identity too.
    parentT->m_LocalRotation = Quaternionf(0, 0, 0, 0);
    Transform* childT = nullptr;
    GameObject* child = MakeRawGameObject("Child", &childT);
    Transform* outsideT = nullptr;
    GameObject* outside = MakeRawGameObject("Outside", &outsideT);
    // The child names its parent once, while the parent lists child, child, outside, child.
    // Dropping the null entry and the two repeats leaves one link, which is the child count
    // expected after the load.
    childT->SetParentInternal(parentT);
    parentT->GetChildrenInternal().push_back(childT);
    parentT->GetChildrenInternal().push_back(childT);
    parentT->GetChildrenInternal().push_back(outsideT);
    parentT->GetChildrenInternal().push_back(childT);

    // These identifiers are the ones the checks below pass to Loaded. The "Outside" pair is
    // deliberately not added, which is what turns the parent's reference to it into null.
    builder.AddObject(broken, 1);
    builder.AddObject(brokenT, 2);
    builder.AddObject(bare, 3);
    builder.AddObject(parent, 4);
    builder.AddObject(parentT, 5);
    builder.AddObject(child, 6);
    builder.AddObject(childT, 7);
    WriteBytes("level0", BuildFileBytes(builder));
    // The originals were never awoken: unlink them by hand before they go.
    parentT->GetChildrenInternal().clear();
    childT->SetParentInternal(nullptr);
    // The bytes are already on disk. Destroying the originals now makes sure the checks can only
    // meet objects that came from the file.
    for (GameObject* go : {broken, bare, parent, child, outside})
        DestroyGameObjectTree(*go);

    // The capture has to start before the load, since the repair messages are logged while the
    // batch is being integrated.
    LogCapture log;
    // The load functions return true on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely("level0"));

    Transform* t = Loaded<Transform>(2);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t->GetLocalRotation());
    EXPECT_EQ(Vector3f(0, 1, 2), t->GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 0, 3), t->GetLocalScale());
    // The world position is derived from the local values, so a finite result shows that no NaN
    // got into the hierarchy before the repair.
    EXPECT_TRUE(std::isfinite(t->GetPosition().x));

    GameObject* g = Loaded<GameObject>(3);
    ASSERT_NE(nullptr, g);
    ASSERT_NE(nullptr, g->QueryTransform());
    // The added Transform must take index 0 and point back to its game object, just like one that
    // came from a file.
    EXPECT_EQ(0, g->GetComponentIndex(g->QueryTransform()));
    EXPECT_EQ(g, g->QueryTransform()->GetGameObjectPtr());
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!")) << log.Text();

    Transform* p = Loaded<Transform>(5);
    Transform* c = Loaded<Transform>(7);
    ASSERT_TRUE(p != nullptr && c != nullptr);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), p->GetLocalRotation());
    ASSERT_EQ(1, p->GetChildrenCount());
    EXPECT_EQ(c, &p->GetChild(0));
    EXPECT_EQ(p, c->GetParent());
    EXPECT_TRUE(log.Contains("CheckConsistency: Transform child can't be loaded")) << log.Text();
    EXPECT_TRUE(log.Contains(
        "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"));
    // The repairs ran before the awake; SendMessage is free again afterwards.
    EXPECT_EQ(0u, GetExecutionRestrictions() & kDisableSendMessage);
}

// A UI object's layout fields come back from its file with the rest of its transform.
TEST_F(SceneObjectFileTest, RectTransformLoadsItsLayout)
{
    SerializedFileBuilder builder(true);
    GameObject* go = Produce<GameObject>();
    go->SetName("Panel");
    RectTransform* rect = Produce<RectTransform>();
    go->AddComponentNoNotify(*rect);
    // x and y stay 0 although the anchored position is (12, -7). Only z is compared with this
    // field after the load.
    rect->m_LocalPosition = Vector3f(0, 0, 4);
    rect->SetAnchoredPositionRaw(Vector2f(12, -7));
    builder.AddObject(go, 1);
    builder.AddObject(rect, 2);
    std::vector<uint8_t> bytes = BuildFileBytes(builder);
    DestroyGameObjectTree(*go);
    WriteBytes("level0", bytes);

    // There is no explicit load in this test: the dereference inside Loaded brings the objects in
    // from the file.
    GameObject* loaded = Loaded<GameObject>(1);
    ASSERT_NE(loaded, nullptr);
    RectTransform* back = Loaded<RectTransform>(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(loaded->QueryTransform(), back);
    EXPECT_EQ(back->GetAnchoredPosition(), Vector2f(12, -7));
    // The size was never set on the original, so (100, 100) is the default of the class after a
    // trip through the file.
    EXPECT_EQ(back->GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(back->GetLocalPosition().z, 4.0f);
    // Under no UI parent the default 100 x 100 rect sits around the anchored position.
    EXPECT_FLOAT_EQ(back->GetRect().width, 100.0f);
}

// A thread-loaded object handed over alone (a dereference before the batch integrates)
// gets the same repairs as a batch.
TEST_F(SceneObjectFileTest, SingleIntegratedObjectIsRepairedToo)
{
    SerializedFileBuilder builder(false);
    GameObject* bare = MakeRawGameObject("Alone", nullptr);
    builder.AddObject(bare, 1);
    WriteBytes("level0", BuildFileBytes(builder));
    DestroyGameObjectTree(*bare);

    PathNamePersistentManager& pm = GetPersistentManager();
    // Starts as true, so a loader that never stored its result would count as a failure. The main
    // thread reads it only after join, which makes the plain bool free of a race.
    bool failed = true;
    std::thread loader([&] { failed = pm.LoadFileCompletelyThreaded("level0", nullptr, nullptr, -1, false, nullptr); });
    loader.join();
    ASSERT_FALSE(failed);
    // Captured only from here on: the repair, and so its message, is expected when the object is
    // handed over on this thread, not while the loader thread reads it.
    LogCapture log;
    Object* o = pm.ReadObject(pm.GetInstanceIDFromPathAndLocalID("level0", 1));
    ASSERT_TRUE(o != nullptr && o->Is<GameObject>());
    EXPECT_NE(nullptr, static_cast<GameObject*>(o)->QueryTransform());
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!")) << log.Text();
    // The hand-over must take the object out of the threaded set, so that a later integration does
    // not meet it a second time.
    EXPECT_EQ(0u, pm.GetThreadedObjectCount());
}

// 5,000 game objects with a Transform each; transform i > 0 is a child of transform (i-1)/4.
class SceneRoundTripTest : public SceneObjectFileTest, public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

// Builds the tree through the public setters, notes what the live objects report, writes and
// destroys them, then compares the loaded objects with the notes. The parameters choose whether
// the file holds type trees and whether a separate thread loads it.
TEST_P(SceneRoundTripTest, TenThousandObjectsLoadBackEqual)
{
    const bool trees = std::get<0>(GetParam());
    const bool threaded = std::get<1>(GetParam());
    const int kPairs = 5000;
    struct Expected
    {
        std::string name;
        uint32_t layer;
        uint16_t tag;
        Vector3f position, scale, world;
        Quaternionf rotation;
        int parent;
        std::vector<int> children;
    };
    std::vector<Expected> expected(kPairs);
    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> transforms;
    SerializedFileBuilder builder(trees);
    for (int i = 0; i < kPairs; ++i)
    {
        GameObject* go = Produce<GameObject>();
        Transform* t = Produce<Transform>();
        go->SetName(("GameObject " + std::to_string(i)).c_str());
        // The Transform is attached before the game object awakes. Unlike the raw helper this path
        // does awake the objects, so setters and SetParent work on a live hierarchy.
        go->AddComponentAtFront(*t);
        go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        go->SetLayer(uint32_t(i % 32));
        go->SetTag(uint16_t(i % 7));
        const float a = float(i) * 0.001f;
        // Values vary with i so that swapped objects show up. For i = 10 the position is (10, -5,
        // 0.25), the angle term 0.01 and the scale (2, 1, 2).
        t->SetLocalPosition(Vector3f(float(i), -float(i) * 0.5f, 0.25f));
        // sin and cos of the same value give a quaternion of unit length, so the load has no
        // reason to repair it and the exact comparison below can hold.
        t->SetLocalRotation(Quaternionf(0, std::sin(a), 0, std::cos(a)));
        t->SetLocalScale(Vector3f(float(1 + i % 3), 1, 2));
        // (i - 1) / 4 is always below i, so the parent already exists. Transform 0 gets children 1
        // to 4, transform 1 gets 5 to 8, and so on.
        if (i > 0)
            t->SetParent(transforms[size_t((i - 1) / 4)], kLocalPositionStays);
        gameObjects.push_back(go);
        transforms.push_back(t);
    }
    // Children are noted as pair numbers, because pointers to the originals mean nothing once
    // those are destroyed.
    std::unordered_map<const Transform*, int> indexOf;
    for (int i = 0; i < kPairs; ++i)
        indexOf[transforms[size_t(i)]] = i;
    // Expectations are read back from the live objects, not computed again, so they hold exactly
    // what the setters stored.
    for (int i = 0; i < kPairs; ++i)
    {
        Transform* t = transforms[size_t(i)];
        Expected& e = expected[size_t(i)];
        e.name = gameObjects[size_t(i)]->GetName();
        e.layer = gameObjects[size_t(i)]->GetLayer();
        e.tag = gameObjects[size_t(i)]->GetTag();
        e.position = t->GetLocalPosition();
        e.rotation = t->GetLocalRotation();
        e.scale = t->GetLocalScale();
        e.world = t->GetPosition();
        e.parent = i > 0 ? (i - 1) / 4 : -1;
        for (int c = 0; c < t->GetChildrenCount(); ++c)
            e.children.push_back(indexOf.at(&t->GetChild(c)));
        // Pair i takes identifiers 2i + 1 and 2i + 2: pair 0 has 1 and 2, pair 4999 has 9999 and
        // 10000. The lookups after the load use the same formula.
        builder.AddObject(gameObjects[size_t(i)], 2 * i + 1);
        builder.AddObject(t, 2 * i + 2);
    }
    WriteBytes("level0", BuildFileBytes(builder));
    // One call is enough because the awoken transforms form one hierarchy, from which the whole
    // tree is collected.
    DestroyGameObjectTree(*gameObjects[0]);

    PathNamePersistentManager& pm = GetPersistentManager();
    if (threaded)
    {
        bool failed = true;
        std::thread loader([&] { failed = pm.LoadFileCompletelyThreaded("level0", nullptr, nullptr, -1, false, nullptr); });
        loader.join();
        ASSERT_FALSE(failed);
        // The loader thread only leaves its objects in the threaded set; integration has to follow
        // on the main thread before they can be compared.
        pm.IntegrateAllThreadedObjects();
    }
    else
        ASSERT_FALSE(pm.LoadFileCompletely("level0"));

    // All transforms are looked up before the comparison starts, since a child has a higher index
    // than its parent and must already be in the table when the parent's list is checked.
    std::vector<Transform*> loaded(kPairs, nullptr);
    for (int i = 0; i < kPairs; ++i)
        loaded[size_t(i)] = Loaded<Transform>(2 * i + 2);
    for (int i = 0; i < kPairs; ++i)
    {
        const Expected& e = expected[size_t(i)];
        GameObject* g = Loaded<GameObject>(2 * i + 1);
        Transform* t = loaded[size_t(i)];
        ASSERT_TRUE(g != nullptr && t != nullptr) << i;
        ASSERT_EQ(e.name, g->GetName());
        ASSERT_EQ(e.layer, g->GetLayer());
        ASSERT_EQ(e.tag, g->GetTag());
        // Exactly one component also shows that the repair did not add a second Transform to a
        // game object that has one.
        ASSERT_EQ(1, g->GetComponentCount()) << i;
        ASSERT_EQ(t, g->QueryTransform());
        ASSERT_EQ(g, t->GetGameObjectPtr());
        // Serialized values must come back bit for bit in meaning, so they are compared exactly.
        // Child order counts as well.
        ASSERT_EQ(e.position, t->GetLocalPosition()) << i;
        ASSERT_EQ(e.rotation, t->GetLocalRotation()) << i;
        ASSERT_EQ(e.scale, t->GetLocalScale()) << i;
        ASSERT_EQ(e.parent < 0 ? nullptr : loaded[size_t(e.parent)], t->GetParent()) << i;
        ASSERT_EQ(int(e.children.size()), t->GetChildrenCount()) << i;
        for (size_t c = 0; c < e.children.size(); ++c)
            ASSERT_EQ(loaded[size_t(e.children[c])], &t->GetChild(int(c))) << i;
        const Vector3f world = t->GetPosition();
        // World positions are computed through the chain of parents, so they get a tolerance that
        // grows with the size: about 0.001 near zero, and about 1 at a coordinate of 1000.
        ASSERT_NEAR(e.world.x, world.x, 1e-3f * (1.0f + std::fabs(e.world.x))) << i;
        ASSERT_NEAR(e.world.y, world.y, 1e-3f * (1.0f + std::fabs(e.world.y))) << i;
        ASSERT_NEAR(e.world.z, world.z, 1e-3f * (1.0f + std::fabs(e.world.z))) << i;
        // One hierarchy for the whole tree.
        ASSERT_EQ(loaded[0]->GetHierarchy(), t->GetHierarchy()) << i;
    }
}

// Two booleans combined give four runs.
INSTANTIATE_TEST_SUITE_P(TypeTreesAndThreads, SceneRoundTripTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             // Test names must be unique and free of spaces; (true, false), for
                             // instance, becomes "TypeTreesMainThread".
                             return std::string(std::get<0>(info.param) ? "TypeTrees" : "NoTypeTrees") +
                                    (std::get<1>(info.param) ? "LoadingThread" : "MainThread");
                         });

// ---------------------------------------------------------------------------------------
// The trees of the scene classes as the layout rules build them, and as earlier builds of
// the engine wrote them.
namespace
{
// One row of a type tree. Rows are listed parents first, and the level alone tells where a node
// belongs, so the order of the rows is part of the data. The last two members have defaults, which
// most rows rely on.
struct TreeNode
{
    uint8_t level;
    const char* type;
    const char* name;
    int32_t byteSize;
    uint32_t meta;
    bool isArray = false;
    int16_t version = 1;
};

TypeTree MakeTree(const std::vector<TreeNode>& nodes)
{
    TypeTree tree(kMemTypeTree);
    // Drops whatever nodes a new tree starts with, so that the first row becomes the root and
    // m_Index matches the position in the list.
    tree.m_Nodes.clear();
    int32_t index = 0;
    for (const TreeNode& n : nodes)
    {
        TypeTreeNode node{};
        node.m_Version = n.version;
        node.m_Level = n.level;
        node.m_TypeFlags = n.isArray ? 1 : 0;
        node.m_TypeStrOffset = tree.AddString(n.type);
        node.m_NameStrOffset = tree.AddString(n.name);
        node.m_ByteSize = n.byteSize;
        node.m_Index = index++;
        node.m_MetaFlag = n.meta;
        tree.m_Nodes.push_back(node);
    }
    return tree;
}

// Earlier builds aligned a container after closing it (the mark on the container instead of
// its "Array"), aligned again after a string, and gave owner-link references the fields of
// any reference.
enum class TreeForm
{
    kLayoutRules,
    kEarlierBuilds,
};

// meta goes on the reference and its two fields, fieldMeta on the fields only. With 0x41 and 0x1
// the fields keep 0x41; with 0x41 and 0x800001 they get 0x800041. The size 12 is the 4 bytes of
// m_FileID plus the 8 of m_PathID.
void AddReference(std::vector<TreeNode>& out, uint8_t level, const char* type, const char* name, uint32_t meta, uint32_t fieldMeta)
{
    out.push_back({level, type, name, 12, meta});
    out.push_back({uint8_t(level + 1), "int", "m_FileID", 4, meta | fieldMeta});
    out.push_back({uint8_t(level + 1), "SInt64", "m_PathID", 8, meta | fieldMeta});
}

// Both forms have the same nodes, types and sizes in the same order and differ in meta flags
// alone. That is still enough for the trees to compare as unequal.
TypeTree GameObjectTree(TreeForm form)
{
    const bool rules = form == TreeForm::kLayoutRules;
    std::vector<TreeNode> n = {
        {0, "GameObject", "Base", -1, 0x8000, false, 5},
        {1, "vector", "m_Component", -1, rules ? 0x8041u : 0x4041u},
        {2, "Array", "Array", -1, rules ? 0x4041u : 0x41u, true},
        {3, "int", "size", 4, 0x41},
        {3, "ComponentPair", "data", 12, 0x41},
    };
    // The reference belongs inside the pair at level 3, so its rows have to come between the two
    // lists.
    AddReference(n, 4, "PPtr<Component>", "component", 0x41, rules ? 0x1 : 0x800001);
    const std::vector<TreeNode> rest = {
        {1, "unsigned int", "m_Layer", 4, 0},
        {1, "string", "m_Name", -1, rules ? 0x8000u : 0xC000u},
        {2, "Array", "Array", -1, 0x4001, true},
        {3, "int", "size", 4, 0x1},
        {3, "char", "data", 1, 0x1},
        {1, "UInt16", "m_Tag", 2, 0},
        {1, "bool", "m_IsActive", 1, 0},
    };
    n.insert(n.end(), rest.begin(), rest.end());
    return MakeTree(n);
}

// A RectTransform's tree is the Transform's under another root name, with five Vector2f fields
// after m_Father. New common fields therefore have to go before the rect part.
TypeTree TransformTree(TreeForm form, bool rect)
{
    const bool rules = form == TreeForm::kLayoutRules;
    const uint32_t ownerFields = rules ? 0x1 : 0x800001;
    std::vector<TreeNode> n = {{0, rect ? "RectTransform" : "Transform", "Base", -1, 0x8000}};
    AddReference(n, 1, "PPtr<GameObject>", "m_GameObject", 0x41, ownerFields);
    // Adds a struct of floats with one row per component. The size passed in must be 4 times the
    // count: 16 for four, 12 for three, 8 for two.
    auto vector = [&n](const char* type, const char* name, int32_t size, const char* const* fields, int count) {
        n.push_back({1, type, name, size, 0x200000});
        for (int i = 0; i < count; ++i)
            n.push_back({2, "float", fields[i], 4, 0x200000});
    };
    // One table serves all the vector types: each takes its first count names, so a Vector2f gets
    // x and y.
    static const char* const xyzw[] = {"x", "y", "z", "w"};
    vector("Quaternionf", "m_LocalRotation", 16, xyzw, 4);
    vector("Vector3f", "m_LocalPosition", 12, xyzw, 3);
    vector("Vector3f", "m_LocalScale", 12, xyzw, 3);
    n.push_back({1, "vector", "m_Children", -1, rules ? 0x8041u : 0x4041u});
    n.push_back({2, "Array", "Array", -1, rules ? 0x4041u : 0x41u, true});
    n.push_back({3, "int", "size", 4, 0x41});
    AddReference(n, 3, "PPtr<Transform>", "data", 0x41, ownerFields);
    AddReference(n, 1, "PPtr<Transform>", "m_Father", 0x1, ownerFields);
    if (rect)
        for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
            vector("Vector2f", name, 8, xyzw, 2);
    return MakeTree(n);
}

// A file opened over bytes in memory; the bytes must outlive it.
struct MemoryFile
{
    // A constructor cannot return the outcome of InitializeRead, so it is kept in result. Zero
    // means the file opened, and a test has to check that before using file.
    explicit MemoryFile(const std::vector<uint8_t>& bytes) : file(TOLVA_NEW(SerializedFile, kMemSerialization)(kMemSerialization))
    {
        result = file->InitializeRead(TOLVA_NEW(MemoryCacheReader, kMemSerialization)(bytes), nullptr, 0, 0, -1);
    }
    ~MemoryFile() { file->Release(); }
    SerializedFile* file;
    int result;
};
} // namespace

class SceneClassLayoutTest : public SceneObjectFileTest, public ::testing::WithParamInterface<TreeForm>
{
protected:
    // A panel (GameObject, Transform) with one label (GameObject, RectTransform), in a file whose
    // trees are of the given form.
    std::vector<uint8_t> WriteScene(TreeForm form)
    {
        Transform* panelT = nullptr;
        GameObject* panel = MakeRawGameObject("Panel", &panelT);
        panel->SetLayer(5);
        panelT->m_LocalPosition = Vector3f(1, 2, 3);
        GameObject* label = Produce<GameObject>();
        label->SetName("Label");
        RectTransform* labelT = Produce<RectTransform>();
        label->AddComponentNoNotify(*labelT);
        // The local and the anchored position hold the same x and y. The single-object reads check
        // the raw local field, the loaded scene the anchored one.
        labelT->m_LocalPosition = Vector3f(12, -7, 0);
        labelT->SetAnchoredPositionRaw(Vector2f(12, -7));
        labelT->SetParentInternal(panelT);
        panelT->GetChildrenInternal().push_back(labelT);
        SerializedFileBuilder builder(true);
        builder.AddObject(panel, 1);
        builder.AddObject(panelT, 2);
        builder.AddObject(label, 3);
        builder.AddObject(labelT, 4);
        SerializedFileDescription description;
        // Called to fill the description; the returned bytes are dropped, because the file is
        // written again below with the replaced trees.
        BuildFileBytes(builder, description);

        // The description will point into this array, so the array has to live until
        // WriteSerializedFile has run.
        const TypeTree trees[] = {GameObjectTree(form), TransformTree(form, false), TransformTree(form, true)};
        const RuntimeTypeInfo* const classes[] = {TypeOf<GameObject>(), TypeOf<Transform>(), TypeOf<RectTransform>()};
        for (SerializedFileWriterType& type : description.types)
        {
            for (size_t i = 0; i < 3; ++i)
            {
                if (type.classID != classes[i]->persistentTypeID)
                    continue;
                // The running class builds exactly the layout rules' tree.
                EXPECT_EQ(form == TreeForm::kLayoutRules, IsTypeTreeEqual(RootOf(*type.typeTree), RootOf(trees[i])))
                    << classes[i]->className;
                // Must follow the comparison above, which needs the tree that the running class
                // built.
                type.typeTree = &trees[i];
            }
        }
        std::vector<uint8_t> bytes;
        // This function returns true on success, the opposite of the load functions.
        EXPECT_TRUE(WriteSerializedFile(description, bytes));
        // These objects were never awoken, so both directions of the link are cleared and the two
        // game objects are destroyed separately.
        panelT->GetChildrenInternal().clear();
        labelT->SetParentInternal(nullptr);
        DestroyGameObjectTree(*panel);
        DestroyGameObjectTree(*label);
        return bytes;
    }
};

// Checks the same bytes twice: first each object is read alone, to see which reader is chosen,
// then the whole scene goes through the persistent manager.
TEST_P(SceneClassLayoutTest, ReadPathFollowsTheTreeAndTheSceneLoadsEqual)
{
    const TreeForm form = GetParam();
    const std::vector<uint8_t> bytes = WriteScene(form);

    // Which back end reads each object: the stream reader for the layout rules' trees, the
    // converting reader for the earlier ones.
    {
        MemoryFile f(bytes);
        ASSERT_EQ(0, f.result);
        for (int64_t id = 1; id <= 4; ++id)
        {
            const RuntimeTypeInfo* type = f.file->GetRuntimeType(id);
            ASSERT_NE(type, nullptr);
            Object* read = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
            // Starts as the opposite of the expected answer, so the check below fails if
            // ReadObjectData leaves the flag untouched.
            bool differs = form == TreeForm::kLayoutRules;
            f.file->ReadObjectData(id, 1, false, nullptr, &differs, *read);
            EXPECT_EQ(form == TreeForm::kEarlierBuilds, differs) << type->className;
            // Outside a load the references read as null: unlink before destroying.
            if (read->Is<GameObject>())
            {
                EXPECT_STREQ(read->GetName(), id == 1 ? "Panel" : "Label");
                static_cast<GameObject*>(read)->GetComponentContainerInternal().clear();
            }
            else
            {
                Transform* t = static_cast<Transform*>(read);
                EXPECT_EQ(t->m_LocalPosition, id == 2 ? Vector3f(1, 2, 3) : Vector3f(12, -7, 0));
                // The list keeps its one entry even though the reference in it reads as null, so
                // the count still shows that the array was read.
                EXPECT_EQ(t->GetChildrenCount(), id == 2 ? 1 : 0);
                t->GetChildrenInternal().clear();
            }
            DestroySingleObject(read);
        }
    }

    // Either way the scene loads with its hierarchy and layout.
    WriteBytes("level0", bytes);
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely("level0"));
    GameObject* panel = Loaded<GameObject>(1);
    Transform* panelT = Loaded<Transform>(2);
    GameObject* label = Loaded<GameObject>(3);
    RectTransform* labelT = Loaded<RectTransform>(4);
    ASSERT_TRUE(panel != nullptr && panelT != nullptr && label != nullptr && labelT != nullptr);
    EXPECT_STREQ(panel->GetName(), "Panel");
    EXPECT_EQ(panel->GetLayer(), 5u);
    EXPECT_EQ(panel->QueryTransform(), panelT);
    EXPECT_EQ(label->QueryTransform(), labelT);
    EXPECT_EQ(panelT->GetLocalPosition(), Vector3f(1, 2, 3));
    ASSERT_EQ(panelT->GetChildrenCount(), 1);
    // The link is checked from both ends, parent to child and child to parent, since the file
    // stores each direction separately.
    EXPECT_EQ(&panelT->GetChild(0), labelT);
    EXPECT_EQ(labelT->GetParent(), panelT);
    EXPECT_EQ(labelT->GetAnchoredPosition(), Vector2f(12, -7));
}

INSTANTIATE_TEST_SUITE_P(TreeForms, SceneClassLayoutTest, ::testing::Values(TreeForm::kLayoutRules, TreeForm::kEarlierBuilds),
                         [](const auto& info) { return info.param == TreeForm::kLayoutRules ? "LayoutRules" : "EarlierBuilds"; });
