// TolvaEngine.Display: the mouse position relative to a display. A touch device has no
// mouse over several displays, so the position is (0, 0) on display 0.
#include "scripting/bindings/BindingRegistrar.h"

namespace
{
int32_t RelativeMouseAt(int32_t /*x*/, int32_t /*y*/, int32_t* relativeX, int32_t* relativeY)
{
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}
} // namespace

void RegisterDisplayBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Display::RelativeMouseAtImpl", &RelativeMouseAt);
}
