/*
 * Keeps a list of plug-in records and passes device and render events to their callbacks in
 * registration order, stepping over null ones. The renderer value sits apart from the list in an
 * atomic, so reading it never touches the vector.
 */
#include "player/plugins/NativePlugins.h"

#include <atomic>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "player/services/PlayerGfxDevice.h"

namespace
{
std::vector<NativePlugin> gPlugins;
// Written on the device's thread, read by plug-ins on any thread.
std::atomic<int32_t> gCurrentRenderer{4};
} // namespace

void RegisterNativePlugin(const NativePlugin& plugin) { gPlugins.push_back(plugin); }

void ClearNativePlugins()
{
    gPlugins.clear();
    // clear() keeps the capacity; this asks the vector to give the storage back too.
    gPlugins.shrink_to_fit();
}

void NotifyPluginsOfGraphicsDeviceEvent(void* device, int32_t renderer, int32_t eventType)
{
    // Stored before the callbacks run, so one that queries the renderer already sees the new
    // value. Other event types leave the stored value alone.
    if (eventType == kGfxDeviceEventInitialize)
        SetCurrentPluginRenderer(renderer);
    GlobalCallbacks::Get().gfxDeviceEvent.Invoke(eventType);
    for (const NativePlugin& plugin : gPlugins)
        if (plugin.deviceEvent != nullptr)
            plugin.deviceEvent(device, renderer, eventType);
}

void SendRenderEventToPlugins(int32_t eventID)
{
    if (!IsPlayerGfxDeviceInstalled())
        return;
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    for (const NativePlugin& plugin : gPlugins)
    {
        if (plugin.renderEvent == nullptr)
            continue;
        device.BeginPluginEvent();
        plugin.renderEvent(eventID);
        device.EndPluginEvent();
    }
}

int32_t GetNativePluginCount() { return int32_t(gPlugins.size()); }

int64_t GetNativePluginAudioEffects(int32_t index, void** out)
{
    // The range tests come first because they guard the indexing: with two plug-ins, index 2 stops
    // here.
    if (index < 0 || index >= GetNativePluginCount() || gPlugins[size_t(index)].audioEffectDefinitions == nullptr)
        return 0;
    return gPlugins[size_t(index)].audioEffectDefinitions(out);
}

int32_t GetCurrentPluginRenderer() { return gCurrentRenderer.load(std::memory_order_relaxed); }

void SetCurrentPluginRenderer(int32_t renderer) { gCurrentRenderer.store(renderer, std::memory_order_relaxed); }
