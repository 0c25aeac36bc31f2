#pragma once
// A boss's companion. It lives only as long as its host (a beaten host counts as gone; its last
// projectile goes with it), and its animations call it to throw a
// projectile from the host, to flip the host and jump to the other side, and to vanish to one of
// its spawn points leaving a red marker at the host. After a throw it chases a spot beside the
// player, faster every second, until it times out or arrives while the player faces its way.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"

namespace Game
{
class BossFamiliar : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BossFamiliar, TolvaEngine::MonoBehaviour)
public:
    BossFamiliar() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, host);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectilePrefab);
    // Its renderer turns red.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, markerPrefab);
    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Transform>>>, spawnPoints);
    // The chase speed at the start and after each arrival; it grows by one each second.
    CIL_FIELD(public, float, startSpeed) = 0.0f;
    // Seconds a chase lasts before it times out.
    CIL_FIELD(public, float, moveDuration) = 0.0f;
    // Found by tag when not set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);

    // The chase aims 80 units left of the player when set, else at the player.
    CIL_RUNTIME_FIELD(public, bool, onLeftSide) = false;
    CIL_RUNTIME_FIELD(public, bool, moving) = false;
    // Reappearing starts a chase while set (while the familiar is on screen).
    CIL_RUNTIME_FIELD(public, bool, autoMove) = false;
    CIL_RUNTIME_FIELD(public, float, moveSpeed) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, moveTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, projectile);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, marker);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ());
    CIL_METHOD(public, void, OnBecameInvisible, ());
    // Reached by animation events.
    CIL_METHOD(public, void, ThrowFromHost, ());
    CIL_METHOD(public, void, SwitchSides, ());
    CIL_METHOD(public, void, Reappear, ());

private:
    // The animation's calls can still come in the frame whose Update found the host gone, or
    // while this behaviour is switched off and its Update does not look: they do nothing then.
    bool HostGone() const;
};
} // namespace Game
