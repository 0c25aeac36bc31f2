#pragma once
// Slides another object of the scene once, when it starts: by a fixed offset over a fixed time,
// one straight step a frame at constant speed, and finally exactly onto the end point.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class TimedSlide : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TimedSlide, TolvaEngine::MonoBehaviour)
public:
    TimedSlide() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, slideTarget);
    CIL_FIELD(public, float, slideDuration) = 2.0f;
    // Back out of the screen by default.
    CIL_FIELD(public, TolvaEngine::Vector3, slideOffset) = TolvaEngine::Vector3(0.0f, 0.0f, -1.0f);

    CIL_METHOD(public, void, Start, ()) { StartCoroutine(SlideRoutine()); }
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, SlideRoutine, ());
};
} // namespace Game
