/*
 * Alternates between watching an actor and counting down to its replacement.
 */
#include "game/level/props/Respawner.h"

#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/ActorLife.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
void Respawner::Update()
{
    if (waiting)
    {
        timer -= TolvaEngine::Time::get_deltaTime();
        // The timer runs on below zero while blocked, so unblocking late spawns on the next
        // update.
        if (timer <= 0.0f && !blocked)
        {
            current = SpawnHere(this, prefab);
            waiting = false;
        }
        return;
    }
    if (current->GetComponent<ActorLife>()->finished)
    {
        timer = delay;
        waiting = true;
    }
}
} // namespace Game
