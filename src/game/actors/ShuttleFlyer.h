#pragma once
// A flying minion of the stomp boss: it rises or sinks quickly to the height of the second of
// two turning points, then shuttles slowly between them, always toward the one farther away in
// x, attacking on its own cycle. Its death stops it, lowers the boss's minion count and removes
// it a second later.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class ShuttleFlyer : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ShuttleFlyer, TolvaEngine::MonoBehaviour)
public:
    ShuttleFlyer() {}

    // Destroyed with the flyer's death.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, carriedObject);
    // Played at the end of each flight.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, arrivalSound);
    // When set, told the flight's speed each step.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, speedAnimator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, bodyAnimator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, pointA);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, pointB);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Coroutine>, flightRoutine);

    CIL_METHOD(public, void, Start, ());
    // One step a frame; mode 1 is the fast entering flight, mode 0 the slow shuttle.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FlyTo, (int32_t mode, TolvaEngine::Vector3 target));
    // A slow flight to the turning point farther away in x (the second one when both are as far).
    CIL_METHOD(public, void, FlyToFarPoint, ());

    // Reached by name: invokes, the death message and animation events.
    CIL_METHOD(public, void, Attack, ());
    CIL_METHOD(public, void, Die, ());
    CIL_METHOD(public, void, PlayClip, (cilnat::Ref<TolvaEngine::AudioClip> clip));
};
} // namespace Game
