#pragma once
// The shadows of the forward loop's opaque objects. While the objects are prepared, each
// shadow-casting light collects the bounds of the objects that receive its shadow; those bounds
// limit its caster culling. Before the draw the lights' shadow maps are rendered (or taken from
// the camera's shadow map cache, so a map is rendered once a frame), the main directional
// light's collected into a screen-space map when the tier asks for cascades; while drawing each
// receiver gets its light's shadow texture, matrix and keywords.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Vector4f.h"

class Texture;
class ShadowMapCache;
struct ActiveLight;
struct CullResults;
struct ShaderPassContext;

struct ForwardShadowLight
{
    const ActiveLight* light = nullptr;
    // The light's shadow map, or in mono the screen-space map made from it (in stereo the
    // lighting library holds that one until the shadows are released).
    Texture* shadowTexture = nullptr;
    Matrix4x4f worldToShadow;
    // Starts empty.
    MinMaxAABB receiverBounds;
    // The lighting library's shadows handle: cached shadow data or culled casters; null when
    // nothing needs the light's map.
    void* shadows = nullptr;
    bool cached = false;
};

// The light's entry grows by the object's bounds; a light without one gets one, unless it is a
// point, spot or area light whose reach starts beyond the shadow distance (its depth in front
// of the camera minus its range). False when the light got no entry.
bool AddShadowReceiverBounds(dynamic_array<ForwardShadowLight>& entries, const AABB& bounds, const ActiveLight& light,
                             const Matrix4x4f& worldToCamera, float shadowDistance);

// An entry with receivers takes its shadows (grown by 0.01 on every side for the culling).
void PrepareForwardShadowLight(ForwardShadowLight& entry, const CullResults& results, ShadowMapCache* cache);

// "_LightProjectionParams" of a point light's cube map: with p = 1.01 range and
// c = max(near plane, min(0.01 range, 0.1)): (p / (c - p), p c / (c - p), bias, 0.97).
Vector4f PointLightProjectionParams(float range, float shadowNearPlane, float shadowBias);

// The receiver values of the entry's shadow texture; false (nothing set) without one: its
// matrix in tolva_WorldToShadow0, the texture as "_ShadowMapTexture", for a point light its
// position and range and projection values, the shadow data in "_LightShadowData" and
// tolva_LightmapFade, and the four half-texel "_ShadowOffsets".
bool SetupShadowReceiverParams(const ForwardShadowLight& entry, const Vector4f& fade, ShaderPassContext& context);

// The receiver's shadow keywords when its parameters were set, else none.
void SetupShadowReceiverState(const ForwardShadowLight& entry, const Vector4f& fade, int32_t shadowProjection, bool softShadows,
                              ShaderPassContext& context);
