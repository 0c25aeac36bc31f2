/*
 * Turns a light's type, shadow type and projection into shader keyword switches on the caller's
 * keyword set. Names are resolved to indices through the shared keyword map at each call.
 */
#include "camera/lighting/ShadowKeywords.h"

#include "gfx/shaderprops/ShaderKeywordMap.h"

namespace
{
constexpr int32_t kShadowLightDirectional = 1;
constexpr int32_t kShadowLightPoint = 2;
constexpr int32_t kShadowTypeNone = 0;
constexpr int32_t kShadowTypeSoft = 2;
constexpr int32_t kShadowProjectionStable = 1;
} // namespace

void SetLightShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t projection, bool screenSpace,
                            bool softAllowed)
{
    // Writes the off case too, so nothing a previous light enabled stays on in a reused set.
    // SHADOWS_SINGLE_CASCADE is the exception: SetLightShadowKeywords leaves it as it was.
    const auto set = [&keywords](const char* name, bool on) {
        const int32_t index = ShaderKeywordMap::GetOrCreateKeyword(name);
        if (on)
            keywords.Enable(index);
        else
            keywords.Disable(index);
    };
    set("SHADOWS_SOFT", shadowType == kShadowTypeSoft && softAllowed);
    set("SHADOWS_SPLIT_SPHERES",
        projection == kShadowProjectionStable && shadowType != kShadowTypeNone && lightType == kShadowLightDirectional);
    set("SHADOWS_SCREEN", screenSpace);
    set("SHADOWS_CUBE", !screenSpace && lightType == kShadowLightPoint);
    set("SHADOWS_DEPTH", !screenSpace && lightType != kShadowLightPoint);
}

void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    // Includes SHADOWS_SINGLE_CASCADE, which SetLightShadowKeywords does not touch.
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE"})
        keywords.Disable(ShaderKeywordMap::GetOrCreateKeyword(name));
}
