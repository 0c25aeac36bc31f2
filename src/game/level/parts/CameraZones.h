#pragma once
// What the player tells the camera about where it is: the rig on the camera-tagged object holds
// whether the player is in water and the last camera zone it entered with that zone's four
// flags, which each zone trigger carries.
#include "api/components/MonoBehaviour.h"
#include "api/transforms/Transform.h"

namespace Game
{
class CameraRig : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraRig, TolvaEngine::MonoBehaviour)
public:
    CameraRig() {}

    CIL_FIELD(public, bool, inWater) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, zone);
    CIL_FIELD(public, bool, left) = false;
    CIL_FIELD(public, bool, right) = false;
    CIL_FIELD(public, bool, up) = false;
    CIL_FIELD(public, bool, down) = false;
};

class CameraZone : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraZone, TolvaEngine::MonoBehaviour)
public:
    CameraZone() {}

    CIL_FIELD(public, bool, left) = false;
    CIL_FIELD(public, bool, right) = false;
    CIL_FIELD(public, bool, up) = false;
    CIL_FIELD(public, bool, down) = false;
};
} // namespace Game
