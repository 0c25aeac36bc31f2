/*
 * Puts the camera on a freshly spawned object, and fits the zoom to the followed targets frame by
 * frame. SpawnAndFollow acts once and hands the new transform to the camera. TargetZoomFitter
 * reads the camera's current set, tests each target's viewport position against two margins and
 * writes the zoom back.
 */
#include "game/camera/CameraSpawnAndZoom.h"

#include "api/objects/GameObject.h"
#include "api/time/Time.h"
#include "cilnat/System/Math.h"
#include "game/util/EnumerableUtility.h"

namespace Game
{
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr int32_t kInitialViewportPoints = 10;

// Whether a viewport point lies outside the box that keeps the margin from every edge.
bool OutsideMargin(Vector3 v, float margin) { return v.x < margin || v.x > 1.0f - margin || v.y < margin || v.y > 1.0f - margin; }
} // namespace

void SpawnAndFollow::Start()
{
    Ref<TolvaEngine::GameObject> spawned =
        TolvaEngine::Object::Instantiate(spawnPrefab, spawnPoint->get_position(), spawnPoint->get_rotation());
    followCamera->ReplaceTargets(spawned->get_transform());
    // The jump has to come after ReplaceTargets, since it goes to the centre of the set on top of
    // the stack.
    if (snapCamera)
        followCamera->JumpToDesired();
}

TargetZoomFitter::TargetZoomFitter() { viewportPoints = cilnat::Array<Vector2>::New(kInitialViewportPoints); }

void TargetZoomFitter::Start()
{
    if (followCamera == nullptr)
        followCamera = TolvaEngine::Camera::get_main()->GetComponent<FollowCamera2D>();
}

void TargetZoomFitter::Update()
{
    // During a transition the new targets may still be out of view, which would zoom out for no
    // lasting reason.
    if (followCamera->get_IsMoving())
        return;
    Ref<FollowCamera2D::TargetSet> targets = followCamera->get_CurrentTargets();
    Ref<TolvaEngine::Camera> camera = followCamera->GetComponent<TolvaEngine::Camera>();
    bool zoomOut = false;
    bool allInside = true;
    if (targets.Get() != nullptr)
    {
        const int32_t count = detail::CountOf(targets);
        if (viewportPoints->Length() < count)
            viewportPoints = cilnat::Array<Vector2>::New(count);
        int32_t i = 0;
        for (Ref<TolvaEngine::Transform> target : *targets)
        {
            const Vector3 v = camera->WorldToViewportPoint(target->get_position());
            (*viewportPoints)[i++] = Vector2(v.x, v.y);
            if (OutsideMargin(v, outerMargin))
            {
                zoomOut = true;
                edgeRaysStale = true;
            }
            if (OutsideMargin(v, innerMargin))
            {
                allInside = false;
                edgeRaysStale = true;
            }
        }
    }
    const float step = zoomSpeed * TolvaEngine::Time::get_deltaTime();
    // With margins 0.05 and 0.3, a single target at x = 0.97 zooms out, one at 0.8 stops the zoom
    // from going back in, and all between 0.3 and 0.7 zoom in. A null set leaves allInside true,
    // so the zoom eases back to 1.
    if (zoomOut)
        followCamera->set_Zoom(System::Math::Min(followCamera->get_Zoom() + step, maxZoom));
    else if (allInside)
        followCamera->set_Zoom(System::Math::Max(followCamera->get_Zoom() - step, 1.0f));
    else if (edgeRaysStale)
        followCamera->RebuildEdgeRays();
}
} // namespace Game
