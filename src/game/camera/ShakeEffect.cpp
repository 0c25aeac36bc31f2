#include "game/camera/ShakeEffect.h"

#include "api/math/Random.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "api/transforms/Transform.h"
#include "game/util/FrameTime.h"

namespace Game
{
void ShakeEffect::Shake(float m, float duration)
{
    // Where it stands under its parent: a camera carried by a moving target goes back to its
    // place under the target, not to where the target was when the shake began.
    if (!shaking)
        restPosition = get_transform()->get_localPosition();
    shaking = true;
    magnitude = m;
    StartCoroutine(StopShakeAfter(duration));
}

void ShakeEffect::Update()
{
    // The steps are a frame's: a paused frame holds the camera where it is.
    if (!(magnitude > 0.0f) || !FrameHasTime())
        return;
    const float ry = TolvaEngine::Random::get_value();
    const float rx = TolvaEngine::Random::get_value();
    Ref<TolvaEngine::Transform> transform = get_transform();
    const TolvaEngine::Vector3 p = transform->get_localPosition();
    // Each step within plus or minus the magnitude of where it is now: the steps add up.
    transform->set_localPosition(TolvaEngine::Vector3(p.x + rx * 2.0f * magnitude - magnitude, p.y + ry * 2.0f * magnitude - magnitude, p.z));
}

Ref<System::Collections::IEnumerator> ShakeEffect::StopShakeAfter(float duration)
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(duration);
    magnitude = 0.0f;
    get_transform()->set_localPosition(restPosition);
    shaking = false;
}
} // namespace Game
