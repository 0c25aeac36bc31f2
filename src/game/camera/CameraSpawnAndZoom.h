#pragma once
// Two helpers of the follow camera: one spawns an object when the scene starts and has the
// camera follow it; the other zooms out while a followed target nears the view's edge, back
// in while all are well inside, and has the camera rebuild its edge rays while the zoom rests.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"
#include "game/camera/FollowCamera2D.h"

namespace Game
{
class SpawnAndFollow : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpawnAndFollow, TolvaEngine::MonoBehaviour)
public:
    SpawnAndFollow() {}
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, spawnPrefab);
    CIL_FIELD(public, Ref<TolvaEngine::Transform>, spawnPoint);
    CIL_FIELD(public, Ref<FollowCamera2D>, followCamera);
    CIL_FIELD(public, bool, snapCamera) = false;

    CIL_METHOD(public, void, Start, ());
};

class TargetZoomFitter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TargetZoomFitter, TolvaEngine::MonoBehaviour)
public:
    TargetZoomFitter();
    CIL_FIELD(public, Ref<FollowCamera2D>, followCamera);
    // Viewport margins: beyond the outer one the camera zooms out, inside the inner one in.
    CIL_FIELD(public, float, outerMargin) = 0.05f;
    CIL_FIELD(public, float, innerMargin) = 0.3f;
    // Zoom change per second.
    CIL_FIELD(public, float, zoomSpeed) = 1.0f;
    CIL_FIELD(public, float, maxZoom) = 2.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

private:
    CIL_FIELD(private, Ref<cilnat::Array<TolvaEngine::Vector2>>, viewportPoints);
    // Never cleared: once a target has left the inner box, every frame at rest rebuilds.
    CIL_FIELD(private, bool, edgeRaysStale) = false;
};
} // namespace Game
