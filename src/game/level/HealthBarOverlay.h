#pragma once
// Draws a health bar in the lower left corner of the screen with the immediate-mode GUI: the
// frame, and inside it the fill clipped to 3 pixels per health point. Other scripts set the
// health; the overlay only draws.
#include "api/components/MonoBehaviour.h"
#include "api/rendering/Texture.h"

namespace Game
{
using cilnat::Ref;

class HealthBarOverlay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HealthBarOverlay, TolvaEngine::MonoBehaviour)
public:
    HealthBarOverlay() {}
    CIL_FIELD(public, Ref<TolvaEngine::Texture>, barTexture);
    CIL_FIELD(public, Ref<TolvaEngine::Texture>, frameTexture);
    CIL_FIELD(public, int32_t, health) = 100;

    CIL_METHOD(public, void, OnGUI, ());
    CIL_METHOD(public, void, Update, ()) {}
};
} // namespace Game
