/*
 * Drives a turret that alternates between resting and firing, and a ball that reacts to what it
 * hits. The turret's Update counts the rest down and plays the wake state, but only Wake sets
 * active, after which Update fires until it finds isDead set on the Damageable. The ball caches
 * its Damageable in Start and uses that object's audio source and animator for each bounce.
 */
#include "game/actors/DormantTurret.h"

#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/time/Time.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;

namespace
{
constexpr float kBallLaunchForce = 2000.0f;
constexpr float kBallBounceVolume = 0.5f;
} // namespace

// ---- DormantTurret --------------------------------------------------------------------------------
void DormantTurret::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void DormantTurret::OnBecameVisible() { visible = true; }

void DormantTurret::OnBecameInvisible() { visible = false; }

void DormantTurret::Update()
{
    // Rest and shot timers stand still out of view, so a hidden turret gets no closer to waking.
    if (!visible)
        return;
    const float dt = TolvaEngine::Time::get_deltaTime();
    if (!active)
    {
        // Played every frame until the wake state's event arrives.
        if (restTimer <= 0.0f)
            PlayWakeState();
        if (restTimer > 0.0f)
            restTimer -= dt;
        return;
    }
    // A death rests the turret, though this frame may still fire.
    if (GetComponent<Damageable>()->isDead)
    {
        restTimer = restInterval;
        active = false;
    }
    // With the default settings shots fall at about 0, 0.5 and 1 second, and the next volley
    // starts at about 4. As the count returns to 0 after a full volley, the second test holds only
    // when shotsPerVolley is 0 or less, which means no fire.
    shotTimer -= dt;
    if (shotTimer > 0.0f || shotCount >= shotsPerVolley)
        return;
    PlayOwnOneShot(this, shotSound, 1.0f);
    TolvaEngine::Object::Instantiate(projectilePrefab, muzzle->get_position(), get_transform()->get_rotation());
    GAME_RETURN_IF_GONE();
    shotCount += 1;
    shotTimer = shotInterval;
    if (shotCount >= shotsPerVolley)
    {
        shotCount = 0;
        shotTimer = volleyPause;
    }
}

void DormantTurret::Wake()
{
    get_gameObject()->set_tag(Named(Text::kEnemyTag));
    active = true;
    // Must be cleared, or the next visible Update would see the death again and send the turret
    // back to rest.
    GetComponent<Damageable>()->isDead = false;
    GetComponent<TolvaEngine::Rigidbody2D>()->set_simulated(true);
    wakeCollider->set_enabled(true);
}

void DormantTurret::ResetRest() { restTimer = restInterval; }

void DormantTurret::TryWake()
{
    if (active || restTimer > 0.0f)
        return;
    PlayWakeState();
    // Holds off both further calls and the replay in Update for one interval; if Wake has not come
    // by then, the wake state plays again.
    restTimer = restInterval;
}

void DormantTurret::PlayWakeState() { PlayNamedState(animator, Text::kTurretWakeState); }

// ---- BouncingBall ---------------------------------------------------------------------------------
void BouncingBall::Start()
{
    damageable = GetComponent<Damageable>();
    // The push is 2000 on each axis, about 2828 along the diagonal.
    GetComponent<TolvaEngine::Rigidbody2D>()->AddForce(Vector2(1.0f, 1.0f) * kBallLaunchForce);
}

void BouncingBall::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    Ref<System::String> tag = collision->get_gameObject()->get_tag();
    if (tag != Named(Text::kGroundTag) && tag != Named(Text::kPlayerTag))
        return;
    damageable->audioSource->PlayOneShot(bounceSound, kBallBounceVolume);
    // A touch without contact points sounds but tells no side to bounce off.
    Ref<cilnat::Array<TolvaEngine::ContactPoint2D>> contacts = collision->get_contacts();
    if (contacts == nullptr || contacts->Length() == 0)
        return;
    const Vector2 normal = (*contacts)[0].get_normal();
    // Only the first contact counts, and any upward or downward part makes it vertical: (1, 0) is
    // a side bounce, (0.7, 0.7) a vertical one.
    const char* state = normal.y != 0.0f ? Text::kBallVerticalBounceState : Text::kBallSideBounceState;
    PlayNamedState(damageable->animator, state);
}
} // namespace Game
