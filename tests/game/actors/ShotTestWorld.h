#pragma once
// The projectiles' and weapon shots' in-process world: the health world with the tags their
// targets carry, collision reports made as the physics would make them, and a shot or
// projectile on a body of its own.
#include "HealthTestWorld.h"

#include <functional>

#include "api/animation/Animator.h"
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Collision2D.h"
#include "game/actors/Projectile.h"
#include "game/actors/WeaponShot.h"

namespace GameTests
{
// What a script that other scripts call out to may meet: as its own object wakes or goes off
// it removes the victim a test names, once.
class RemoverTestScript : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RemoverTestScript, TolvaEngine::MonoBehaviour)
public:
    RemoverTestScript() {}
    static Ref<TolvaEngine::GameObject>& Victim();
    CIL_METHOD(public, void, Awake, ()) { RemoveVictim(); }
    CIL_METHOD(public, void, OnDisable, ()) { RemoveVictim(); }

private:
    static void RemoveVictim();
};

class ShotTest : public HealthTest
{
protected:
    void SetUp() override;
    // The material copies renderers made for the scripts go with the test.
    void TearDown() override;

public:
    // A woken projectile on a new body at the position, set up before Awake; not started.
    Ref<Game::Projectile> NewProjectile(const char* name, Vector3 position, const std::function<void(Game::Projectile&)>& setUp = {});
    // A woken shot on a new body at the origin facing right, set up before Awake; not started.
    Ref<Game::WeaponShot> NewShot(const std::function<void(Game::WeaponShot&)>& setUp = {});
    // A box of 16 x 16 with the tag.
    Ref<TolvaEngine::BoxCollider2D> NewTagged(const char* name, const char* tag, Vector3 position);
    // The collision the receiver is told of when the other collider meets it.
    static Ref<TolvaEngine::Collision2D> CollisionWith(const Ref<TolvaEngine::Collider2D>& other);
    // The states played on the animator, as hashes, in order.
    static std::vector<int32_t> StatesOf(const Ref<TolvaEngine::Animator>& animator);
    // An animator for a script to play its states on: the recorder takes what it plays.
    static Ref<TolvaEngine::Animator> NewAnimator();
    static int32_t Hash(const char* state);
    // Whether the object's body takes part in the physics.
    static bool Simulated(const Ref<TolvaEngine::Component>& component);
    // Whether the physics leaves the two colliders' contacts out.
    static bool Ignored(const Ref<TolvaEngine::Collider2D>& a, const Ref<TolvaEngine::Collider2D>& b);
    // An active object with a body that does not fall, far above the scene: what is cloned of
    // it keeps its velocity.
    Ref<TolvaEngine::GameObject> NewFlyer(const char* name);
    static bool ColliderEnabled(const Ref<TolvaEngine::Component>& component);
    // Whether the object is destroyed, or due to be at the end of the frame.
    static bool Gone(int32_t instanceID);

private:
    std::vector<int32_t> m_MaterialsBefore;
};
} // namespace GameTests
