#pragma once
// The health components' in-process world: the camera world's clocks and frame steps, the
// messages scripts send (recorded, not delivered), the tags and layers the components set and
// test, and counts of live clones.
#include "camera/CameraTestWorld.h"

#include <string>
#include <vector>

#include "api/audio/AudioClip.h"
#include "api/physics2d/Collision2D.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemyHealth.h"

namespace GameTests
{
class HealthTest : public CameraTest
{
protected:
    void SetUp() override;
    // Clones the scripts made go with the test.
    void TearDown() override;

    // An inactive object with a sprite, an audio source, an animator, a body that does not
    // fall and a box collider of the height (16 wide).
    Ref<TolvaEngine::GameObject> NewBody(const char* name, float height = 16.0f);
    // A woken Damageable on a new body, set up before Start.
    Ref<Game::Damageable> NewDamageable(float height = 16.0f, void (*setUp)(Game::Damageable&) = nullptr);
    // A woken EnemyHealth on a new body, set up before Awake.
    Ref<Game::EnemyHealth> NewEnemy(void (*setUp)(Game::EnemyHealth&) = nullptr);
    // An inactive object to clone.
    Ref<TolvaEngine::GameObject> NewPrefab(const char* name);
    // An empty sound: enough for the one-shot recorder.
    Ref<TolvaEngine::AudioClip> NewClip();
    // Live objects named "<name>(Clone)"; those objects, and where they stand, in the order
    // they were made.
    static int Clones(const char* name);
    static std::vector<Ref<TolvaEngine::GameObject>> ClonesMade(const char* name);
    static std::vector<Vector3> ClonesMadeAt(const char* name);
    // Steps until the clock reaches the time.
    void RunUntil(float seconds);

    // The messages sent without a receiver required, in order.
    static std::vector<std::string> Messages();
    static void ClearMessages();
    // The seed the engine's draws start from.
    static void Seed(uint32_t seed);
    // What a collision with the box tells its receiver; the contacts' normals when given, none
    // when the list is empty.
    static Ref<TolvaEngine::Collision2D> CollisionWith(const Ref<TolvaEngine::Collider2D>& other,
                                                       const std::vector<Vector2>& normals);
};
} // namespace GameTests
