/*
 * Reads display and device values from the engine and sends it resolution changes, one internal
 * call per method. The calls are static, so no object is passed, and nothing is stored between
 * reads.
 */
#include "api/platform/Screen.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

void Screen::SetResolution(int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate)
{
    // The argument order must match the signature string: width, height, fullscreen flag, refresh
    // rate. The three-argument overload ends here with a rate of 0.
    static constinit api::InternalCall<void(int32_t, int32_t, bool, int32_t)> set(
        "TolvaEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)");
    set(width, height, fullscreen, preferredRefreshRate);
}

bool Screen::get_fullScreen()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.Screen::get_fullScreen()");
    return get();
}

int32_t Screen::get_width()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.Screen::get_width()");
    return get();
}

int32_t Screen::get_height()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.Screen::get_height()");
    return get();
}

float Screen::get_dpi()
{
    static constinit api::InternalCall<float()> get("TolvaEngine.Screen::get_dpi()");
    return get();
}

ScreenOrientation Screen::get_orientation()
{
    // The enum is the call's return type directly, which works because its underlying type is
    // fixed to int32_t; a returned 3 compares equal to both LandscapeLeft and Landscape.
    static constinit api::InternalCall<ScreenOrientation()> get("TolvaEngine.Screen::get_orientation()");
    return get();
}

OperatingSystemFamily SystemInfo::get_operatingSystemFamily()
{
    static constinit api::InternalCall<OperatingSystemFamily()> get("TolvaEngine.SystemInfo::get_operatingSystemFamily()");
    return get();
}

Ref<System::String> SystemInfo::get_deviceName()
{
    // The string comes back as a bare object pointer and is wrapped as a String reference here.
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.SystemInfo::get_deviceName()");
    return Ref<System::String>::FromObject(get());
}

Ref<System::String> SystemInfo::get_deviceModel()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.SystemInfo::get_deviceModel()");
    return Ref<System::String>::FromObject(get());
}

DeviceType SystemInfo::get_deviceType()
{
    static constinit api::InternalCall<DeviceType()> get("TolvaEngine.SystemInfo::get_deviceType()");
    return get();
}
} // namespace TolvaEngine
