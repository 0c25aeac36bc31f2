#pragma once
// Which graphics formats the device can use for what, read from the capability record's
// per-format usage masks, and the format to use instead along a format's fallback chain.
#include <cstdint>

// Usage bit indices of the queries (the mask bit is 1 << index).
enum FormatUsageBit : int32_t
{
    kFormatUsageBitSample = 1,
    kFormatUsageBitLoadStore = 2,
    kFormatUsageBitBlend = 3,
    kFormatUsageBitRender = 4,
    // 4 to 7: the render bits of the four render usage kinds.
};

enum FormatFallbackMode : int32_t
{
    kFormatFallbackNone = 0,
    kFormatFallbackAllowed = 1,
};

// The format itself when its mask has the bit, else the first format down its fallback chain
// that has it; 0 when none does (and for format 0).
uint32_t GetCompatibleFormat(uint32_t format, int32_t usageBit);
// The format's own mask has the bit; with kFormatFallbackAllowed a fallback that has it also
// counts. Other modes answer false.
bool IsFormatSupported(uint32_t format, int32_t usageBit, int32_t fallbackMode);

bool IsFormatSupportedForSampling(uint32_t format, int32_t fallbackMode);
bool IsFormatSupportedForLoadStore(uint32_t format, int32_t fallbackMode);
bool IsFormatSupportedForBlending(uint32_t format, int32_t fallbackMode);
// Render usage kinds 0 to 3 ask for usage bits 4 to 7; other kinds answer false.
bool IsFormatSupportedForRendering(uint32_t format, int32_t renderUsage, int32_t fallbackMode);
// What texture uploads use in place of a format the device cannot sample.
uint32_t GetCompatibleSamplingFormat(uint32_t format);
