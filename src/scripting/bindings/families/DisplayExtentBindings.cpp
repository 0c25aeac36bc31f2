// TolvaEngine.Display: the system and rendering sizes of a display by the native handle the
// scripts hold (the shell's screen key). Asking activates the display.
#include <cstdint>

#include "player/platform/PlayerShell.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
void GetSystemExt(void* display, int32_t* width, int32_t* height)
{
    GetPlayerShell().GetDisplaySystemExtents(display, width, height);
}

void GetRenderingExt(void* display, int32_t* width, int32_t* height)
{
    GetPlayerShell().ActivateDisplay(display, width, height);
}
} // namespace

void RegisterDisplayExtentBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Display::GetSystemExtImpl", &GetSystemExt);
    registrar.Add("TolvaEngine.Display::GetRenderingExtImpl", &GetRenderingExt);
}
