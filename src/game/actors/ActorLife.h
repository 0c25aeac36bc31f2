#pragma once
// The life of the game's characters and hazards: what touching them costs the player, and
// whether they stop the player's shots.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class ActorLife : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ActorLife, TolvaEngine::MonoBehaviour)
public:
    ActorLife() {}

    // What the player loses on contact.
    CIL_FIELD(public, int32_t, damage) = 0;
    // The player's shots that touch it are blocked and deal nothing.
    CIL_FIELD(public, bool, blocksShots) = false;
    // What the actor has taken and what it can take; a watcher finishes it when they meet.
    CIL_FIELD(public, int32_t, currentLife) = 0;
    CIL_FIELD(public, int32_t, maxLife) = 0;
    // Set once the actor is done for; respawners wait for it.
    CIL_FIELD(public, bool, finished) = false;

    // Invoked by name after a delay when the actor is let loose; nothing to do on its own.
    CIL_METHOD(public, void, Release, ()) {}
};
} // namespace Game
