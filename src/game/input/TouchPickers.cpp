/*
 * Casts each touch into the 2D scene, selects the touch target it hits and tells that target what
 * the finger did. PickTouches is the shared loop: it sets the current finger and selectedTarget,
 * then calls the picker's own dispatch, which differs per class. TouchPicker passes the phases on,
 * SwipePicker also measures the offset from the first touch point, and TimedSwipePicker adds
 * limits on length, deviation and time. The handlers called on the way may destroy the picker or
 * clear its target, so both are tested again before further use in several places.
 */
#include "game/input/TouchPickers.h"

#include "api/components/Camera.h"
#include "api/input/Input.h"
#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Type.h"
#include "game/util/GameText.h"

namespace Game
{
using System::String;
using TolvaEngine::Mathf;
using TolvaEngine::RaycastHit2D;
using TolvaEngine::TouchPhase;

namespace
{
// The collider under the touch: the ray from the camera through the touch point, cast into
// the 2D scene from its origin with no direction.
RaycastHit2D PickUnderTouch(const Ref<TolvaEngine::GameObject>& cameraObject, const Touch& touch, TolvaEngine::Ray& touchRay)
{
    Ref<TolvaEngine::Camera> camera = cameraObject->GetComponent<TolvaEngine::Camera>();
    const Vector2 position = touch.get_position();
    touchRay = camera->ScreenPointToRay(Vector3(position.x, position.y, 0.0f));
    const Vector3 origin = touchRay.get_origin();
    // A zero direction reduces the cast to a point test at the ray's origin. With an orthographic
    // camera looking along z, that origin has the touch point's world x and y.
    return TolvaEngine::Physics2D::Raycast(Vector2(origin.x, origin.y), Vector2(0.0f, 0.0f));
}

// The hit object's touch target; null when none of its components is one.
Ref<ITouchTarget> TargetOf(const RaycastHit2D& hit)
{
    // Looked up by type object because ITouchTarget is an interface; the component found is then
    // cast to it.
    Ref<TolvaEngine::Component> component = hit.get_transform()->GetComponent(System::TypeOps::Of<ITouchTarget>());
    return cilnat::As<ITouchTarget>(component);
}

bool IsTouchTargetObject(const RaycastHit2D& hit)
{
    return hit.get_transform()->get_gameObject()->get_name() == String::New(Text::kTouchTargetName);
}

Ref<TolvaEngine::GameObject> FindTouchCamera() { return TolvaEngine::GameObject::Find(String::New(Text::kTouchCameraName)); }

void Log(Ref<String> text) { TolvaEngine::Debug::Log(text); }

// A picker that a call out destroyed handles no more touches.
bool Alive(TolvaEngine::MonoBehaviour* picker) { return Ref<TolvaEngine::Object>(picker) != nullptr; }

// The picking every picker runs once a frame: each touch in order, cast from the touch camera.
// On a collider (for the swipe pickers only the touch target object) its touch target is
// selected and told what the touch did; off every collider the selected target is told only
// when the touch has the finger recorded in fingerId. The swipe pickers find the camera
// again for every touch.
template<class P>
void PickTouches(P& picker, bool swipePicker)
{
    Ref<cilnat::Array<Touch>> touches = TolvaEngine::Input::get_touches();
    for (int32_t i = 0; i < touches->Length() && Alive(&picker); ++i)
    {
        const Touch touch = (*touches)[i];
        // Set before any dispatch, since the swipe pickers and PairedTouchButton::OnTouchBegan
        // copy it into fingerId.
        P::currentFingerId = touch.get_fingerId();
        if (swipePicker)
            picker.cameraObject = FindTouchCamera();
        const RaycastHit2D hit = PickUnderTouch(picker.cameraObject, touch, picker.touchRay);
        if (RaycastHit2D::op_Implicit(hit))
        {
            // Another collider ends the handling of this touch: the selection stays as it was, and
            // the target gets neither an on nor an off call.
            if (swipePicker && !IsTouchTargetObject(hit))
                continue;
            // Also stores null when the collider has no touch target, so later touches off every
            // collider reach nobody until a target is hit again.
            picker.selectedTarget = TargetOf(hit);
            if (picker.selectedTarget != nullptr)
                picker.dispatch(touch, true);
        }
        else if (picker.selectedTarget != nullptr && picker.fingerId == P::currentFingerId)
            picker.dispatch(touch, false);
    }
}
} // namespace

// ---- TouchPicker -------------------------------------------------------------------------------
void TouchPicker::Start() { cameraObject = FindTouchCamera(); }

void TouchPicker::Update() { PickTouches(*this, false); }

// Does not record fingerId itself. A target that wants the off calls from its own picking has to
// do so, as PairedTouchButton does when a touch begins.
void TouchPicker::dispatch(const Touch& touch, bool onTarget)
{
    switch (touch.get_phase())
    {
    case TouchPhase::Began:
        // Finger ids are reused, so a new touch elsewhere can match the recorded finger; its
        // beginning is not passed to the old target.
        if (onTarget)
            selectedTarget->OnTouchBegan();
        break;
    case TouchPhase::Moved:
        if (onTarget)
            selectedTarget->OnTouchMoved();
        else
            selectedTarget->OnTouchMovedOff();
        break;
    case TouchPhase::Stationary:
        if (onTarget)
            selectedTarget->OnTouchStationary();
        else
            selectedTarget->OnTouchStationaryOff();
        break;
    case TouchPhase::Ended:
        if (onTarget)
            selectedTarget->OnTouchEnded();
        else
        {
            selectedTarget->OnTouchEndedOff();
            // Forgets the target after the call, so a later touch that gets the same finger id
            // does not reach it.
            selectedTarget = nullptr;
        }
        break;
    default: break;
    }
}

// ---- SwipePicker -------------------------------------------------------------------------------
namespace
{
// Compared with a strict greater-than, so an offset of exactly 40 is no swipe.
constexpr float kSwipeThreshold = 40.0f;
}

void SwipePicker::Update() { PickTouches(*this, true); }

// After the beginning, onTarget only chooses what is logged: the target gets the same calls on and
// off the collider, never the off variants.
void SwipePicker::dispatch(const Touch& touch, bool onTarget)
{
    switch (touch.get_phase())
    {
    case TouchPhase::Began:
        // Returning here keeps the start point and finger of the last touch that began on a
        // target.
        if (!onTarget)
            return;
        selectedTarget->OnTouchBegan();
        fingerId = currentFingerId;
        touchStart = touch.get_position();
        break;
    case TouchPhase::Moved:
        selectedTarget->OnTouchMoved();
        evaluateSwipe(touch.get_position(), onTarget ? SwipeLogs::Moving : SwipeLogs::None);
        break;
    case TouchPhase::Stationary: selectedTarget->OnTouchStationary(); break;
    case TouchPhase::Ended: evaluateSwipe(touch.get_position(), onTarget ? SwipeLogs::Ending : SwipeLogs::None); break;
    default: break;
    }
}

// Runs on each move as well as at the end, always measuring from touchStart, so one drag can
// report its direction many times.
void SwipePicker::evaluateSwipe(Vector2 position, SwipeLogs logs)
{
    swipeDelta = position - touchStart;
    if (logs == SwipeLogs::Moving)
        Log(cilnat::ConcatText(cilnat::Box(swipeDelta)) + Text::kSwipeThresholdText);
    if (Mathf::Abs(swipeDelta.y) > kSwipeThreshold || Mathf::Abs(swipeDelta.x) > kSwipeThreshold)
    {
        if (logs == SwipeLogs::Ending)
            Log(cilnat::ConcatText(cilnat::Box(swipeDelta)) + Text::kSwipeThresholdText);
        // From (100, 200) to (170, 230) the offsets are 70 and 30, so a horizontal swipe with
        // direction 1 is reported. Equal offsets count as vertical.
        if (Mathf::Abs(swipeDelta.x) > Mathf::Abs(swipeDelta.y))
        {
            swipeDirection = Mathf::Sign(position.x - touchStart.x);
            if (logs == SwipeLogs::Ending)
                Log(String::New(Text::kSwipeDirectionPrefix) + swipeDirection);
            selectedTarget->OnSwipeHorizontal(swipeDirection);
        }
        else
        {
            swipeDirection = Mathf::Sign(position.y - touchStart.y);
            selectedTarget->OnSwipeVertical(swipeDirection);
        }
    }
    else
    {
        if (logs != SwipeLogs::None)
            Log(String::New(Text::kNoSwipeText));
        swipeDirection = 0.0f;
        // No swipe is reported as a horizontal direction of 0; the paired buttons and the held
        // target release on it like on any other horizontal swipe.
        selectedTarget->OnSwipeHorizontal(0.0f);
    }
    // The swipe handler above may have destroyed this picker or cleared its target. OnTouchEnded
    // closes each evaluation, including those made while the finger is still moving.
    if (Alive(this) && selectedTarget != nullptr)
        selectedTarget->OnTouchEnded();
}

// ---- TimedSwipePicker --------------------------------------------------------------------------
void TimedSwipePicker::Start()
{
    // Replaces any values these limits held before. No camera is looked up here, because
    // PickTouches finds it for each touch of a swipe picker.
    maxDeviation = 5.0f;
    minSwipeLength = 10.0f;
    maxSwipeTime = 5.0f;
}

void TimedSwipePicker::Update() { PickTouches(*this, true); }

void TimedSwipePicker::dispatch(const Touch& touch, bool onTarget)
{
    const Vector2 position = touch.get_position();
    switch (touch.get_phase())
    {
    case TouchPhase::Began:
        if (!onTarget)
            return;
        selectedTarget->OnTouchBegan();
        fingerId = currentFingerId;
        // Each axis is armed once per touch and disarmed when it reports or deviates, so it
        // reports at most one swipe until the next touch begins on a target.
        horizontalArmed = verticalArmed = true;
        touchStart = position;
        swipeStartTime = TolvaEngine::Time::get_time();
        swipeLength = 0.0f;
        break;
    case TouchPhase::Moved:
        if (onTarget)
            selectedTarget->OnTouchMoved();
        else
            selectedTarget->OnTouchMovedOff();
        movingTest(position);
        break;
    case TouchPhase::Stationary:
        if (onTarget)
            selectedTarget->OnTouchStationary();
        else
            selectedTarget->OnTouchStationaryOff();
        break;
    case TouchPhase::Ended:
        if (onTarget)
        {
            // The swipe is reported before OnTouchEnded here, whereas off the target
            // OnTouchEndedOff comes first.
            endOnTarget(position);
            if (Alive(this) && selectedTarget != nullptr)
                selectedTarget->OnTouchEnded();
        }
        else
        {
            selectedTarget->OnTouchEndedOff();
            endOffTarget(position);
            // Cleared only after endOffTarget, which still reports to the target.
            selectedTarget = nullptr;
        }
        break;
    default: break;
    }
}

// Reports a swipe while the finger is still down, as soon as it is long and straight enough;
// maxSwipeTime plays no part until the finger lifts. With the limits from Start, a move from (0,
// 0) to (12, 3) has length 12.4 and deviation 3, so it reports horizontal 1, and the vertical axis
// is then disarmed because 12 is over 5.
void TimedSwipePicker::movingTest(Vector2 position)
{
    const float dx = position.x - touchStart.x;
    const float dy = position.y - touchStart.y;
    if (horizontalArmed)
    {
        swipeLength = (position - touchStart).get_magnitude();
        // Leaving the band disarms the axis for the rest of the touch, even if the finger comes
        // back. A diagonal move to (8, 8) disarms both axes and reports nothing.
        if (Mathf::Abs(dy) > maxDeviation)
        {
            horizontalArmed = false;
            Log(String::New(Text::kSwipeDeviationPrefix) + maxDeviation);
        }
        // A deviation of exactly maxDeviation neither disarms nor reports; the axis waits for the
        // next move.
        if (swipeLength > minSwipeLength && Mathf::Abs(dy) < maxDeviation && selectedTarget != nullptr)
        {
            selectedTarget->OnSwipeHorizontal(Mathf::Sign(dx));
            Log(String::New(Text::kHorizontalMovingSwipePrefix) + swipeLength);
            horizontalArmed = false;
        }
    }
    if (verticalArmed)
    {
        swipeLength = (position - touchStart).get_magnitude();
        if (Mathf::Abs(dx) > maxDeviation)
        {
            verticalArmed = false;
            Log(String::New(Text::kSwipeDeviationPrefix) + maxDeviation);
        }
        // The target is tested again because the horizontal handler above may have cleared it.
        if (swipeLength > minSwipeLength && Mathf::Abs(dx) < maxDeviation && selectedTarget != nullptr)
        {
            selectedTarget->OnSwipeVertical(Mathf::Sign(dy));
            Log(String::New(Text::kVerticalMovingSwipePrefix) + swipeLength);
            verticalArmed = false;
        }
    }
}

// Handles the axes that neither reported nor deviated during the move. Deviation is not tested
// again here, only time and length.
void TimedSwipePicker::endOnTarget(Vector2 position)
{
    if (horizontalArmed)
    {
        const float elapsed = TolvaEngine::Time::get_time() - swipeStartTime;
        swipeLength = (position - touchStart).get_magnitude();
        swipeDirection = 0.0f;
        if (elapsed < maxSwipeTime && swipeLength > minSwipeLength)
        {
            swipeDirection = Mathf::Sign(position.x - touchStart.x);
            Log(String::New(Text::kHorizontalEndSwipePrefix) + swipeLength);
        }
        // Called even when the swipe was too short or too slow, with 0. A tap from (0, 0) to (2,
        // 1) has length 2.2, below 10, so it arrives as direction 0.
        selectedTarget->OnSwipeHorizontal(swipeDirection);
        horizontalArmed = false;
        swipeStartTime = 0.0f;
    }
    if (verticalArmed && selectedTarget != nullptr)
    {
        // Measured from the start time the horizontal evaluation may have cleared.
        const float elapsed = TolvaEngine::Time::get_time() - swipeStartTime;
        swipeLength = (position - touchStart).get_magnitude();
        swipeDirection = 0.0f;
        if (elapsed < maxSwipeTime && swipeLength > minSwipeLength)
        {
            swipeDirection = Mathf::Sign(position.y - touchStart.y);
            Log(String::New(Text::kVerticalEndSwipePrefix) + swipeLength);
        }
        selectedTarget->OnSwipeVertical(swipeDirection);
        verticalArmed = false;
        swipeStartTime = 0.0f;
    }
}

// Unlike endOnTarget, reports nothing for a short or slow touch, and works on locals so
// swipeLength and swipeDirection keep their last values.
void TimedSwipePicker::endOffTarget(Vector2 position)
{
    const float elapsed = TolvaEngine::Time::get_time() - swipeStartTime;
    const float length = (position - touchStart).get_magnitude();
    const bool swiped = elapsed < maxSwipeTime && length > minSwipeLength;
    if (horizontalArmed && swiped && selectedTarget != nullptr)
    {
        Log(String::New(Text::kHorizontalEndSwipePrefix) + length);
        selectedTarget->OnSwipeHorizontal(Mathf::Sign(position.x - touchStart.x));
        horizontalArmed = false;
    }
    // Tested separately from the horizontal axis, so one lift can report both when both are still
    // armed and the first handler left the target in place.
    if (verticalArmed && swiped && selectedTarget != nullptr)
    {
        Log(String::New(Text::kVerticalEndSwipePrefix) + length);
        selectedTarget->OnSwipeVertical(Mathf::Sign(position.y - touchStart.y));
        verticalArmed = false;
    }
}
} // namespace Game
