/*
 * Turns the finger's press and drag into the player's left, right and up flags. A press clears the
 * flags and stores the point that later drag events are measured from. Each drag event picks the
 * axis with the larger offset and goes through ApplyHorizontal or ApplyVertical to Show, which
 * updates flags, indicator and animation together so they agree. Start has to run before the first
 * event, as it finds the player controller and animator the handlers use.
 */
#include "game/input/SwipePad.h"

#include <cmath>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "game/actors/PlayerController.h"
#include "game/flow/LevelManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Transform;

namespace
{
// A drag up to this far from the press point along both axes is no swipe.
constexpr float kSwipePadThreshold = 40.0f;

void SwipeLog(const char* text) { TolvaEngine::Debug::Log(Named(text)); }
} // namespace

void SwipePad::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    if (controlledPlayer == nullptr)
    {
        Ref<PersistentSaveManager> saves = PersistentSaveManager::instance;
        Ref<LevelManager> hud = saves != nullptr ? saves->hud : GameObject::Find(Named(Text::kHudObjectName))->GetComponent<LevelManager>();
        controlledPlayer = hud->player;
    }
    playerController = controlledPlayer->GetComponent<PlayerController>();
}

void SwipePad::HandlePointerDown(Info eventInfo)
{
    playerController->upPressed = false;
    playerController->leftPressed = false;
    playerController->rightPressed = false;
    SwipeLog(Text::kSwipePressText);
    PlayNamedState(animator, Text::kSwipePressState);
    indicator->get_transform()->set_position(centreMark->get_position());
    pressPosition = eventInfo->get_position();
}

void SwipePad::HandleDrag(Info eventInfo)
{
    const TolvaEngine::Vector2 position = eventInfo->get_position();
    dragDelta = position - pressPosition;
    // Both offsets have to be within the threshold, and exactly 40 still counts as none. Coming
    // back near the press point therefore clears a direction taken earlier in the same drag.
    if (std::fabs(dragDelta.y) <= kSwipePadThreshold && std::fabs(dragDelta.x) <= kSwipePadThreshold)
    {
        swipeDirection = 0.0f;
        ApplyHorizontal(0.0f);
    }
    else if (std::fabs(dragDelta.x) > std::fabs(dragDelta.y))
    {
        // From a press at (100, 100), a drag to (160, 130) gives offsets 60 and 30, so the
        // horizontal axis wins with 1, right. Equal offsets such as (50, 50) go to the vertical
        // branch.
        swipeDirection = TolvaEngine::Mathf::Sign(position.x - pressPosition.x);
        ApplyHorizontal(swipeDirection);
    }
    else
    {
        swipeDirection = TolvaEngine::Mathf::Sign(position.y - pressPosition.y);
        ApplyVertical(swipeDirection);
    }
}

void SwipePad::HandlePointerUp(Info) { PlayNamedState(animator, Text::kSwipePulseState); }

void SwipePad::Show(bool up, bool left, bool right, const Ref<Transform>& mark)
{
    playerController->upPressed = up;
    playerController->leftPressed = left;
    playerController->rightPressed = right;
    indicator->get_transform()->set_position(mark->get_position());
    PlayNamedState(animator, Text::kSwipePulseState);
}

void SwipePad::ApplyHorizontal(float direction)
{
    if (direction == 1.0f)
    {
        SwipeLog(Text::kSwipeRightText);
        Show(false, false, true, rightMark);
    }
    else if (direction == -1.0f)
    {
        SwipeLog(Text::kSwipeLeftText);
        Show(false, true, false, leftMark);
    }
    else
        Show(false, false, false, centreMark);
}

void SwipePad::ApplyVertical(float direction)
{
    if (direction == 1.0f)
    {
        SwipeLog(Text::kSwipeUpText);
        Show(true, false, false, upMark);
    }
    else
    {
        // Down has no flag: it is logged, then clears the three flags and returns the indicator to
        // the centre, as no swipe does.
        if (direction == -1.0f)
            SwipeLog(Text::kSwipeDownText);
        Show(false, false, false, centreMark);
    }
}
} // namespace Game
