#pragma once
// A companion that glides towards a point above the player while it is in view and turns to
// face it, until told to stop.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"

namespace Game
{
class PlayerFollower : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlayerFollower, TolvaEngine::MonoBehaviour)
public:
    PlayerFollower() {}

    // Units per second.
    CIL_FIELD(public, float, followSpeed) = 1.0f;

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, targetPosition);
    CIL_RUNTIME_FIELD(public, bool, following) = false;
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;

    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { following = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { following = false; }
    // Reached by name.
    CIL_METHOD(public, void, StopFollowing, ()) { stopped = true; }
};
} // namespace Game
