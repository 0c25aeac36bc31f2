#pragma once
// A hazard that rolls sideways at a constant speed, bounces up with debris, an impact, a
// camera shake and a sound each time it lands on the ground, drops a trail behind it every
// 0.15 s, and bursts into debris once when it passes x 376. It is destroyed when it leaves
// the view of every camera.
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class RollingBomb : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RollingBomb, TolvaEngine::MonoBehaviour)
public:
    RollingBomb() {}

    // Units per second: toward positive x at scale x exactly 1, else toward negative x.
    CIL_FIELD(public, float, speed) = 0.0f;
    // The upward impulse of each bounce.
    CIL_FIELD(public, float, bounceForce) = 100.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, trailPrefab);
    // The burst's debris; the first also falls at each bounce.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabC);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, impactPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, bounceSound);

    CIL_RUNTIME_FIELD(public, bool, burstDone) = false;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ());

    // Reached by name: the trail's own invoke, and animation events or messages.
    CIL_METHOD(public, void, DropTrail, ());
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));

private:
    void Burst();
};
} // namespace Game
