/*
 * Counts down a random number of bounces and reflects the body's velocity at each one until the
 * blob dies. Start caches the components that the other methods use, so it has to run before them.
 * A trigger contact leads either to a bounce or to Die, which takes the blob out of the physics
 * and leaves its object in place until Remove destroys it.
 */
#include "game/level/props/BouncingBlob.h"

#include <cmath>

#include "api/logging/Debug.h"
#include "api/math/Random.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
// Hits drawn from [2, 4).
constexpr int32_t kBlobFewestHits = 2;
constexpr int32_t kBlobHitsEnd = 4;
constexpr float kBlobDeathRise = 2.0f;
constexpr int32_t kBlobDeathCopies = 2;
constexpr float kBlobSoundVolume = 0.5f;

// The upper bound is excluded, so the draw is 2 or 3. With 3, two contacts bounce and the third
// kills.
int32_t DrawHits() { return TolvaEngine::Random::Range(kBlobFewestHits, kBlobHitsEnd); }
} // namespace

void BouncingBlob::Start()
{
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    // What takes the hits: the blob's own collider, switched off when it dies.
    hitBehaviour = GetComponent<TolvaEngine::Collider2D>();
    animator = GetComponent<TolvaEngine::Animator>();
    hitsLeft = DrawHits();
}

// Draws a fresh hit count, then hands the body back to the physics and lets the collider take hits
// again.
void BouncingBlob::Activate()
{
    TolvaEngine::Debug::Log(Named(Text::kBlobActivateLog));
    hitsLeft = DrawHits();
    body->set_isKinematic(false);
    hitBehaviour->set_enabled(true);
}

void BouncingBlob::ResetHits() { hitsLeft = DrawHits(); }

void BouncingBlob::Remove() { TolvaEngine::Object::Destroy(get_gameObject()); }

void BouncingBlob::Die()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    // The rise comes first, so the death state plays 2 units above the point of contact.
    transform->Translate(Vector3::get_up() * kBlobDeathRise);
    body->set_simulated(false);
    hitBehaviour->set_enabled(false);
    for (int32_t i = 0; i < kBlobDeathCopies; ++i)
    {
        SpawnHere(this, deathPrefab);
        // A spawned copy's scripts may remove the blob, and its members must not be used after
        // that.
        GAME_RETURN_IF_GONE();
    }
    PlayNamedState(animator, Text::kBlobDeathState);
}

void BouncingBlob::OnTriggerEnter2D(Ref<TolvaEngine::Collider2D> other)
{
    Ref<System::String> tag = other->get_tag();
    if (tag == Named(Text::kBounceTag))
    {
        hitsLeft -= 1;
        // Checked before the bounce, so the last hit plays no bounce sound and leaves the velocity
        // unturned.
        if (hitsLeft <= 0)
        {
            Die();
            return;
        }
        audioSource->PlayOneShot(bounceClip, kBlobSoundVolume);
        const Vector2 v = body->get_velocity();
        const Vector3 own = get_transform()->get_position();
        const Vector3 theirs = other->get_transform()->get_position();
        // The larger distance between the centres picks the axis. With the blob 3 above and 1
        // beside the other object, velocity (4, -6) becomes (4, 6). Equal distances count as a
        // side hit.
        if (std::fabs(own.y - theirs.y) > std::fabs(own.x - theirs.x))
        {
            body->set_velocity(Vector2(v.x, -v.y));
            PlayNamedState(animator, Text::kBlobVerticalBounceState);
        }
        else
        {
            body->set_velocity(Vector2(-v.x, v.y));
            PlayNamedState(animator, Text::kBlobSideBounceState);
        }
        return;
    }
    if (tag == Named(Text::kDestructibleTag) || tag == Named(Text::kHazardTag))
        Die();
}
} // namespace Game
