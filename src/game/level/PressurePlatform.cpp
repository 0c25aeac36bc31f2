/*
 * Runs two kinds of object on calls from outside: a platform whose enter and leave calls start an
 * animation, and an arena lock that switches groups of objects. For the platform, playerOn changes
 * at once while pressed waits for the animation's event, so the two can differ during the
 * movement. For the lock, EnterArena wakes the enemies before it switches on the groups, and does
 * nothing once ClearArena has set cleared.
 */
#include "game/level/PressurePlatform.h"

#include "game/actors/Damageable.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;

namespace
{
constexpr float kPlatformVolume = 0.5f;

// Each object's state, in order; false when a script the change woke removed this lock.
bool SetEach(const Ref<ArenaLock::Objects>& objects, bool active, TolvaEngine::Object* lock)
{
    for (int32_t i = 0; i < objects->Length(); ++i)
    {
        (*objects)[i]->SetActive(active);
        // SetActive can run scripts at once, so the lock is tested after each object and the
        // callers stop before touching its fields again.
        if (IsGone(lock))
            return false;
    }
    return true;
}
} // namespace

void PressurePlatform::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
}

void PressurePlatform::Follow(const Ref<TolvaEngine::Component>& other, bool on, const char* state)
{
    if (other->get_gameObject()->get_tag() != Named(Text::kPlayerTag))
        return;
    playerOn = on;
    PlayNamedState(animator, state);
}

void PressurePlatform::PlayerEntered(Ref<TolvaEngine::Component> other) { Follow(other, true, Text::kPlatformPressedState); }

void PressurePlatform::PlayerLeft(Ref<TolvaEngine::Component> other) { Follow(other, false, Text::kPlatformReleasedState); }

void PressurePlatform::OnPressedEvent()
{
    audioSource->PlayOneShot(pressSound, kPlatformVolume);
    pressed = true;
}

void PressurePlatform::OnReleasedEvent()
{
    audioSource->PlayOneShot(releaseSound, kPlatformVolume);
    pressed = false;
}

void ArenaLock::EnterArena()
{
    if (cleared)
        return;
    // The local reference holds the same array for the whole loop, even if a woken script assigns
    // another to enemies.
    Ref<Objects> woken = enemies;
    for (int32_t i = 0; i < woken->Length(); ++i)
    {
        (*woken)[i]->GetComponent<Damageable>()->SendWakeMessage();
        GAME_RETURN_IF_GONE();
    }
    for (const Ref<Objects>& objects : {barriers, arenaObjects, revealedObjects})
        if (!SetEach(objects, true, this))
            return;
}

void ArenaLock::ClearArena()
{
    for (const Ref<Objects>& objects : {barriers, arenaObjects})
        if (!SetEach(objects, false, this))
            return;
    cleared = true;
}
} // namespace Game
