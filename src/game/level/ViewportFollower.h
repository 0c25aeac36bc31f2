#pragma once
// Keeps its own object at a target's position in a camera's viewport coordinates, for labels
// drawn in screen space; optionally kept inside the screen by a margin.
#include "api/attributes/RuntimeField.h"
#include "api/components/Camera.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/transforms/Transform.h"

namespace Game
{
class ViewportFollower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ViewportFollower, TolvaEngine::MonoBehaviour)
public:
    ViewportFollower() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, target);
    // World offset added to the target's position.
    CIL_FIELD(public, TolvaEngine::Vector3, offset) = TolvaEngine::Vector3(0.0f, 1.0f, 0.0f);
    CIL_FIELD(public, bool, clampToScreen) = false;
    // Viewport share kept free on every side when clamping.
    CIL_FIELD(public, float, margin) = 0.05f;
    CIL_FIELD(public, bool, useMainCamera) = true;
    // Used when useMainCamera is clear.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Camera>, camera);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Camera>, cam);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, ownTransform);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, camTransform);

    CIL_METHOD(public, void, Start, ());
    // After the frame's movement, so the label sits where the target ended up.
    CIL_METHOD(public, void, LateUpdate, ()) { Follow(); }
    CIL_METHOD(public, void, Follow, ());
};
} // namespace Game
