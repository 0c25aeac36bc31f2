#pragma once
// Covers the screen with a black legacy GUI texture and fades it: to clear when a scene starts,
// to black when it ends. Each frame moves the colour a share of the remaining way, and a
// cut-off snaps it to the target. The two flags are the interface: the scene data or another
// script sets them.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class ScreenFadeOverlay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ScreenFadeOverlay, TolvaEngine::MonoBehaviour)
public:
    ScreenFadeOverlay() {}

    // Interpolation factor per second of both fades.
    CIL_FIELD(public, float, fadeSpeed) = 1.5f;
    // Cleared by the overlay once the screen is clear.
    CIL_FIELD(public, bool, fadingIn) = false;
    // Never cleared: the screen stays black until the scene is replaced.
    CIL_FIELD(public, bool, fadingOut) = false;

    CIL_METHOD(public, void, Awake, ()) { FitToScreen(); }
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, FitToScreen, ());
    CIL_METHOD(public, void, FadeInStep, ());
    CIL_METHOD(public, void, FadeOutStep, ());
    CIL_METHOD(public, void, FadeToClear, ());
    CIL_METHOD(public, void, FadeToBlack, ());
};
} // namespace Game
