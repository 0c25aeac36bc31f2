/*
 * Each frame finds the player by tag and stores its position, then, while the follower is visible
 * and not stopped, moves toward a point above the player at a capped speed. The visibility
 * callbacks switch following on and off.
 */
#include "game/level/PlayerFollower.h"

#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using TolvaEngine::Vector3;

namespace
{
constexpr float kFollowerHeight = 5.0f;
} // namespace

void PlayerFollower::Update()
{
    // Looked up every frame: the player may come and go.
    player = TolvaEngine::GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
    if (player != nullptr)
        targetPosition = player->get_transform()->get_position();
    if (stopped || player == nullptr || !following)
        return;
    const Vector3 at = targetPosition;
    targetPosition = Vector3(at.x, at.y + kFollowerHeight, at.z);
    cilnat::Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 position = Vector3::MoveTowards(transform->get_position(), targetPosition, followSpeed * TolvaEngine::Time::get_deltaTime());
    transform->set_position(position);
    const Vector3 scale = transform->get_localScale();
    // Flips only from a scale of exactly 1 or -1: with the target at x 3, the follower at x 1 and
    // scale 1, the scale becomes -1; at equal x nothing turns.
    if ((targetPosition.x > position.x && scale.x == 1.0f) || (targetPosition.x < position.x && scale.x == -1.0f))
        transform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
}
} // namespace Game
