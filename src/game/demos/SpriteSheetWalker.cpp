/*
 * Each frame turns the two axes into one direction, which drives the character's move, the eased
 * camera offset and the choice of sprite cells. Start must run first, since it finds the
 * controller and the camera follower and works out the cell size. The frame counter is shared by
 * all four directions, so a turn carries on from the current count instead of starting at the
 * first cell.
 */
#include "game/demos/SpriteSheetWalker.h"

#include <cmath>

#include "api/components/Camera.h"
#include "api/input/Input.h"
#include "api/math/Mathf.h"
#include "api/rendering/Material.h"
#include "api/time/Time.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

SpriteSheetWalker::SpriteSheetWalker()
{
    horizontalAxis = Named(Text::kHorizontalAxis);
    verticalAxis = Named(Text::kVerticalAxis);
}

void SpriteSheetWalker::Start()
{
    if (cameraFollower == nullptr)
        cameraFollower = TolvaEngine::Camera::get_main()->GetComponent<CameraOffsetFollower>();
    characterController = GetComponent<TolvaEngine::CharacterController>();
    // Both counts have to be set above zero for the cell size to be finite.
    cellSize = Vector2(1.0f / float(sheetColumns), 1.0f / float(sheetRows));
}

void SpriteSheetWalker::Update()
{
    const float dt = TolvaEngine::Time::get_deltaTime();
    Vector3 dir = Vector3(1.0f, 0.0f, 0.0f) * TolvaEngine::Input::GetAxis(horizontalAxis) +
                  Vector3(0.0f, 0.0f, 1.0f) * TolvaEngine::Input::GetAxis(verticalAxis);
    // Keeps diagonals from being faster: input (1, 0, 1) becomes about (0.71, 0, 0.71).
    dir = dir.get_normalized();
    characterController->Move(dir * speed * dt);

    const Vector3 aim = dir * lookAhead;
    lookOffset.x = TolvaEngine::Mathf::SmoothDamp(lookOffset.x, aim.x, offsetVelocity.x, smoothTime);
    lookOffset.y = TolvaEngine::Mathf::SmoothDamp(lookOffset.y, aim.y, offsetVelocity.y, smoothTime);
    lookOffset.z = TolvaEngine::Mathf::SmoothDamp(lookOffset.z, aim.z, offsetVelocity.z, smoothTime);
    cameraFollower->SetOffset(lookOffset.x, lookOffset.y, lookOffset.z);

    Ref<TolvaEngine::Material> material = sheetRenderer->get_material();
    const bool moving = dir.x != 0.0f || dir.y != 0.0f || dir.z != 0.0f;
    const float now = TolvaEngine::Time::get_time();
    // Time alone does not advance the animation: standing still keeps the count.
    if (now >= nextFrameTime && moving)
    {
        nextFrameTime = now + frameInterval;
        frameCounter += 1;
        const Vector2 scale = material->get_mainTextureScale();
        const float width = std::fabs(scale.x);
        // Uses the mirroring chosen in an earlier frame, as the direction is evaluated further
        // down. Taking the absolute width first keeps repeated flips from cancelling out.
        material->set_mainTextureScale(Vector2(mirrored ? -width : width, scale.y));
    }

    Ref<cilnat::Array<Vector2>> frames;
    if (dir.x > 0.0f)
    {
        frames = rightFrames;
        mirrored = false;
    }
    else if (dir.x < 0.0f)
    {
        frames = leftFrames;
        if (mirrorLeft)
            mirrored = true;
    }
    else if (dir.z > 0.0f)
        frames = awayFrames;
    else if (dir.z < 0.0f)
        frames = towardFrames;
    else
        return;
    // An empty array has no cell 0: the access raises the range error.
    const int32_t length = frames->Length();
    const Vector2 cell = (*frames)[length > 0 ? frameCounter % length : 0];
    // Rows count from the top but texture offsets from the bottom. On a 4 by 4 sheet, cell (2, 0)
    // gives x = 0.5 and y = 1 - 0.25 = 0.75.
    material->set_mainTextureOffset(Vector2(cell.x * cellSize.x, 1.0f - (cell.y + 1.0f) * cellSize.y));
}
} // namespace Game
