#include "game/level/SpinningBulletEmitter.h"

#include "api/input/Input.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/level/PooledBullet.h"

namespace Game
{
using TolvaEngine::Vector3;

namespace
{
constexpr float kDegreesPerSecond = 60.0f;
} // namespace

void SpinningBulletEmitter::OnDestroy()
{
    // Any emitter's end clears the reference, even one another emitter took over later.
    if (instance != nullptr)
        instance = nullptr;
}

void SpinningBulletEmitter::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->Rotate(Vector3::get_forward(), TolvaEngine::Time::get_deltaTime() * kDegreesPerSecond);
    if (TolvaEngine::Input::GetKeyDown(TolvaEngine::KeyCode::Space))
        PooledBullet::Spawn(transform->get_position(), transform->get_eulerAngles());
}
} // namespace Game
