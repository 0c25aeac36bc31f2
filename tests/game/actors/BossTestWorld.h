#pragma once
// The bosses' in-process world: the health world with the tags and the wall layer the bosses
// and their minions test, a main camera that shakes, the player, the level HUD with its music
// source and player controller, and collisions made by hand.
#include "HealthTestWorld.h"

#include <string>
#include <vector>

#include "api/physics2d/Collision2D.h"
#include "api/rendering/Renderer.h"
#include "game/camera/ShakeEffect.h"
#include "game/flow/LevelManager.h"

namespace GameTests
{
class BossTest : public HealthTest
{
protected:
    static constexpr int32_t kWallLayer = 13;

    void SetUp() override;

    // The main camera, with its shake.
    Ref<Game::ShakeEffect> MainShake() const { return m_Shake; }
    // A player tagged as such at the position (transform only).
    Ref<TolvaEngine::GameObject> NewPlayer(Vector3 position);
    // The HUD object with its LevelManager, a music source and a player controller.
    Ref<Game::LevelManager> NewHud();
    // An active object at the position, tagged and on the layer, with a box collider.
    Ref<TolvaEngine::BoxCollider2D> NewTaggedBox(const char* name, const char* tag, int32_t layer, Vector3 position, Vector2 size);
    // The states played on the animator, by hash, in order.
    static std::vector<int32_t> StatesOf(const Ref<TolvaEngine::Animator>& animator);
    static int32_t Hash(const char* state);
    // The first live object of the name, active or not.
    static Ref<TolvaEngine::GameObject> Named(const std::string& name);
    // Every live object of the name, active or not.
    static std::vector<Ref<TolvaEngine::GameObject>> AllNamed(const std::string& name);
    // What the script API does not read back: whether a renderer is on, whether a body takes
    // part in physics.
    static bool Shown(const Ref<TolvaEngine::Renderer>& renderer);
    static bool Simulated(const Ref<TolvaEngine::Rigidbody2D>& body);

private:
    Ref<Game::ShakeEffect> m_Shake;
};
} // namespace GameTests
