/*
 * Stages a boss's defeat as free functions that work on the boss passed in, so the progress lives
 * in the boss's own body, collider and scale. Throw sends it up, and UpdateFall, called each
 * frame, waits for the descent, freezes the body and starts the boss's explosion coroutine by
 * name. Explosions then bursts, pauses and gives back gravity for the fly-off. Spawning may end
 * the boss, so its presence is checked after nearly every spawn before the boss is used again.
 */
#include "game/actors/BossDefeat.h"

#include "api/animation/Animator.h"
#include "api/audio/AudioSource.h"
#include "api/components/Camera.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game::BossDefeat
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kDefeatPieceRise = 24.0f;
constexpr float kDefeatPieceSpeed = 60.0f;
constexpr float kDefeatThrowX = 50.0f;
constexpr float kDefeatThrowY = 80.0f;
constexpr float kDefeatFlyOffX = 100.0f;
constexpr float kDefeatFlyOffY = 80.0f;
constexpr int32_t kDefeatSpread = 16;
constexpr int32_t kDefeatRise = 32;
// One draw in this many adds a spark.
constexpr int32_t kDefeatSparkDraws = 3;
constexpr int32_t kDefeatBursts = 14;
constexpr float kDefeatBurstPause = 0.02f;
constexpr float kDefeatFinalPause = 0.7f;
constexpr float kDefeatVolume = 0.5f;

// A point by the boss, drawn anew for each piece.
Vector3 BurstPoint(const Vector3& at)
{
    // Integer draws leave out the upper bound: dx runs from -16 to 15 and dy from 0 to 31, so a
    // piece never appears below the boss's position.
    const int32_t dx = Random::Range(-kDefeatSpread, kDefeatSpread);
    const int32_t dy = Random::Range(0, kDefeatRise);
    return Vector3(at.x + float(dx), at.y + float(dy), 0.0f);
}
} // namespace

bool ClearTagged(TolvaEngine::MonoBehaviour& boss, const char* tag, std::initializer_list<const char*> names, const Ref<GameObject>& effect)
{
    Ref<cilnat::Array<Ref<GameObject>>> found = GameObject::FindGameObjectsWithTag(Named(tag));
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        Ref<GameObject> object = (*found)[i];
        // The array is filled once before the loop, so an object that went in the meantime is
        // skipped when its turn comes.
        if (object == nullptr)
            continue;
        Ref<System::String> name = object->get_name();
        bool named = false;
        for (const char* wanted : names)
            named = named || name == Named(wanted);
        if (!named)
            continue;
        Ref<TolvaEngine::Transform> at = object->get_transform();
        TolvaEngine::Object::Instantiate(effect, at->get_position(), at->get_rotation());
        // Stopping here leaves this object and the rest of the array undestroyed; the caller must
        // not go on with the boss after false.
        if (IsGone(&boss))
            return false;
        TolvaEngine::Object::Destroy(object);
    }
    return true;
}

Ref<GameObject> LaunchPiece(TolvaEngine::MonoBehaviour& boss, const Ref<GameObject>& prefab)
{
    Ref<TolvaEngine::Transform> transform = boss.get_transform();
    const Vector3 p = transform->get_position();
    Ref<GameObject> piece =
        TolvaEngine::Object::Instantiate(prefab, Vector3(p.x, p.y + kDefeatPieceRise, 0.0f), transform->get_rotation());
    // Checked before the piece is touched, so a caller that gets null has no piece to pass on to
    // Throw.
    if (IsGone(&boss))
        return nullptr;
    piece->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(0.0f, kDefeatPieceSpeed));
    return piece;
}

// The scale set here lasts beyond the throw: Explosions reads it to choose the fly-off direction,
// so a boss thrown right at 50 also flies off right, at 100. The piece is used only for a left
// throw and must not be null then; thrown right, it keeps its own scale.
void Throw(TolvaEngine::MonoBehaviour& boss, const Ref<GameObject>& piece, bool toRight)
{
    Ref<TolvaEngine::Transform> transform = boss.get_transform();
    Ref<TolvaEngine::Rigidbody2D> body = boss.GetComponent<TolvaEngine::Rigidbody2D>();
    if (toRight)
    {
        transform->set_localScale(Vector3(1.0f, 1.0f, 0.0f));
        body->set_velocity(Vector2(kDefeatThrowX, kDefeatThrowY));
        return;
    }
    transform->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
    body->set_velocity(Vector2(-kDefeatThrowX, kDefeatThrowY));
    piece->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
}

