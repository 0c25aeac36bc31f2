// The coroutines of the health component: the hit flash, the knockback, the death convulsion,
// the low-health flash and the boss's health-bar intro.
#include <cmath>

#include "api/components/Component.h"
#include "api/math/Mathf.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/actors/BossRoles.h"
#include "game/actors/Damageable.h"
#include "game/actors/PlayerController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/actors/HitFlashPattern.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::Color;
using TolvaEngine::Vector3;

namespace
{
constexpr float kDamageableSideThrow = 1.5f;
// Bodies taller than this are only thrown sideways.
constexpr float kDamageableTallBody = 16.0f;
constexpr float kDamageableJitterStep = 0.03f;
// Taken off the elapsed share of deathDuration, so the convulsion is at its weakest one tenth of
// the way in.
constexpr float kDamageableJitterStart = 0.1f;
constexpr float kDamageableMaxScaleJitter = 1.5f;
constexpr float kDamageableMaxAngleJitter = 80.0f;
constexpr float kDamageableLowHealthFlashLength = 0.1f;
constexpr float kDamageableIntroLock = 1.5f;
// One sixteenth, which a float holds exactly: sixteen steps from empty land on 1 with no rounding
// left over, and take about 1.6 seconds at the tick below.
constexpr float kDamageableBarStep = 0.0625f;
constexpr float kDamageableBarTick = 0.1f;
constexpr float kDamageableTickVolume = 0.5f;

Ref<TolvaEngine::WaitForSeconds> PauseFor(float seconds) { return cilnat::NewObject<TolvaEngine::WaitForSeconds>(seconds); }

// The first component of the object that plays the role, or null.
template<class Role>
Ref<Role> FindRole(const Ref<TolvaEngine::GameObject>& object)
{
    // Roles are interfaces that different scripts may implement, so every script is fetched and
    // tried in component order.
    Ref<cilnat::Array<Ref<TolvaEngine::MonoBehaviour>>> scripts = object->GetComponents<TolvaEngine::MonoBehaviour>();
    for (int32_t i = 0; i < scripts->Length(); ++i)
        if (Ref<Role> role = cilnat::As<Role>((*scripts)[i]); role.Object() != nullptr)
            return role;
    return nullptr;
}
} // namespace

// Needs a sprite renderer. Its material is the renderer's own instance, so other bodies with the
// same sprite keep their look.
void Damageable::ShowLook(Ref<TolvaEngine::Shader> shader, Color color)
{
    spriteRenderer->get_material()->set_shader(shader);
    spriteRenderer->set_color(color);
}

Ref<IEnumerator> Damageable::HitFlash()
{
    int32_t passes = 0;
    while (true)
    {
        ShowLook(normalShader, normalColor);
        // The only way out lies after the normal look is restored and before the next shift, so a
        // finished flash leaves neither colour nor offset behind.
        if (passes >= HitFlashPattern::kPasses)
            co_return;
        get_transform()->Translate(Vector3(HitFlashPattern::kShift, 0.0f, 0.0f));
        co_yield PauseFor(HitFlashPattern::kStep);
        ShowLook(flashShader, Color::get_white());
        // Both shifts are relative, so they cancel out even while a knockback moves the body
        // between them.
        get_transform()->Translate(Vector3(-HitFlashPattern::kShift, 0.0f, 0.0f));
        co_yield PauseFor(HitFlashPattern::kStep);
        ++passes;
    }
}

// Moves the transform directly instead of applying a force. The attacker must not be null, and a
// body without a collider needs a sprite to take its height from.
Ref<IEnumerator> Damageable::KnockbackMotion(Ref<TolvaEngine::GameObject> attacker)
{
    if (body != nullptr)
        body->set_simulated(false);
    float elapsed = 0.0f;
    const float height = bodyCollider != nullptr ? bodyCollider->get_size().y : spriteRenderer->get_sprite()->get_rect().get_height();
    const Vector3 away = Centre(height) - attacker->get_transform()->get_position();
    const float distance = away.get_magnitude();
    // An attacker right at the centre gives no direction to be thrown in.
    if (distance == 0.0f)
    {
        // The loop that would switch the body back on is not reached on this path, so it is done
        // here.
        if (body != nullptr)
            body->set_simulated(true);
        co_return;
    }
    const TolvaEngine::Vector2 direction(away.x / distance, away.y / distance);
    const bool tall = bodyCollider != nullptr && bodyCollider->get_size().y > kDamageableTallBody;
    while (elapsed < deathDuration)
    {
        // Runs from 0 to 2 over deathDuration, and the squared falloff below uses up the throw by
        // the halfway point. With 0.5 seconds, t is 0.5 after 0.125 and the share is 0.75; from
        // 0.25 on it is 0 or less, which Lerp clamps to no movement.
        const float t = elapsed / (deathDuration * 0.5f);
        Ref<TolvaEngine::Transform> transform = get_transform();
        const Vector3 p = transform->get_position();
        // Measured from the current position on each frame, so the steps add up rather than
        // closing in on one fixed point.
        const Vector3 target(p.x + direction.x * kDamageableSideThrow, tall ? p.y : p.y + direction.y * knockbackForce, 0.0f);
        transform->set_position(Vector3::Lerp(p, target, 1.0f - t * t));
        elapsed += TolvaEngine::Time::get_smoothDeltaTime();
        if (body != nullptr)
            body->set_simulated(true);
        co_yield nullptr;
    }
}

