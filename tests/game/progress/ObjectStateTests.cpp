// Unique ids, the spawn registry, the shuffler's passes and the object-state saving in this
// process: ids by wake order, look-ups, spawning by name, whole subtrees leaving the spawned
// list, and a scene's state saved and restored through the save kit (scene objects by id,
// spawned ones anew, parents by id, inactive kept inactive), with a vanished prefab and a
// damaged record.
#include "flow/HubTestWorld.h"

#include <string>
#include <vector>

#include "api/math/Random.h"
#include "api/transforms/Transform.h"
#include "core/math/Random.h"
#include "cilnat/System/Exception.h"
#include "game/progress/ObjectStateSaver.h"
#include "game/progress/RandomObjectShuffler.h"
#include "game/progress/SpawnRegistry.h"
#include "game/progress/UniqueId.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"

namespace GameTests
{
namespace
{
using Game::ObjectStateSaver;
using Game::SpawnRegistry;
using Game::UniqueId;
using TolvaEngine::GameObject;

// The live ids and the spawned list are static, so they outlast one test object. The tests name
// ids by number, and those numbers hold only while the live list starts empty and objects wake in
// the written order.
class ObjectStateTest : public HubTest
{
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        // The first object a test wakes must get id 0, which an entry left by an earlier test
        // would prevent.
        UniqueId::Live()->Clear();
    }
    void TearDown() override
    {
        // The static pointer is dropped before the base tears its world down, so it does not point
        // at a registry from a finished test.
        SpawnRegistry::instance = nullptr;
        HubTest::TearDown();
        UniqueId::Live()->Clear();
    }

    // An awake object with an id, at the position.
    Ref<UniqueId> NewSaveable(const char* name, Vector3 position)
    {
        // The object is built inactive so that waking waits for SetActive, with the component
        // already in place. Waking is what hands out the id, so the order of calls to this method
        // decides the numbers.
        Ref<GameObject> go = NewInactive(name, 0, position);
        Ref<UniqueId> unique = go->AddComponent<UniqueId>();
        go->SetActive(true);
        return unique;
    }

    // An inactive prefab with an id of its own name.
    Ref<GameObject> NewPrefab(const char* name)
    {
        Ref<GameObject> prefab = NewInactive(name, 0, Vector3(0, 0, 0));
        // A prefab stays inactive and therefore takes no id. In SaveScene the two scene objects
        // get 0 and 1, two prefabs are made, and the first crate spawned still gets 2.
        prefab->AddComponent<UniqueId>()->prefabName = Str(name);
        return prefab;
    }

    // A woken registry over the scene objects and prefabs.
    Ref<SpawnRegistry> NewRegistry(const std::vector<Ref<GameObject>>& scene, const std::vector<Ref<GameObject>>& prefabs)
    {
        // The host object is active, so the registry wakes inside AddComponent, before its two
        // arrays are filled below. That wake empties the spawned list, so clones must be spawned
        // after this call. Clones of an earlier registry stay in the world but are no longer
        // listed.
        Ref<SpawnRegistry> registry = NewGameObject("Registry")->AddComponent<SpawnRegistry>();
        registry->sceneObjects = SpawnRegistry::Objects::New(int32_t(scene.size()));
        for (size_t i = 0; i < scene.size(); ++i)
            (*registry->sceneObjects)[int32_t(i)] = scene[i];
        registry->prefabs = SpawnRegistry::Objects::New(int32_t(prefabs.size()));
        for (size_t i = 0; i < prefabs.size(); ++i)
            (*registry->prefabs)[int32_t(i)] = prefabs[i];
        return registry;
    }

    // A spawned, activated (so woken) clone of the prefab.
    static Ref<GameObject> SpawnAwake(const char* name, Vector3 at)
    {
        // A clone of an inactive prefab starts inactive too. It is listed as spawned at once but
        // gets its id only when activated here.
        Ref<GameObject> clone = SpawnRegistry::Spawn(Str(name), at, TolvaEngine::Quaternion::get_identity());
        clone->SetActive(true);
        return clone;
    }