bool UpdateFall(TolvaEngine::MonoBehaviour& boss, const Ref<TolvaEngine::Behaviour>& bodyCollider)
{
    Ref<TolvaEngine::Rigidbody2D> body = boss.GetComponent<TolvaEngine::Rigidbody2D>();
    // A frozen body (no gravity until its fly-off) is frozen once: thrown against a wall, the
    // contacts push it down again, and each new start of the explosions would leave a reward.
    if (body->get_velocity().y < 0.0f && bodyCollider->get_enabled() && body->get_gravityScale() != 0.0f)
    {
        // Frozen at the top of the defeat flight.
        body->set_velocity(Vector2(0.0f, 0.0f));
        // Zero gravity both holds the boss in the air and marks it as frozen, which keeps the
        // condition above from starting the explosions again in the next frame.
        body->set_gravityScale(0.0f);
        boss.StartCoroutine(Named(Text::kDeathExplosionsMethod));
        if (IsGone(&boss))
            return false;
    }
    // Runs on every call, so time already recovers while the boss is still rising.
    RecoverTimeScale();
    return true;
}

void RecoverTimeScale()
{
    // Growth is a share of the current scale: at 0.25 with a delta of 0.01 the result is 0.255. A
    // step may overshoot, as 0.99 with a delta of 0.02 gives 1.0296, and the next call sets it to
    // 1. A scale of 0 stays 0.
    const float scale = TolvaEngine::Time::get_timeScale();
    if (scale < 1.0f)
        TolvaEngine::Time::set_timeScale(scale + scale * 2.0f * TolvaEngine::Time::get_deltaTime());
    else if (scale > 1.0f)
        TolvaEngine::Time::set_timeScale(1.0f);
}

namespace
{
// One burst by the boss; false when the boss went.
bool Burst(TolvaEngine::MonoBehaviour& boss, const Pieces& pieces)
{
    const Ref<TolvaEngine::Transform> transform = boss.get_transform();
    const Vector3 at = transform->get_position();
    const TolvaEngine::Quaternion rotation = transform->get_rotation();
    // Each of the two pieces gets its own random point but the same tint, so both prefabs need a
    // SpriteRenderer. The spark below keeps its own colour.
    for (const Ref<GameObject>& prefab : {pieces.first, pieces.second})
    {
        Ref<GameObject> piece = TolvaEngine::Object::Instantiate(prefab, BurstPoint(at), rotation);
        if (IsGone(&boss))
            return false;
        piece->GetComponent<TolvaEngine::SpriteRenderer>()->set_color(pieces.tint);
    }
    if (Random::Range(0, kDefeatSparkDraws) == 1)
    {
        TolvaEngine::Object::Instantiate(pieces.spark, BurstPoint(at), rotation);
        if (IsGone(&boss))
            return false;
    }
    return true;
}

void PlayOnBoss(TolvaEngine::MonoBehaviour& boss, const Ref<TolvaEngine::AudioClip>& clip)
{
    boss.GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(clip, kDefeatVolume);
}
} // namespace

// The parameters are taken by value because the coroutine outlives the call that creates it;
// references could dangle after the first pause.
Ref<System::Collections::IEnumerator> Explosions(Ref<TolvaEngine::MonoBehaviour> boss, Pieces pieces, Ref<TolvaEngine::AudioClip> finalSound,
                                                 Ref<TolvaEngine::AudioClip> flyOffSound, Ref<TolvaEngine::Behaviour> bodyCollider,
                                                 Ref<GameObject> reward, Ref<TolvaEngine::Transform> rewardPoint)
{
    for (int32_t i = 0; i < kDefeatBursts; ++i)
    {
        // Ending here also skips the final sound, the fly-off and the reward.
        if (!Burst(*boss.Get(), pieces))
            co_return;
        // Fourteen bursts with 0.02 s after each make about 0.28 s before the final sound.
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kDefeatBurstPause);
    }
    PlayOnBoss(*boss.Get(), finalSound);
    PlayNamedState(boss->GetComponent<TolvaEngine::Animator>(), Text::kBossFinalState);
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kDefeatFinalPause);
    PlayOnBoss(*boss.Get(), flyOffSound);
    Ref<TolvaEngine::Rigidbody2D> body = boss->GetComponent<TolvaEngine::Rigidbody2D>();
    body->set_gravityScale(kGravity);
    // Gravity is back, so the zero-gravity mark no longer protects the falling boss. The disabled
    // collider now does: UpdateFall ignores a fall without it. Both change without a pause between
    // them, so no frame sees only one.
    bodyCollider->set_enabled(false);
    const bool facingRight = boss->get_transform()->get_localScale().x == 1.0f;
    body->set_velocity(Vector2(facingRight ? kDefeatFlyOffX : -kDefeatFlyOffX, kDefeatFlyOffY));
    // The reward is optional, but when one is given its point must be given too.
    if (reward != nullptr)
        TolvaEngine::Object::Instantiate(reward, rewardPoint->get_position(), boss->get_transform()->get_rotation());
}

void ShowOverlay(const Ref<GameObject>& overlay)
{
    overlay->GetComponent<TolvaEngine::Renderer>()->set_enabled(true);
    Ref<TolvaEngine::Transform> at = overlay->get_transform();
    // The camera's position is copied once; the overlay does not follow the camera afterwards.
    at->set_position(TolvaEngine::Camera::get_main()->get_transform()->get_position());
    at->set_parent(nullptr);
}

} // namespace Game::BossDefeat
