#include "game/actors/VolleyShooter.h"

#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
// The volley leaves from this far beside the shooter and this high.
constexpr float kVolleyAside = 12.0f;
constexpr float kVolleyRise = 7.0f;
constexpr float kVolleyVolume = 0.5f;
} // namespace

void VolleyShooter::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
}

void VolleyShooter::Update()
{
    if (dead || !active)
        return;
    if (attackTimer <= 0.0f)
    {
        animator->Play(TolvaEngine::Animator::StringToHash(attackState));
        attackTimer = attackInterval;
    }
    else
        attackTimer = attackTimer - TolvaEngine::Time::get_deltaTime();
}

void VolleyShooter::Fire()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // A scale x of exactly 1 faces negative x; any other faces positive x and mirrors the shots.
    const bool left = ScaleX(transform) == 1.0f;
    const Vector3 muzzle(left ? p.x - kVolleyAside : p.x + kVolleyAside, p.y + kVolleyRise, 0.0f);
    const TolvaEngine::Quaternion rotation = transform->get_rotation();
    const Ref<GameObject> volley[] = {projectileA, projectileB, projectileC};
    for (int i = 0; i < 3; ++i)
    {
        // The first is fired even when missing: the spawn fails as a missing reference does.
        if (i > 0 && volley[i] == nullptr)
            continue;
        Ref<GameObject> shot = TolvaEngine::Object::Instantiate(volley[i], muzzle, rotation);
        GAME_RETURN_IF_GONE();
        if (!left)
            shot->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
    }
    audioSource->PlayOneShot(volleySound, kVolleyVolume);
}
} // namespace Game
