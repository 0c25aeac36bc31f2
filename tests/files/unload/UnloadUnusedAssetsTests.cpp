#include <gtest/gtest.h>

#include <string>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "files/preload/PreloadData.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/recttransform/RectTransform.h"
#include "support/LogCapture.h"

namespace
{
bool Alive(int32_t id) { return PPtrToObject(id) != nullptr; }

SerTestNode* MakeAsset(int32_t value)
{
    SerTestNode* n = MakeTestObject<SerTestNode>();
    n->m_Value = value;
    n->SetIsPersistent(true);
    return n;
}

int32_t gExtraRoot = 0;
void MarkExtraRoot(UnusedAssetCollector& collector) { MarkInstanceIDReachable(gExtraRoot, collector); }
} // namespace

class UnloadUnusedAssetsTest : public PersistentManagerTest
{
protected:
    void TearDown() override
    {
        GlobalCallbacks::Get().collectUnusedAssetRoots.Unregister(&MarkExtraRoot);
        // Objects marked persistent by hand leave the test as run-time objects.
        std::vector<Object*> nodes;
        Object::FindObjectsOfType(TypeOf<SerTestNode>(), nodes, false);
        for (Object* o : nodes)
            o->SetIsPersistent(false);
        PersistentManagerTest::TearDown();
    }
};

TEST_F(UnloadUnusedAssetsTest, ReachableSurviveUnreachableDieKeepFlagHolds)
{
    // kept (hide flag 32) -> child -> grandchild; orphan asset; kept-only asset; a run-time
    // object nobody references; an asset reached only through a root provider.
    SerTestNode* kept = MakeAsset(1);
    kept->SetHideFlags(32);
    SerTestNode* child = MakeAsset(2);
    SerTestNode* grandchild = MakeAsset(3);
    kept->m_Children.push_back(ObjectReference{child->GetInstanceID()});
    child->m_Parent.m_InstanceID = grandchild->GetInstanceID();
    SerTestNode* orphan = MakeAsset(4);
    orphan->m_Children.push_back(ObjectReference{child->GetInstanceID()});  // referring does not keep the referrer
    SerTestNode* runtimeGarbage = MakeTestObject<SerTestNode>();
    SerTestNode* provided = MakeAsset(5);
    gExtraRoot = provided->GetInstanceID();
    GlobalCallbacks::Get().collectUnusedAssetRoots.Register(&MarkExtraRoot);

    struct Row
    {
        int32_t id;
        bool survives;
    } rows[] = {{kept->GetInstanceID(), true},         {child->GetInstanceID(), true},
                {grandchild->GetInstanceID(), true},   {orphan->GetInstanceID(), false},
                {runtimeGarbage->GetInstanceID(), false}, {provided->GetInstanceID(), true}};
    const size_t before = GetInstanceIDMapSize();
    LogCapture log;
    UnloadUnusedAssets(false);
    for (const Row& r : rows)
        EXPECT_EQ(r.survives, Alive(r.id)) << "instance " << r.id;
    EXPECT_EQ(before - 2, GetInstanceIDMapSize());
    const std::string expected = "\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: " +
                                 std::to_string(GetInstanceIDMapSize()) + ".\n";
    EXPECT_TRUE(log.Contains(expected)) << log.Text();
    EXPECT_TRUE(log.Contains("Total: ")) << log.Text();
    EXPECT_TRUE(log.Contains(" ms (FindLiveObjects: ")) << log.Text();
    EXPECT_TRUE(log.Contains(" ms CreateObjectMapping: ")) << log.Text();
    EXPECT_TRUE(log.Contains(" ms MarkObjects: ")) << log.Text();
    EXPECT_TRUE(log.Contains(" ms  DeleteObjects: ")) << log.Text();
    EXPECT_TRUE(log.Contains(" ms)\n\n")) << log.Text();
}

TEST_F(UnloadUnusedAssetsTest, NothingCollectedReportsZero)
{
    SerTestNode* kept = MakeAsset(1);
    kept->SetHideFlags(32);
    LogCapture log;
    UnloadUnusedAssets(false);
    EXPECT_TRUE(Alive(kept->GetInstanceID()));
    EXPECT_TRUE(log.Contains("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: " +
                             std::to_string(GetInstanceIDMapSize()) + ".\n"))
        << log.Text();
}

