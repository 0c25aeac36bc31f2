#pragma once
// The game camera's follower. It frames the set of transforms on top of a stack of target
// sets: a hidden follow point marks where the camera wants to be, the camera eases toward it
// at a limited speed once the point leaves a window around the view centre, and snaps to whole
// units. Transitions between sets report their arrival; a pan holds on a set and returns.
// Boundary colliders probed along the view's edges keep the view inside the level.
#include "api/attributes/RuntimeField.h"
#include "api/components/Camera.h"
#include "api/components/Component.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Rect.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/Generic/Stack.h"
#include "cilnat/System/Delegate.h"
#include "game/camera/ViewEdgeRay.h"
#include "game/util/LiveObjectSequence.h"

namespace Game
{
using cilnat::Ref;

// The plane the camera moves in: its horizontal and vertical coordinates.
enum class FollowPlane : int32_t
{
    XY = 0,
    XZ = 1,
    YZ = 2,
};

class FollowCamera2D : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FollowCamera2D, TolvaEngine::MonoBehaviour)
public:
    using Transform = TolvaEngine::Transform;
    using Vector3 = TolvaEngine::Vector3;
    using TargetArray = cilnat::Array<Ref<Transform>>;
    using TargetSet = LiveObjectSequence<Transform>;
    using Callback = System::Action<>;

    FollowCamera2D();

    // Settings.
    // Other scripts place the follow point; the targets are not followed.
    CIL_FIELD(public, bool, manualFollow) = false;
    CIL_FIELD(public, FollowPlane, plane) = FollowPlane::XZ;
    CIL_FIELD(public, TolvaEngine::LayerMask, boundaryLayers);
    // Distance from the target plane; for a perspective camera also the zoom base.
    CIL_FIELD(public, float, depth) = 0.0f;
    CIL_FIELD(public, Ref<Transform>, initialTarget);
    // Units per second outside transitions, and the default transition speed.
    CIL_FIELD(public, float, followSpeed) = 10.0f;
    CIL_FIELD(public, float, smoothTime) = 0.5f;
    CIL_FIELD(public, float, arrivalDistance) = 0.01f;
    // In viewport units, by its centre and size.
    CIL_FIELD(public, TolvaEngine::Rect, followWindow);
    CIL_FIELD(public, Ref<TolvaEngine::Camera>, targetCamera);

    // Raised on every arrival, push and replacement.
    CIL_RUNTIME_FIELD(public, Ref<Callback>, arrivedEvent);
    CIL_RUNTIME_FIELD(public, Ref<Callback>, targetsPushedEvent);
    CIL_RUNTIME_FIELD(public, Ref<Callback>, targetsReplacedEvent);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, LateUpdate, ());

    // Properties.
    CIL_METHOD(public, Ref<TargetSet>, get_CurrentTargets, ());
    CIL_METHOD(public, void, set_CurrentTargets, (Ref<TargetSet> value));
    CIL_METHOD(public, Vector3, get_FollowPosition, ());
    CIL_METHOD(public, void, set_FollowPosition, (Vector3 value));
    CIL_METHOD(public, Ref<Transform>, get_FollowPoint, ()) { return followPoint; }
    CIL_METHOD(public, void, set_FollowPoint, (Ref<Transform> value)) { followPoint = value; }
    CIL_METHOD(public, float, get_Zoom, ()) { return zoom; }
    CIL_METHOD(public, void, set_Zoom, (float value));
    CIL_METHOD(public, bool, get_ManualFollow, ()) { return manualFollow; }
    CIL_METHOD(public, void, set_ManualFollow, (bool value)) { manualFollow = value; }
    CIL_METHOD(public, bool, get_IsMoving, ()) { return moving; }
    CIL_PROPERTY(CurrentTargets, get_CurrentTargets, set_CurrentTargets);
    CIL_PROPERTY(FollowPosition, get_FollowPosition, set_FollowPosition);
    CIL_PROPERTY(FollowPoint, get_FollowPoint, set_FollowPoint);
    CIL_PROPERTY(Zoom, get_Zoom, set_Zoom);
    CIL_PROPERTY(ManualFollow, get_ManualFollow, set_ManualFollow);
    CIL_PROPERTY(IsMoving, get_IsMoving, );

    // Target-set operations; a speed of 0 means followSpeed. An empty set, or one holding a
    // null or destroyed entry, raises ArgumentException and changes nothing.
    CIL_METHOD(public, void, ReplaceTargets, (Ref<Transform> target)) { ReplaceTargets(target, nullptr, 0.0f); }
    CIL_METHOD(public, void, ReplaceTargets, (Ref<Transform> target, Ref<Callback> callback)) { ReplaceTargets(target, callback, 0.0f); }
    CIL_METHOD(public, void, ReplaceTargets, (Ref<Transform> target, Ref<Callback> callback, float speed))
    {
        ReplaceTargets(SetOf(target), callback, speed);
    }
    CIL_METHOD(public, void, ReplaceTargets, (Ref<TargetArray> targets)) { ReplaceTargets(targets, nullptr, 0.0f); }
    CIL_METHOD(public, void, ReplaceTargets, (Ref<TargetArray> targets, Ref<Callback> callback)) { ReplaceTargets(targets, callback, 0.0f); }
    CIL_METHOD(public, void, ReplaceTargets, (Ref<TargetArray> targets, Ref<Callback> callback, float speed));

    CIL_METHOD(public, void, PushTargets, (Ref<Transform> target)) { PushTargets(target, nullptr, 0.0f); }
    CIL_METHOD(public, void, PushTargets, (Ref<Transform> target, Ref<Callback> callback)) { PushTargets(target, callback, 0.0f); }
    CIL_METHOD(public, void, PushTargets, (Ref<Transform> target, Ref<Callback> callback, float speed))
    {
        PushTargets(SetOf(target), callback, speed);
    }
    CIL_METHOD(public, void, PushTargets, (Ref<TargetArray> targets)) { PushTargets(targets, nullptr, 0.0f); }
    CIL_METHOD(public, void, PushTargets, (Ref<TargetArray> targets, Ref<Callback> callback)) { PushTargets(targets, callback, 0.0f); }
    CIL_METHOD(public, void, PushTargets, (Ref<TargetArray> targets, Ref<Callback> callback, float speed));

    CIL_METHOD(public, void, PanToTargets, (Ref<Transform> target, float speed, float hold, float returnSpeed))
    {
        PanToTargets(SetOf(target), nullptr, speed, hold, returnSpeed);
    }
    CIL_METHOD(public, void, PanToTargets, (Ref<Transform> target, Ref<Callback> callback, float speed, float hold, float returnSpeed))
    {
        PanToTargets(SetOf(target), callback, speed, hold, returnSpeed);
    }
    CIL_METHOD(public, void, PanToTargets, (Ref<TargetArray> targets, float speed, float hold, float returnSpeed))
    {
        PanToTargets(targets, nullptr, speed, hold, returnSpeed);
    }
    CIL_METHOD(public, void, PanToTargets,
               (Ref<TargetArray> targets, Ref<Callback> callback, float speed, float hold, float returnSpeed));

    CIL_METHOD(public, void, PopTargets, ());
    // Offsets act in the next frame update only.
    CIL_METHOD(public, void, AddFrameOffset, (Vector3 offset));
    // Puts the camera on the corrected desired position at once.
    CIL_METHOD(public, void, JumpToDesired, ());
    // Manual follow only: the camera straight onto the targets' centre.
    CIL_METHOD(public, void, CentreOnTargets, ());

    // Camera boundaries: the twelve edge rays laid from the camera's current view, and the
    // correction that keeps the view at a desired position inside the boundaries.
    CIL_METHOD(public, void, RebuildEdgeRays, ());
    CIL_METHOD(public, Vector3, BoundaryCorrection, (Vector3 position));

    // Read by tests.
    int32_t StackDepth() const { return targetStack.Get() != nullptr ? targetStack->Count() : 0; }
    Ref<ViewEdgeRay> EdgeRay(int32_t index) const { return (*edgeRays)[index]; }

