/*
 * Small scene behaviours that work independently of each other and act on objects set in the
 * scene, found by component lookup or met by a trigger. The timed ones, the blinker and the stun
 * zone, run as coroutines that switch a component's enabled flag around a wait. The others act at
 * once when called.
 */
#include "game/level/LevelSwitches.h"

#include "cilnat/Coroutine.h"
#include "api/components/Camera.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/YieldInstructions.h"
#include "game/actors/PlayerController.h"
#include "game/camera/FollowCamera2D.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/Waits.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;

namespace
{
constexpr int32_t kBlinkerBlinks = 60;
constexpr float kBlinkerStep = 0.04f;
} // namespace

// A camera set in the scene is kept. The lookup happens only here, so ApplyFollowSpeed counts on
// this having run when none was set.
void CameraSpeedSetter::Start()
{
    if (followCamera == nullptr)
        followCamera = TolvaEngine::Camera::get_main()->GetComponent<FollowCamera2D>();
}

void CameraSpeedSetter::ApplyFollowSpeed() { followCamera->followSpeed = followSpeedValue; }

void Blinker::Start()
{
    if (blinkOnStart)
        StartCoroutine(Blink());
}

Ref<IEnumerator> Blinker::Blink()
{
    // The end test sits between switching on and switching off, so the pass with `blinks` at 60
    // only switches the renderer on. That makes 60 off phases and 120 waits of 0.04 s.
    for (int32_t blinks = 0;; ++blinks)
    {
        GetComponent<TolvaEngine::Renderer>()->set_enabled(true);
        if (blinks >= kBlinkerBlinks)
            co_return;
        co_yield WaitFor(kBlinkerStep);
        GetComponent<TolvaEngine::Renderer>()->set_enabled(false);
        co_yield WaitFor(kBlinkerStep);
    }
}

void Blinker::DestroySelf() { TolvaEngine::Object::Destroy(get_gameObject()); }

void DestroyList::DestroyTargets()
{
    // The local keeps one array for the whole loop, even if `targets` is reassigned meanwhile.
    Ref<Objects> list = targets;
    for (int32_t i = 0; i < list->Length(); ++i)
        TolvaEngine::Object::Destroy((*list)[i]);
}

void PlayerStunZone::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    if (other->get_tag() == Named(Text::kPlayerTag))
        StartCoroutine(StunPlayer(other->get_gameObject(), stunDuration));
}

Ref<IEnumerator> PlayerStunZone::StunPlayer(Ref<TolvaEngine::GameObject> player, float seconds)
{
    Ref<PlayerController> stunned = player->GetComponent<PlayerController>();
    // Only the controller component is switched off; the player's object stays active.
    stunned->set_enabled(false);
    co_yield WaitFor(seconds);
    // The player may have gone while stunned.
    if (stunned != nullptr)
        stunned->set_enabled(true);
}
} // namespace Game