TEST_F(UnloadUnusedAssetsTest, ClassesWithoutReferencesAreNotScanned)
{
    // A preload data reached through a root provider lists an asset nothing else reaches:
    // listing is not reaching. A node reached the same way shows the same kind of reference
    // is followed for other classes.
    PreloadData* preload = MakeTestObject<PreloadData>();
    preload->SetIsPersistent(true);
    const int32_t listed = MakeAsset(1)->GetInstanceID(); // it dies: keep only its ID
    preload->GetAssets().push_back(listed);
    SerTestNode* holder = MakeAsset(2);
    holder->m_Children.push_back(ObjectReference{preload->GetInstanceID()});
    SerTestNode* child = MakeAsset(3);
    holder->m_Children.push_back(ObjectReference{child->GetInstanceID()});
    gExtraRoot = holder->GetInstanceID();
    GlobalCallbacks::Get().collectUnusedAssetRoots.Register(&MarkExtraRoot);

    UnloadUnusedAssets(false);
    EXPECT_TRUE(Alive(preload->GetInstanceID()));
    EXPECT_FALSE(Alive(listed));
    EXPECT_TRUE(Alive(child->GetInstanceID()));
    preload->SetIsPersistent(false);
}

namespace
{
// Every game object and component of a tree, root first.
void CollectPrefabObjects(Transform& t, std::vector<Object*>& out)
{
    GameObject& go = *t.GetGameObjectPtr();
    out.push_back(&go);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        out.push_back(&go.GetComponentAtIndex(i));
    for (int i = 0; i < t.GetChildrenCount(); ++i)
        CollectPrefabObjects(t.GetChild(i), out);
}
} // namespace

// A UI prefab (RectTransforms all the way down) that a scene component refers to: the
// collection reaches its children through the RectTransforms' own references.
TEST_F(UnloadUnusedAssetsTest, PrefabOfRectTransformsKeepsItsChildren)
{
    GameObject* prefab = CreateGameObjectWithComponents("Prefab", false, {"RectTransform"});
    ASSERT_TRUE(prefab != nullptr && prefab->QueryTransform() != nullptr && prefab->QueryTransform()->Is<RectTransform>());
    Transform& root = *prefab->QueryTransform();
    for (const char* name : {"Left", "Right"})
    {
        GameObject* child = CreateGameObjectWithComponents(name, false, {"RectTransform"});
        ASSERT_TRUE(child->QueryTransform()->SetParent(&root));
    }
    GameObject* leaf = CreateGameObjectWithComponents("Leaf", false, {"RectTransform"});
    ASSERT_TRUE(leaf->QueryTransform()->SetParent(&root.GetChild(1)));
    std::vector<Object*> prefabObjects;
    CollectPrefabObjects(root, prefabObjects);
    ASSERT_EQ(prefabObjects.size(), 8u);
    std::vector<int32_t> ids;
    for (Object* o : prefabObjects)
    {
        o->SetIsPersistent(true);
        ids.push_back(o->GetInstanceID());
    }

    GameObject* scene = CreateGameObjectWithComponents("Scene", true, {"Transform"});
    SerTestHolder* holder = static_cast<SerTestHolder*>(AddComponentUnchecked(*scene, TypeOf<SerTestHolder>()));
    holder->m_Target.m_InstanceID = prefab->GetInstanceID();

    UnloadUnusedAssets(false);
    for (int32_t id : ids)
        EXPECT_TRUE(Alive(id)) << "instance " << id;
    ASSERT_EQ(root.GetChildrenCount(), 2);
    EXPECT_STREQ(root.GetChild(0).GetName(), "Left");
    ASSERT_EQ(root.GetChild(1).GetChildrenCount(), 1);
    EXPECT_EQ(&root.GetChild(1).GetChild(0), leaf->QueryTransform());
    EXPECT_EQ(leaf->QueryTransform()->GetParent(), &root.GetChild(1));

    // Without the scene's reference the whole prefab goes.
    holder->m_Target.m_InstanceID = 0;
    UnloadUnusedAssets(false);
    for (int32_t id : ids)
        EXPECT_FALSE(Alive(id)) << "instance " << id;
    EXPECT_TRUE(Alive(holder->GetInstanceID()));
    DestroyObjectChecked(scene, true);
}

