#pragma once
// Sits on the main camera and shifts the camera-side object it holds by an offset that others
// hand it (a walker's look-ahead).
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/transforms/Transform.h"

namespace Game
{
class CameraOffsetFollower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraOffsetFollower, TolvaEngine::MonoBehaviour)
public:
    CameraOffsetFollower() {}

    // Whose local position the offset becomes.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, offsetTransform);

    CIL_METHOD(public, void, SetOffset, (float x, float y, float z)) { offsetTransform->set_localPosition(TolvaEngine::Vector3(x, y, z)); }
};
} // namespace Game
