#include "api/input/Cursor.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
bool Cursor::get_visible()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.Cursor::get_visible()");
    return get();
}
CursorLockMode Cursor::get_lockState()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.Cursor::get_lockState()");
    return CursorLockMode(get());
}
} // namespace TolvaEngine
