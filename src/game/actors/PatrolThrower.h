#pragma once
// An enemy that walks back and forth, optionally bobbing on a sine, and turns whenever a probe
// point in front of it overlaps ground, a platform or another enemy. An animation event puts
// it into throw mode for good: it stands, and each throw request throws one projectile forward
// and up. It acts only while seen.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"

namespace Game
{
class PatrolThrower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PatrolThrower, TolvaEngine::MonoBehaviour)
public:
    PatrolThrower() {}

    // Walking speed, units per second.
    CIL_FIELD(public, float, speed) = 1.0f;
    CIL_FIELD(public, bool, bob) = false;
    // Divides the sine of the bob: the largest step a frame.
    CIL_FIELD(public, float, bobDivisor) = 3.0f;
    // Without it the enemy does not walk.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, probe);
    // Carries a Rigidbody2D.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPrefab);
    // One throw in throw mode; cleared by the throw. The animation holds it set for a stretch
    // of its toss, writing it again each frame: the toss throws once.
    CIL_FIELD(public, bool, throwNow) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_RUNTIME_FIELD(public, bool, throwMode) = false;
    // This toss has thrown; cleared once a frame goes by without the request.
    CIL_RUNTIME_FIELD(public, bool, requestServed) = false;
    // Radians.
    CIL_RUNTIME_FIELD(public, float, bobAngle) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, lastProjectile);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ());
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }

    // Reached by animation events.
    CIL_METHOD(public, void, EnterThrowMode, ()) { throwMode = true; }
    CIL_METHOD(public, void, Burst, ());
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));

private:
    void Walk();
    void Throw();
};
} // namespace Game
