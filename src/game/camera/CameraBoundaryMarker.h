#pragma once
// Placed on a boundary collider to say which ways of the camera's movement it stops; a
// boundary without one stops all four.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class CameraBoundaryMarker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CameraBoundaryMarker, TolvaEngine::MonoBehaviour)
public:
    // The direction bits of the camera plane.
    static constexpr int32_t kBlocksRight = 1;
    static constexpr int32_t kBlocksLeft = 2;
    static constexpr int32_t kBlocksUp = 4;
    static constexpr int32_t kBlocksDown = 8;

    CameraBoundaryMarker() {}
    CIL_FIELD(public, int32_t, blockedDirections) = kBlocksRight | kBlocksLeft | kBlocksUp | kBlocksDown;
};
} // namespace Game
