#pragma once
// Draws the follow camera towards the zone's centre while its target is inside: the full
// distance in the inner part, fading to nothing at the rim.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "game/camera/FollowCamera2D.h"

namespace Game
{
class CameraPullZone : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraPullZone, TolvaEngine::MonoBehaviour)
public:
    CameraPullZone() {}

    // The main camera's when absent at Start.
    CIL_FIELD(public, cilnat::Ref<FollowCamera2D>, followCamera);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, target);
    CIL_FIELD(public, float, pullRadius) = 0.0f;
    // Share of the radius with the full pull.
    CIL_FIELD(public, float, innerFraction) = 0.25f;
    CIL_FIELD(public, bool, drawGizmo) = false;

    CIL_RUNTIME_FIELD(public, float, radiusSquared) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnDrawGizmos, ());
};
} // namespace Game