    // Not woken, so its Start never loads by itself here.
    Ref<ObjectStateSaver> NewSaver() { return NewInactive("Saver", 0, Vector3(0, 0, 0))->AddComponent<ObjectStateSaver>(); }

    // Counts entries of the spawned list, not objects in the world, so a living clone that has
    // dropped off the list is not counted. Clones carry the "(Clone)" suffix in their names.
    static int32_t CountNamed(const std::string& name)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < SpawnRegistry::SpawnedObjects()->Count(); ++i)
            if (Text((*SpawnRegistry::SpawnedObjects())[i]->get_name()) == name)
                ++count;
        return count;
    }

    // Compares world positions, so a child's expected place is given without regard to its parent.
    static void ExpectAt(const Ref<GameObject>& object, Vector3 expected, const char* what)
    {
        const Vector3 p = object->get_transform()->get_position();
        EXPECT_NEAR(p.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(p.y, expected.y, 1e-5f) << what;
        EXPECT_NEAR(p.z, expected.z, 1e-5f) << what;
    }
};

// A new id is one past that of the last registered object. With 0, 1, 2 live, destroying 2 leaves
// 1 last, so the fourth gets 2 again; destroying 1 leaves 2 last, so the fourth gets 3 and the gap
// at 1 stays open.
TEST_F(ObjectStateTest, IdsFollowTheLastRegisteredTable)
{
    const struct
    {
        const char* name;
        int32_t destroyed; // index of the three to destroy
        int32_t fourthId;
    } rows[] = {{"the newest destroyed: its id comes back", 2, 2}, {"an earlier one destroyed: ids grow", 1, 3}};
    TraceEachCase(rows, [&](const auto& row) {
        std::vector<Ref<UniqueId>> three;
        for (int32_t i = 0; i < 3; ++i)
            three.push_back(NewSaveable(("Saveable" + std::to_string(i)).c_str(), Vector3(0, 0, 0)));
        EXPECT_EQ(three[0]->id, 0);
        EXPECT_EQ(three[1]->id, 1);
        EXPECT_EQ(three[2]->id, 2);
        TolvaEngine::Object::Destroy(three[size_t(row.destroyed)]->get_gameObject());
        // Destroy takes effect at the end of the frame, so the destroyed object's id leaves the
        // live list before the fourth object wakes.
        EndFrame();
        Ref<UniqueId> fourth = NewSaveable("Fourth", Vector3(0, 0, 0));
        EXPECT_EQ(fourth->id, row.fourthId);
        // Each row has to leave the live list empty, since the next row expects its ids to begin
        // at 0 again.
        for (int32_t i = 0; i < 3; ++i)
            if (i != row.destroyed)
                TolvaEngine::Object::Destroy(three[size_t(i)]->get_gameObject());
        TolvaEngine::Object::Destroy(fourth->get_gameObject());
        EndFrame();
        EXPECT_EQ(UniqueId::Live()->Count(), 0);
    });
}

TEST_F(ObjectStateTest, LookUpsGiveTheFirstRegisteredOrNull)
{
    EXPECT_TRUE(UniqueId::FindById(0) == nullptr) << "empty list";
    Ref<UniqueId> a = NewSaveable("A", Vector3(0, 0, 0));
    Ref<UniqueId> b = NewSaveable("B", Vector3(0, 0, 0));
    Ref<UniqueId> c = NewSaveable("C", Vector3(0, 0, 0));
    TolvaEngine::Object::Destroy(c->get_gameObject());
    EndFrame();
    Ref<UniqueId> d = NewSaveable("D", Vector3(0, 0, 0));
    // D took id 2 after C was destroyed. Giving B the same number makes a duplicate, and the
    // look-up by id has to return B, which registered earlier.
    b->id = 2; // shared with d
    EXPECT_EQ(UniqueId::FindById(2).Get(), b->get_transform().Get());
    EXPECT_EQ(UniqueId::FindById(0).Get(), a->get_transform().Get());
    EXPECT_TRUE(UniqueId::FindById(-1) == nullptr);
    // Looking up by transform still tells D from B, although the two now share an id.
    EXPECT_EQ(UniqueId::FindByTransform(d->get_transform()).Get(), d.Get());
    EXPECT_TRUE(UniqueId::FindByTransform(NewGameObject("NoId")->get_transform()) == nullptr);
    EXPECT_TRUE(UniqueId::FindByTransform(Ref<TolvaEngine::Transform>()) == nullptr);
}

