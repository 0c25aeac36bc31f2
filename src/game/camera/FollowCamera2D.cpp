/*
 * Turns changes of target into camera motion. The push, pop and replace calls change the stack and
 * start a transition; LateUpdate then takes the centre of the top set, adds the frame's offsets
 * and the boundary correction, and steps the camera toward the result. The flag moving links the
 * two halves: StartTransition sets it, and arrival clears it after raising arrivedEvent and the
 * one-time callbacks. Awake has to run first, as it creates the follow point and fixes the plane,
 * the base size and the squared arrival distance.
 */
#include "game/camera/FollowCamera2D.h"

#include <limits>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/objects/GameObject.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/Math.h"
#include "game/util/EnumerableUtility.h"
#include "game/util/GameText.h"

namespace Game
{
using TolvaEngine::Mathf;
using Vector3 = TolvaEngine::Vector3;

namespace
{
// Combine accepts null on either side, so the first callback needs no special case. Both inputs
// are of type Callback and so is the result, which makes the downcast valid.
Ref<FollowCamera2D::Callback> CombinedCallbacks(Ref<FollowCamera2D::Callback> list, Ref<FollowCamera2D::Callback> added)
{
    Ref<System::Delegate> combined = System::Delegate::Combine(Ref<System::Delegate>(list.Get()), Ref<System::Delegate>(added.Get()));
    return Ref<FollowCamera2D::Callback>(static_cast<FollowCamera2D::Callback*>(combined.Get()));
}

// Remove matches by target object and method, not by identity, so a newly made Callback finds the
// equal one added earlier. Taking out the last entry gives null, which is why the events are
// tested before Invoke.
Ref<FollowCamera2D::Callback> CallbacksWithout(Ref<FollowCamera2D::Callback> list, Ref<FollowCamera2D::Callback> removed)
{
    Ref<System::Delegate> rest = System::Delegate::Remove(Ref<System::Delegate>(list.Get()), Ref<System::Delegate>(removed.Get()));
    return Ref<FollowCamera2D::Callback>(static_cast<FollowCamera2D::Callback*>(rest.Get()));
}
} // namespace

FollowCamera2D::FollowCamera2D()
{
    followWindow = TolvaEngine::Rect(0.5f, 0.5f, 0.0f, 0.0f);
    targetStack = SetStack::New();
    frameOffsets = System::Collections::Generic::List<Vector3>::New(5);
}

void FollowCamera2D::Awake()
{
    if (targetCamera == nullptr)
    {
        targetCamera = GetComponent<TolvaEngine::Camera>();
        if (targetCamera == nullptr)
            TolvaEngine::Debug::LogError(System::String::New(Text::kCameraNotFound));
    }
    // The axis functions read this copy, so changing plane later does not switch axes in the
    // middle of a run.
    activePlane = plane;
    followPoint = cilnat::NewObject<TolvaEngine::GameObject>(System::String::New(Text::kCameraFollowPoint))->get_transform();
    // set_Zoom multiplies this base and not the current size, so zooms do not build up: from a
    // base of 5, zoom 2 gives 10 and a later zoom 1 gives 5 again.
    baseSize = targetCamera->get_orthographic() ? targetCamera->get_orthographicSize() : depth;
    RebuildEdgeRays();
    if (initialTarget != nullptr)
    {
        PushTargets(initialTarget);
        // Without the jump the camera would ease in from wherever the scene placed it.
        JumpToDesired();
    }
    // Squared to match get_sqrMagnitude in LateUpdate: a distance of 0.01 becomes 0.0001.
    arrivalDistanceSq = arrivalDistance * arrivalDistance;
}

// ---- Plane functions ---------------------------------------------------------------------------
Vector3 FollowCamera2D::planeOffset()
{
    // Points from the camera to the target plane. TargetCentre subtracts it, so on XZ with depth
    // 10 the camera sits 10 above the target.
    switch (activePlane)
    {
    case FollowPlane::XY: return Vector3(0.0f, 0.0f, 1.0f) * depth;
    case FollowPlane::YZ: return Vector3(-1.0f, 0.0f, 0.0f) * depth;
    default: return Vector3(0.0f, -1.0f, 0.0f) * depth;
    }
}

Vector3 FollowCamera2D::horizontalPart(Vector3 v)
{
    // Together with verticalPart this splits a vector into its two in-plane axes; the sum of both
    // parts has the depth axis at zero, which LateUpdate relies on.
    return activePlane == FollowPlane::YZ ? Vector3(0.0f, 0.0f, v.z) : Vector3(v.x, 0.0f, 0.0f);
}

Vector3 FollowCamera2D::verticalPart(Vector3 v)
{
    return activePlane == FollowPlane::XZ ? Vector3(0.0f, 0.0f, v.z) : Vector3(0.0f, v.y, 0.0f);
}

float FollowCamera2D::horizontalValue(Vector3 v) { return activePlane == FollowPlane::YZ ? v.z : v.x; }

float FollowCamera2D::verticalValue(Vector3 v) { return activePlane == FollowPlane::XZ ? v.z : v.y; }

// ---- Targets -----------------------------------------------------------------------------------
Vector3 FollowCamera2D::TargetCentre()
{
    // Nothing to frame gives the origin and leaves lastCentre as it was.
    if (EnumerableUtility::IsEmpty(targetStack))
        return Vector3(0.0f, 0.0f, 0.0f);
    Ref<TargetSet> set = targetStack->Peek();
    int32_t count = 0;
    Ref<Transform> only;
    float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f;
    for (Ref<Transform> target : *set)
    {
        const Vector3 p = target->get_position();
        const float h = horizontalValue(p), v = verticalValue(p);
        if (count == 0)
        {
            only = target;
            left = right = h;
            bottom = top = v;
        }
        // Only the extremes matter: the centre is the middle of the bounding box, not the average,
        // so targets at 0, 1 and 10 give 5.
        left = System::Math::Min(left, h);
        right = System::Math::Max(right, h);
        bottom = System::Math::Min(bottom, v);
        top = System::Math::Max(top, v);
        ++count;
    }
    if (count == 0)
    {
        // Every target of the set is gone: hold where the set was last framed.
        if (emptySetReported != set)
        {
            emptySetReported = set;
            TolvaEngine::Debug::LogWarning(System::String::New(Text::kTargetSetEmptyText), Ref<TolvaEngine::Object>(this));
        }
        return lastCentre;
    }
    // A lone target keeps its own depth coordinate, while a group is framed as if its plane lay at
    // 0. On XZ with depth 10, one target at (3, 2, 5) gives (3, 12, 5), and two at (2, 2, 0) and
    // (6, 2, 4) give (4, 10, 2).
    if (count == 1)
        lastCentre = only->get_position() - planeOffset();
    else
    {
        const Vector3 one(1.0f, 1.0f, 1.0f);
        const float h = left + (right - left) * 0.5f;
        const float v = bottom + (top - bottom) * 0.5f;
        lastCentre = horizontalPart(one) * h + verticalPart(one) * v - planeOffset();
    }
    return lastCentre;
}

Vector3 FollowCamera2D::OffsetSum()
{
    Vector3 sum(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < frameOffsets->Count(); ++i)
        sum = sum + (*frameOffsets)[i];
    return sum;
}

Ref<FollowCamera2D::TargetArray> FollowCamera2D::SetOf(Ref<Transform> target)
{
    Ref<TargetArray> targets = TargetArray::New(1);
    (*targets)[0] = target;
    return targets;
}

Ref<FollowCamera2D::TargetSet> FollowCamera2D::CheckedSet(Ref<TargetArray> targets)
{
    if (targets.Get() == nullptr)
        cilnat::RaiseNew<System::ArgumentException>(Text::kNullTargetText);
    // A set has no centre to frame without a target.
    if (targets->Length() == 0)
        cilnat::RaiseNew<System::ArgumentException>(Text::kEmptyTargetSetText);
    // The entries go into a new list, so later writes to the caller's array do not alter a set
    // already on the stack.
    auto list = System::Collections::Generic::List<Ref<Transform>>::New(targets->Length());
    for (int32_t i = 0; i < targets->Length(); ++i)
    {
        if ((*targets)[i] == nullptr)
            cilnat::RaiseNew<System::ArgumentException>(Text::kNullTargetText);
        list->Add((*targets)[i]);
    }
    return TargetSet::New(list);
}

void FollowCamera2D::StartTransition(float speed)
{
    moving = true;
    transitionSpeed = speed;
    arrived = false;
}

void FollowCamera2D::PushSet(Ref<TargetSet> set, float speed)
{
    targetStack->Push(set);
    StartTransition(speed == 0.0f ? followSpeed : speed);
}

void FollowCamera2D::AddArrivalCallback(Ref<Callback> callback)
{
    // Callbacks add up: those still waiting from a transition that was overtaken stay in the list
    // and run at the next arrival.
    if (callback.Get() != nullptr)
        arrivalCallback = CombinedCallbacks(arrivalCallback, callback);
}

void FollowCamera2D::ReplaceTargets(Ref<TargetArray> targets, Ref<Callback> callback, float speed)
{
    // Checked before the pop, so a bad array leaves the stack as it was. On an empty stack the pop
    // does nothing and the call amounts to a push. PushSet then replaces the speed that the pop
    // had set.
    Ref<TargetSet> set = CheckedSet(targets);
    PopTargets();
    PushSet(set, speed);
    if (Ref<Callback> replaced = targetsReplacedEvent; replaced.Get() != nullptr)
        replaced->Invoke();
    AddArrivalCallback(callback);
}

void FollowCamera2D::PushTargets(Ref<TargetArray> targets, Ref<Callback> callback, float speed)
{
    PushSet(CheckedSet(targets), speed);
    if (Ref<Callback> pushed = targetsPushedEvent; pushed.Get() != nullptr)
        pushed->Invoke();
    AddArrivalCallback(callback);
}

void FollowCamera2D::PanToTargets(Ref<TargetArray> targets, Ref<Callback> callback, float speed, float hold, float returnAt)
{
    PushSet(CheckedSet(targets), speed);
    // Kept in fields until the camera arrives, because OnPanArrived is called without arguments.
    // It passes them by value to the coroutine.
    holdTime = hold;
    returnSpeed = returnAt;
    arrivedEvent = CombinedCallbacks(arrivedEvent, Callback::New(this, &FollowCamera2D::OnPanArrived));
    if (Ref<Callback> pushed = targetsPushedEvent; pushed.Get() != nullptr)
        pushed->Invoke();
    AddArrivalCallback(callback);
}

void FollowCamera2D::PopTargets()
{
    if (EnumerableUtility::IsEmpty(targetStack))
        return;
    targetStack->Pop();
    StartTransition(followSpeed);
}

void FollowCamera2D::OnPanArrived()
{
    StartCoroutine(HoldThenReturn(holdTime, returnSpeed));
    // Taken off again so that later arrivals, which need not be pans, start no hold. Delegates are
    // immutable, so changing arrivedEvent here does not disturb the Invoke in progress.
    arrivedEvent = CallbacksWithout(arrivedEvent, Callback::New(this, &FollowCamera2D::OnPanArrived));
}

Ref<System::Collections::IEnumerator> FollowCamera2D::HoldThenReturn(float hold, float returnAt)
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(hold);
    StartTransition(returnAt);
    if (!EnumerableUtility::IsEmpty(targetStack))
        targetStack->Pop();
}

