/*
 * Declares the static script interface to the display and the device, with the enums its queries
 * return. Apart from the three-argument SetResolution, which forwards to the full one, the methods
 * are implemented as engine calls.
 */
#pragma once
// TolvaEngine.Screen and TolvaEngine.SystemInfo: the screen manager's resolution and
// display values, and the device queries, each read through its binding.
#include <cstdint>

#include "cilnat/Class.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
// The engine's integer is taken as this enum with no translation, so the numbers must stay equal
// to the engine's.
enum class ScreenOrientation : int32_t
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
    // Shares the value 3 with LandscapeLeft, so the two compare equal and a switch cannot have a
    // case for both.
    Landscape = 3,
};

enum class OperatingSystemFamily : int32_t
{
    Other = 0,
    MacOSX = 1,
    Windows = 2,
    Linux = 3,
};

// Also returned by the engine as a bare integer; renumbering an entry would change what a reading
// means.
enum class DeviceType : int32_t
{
    Unknown = 0,
    Handheld = 1,
    Console = 2,
    Desktop = 3,
};

class Screen : public System::Object
{
    CIL_CLASS(Screen, System::Object)
public:
    CIL_STATIC_METHOD(public, void, SetResolution, (int32_t width, int32_t height, bool fullscreen, int32_t preferredRefreshRate));
    // Any refresh rate (0).
    CIL_STATIC_METHOD(public, void, SetResolution, (int32_t width, int32_t height, bool fullscreen))
    {
        SetResolution(width, height, fullscreen, 0);
    }
    CIL_STATIC_METHOD(public, bool, get_fullScreen, ());
    CIL_STATIC_METHOD(public, int32_t, get_width, ());
    CIL_STATIC_METHOD(public, int32_t, get_height, ());
    CIL_STATIC_METHOD(public, float, get_dpi, ());
    CIL_STATIC_METHOD(public, ScreenOrientation, get_orientation, ());
    // The empty last argument leaves the property without a setter; full screen, width and height
    // are changed together through SetResolution.
    CIL_PROPERTY(fullScreen, get_fullScreen, );
    CIL_PROPERTY(width, get_width, );
    CIL_PROPERTY(height, get_height, );
    CIL_PROPERTY(dpi, get_dpi, );
    CIL_PROPERTY(orientation, get_orientation, );
};

class SystemInfo : public System::Object
{
    CIL_CLASS(SystemInfo, System::Object)
public:
    CIL_STATIC_METHOD(public, OperatingSystemFamily, get_operatingSystemFamily, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, get_deviceName, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, get_deviceModel, ());
    CIL_STATIC_METHOD(public, DeviceType, get_deviceType, ());
    CIL_PROPERTY(operatingSystemFamily, get_operatingSystemFamily, );
    CIL_PROPERTY(deviceName, get_deviceName, );
    CIL_PROPERTY(deviceModel, get_deviceModel, );
    CIL_PROPERTY(deviceType, get_deviceType, );
};
} // namespace TolvaEngine