Ref<IEnumerator> Damageable::DeathJitter(float duration)
{
    using TolvaEngine::Mathf;
    using TolvaEngine::Random;
    float remaining = duration;
    float elapsed = 0.0f;
    while (remaining > 0.0f)
    {
        const float dt = TolvaEngine::Time::get_deltaTime();
        elapsed += dt;
        const float t = elapsed / deathDuration - kDamageableJitterStart;
        // Squaring makes the growth slow at first. With half of deathDuration elapsed t is 0.4 and
        // its square 0.16, so each scale factor lies between 0.76 and 1.24 and the angle within
        // 12.8 degrees either way.
        const float scaleJitter = Mathf::Lerp(0.0f, kDamageableMaxScaleJitter, t * t);
        const float angleJitter = Mathf::Lerp(0.0f, kDamageableMaxAngleJitter, t * t);
        Ref<TolvaEngine::Transform> transform = get_transform();
        const Vector3 s = transform->get_localScale();
        const float a = Random::Range(1.0f - scaleJitter, 1.0f + scaleJitter);
        const float b = Random::Range(1.0f - scaleJitter, 1.0f + scaleJitter);
        // Multiplies the present scale, so the distortions build on one another. Only the rotation
        // is put back at the end.
        transform->set_localScale(Vector3(s.x * a, s.y * b, 0.0f));
        transform->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, Random::Range(-angleJitter, angleJitter)));
        remaining -= dt;
        co_yield PauseFor(kDamageableJitterStep);
    }
    get_transform()->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 0.0f));
}

Ref<IEnumerator> Damageable::LowHealthFlash()
{
    while (!isDead)
    {
        // Lerp clamps the share to 0 to 1. Full health gives 0 and the slow pause, two thirds
        // gives 0.5, and half gives 1 and the fast pause. The absolute value keeps a health below
        // zero at the fast end as well.
        const float pause =
            TolvaEngine::Mathf::Lerp(lowHealthSlowInterval, lowHealthFastInterval, std::fabs(maxHealth / health - 1.0f));
        co_yield PauseFor(pause);
        ShowLook(flashShader, flashColor);
        co_yield PauseFor(kDamageableLowHealthFlashLength);
        ShowLook(normalShader, normalColor);
    }
}

Ref<IEnumerator> Damageable::HealthBarIntro()
{
    Ref<PlayerController> player = hud->player->GetComponent<PlayerController>();
    player->inputLocked = true;
    player->lockTimer = kDamageableIntroLock;
    // The held directions are cleared along with the lock, so neither stays set from before it.
    player->rightHeld = false;
    player->leftHeld = false;
    // The entrance is optional. The check after it ends the intro if starting the entrance removed
    // this object.
    if (Ref<IBossEntrance> entrance = FindRole<IBossEntrance>(get_gameObject()); entrance.Object() != nullptr)
    {
        entrance->BeginEntrance(Ref<TolvaEngine::MonoBehaviour>(this));
        GAME_CO_RETURN_IF_GONE();
    }
    // Started on the HUD, so it belongs to that object and does not stop with this one.
    hud->StartCoroutine(Named(Text::kBarIntroMethod));
    Ref<TolvaEngine::UI::Image> bar = hud->foeBar;
    // A bar that is already full is not filled again.
    if (bar->get_fillAmount() < 1.0f)
        bar->set_fillAmount(0.0f);
    hud->foeIcon->set_enabled(true);
    hud->foeIcon->set_sprite(hudPortrait);
    while (bar->get_fillAmount() < 1.0f)
    {
        // Each step plays its tick and waits; a bar that was already full skips the loop and goes
        // straight to releasing the boss.
        bar->set_fillAmount(bar->get_fillAmount() + kDamageableBarStep);
        audioSource->PlayOneShot(barTickSound, kDamageableTickVolume);
        co_yield PauseFor(kDamageableBarTick);
    }
    Ref<TolvaEngine::GameObject> boss = hud->bossObject;
    // Tagged only now, after the bar has filled, so the boss does not count as an enemy by its tag
    // during the intro.
    boss->set_tag(Named(Text::kEnemyTag));
    if (boss->get_name() != Named(Text::kBossObjectName))
        co_return;
    // A boss that holds nothing back (the side-entry boss) has no controller: the tag is all.
    Ref<IBossController> controller = FindRole<IBossController>(boss);
    if (controller.Object() == nullptr)
        co_return;
    // From here the boss may act. The controller's target can be another object than the boss, so
    // that one is tagged too, and it must carry a Damageable of its own, which becomes open to
    // hits as the last step.
    controller->set_waiting(false);
    Ref<TolvaEngine::GameObject> target = controller->get_target();
    target->set_tag(Named(Text::kEnemyTag));
    target->GetComponent<Damageable>()->invulnerable = false;
}
} // namespace Game
