#pragma once
// Switches the player works. A platform switch is pressed while the player stands on it; a top
// switch is turned on by landing on it and off by passing its lever arm.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class PlatformSwitch : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlatformSwitch, TolvaEngine::MonoBehaviour)
public:
    PlatformSwitch() {}

    CIL_RUNTIME_FIELD(public, bool, active) = false;

    // With the player's own collider; another tag changes nothing.
    CIL_METHOD(public, void, Enter, (cilnat::Ref<TolvaEngine::Collider2D> other));
    CIL_METHOD(public, void, Exit, (cilnat::Ref<TolvaEngine::Collider2D> other));
};

class TopSwitch : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TopSwitch, TolvaEngine::MonoBehaviour)
public:
    TopSwitch() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, onClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, offClip);
    CIL_RUNTIME_FIELD(public, bool, on) = false;

    CIL_METHOD(public, void, TurnOn, ());
    // Only a switch that is on turns off.
    CIL_METHOD(public, void, TurnOff, ());
};
} // namespace Game
