#include "game/actors/SwoopingFlyer.h"

#include <cmath>

#include "api/math/Mathf.h"
#include "api/math/Vector2.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
// Take-off when the player is nearer than this and not more than the drop below.
constexpr float kSwooperReach = 40.0f;
constexpr float kSwooperDropAllowance = 5.0f;
// The volume is 0.5 beside the player and falls to 0 at 100 away.
constexpr float kSwooperVolumeSlope = -0.005f;
constexpr float kSwooperVolumeNear = 0.5f;
constexpr float kSwooperTakeOffVolume = 0.5f;
constexpr float kSwooperMarkerAlphaLift = 0.125f;
} // namespace

void SwoopingFlyer::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
}

void SwoopingFlyer::Start()
{
    if (player == nullptr)
        player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
}

void SwoopingFlyer::OnBecameVisible()
{
    onScreen = true;
    audioSource->set_enabled(true);
}

void SwoopingFlyer::OnBecameInvisible()
{
    onScreen = false;
    audioSource->set_enabled(false);
    if (swooping)
        get_gameObject()->SetActive(false);
}

void SwoopingFlyer::Update()
{
    if (stopped || !onScreen)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 target = player->get_transform()->get_position();
    const Vector3 own = transform->get_position();
    playerDistance = TolvaEngine::Vector2::Distance(Planar(target), Planar(own));
    proximityVolume = TolvaEngine::Mathf::Clamp(playerDistance * kSwooperVolumeSlope + kSwooperVolumeNear, 0.0f, maxVolume);
    audioSource->set_volume(proximityVolume);
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    if (rising)
    {
        if (own.y >= target.y + heightAbovePlayer)
        {
            audioSource->set_clip(flightLoopClip);
            audioSource->Play();
            swooping = true;
            PlayNamedState(animator, Text::kSwooperSwoopState);
            rising = false;
        }
        // The frame that ends the climb still climbs.
        transform->Translate(Vector3::get_up() * (riseSpeed * frameTime));
    }
    else if (swooping)
    {
        // A scale x of exactly 1 swoops toward -x, any other toward +x.
        const Vector3 direction = ScaleX(transform) == 1.0f ? Vector3::get_left() : Vector3::get_right();
        transform->Translate(direction * (flightSpeed * frameTime));
        // The bob is a step a frame, whatever the frame time, in a frame that has time in it.
        if (FrameHasTime())
            transform->Translate(Vector3::get_up() * (std::sin(bobPhase) / bobDivisor));
        bobPhase += bobPhaseSpeed * frameTime;
        flightSpeed += flightAcceleration * frameTime;
    }
    else if (playerDistance < kSwooperReach && target.y >= own.y - kSwooperDropAllowance)
        TakeOff();
}

void SwoopingFlyer::TakeOff()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    SpawnHere(this, takeOffEffectPrefab);
    GAME_RETURN_IF_GONE();
    GetComponent<TolvaEngine::BoxCollider2D>()->set_enabled(true);
    audioSource->Stop();
    audioSource->PlayOneShot(takeOffClip, kSwooperTakeOffVolume);
    // Scale x exactly 1 faces -x and -1 faces +x; any other value is never turned.
    const float targetX = player->get_transform()->get_position().x;
    const float ownX = transform->get_position().x;
    const float s = ScaleX(transform);
    if ((targetX > ownX && s == 1.0f) || (targetX < ownX && s == -1.0f))
        FlipScaleX(transform);
    rising = true;
    PlayNamedState(animator, Text::kSwooperTakeOffState);
}

void SwoopingFlyer::TakeOffIfIdle()
{
    if (!rising && !swooping)
        TakeOff();
}

void SwoopingFlyer::Halt()
{
    stopped = true;
    audioSource->Stop();
}

void SwoopingFlyer::SpawnMarker()
{
    marker = SpawnHere(this, markerPrefab);
    if (IsGone(this) || marker == nullptr)
        return;
    marker->GetComponent<TolvaEngine::SpriteRenderer>()->set_color(TolvaEngine::Color(1.0f, 1.0f, 1.0f, proximityVolume + kSwooperMarkerAlphaLift));
}
} // namespace Game
