// TolvaEngine.Screen: the size, density, orientation and full-screen state of the screen the
// player renders, and the scripts' resolution request, all through the screen manager. The
// request takes effect when the platform next makes its rendering surface.
#include "player/platform/ScreenManager.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
int32_t ScreenGetWidth() { return GetScreenManager().GetWidth(); }
int32_t ScreenGetHeight() { return GetScreenManager().GetHeight(); }
float ScreenGetDPI() { return GetScreenManager().GetDPI(); }
int32_t ScreenGetOrientation() { return GetScreenManager().GetScreenOrientation(); }
bool ScreenGetFullScreen() { return GetScreenManager().IsFullscreen(); }

void ScreenSetResolution(int32_t width, int32_t height, bool fullScreen, int32_t preferredRefreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullScreen, preferredRefreshRate);
}
} // namespace

void RegisterScreenBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Screen::get_fullScreen", &ScreenGetFullScreen);
    registrar.Add("TolvaEngine.Screen::get_height", &ScreenGetHeight);
    registrar.Add("TolvaEngine.Screen::get_width", &ScreenGetWidth);
    registrar.Add("TolvaEngine.Screen::get_dpi", &ScreenGetDPI);
    registrar.Add("TolvaEngine.Screen::SetResolution", &ScreenSetResolution);
    registrar.Add("TolvaEngine.Screen::get_orientation", &ScreenGetOrientation);
}
