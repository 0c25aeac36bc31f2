#pragma once
// Small components that drive the game camera from the scene: a retarget to another transform,
// a teleporter that moves the player and snaps the camera after it, an animation-event relay
// for a shake and a sound, and a zoom pulse that breathes the zoom every three seconds.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Physics2D.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/camera/FollowCamera2D.h"
#include "game/camera/ShakeEffect.h"

namespace Game
{
class CameraRetargetTrigger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraRetargetTrigger, TolvaEngine::MonoBehaviour)
public:
    CameraRetargetTrigger() {}
    CIL_FIELD(public, Ref<FollowCamera2D>, followCamera);
    CIL_FIELD(public, Ref<TolvaEngine::Transform>, newTarget);
    CIL_FIELD(public, float, transitionSpeed) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    // Reached by name from the scene data.
    CIL_METHOD(public, void, Retarget, ());
};

class PlayerTeleporter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlayerTeleporter, TolvaEngine::MonoBehaviour)
public:
    PlayerTeleporter() {}
    CIL_FIELD(public, Ref<FollowCamera2D>, followCamera);
    CIL_FIELD(public, Ref<TolvaEngine::Transform>, destination);
    CIL_FIELD(public, bool, snapCamera) = true;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnTriggerEnter2D, (Ref<TolvaEngine::Collider2D> other));
};

class CameraShakeRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraShakeRelay, TolvaEngine::MonoBehaviour)
public:
    CameraShakeRelay() {}
    CIL_FIELD(public, Ref<TolvaEngine::AudioClip>, relaySound);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ()) {}
    // Reached by animation events.
    CIL_METHOD(public, void, ShakeCamera, ());
    CIL_METHOD(public, void, PlayRelaySound, ());

private:
    CIL_FIELD(private, Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(private, Ref<TolvaEngine::Camera>, mainCamera);
    CIL_FIELD(private, Ref<ShakeEffect>, shaker);
};

class ZoomPulse : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ZoomPulse, TolvaEngine::MonoBehaviour)
public:
    ZoomPulse() {}
    CIL_FIELD(public, Ref<FollowCamera2D>, followCamera);
    // The zoom at the peak of a pulse.
    CIL_FIELD(public, float, zoomAmount) = 0.0f;
    // Seconds of each half of a pulse.
    CIL_FIELD(public, float, pulseDuration) = 1.5f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

private:
    CIL_METHOD(private, Ref<System::Collections::IEnumerator>, ZoomPulseRoutine, ());
    CIL_FIELD(private, float, nextPulseTime) = 0.0f;
};
} // namespace Game