private:
    CIL_METHOD(private, void, OnPanArrived, ());
    CIL_METHOD(private, Ref<System::Collections::IEnumerator>, HoldThenReturn, (float hold, float returnSpeed));

    static Ref<TargetArray> SetOf(Ref<Transform> target);
    // The set as a live view, or ArgumentException when an entry is missing.
    Ref<TargetSet> CheckedSet(Ref<TargetArray> targets);
    void PushSet(Ref<TargetSet> set, float speed);
    void AddArrivalCallback(Ref<Callback> callback);
    void StartTransition(float speed);
    Vector3 TargetCentre();
    Vector3 OffsetSum();

    // The plane functions, fixed at set-up.
    Vector3 planeOffset();
    Vector3 horizontalPart(Vector3 v);
    Vector3 verticalPart(Vector3 v);
    float horizontalValue(Vector3 v);
    float verticalValue(Vector3 v);

    // Boundaries.
    Ref<ViewEdgeRay> MakeEdgeRay(Vector3 from, Vector3 to);
    float ProbeEdge(int32_t ray, int32_t bit, Vector3 look);

    CIL_FIELD(private, Ref<Transform>, followPoint);
    CIL_FIELD(private, FollowPlane, activePlane) = FollowPlane::XZ;
    using SetStack = System::Collections::Generic::Stack<Ref<TargetSet>>;
    CIL_FIELD(private, Ref<SetStack>, targetStack);
    CIL_FIELD(private, Vector3, dampVelocity);
    CIL_FIELD(private, Ref<System::Collections::Generic::List<Vector3>>, frameOffsets);
    CIL_FIELD(private, bool, moving) = false;
    CIL_FIELD(private, float, transitionSpeed) = 0.0f;
    CIL_FIELD(private, bool, arrived) = false;
    CIL_FIELD(private, Ref<Callback>, arrivalCallback);
    CIL_FIELD(private, float, arrivalDistanceSq) = 0.0f;
    CIL_FIELD(private, float, zoom) = 1.0f;
    CIL_FIELD(private, float, baseSize) = 0.0f;
    CIL_FIELD(private, float, holdTime) = 0.0f;
    CIL_FIELD(private, float, returnSpeed) = 0.0f;
    CIL_FIELD(private, Ref<cilnat::Array<Ref<ViewEdgeRay>>>, edgeRays);
    // A top set whose targets are all gone holds the last centre, said once per set.
    CIL_FIELD(private, Vector3, lastCentre);
    CIL_FIELD(private, Ref<TargetSet>, emptySetReported);
};
} // namespace Game
