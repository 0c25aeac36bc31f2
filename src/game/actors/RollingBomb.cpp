/*
 * Rolls a bomb sideways in Update and adds effects at three moments: a timed trail, ground bounces
 * and one burst past a fixed x. The trail runs apart from the frame loop, on a named invoke that
 * Start arms and DropTrail arms again. Spawning and shaking can run scripts that end the bomb, so
 * the code checks that it still exists before it goes on.
 */
#include "game/actors/RollingBomb.h"

#include "api/components/Camera.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/camera/ShakeEffect.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector3;

namespace
{
constexpr float kBombSoundVolume = 0.5f;
constexpr float kBombTrailInterval = 0.15f;
// The trail falls this far behind the bomb, scaled by its scale x.
constexpr float kBombTrailBehind = -10.0f;
// The bomb bursts once it is beyond this x.
constexpr float kBombBurstX = 376.0f;
// The burst's pieces, in order, each at its own draw around the bomb.
constexpr int kBombPiecesA = 4;
constexpr int kBombPiecesB = 2;
constexpr int kBombPiecesC = 3;
// Integer draws leave out their upper end: a piece lands from 20 left to 19 right of the bomb, and
// from 10 below to 19 above it.
constexpr int32_t kBombBurstSpreadX = 20;
constexpr int32_t kBombBurstBelow = -10;
constexpr int32_t kBombBurstAbove = 20;
// A bounce: debris and the impact this far under the bomb, debris spread this far aside.
constexpr float kBombBounceBelow = 10.0f;
constexpr int32_t kBombBounceSpread = 10;
constexpr float kBombShakeMagnitude = 1.0f;
constexpr float kBombShakeDuration = 0.12f;
} // namespace

void RollingBomb::Start()
{
    Invoke(Named(Text::kTrailMethod), kBombTrailInterval);
    audioSource = GetComponent<TolvaEngine::AudioSource>();
}

void RollingBomb::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 forward = ScaleX(transform) == 1.0f ? Vector3::get_right() : Vector3::get_left();
    transform->Translate(forward * (speed * TolvaEngine::Time::get_deltaTime()));
    if (transform->get_position().x > kBombBurstX && !burstDone)
    {
        Burst();
        // A return inside Burst leaves only Burst, so the check is made again before the field is
        // written.
        GAME_RETURN_IF_GONE();
        // The burst does not destroy the bomb, which rolls on; without this flag it would burst
        // again on every later frame beyond the limit.
        burstDone = true;
    }
}

void RollingBomb::Burst()
{
    const struct
    {
        Ref<GameObject> prefab;
        int count;
    } pieces[] = {{debrisPrefabA, kBombPiecesA}, {debrisPrefabB, kBombPiecesB}, {debrisPrefabC, kBombPiecesC}};
    for (const auto& piece : pieces)
        for (int i = 0; i < piece.count; ++i)
        {
            Ref<TolvaEngine::Transform> transform = get_transform();
            const Vector3 p = transform->get_position();
            // x first, then y, drawn anew for every piece.
            const int32_t dx = Random::Range(-kBombBurstSpreadX, kBombBurstSpreadX);
            const int32_t dy = Random::Range(kBombBurstBelow, kBombBurstAbove);
            TolvaEngine::Object::Instantiate(piece.prefab, Vector3(p.x + float(dx), p.y + float(dy), 0.0f), transform->get_rotation());
            GAME_RETURN_IF_GONE();
        }
}

void RollingBomb::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (!HasTag(collision->get_gameObject(), Text::kGroundTag))
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    Vector3 p = transform->get_position();
    const int32_t dx = Random::Range(-kBombBounceSpread, kBombBounceSpread);
    TolvaEngine::Object::Instantiate(debrisPrefabA, Vector3(p.x + float(dx), p.y - kBombBounceBelow, 0.0f), transform->get_rotation());
    GAME_RETURN_IF_GONE();
    // Read again, since the debris just spawned may have run scripts that moved the bomb.
    p = transform->get_position();
    TolvaEngine::Object::Instantiate(impactPrefab, Vector3(p.x, p.y - kBombBounceBelow, 0.0f), transform->get_rotation());
    GAME_RETURN_IF_GONE();
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(kBombShakeMagnitude, kBombShakeDuration);
    GAME_RETURN_IF_GONE();
    audioSource->PlayOneShot(bounceSound, kBombSoundVolume);
    body->AddForce(TolvaEngine::Vector2::get_up() * bounceForce, TolvaEngine::ForceMode2D::Impulse);
}

void RollingBomb::DropTrail()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // At scale x 1 and x 100 the piece falls at 90, at scale x -1 at 110: behind the bomb either
    // way.
    TolvaEngine::Object::Instantiate(trailPrefab, Vector3(p.x + ScaleX(transform) * kBombTrailBehind, p.y, 0.0f),
                                     transform->get_rotation());
    GAME_RETURN_IF_GONE();
    // Each call arms one successor, so an extra call from elsewhere would start a second chain of
    // trail pieces.
    Invoke(Named(Text::kTrailMethod), kBombTrailInterval);
}

void RollingBomb::PlaySound(Ref<TolvaEngine::AudioClip> clip)
{
    if (visible)
        audioSource->PlayOneShot(clip, kBombSoundVolume);
}

void RollingBomb::OnBecameInvisible()
{
    // Destroy takes effect only at the end of the frame; the cleared flag keeps PlaySound silent
    // until then.
    visible = false;
    TolvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game
