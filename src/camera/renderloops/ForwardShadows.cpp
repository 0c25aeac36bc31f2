/*
 * An entry goes through three steps: receiver bounds are gathered under its light, a grown copy of
 * that box is used to acquire the light's shadows, and during drawing its texture, matrix and
 * keywords go to the pass context and the device's built-in values. The steps depend on that
 * order, and the shadow texture and matrix have to be set before the last one. Entries point to
 * their ActiveLight and are matched by its address, so the lights must stay in place while entries
 * are in use.
 */
#include "camera/renderloops/ForwardShadows.h"

#include <algorithm>
#include <limits>

#include "camera/lighting/LightingServices.h"
#include "camera/lighting/ShadowKeywords.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/textures/Texture.h"

namespace
{
constexpr int32_t kForwardLightDirectional = 1;
constexpr int32_t kForwardLightPoint = 2;

// An empty box has its minimum at plus infinity and its maximum at minus infinity. Testing x is
// enough, because growing by a finite box makes x finite together with the other axes.
bool IsEmpty(const MinMaxAABB& bounds)
{
    return bounds.min.x == std::numeric_limits<float>::infinity() || bounds.max.x == -std::numeric_limits<float>::infinity();
}

void Grow(MinMaxAABB& bounds, const AABB& by)
{
    bounds.Encapsulate(by.GetMin());
    bounds.Encapsulate(by.GetMax());
}
} // namespace

bool AddShadowReceiverBounds(dynamic_array<ForwardShadowLight>& entries, const AABB& bounds, const ActiveLight& light,
                             const Matrix4x4f& worldToCamera, float shadowDistance)
{
    // An existing entry grows without the distance test below, which only decides whether a light
    // gets its first entry.
    for (ForwardShadowLight& entry : entries)
        if (entry.light == &light)
        {
            Grow(entry.receiverBounds, bounds);
            return true;
        }
    if (light.type != kForwardLightDirectional)
    {
        const Vector3f& p = light.position;
        // Row 2 of the matrix gives the light's view z. With z = -60, range 10 and shadow distance
        // 40, the reach starts at 60 - 10 = 50, so the light gets no entry.
        const float depth = worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y + worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3);
        // An area light's reach is its own size value, which the record keeps as its range.
        const float reach = light.range;
        // The camera looks down -z: the depth in front of it is the negated view z.
        if (shadowDistance < -depth - reach)
            return false;
    }
    ForwardShadowLight entry;
    entry.light = &light;
    Grow(entry.receiverBounds, bounds);
    entries.push_back(entry);
    return true;
}

void PrepareForwardShadowLight(ForwardShadowLight& entry, const CullResults& results, ShadowMapCache* cache)
{
    if (entry.light == nullptr || IsEmpty(entry.receiverBounds))
        return;
    // The margin goes on a copy, so the entry keeps the exact receiver box and preparing it again
    // does not add the margin twice.
    MinMaxAABB bounds = entry.receiverBounds;
    GrowReceiverBounds(bounds);
    LightingServices& lighting = GetLightingServices();
    entry.shadows = lighting.AcquireLightShadows(results, *entry.light, cache, bounds);
    // A null handle leaves cached false without asking the lighting library about it.
    entry.cached = entry.shadows != nullptr && lighting.IsCachedLightShadows(entry.shadows);
}

Vector4f PointLightProjectionParams(float range, float shadowNearPlane, float shadowBias)
{
    // With range 10 and near plane 0.2, p = 10.1 and c = 0.2, so c - p = -9.9 and the first two
    // values are about -1.020 and -0.204.
    const float p = range * 1.01f;
    const float c = std::max(shadowNearPlane, std::min(0.01f * range, 0.1f));
    return Vector4f(p / (c - p), p * c / (c - p), shadowBias, 0.97f);
}

bool SetupShadowReceiverParams(const ForwardShadowLight& entry, const Vector4f& fade, ShaderPassContext& context)
{
    if (entry.shadowTexture == nullptr || entry.light == nullptr)
        return false;
    const ActiveLight& light = *entry.light;
    GfxDevice& device = GetGfxDevice();
    int32_t matrix = -1;
    if (FindBuiltinMatrixParam("tolva_WorldToShadow0", &matrix))
    {
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        values.matrices[matrix] = entry.worldToShadow;
        values.stateDirty = true;
    }
    ShaderPropertySheet& sheet = context.properties;
    ShaderTexturePropertyName shadowMap(GetPropertyID("_ShadowMapTexture"));
    sheet.SetTexture(shadowMap, entry.shadowTexture);
    if (light.type == kForwardLightPoint)
    {
        // A light with no range gets 0 in w instead of a division by zero.
        sheet.SetVector(GetPropertyID("_LightPositionRange"),
                        Vector4f(light.position.x, light.position.y, light.position.z, light.range > 0.0f ? 1.0f / light.range : 0.0f));
        sheet.SetVector(GetPropertyID("_LightProjectionParams"),
                        PointLightProjectionParams(light.range, light.shadowNearPlane, light.shadowBias));
    }
    // x is the light left in full shadow, so strength 0.8 gives 0.2. It takes the place of fade.x,
    // which is not read.
    const Vector4f shadowData(1.0f - light.shadowStrength, fade.y, fade.z, fade.w);
    sheet.SetVector(GetPropertyID("_LightShadowData"), shadowData);
    WriteBuiltinVector(device.GetBuiltinParamValues(), GetBuiltinVectorIndex("tolva_LightmapFade"), shadowData);
    const float w = float(entry.shadowTexture->GetGPUWidth()), h = float(entry.shadowTexture->GetGPUHeight());
    // A texture without a size leaves the offsets as they were, since the half texel would divide
    // by zero.
    if (w > 0.0f && h > 0.0f)
    {
        sheet.SetVector(GetPropertyID("_ShadowOffsets0"), Vector4f(-0.5f / w, -0.5f / h, 0.0f, 0.0f));
        sheet.SetVector(GetPropertyID("_ShadowOffsets1"), Vector4f(0.5f / w, -0.5f / h, 0.0f, 0.0f));
        sheet.SetVector(GetPropertyID("_ShadowOffsets2"), Vector4f(-0.5f / w, 0.5f / h, 0.0f, 0.0f));
        sheet.SetVector(GetPropertyID("_ShadowOffsets3"), Vector4f(0.5f / w, 0.5f / h, 0.0f, 0.0f));
    }
    return true;
}

void SetupShadowReceiverState(const ForwardShadowLight& entry, const Vector4f& fade, int32_t shadowProjection, bool softShadows,
                              ShaderPassContext& context)
{
    if (!SetupShadowReceiverParams(entry, fade, context))
    {
        // Otherwise keywords set for an earlier light would stay on and select shadow sampling for
        // a light that has no map.
        ClearShadowKeywords(context.keywords);
        return;
    }
    const ActiveLight& light = *entry.light;
    SetLightShadowKeywords(context.keywords, light.type, light.shadowType, shadowProjection,
                           light.type == kForwardLightDirectional, softShadows);
}
