#pragma once
// Two level objects the player controller drives from its own trigger handling. A pressure
// platform sinks into its pressed state while the player is on it and rises when the player
// leaves; its animation calls back at either end. An arena lock wakes its enemies and raises
// its barriers when the player enters, until its key object is destroyed and clears it.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"

namespace Game
{
class PressurePlatform : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PressurePlatform, TolvaEngine::MonoBehaviour)
public:
    PressurePlatform() {}

    // The solid collider that the player's shots stop meeting while the platform is pressed.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Collider2D>, platformCollider);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, pressSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, releaseSound);

    CIL_RUNTIME_FIELD(public, bool, playerOn) = false;
    // The pressed animation has reached its end.
    CIL_RUNTIME_FIELD(public, bool, pressed) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);

    CIL_METHOD(public, void, Awake, ());
    // With one of the player's own components.
    CIL_METHOD(public, void, PlayerEntered, (cilnat::Ref<TolvaEngine::Component> other));
    CIL_METHOD(public, void, PlayerLeft, (cilnat::Ref<TolvaEngine::Component> other));
    // Animation events.
    CIL_METHOD(public, void, OnPressedEvent, ());
    CIL_METHOD(public, void, OnReleasedEvent, ());

private:
    void Follow(const cilnat::Ref<TolvaEngine::Component>& other, bool on, const char* state);
};

class ArenaLock : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ArenaLock, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;

    ArenaLock() {}

    // Up while the arena is entered and not cleared.
    CIL_FIELD(public, cilnat::Ref<Objects>, barriers);
    // Each carries a Damageable woken at entry.
    CIL_FIELD(public, cilnat::Ref<Objects>, enemies);
    CIL_FIELD(public, cilnat::Ref<Objects>, arenaObjects);
    // Switched on at entry and left on.
    CIL_FIELD(public, cilnat::Ref<Objects>, revealedObjects);
    // The player, written by the player controller after it enters.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, visitor);
    CIL_RUNTIME_FIELD(public, bool, cleared) = false;

    CIL_METHOD(public, void, EnterArena, ());
    // The arena's key object calls it when it is destroyed.
    CIL_METHOD(public, void, ClearArena, ());
};
} // namespace Game
