#pragma once
// An object that hangs until told often enough to drop, falls and reacts when it lands. Its own
// tag picks the variant: ground-tagged scenery sounds (and shows an effect) on its first landing;
// a hazard starts at a random facing and animation phase and, landing, stops being dangerous: it
// blinks, pops up, sounds, leaves an effect, moves to the attracted pickup layer and turns its
// collider off. Both go half a second after they leave the screen.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class FallingHazard : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FallingHazard, TolvaEngine::MonoBehaviour)
public:
    FallingHazard() {}

    // CountdownDrop calls before the drop.
    CIL_FIELD(public, int32_t, fallCountdown) = 0;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, landClip);
    // Scenery shows its landing effect only while this is set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, effectGate);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, landEffectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, blinkRenderer);

    CIL_RUNTIME_FIELD(public, bool, firstLanding) = true;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::BoxCollider2D>, hazardCollider);
    CIL_RUNTIME_FIELD(public, bool, onScreen) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnBecameVisible, ()) { onScreen = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ());
    // Reached by name.
    CIL_METHOD(public, void, CountdownDrop, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, BlinkRoutine, ());

private:
    bool Tagged(const char* tag);
    void SpawnLandEffect();
};
} // namespace Game