Ref<FollowCamera2D::TargetSet> FollowCamera2D::get_CurrentTargets()
{
    // Peek raises on an empty stack, so callers get null instead.
    return !EnumerableUtility::IsEmpty(targetStack) ? targetStack->Peek() : Ref<TargetSet>();
}

void FollowCamera2D::set_CurrentTargets(Ref<TargetSet> value)
{
    Ref<TargetArray> targets;
    // A null value leaves the array null, which CheckedSet turns into an ArgumentException.
    if (value.Get() != nullptr)
    {
        targets = TargetArray::New(detail::CountOf(value));
        int32_t i = 0;
        for (Ref<Transform> target : *value)
            (*targets)[i++] = target;
    }
    ReplaceTargets(targets);
}

// ---- Follow point, offsets and zoom ------------------------------------------------------------
Vector3 FollowCamera2D::get_FollowPosition() { return followPoint->get_position(); }

void FollowCamera2D::set_FollowPosition(Vector3 value)
{
    // Outside manual follow, LateUpdate overwrites the point every frame and the value would be
    // lost.
    if (!manualFollow)
        cilnat::RaiseNew<System::InvalidOperationException>(Text::kFollowPositionNeedsManual);
    followPoint->set_position(value);
}

void FollowCamera2D::AddFrameOffset(Vector3 offset) { frameOffsets->Add(offset); }

