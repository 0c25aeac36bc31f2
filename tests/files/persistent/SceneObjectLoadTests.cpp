// Scene objects (GameObject, Transform) through whole serialized files: the load-time
// repairs of a loaded batch, and a 10,000-object hierarchy that loads back equal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <unordered_map>

#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "objects/gameobject/GameObject.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "support/LogCapture.h"

namespace
{
template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// A game object and its Transform, linked without awaking: the raw serialized fields stay
// exactly as set (as a file may hold them).
GameObject* MakeRawGameObject(const char* name, Transform** outTransform)
{
    GameObject* go = Produce<GameObject>();
    go->SetName(name);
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
    if (GameObject* go = t.GetGameObjectPtr())
        out.push_back(go);
    for (int i = 0; i < t.GetChildrenCount(); ++i)
        CollectSubtree(t.GetChild(i), out);
}

void DestroyGameObjectTree(GameObject& go)
{
    std::vector<GameObject*> all;
    Transform* root = go.QueryTransform();
    if (root != nullptr && root->GetHierarchy() != nullptr)
    {
        CollectSubtree(*root, all);
        root->RemoveFromParentForDestroy(1);
    }
    else
        all.push_back(&go);
    for (GameObject* g : all)
        g->WillDestroyGameObject();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
    {
        GameObject* g = *it;
        while (g->GetComponentCount() > 0)
        {
            Tolva::Component* c = &g->GetComponentAtIndex(g->GetComponentCount() - 1);
            g->GetComponentContainerInternal().pop_back();
            if (c != nullptr)
                DestroySingleObject(c);
        }
        DestroySingleObject(g);
    }
}

void DestroyAllSceneObjects()
{
    for (;;)
    {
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
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        LoadedObjectQueues::SetCategoryClassOverride("GameObject", nullptr);
        LoadedObjectQueues::SetCategoryClassOverride("Transform", nullptr);
    }
    void TearDown() override
    {
        DestroyAllSceneObjects();
        LoadedObjectQueues::SetCategoryClassOverride("GameObject", TypeOf<SerTestGameObject>());
        LoadedObjectQueues::SetCategoryClassOverride("Transform", TypeOf<SerTestTransform>());
        PersistentManagerTest::TearDown();
    }

    template<class T>
    T* Loaded(int64_t localIdentifier)
    {
        const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndLocalID("level0", localIdentifier);
        Object* o = PPtrToObject(id);
        return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
    }
};

TEST_F(SceneObjectFileTest, LoadedBatchIsRepairedBeforeItAwakes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SerializedFileBuilder builder(true);

    // 1/2: NaN rotation and position, infinite scale.
    Transform* brokenT = nullptr;
    GameObject* broken = MakeRawGameObject("Broken", &brokenT);
    brokenT->m_LocalRotation = Quaternionf(nan, 0, 0, 1);
    brokenT->m_LocalPosition = Vector3f(nan, 1, 2);
    brokenT->m_LocalScale = Vector3f(1, inf, 3);
    // 3: no components at all.
    GameObject* bare = MakeRawGameObject("NoTransform", nullptr);
    // 4/5: an all-zero rotation; a parent listing its child three times and a child that
    // is not in the file (written as null).
    Transform* parentT = nullptr;
    GameObject* parent = MakeRawGameObject("Parent", &parentT);
    parentT->m_LocalRotation = Quaternionf(0, 0, 0, 0);
    Transform* childT = nullptr;
    GameObject* child = MakeRawGameObject("Child", &childT);
    Transform* outsideT = nullptr;
    GameObject* outside = MakeRawGameObject("Outside", &outsideT);
    childT->SetParentInternal(parentT);
    parentT->GetChildrenInternal().push_back(childT);
    parentT->GetChildrenInternal().push_back(childT);
    parentT->GetChildrenInternal().push_back(outsideT);
    parentT->GetChildrenInternal().push_back(childT);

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
    for (GameObject* go : {broken, bare, parent, child, outside})
        DestroyGameObjectTree(*go);

    LogCapture log;
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletely("level0"));

