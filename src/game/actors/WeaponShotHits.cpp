// What a weapon shot does when its trigger touches something: it tells the target by the other
// collider's tag (or, for the explosive, by its name), then lands, damages, is blocked or
// explodes. Every call into a target's scripts may remove the shot or the target, so the shot
// looks again before going on.
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/transforms/Transform.h"
#include "game/actors/ActorLife.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemyHealth.h"
#include "game/actors/Projectile.h"
#include "game/actors/WeaponShot.h"
#include "game/level/ExplosiveObject.h"
#include "game/level/PressurePlatform.h"
#include "game/level/SpawnerNest.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kShotDeflectVolume = 0.5f;
constexpr float kShotEmitterLandingVolume = 0.2f;
// The push that sends a deflect effect away from the blocking target.
constexpr float kShotDeflectPush = 80.0f;
// Scattered debris lands within [-12, 12) of the shot on each axis.
constexpr int32_t kShotDebrisScatter = 12;

// A hazard stops shots by the flag of its life, or, when it is thrown, by the projectile's own.
bool StopsShots(const Ref<GameObject>& hazard)
{
    Ref<ActorLife> life = hazard->GetComponent<ActorLife>();
    Ref<Projectile> projectile = hazard->GetComponent<Projectile>();
    return (life != nullptr && life->blocksShots) || (projectile != nullptr && projectile->blocksShots);
}
} // namespace

void WeaponShot::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    Ref<System::String> tag = other->get_tag();
    Ref<GameObject> target = other->get_gameObject();
    if (tag == Named(Text::kPlatformTag))
    {
        Ref<PressurePlatform> platform = target->GetComponent<PressurePlatform>();
        if (platform != nullptr && platform->pressed)
            TolvaEngine::Physics2D::IgnoreCollision(ownCollider, platform->platformCollider);
    }
    if (tag == Named(Text::kGroundTag) && !dormant)
    {
        Land();
        GAME_RETURN_IF_GONE();
    }

    if (tag == Named(Text::kEnemyTag))
        HitDamageable(other);
    else if (tag == Named(Text::kFoeTag) || tag == Named(Text::kFoe2Tag))
        HitEnemyHealth(target);
    else if (tag == Named(Text::kHazardTag))
    {
        if (!StopsShots(target))
            return;
        if (isRocket)
            Explode();
        else
            Block();
    }
    else if (tag == Named(Text::kDestructibleTag))
    {
        isLive = false;
        target->GetComponent<EnemyHealth>()->TakeDamage(damage);
        GAME_RETURN_IF_GONE();
        EndInHit(true);
    }
    else if (other->get_name() == Named(Text::kExplosiveObjectName))
    {
        isLive = false;
        DisableOwnCollider();
        hasHit = true;
        PlayNamedState(animator, Text::kShotHitState);
        Ref<ExplosiveObject> explosive = target->GetComponent<ExplosiveObject>();
        if (explosive->armed)
            explosive->SetOff();
    }
    else if (Ref<SpawnerNest> nest = target->GetComponent<SpawnerNest>(); nest != nullptr && isLive)
    {
        // A nest takes the shot's damage and ends it as a hit.
        isLive = false;
        nest->TakeDamage(damage);
        GAME_RETURN_IF_GONE();
        EndInHit(true);
    }
}

void WeaponShot::Land()
{
    isLive = false;
    if (isRocket)
        Explode();
    else if (isLobbed)
    {
        body->set_simulated(false);
        PlayNamedState(animator, Text::kLobbedLandingState);
    }
    else if (isEmitter)
    {
        body->set_simulated(false);
        audioSource->PlayOneShot(shotSound, kShotEmitterLandingVolume);
        PlayNamedState(animator, Text::kEmitterLandingState);
    }
    else
    {
        SpawnAtPose(impactEffect);
        GAME_RETURN_IF_GONE();
        DestroyShot();
    }
}

void WeaponShot::HitDamageable(const Ref<TolvaEngine::Collider2D>& other)
{
    body->set_simulated(false);
    Ref<Damageable> target = other->GetComponent<Damageable>();
    if (!target->invulnerable && isLive)
    {
        isLive = false;
        target->TakeDamage(get_gameObject(), hitEffect, float(damage));
        GAME_RETURN_IF_GONE();
        // The hit may have removed the target; its bar then has nothing to show.
        if (target != nullptr)
            target->UpdateHealthBar();
        GAME_RETURN_IF_GONE();
        // This row alone looks for the animator first.
        EndInHit(animator != nullptr);
        return;
    }
    if (isRocket)
    {
        Explode();
        return;
    }
    Block();
    // The effect leaves the target where the hit left it; a target its scripts removed is
    // pushed from where it stood.
    Vector3 from = other->get_transform()->get_position();
    target->TakeDamage(get_gameObject(), hitEffect, 0.0f);
    GAME_RETURN_IF_GONE();
    if (other != nullptr)
        from = other->get_transform()->get_position();
    // A shot made without a deflect effect is only stopped.
    if (deflectEffect == nullptr)
        return;
    const Vector3 at = get_transform()->get_position();
    Ref<GameObject> effect = TolvaEngine::Object::Instantiate(deflectEffect->get_gameObject(), at, TolvaEngine::Quaternion::get_identity());
    GAME_RETURN_IF_GONE();
    const Vector2 away = Vector2(at.x - from.x, at.y - from.y).get_normalized();
    effect->GetComponent<TolvaEngine::Rigidbody2D>()->AddForce(away * kShotDeflectPush, TolvaEngine::ForceMode2D::Impulse);
}

void WeaponShot::HitEnemyHealth(const Ref<GameObject>& target)
{
    hasHit = true;
    isLive = false;
    target->GetComponent<EnemyHealth>()->TakeDamage(damage);
    GAME_RETURN_IF_GONE();
    body->set_gravityScale(0.0f);
    body->set_simulated(false);
    EndInHit(true);
}

void WeaponShot::EndInHit(bool playHitState)
{
    DisableOwnCollider();
    if (isRocket)
        SpawnAtPose(explosion);
    GAME_RETURN_IF_GONE();
    hasHit = true;
    if (playHitState)
        PlayNamedState(animator, Text::kShotHitState);
}

void WeaponShot::Block()
{
    isLive = false;
    audioSource->PlayOneShot(deflectSound, kShotDeflectVolume);
    hasHit = true;
    PlayNamedState(animator, Text::kShotDeflectedState);
}

void WeaponShot::DisableOwnCollider() { GetComponent<TolvaEngine::Collider2D>()->set_enabled(false); }

void WeaponShot::Explode()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Ref<Prefabs> sets[] = {explosionDebris, scatteredDebris};
    for (int32_t set = 0; set < 2; ++set)
    {
        const Ref<Prefabs>& prefabs = sets[set];
        for (int32_t i = 0; prefabs != nullptr && i < prefabs->Length(); ++i)
        {
            Vector3 at = transform->get_position();
            if (set == 1)
            {
                const int32_t a = TolvaEngine::Random::Range(-kShotDebrisScatter, kShotDebrisScatter);
                const int32_t b = TolvaEngine::Random::Range(-kShotDebrisScatter, kShotDebrisScatter);
                at = Vector3(at.x + float(a), at.y + float(b), 0.0f);
            }
            TolvaEngine::Object::Instantiate((*prefabs)[i], at, transform->get_rotation());
            GAME_RETURN_IF_GONE();
        }
    }
    SpawnAtPose(explosion);
    GAME_RETURN_IF_GONE();
    DestroyShot();
}
} // namespace Game
