/*
 * The object's own tag, read again at each step, decides which branch runs. Start prepares only
 * hazards, while a ground contact runs the scenery branch, the hazard branch or neither. The drop
 * is separate: repeated CountdownDrop calls count down, then shift the object and hand it to the
 * physics. Leaving the screen schedules its removal, whichever variant it is.
 */
#include "game/level/FallingHazard.h"

#include "cilnat/Coroutine.h"
#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"
#include "game/util/Waits.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
constexpr float kHazardSoundVolume = 0.5f;
constexpr float kHazardLandingValue = -2.0f;
// The landed hazard pops up at this speed.
constexpr float kHazardPopSpeed = 40.0f;
constexpr float kHazardRemoveDelay = 0.5f;
constexpr float kHazardDropDistance = 10.0f;
constexpr int32_t kHazardBlinks = 100;
constexpr float kHazardBlinkStep = 0.1f;
} // namespace

bool FallingHazard::Tagged(const char* tag) { return get_gameObject()->get_tag() == Named(tag); }

void FallingHazard::Start()
{
    if (!Tagged(Text::kHazardTag))
        return;
    // The integer Range excludes its upper bound, so this draws 0 or 1 and mirrors about half of
    // the hazards.
    if (TolvaEngine::Random::Range(0, 2) == 1)
        get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
    // Neighbouring hazards start at different phases, some on the other state.
    const int32_t state = TolvaEngine::Random::Range(0, 2) == 1
                              ? TolvaEngine::Animator::StringToHash(Named(Text::kHazardAlternateState))
                              : animator->GetCurrentAnimatorStateInfo(0).get_fullPathId();
    animator->Play(state, -1, TolvaEngine::Random::Range(0.0f, 1.0f));
    // Cached for hazards only; the hazard branch of the landing relies on it to turn the collider
    // off.
    hazardCollider = GetComponent<TolvaEngine::BoxCollider2D>();
}

void FallingHazard::SpawnLandEffect()
{
    SpawnHere(this, landEffectPrefab);
}

void FallingHazard::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (collision->get_gameObject()->get_tag() != Named(Text::kGroundTag))
        return;
    if (Tagged(Text::kGroundTag) && firstLanding)
    {
        PlayOwnOneShot(this, landClip, kHazardSoundVolume);
        if (effectGate != nullptr)
        {
            SpawnLandEffect();
            // The effect's scripts may remove this object as they wake.
            GAME_RETURN_IF_GONE();
        }
        firstLanding = false;
    }
    if (!Tagged(Text::kHazardTag))
        return;
    StartCoroutine(Named(Text::kHazardBlinkMethod));
    animator->SetFloat(Named(Text::kHazardLandingParameter), kHazardLandingValue);
    audioSource->PlayOneShot(landClip, kHazardSoundVolume);
    body->set_velocity(TolvaEngine::Vector2(0.0f, kHazardPopSpeed));
    SpawnLandEffect();
    // Spawning can remove this object, so the layer and collider are touched only once it is known
    // to be still there.
    GAME_RETURN_IF_GONE();
    get_gameObject()->set_layer(TolvaEngine::LayerMask::NameToLayer(Named(Text::kAttractedPickupLayer)));
    hazardCollider->set_enabled(false);
}

void FallingHazard::OnBecameInvisible()
{
    onScreen = false;
    // Coming back on screen within the delay does not cancel this; OnBecameVisible only sets the
    // flag.
    TolvaEngine::Object::Destroy(get_gameObject(), kHazardRemoveDelay);
}

void FallingHazard::CountdownDrop()
{
    // Only the call that takes the count from 1 to 0 drops it; the count wraps as the
    // script runtime's does.
    const int32_t before = fallCountdown;
    // From 3, two calls leave 2 and 1 and return; the third sees 1, stores 0 and drops. From 0,
    // the first call stores -1 and nothing drops.
    fallCountdown = int32_t(uint32_t(before) - 1u);
    if (before != 1)
        return;
    // The object jumps down by 10 units first, then gets its collider and leaves kinematic mode,
    // so it falls from the lower position.
    get_transform()->Translate(Vector3::get_down() * kHazardDropDistance);
    GetComponent<TolvaEngine::BoxCollider2D>()->set_enabled(true);
    GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(false);
}

// Each blink is 0.1 s hidden and 0.1 s shown, so 100 of them last about 20 s and end with the
// renderer on.
Ref<System::Collections::IEnumerator> FallingHazard::BlinkRoutine()
{
    for (int32_t blink = 0; blink < kHazardBlinks; ++blink)
    {
        blinkRenderer->set_enabled(false);
        co_yield WaitFor(kHazardBlinkStep);
        blinkRenderer->set_enabled(true);
        co_yield WaitFor(kHazardBlinkStep);
    }
}
} // namespace Game