TEST_F(ObjectStateTest, SpawningByNameTable)
{
    Ref<GameObject> early = NewPrefab("Crate");
    Ref<GameObject> late = NewPrefab("Crate");
    // The scale marks the later of two prefabs with the same name, so that a clone shows which one
    // it was made from.
    late->get_transform()->set_localScale(Vector3(3, 3, 3));
    Ref<GameObject> bare = NewInactive("Bare", 0, Vector3(0, 0, 0));
    NewRegistry({}, {early, late, bare});
    EXPECT_EQ(SpawnRegistry::FindPrefab(Str("Crate")).Get(), late.Get());
    EXPECT_TRUE(SpawnRegistry::FindPrefab(Str("crate")) == nullptr) << "ordinal comparison";
    Ref<GameObject> clone = SpawnRegistry::Spawn(Str("Crate"));
    EXPECT_EQ(clone->get_transform()->get_localScale(), Vector3(3, 3, 3)) << "the later prefab";
    EXPECT_EQ(clone->get_transform()->get_position(), Vector3(0, 0, 0));
    // The clone carries its prefab's name, which a load needs in order to spawn the object again.
    EXPECT_EQ(Text(clone->GetComponent<UniqueId>()->prefabName), "Crate");
    // The clone was never activated, so being listed depends on Spawn and not on waking.
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 1);

    const struct
    {
        const char* name;
        const char* message;
    } failures[] = {{"Missing", "No prefab to spawn is named Missing"}, {"Bare", "The prefab to spawn has no unique id: Bare"}};
    for (const auto& failure : failures)
    {
        // Stays empty if nothing is thrown, so a spawn that wrongly succeeds fails the message
        // comparison below.
        std::string raised;
        try
        {
            SpawnRegistry::Spawn(Str(failure.name));
        }
        catch (const cilnat::CilnatExceptionWrapper& error)
        {
            raised = Text(error.GetException()->get_Message());
        }
        EXPECT_EQ(raised, failure.message);
        // The count is still 1 from the crate above: a failed spawn must leave no entry behind,
        // even for Bare, which is found by name and refused only for its lack of an id.
        EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 1);
    }
    NewRegistry({}, {});
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 0) << "a registry's wake empties the list";
}

TEST_F(ObjectStateTest, DestroyingAReparentedSpawnedObjectDropsItsWholeSubtree)
{
    NewRegistry({}, {NewPrefab("Crate")});
    Ref<GameObject> top = SpawnAwake("Crate", Vector3(0, 0, 0));
    Ref<GameObject> middle = SpawnAwake("Crate", Vector3(1, 0, 0));
    Ref<GameObject> leaf = SpawnAwake("Crate", Vector3(2, 0, 0));
    Ref<GameObject> other = SpawnAwake("Crate", Vector3(3, 0, 0));
    // Builds the chain top, middle, leaf out of objects that each have their own entry in the
    // spawned list. Destroying the top must therefore remove three entries, not one.
    middle->get_transform()->set_parent(top->get_transform());
    leaf->get_transform()->set_parent(middle->get_transform());
    SpawnRegistry::DestroySpawned(top);
    // Checked before the frame ends: the entries go at once, while the objects themselves compare
    // equal to null only after EndFrame. It is an assertion because the next line reads entry 0.
    ASSERT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 1);
    EXPECT_EQ((*SpawnRegistry::SpawnedObjects())[0].Get(), other.Get());
    EndFrame();
    EXPECT_TRUE(top == nullptr);
    EXPECT_TRUE(leaf == nullptr);
    EXPECT_TRUE(other != nullptr);
}

