#pragma once
// Moves its object (a camera) after the player: it rests at an anchor unless per-direction
// switches let it follow, looks ahead in the direction the player moves, and eases toward its
// target by a spherical interpolation of the position vectors.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"
#include "api/transforms/Transform.h"
#include "game/actors/CharacterController2D.h"
#include "game/actors/PlayerController.h"

namespace Game
{
class PlayerCameraRig : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PlayerCameraRig, TolvaEngine::MonoBehaviour)
public:
    PlayerCameraRig() {}

    // Settings. Without an anchor, Start takes the anchor-tagged object nearest the player.
    CIL_FIELD(public, Ref<TolvaEngine::Transform>, anchor);
    CIL_FIELD(public, bool, followRight) = false;
    CIL_FIELD(public, bool, followLeft) = false;
    CIL_FIELD(public, bool, followUp) = false;
    CIL_FIELD(public, bool, followDown) = false;
    // Lowers the target and slows the easing.
    CIL_FIELD(public, bool, lowered) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

    float LookAhead() const { return lookAhead; }
    float TargetX() const { return targetX; }
    float TargetY() const { return targetY; }
    bool Ready() const { return ready; }

private:
    void ChooseLookAhead(TolvaEngine::Vector2 at);
    float ChooseTargetY(float playerY);
    float ChooseTargetX(float playerX);

    CIL_FIELD(private, Ref<TolvaEngine::Transform>, player);
    CIL_FIELD(private, Ref<PlayerController>, playerController);
    CIL_FIELD(private, Ref<CharacterController2D>, controller2D);
    // Where the player stood in the last frame without horizontal movement input.
    CIL_FIELD(private, TolvaEngine::Vector2, restPoint);
    CIL_FIELD(private, float, distanceFromRest) = 0.0f;
    CIL_FIELD(private, float, lookAhead) = 0.0f;
    // Used a frame after it is computed.
    CIL_FIELD(private, float, verticalOffset) = 0.0f;
    CIL_FIELD(private, float, smoothing) = 2.0f;
    CIL_FIELD(private, float, verticalDrop) = 0.0f;
    CIL_FIELD(private, float, targetX) = 0.0f;
    CIL_FIELD(private, float, targetY) = 0.0f;
    CIL_FIELD(private, bool, ready) = false;
};
} // namespace Game
