#pragma once
// The arrival of a heavy character: the scene starts in slow motion while the character travels
// to its landing point in an eased arc, leaving a trail; time is back to normal as it lands,
// the landing shakes the camera, and six seconds later debris starts to rain from above.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class SlowMotionEntrance : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SlowMotionEntrance, TolvaEngine::MonoBehaviour)
public:
    SlowMotionEntrance() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, trailEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, landingEffect);
    // Spawned a second after the landing, below the character.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, afterLandingPrefab);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>>, debrisPrefabs);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, landingSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    // Where the character lands, in level coordinates.
    CIL_FIELD(public, TolvaEngine::Vector2, landingPoint) = TolvaEngine::Vector2(609.0f, -49.0f);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // x moves linearly, y on a cubic ease-in, and time speeds up from a quarter to normal, over
    // one second of smoothed frame time; then the landing.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, EntranceMove, (float targetX, float targetY));
    // Seven effects by the character, 0.12 s apart.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, EntranceTrail, ());
    // Thirty drops above the character, ever faster down to one each 0.4 s. Started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, DebrisRain, ());

private:
    CIL_RUNTIME_FIELD(private, cilnat::Ref<System::Collections::IEnumerator>, trail);
    // False once the trail has spawned its last effect.
    CIL_RUNTIME_FIELD(private, bool, trailRunning) = false;
};
} // namespace Game
