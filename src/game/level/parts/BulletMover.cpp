/*
 * Shifts x by speed times frame time, so speed -10 over 0.02 seconds moves the object by -0.2.
 */
#include "game/level/parts/BulletMover.h"

#include "api/time/Time.h"
#include "api/transforms/Transform.h"

namespace Game
{
void BulletMover::Update()
{
    cilnat::Ref<TolvaEngine::Transform> own = get_transform();
    TolvaEngine::Vector3 at = own->get_position();
    at.x += speed * TolvaEngine::Time::get_deltaTime();
    own->set_position(at);
}
} // namespace Game
