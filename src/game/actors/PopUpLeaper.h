#pragma once
// An enemy that waits hidden until the player comes into a window in front of it, then rises
// straight up, leaps at the player in its facing direction while throwing a projectile at it,
// and after landing walks, turns after the player and may rise again. It faces negative x at a
// local scale x of exactly 1; mirroring sets the scale to (-x, y, 0). Rising and walking move
// its transform, the leap and wall bounces its body. It decides only while seen.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class PopUpLeaper : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PopUpLeaper, TolvaEngine::MonoBehaviour)
public:
    PopUpLeaper() {}

    // Thrown at the leap facing negative x, and otherwise.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, leftProjectile);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rightProjectile);
    // Units per second.
    CIL_FIELD(public, float, walkSpeed) = 0.0f;
    CIL_FIELD(public, float, riseSpeed) = 10.0f;
    // Height above the start of the rise beyond which it leaps.
    CIL_FIELD(public, float, riseHeight) = 64.0f;
    // Far edge of the waking window.
    CIL_FIELD(public, float, detectRange) = 60.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, shotPrefab);
    // Seconds between plays of the action state while walking.
    CIL_FIELD(public, float, actionInterval) = 0.0f;
    // Spawned at waking, landing and wall hits.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, effectPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, wakeSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, attackSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, firstEventSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, secondEventSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, landSound);
    // The player; looked up when it starts.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, target);

    CIL_RUNTIME_FIELD(public, bool, dormant) = true;
    CIL_RUNTIME_FIELD(public, bool, rising) = false;
    CIL_RUNTIME_FIELD(public, bool, leaping) = false;
    CIL_RUNTIME_FIELD(public, bool, walking) = false;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, float, riseStartY) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, actionTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, speedFactor) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }
    // Reached by name (animation events or invokes).
    CIL_METHOD(public, void, TurnIfBehind, ());
    CIL_METHOD(public, void, FireShot, ());
    CIL_METHOD(public, void, FacePlayerAndRise, ());
    CIL_METHOD(public, void, Freeze, ());
    CIL_METHOD(public, void, PlayFirstEventSound, ());
    CIL_METHOD(public, void, PlaySecondEventSound, ());
    CIL_METHOD(public, void, Wake, ());
    CIL_METHOD(public, void, Leap, ());

private:
    void Mirror();
    // The player is on the side the leaper turns its back to.
    bool PlayerBehind();
};
} // namespace Game
