#pragma once
// The player character. So far it carries what the camera rig reads of it: whether movement
// input is held either way, and whether the keyboard's own left or right key is.
#include "api/components/MonoBehaviour.h"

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
};
} // namespace Game
