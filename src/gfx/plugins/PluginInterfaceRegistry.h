#pragma once
// How native plug-ins reach the engine: one table of four functions that look interfaces up
// by a 128-bit identifier and register new ones, and the graphics interface the engine
// registers in it (renderer query, device-event callbacks, event-ID reservation). The back
// ends and other engine parts register their own interfaces through the same table.
//
// The registry and its lists are used from the main thread; AllocateEventIds is atomic.
#include <cstdint>

struct TolvaInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

// The interface table handed to plug-ins.
struct ITolvaInterfaces
{
    void* (*GetInterface)(const TolvaInterfaceGUID* guid);
    void (*RegisterInterface)(const TolvaInterfaceGUID* guid, void* ptr);
    void* (*GetInterfaceSplit)(uint64_t high, uint64_t low);
    void (*RegisterInterfaceSplit)(uint64_t high, uint64_t low, void* ptr);
};

// A plug-in's device-event callback: the event type (0 initialise).
typedef void (*TolvaGfxDeviceEventCallback)(int32_t eventType);

struct ITolvaGraphics
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(TolvaGfxDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(TolvaGfxDeviceEventCallback callback);
    int32_t (*ReserveEventIDRange)(int32_t count);
};

inline constexpr TolvaInterfaceGUID kTolvaGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// An absent identifier gives null. Registering an identifier that is present keeps the
// first pointer.
void* LookupInterface(const TolvaInterfaceGUID* guid);
void AddInterface(const TolvaInterfaceGUID* guid, void* ptr);
void* LookupInterfaceByWords(uint64_t high, uint64_t low);
void AddInterfaceByWords(uint64_t high, uint64_t low, void* ptr);
ITolvaInterfaces& GetInterfaceTable();

// The graphics interface's operations.
int32_t GetPluginRenderer();
// The device-event dispatcher stores the renderer when it delivers the initialise event.
void SetPluginRenderer(int32_t renderer);
void AddDeviceEventCallback(TolvaGfxDeviceEventCallback callback);
void RemoveDeviceEventCallback(TolvaGfxDeviceEventCallback callback);
// Adds count to the event-ID counter and returns its new value.
int32_t AllocateEventIds(int32_t count);

// Called by a graphics back end once it has started (event 0) and as it goes (event 1): the
// interface's renderer is stored on the first, then the player's native plug-in dispatch runs.
void NotifyPluginsOfDeviceEvent(int32_t renderer, int32_t eventType, void* device = nullptr);

// Runtime initialisation: the registry (order -1; the renderer starts at 4 and the event-ID
// counter at 9) and the graphics interface registered in it (order 0). The clean-up frees
// every entry and the registry.
void CreatePluginInterfaceRegistry();
void DestroyPluginInterfaceRegistry();
void RegisterGraphicsPluginInterface();
