/*
 * Fades a screen texture between clear and black, one step per frame while fadingIn or fadingOut
 * is set. The fade-in ends by clearing its flag and disabling the texture; the fade-out leaves its
 * flag set, so later frames keep the texture black.
 */
#include "game/level/ScreenFadeOverlay.h"

#include "api/math/Color.h"
#include "api/math/Rect.h"
#include "api/platform/Screen.h"
#include "api/time/Time.h"
#include "api/ui/GUIElement.h"

namespace Game
{
using TolvaEngine::Color;
using TolvaEngine::GUITexture;

namespace
{
// At or below this alpha the fade-in ends; at or above the other the fade-out snaps to black.
constexpr float kClearCutOff = 0.005f;
constexpr float kBlackCutOff = 0.95f;
} // namespace

void ScreenFadeOverlay::Update()
{
    if (fadingIn)
        FadeInStep();
    if (fadingOut)
        FadeOutStep();
}

void ScreenFadeOverlay::FitToScreen()
{
    const float width = float(TolvaEngine::Screen::get_width());
    const float height = float(TolvaEngine::Screen::get_height());
    GetComponent<GUITexture>()->set_pixelInset(TolvaEngine::Rect(0.0f, 0.0f, width, height));
}

void ScreenFadeOverlay::FadeToClear()
{
    cilnat::Ref<GUITexture> texture = GetComponent<GUITexture>();
    // Each step covers a share of the remaining distance: with a share of 0.1, alpha 1 becomes
    // 0.9, then 0.81. The approach keeps slowing, which is why FadeInStep snaps to clear at a
    // cut-off.
    texture->set_color(Color::Lerp(texture->get_color(), Color::get_clear(), fadeSpeed * TolvaEngine::Time::get_deltaTime()));
}

void ScreenFadeOverlay::FadeToBlack()
{
    cilnat::Ref<GUITexture> texture = GetComponent<GUITexture>();
    texture->set_color(Color::Lerp(texture->get_color(), Color::get_black(), fadeSpeed * TolvaEngine::Time::get_deltaTime()));
}

void ScreenFadeOverlay::FadeInStep()
{
    FadeToClear();
    cilnat::Ref<GUITexture> texture = GetComponent<GUITexture>();
    if (texture->get_color().a <= kClearCutOff)
    {
        texture->set_color(Color::get_clear());
        texture->set_enabled(false);
        fadingIn = false;
    }
}

void ScreenFadeOverlay::FadeOutStep()
{
    // A finished fade-in leaves the texture disabled, so it must be on again before the black can
    // show.
    GetComponent<GUITexture>()->set_enabled(true);
    FadeToBlack();
    cilnat::Ref<GUITexture> texture = GetComponent<GUITexture>();
    if (texture->get_color().a >= kBlackCutOff)
        texture->set_color(Color::get_black());
}
} // namespace Game
