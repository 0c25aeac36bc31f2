/*
 * Keeps the list of VR device descriptors that plug-ins register, and publishes the function table
 * through which they do so. RegisterOnlineRuntimeInitializers stores the publish function and
 * registers the runtime entries; InitVR later creates the list and then hands out gInterface.
 * RegisterVRDevice filters each descriptor by the build's enabled devices and stores a copy of its
 * 832 bytes. Outside the span between initialisation and clean-up gDevices is null: registrations
 * are dropped and the getters report no devices.
 */
#include "online/vr/VRDeviceRegistry.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/memory/MemoryManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "online/transport/QnetTransport.h"
#include "player/settings/BuildSettings.h"

namespace
{
// Whole descriptors, in registration order; the capacity doubles as it grows.
struct DeviceList
{
    uint8_t* data = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};
DeviceList* gDevices = nullptr;
IVRDevicePluginInterface gInterface = {&RegisterVRDevice, &GetVRDeviceInterface};
std::atomic<PublishPluginInterfaceFunction> gPublish{nullptr};

// The limit bounds the scan, so a descriptor whose name has no NUL is read no further than its 832
// bytes. The cast to unsigned char is needed because tolower is undefined for negative char
// values.
std::string LowerName(const char* text, size_t limit)
{
    std::string name(text, strnlen(text, limit));
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

std::string DescriptorName(const uint8_t* descriptor)
{
    return LowerName(reinterpret_cast<const char*>(descriptor), kVRDeviceDescriptorSize);
}

// Both sides are lower-cased, so an enabled "MyHmd" admits a descriptor named "MYHMD". Without
// build settings no device counts as enabled.
bool IsEnabledDevice(const std::string& lowerName)
{
    BuildSettings* build = GetBuildSettings();
    if (build == nullptr)
        return false;
    for (const core::string& device : build->GetEnabledVRDevices())
        if (LowerName(device.c_str(), device.size()) == lowerName)
            return true;
    return false;
}

void InitVR(void*)
{
    // The list must exist before the table is published: a plug-in may register as soon as it has
    // the table, and RegisterVRDevice drops descriptors while gDevices is null.
    InitializeVRDeviceRegistry();
    if (PublishPluginInterfaceFunction publish = gPublish.load())
        publish(kVRDevicePluginInterfaceHigh, kVRDevicePluginInterfaceLow, &gInterface);
}
void CleanupVR(void*) { CleanupVRDeviceRegistry(); }
void CleanupQnet(void*) { ShutdownQnetTransport(); }

const RuntimeInitializeAndCleanupEntry kOnlineEntries[] = {
    {&InitVR, &CleanupVR, 0},
    {nullptr, &CleanupQnet, 0},
};
bool gProcessRegistryDone = false;
} // namespace

void InitializeVRDeviceRegistry()
{
    if (gDevices == nullptr)
        gDevices = TOLVA_NEW(DeviceList, kMemVR)();
}

void CleanupVRDeviceRegistry()
{
    if (gDevices == nullptr)
        return;
    // DeviceList has no destructor that frees its block, so the bytes go first and the list object
    // after them.
    TOLVA_FREE(kMemVR, gDevices->data);
    DeviceList* devices = gDevices;
    TOLVA_DELETE(devices, kMemVR);
    gDevices = nullptr;
}

IVRDevicePluginInterface& GetVRDevicePluginInterface() { return gInterface; }

void RegisterVRDevice(const void* descriptor)
{
    if (descriptor == nullptr || gDevices == nullptr)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(descriptor);
    const std::string name = DescriptorName(bytes);
    if (!IsEnabledDevice(name))
        return;
    DeviceList& list = *gDevices;
    // A device registered again replaces its older entry and moves to the end. As this runs on
    // every registration, names stay unique and the search can stop at the first match.
    for (size_t i = 0; i < list.count; ++i)
        if (DescriptorName(list.data + i * kVRDeviceDescriptorSize) == name)
        {
            // Closes the gap; the ranges overlap, hence memmove. With 4 entries and a match at
            // index 1, the 2 later descriptors (1664 bytes) move down one place.
            std::memmove(list.data + i * kVRDeviceDescriptorSize, list.data + (i + 1) * kVRDeviceDescriptorSize,
                         (list.count - i - 1) * kVRDeviceDescriptorSize);
            --list.count;
            break;
        }
    if (list.count == list.capacity)
    {
        // The capacity goes 1, 2, 4, 8. A third device finds 2 of 2 places taken and gets a block
        // of 4 * 832 = 3328 bytes.
        const size_t capacity = list.capacity == 0 ? 1 : list.capacity * 2;
        uint8_t* grown = static_cast<uint8_t*>(TOLVA_MALLOC(kMemVR, capacity * kVRDeviceDescriptorSize));
        if (list.count != 0)
            std::memcpy(grown, list.data, list.count * kVRDeviceDescriptorSize);
        TOLVA_FREE(kMemVR, list.data);
        list.data = grown;
        list.capacity = capacity;
    }
    std::memcpy(list.data + list.count * kVRDeviceDescriptorSize, bytes, kVRDeviceDescriptorSize);
    ++list.count;
}

void* GetVRDeviceInterface()
{
    IVRDevice* device = GetIVRDevice();
    return device != nullptr ? device->GetPluginInterface() : nullptr;
}

size_t GetRegisteredVRDeviceCount() { return gDevices != nullptr ? gDevices->count : 0; }

// The pointer leads into the list's own block. A later registration may move or free those bytes
// and the clean-up frees them, so it must not be kept across either.
const uint8_t* GetRegisteredVRDevice(size_t index)
{
    return (gDevices != nullptr && index < gDevices->count) ? gDevices->data + index * kVRDeviceDescriptorSize : nullptr;
}

void RegisterOnlineRuntimeInitializers(PublishPluginInterfaceFunction publish, RuntimeInitializationRegistry* registry)
{
    // Stored before the entries are registered, so that InitVR finds the function whenever it
    // runs.
    gPublish.store(publish);
    RegisterRuntimeEntries(kOnlineEntries, sizeof(kOnlineEntries) / sizeof(kOnlineEntries[0]), registry, gProcessRegistryDone);
}
