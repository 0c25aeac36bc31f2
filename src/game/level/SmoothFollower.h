#pragma once
// Eases its object toward a target at a fixed offset. When the target walks with a character
// controller the offset mirrors in x with the walking direction, so the follower trails on the
// side the target came from. It follows once a frame, or once a physics step.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/transforms/Transform.h"

namespace Game
{
class CharacterController2D;

class SmoothFollower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SmoothFollower, TolvaEngine::MonoBehaviour)
public:
    SmoothFollower() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, target);
    // About the seconds it takes to close the distance.
    CIL_FIELD(public, float, smoothTime) = 0.2f;
    // Taken off the target's position.
    CIL_FIELD(public, TolvaEngine::Vector3, followOffset);
    CIL_FIELD(public, bool, followInFixedUpdate) = false;

    CIL_RUNTIME_FIELD(public, cilnat::Ref<CharacterController2D>, targetController);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, ownTransform);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, followVelocity);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, FixedUpdate, ());

private:
    void Follow();
};
} // namespace Game