// An asset of a file that was unloaded as unused is read from its file again when a later load
// refers to it (a scene's animator controller, say); one destroyed on purpose stays gone.
TEST_F(UnloadUnusedAssetsTest, UnloadedAssetsCanBeReadAgainDestroyedOnesCannot)
{
    SerializedFileBuilder builder;
    std::vector<SerTestNode*> written;
    for (int32_t local = 1; local <= 2; ++local)
    {
        written.push_back(MakeTestObject<SerTestNode>());
        written.back()->m_Value = 40 + local;
        builder.AddObject(written.back(), local);
    }
    WriteBytes("shared.assets", BuildFileBytes(builder));
    for (SerTestNode* node : written)
        DestroySingleObject(node);

    PathNamePersistentManager& pm = GetPersistentManager();
    struct Row
    {
        int32_t local;
        bool destroyed;
        bool readAgain;
    } rows[] = {{1, false, true}, {2, true, false}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.local);
        const int32_t id = pm.GetInstanceIDFromPathAndLocalID("shared.assets", r.local);
        Object* first = PPtrToObject(id);
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(40 + r.local, static_cast<SerTestNode*>(first)->m_Value);
        LogCapture log;
        if (r.destroyed)
            DestroySingleObject(first);
        else
            UnloadUnusedAssets(false);
        EXPECT_FALSE(Alive(id));
        // The next reference to the file's object is given its instance ID afresh.
        const int32_t again = pm.GetInstanceIDFromPathAndLocalID("shared.assets", r.local);
        Object* second = PPtrToObject(again);
        EXPECT_EQ(r.readAgain, second != nullptr);
        if (second != nullptr)
        {
            EXPECT_EQ(40 + r.local, static_cast<SerTestNode*>(second)->m_Value);
        }
    }
}

namespace
{
// Stands in for the scripting layer's heap walk: it reports one object as reached from the
// managed heap when the statics are walked, and records the order of its steps.
class RecordingHeapWalk : public ManagedHeapLivenessWalk
{
public:
    void Begin(void (*report)(int32_t, void*), void* collector) override
    {
        m_Report = report;
        m_Collector = collector;
        steps += "B";
    }
    void AddRoot(Object*) override {}
    void Finish() override
    {
        steps += "F";
        m_Report(reported, m_Collector);
    }
    void Release() override { steps += "X"; }

    int32_t reported = 0;
    std::string steps;

private:
    void (*m_Report)(int32_t, void*) = nullptr;
    void* m_Collector = nullptr;
};

RecordingHeapWalk* gWalkForRoots = nullptr;
void NoteRootCallback(UnusedAssetCollector&) { gWalkForRoots->steps += "C"; }

SerTestNode* gCreatedDuringMark = nullptr;
void CreateObjectWhileMarking(UnusedAssetCollector&) { gCreatedDuringMark = MakeTestObject<SerTestNode>(); }
} // namespace

// An asset reached only from the managed heap survives when scripts are included, and so does
// what it references; without scripts (or without a walk) the same assets are collected.
TEST_F(UnloadUnusedAssetsTest, ManagedHeapReachabilityKeepsAssetsOnlyWithScripts)
{
    struct Row
    {
        bool installWalk;
        bool includeScripts;
        bool survives;
        const char* steps;
    } rows[] = {{true, true, true, "BCFX"}, {true, false, false, ""}, {false, true, false, ""}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << "walk " << r.installWalk << " scripts " << r.includeScripts);
        SerTestNode* fromHeap = MakeAsset(1);
        SerTestNode* referenced = MakeAsset(2);
        fromHeap->m_Children.push_back(ObjectReference{referenced->GetInstanceID()});
        const int32_t heapID = fromHeap->GetInstanceID();
        const int32_t referencedID = referenced->GetInstanceID();
        RecordingHeapWalk walk;
        walk.reported = heapID;
        gWalkForRoots = &walk;
        GlobalCallbacks::Get().collectUnusedAssetRoots.Register(&NoteRootCallback);
        if (r.installWalk)
            SetManagedHeapLivenessWalk(&walk);
        UnloadUnusedAssets(r.includeScripts);
        SetManagedHeapLivenessWalk(nullptr);
        GlobalCallbacks::Get().collectUnusedAssetRoots.Unregister(&NoteRootCallback);
        gWalkForRoots = nullptr;
        EXPECT_EQ(r.survives, Alive(heapID));
        EXPECT_EQ(r.survives, Alive(referencedID));
        // The root providers run between the start and the end of the managed walk.
        if (r.includeScripts && r.installWalk)
        {
            EXPECT_EQ(r.steps, walk.steps);
        }
        for (int32_t id : {heapID, referencedID})
            if (Object* o = PPtrToObject(id))
            {
                o->SetIsPersistent(false);
                DestroySingleObject(o);
            }
    }
}