TEST_F(ObjectStateTest, ShufflerPassesTable)
{
    const struct
    {
        int32_t spawned;
        // The pass turns at ten spawned objects: below that it adds one (9 becomes 10), from ten
        // on it removes one (10 becomes 9, 12 becomes 11).
        int32_t afterSpawnPass;
    } rows[] = {{0, 1}, {9, 10}, {10, 9}, {12, 11}};
    for (const auto& row : rows)
    {
        // A new registry for each row empties the spawned list, so the counts do not add up across
        // rows.
        NewRegistry({NewSaveable("Scene", Vector3(0, 0, 0))->get_gameObject()}, {NewPrefab("Crate"), NewPrefab("Barrel")});
        for (int32_t i = 0; i < row.spawned; ++i)
            SpawnRegistry::Spawn(Str("Crate"));
        Game::RandomObjectShuffler::SpawnOrDestroyOnce();
        EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), row.afterSpawnPass) << row.spawned;
    }
    // A spawn pass draws the prefab, then the place, then the rotation.
    {
        NewRegistry({}, {NewPrefab("Crate"), NewPrefab("Barrel")});
        // The generator is shared by the whole process, so its state is put back after the pass
        // and later draws are not affected by the fixed seed.
        const RandomState saved = GetGlobalRandomState();
        GetGlobalRandomState().SetSeed(7);
        // The expected values are drawn in the same order the pass must use; another order would
        // give other numbers from the same seed. The upper bound is exclusive, so the index is 0
        // or 1, one for each prefab.
        const int32_t index = TolvaEngine::Random::Range(0, 2);
        const Vector3 place = TolvaEngine::Random::get_insideUnitSphere() * 10.0f;
        const TolvaEngine::Quaternion turn = TolvaEngine::Random::get_rotation();
        // Seeding again rewinds the generator, so the pass sees the same sequence that was just
        // drawn.
        GetGlobalRandomState().SetSeed(7);
        Game::RandomObjectShuffler::SpawnOrDestroyOnce();
        GetGlobalRandomState() = saved;
        ASSERT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 1);
        Ref<GameObject> made = (*SpawnRegistry::SpawnedObjects())[0];
        EXPECT_EQ(Text(made->get_name()), std::string(index == 0 ? "Crate" : "Barrel") + "(Clone)");
        EXPECT_NEAR((made->get_transform()->get_position() - place).get_magnitude(), 0.0f, 1e-5f);
        // A quaternion and its negation describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_NEAR(std::fabs(TolvaEngine::Quaternion::Dot(made->get_transform()->get_rotation(), turn)), 1.0f, 1e-5f);
    }
    // Four and five are the two sides of the limit: reparenting needs at least five spawned
    // objects. The registry has no scene objects, so the new parent has to come from the spawned
    // list.
    for (int32_t count : {4, 5})
    {
        NewRegistry({}, {NewPrefab("Crate")});
        for (int32_t i = 0; i < count; ++i)
            SpawnRegistry::Spawn(Str("Crate"));
        Game::RandomObjectShuffler::ReparentOnce();
        Ref<TolvaEngine::Transform> parent = (*SpawnRegistry::SpawnedObjects())[0]->get_transform()->get_parent();
        if (count == 4)
        {
            EXPECT_TRUE(parent == nullptr) << "four spawned: nothing";
        }
        else
        {
            ASSERT_TRUE(parent != nullptr);
            bool another = false;
            // Starts at 1 because entry 0 is the object being moved, and it must not be its own
            // parent.
            for (int32_t i = 1; i < count; ++i)
                another = another || (*SpawnRegistry::SpawnedObjects())[i]->get_transform() == parent;
            EXPECT_TRUE(another) << "parented to one of the other four";
        }
    }
    Ref<GameObject> scene = NewSaveable("Scaled", Vector3(0, 0, 0))->get_gameObject();
    // With one scene object and no prefabs or spawned objects, the pass has a single object to
    // rescale.
    NewRegistry({scene}, {});
    Game::RandomObjectShuffler::RescaleOnce();
    const Vector3 s = scene->get_transform()->get_localScale();
    EXPECT_LE(s.x * s.x + s.y * s.y + s.z * s.z, 1.0f + 1e-5f) << "a scale inside the unit sphere";
}

