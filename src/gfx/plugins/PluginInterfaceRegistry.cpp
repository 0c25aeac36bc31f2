/*
 * Keeps the interfaces that native plug-ins look up by GUID and supplies the function tables
 * through which they call the engine. A lookup for the graphics GUID yields the graphics table,
 * whose functions cover the renderer, device events and event IDs. The map is made on first use,
 * but RegisterGraphicsPluginInterface has to run before the graphics table can be found, and again
 * after the registry was destroyed.
 */
#include "gfx/plugins/PluginInterfaceRegistry.h"

#include <atomic>
#include <map>
#include <utility>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "player/plugins/NativePlugins.h"

namespace
{
typedef std::pair<uint64_t, uint64_t> InterfaceKey;
typedef stl_allocator<std::pair<const InterfaceKey, void*>, kMemPermanentId, 16> InterfaceAllocator;
typedef std::map<InterfaceKey, void*, std::less<InterfaceKey>, InterfaceAllocator> InterfaceMap;

InterfaceMap* gInterfaces = nullptr;
std::atomic<int32_t> gEventIDCounter{9};

InterfaceMap& Interfaces()
{
    if (gInterfaces == nullptr)
        CreatePluginInterfaceRegistry();
    return *gInterfaces;
}

void* GetInterfaceEntry(const TolvaInterfaceGUID* guid)
{
    return LookupInterface(guid);
}
void RegisterInterfaceEntry(const TolvaInterfaceGUID* guid, void* ptr)
{
    AddInterface(guid, ptr);
}

// Both tables are filled by position, so the order of the functions has to match the struct
// members.
ITolvaInterfaces gInterfaceTable = {&GetInterfaceEntry, &RegisterInterfaceEntry, &LookupInterfaceByWords,
                                    &AddInterfaceByWords};
ITolvaGraphics gGraphicsInterface = {&GetPluginRenderer, &AddDeviceEventCallback, &RemoveDeviceEventCallback,
                                     &AllocateEventIds};
}

void* LookupInterface(const TolvaInterfaceGUID* guid)
{
    return guid != nullptr ? LookupInterfaceByWords(guid->high, guid->low) : nullptr;
}

void AddInterface(const TolvaInterfaceGUID* guid, void* ptr)
{
    if (guid != nullptr)
        AddInterfaceByWords(guid->high, guid->low, ptr);
}

void* LookupInterfaceByWords(uint64_t high, uint64_t low)
{
    InterfaceMap& interfaces = Interfaces();
    InterfaceMap::const_iterator it = interfaces.find(InterfaceKey(high, low));
    return it != interfaces.end() ? it->second : nullptr;
}

void AddInterfaceByWords(uint64_t high, uint64_t low, void* ptr)
{
    // insert keeps an existing entry, so a second registration of the same GUID has no effect.
    Interfaces().insert(std::make_pair(InterfaceKey(high, low), ptr));
}

ITolvaInterfaces& GetInterfaceTable()
{
    return gInterfaceTable;
}

int32_t GetPluginRenderer()
{
    // One record of the renderer: the one the device-event dispatch keeps.
    return GetCurrentPluginRenderer();
}

void SetPluginRenderer(int32_t renderer)
{
    SetCurrentPluginRenderer(renderer);
}

void AddDeviceEventCallback(TolvaGfxDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Register(callback);
}

void RemoveDeviceEventCallback(TolvaGfxDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEvent.Unregister(callback);
}

void NotifyPluginsOfDeviceEvent(int32_t renderer, int32_t eventType, void* device)
{
    // The dispatch takes the device first, unlike this function.
    NotifyPluginsOfGraphicsDeviceEvent(device, renderer, eventType);
}

int32_t AllocateEventIds(int32_t count)
{
    // Returns the counter after the addition: from 9, a count of 3 returns 12, and a count of 1
    // then returns 13.
    return gEventIDCounter.fetch_add(count, std::memory_order_relaxed) + count;
}

void CreatePluginInterfaceRegistry()
{
    if (gInterfaces != nullptr)
        return;
    gInterfaces = TOLVA_NEW(InterfaceMap, kMemPermanent)();
    // Renderer 4 is the null device. Since first use can create the registry, a first lookup made
    // after SetPluginRenderer puts the renderer back to 4.
    SetCurrentPluginRenderer(4);
    gEventIDCounter.store(9, std::memory_order_relaxed);
}

void DestroyPluginInterfaceRegistry()
{
    if (gInterfaces == nullptr)
        return;
    // Frees the map only, not the interfaces its entries point to.
    DeleteLabelled(gInterfaces, kMemPermanent);
    gInterfaces = nullptr;
}

void RegisterGraphicsPluginInterface()
{
    AddInterface(&kTolvaGraphicsInterfaceGUID, &gGraphicsInterface);
}
