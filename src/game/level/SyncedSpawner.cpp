#include "game/level/SyncedSpawner.h"

#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

void SyncedSpawner::Start()
{
    spriteRenderer = GetComponent<TolvaEngine::SpriteRenderer>();
    // The emitter point itself is not drawn.
    spriteRenderer->set_sprite(nullptr);
    for (int32_t i = 0; i < linkedEmitters->Length(); ++i)
        (*linkedEmitters)[i]->GetComponent<SyncedSpawner>()->follower = true;
}

void SyncedSpawner::Update()
{
    if (follower || !(emitting || alwaysActive))
        return;
    timer += TolvaEngine::Time::get_deltaTime();
    if (!(timer >= interval))
        return;
    if (!SpawnAt(get_gameObject()))
        return;
    Ref<Objects> linked = linkedEmitters;
    for (int32_t i = 0; i < linked->Length(); ++i)
        if (!SpawnAt((*linked)[i]))
            return;
    // The timer starts again from 0, not from what the volley left over.
    timer = 0.0f;
}

bool SyncedSpawner::SpawnAt(const Ref<GameObject>& at)
{
    Ref<TolvaEngine::Transform> transform = at->get_transform();
    const Vector3 p = transform->get_position();
    Ref<GameObject> shot = TolvaEngine::Object::Instantiate(prefab, Vector3(p.x, p.y, 0.0f), transform->get_rotation());
    // The copy's scripts may remove it, or this emitter, as they wake.
    GAME_RETURN_IF_GONE(false);
    shot->GetComponent<TolvaEngine::SpriteRenderer>()->set_color(tint);
    return true;
}

void GroupToggle::SetAllActive(bool active)
{
    Ref<Objects> group = objects;
    for (int32_t i = 0; i < group->Length(); ++i)
        (*group)[i]->SetActive(active);
}
} // namespace Game
