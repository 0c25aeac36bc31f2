#pragma once
// The native plug-ins linked into the player, and the dispatch of graphics-device and render
// events to them. Nothing in this player registers a plug-in, so the per-plug-in calls find
// no receivers; a device-created event still records the renderer and runs the engine-wide
// device-event callbacks. Main thread only.
#include <cstdint>

struct NativePlugin
{
    typedef void (*DeviceEventFunction)(void* device, int32_t renderer, int32_t eventType);
    typedef void (*RenderEventFunction)(int32_t eventID);
    // Fills `out` with the plug-in's definitions; answers how many.
    typedef int32_t (*AudioEffectDefinitionsFunction)(void** out);

    DeviceEventFunction deviceEvent = nullptr;
    RenderEventFunction renderEvent = nullptr;
    AudioEffectDefinitionsFunction audioEffectDefinitions = nullptr;
};

inline constexpr int32_t kGfxDeviceEventInitialize = 0;
inline constexpr int32_t kGfxDeviceEventShutdown = 1;

// Appends a plug-in record (for programs that link one in).
void RegisterNativePlugin(const NativePlugin& plugin);
// Empties the list (the runtime clean-up).
void ClearNativePlugins();

void NotifyPluginsOfGraphicsDeviceEvent(void* device, int32_t renderer, int32_t eventType);
void SendRenderEventToPlugins(int32_t eventID);
int32_t GetNativePluginCount();
int64_t GetNativePluginAudioEffects(int32_t index, void** out);
// The renderer of the last device-created event (4 until the first one); the plug-in
// interface's renderer query answers it.
int32_t GetCurrentPluginRenderer();
// The plug-in interface registry puts it back to 4 when it is created.
void SetCurrentPluginRenderer(int32_t renderer);
