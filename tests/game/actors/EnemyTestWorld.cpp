/*
 * Builds the small world of players and walls that the enemy tests share, and reads back what an
 * enemy did in it. SetUp registers tags and layers, which the boxes made by NewPlayer and
 * NewGround then carry. StatesOf and VolumesOf pick the entries of one animator or one clip out of
 * the shared PlayedStates and OneShots lists, in the order they were played. They do not empty
 * these lists, so a test that counts a whole list clears it first.
 */
#include "EnemyTestWorld.h"

#include <algorithm>

#include "api/transforms/Transform.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "objects/managers/TagManager.h"

namespace GameTests
{
void EnemyTest::SetUp()
{
    HealthTest::SetUp();
    // A tag needs an ID of its own, so one added for further tests has to take an offset other
    // than 4 and 5.
    GetTagManager()->RegisterTag(kFirstProjectTagID + 4, "Ground");
    GetTagManager()->RegisterTag(kFirstProjectTagID + 5, "Platform");
    GetTagManager()->RegisterLayer(kGroundLayer, "Ground");
    GetTagManager()->RegisterLayer(kPlayerLayer, "Player");
}

Ref<TolvaEngine::BoxCollider2D> EnemyTest::NewPlayer(Vector3 position, Vector2 size)
{
    Ref<TolvaEngine::BoxCollider2D> box = NewBox("Player", kPlayerLayer, position, size);
    box->get_gameObject()->set_tag(Str("Player"));
    return box;
}

// The tag also names the object, while the layer is the ground layer whatever the tag is. A wall
// tagged "Enemy" therefore differs from real ground by its tag alone.
Ref<TolvaEngine::BoxCollider2D> EnemyTest::NewGround(Vector3 position, Vector2 size, const char* tag)
{
    Ref<TolvaEngine::BoxCollider2D> box = NewBox(tag, kGroundLayer, position, size);
    box->get_gameObject()->set_tag(Str(tag));
    return box;
}

Ref<TolvaEngine::Collision2D> EnemyTest::TouchBy(const Ref<TolvaEngine::Collider2D>& other)
{
    // The argument keeps the incoming side's collider first.
    Ref<TolvaEngine::Collision2D> collision = cilnat::NewObject<TolvaEngine::Collision2D>();
    // The collision refers to the collider by its instance ID and not by a pointer, so the
    // collider has to be alive when a handler asks for it.
    collision->m_Collider = other->GetInstanceID();
    collision->m_Enabled = 1;
    return collision;
}

std::vector<std::string> EnemyTest::StatesOf(const Ref<TolvaEngine::Component>& on, const std::vector<const char*>& names)
{
    const void* animator = on->GetComponent<TolvaEngine::Animator>().Object();
    std::vector<std::string> played;
    for (const PlayedState& state : PlayedStates())
    {
        if (state.animator != animator)
            continue;
        // An unknown state stays in the list as "?", so a comparison fails on it instead of
        // passing over it.
        std::string name = "?";
        for (const char* candidate : names)
            if (TolvaEngine::Animator::StringToHash(Str(candidate)) == state.stateHash)
                name = candidate;
        played.push_back(name);
    }
    return played;
}

std::vector<float> EnemyTest::VolumesOf(const Ref<TolvaEngine::AudioClip>& clip)
{
    std::vector<float> volumes;
    for (const OneShot& played : OneShots())
        if (played.clip == clip.Object())
            volumes.push_back(played.volumeScale);
    return volumes;
}

std::vector<Ref<TolvaEngine::GameObject>> EnemyTest::CloneObjects(const char* name)
{
    std::vector<::Object*> objects;
    ::Object::FindObjectsOfType(TypeOf<::GameObject>(), objects, true);
    const std::string wanted = std::string(name) + "(Clone)";
    std::vector<Ref<TolvaEngine::GameObject>> clones;
    for (::Object* object : objects)
        if (std::string(object->GetName()) == wanted)
            clones.push_back(Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object))));
    // Sorted by x and then by y, so tests can compare places in a fixed order: (-1, 5), (-1, 7),
    // (3, 0). Clones at the same x and y have no fixed order among themselves.
    std::sort(clones.begin(), clones.end(), [](const Ref<TolvaEngine::GameObject>& a, const Ref<TolvaEngine::GameObject>& b) {
        const Vector3 p = a->get_transform()->get_position(), q = b->get_transform()->get_position();
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    });
    return clones;
}

std::vector<Vector3> EnemyTest::ClonePositions(const char* name)
{
    std::vector<Vector3> positions;
    for (const Ref<TolvaEngine::GameObject>& clone : CloneObjects(name))
        positions.push_back(clone->get_transform()->get_position());
    return positions;
}

// Replaces x alone and keeps y and z, since the tests read an enemy's facing from the x scale.
void EnemyTest::SetScaleX(const Ref<TolvaEngine::Component>& c, float x)
{
    Ref<TolvaEngine::Transform> transform = c->get_transform();
    const Vector3 s = transform->get_localScale();
    transform->set_localScale(Vector3(x, s.y, s.z));
}
} // namespace GameTests
