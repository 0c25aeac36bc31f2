#pragma once
// The command buffers attached to the events of one camera (25 events) or one light (6): per
// event the buffers in attach order, each with the shadow-map pass mask it was attached with.
// An event runs every buffer whose mask shares a bit with the mask it is run with; camera
// events run with -1. Every list entry holds one reference on its buffer. Main thread only.
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"

class RenderNodeQueue;
class RenderingCommandBuffer;
struct ShaderPassContext;

enum CameraEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterCameraRender = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
    kCameraEventBeforeLensFlares = 23,
    kCameraEventAfterLensFlares = 24,
    kCameraEventCount = 25,
};

enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventBeforeShadowMapPass = 4,
    kLightEventAfterShadowMapPass = 5,
    kLightEventCount = 6,
};

class RenderEventCommandBuffers
{
public:
    explicit RenderEventCommandBuffers(int32_t eventCount);
    // The new set holds the very buffers of the source (taking over the source's references);
    // the source's entries are replaced in place by deep copies.
    RenderEventCommandBuffers(RenderEventCommandBuffers& source);
    ~RenderEventCommandBuffers();
    RenderEventCommandBuffers& operator=(const RenderEventCommandBuffers&) = delete;

    int32_t GetEventCount() const { return int32_t(m_Buffers.size()); }
    // Appends the buffer (taking a reference) with its pass mask; a bad event or null buffer
    // does nothing.
    void AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer, int32_t passMask = -1);
    // Drops every entry of the buffer at the event.
    void RemoveCommandBuffer(int32_t event, RenderingCommandBuffer* buffer);
    void RemoveAllAtEvent(int32_t event);
    void RemoveAll();
    int32_t GetTotalCount() const;
    const dynamic_array<RenderingCommandBuffer*>& GetBuffers(int32_t event) const { return m_Buffers[size_t(event)]; }
    const dynamic_array<int32_t>& GetPassMasks(int32_t event) const { return m_Masks[size_t(event)]; }

    void ExecuteAtEvent(int32_t event, int32_t passMask, ShaderPassContext& context, RenderNodeQueue& queue);
    void CleanupAfterExecute();

private:
    std::vector<dynamic_array<RenderingCommandBuffer*>> m_Buffers;
    std::vector<dynamic_array<int32_t>> m_Masks;
};
