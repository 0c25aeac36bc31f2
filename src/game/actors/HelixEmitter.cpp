/*
 * Emits projectiles in mirrored pairs whose depth, speed, drift and grey all come from sines of
 * one running angle. Update counts the timer down, spawns the front one through SpawnChild,
 * advances the angle, then spawns the back one with opposite speed and drift. Either spawn can
 * remove the emitter, and Update then stops at once. OnDisable leaves timer and angle as they are,
 * so a re-enabled emitter carries on from them.
 */
#include "game/actors/HelixEmitter.h"

#include <cmath>

#include "api/math/Color.h"
#include "api/math/Mathf.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/actors/Projectile.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Mathf;
using TolvaEngine::Vector3;

namespace
{
// The pair sits this far in front of and behind the emitter's plane at the crest of the wave.
constexpr float kHelixDepth = 2.0f;
// Nearly a quarter turn ahead of the speed wave, so depth peaks about where speed crosses zero: at
// angle 0 the depth is about 2 and the speed 0.
constexpr float kHelixDepthPhase = 1.5f;
constexpr float kHelixDriftAmplitude = 20.0f;
// The drift factor reaches 1 already at half the wave's height.
constexpr float kHelixDriftSpan = 1.5f;
constexpr float kHelixShadePhase = 1.0f;
constexpr float kHelixLight = 1.0f;
constexpr float kHelixDark = 0.5f;

// A grey of the value, opaque.
void Shade(const Ref<GameObject>& projectile, float value)
{
    projectile->GetComponent<TolvaEngine::SpriteRenderer>()->set_color(TolvaEngine::Color::FromHsv(1.0f, 0.0f, value));
}
} // namespace

void HelixEmitter::OnEnable()
{
    animator->set_enabled(true);
    companion->set_enabled(true);
    PlayNamedState(animator, Text::kHelixStartState);
}

void HelixEmitter::OnDisable()
{
    companion->set_enabled(false);
    animator->set_enabled(false);
}

Ref<GameObject> HelixEmitter::SpawnChild(float z)
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    Ref<GameObject> child = TolvaEngine::Object::Instantiate(projectilePrefab, Vector3(p.x, p.y, z), transform->get_rotation());
    GAME_RETURN_IF_GONE(nullptr);
    child->get_transform()->set_parent(transform);
    return child;
}

void HelixEmitter::Update()
{
    timer = timer - TolvaEngine::Time::get_deltaTime();
    if (timer > 0.0f)
        return;
    Ref<GameObject> front = SpawnChild(kHelixDepth * std::sin(angle + kHelixDepthPhase));
    if (front == nullptr)
        return;
    // Advances once a pair by a single frame's worth: 20 radians a second and a 0.02 s frame give
    // 0.4.
    angle = angle + angularSpeed * TolvaEngine::Time::get_deltaTime();
    const float wave = (std::sin(angle) + 1.0f) * 0.5f;
    // The span makes the swing lopsided: a sine of -1 gives -20, but a sine of 0 gives a factor of
    // 2/3 and a drift of about 6.7.
    const float drift = Mathf::Lerp(-kHelixDriftAmplitude, kHelixDriftAmplitude, (std::sin(angle + phaseOffset) + 1.0f) / kHelixDriftSpan);
    const float shade = (std::sin(angle + kHelixShadePhase) + 1.0f) * 0.5f;
    Ref<Projectile> frontMotion = front->GetComponent<Projectile>();
    frontMotion->speed = Mathf::Lerp(-speedAmplitude, speedAmplitude, wave);
    frontMotion->driftSpeed = drift;
    // The two greys trade places over the wave and add up to 1.5: at shade 0 the front has 1 and
    // the back 0.5, at shade 1 the reverse.
    Shade(front, Mathf::Lerp(kHelixLight, kHelixDark, shade));

    // The back one is placed with the advanced angle.
    Ref<GameObject> back = SpawnChild(-kHelixDepth * std::sin(angle + kHelixDepthPhase));
    if (back == nullptr)
        return;
    Ref<Projectile> backMotion = back->GetComponent<Projectile>();
    backMotion->speed = Mathf::Lerp(speedAmplitude, -speedAmplitude, wave);
    backMotion->driftSpeed = -drift;
    Shade(back, Mathf::Lerp(kHelixDark, kHelixLight, shade));
    timer = interval;
}
} // namespace Game