TEST_F(ObjectStateTest, TheShufflersLoopsWaitThreeSecondsThenPassEverySecond)
{
    TestTime::Delta() = 0.02f;
    Ref<GameObject> scene = NewSaveable("Scaled", Vector3(0, 0, 0))->get_gameObject();
    // Run on a host of their own, so that only these loops run.
    Ref<Game::RandomObjectShuffler> shuffler = NewInactive("Shuffler", 0, Vector3(0, 0, 0))->AddComponent<Game::RandomObjectShuffler>();
    Ref<SpawnRegistry> host = NewRegistry({scene}, {NewPrefab("Crate")});
    host->StartCoroutine(shuffler->SpawnOrDestroyLoop(3.0f, 1.0f));
    host->StartCoroutine(shuffler->RescaleLoop(3.0f, 1.0f));
    // Stops just short of the first wait of 3 seconds. The next 0.06 brings the time to about
    // 3.02, past it, and each loop has then made one pass.
    RunFor(2.96f);
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 0);
    EXPECT_EQ(scene->get_transform()->get_localScale(), Vector3(1, 1, 1));
    RunFor(0.06f);
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 1);
    EXPECT_NE(scene->get_transform()->get_localScale(), Vector3(1, 1, 1));
    // Time is now about 3.92, before the second pass is due at about 4. The last 0.12 leads to
    // about 4.04 and a second spawned object.
    RunFor(0.9f);
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 1);
    RunFor(0.12f);
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 2);
}

TEST_F(ObjectStateTest, QuittingAndPausingBothSave)
{
    // Way 0 quits, way 1 pauses and way 2 resumes, and a save is expected from each, so resuming
    // writes the file as well.
    for (int way = 0; way < 3; ++way)
    {
        NewRegistry({NewSaveable("Kept", Vector3(0, 0, 0))->get_gameObject()}, {});
        Ref<ObjectStateSaver> saver = NewInactive("Saver", 0, Vector3(0, 0, 0))->AddComponent<ObjectStateSaver>();
        if (way == 0)
            saver->OnApplicationQuit();
        else
            saver->OnApplicationPause(way == 1);
        EXPECT_EQ(savekit::SaveKit::Load<int32_t>(Str("objects.sav?tag=scene")), 1) << way;
        EXPECT_EQ(savekit::SaveKit::Load<int32_t>(Str("objects.sav?tag=spawned")), 0) << way;
        // Without this, the next way could pass by reading the file this one left.
        savekit::SaveKit::Delete(Str("objects.sav"));
    }
}

