#pragma once
// Fades two UI graphics together from one colour to another over a time.
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "ui/core/Graphic.h"

namespace Game
{
class ColorFader : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ColorFader, TolvaEngine::MonoBehaviour)
public:
    ColorFader() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, graphicA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::UI::Graphic>, graphicB);
    CIL_FIELD(public, TolvaEngine::Color, fromColor);
    CIL_FIELD(public, TolvaEngine::Color, toColor);
    // Seconds.
    CIL_FIELD(public, float, duration) = 0.0f;

    // Starts FadeRoutine by name.
    CIL_METHOD(public, void, StartFade, ());
    // Each frame both graphics take the colour for the time gone; at the end the last colour.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FadeRoutine, ());
};
} // namespace Game
