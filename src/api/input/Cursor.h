#pragma once
// TolvaEngine.Cursor: the system cursor's state as the screen manager keeps it. Queries only.
#include "cilnat/Class.h"

namespace TolvaEngine
{
enum class CursorLockMode : int32_t
{
    None = 0,
    Locked = 1,
    Confined = 2,
};

class Cursor : public System::Object
{
    CIL_CLASS(Cursor, System::Object)
public:
    Cursor() {}
    CIL_STATIC_METHOD(public, bool, get_visible, ());
    CIL_STATIC_METHOD(public, CursorLockMode, get_lockState, ());
    CIL_PROPERTY(visible, get_visible, );
    CIL_PROPERTY(lockState, get_lockState, );
};
} // namespace TolvaEngine
