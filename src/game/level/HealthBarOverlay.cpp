#include "game/level/HealthBarOverlay.h"

#include "api/imgui/GUI.h"
#include "api/math/Rect.h"
#include "api/platform/Screen.h"

namespace Game
{
using TolvaEngine::GUI;
using TolvaEngine::Rect;

namespace
{
constexpr int32_t kPixelsPerHealthPoint = 3;
// The full fill; the group's width clips it to the health.
constexpr int32_t kBarWidth = 290;
} // namespace

void HealthBarOverlay::OnGUI()
{
    const int32_t height = TolvaEngine::Screen::get_height();
    GUI::DrawTexture(Rect(43.0f, float(height - 65), 314.0f, 36.0f), frameTexture);
    GUI::BeginGroup(Rect(55.0f, float(height - 55), float(health * kPixelsPerHealthPoint), 15.0f));
    GUI::DrawTexture(Rect(0.0f, 0.0f, float(kBarWidth), 15.0f), barTexture);
    GUI::EndGroup();
}
} // namespace Game
