#pragma once
// Shows the player something: hands a target set to the game camera, as a push that stays or
// a pan that holds and returns, and optionally slides one object by an offset once the camera
// arrives (a door opening, a platform moving into place).
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/camera/FollowCamera2D.h"

namespace Game
{
class CameraFocusTrigger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraFocusTrigger, TolvaEngine::MonoBehaviour)
public:
    CameraFocusTrigger() {}

    CIL_FIELD(public, Ref<FollowCamera2D::TargetArray>, focusTargets);
    // 0 means the camera's followSpeed.
    CIL_FIELD(public, float, transitionSpeed) = 0.0f;
    CIL_FIELD(public, bool, panAndReturn) = false;
    CIL_FIELD(public, float, holdTime) = 5.0f;
    CIL_FIELD(public, float, returnSpeed) = 0.0f;
    CIL_FIELD(public, bool, moveOnArrival) = false;
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, movedObject);
    CIL_FIELD(public, TolvaEngine::Vector3, moveOffset);
    CIL_FIELD(public, float, moveDuration) = 0.0f;

    CIL_RUNTIME_FIELD(public, Ref<FollowCamera2D>, followCamera);

    CIL_METHOD(public, void, Start, ());
    // Reached by name (a trigger message, an animation event); any argument is ignored.
    CIL_METHOD(public, void, Focus, ());
    // The arrival callback: starts the slide.
    CIL_METHOD(public, void, StartMove, ());
    CIL_METHOD(public, Ref<System::Collections::IEnumerator>, MoveTargetByOffset, ());
};
} // namespace Game
