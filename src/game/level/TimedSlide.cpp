#include "game/level/TimedSlide.h"

#include "cilnat/Coroutine.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"

namespace Game
{
using TolvaEngine::Vector3;

cilnat::Ref<System::Collections::IEnumerator> TimedSlide::SlideRoutine()
{
    const Vector3 start = slideTarget->get_transform()->get_position();
    const Vector3 end = start + slideOffset;
    float elapsed = 0.0f;
    while (elapsed < slideDuration)
    {
        elapsed += TolvaEngine::Time::get_deltaTime();
        // Lerp clamps the last step's factor above 1 onto the end point.
        slideTarget->get_transform()->set_position(Vector3::Lerp(start, end, elapsed / slideDuration));
        co_yield cilnat::NewObject<TolvaEngine::WaitForEndOfFrame>();
    }
    slideTarget->get_transform()->set_position(end);
}
} // namespace Game
