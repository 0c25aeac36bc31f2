/*
 * Runs a companion whose Update first ties its life to the host and then, while moving is set,
 * chases a spot by the player. Appearing on screen, throwing and reappearing set that flag; timing
 * out, arriving and leaving the screen clear it. The side flag links the parts: it selects the
 * chase target, the facing that counts as arrival and the direction of the next side jump.
 */
#include "game/actors/BossFamiliar.h"

#include "api/math/Color.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Material.h"
#include "api/time/Time.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
// The left-side spot and the jump of a side switch.
constexpr float kFamiliarSideOffset = 80.0f;
constexpr float kFamiliarThrowAhead = 10.0f;
constexpr float kFamiliarThrowRise = 8.0f;
constexpr float kFamiliarThrowSpeedX = 85.0f;
constexpr float kFamiliarThrowSpeedY = -45.0f;
} // namespace

void BossFamiliar::Awake()
{
    moveSpeed = startSpeed;
    animator = GetComponent<TolvaEngine::Animator>();
}

// The null test comes first so that the tag is read only from a host that exists.
bool BossFamiliar::HostGone() const { return host == nullptr || host->get_tag() == Named(Text::kDefeatedTag); }

void BossFamiliar::Update()
{
    // The host's end is the familiar's, and its last throw ends with it; the step still runs
    // this frame.
    if (HostGone())
    {
        if (projectile != nullptr)
            TolvaEngine::Object::Destroy(projectile);
        TolvaEngine::Object::Destroy(get_gameObject());
    }
    if (player == nullptr)
        player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
    if (!moving)
        return;
    const float dt = TolvaEngine::Time::get_deltaTime();
    moveSpeed += dt;
    moveTimer -= dt;
    // Timing out refills the timer for the next chase but keeps the speed reached; only an arrival
    // resets the speed. The movement below still runs in this frame.
    if (moveTimer <= 0.0f)
    {
        moving = false;
        PlayNamedState(animator, Text::kFamiliarStopState);
        moveTimer = moveDuration;
    }
    Ref<TolvaEngine::Transform> transform = get_transform();
    Ref<TolvaEngine::Transform> chased = player->get_transform();
    const Vector3 p = chased->get_position();
    const Vector3 at = transform->get_position();
    // With the player at x 200 the target is x 120 on the left side and 200 otherwise. The
    // familiar keeps its own z.
    const Vector3 target(onLeftSide ? p.x - kFamiliarSideOffset : p.x, p.y, at.z);
    const Vector3 moved = Vector3::MoveTowards(at, target, moveSpeed * dt);
    transform->set_position(moved);
    // Arrived only while the player faces the familiar's side.
    const float facing = chased->get_localScale().x;
    // Exact comparison works because MoveTowards returns the target itself once it is within
    // reach. On the spot with the player facing the other way, the chase stays on and the speed
    // keeps growing.
    if (moved.x != target.x || moved.y != target.y || facing != (onLeftSide ? -1.0f : 1.0f))
        return;
    PlayNamedState(animator, onLeftSide ? Text::kFamiliarLeftArrivalState : Text::kFamiliarRightArrivalState);
    moving = false;
    moveSpeed = startSpeed;
}

void BossFamiliar::OnBecameVisible()
{
    moving = true;
    autoMove = true;
}

void BossFamiliar::OnBecameInvisible()
{
    moving = false;
    autoMove = false;
}

void BossFamiliar::ThrowFromHost()
{
    if (HostGone())
        return;
    Ref<TolvaEngine::Transform> from = host->get_transform();
    const Vector3 p = from->get_position();
    const bool facingLeft = from->get_localScale().x == -1.0f;
    // The projectile goes toward +x when the host's x scale is -1: from a host at x 100 it starts
    // at 110 with a velocity of (85, -45). Otherwise it starts at 90 and flies at -85.
    const float side = facingLeft ? 1.0f : -1.0f;
    Ref<GameObject> thrown = TolvaEngine::Object::Instantiate(
        projectilePrefab, Vector3(p.x + side * kFamiliarThrowAhead, p.y + kFamiliarThrowRise, p.z), from->get_rotation());
    GAME_RETURN_IF_GONE();
    thrown->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(side * kFamiliarThrowSpeedX, kFamiliarThrowSpeedY));
    // Only the latest throw is remembered, so only that one is destroyed with the host.
    projectile = thrown;
    // Starts the chase even when autoMove is off, unlike Reappear.
    moving = true;
}

void BossFamiliar::SwitchSides()
{
    if (HostGone())
        return;
    Ref<TolvaEngine::Transform> hostTransform = host->get_transform();
    const Vector3 scale = hostTransform->get_localScale();
    if (scale.x != 0.0f)
        hostTransform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
    PlayNamedState(animator, Text::kFamiliarSwitchState);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // Uses the side before the flip: from x 200 on the right it jumps to 120, and the next switch
    // returns it to 200. This is the same 80 units the chase target shifts by.
    transform->set_position(Vector3(p.x + (onLeftSide ? kFamiliarSideOffset : -kFamiliarSideOffset), p.y, p.z));
    onLeftSide = !onLeftSide;
}

void BossFamiliar::Reappear()
{
    if (HostGone())
        return;
    // The marker takes the host's position but the familiar's rotation.
    Ref<GameObject> left =
        TolvaEngine::Object::Instantiate(markerPrefab, host->get_transform()->get_position(), get_transform()->get_rotation());
    GAME_RETURN_IF_GONE();
    left->GetComponent<TolvaEngine::Renderer>()->get_material()->set_color(TolvaEngine::Color::get_red());
    marker = left;
    // With no spawn points the familiar reappears where it is.
    if (spawnPoints->Length() > 0)
        get_transform()->set_position((*spawnPoints)[TolvaEngine::Random::Range(0, spawnPoints->Length())]->get_position());
    if (autoMove)
        moving = true;
}
} // namespace Game
