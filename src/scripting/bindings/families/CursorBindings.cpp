// TolvaEngine.Cursor: a touch screen shows no cursor, so it reads as the screen's defaults
// whatever a script asked for: visible and not locked.
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
constexpr int32_t kCursorLockNone = 0;

bool GetVisible() { return true; }
int32_t GetLockState() { return kCursorLockNone; }
} // namespace

void RegisterCursorBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Cursor::get_visible", &GetVisible);
    registrar.Add("TolvaEngine.Cursor::get_lockState", &GetLockState);
}
