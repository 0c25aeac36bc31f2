/*
 * Launches the bomb with a single impulse and leaves its movement to physics, while each frame
 * copies the velocity into the animator and the sprite's facing. Contacts only add a sound and a
 * puff. The burst takes the body out of the simulation, starts the timed removal of the parts by
 * name and lowers the count kept by the StompBoss.
 */
#include "game/actors/BossBomb.h"

#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/actors/StompBoss.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kBombBounceVolume = 0.5f;
constexpr float kBombBurstStep = 0.1f;
} // namespace

void BossBomb::Start()
{
    // The direction is not normalized: with a lift of 1 and a force of 10 the impulse is (-10,
    // 10).
    body->AddForce(Vector2(-1.0f, float(launchLift)) * launchForce, TolvaEngine::ForceMode2D::Impulse);
}

void BossBomb::Update()
{
    const Vector2 velocity = body->get_velocity();
    animator->SetFloat(Named(Text::kBombFallParameter), velocity.y);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float facing = transform->get_localScale().x;
    // The sprite looks left at scale 1, so moving right mirrors it. Without sideways speed the
    // last facing stays.
    if (facing == 1.0f && velocity.x > 0.0f)
        transform->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
    else if (facing == -1.0f && velocity.x < 0.0f)
        transform->set_localScale(Vector3(1.0f, 1.0f, 0.0f));
}

void BossBomb::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (collision->get_collider()->get_gameObject()->get_tag() == Named(Text::kGroundTag))
        audioSource->PlayOneShot(bounceSound, kBombBounceVolume);
    Ref<cilnat::Array<TolvaEngine::ContactPoint2D>> contacts = collision->get_contacts();
    // A touch without contact points has nowhere to leave its puff.
    if (contacts->Length() == 0)
        return;
    // One puff per touch, at the first contact point, whatever was hit.
    const Vector2 at = (*contacts)[0].get_point();
    TolvaEngine::Object::Instantiate(burstEffect, Vector3(at.x, at.y, 0.0f), TolvaEngine::Quaternion::get_identity());
}

void BossBomb::Burst()
{
    body->set_velocity(Vector2(0.0f, 0.0f));
    body->set_simulated(false);
    StartCoroutine(Named(Text::kBombBurstMethod));
    GAME_RETURN_IF_GONE();
    GameObject::Find(Named(Text::kStompBossObjectName))->GetComponent<StompBoss>()->minionCount -= 1;
}

Ref<IEnumerator> BossBomb::BurstSequence()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBombBurstStep);
    // Part A goes 0.1 s after the burst and part B at 0.2 s; when the bomb went during A's puff, B
    // is left alone.
    if (!RemovePart(partA))
        co_return;
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kBombBurstStep);
    RemovePart(partB);
}

bool BossBomb::RemovePart(const Ref<TolvaEngine::Transform>& part)
{
    TolvaEngine::Object::Instantiate(burstEffect, part->get_position(), part->get_rotation());
    GAME_RETURN_IF_GONE(false);
    TolvaEngine::Object::Destroy(part->get_gameObject());
    return true;
}
} // namespace Game
