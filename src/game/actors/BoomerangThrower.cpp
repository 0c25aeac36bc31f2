#include "game/actors/BoomerangThrower.h"

#include <cmath>

#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kBoomerangSoundVolume = 0.5f;
constexpr float kBoomerangThrowPause = 1.0f;
// The boomerang leaves from this far beside the thrower (ahead of its facing) and this high.
constexpr float kBoomerangHandAside = 20.0f;
constexpr float kBoomerangHandRise = 9.0f;
// Back within this local distance of the thrower it is caught.
constexpr float kBoomerangCatchRange = 10.0f;
} // namespace

void Boomerang::Awake() { body = GetComponent<TolvaEngine::Rigidbody2D>(); }

void Boomerang::FixedUpdate()
{
    if (thrower == nullptr)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float lx = transform->get_localPosition().x;
    const float b = ScaleX(transform);
    if (std::fabs(lx) < kBoomerangCatchRange && returning)
    {
        thrower->GetComponent<BoomerangThrower>()->Catch();
        GAME_RETURN_IF_GONE();
        body->set_velocity(Vector2(0.0f, 0.0f));
        get_gameObject()->SetActive(false);
        GAME_RETURN_IF_GONE();
    }
    // The force still acts in the step of a catch; the hidden object gets no further steps.
    if (std::fabs(lx) < turnRange)
    {
        body->AddForce(Vector2(-pullForce * b, 0.0f));
        returning = true;
    }
    else
        body->AddForce(Vector2(pullForce * b, 0.0f));
}

void BoomerangThrower::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void BoomerangThrower::Update()
{
    if (throwing || dead)
        return;
    throwTimer = throwTimer - TolvaEngine::Time::get_deltaTime();
    if (throwTimer < 0.0f)
    {
        // The state's event throws.
        PlayNamedState(animator, Text::kThrowState);
        throwing = true;
    }
}

void BoomerangThrower::ThrowBoomerang()
{
    // A defeat during the throw state burst the boomerang: its event throws nothing.
    if (dead)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float s = ScaleX(transform);
    const Vector3 p = transform->get_position();
    boomerang->get_transform()->set_position(Vector3(p.x - kBoomerangHandAside * s, p.y + kBoomerangHandRise, 0.0f));
    boomerang->SetActive(true);
    if (IsGone(this) || boomerang == nullptr)
        return;
    boomerangScript->returning = true;
    if (s == -1.0f)
        boomerang->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
    boomerang->GetComponent<TolvaEngine::Rigidbody2D>()->AddForce(Vector2(-throwForce * s, 0.0f), TolvaEngine::ForceMode2D::Impulse);
    throwTimer = kBoomerangThrowPause;
}

void BoomerangThrower::Catch()
{
    PlayNamedState(animator, Text::kCatchState);
    throwing = false;
    boomerangScript->returning = false;
}

void BoomerangThrower::BurstBoomerang()
{
    TolvaEngine::Object::Instantiate(debrisPrefab, boomerang->get_transform()->get_position(), get_transform()->get_rotation());
    GAME_RETURN_IF_GONE();
    dead = true;
    TolvaEngine::Object::Destroy(boomerang);
}

void BoomerangThrower::PlaySound(Ref<TolvaEngine::AudioClip> clip)
{
    if (soundsEnabled)
        audioSource->PlayOneShot(clip, kBoomerangSoundVolume);
}
} // namespace Game
