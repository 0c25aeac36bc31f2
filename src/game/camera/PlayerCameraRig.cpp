/*
 * Moves its own transform after the player, framed relative to an anchor. Start finds the player
 * and, if none is set, the nearest anchor. Each Update picks a look-ahead from the held keys or
 * the way walked since the last rest, then lets the follow flags decide per axis whether the
 * target is the anchor or the player, and eases toward it. The look-ahead, rest point and vertical
 * offset carry over between frames.
 */
#include "game/camera/PlayerCameraRig.h"

#include "api/objects/GameObject.h"
#include "api/time/Time.h"
#include "game/actors/PlayerController.h"
#include "game/util/GameText.h"

namespace Game
{
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kLookAheadDistance = 32.0f;
// The look-ahead turns only once the player is this far from where it last stood still.
constexpr float kLookAheadTurnDistance = 25.0f;
constexpr float kClimbToFollow = 40.0f;
constexpr float kDropToFollow = 55.0f;
constexpr float kBothWaysOffset = 20.0f;
constexpr float kOneWayOffset = 45.0f;
constexpr float kLoweredDrop = 50.0f;
constexpr float kLoweredSmoothing = 1.0f;
constexpr float kSmoothing = 2.5f;
constexpr float kCameraBehindPlayer = 20.0f;
// Anchors farther than this from the player are never picked.
constexpr float kAnchorSearchRange = 1000.0f;

Vector2 PlanarOf(Vector3 v) { return Vector2(v.x, v.y); }
} // namespace

void PlayerCameraRig::Start()
{
    player = TolvaEngine::GameObject::FindGameObjectWithTag(System::String::New(Text::kPlayerTag))->get_transform();
    controller2D = player->GetComponent<CharacterController2D>();
    playerController = player->GetComponent<PlayerController>();
    if (anchor == nullptr)
    {
        float best = kAnchorSearchRange;
        auto anchors = TolvaEngine::GameObject::FindGameObjectsWithTag(System::String::New(Text::kCameraAnchorTag));
        for (int32_t i = 0; i < anchors->Length(); ++i)
        {
            Ref<TolvaEngine::Transform> candidate = (*anchors)[i]->get_transform();
            const float d = Vector2::Distance(PlanarOf(candidate->get_position()), PlanarOf(player->get_position()));
            // The comparison is strict, so of two equally near anchors the earlier one in the
            // array stays.
            if (best > d)
            {
                anchor = candidate;
                best = d;
            }
        }
    }
    ready = true;
}

void PlayerCameraRig::ChooseLookAhead(Vector2 at)
{
    // Left wins when both keys are held. If no case applies, the last look-ahead stays, so the
    // view does not swing back when the player stops.
    if (playerController->leftKeyHeld)
        lookAhead = -kLookAheadDistance;
    else if (playerController->rightKeyHeld)
        lookAhead = kLookAheadDistance;
    else if (restPoint.x > at.x && distanceFromRest > kLookAheadTurnDistance)
        lookAhead = -kLookAheadDistance;
    else if (restPoint.x < at.x && distanceFromRest > kLookAheadTurnDistance)
        lookAhead = kLookAheadDistance;
}

float PlayerCameraRig::ChooseTargetY(float p)
{
    const float a = anchor->get_position().y;
    if (followUp && followDown)
        return p + verticalOffset;
    // With the anchor at y = 10 and an offset of 45, a player at 49 leaves the target at 10, while
    // one at 50 moves it to 95. Following down mirrors this from 55 below the anchor.
    if (followUp)
        return p >= a + kClimbToFollow ? p + verticalOffset : a;
    if (followDown)
        return p <= a - kDropToFollow ? p + verticalOffset : a;
    return a;
}

float PlayerCameraRig::ChooseTargetX(float playerX)
{
    const float q = playerX + lookAhead;
    const float b = anchor->get_position().x;
    if (followRight && followLeft)
        return q;
    // The anchor acts as a stop on one side. With it at 100 and q at 122, following right gives
    // 122 and following left gives 100.
    if (followRight)
        return b >= q ? b : q;
    if (followLeft)
        return b <= q ? b : q;
    return b;
}

void PlayerCameraRig::Update()
{
    const Vector3 position = player->get_position();
    const Vector2 at = PlanarOf(position);
    // While no move is held the rest point travels with the player, so the distance grows only
    // during a walk.
    if (!playerController->moveLeftHeld && !playerController->moveRightHeld)
        restPoint = at;
    // Judged on the distance of the previous frame.
    ChooseLookAhead(at);
    distanceFromRest = Vector2::Distance(at, restPoint);
    ready = true;
    verticalDrop = lowered ? kLoweredDrop : 0.0f;
    smoothing = lowered ? kLoweredSmoothing : kSmoothing;
    targetY = ChooseTargetY(position.y);
    targetX = ChooseTargetX(position.x);
    // Set after ChooseTargetY, so a change of the follow flags reaches the target height one frame
    // later.
    verticalOffset = followUp && followDown ? kBothWaysOffset : kOneWayOffset;
    const Vector3 target(targetX, targetY - verticalDrop, position.z - kCameraBehindPlayer);
    Ref<TolvaEngine::Transform> transform = get_transform();
    // The factor grows with the frame time: at 0.02 seconds it is 0.05 normally and 0.02 when
    // lowered, which makes the lowered view slower to settle.
    transform->set_position(Vector3::Slerp(transform->get_position(), target, TolvaEngine::Time::get_smoothDeltaTime() * smoothing));
}
} // namespace Game
