#pragma once
// Small behaviours the level's scenes wire together, each reached by name from animation, UI
// or message events: a camera speed setter, a behaviour switch, a blinker, a list of objects to
// destroy and a zone that stuns the player for some seconds.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class FollowCamera2D;

// Copies a speed into the main camera's follow camera.
class CameraSpeedSetter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraSpeedSetter, TolvaEngine::MonoBehaviour)
public:
    CameraSpeedSetter() {}

    // The main camera's when not set.
    CIL_FIELD(public, cilnat::Ref<FollowCamera2D>, followCamera);
    CIL_FIELD(public, float, followSpeedValue) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, ApplyFollowSpeed, ());
};

// Sets a chosen behaviour's enabled flag to a chosen value.
class BehaviourSwitch : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BehaviourSwitch, TolvaEngine::MonoBehaviour)
public:
    BehaviourSwitch() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Behaviour>, targetBehaviour);
    CIL_FIELD(public, bool, enabledValue) = false;

    CIL_METHOD(public, void, Apply, ()) { targetBehaviour->set_enabled(enabledValue); }
};

// Blinks its renderer 60 times in 4.8 s and leaves it on; destroying its object is a separate
// call.
class Blinker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Blinker, TolvaEngine::MonoBehaviour)
public:
    Blinker() {}

    CIL_FIELD(public, bool, blinkOnStart) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, Blink, ());
    CIL_METHOD(public, void, DestroySelf, ());
};

// Destroys its objects in order; an absent one is handed to Destroy as it is.
class DestroyList : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DestroyList, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    DestroyList() {}

    CIL_FIELD(public, cilnat::Ref<Objects>, targets);

    CIL_METHOD(public, void, DestroyTargets, ());
};

// A trigger that switches the player's controller off for some seconds. Each entry stuns
// anew; the first stun to end switches it on again.
class PlayerStunZone : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlayerStunZone, TolvaEngine::MonoBehaviour)
public:
    PlayerStunZone() {}

    CIL_FIELD(public, float, stunDuration) = 0.0f;

    CIL_METHOD(public, void, OnTriggerEnter2D, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, StunPlayer,
               (cilnat::Ref<TolvaEngine::GameObject> player, float seconds));
};
} // namespace Game
