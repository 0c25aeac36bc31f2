#pragma once
// The shadow keywords a light's shadows are drawn and received with, shared by the shadow maps
// of the lighting library and the render loops that read them.
#include <cstdint>

struct ShaderKeywordSet;

// SHADOWS_SOFT for soft shadows (type 2) where allowed; SHADOWS_SPLIT_SPHERES for a shadowed
// directional light (type 1) of projection 1; then SHADOWS_SCREEN when read from a screen-space
// map, else SHADOWS_CUBE for a point light (type 2) and SHADOWS_DEPTH for the others.
void SetLightShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, int32_t projection, bool screenSpace,
                            bool softAllowed);
// Every shadow keyword off (SHADOWS_DEPTH to SHADOWS_SINGLE_CASCADE).
void ClearShadowKeywords(ShaderKeywordSet& keywords);
