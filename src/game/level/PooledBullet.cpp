/*
 * Keeps bullets in one static list that they join on Awake and leave on OnDestroy, and reuses them
 * by switching their objects on and off. Spawn hands out an inactive one, Update flies it along
 * its own up direction, and leaving view parks it for a later Spawn.
 */
#include "game/level/PooledBullet.h"

#include "api/objects/GameObject.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"

namespace Game
{
using TolvaEngine::Vector3;

namespace
{
constexpr float kBulletSpeed = 4.0f;
} // namespace

void PooledBullet::Awake()
{
    if (pool.Get() == nullptr)
        pool = BulletList::New();
    pool->Add(this);
}

void PooledBullet::OnDestroy()
{
    if (pool.Get() == nullptr)
        return;
    pool->Remove(this);
    // Dropping the empty list makes Spawn return null early and the next Awake build a new one.
    if (pool->Count() == 0)
        pool = nullptr;
}

void PooledBullet::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->set_position(transform->get_position() + transform->get_up() * (TolvaEngine::Time::get_deltaTime() * kBulletSpeed));
}

void PooledBullet::Deactivate() { get_gameObject()->SetActive(false); }

Ref<PooledBullet> PooledBullet::Spawn(Vector3 position, Vector3 eulerAngles)
{
    Ref<BulletList> bullets = pool;
    if (bullets == nullptr)
        return nullptr;
    for (int32_t i = 0; i < bullets->Count(); ++i)
    {
        Ref<PooledBullet> bullet = (*bullets)[i];
        if (bullet->get_gameObject()->get_activeSelf())
            continue;
        // Placed while still inactive, so scripts woken by the activation already see the new
        // position and angles.
        bullet->get_transform()->set_position(position);
        bullet->get_transform()->set_eulerAngles(eulerAngles);
        bullet->get_gameObject()->SetActive(true);
        return bullet;
    }
    return nullptr;
}
} // namespace Game
