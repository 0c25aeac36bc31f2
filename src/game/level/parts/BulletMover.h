#pragma once
// Moves its object along x at a steady speed: enemy shots and the player's skid dust. The sign
// of the speed is the direction; the player reads the damage when a shot touches it.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class BulletMover : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BulletMover, TolvaEngine::MonoBehaviour)
public:
    BulletMover() {}

    CIL_FIELD(public, int32_t, damage) = 0;
    // Units per second along x.
    CIL_FIELD(public, float, speed) = 0.0f;

    CIL_METHOD(public, void, Update, ());
};
} // namespace Game