void FollowCamera2D::JumpToDesired()
{
    // The offsets are read but not cleared, so they still count in the next LateUpdate. A running
    // transition also stays open until LateUpdate reports its arrival.
    const Vector3 desired = TargetCentre() + OffsetSum();
    targetCamera->get_transform()->set_position(desired + BoundaryCorrection(desired));
}

void FollowCamera2D::CentreOnTargets()
{
    if (!manualFollow)
        cilnat::RaiseNew<System::InvalidOperationException>(Text::kCentreOnTargetsNeedsManual);
    targetCamera->get_transform()->set_position(TargetCentre());
}

void FollowCamera2D::set_Zoom(float value)
{
    zoom = value;
    Ref<TolvaEngine::Camera> camera = GetComponent<TolvaEngine::Camera>();
    // An orthographic camera changes its view size; a perspective one moves nearer or farther
    // instead, as the new depth enters the next TargetCentre through planeOffset.
    if (camera->get_orthographic())
        camera->set_orthographicSize(baseSize * value);
    else
        depth = baseSize * value;
}

// ---- Frame update ------------------------------------------------------------------------------
void FollowCamera2D::LateUpdate()
{
    Ref<Transform> cameraTransform = targetCamera->get_transform();
    const Vector3 c = cameraTransform->get_position();
    if (!manualFollow)
        followPoint->set_position(TargetCentre() + OffsetSum());
    const Vector3 follow = followPoint->get_position();
    const Vector3 desired = follow + BoundaryCorrection(follow);

    const Vector3 p = targetCamera->WorldToViewportPoint(desired);
    const float halfWidth = followWindow.get_width() / 2.0f, halfHeight = followWindow.get_height() / 2.0f;
    const float left = followWindow.get_x() - halfWidth, right = followWindow.get_x() + halfWidth;
    const float bottom = followWindow.get_y() - halfHeight, top = followWindow.get_y() + halfHeight;
    const bool inside = p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;

    Vector3 t = c;
    // At rest the velocity is dropped, so the next move starts from a standstill and not with
    // leftover speed.
    if (!moving && inside)
        dampVelocity = Vector3(0.0f, 0.0f, 0.0f);
    else
    {
        const float speed = moving ? transitionSpeed : followSpeed;
        t = desired;
        if (!moving)
        {
            // Only as far as brings the follow point back onto the window's edge.
            const float b = p.x < left || p.x > right ? System::Math::Abs(p.x - followWindow.get_x()) / halfWidth : 0.0f;
            const float a = p.y < bottom || p.y > top ? System::Math::Abs(p.y - followWindow.get_y()) / halfHeight : 0.0f;
            // The axis farther out decides. With a window 0.2 wide around 0.5 and p.x = 0.8, the
            // ratio is 0.3 / 0.1 = 3, so the camera goes 2/3 of the way and the point ends 0.1
            // from the centre, on the edge. A window of size 0 gives infinity, hence the full way.
            const float m = System::Math::Max(b, a);
            t = c + (desired - c) * (1.0f - 1.0f / m);
        }
        // The speed is shared between the axes in proportion to the displacement in the plane;
        // the depth axis does not follow while any remains.
        const Vector3 d = t - c;
        const Vector3 w = horizontalPart(d) + verticalPart(d);
        // For w = (3, 0, 1) and a speed of 10, s is 4, so x may move at 7.5 and z at 2.5 units per
        // second. When s is 0, the unlimited speed avoids a division by zero and lets the depth
        // axis ease in.
        const float s = System::Math::Abs(w.x) + System::Math::Abs(w.y) + System::Math::Abs(w.z);
        const float unlimited = std::numeric_limits<float>::infinity();
        Vector3 next;
        next.x = Mathf::SmoothDamp(c.x, t.x, dampVelocity.x, smoothTime, s == 0.0f ? unlimited : speed * System::Math::Abs(w.x) / s);
        next.y = Mathf::SmoothDamp(c.y, t.y, dampVelocity.y, smoothTime, s == 0.0f ? unlimited : speed * System::Math::Abs(w.y) / s);
        next.z = Mathf::SmoothDamp(c.z, t.z, dampVelocity.z, smoothTime, s == 0.0f ? unlimited : speed * System::Math::Abs(w.z) / s);
        cameraTransform->set_position(next);
        cameraTransform->set_position(Vector3(Mathf::Round(next.x), Mathf::Round(next.y), Mathf::Round(next.z)));
    }

    // Measured from c, the position before this frame's step, so arrival is noticed in the frame
    // after the camera gets there.
    if (moving && !arrived && (t - c).get_sqrMagnitude() <= arrivalDistanceSq)
    {
        if (Ref<Callback> arrival = arrivedEvent; arrival.Get() != nullptr)
            arrival->Invoke();
        if (Ref<Callback> callback = arrivalCallback; callback.Get() != nullptr)
        {
            // Cleared before the call, so each callback runs once and one added from inside the
            // call is not wiped.
            arrivalCallback = nullptr;
            callback->Invoke();
        }
        arrived = true;
        moving = false;
    }
    // Also done in manual follow, where the offsets were not used, so they cannot pile up.
    frameOffsets->Clear();
}
} // namespace Game
