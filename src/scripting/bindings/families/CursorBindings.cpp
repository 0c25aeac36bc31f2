// TolvaEngine.Cursor: the cursor's visibility and lock state as the screen manager keeps them
// (on a touch screen, its defaults: visible and not locked).
#include "player/platform/ScreenManager.h"
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
bool GetVisible() { return GetScreenManager().GetCursorVisible(); }
int32_t GetLockState() { return GetScreenManager().GetCursorLockState(); }
} // namespace

void RegisterCursorBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Cursor::get_visible", &GetVisible);
    registrar.Add("TolvaEngine.Cursor::get_lockState", &GetLockState);
}
