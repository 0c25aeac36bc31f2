#pragma once
// Walks a character over the ground plane from two input axes, eases a look-ahead offset for
// the camera, and animates the character by moving its material's texture over a sprite sheet,
// one row of cells per walking direction.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/physics/Colliders.h"
#include "api/rendering/Renderer.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"
#include "game/camera/CameraOffsetFollower.h"

namespace Game
{
class SpriteSheetWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpriteSheetWalker, TolvaEngine::MonoBehaviour)
public:
    SpriteSheetWalker();

    CIL_FIELD(public, cilnat::Ref<System::String>, horizontalAxis);
    CIL_FIELD(public, cilnat::Ref<System::String>, verticalAxis);
    CIL_FIELD(public, float, speed) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<CameraOffsetFollower>, cameraFollower);
    CIL_FIELD(public, float, lookAhead) = 0.0f;
    CIL_FIELD(public, float, smoothTime) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, sheetRenderer);
    CIL_FIELD(public, int32_t, sheetColumns) = 0;
    CIL_FIELD(public, int32_t, sheetRows) = 0;
    CIL_FIELD(public, float, frameInterval) = 0.0f;
    // Cells as (column, row), row 0 at the top of the sheet, in frame order.
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<TolvaEngine::Vector2>>, awayFrames);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<TolvaEngine::Vector2>>, towardFrames);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<TolvaEngine::Vector2>>, leftFrames);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<TolvaEngine::Vector2>>, rightFrames);
    CIL_FIELD(public, bool, mirrorLeft) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::CharacterController>, characterController);
    CIL_FIELD(public, int32_t, frameCounter) = 0;
    CIL_FIELD(public, TolvaEngine::Vector2, cellSize);
    CIL_FIELD(public, float, nextFrameTime) = 0.0f;
    CIL_FIELD(public, TolvaEngine::Vector3, offsetVelocity);
    CIL_FIELD(public, TolvaEngine::Vector3, lookOffset);
    CIL_FIELD(public, bool, mirrored) = false;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
};
} // namespace Game
