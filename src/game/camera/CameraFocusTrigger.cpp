/*
 * Sends the camera to the trigger's targets and, if asked, slides an object once it gets there.
 * Start looks up the camera when none is set, so followCamera is filled before Focus uses it.
 * Focus passes StartMove along as the arrival callback, and the camera calls it back later to run
 * MoveTargetByOffset as a coroutine.
 */
#include "game/camera/CameraFocusTrigger.h"

#include "api/objects/GameObject.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"

namespace Game
{
using TolvaEngine::Vector3;

void CameraFocusTrigger::Start()
{
    if (followCamera == nullptr)
        followCamera = TolvaEngine::Camera::get_main()->GetComponent<FollowCamera2D>();
}

void CameraFocusTrigger::Focus()
{
    // Stays null unless a slide is wanted; the camera skips a null callback.
    Ref<FollowCamera2D::Callback> callback;
    if (moveOnArrival)
        callback = FollowCamera2D::Callback::New(this, &CameraFocusTrigger::StartMove);
    if (panAndReturn)
        followCamera->PanToTargets(focusTargets, callback, transitionSpeed, holdTime, returnSpeed);
    else
        followCamera->PushTargets(focusTargets, callback, transitionSpeed);
}

void CameraFocusTrigger::StartMove() { StartCoroutine(MoveTargetByOffset()); }

Ref<System::Collections::IEnumerator> CameraFocusTrigger::MoveTargetByOffset()
{
    const Vector3 start = movedObject->get_transform()->get_position();
    const Vector3 end = start + moveOffset;
    float elapsed = 0.0f;
    // A moveDuration of 0 skips the loop, and with it the division, so the object goes straight to
    // the end.
    while (elapsed < moveDuration)
    {
        elapsed += TolvaEngine::Time::get_deltaTime();
        // An overshooting step's factor is clamped by the lerp; the next step sets the end.
        movedObject->get_transform()->set_position(Vector3::Lerp(start, end, elapsed / moveDuration));
        co_yield cilnat::NewObject<TolvaEngine::WaitForEndOfFrame>();
    }
    movedObject->get_transform()->set_position(end);
}
} // namespace Game