// SaveScene leaves a save file and a scene that no longer matches it. A test then makes a new
// registry, which stands for the next run, and loads. The ids are First 0, Second 1, the crate 2
// and the barrel 3.
class SavedSceneTest : public ObjectStateTest
{
protected:
    // Two scene objects (the second inactive) and a crate spawned under the first, saved.
    void SaveScene()
    {
        const size_t errors = Errors().size();
        m_First = NewSaveable("First", Vector3(1, 2, 0))->get_gameObject();
        m_Second = NewSaveable("Second", Vector3(3, 4, 0))->get_gameObject();
        // Deactivated after waking, so it already holds its id and can be found when the state is
        // loaded.
        m_Second->SetActive(false);
        m_Crate = NewPrefab("Crate");
        m_Barrel = NewPrefab("Barrel");
        NewRegistry({m_First, m_Second}, {m_Crate, m_Barrel});
        Ref<GameObject> crate = SpawnAwake("Crate", Vector3(5, 6, 0));
        // Parenting keeps the world position, so the crate is still at (5, 6, 0) when saved,
        // although its parent is at (1, 2, 0).
        crate->get_transform()->set_parent(m_First->get_transform());
        SpawnAwake("Barrel", Vector3(-2, 0, 0))->SetActive(false);
        NewSaver()->SaveAll();
        EXPECT_EQ(Errors().size(), errors);
        // The next run's scene: moved, re-activated, the spawned objects gone.
        m_First->get_transform()->set_position(Vector3(10, 10, 0));
        m_Second->SetActive(true);
        // Runs backwards because each call takes entries out of the list, and the lower indexes
        // stay valid that way.
        for (int32_t i = SpawnRegistry::SpawnedObjects()->Count() - 1; i >= 0; --i)
            SpawnRegistry::DestroySpawned((*SpawnRegistry::SpawnedObjects())[i]);
        // Ends the destroyed clones, which frees ids 2 and 3; the next object to wake gets 2
        // again.
        EndFrame();
    }

    Ref<GameObject> SpawnedNamed(const char* name)
    {
        for (int32_t i = 0; i < SpawnRegistry::SpawnedObjects()->Count(); ++i)
            if (Text((*SpawnRegistry::SpawnedObjects())[i]->get_name()) == name)
                return (*SpawnRegistry::SpawnedObjects())[i];
        return nullptr;
    }

    // The first two are scene objects and the last two are prefabs. They are kept so that a test
    // can hand the same ones to the registry of the next run, or leave one out.
    Ref<GameObject> m_First, m_Second, m_Crate, m_Barrel;
};

TEST_F(SavedSceneTest, TheSceneComesBackAsItWasSaved)
{
    SaveScene();
    NewRegistry({m_First, m_Second}, {m_Crate, m_Barrel});
    NewSaver()->LoadAll();
    // The streamed text is evaluated only when the check fails, so entry 0 is not read from an
    // empty list.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    ExpectAt(m_First, Vector3(1, 2, 0), "scene object found by id");
    EXPECT_TRUE(m_First->get_activeSelf());
    // SaveScene activated this object again after saving, so the load itself must have switched it
    // off.
    EXPECT_FALSE(m_Second->get_activeSelf()) << "saved inactive";
    ExpectAt(m_Second, Vector3(3, 4, 0), "inactive scene object");
    ASSERT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 2);
    Ref<GameObject> crate = SpawnedNamed("Crate(Clone)");
    ASSERT_TRUE(crate != nullptr);
    EXPECT_EQ(crate->get_transform()->get_parent().Get(), m_First->get_transform().Get()) << "under the holder of the saved parent id";
    ExpectAt(crate, Vector3(5, 6, 0), "spawned child");
    Ref<GameObject> barrel = SpawnedNamed("Barrel(Clone)");
    ASSERT_TRUE(barrel != nullptr);
    EXPECT_FALSE(barrel->get_activeSelf());
    ExpectAt(barrel, Vector3(-2, 0, 0), "spawned inactive");
    EXPECT_TRUE(barrel->get_transform()->get_parent() == nullptr);
}

