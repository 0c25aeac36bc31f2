#include "game/level/props/Respawner.h"

#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/ActorLife.h"

namespace Game
{
void Respawner::Update()
{
    if (waiting)
    {
        timer -= TolvaEngine::Time::get_deltaTime();
        if (timer <= 0.0f && !blocked)
        {
            cilnat::Ref<TolvaEngine::Transform> transform = get_transform();
            current = TolvaEngine::Object::Instantiate(prefab, transform->get_position(), transform->get_rotation());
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
