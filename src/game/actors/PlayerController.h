#pragma once
// The player character. So far it carries what the camera rig reads of it (whether movement
// input is held either way, and whether the keyboard's own left or right key is), what a
// pickup uses of it on contact, the input hold a boss entrance sets, and whether it can be hurt.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "game/flow/GameFlowManager.h"

namespace Game
{
class PlayerController : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlayerController, TolvaEngine::MonoBehaviour)
public:
    PlayerController() {}
    CIL_FIELD(public, bool, moveRightHeld, System::NonSerializedAttribute) = false;
    CIL_FIELD(public, bool, moveLeftHeld, System::NonSerializedAttribute) = false;
    CIL_FIELD(public, bool, rightKeyHeld, System::NonSerializedAttribute) = false;
    CIL_FIELD(public, bool, leftKeyHeld, System::NonSerializedAttribute) = false;

    // Played and spawned when a pickup touches the player; the pickup pays the flow manager.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, collectClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, pickupEffect);
    CIL_FIELD(public, cilnat::Ref<GameFlowManager>, flowManager);

    // Movement input is ignored while locked; the lock clears when the timer runs out.
    CIL_FIELD(public, bool, inputLocked, System::NonSerializedAttribute) = false;
    CIL_FIELD(public, float, lockTimer, System::NonSerializedAttribute) = 0.0f;
    // This frame's horizontal move inputs.
    CIL_FIELD(public, bool, rightHeld, System::NonSerializedAttribute) = false;
    CIL_FIELD(public, bool, leftHeld, System::NonSerializedAttribute) = false;
    // Cleared when a fight is won: the player takes no more damage.
    CIL_FIELD(public, bool, vulnerable, System::NonSerializedAttribute) = true;
    // The HUD's health bar flashes in it on a heal.
    CIL_FIELD(public, TolvaEngine::Color, healColor);
};
} // namespace Game
