#pragma once
// The ordinary enemies' in-process world: the health components' world with the ground and
// platform tags, the ground and player layers, a player box on the player layer, enemies built
// on bodies with their settings made before they wake, and what their animators and sources
// were told to play.
#include "HealthTestWorld.h"

#include <functional>
#include <string>
#include <vector>

#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/physics2d/Collision2D.h"

namespace GameTests
{
class EnemyTest : public HealthTest
{
protected:
    static constexpr int32_t kGroundLayer = 8;
    static constexpr int32_t kPlayerLayer = 10;

    void SetUp() override;

    // A 16 x 16 box on the player layer, tagged as the player.
    Ref<TolvaEngine::BoxCollider2D> NewPlayer(Vector3 position, Vector2 size = Vector2(16.0f, 16.0f));
    // A box tagged as ground (or another tag) on the ground layer.
    Ref<TolvaEngine::BoxCollider2D> NewGround(Vector3 position, Vector2 size, const char* tag = "Ground");

    // An enemy script on a new body at the position (sprite, source, animator, a body that does
    // not fall, a 16 x 16 box), with the settings made before the body wakes.
    template<class T>
    Ref<T> NewEnemy(const char* name, Vector3 position, const std::function<void(T&)>& setUp = {})
    {
        Ref<TolvaEngine::GameObject> go = NewBody(name);
        go->get_transform()->set_position(position);
        Ref<T> script = go->AddComponent<T>();
        if (setUp)
            setUp(*script);
        go->SetActive(true);
        return script;
    }

    static Ref<TolvaEngine::AudioClip> NewClip() { return cilnat::NewObject<TolvaEngine::AudioClip>(); }
    // The collision message's argument for a touch by the collider.
    static Ref<TolvaEngine::Collision2D> TouchBy(const Ref<TolvaEngine::Collider2D>& other);

    // The states the object's animator was told to play, by name among the candidates ("?" for
    // any other), in order.
    static std::vector<std::string> StatesOf(const Ref<TolvaEngine::Component>& on, const std::vector<const char*>& names);
    // How often the clip was played, and at which volumes.
    static std::vector<float> VolumesOf(const Ref<TolvaEngine::AudioClip>& clip);

    // The live objects named "<name>(Clone)", active or not, and where they stand, in
    // ascending x (then y).
    static std::vector<Ref<TolvaEngine::GameObject>> CloneObjects(const char* name);
    static std::vector<Vector3> ClonePositions(const char* name);

    static Vector3 Position(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_position(); }
    static float ScaleXOf(const Ref<TolvaEngine::Component>& c) { return c->get_transform()->get_localScale().x; }
    static void SetScaleX(const Ref<TolvaEngine::Component>& c, float x);
};
} // namespace GameTests
