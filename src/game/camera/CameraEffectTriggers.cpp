/*
 * Most of these components act on a follow camera: one assigned beforehand is kept, and Start
 * looks up the main camera's only when the field is null. The shake relay instead takes its shaker
 * from the main camera and its audio source from its own object. Start must therefore have run
 * before an event, trigger or Update uses them.
 */
#include "game/camera/CameraEffectTriggers.h"

#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/util/GameText.h"

namespace Game
{
namespace
{
constexpr float kSecondsBetweenPulses = 3.0f;
constexpr float kRelayShakeMagnitude = 1.0f;
constexpr float kRelayShakeDuration = 0.12f;
constexpr float kRelaySoundShare = 0.5f;

Ref<FollowCamera2D> MainFollowCamera() { return TolvaEngine::Camera::get_main()->GetComponent<FollowCamera2D>(); }
} // namespace

void CameraRetargetTrigger::Start()
{
    if (followCamera == nullptr)
        followCamera = MainFollowCamera();
}

void CameraRetargetTrigger::Retarget() { followCamera->ReplaceTargets(newTarget, nullptr, transitionSpeed); }

void PlayerTeleporter::Start()
{
    if (followCamera == nullptr)
        followCamera = MainFollowCamera();
}

void PlayerTeleporter::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    if (other->get_tag() != System::String::New(Text::kPlayerTag))
        return;
    Ref<TolvaEngine::Transform> moved = other->get_transform();
    // The move comes before the centring below, so the camera is centred with the player already
    // at the destination.
    moved->set_position(destination->get_position());
    moved->set_rotation(destination->get_rotation());
    if (!snapCamera)
        return;
    followCamera->set_ManualFollow(true);
    followCamera->CentreOnTargets();
    // Manual follow ends up off, whatever it was before the teleport.
    followCamera->set_ManualFollow(false);
}

void CameraShakeRelay::Start()
{
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    mainCamera = TolvaEngine::Camera::get_main();
    shaker = mainCamera->GetComponent<ShakeEffect>();
}

void CameraShakeRelay::ShakeCamera() { shaker->Shake(kRelayShakeMagnitude, kRelayShakeDuration); }

void CameraShakeRelay::PlayRelaySound() { audioSource->PlayOneShot(relaySound, audioSource->get_volume() * kRelaySoundShare); }

void ZoomPulse::Start()
{
    if (followCamera == nullptr)
        followCamera = MainFollowCamera();
}

void ZoomPulse::Update()
{
    if (!(TolvaEngine::Time::get_time() > nextPulseTime))
        return;
    // The two halves of a pulse last 3 seconds at the default pulseDuration of 1.5, which fills
    // the interval; with a longer one, successive pulses overlap and both set the zoom.
    StartCoroutine(ZoomPulseRoutine());
    nextPulseTime = TolvaEngine::Time::get_time() + kSecondsBetweenPulses;
}

Ref<System::Collections::IEnumerator> ZoomPulse::ZoomPulseRoutine()
{
    using TolvaEngine::Mathf;
    float t = 0.0f;
    while (t < pulseDuration)
    {
        t += TolvaEngine::Time::get_deltaTime();
        followCamera->set_Zoom(Mathf::Lerp(1.0f, zoomAmount, t / pulseDuration));
        co_yield cilnat::NewObject<TolvaEngine::WaitForEndOfFrame>();
    }
    t = 0.0f;
    while (t < pulseDuration)
    {
        t += TolvaEngine::Time::get_deltaTime();
        // The fraction now runs backwards: with zoomAmount 2 and pulseDuration 1.5, t = 0.375
        // gives 0.75 and a zoom of 1.75.
        followCamera->set_Zoom(Mathf::Lerp(1.0f, zoomAmount, 1.0f - t / pulseDuration));
        co_yield cilnat::NewObject<TolvaEngine::WaitForEndOfFrame>();
    }
    // A pulseDuration of zero skips both loops, and their divisions, and comes straight here.
    followCamera->set_Zoom(1.0f);
}
} // namespace Game
