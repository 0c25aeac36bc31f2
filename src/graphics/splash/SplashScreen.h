#pragma once
// The engine's splash screen, drawn inside the rendering view while the first scene loads: a
// background (colour, optionally a texture with a slow zoom), the project's logos one after
// another, each fading in and out, optionally with the engine logo, then a half-second fade of
// the whole screen. Configured by the player settings' splash fields; timed by the platform
// clock. Main thread only.
#include <cstdint>

#include "core/math/Rectf.h"

class SplashScreenSettings;
class Texture2D;

// 0 not started, 1 showing logos, 2 final fade, 3 finished.
enum SplashScreenState : int32_t
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFading = 2,
    kSplashFinished = 3,
};

inline constexpr const char* kEngineSplashLogoPath = "TolvaSplash-cube.png";
inline constexpr const char* kSplashMaterialShaderName = "Hidden/Internal-GUITexture";
// Every logo shows at least this long; the final fade takes kSplashFadeSeconds.
inline constexpr float kSplashMinimumLogoSeconds = 2.0f;
inline constexpr float kSplashFadeSeconds = 0.5f;

void BeginSplashScreen();
// Advances the sequence when started; when not started, true if the splash is disabled.
bool IsSplashScreenFinished();
bool IsSplashScreenFading();
// The final fade starts now.
void EndSplashScreen();
// Pausing freezes the timing; resuming moves the current step on by the time paused.
void PauseSplashScreen(bool pause);
bool IsSplashScreenEnabled();
// The player-loop step: begins the splash at its first call, then draws it until finished.
void DrawSplashScreen(int32_t display);

// The background texture for a screen of this size (the portrait one when the screen is taller
// than wide and one is set, else the landscape one) with its coordinate rectangle and aspect.
Texture2D* ChooseSplashBackground(const SplashScreenSettings& settings, float width, float height, Rectf& uvs, float& aspect);

SplashScreenState GetSplashScreenState();
// The current logo's index: -1 for the engine logo shown alone, -2 while no logo is shown.
int32_t GetSplashScreenLogoIndex();
// Forgets the sequence and frees its material (shutdown, tests).
void ResetSplashScreen();
