#pragma once
// A light's command buffers at the shadow events: the shadow map's events run the light's
// set at the matching light event with the pass mask they give.
#include "lighting/shadows/ShadowMapRendering.h"

class RenderEventCommandBuffers;
struct ShaderPassContext;

class LightEventCommandBuffers final : public ShadowMapCommandBuffers
{
public:
    LightEventCommandBuffers(RenderEventCommandBuffers& buffers, ShaderPassContext& context)
        : m_Buffers(buffers), m_Context(context)
    {
    }
    // Each run gets a node queue of its own.
    void Run(ShadowMapEvent event, uint32_t passMask) override;

private:
    RenderEventCommandBuffers& m_Buffers;
    ShaderPassContext& m_Context;
};
