/*
 * Builds the scenes that projectile and weapon shot tests run in, and reads back what the scripts
 * did to the engine. SetUp adds tags to the health world and notes the materials that exist;
 * TearDown hands the later ones to m_Made before the base class tears down. The makers put a
 * script on a new body, run the caller's setup and only then activate the object, so Awake finds
 * its fields filled. Several readers go from a script object to the native one through its
 * instance ID.
 */
#include "ShotTestWorld.h"

#include "api/animation/Animator.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include <algorithm>

#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/Collider2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "shaders/material/Material.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
namespace
{
// An assembly the script manager lists, so the script's script asset resolves its class and a
// clone of an object that carries it (a prefab) carries it too.
const EngineTests::TestImage gRemoverTestImage("GameTestBehaviours.dll", [] {
    cilnat::ImageBuilder image("GameTestBehaviours.dll");
    image.Class<RemoverTestScript>("", "RemoverTestScript");
});

// Returns IDs rather than pointers, so the list from SetUp can still be compared after some of
// those materials are destroyed.
std::vector<int32_t> ShotTestMaterials()
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::Material>(), objects, true);
    std::vector<int32_t> ids;
    for (::Object* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}
} // namespace

// One victim shared by all instances, clones included. It is returned by reference so that a test
// can assign it, and created on first use.
Ref<TolvaEngine::GameObject>& RemoverTestScript::Victim()
{
    static Ref<TolvaEngine::GameObject> victim;
    return victim;
}

void RemoverTestScript::RemoveVictim()
{
    if (Victim() != nullptr)
        TolvaEngine::Object::DestroyImmediate(Victim());
    // Cleared after the removal, so a later Awake or OnDisable finds nothing to remove.
    Victim() = nullptr;
}

void ShotTest::SetUp()
{
    HealthTest::SetUp();
    RemoverTestScript::Victim() = nullptr;
    m_MaterialsBefore = ShotTestMaterials();
    // The five tags take the IDs from +4 to +8 in list order; a tag inserted in the middle would
    // shift those after it.
    int32_t id = kFirstProjectTagID + 4;
    for (const char* tag : {"Ground", "Platform", "Hazard", "Foe2", "Destructible"})
        GetTagManager()->RegisterTag(id++, tag);
}

void ShotTest::TearDown()
{
    // The static outlives the test, so it must not carry an object into the next one.
    RemoverTestScript::Victim() = nullptr;
    for (int32_t id : ShotTestMaterials())
        if (std::find(m_MaterialsBefore.begin(), m_MaterialsBefore.end(), id) == m_MaterialsBefore.end())
            m_Made.push_back(id);
    HealthTest::TearDown();
}

Ref<Game::Projectile> ShotTest::NewProjectile(const char* name, Vector3 position, const std::function<void(Game::Projectile&)>& setUp)
{
    Ref<TolvaEngine::GameObject> go = NewBody(name);
    go->get_transform()->set_position(position);
    Ref<Game::Projectile> projectile = go->AddComponent<Game::Projectile>();
    // Calling an empty std::function throws, and the default argument is empty.
    if (setUp)
        setUp(*projectile);
    go->SetActive(true);
    return projectile;
}

Ref<Game::WeaponShot> ShotTest::NewShot(const std::function<void(Game::WeaponShot&)>& setUp)
{
    Ref<TolvaEngine::GameObject> go = NewBody("Shot");
    Ref<Game::WeaponShot> shot = go->AddComponent<Game::WeaponShot>();
    // Set before the caller's setup, which can therefore replace it.
    shot->ownCollider = go->GetComponent<TolvaEngine::BoxCollider2D>();
    if (setUp)
        setUp(*shot);
    go->SetActive(true);
    return shot;
}

Ref<TolvaEngine::BoxCollider2D> ShotTest::NewTagged(const char* name, const char* tag, Vector3 position)
{
    Ref<TolvaEngine::BoxCollider2D> box = NewBox(name, 0, position, Vector2(16.0f, 16.0f));
    box->get_gameObject()->set_tag(Str(tag));
    return box;
}

// Fills in only the other collider's ID and the enabled flag, so it suits handlers that need no
// more of the collision than that.
Ref<TolvaEngine::Collision2D> ShotTest::CollisionWith(const Ref<TolvaEngine::Collider2D>& other)
{
    Ref<TolvaEngine::Collision2D> collision = cilnat::NewObject<TolvaEngine::Collision2D>();
    collision->m_Collider = other->GetInstanceID();
    collision->m_Enabled = 1;
    return collision;
}

// PlayedStates holds what was played on every animator, so the entries are filtered by identity. A
// null animator gives an empty list.
std::vector<int32_t> ShotTest::StatesOf(const Ref<TolvaEngine::Animator>& animator)
{
    std::vector<int32_t> states;
    for (const PlayedState& played : PlayedStates())
        if (animator.Get() != nullptr && played.animator == animator.Get())
            states.push_back(played.stateHash);
    return states;
}

Ref<TolvaEngine::Animator> ShotTest::NewAnimator() { return cilnat::NewObject<TolvaEngine::Animator>(); }

int32_t ShotTest::Hash(const char* state) { return TolvaEngine::Animator::StringToHash(Str(state)); }

// Reads the native body, so the object must still be loaded and must carry a Rigidbody2D.
bool ShotTest::Simulated(const Ref<TolvaEngine::Component>& component)
{
    auto* native = static_cast<::GameObject*>(InstanceIDToLoadedObject(component->get_gameObject()->GetInstanceID()));
    return native->QueryComponent<::Rigidbody2D>()->GetSimulated();
}

bool ShotTest::Ignored(const Ref<TolvaEngine::Collider2D>& a, const Ref<TolvaEngine::Collider2D>& b)
{
    auto* first = static_cast<::Collider2D*>(InstanceIDToLoadedObject(a->GetInstanceID()));
    auto* second = static_cast<::Collider2D*>(InstanceIDToLoadedObject(b->GetInstanceID()));
    return GetPhysicsManager2D()->GetContacts().IsCollisionIgnored(first, second);
}

Ref<TolvaEngine::GameObject> ShotTest::NewFlyer(const char* name)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject(name);
    go->get_transform()->set_position(Vector3(0.0f, 1000.0f, 0.0f));
    go->AddComponent<TolvaEngine::Rigidbody2D>()->set_gravityScale(0.0f);
    return go;
}

bool ShotTest::ColliderEnabled(const Ref<TolvaEngine::Component>& component)
{
    return component->GetComponent<TolvaEngine::Collider2D>()->get_enabled();
}

// Takes an ID because the object may be gone by then; a test notes it while the object still
// lives.
bool ShotTest::Gone(int32_t instanceID) { return InstanceIDToLoadedObject(instanceID) == nullptr; }
} // namespace GameTests