    Transform* t = Loaded<Transform>(2);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t->GetLocalRotation());
    EXPECT_EQ(Vector3f(0, 1, 2), t->GetLocalPosition());
    EXPECT_EQ(Vector3f(1, 0, 3), t->GetLocalScale());
    EXPECT_TRUE(std::isfinite(t->GetPosition().x));

    GameObject* g = Loaded<GameObject>(3);
    ASSERT_NE(nullptr, g);
    ASSERT_NE(nullptr, g->QueryTransform());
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
    rect->m_LocalPosition = Vector3f(0, 0, 4);
    rect->SetAnchoredPositionRaw(Vector2f(12, -7));
    builder.AddObject(go, 1);
    builder.AddObject(rect, 2);
    std::vector<uint8_t> bytes = BuildFileBytes(builder);
    DestroyGameObjectTree(*go);
    WriteBytes("level0", bytes);

    GameObject* loaded = Loaded<GameObject>(1);
    ASSERT_NE(loaded, nullptr);
    RectTransform* back = Loaded<RectTransform>(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(loaded->QueryTransform(), back);
    EXPECT_EQ(back->GetAnchoredPosition(), Vector2f(12, -7));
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
    bool failed = true;
    std::thread loader([&] { failed = pm.LoadFileCompletelyThreaded("level0", nullptr, nullptr, -1, false, nullptr); });
    loader.join();
    ASSERT_FALSE(failed);
    LogCapture log;
    Object* o = pm.ReadObject(pm.GetInstanceIDFromPathAndLocalID("level0", 1));
    ASSERT_TRUE(o != nullptr && o->Is<GameObject>());
    EXPECT_NE(nullptr, static_cast<GameObject*>(o)->QueryTransform());
    EXPECT_TRUE(log.Contains("Transform component could not be found on game object. Adding one!")) << log.Text();
    EXPECT_EQ(0u, pm.GetThreadedObjectCount());
}

// 5,000 game objects with a Transform each; transform i > 0 is a child of transform (i-1)/4.
class SceneRoundTripTest : public SceneObjectFileTest, public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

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
        go->AddComponentAtFront(*t);
        go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        go->SetLayer(uint32_t(i % 32));
        go->SetTag(uint16_t(i % 7));
        const float a = float(i) * 0.001f;
        t->SetLocalPosition(Vector3f(float(i), -float(i) * 0.5f, 0.25f));
        t->SetLocalRotation(Quaternionf(0, std::sin(a), 0, std::cos(a)));
        t->SetLocalScale(Vector3f(float(1 + i % 3), 1, 2));
        if (i > 0)
            t->SetParent(transforms[size_t((i - 1) / 4)], kLocalPositionStays);
        gameObjects.push_back(go);
        transforms.push_back(t);
    }
    std::unordered_map<const Transform*, int> indexOf;
    for (int i = 0; i < kPairs; ++i)
        indexOf[transforms[size_t(i)]] = i;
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
        builder.AddObject(gameObjects[size_t(i)], 2 * i + 1);
        builder.AddObject(t, 2 * i + 2);
    }
    WriteBytes("level0", BuildFileBytes(builder));
    DestroyGameObjectTree(*gameObjects[0]);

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
        ASSERT_EQ(1, g->GetComponentCount()) << i;
        ASSERT_EQ(t, g->QueryTransform());
        ASSERT_EQ(g, t->GetGameObjectPtr());
        ASSERT_EQ(e.position, t->GetLocalPosition()) << i;
        ASSERT_EQ(e.rotation, t->GetLocalRotation()) << i;
        ASSERT_EQ(e.scale, t->GetLocalScale()) << i;
        ASSERT_EQ(e.parent < 0 ? nullptr : loaded[size_t(e.parent)], t->GetParent()) << i;
        ASSERT_EQ(int(e.children.size()), t->GetChildrenCount()) << i;
        for (size_t c = 0; c < e.children.size(); ++c)
            ASSERT_EQ(loaded[size_t(e.children[c])], &t->GetChild(int(c))) << i;
        const Vector3f world = t->GetPosition();
        ASSERT_NEAR(e.world.x, world.x, 1e-3f * (1.0f + std::fabs(e.world.x))) << i;
        ASSERT_NEAR(e.world.y, world.y, 1e-3f * (1.0f + std::fabs(e.world.y))) << i;
        ASSERT_NEAR(e.world.z, world.z, 1e-3f * (1.0f + std::fabs(e.world.z))) << i;
        // One hierarchy for the whole tree.
        ASSERT_EQ(loaded[0]->GetHierarchy(), t->GetHierarchy()) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(TypeTreesAndThreads, SceneRoundTripTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "TypeTrees" : "NoTypeTrees") +
                                    (std::get<1>(info.param) ? "LoadingThread" : "MainThread");
                         });
