// The side-entry boss's defeat: the arena is cleared, time slows to a quarter, the boss is thrown
// up, freezes at the top and bursts in a chain of tinted explosions before it flies off.
#include "api/audio/AudioSource.h"
#include "api/components/Camera.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/actors/SideEntryBoss.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kDefeatGravity = 10.0f;
constexpr float kDefeatSlowMotion = 0.25f;
constexpr float kDefeatPieceRise = 24.0f;
constexpr float kDefeatPieceSpeed = 60.0f;
// Thrown up and away from the player, later flying off ahead.
constexpr float kDefeatThrowX = 50.0f;
constexpr float kDefeatThrowY = 80.0f;
constexpr float kDefeatFlyOffX = 100.0f;
constexpr float kDefeatFlyOffY = 80.0f;
constexpr int32_t kDefeatExplosions = 14;
constexpr int32_t kDefeatSpread = 16;
constexpr int32_t kDefeatRise = 32;
// One draw in this many adds a spark.
constexpr int32_t kDefeatSparkDraws = 3;
constexpr float kDefeatExplosionPause = 0.02f;
constexpr float kDefeatFinalPause = 0.7f;

// A point by the boss, drawn anew for each piece.
Vector3 DefeatExplosionPoint(const Vector3& at)
{
    const int32_t dx = Random::Range(-kDefeatSpread, kDefeatSpread);
    const int32_t dy = Random::Range(0, kDefeatRise);
    return Vector3(at.x + float(dx), at.y + float(dy), 0.0f);
}
} // namespace

void SideEntryBoss::ClearTagged(const char* tag, std::initializer_list<const char*> names, Ref<GameObject> effect)
{
    Ref<cilnat::Array<Ref<GameObject>>> found = GameObject::FindGameObjectsWithTag(Named(tag));
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        Ref<GameObject> object = (*found)[i];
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
        if (IsGone(this))
            return;
        TolvaEngine::Object::Destroy(object);
    }
}

void SideEntryBoss::Defeat()
{
    for (Ref<GameObject> part : {phaseTwoPart, companionPart})
    {
        TolvaEngine::Object::Instantiate(blastPrefab, part->get_transform()->get_position(), TolvaEngine::Quaternion::get_identity());
        if (IsGone(this))
            return;
        TolvaEngine::Object::Destroy(part);
    }
    ClearTagged(Text::kEnemyTag, {Text::kDefeatClearedFirst, Text::kDefeatClearedSecond, Text::kDefeatClearedThird}, blastPrefab);
    if (IsGone(this))
        return;
    ClearTagged(Text::kHazardTag, {Text::kDefeatClearedHazard}, puffPrefab);
    if (IsGone(this))
        return;
    Shake(1.0f, 0.12f);
    if (IsGone(this))
        return;
    player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
    damageable->hud->musicSource->Stop();

    Ref<GameObject> self = get_gameObject();
    self->set_tag(Named(Text::kDefeatedTag));
    defeated = true;
    Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>();
    body->set_gravityScale(kDefeatGravity);

    defeatOverlay->GetComponent<TolvaEngine::Renderer>()->set_enabled(true);
    Ref<TolvaEngine::Transform> overlay = defeatOverlay->get_transform();
    overlay->set_position(TolvaEngine::Camera::get_main()->get_transform()->get_position());
    overlay->set_parent(nullptr);

    TolvaEngine::Time::set_timeScale(kDefeatSlowMotion);
    PlayState(Text::kBossDefeatState);
    PlaySound(roarSound);

    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    Ref<GameObject> piece =
        TolvaEngine::Object::Instantiate(defeatPiecePrefab, Vector3(p.x, p.y + kDefeatPieceRise, 0.0f), transform->get_rotation());
    if (IsGone(this))
        return;
    piece->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(0.0f, kDefeatPieceSpeed));
    // Thrown away from the player; a player level with the boss counts as on its left.
    if (player->get_transform()->get_position().x > p.x)
    {
        transform->set_localScale(Vector3(1.0f, 1.0f, 0.0f));
        body->set_velocity(Vector2(kDefeatThrowX, kDefeatThrowY));
        return;
    }
    transform->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
    body->set_velocity(Vector2(-kDefeatThrowX, kDefeatThrowY));
    piece->get_transform()->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
}

Ref<IEnumerator> SideEntryBoss::DeathExplosions()
{
    for (int32_t i = 0; i < kDefeatExplosions; ++i)
    {
        const Ref<TolvaEngine::Transform> transform = get_transform();
        const Vector3 at = transform->get_position();
        const TolvaEngine::Quaternion rotation = transform->get_rotation();
        for (const Ref<GameObject>& prefab : {puffPrefab, blastPrefab})
        {
            Ref<GameObject> piece = TolvaEngine::Object::Instantiate(prefab, DefeatExplosionPoint(at), rotation);
            if (IsGone(this))
                co_return;
            piece->GetComponent<TolvaEngine::SpriteRenderer>()->set_color(blastTint);
        }
        if (Random::Range(0, kDefeatSparkDraws) == 1)
        {
            TolvaEngine::Object::Instantiate(sparkPrefab, DefeatExplosionPoint(at), rotation);
            if (IsGone(this))
                co_return;
        }
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kDefeatExplosionPause);
    }
    PlaySound(finalSound);
    PlayState(Text::kBossFinalState);
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kDefeatFinalPause);
    PlaySound(jumpSound);
    Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>();
    body->set_gravityScale(kDefeatGravity);
    bodyCollider->set_enabled(false);
    const bool facingRight = get_transform()->get_localScale().x == 1.0f;
    body->set_velocity(Vector2(facingRight ? kDefeatFlyOffX : -kDefeatFlyOffX, kDefeatFlyOffY));
    TolvaEngine::Object::Instantiate(rewardPrefab, rewardPoint->get_position(), get_transform()->get_rotation());
}
} // namespace Game
