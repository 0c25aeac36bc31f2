/*
 * Answers whether a graphics format can serve a purpose, using the usage bit masks in the graphics
 * capabilities. The purpose-specific checks turn their purpose into a bit and go through
 * IsFormatSupported, which tests the format itself and then, if allowed, its chain of fallbacks
 * through GetCompatibleFormat.
 */
#include "graphics/formats/FormatSupport.h"

#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/GraphicsFormat.h"

namespace
{
bool HasUsage(uint32_t format, int32_t usageBit)
{
    // Out-of-range input counts as unsupported; the test also keeps the table index and the shift
    // valid.
    if (format >= uint32_t(GraphicsCaps::kGraphicsFormatCount) || usageBit < 0 || usageBit > 31)
        return false;
    return (GetGraphicsCaps().formatUsage[format] & (1u << usageBit)) != 0;
}

// Indexed by renderUsage, so its length must match the 0 to 3 check in
// IsFormatSupportedForRendering.
const int32_t kRenderUsageBits[4] = {4, 5, 6, 7};
} // namespace

uint32_t GetCompatibleFormat(uint32_t format, int32_t usageBit)
{
    // Every chain ends in 0; the step limit keeps a table mistake from hanging the caller.
    for (int steps = 0; format != 0 && steps < GraphicsCaps::kGraphicsFormatCount; ++steps)
    {
        // The format itself is tried first, so one that already has the usage comes back
        // unchanged.
        if (HasUsage(format, usageBit))
            return format;
        format = GetGraphicsFormatDesc(format).fallbackFormat;
    }
    return 0;
}

bool IsFormatSupported(uint32_t format, int32_t usageBit, int32_t fallbackMode)
{
    if (HasUsage(format, usageBit))
        return true;
    // True here can mean that only a substitute has the usage; GetCompatibleFormat tells which.
    if (fallbackMode == kFormatFallbackAllowed)
        return GetCompatibleFormat(format, usageBit) != 0;
    return false;
}

bool IsFormatSupportedForSampling(uint32_t format, int32_t fallbackMode)
{
    return IsFormatSupported(format, kFormatUsageBitSample, fallbackMode);
}

bool IsFormatSupportedForLoadStore(uint32_t format, int32_t fallbackMode)
{
    return IsFormatSupported(format, kFormatUsageBitLoadStore, fallbackMode);
}

bool IsFormatSupportedForBlending(uint32_t format, int32_t fallbackMode)
{
    return IsFormatSupported(format, kFormatUsageBitBlend, fallbackMode);
}

bool IsFormatSupportedForRendering(uint32_t format, int32_t renderUsage, int32_t fallbackMode)
{
    if (renderUsage < 0 || renderUsage > 3)
        return false;
    return IsFormatSupported(format, kRenderUsageBits[renderUsage], fallbackMode);
}

uint32_t GetCompatibleSamplingFormat(uint32_t format)
{
    return GetCompatibleFormat(format, kFormatUsageBitSample);
}