// Marking must not load anything: an object that appears while the marks are made is reported.
TEST_F(UnloadUnusedAssetsTest, ObjectsAppearingWhileMarkingAreReported)
{
    GlobalCallbacks::Get().collectUnusedAssetRoots.Register(&CreateObjectWhileMarking);
    LogCapture log;
    UnloadUnusedAssets(false);
    GlobalCallbacks::Get().collectUnusedAssetRoots.Unregister(&CreateObjectWhileMarking);
    EXPECT_TRUE(log.Contains("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                             "crashes."))
        << log.Text();
    ASSERT_NE(nullptr, gCreatedDuringMark);
    if (Object* o = PPtrToObject(gCreatedDuringMark->GetInstanceID()))
        DestroySingleObject(o);
    gCreatedDuringMark = nullptr;

    LogCapture quiet;
    UnloadUnusedAssets(false);
    EXPECT_FALSE(quiet.Contains("incorrect caused")) << quiet.Text();
}

// Run-time objects: scene game objects never enter the collection, components are roots
// (with or without a game object) and keep what they refer to, a kept object survives, and
// any other object made at run time that nothing reaches is collected.
TEST_F(UnloadUnusedAssetsTest, RunTimeObjectsFollowTheFilterRules)
{
    GameObject* made = CreateGameObjectWithComponents("Made by a script", true, {"Transform"});
    auto* holder = static_cast<SerTestHolder*>(AddComponentUnchecked(*made, TypeOf<SerTestHolder>()));
    SerTestNode* heldByComponent = MakeTestObject<SerTestNode>();
    holder->m_Target.m_InstanceID = heldByComponent->GetInstanceID();
    SerTestHolder* loose = MakeTestObject<SerTestHolder>();
    SerTestNode* heldByLoose = MakeAsset(1);
    loose->m_Target.m_InstanceID = heldByLoose->GetInstanceID();
    SerTestNode* dropped = MakeTestObject<SerTestNode>();
    SerTestNode* kept = MakeTestObject<SerTestNode>();
    kept->SetHideFlags(32);

    const struct
    {
        const char* label;
        int32_t id;
        bool survives;
    } rows[] = {{"script-made game object", made->GetInstanceID(), true},
                {"its transform", made->QueryTransform()->GetInstanceID(), true},
                {"its component", holder->GetInstanceID(), true},
                {"run-time object its component refers to", heldByComponent->GetInstanceID(), true},
                {"component without a game object", loose->GetInstanceID(), true},
                {"asset that component refers to", heldByLoose->GetInstanceID(), true},
                {"dropped run-time object", dropped->GetInstanceID(), false},
                {"kept run-time object", kept->GetInstanceID(), true}};
    UnloadUnusedAssets(false);
    for (const auto& row : rows)
        EXPECT_EQ(row.survives, Alive(row.id)) << row.label;

    if (GameObject* go = dynamic_instanceID_cast<GameObject>(rows[0].id))
        DestroyObjectChecked(go, true);
    for (const auto& row : rows)
        if (Object* o = PPtrToObject(row.id); o != nullptr && !o->Is<GameObject>() && !o->Is<Tolva::Component>())
            DestroySingleObject(o);
    if (Object* o = PPtrToObject(rows[4].id))
        DestroySingleObject(o);
}
