/*
 * Builds the bodies, prefabs and clips the health tests work on, and reads back what the scripts
 * did to them. Each engine object built here is noted in m_Made by its instance ID, and TearDown
 * adds the scripts' clones to that list before it hands over to the camera world. SetUp has to
 * bring the camera world up first and then empties the message record. The readers search the live
 * state on each call, so a count holds until the next frame step.
 */
#include "HealthTestWorld.h"

#include <algorithm>

#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "audio/clips/AudioClip.h"
#include "core/math/Random.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/TagManager.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace GameTests
{
std::vector<std::string> HealthTest::Messages()
{
    std::vector<std::string> names;
    // Messages sent with another option are left out, so a list compared in a test says nothing
    // about them.
    for (const auto& [name, options] : Record().messages)
        if (options == int32_t(TolvaEngine::SendMessageOptions::DontRequireReceiver))
            names.push_back(name);
    return names;
}

void HealthTest::ClearMessages() { Record().messages.clear(); }

void HealthTest::Seed(uint32_t seed) { GetGlobalRandomState().SetSeed(seed); }

void HealthTest::SetUp()
{
    // The record is emptied after the camera world is up, so that whatever its setup sends does
    // not count in a test.
    CameraTest::SetUp();
    ClearMessages();
    GetTagManager()->RegisterTag(kFirstProjectTagID + 1, "Defeated");
    GetTagManager()->RegisterTag(kFirstProjectTagID + 2, "Enemy");
    GetTagManager()->RegisterTag(kFirstProjectTagID + 3, "Foe");
    GetTagManager()->RegisterLayer(11, "MessageOnly");
    GetTagManager()->RegisterLayer(12, "AttractedPickup");
}

void HealthTest::TearDown()
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    const std::string suffix = "(Clone)";
    for (::Object* object : objects)
    {
        const std::string name(object->GetName());
        // The length test comes first: for a name shorter than the 7 characters of the suffix the
        // unsigned subtraction would wrap. "Burst(Clone)" has 12, so its comparison starts at 5.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            m_Made.push_back(object->GetInstanceID());
    }
    CameraTest::TearDown();
}

Ref<TolvaEngine::GameObject> HealthTest::NewBody(const char* name, float height)
{
    ::GameObject* native = CreateGameObjectWithComponents(
        name, false, {"Transform", "SpriteRenderer", "AudioSource", "Animator", "Rigidbody2D", "BoxCollider2D"});
    m_Made.push_back(native->GetInstanceID());
    Ref<TolvaEngine::GameObject> go =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
    go->GetComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(16.0f, height));
    go->GetComponent<TolvaEngine::Rigidbody2D>()->set_gravityScale(0.0f);
    return go;
}

Ref<Game::Damageable> HealthTest::NewDamageable(float height, void (*setUp)(Game::Damageable&))
{
    Ref<TolvaEngine::GameObject> go = NewBody("Target", height);
    // The object is still inactive here, so the component has not woken and setUp can change its
    // fields first. SetActive then wakes it, and Start is called by hand so that a test can use it
    // without stepping a frame.
    Ref<Game::Damageable> health = go->AddComponent<Game::Damageable>();
    if (setUp != nullptr)
        setUp(*health);
    go->SetActive(true);
    health->Start();
    return health;
}

Ref<Game::EnemyHealth> HealthTest::NewEnemy(void (*setUp)(Game::EnemyHealth&))
{
    Ref<TolvaEngine::GameObject> go = NewBody("Foe");
    Ref<Game::EnemyHealth> health = go->AddComponent<Game::EnemyHealth>();
    if (setUp != nullptr)
        setUp(*health);
    go->SetActive(true);
    health->Start();
    return health;
}

Ref<TolvaEngine::GameObject> HealthTest::NewPrefab(const char* name)
{
    ::GameObject* native = CreateGameObjectWithComponents(name, false, {"Transform", "Rigidbody2D"});
    m_Made.push_back(native->GetInstanceID());
    return Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(native)));
}

int HealthTest::Clones(const char* name) { return int(ClonesMade(name).size()); }

std::vector<Ref<TolvaEngine::GameObject>> HealthTest::ClonesMade(const char* name)
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    // Objects made at run time take ever lower instance IDs.
    std::sort(objects.begin(), objects.end(), [](::Object* a, ::Object* b) { return a->GetInstanceID() > b->GetInstanceID(); });
    // The whole name has to match, so asking for "Burst" does not count a "BigBurst(Clone)".
    const std::string wanted = std::string(name) + "(Clone)";
    std::vector<Ref<TolvaEngine::GameObject>> clones;
    for (::Object* object : objects)
        if (std::string(object->GetName()) == wanted)
            clones.push_back(Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object))));
    return clones;
}

std::vector<Vector3> HealthTest::ClonesMadeAt(const char* name)
{
    std::vector<Vector3> at;
    for (const Ref<TolvaEngine::GameObject>& clone : ClonesMade(name))
        at.push_back(clone->get_transform()->get_position());
    return at;
}

void HealthTest::RunUntil(float seconds)
{
    // The margin lets a clock that sums to a hair under the time count as there; without it
    // rounding could cost one more 0.02 s frame.
    while (CameraTestTime::Now() < seconds - 1e-5f)
        Step();
}

Ref<TolvaEngine::AudioClip> HealthTest::NewClip()
{
    auto* clip = static_cast<::AudioClip*>(::Object::Produce(TypeOf<::AudioClip>(), TypeOf<::AudioClip>(), 0, kMemTest, kCreateObjectDefault));
    m_Made.push_back(clip->GetInstanceID());
    return Ref<TolvaEngine::AudioClip>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(clip)));
}

Ref<TolvaEngine::Collision2D> HealthTest::CollisionWith(const Ref<TolvaEngine::Collider2D>& other, const std::vector<Vector2>& normals)
{
    Ref<TolvaEngine::Collision2D> collision = cilnat::NewObject<TolvaEngine::Collision2D>();
    collision->m_Collider = other->GetInstanceID();
    // No normals give an array of length 0, not a null one.
    auto contacts = cilnat::Array<TolvaEngine::ContactPoint2D>::New(int32_t(normals.size()));
    int32_t i = 0;
    for (const Vector2& normal : normals)
        (*contacts)[i++].m_Normal = normal;
    collision->m_Contacts = contacts;
    return collision;
}
} // namespace GameTests
