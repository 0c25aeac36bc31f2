#pragma once
// The VR device plug-in interface: a plug-in that obtains it from the plug-in interface
// registry registers its device descriptor (kept only when the build enables a device of
// that name) and asks for the active device's interface.
#include <cstddef>
#include <cstdint>

inline constexpr size_t kVRDeviceDescriptorSize = 832;
inline constexpr uint64_t kVRDevicePluginInterfaceHigh = 0x3C1FEEFF22F14E65ull;
inline constexpr uint64_t kVRDevicePluginInterfaceLow = 0x80CCBA4F19682DF3ull;

struct IVRDevicePluginInterface
{
    // The descriptor is 832 bytes beginning with the device's NUL-terminated name.
    void (*RegisterVRDevice)(const void* descriptor);
    void* (*GetVRDeviceInterface)();
};

// The runtime initialisation makes the device list; the clean-up frees it.
void InitializeVRDeviceRegistry();
void CleanupVRDeviceRegistry();
IVRDevicePluginInterface& GetVRDevicePluginInterface();

void RegisterVRDevice(const void* descriptor);
// The active VR device's interface for plug-ins; null without a VR device.
void* GetVRDeviceInterface();
size_t GetRegisteredVRDeviceCount();
const uint8_t* GetRegisteredVRDevice(size_t index);

// How the interface is published: the plug-in registry's add operation, installed by the
// program (the registry belongs to the graphics layer). The online runtime entries call it
// at order 0, after the registry exists.
typedef void (*PublishPluginInterfaceFunction)(uint64_t high, uint64_t low, void* table);
class RuntimeInitializationRegistry;
void RegisterOnlineRuntimeInitializers(PublishPluginInterfaceFunction publish, RuntimeInitializationRegistry* registry = nullptr);