TEST_F(SavedSceneTest, SpawnedObjectsAreAlwaysSpawnedAnew)
{
    SaveScene();
    // Spawned through the registry from before the load, this crate takes the id freed by the
    // saved one. It tempts the load to reuse a living object with a matching id instead of
    // spawning.
    Ref<GameObject> stayed = SpawnAwake("Crate", Vector3(0, 0, 0));
    EXPECT_EQ(stayed->GetComponent<UniqueId>()->id, 2) << "the saved crate's id";
    // The wake of this registry takes the crate off the list but leaves it in the world, so the
    // single crate counted below must come from the load.
    NewRegistry({m_First, m_Second}, {m_Crate, m_Barrel});
    NewSaver()->LoadAll();
    EXPECT_EQ(CountNamed("Crate(Clone)"), 1) << "the list holds only the load's own";
    EXPECT_TRUE(stayed != nullptr);
    EXPECT_NE(SpawnedNamed("Crate(Clone)").Get(), stayed.Get());
}

TEST_F(SavedSceneTest, AVanishedPrefabIsSkippedAndTheRestRestored)
{
    SaveScene();
    const size_t errors = Errors().size();
    // The crate's prefab is left out, so its record fails by name. That costs one error line and
    // one object, while the barrel's record is still restored.
    NewRegistry({m_First, m_Second}, {m_Barrel});
    NewSaver()->LoadAll();
    ASSERT_EQ(Errors().size(), errors + 1);
    EXPECT_EQ(Errors().back(), "A saved object is not restored: No prefab to spawn is named Crate");
    ExpectAt(m_First, Vector3(1, 2, 0), "scene object");
    EXPECT_FALSE(m_Second->get_activeSelf());
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 1);
    EXPECT_TRUE(SpawnedNamed("Barrel(Clone)") != nullptr);
}

TEST_F(SavedSceneTest, ADamagedRecordLeavesTheSceneAsItIs)
{
    const struct
    {
        const char* name;
        void (*damage)();
    } rows[] = {
        {"an id of another type", [] { savekit::SaveKit::Save(Str("seven"), Str("objects.sav?tag=sceneId1")); }},
        {"a transform missing", [] { savekit::SaveKit::Delete(Str("objects.sav?tag=spawnedTransform1")); }},
        {"a count beyond the records", [] { savekit::SaveKit::Save(3, Str("objects.sav?tag=spawned")); }},
        {"a negative count", [] { savekit::SaveKit::Save(-1, Str("objects.sav?tag=scene")); }},
    };
    TraceEachCase(rows, [&](const auto& row) {
        // Objects of the previous row are still registered, so the list is emptied to make the ids
        // start at 0 again.
        UniqueId::Live()->Clear();
        SaveScene();
        row.damage();
        const size_t errors = Errors().size();
        NewRegistry({m_First, m_Second}, {m_Crate, m_Barrel});
        NewSaver()->LoadAll();
        // The kit may report the record itself before the load's own line.
        ASSERT_GT(Errors().size(), errors);
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix and lets the rest of the message differ with the damage.
        EXPECT_EQ(Errors().back().rfind("The saved object states could not be read; the scene is left as it is: ", 0), 0u);
        // The position and active state are those SaveScene set after saving. Nothing may be
        // applied even when the damage lies among the spawned records, so the load has to read
        // everything before it changes the scene.
        ExpectAt(m_First, Vector3(10, 10, 0), row.name);
        EXPECT_TRUE(m_Second->get_activeSelf());
        EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 0);
        savekit::SaveKit::Delete(Str("objects.sav"));
    });
}

TEST_F(ObjectStateTest, WithoutASaveTheLoadDoesNothing)
{
    Ref<GameObject> first = NewSaveable("First", Vector3(1, 2, 0))->get_gameObject();
    NewRegistry({first}, {NewPrefab("Crate")});
    // A missing save is a normal first run and not a damaged one: the load logs no error.
    NewSaver()->LoadAll();
    EXPECT_TRUE(Errors().empty());
    ExpectAt(first, Vector3(1, 2, 0), "untouched");
    EXPECT_EQ(SpawnRegistry::SpawnedObjects()->Count(), 0);
}
} // namespace
} // namespace GameTests
