/*
 * Three behaviours that the engine drives through its messages: one acts per frame, the other two
 * run Start as a coroutine that yields a wait. Constructors set defaults, and the last function
 * enters the classes in an image.
 */
#include "SampleScripts.h"

#include "api/logging/Debug.h"
#include "api/input/Input.h"
#include "api/math/Vector3.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "cilnat/Registration.h"

namespace SampleScripts
{
using TolvaEngine::Vector3;

AxisMover::AxisMover()
{
    axis = System::String::New("Horizontal");
    speed = 3.0f;
}

void AxisMover::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    // With the axis at 1, speed 3 and a frame of 0.02 s the step is 0.06 units, so the pace does
    // not depend on the frame rate.
    const float step = TolvaEngine::Input::GetAxis(axis) * speed * TolvaEngine::Time::get_deltaTime();
    transform->set_position(transform->get_position() + Vector3(step, 0.0f, 0.0f));
}

DelayedActivator::DelayedActivator() { delay = 2.0f; }

Ref<IEnumerator> DelayedActivator::Start()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(delay);
    // The target may have gone while this waited; a destroyed object equals null.
    if (target == nullptr)
        co_return;
    target->SetActive(true);
    TolvaEngine::Debug::Log(target->get_name() + " turned on");
}

PositionLogger::PositionLogger() { interval = 1.0f; }

Ref<IEnumerator> PositionLogger::Start()
{
    for (;;)
    {
        // Read anew on each pass; the log comes before the wait, so the first line has no delay.
        const Vector3 position = get_transform()->get_position();
        TolvaEngine::Debug::Log(get_name() + " position " + position.ToString());
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(interval);
    }
}

void RegisterSampleScripts(cilnat::ImageBuilder& image)
{
    image.Class<AxisMover>("", "AxisMover");
    image.Class<DelayedActivator>("", "DelayedActivator");
    image.Class<PositionLogger>("", "PositionLogger");
}
} // namespace SampleScripts
