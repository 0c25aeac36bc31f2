#pragma once
// Shader tags: the name/value pairs of subshaders and passes (LightMode = ForwardBase,
// Queue = Transparent+1, ...) as small integers. One process-wide registry hands out an ID per
// text; texts that differ only in letter case are one tag, kept as first registered. ID 0
// is no tag (the empty text). Any thread may register under the registry's reader-writer
// spin lock.
#include <cstdint>
#include <map>

#include "core/strings/String.h"

typedef int32_t ShaderTagID;

// A subshader's or pass's tags: name ID to value ID.
typedef std::map<ShaderTagID, ShaderTagID> ShaderTagMap;

// The tags the engine registers first, so their IDs are fixed.
enum BuiltinShaderTag : ShaderTagID
{
    kShaderTagNone = 0, // "<invalid>"; also the empty text
    kShaderTagLightMode = 1,
    kShaderTagShadowCaster = 2,
    kShaderTagShadowCollector = 3,
    kShaderTagVertex = 4,
    kShaderTagVertexLM = 5,
    kShaderTagVertexLMRGBM = 6,
    kShaderTagTrue = 7,
    kShaderTagQueue = 8,
    kShaderTagRequireOptions = 9,
    kShaderTagForceNoShadowCasting = 10,
    kShaderTagIgnoreProjector = 11,
    kShaderTagShadowSupport = 12,
    kShaderTagPassFlags = 13,
    kShaderTagRenderType = 14,
    kShaderTagDisableBatching = 15,
    kShaderTagLodFading = 16,
    kShaderTagRenderPipeline = 17,
};

// A pass's type, chosen by its LIGHTMODE tag's value.
enum ShaderPassType : int32_t
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrepassBase = 6,
    kPassPrepassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kPassNeverExecuted = 13,
    kPassSRPDefaultUnlit = 14,
    kShaderPassTypeCount = 15,
};

// The LIGHTMODE value text of a pass type, and the tag ID it has in the registry.
const char* GetShaderPassTypeName(ShaderPassType type);
ShaderTagID GetShaderPassTypeTagID(ShaderPassType type);
// The render path bit a pass type belongs to, -1 for none (0 vertex lit, 1 vertex lit
// lightmapped, 2 forward, 3 light prepass, 4 deferred, 5 motion vectors).
int32_t GetShaderPassTypeRenderPath(ShaderPassType type);

// The ID of a text, registering it when new; 0 for the empty text.
ShaderTagID GetShaderTagID(const char* text);
inline ShaderTagID GetShaderTagID(const core::string& text)
{
    return GetShaderTagID(text.c_str());
}
// The text of an ID: empty for 0, "<unknown tag>" for an ID no tag has.
core::string GetShaderTagName(ShaderTagID id);

// The render queue a text names ("Background", "Geometry", "AlphaTest", "Transparent",
// "Overlay", letters in any case, optionally followed by a signed offset). The out value is
// left unchanged when the text names none; results saturate to the int32 range.
bool ParseRenderQueue(const char* text, int32_t& queue);
inline bool ParseRenderQueue(const core::string& text, int32_t& queue)
{
    return ParseRenderQueue(text.c_str(), queue);
}

// The value of a tag in a map, kShaderTagNone when absent.
ShaderTagID FindShaderTag(const ShaderTagMap& tags, ShaderTagID name);

// Start-up and shutdown of the registry (with the keyword map, runtime order -1).
void InitializeShaderTags();
void CleanupShaderTags();
