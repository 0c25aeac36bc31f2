/*
 * Translates a shadow-map event into the light event of the same moment and executes the light's
 * buffers for it, doing nothing for other events or empty sets.
 */
#include "lighting/shadows/LightEventCommandBuffers.h"

#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "lighting/shadows/ScreenSpaceShadows.h"

void LightEventCommandBuffers::Run(ShadowMapEvent event, uint32_t passMask)
{
    int32_t lightEvent = -1;
    switch (int32_t(event))
    {
    case kShadowEventBeforeShadowMap: lightEvent = kLightEventBeforeShadowMap; break;
    case kShadowEventBeforeShadowMapPass: lightEvent = kLightEventBeforeShadowMapPass; break;
    case kShadowEventAfterShadowMapPass: lightEvent = kLightEventAfterShadowMapPass; break;
    case kShadowEventAfterShadowMap: lightEvent = kLightEventAfterShadowMap; break;
    // The two mask events are constants cast from 4 and 5 in ScreenSpaceShadows.h, hence the
    // switch on the integer value.
    case int32_t(kShadowEventBeforeScreenspaceMask): lightEvent = kLightEventBeforeScreenspaceMask; break;
    case int32_t(kShadowEventAfterScreenspaceMask): lightEvent = kLightEventAfterScreenspaceMask; break;
    default: return;
    }
    // The count is tested first because it bounds the index given to GetBuffers.
    if (lightEvent >= m_Buffers.GetEventCount() || m_Buffers.GetBuffers(lightEvent).empty())
        return;
    RenderNodeQueue queue(kMemTempAlloc);
    m_Buffers.ExecuteAtEvent(lightEvent, int32_t(passMask), m_Context, queue);
}
