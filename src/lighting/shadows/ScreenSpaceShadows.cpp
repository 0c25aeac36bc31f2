/*
 * Resolves a light's shadow map into a screen-sized texture with one full-screen pass, and answers
 * whether shadows can be used at all. RenderScreenSpaceShadowMap drives the pass: it finds the
 * material, takes a temporary target, chooses a sub-shader, computes corner rays and draws them as
 * quads, with the light's command buffers run before and after. It also changes the shadow
 * keywords of the caller's context, first for the pass itself and then for the draws that sample
 * the result. The material and the one-time message flag are file-wide state that lasts until
 * CleanupScreenSpaceShadows.
 */
#include "lighting/shadows/ScreenSpaceShadows.h"

#include <cmath>

#include "camera/settings/GraphicsSettings.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "lighting/lights/SharedLightData.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
BuiltinShaderMaterialSlot gScreenSpaceShadowMaterial;
bool gDisabledMessageLogged = false;

void SetScreenSpaceKeyword(ShaderPassContext& context, const char* name, bool on)
{
    const int32_t index = ShaderKeywordMap::GetOrCreateKeyword(name);
    if (on)
        context.keywords.Enable(index);
    else
        context.keywords.Disable(index);
}

// A view-space point as a 4-vector through the inverse projection; false when w vanishes.
bool UnprojectToView(const Matrix4x4f& inverse, float x, float y, float z, Vector3f& out)
{
    const float clip[4] = {x, y, z, 1.0f};
    float view[4] = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            view[r] += inverse.Get(r, c) * clip[c];
    // The test precedes the divide, and on failure `out` is left untouched, so callers must not
    // read it then.
    if (std::fabs(view[3]) <= 1e-7f)
        return false;
    out = Vector3f(view[0] / view[3], view[1] / view[3], view[2] / view[3]);
    return true;
}
} // namespace

// Takes one of three routes: field of view for a stereo camera with an implicit projection, the
// eye's inverse projection for other stereo cameras, and the camera's own inverse projection for
// mono. `eye` is used only to pick a stereo eye's matrix.
void GetScreenSpaceShadowRays(const ScreenSpaceShadowCamera& camera, int32_t eye, Vector3f out[4])
{
    const float d = camera.farClip;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    if (camera.stereo && camera.implicitProjection)
    {
        // Half the height of the view at depth d. With a 90 degree field of view, d = 100 and
        // aspect 2, s is 100 and r is 200, so corner (1, 1) gives (200, 100, 100).
        const float s = d * std::tan(camera.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
        const float r = s * camera.aspect;
        for (int i = 0; i < 4; ++i)
            out[i] = Vector3f(corners[i][0] * r, corners[i][1] * s, d);
        return;
    }
    Matrix4x4f inverse;
    InvertMatrix4x4Full(camera.stereo ? camera.eyeProjection[eye] : camera.projection, inverse);
    for (int i = 0; i < 4; ++i)
    {
        // A corner that can't be unprojected keeps this zero ray, so the array is filled whatever
        // the matrix.
        out[i] = Vector3f(0, 0, 0);
        if (camera.stereo)
        {
            // The eye's inverse projection at clip depth 0.95, scaled out to z = far.
            Vector3f p;
            if (!UnprojectToView(inverse, corners[i][0], corners[i][1], 0.95f, p))
                continue;
            // View space looks down negative z while the rays carry positive depth. A point (1,
            // 0.5, -2) becomes (1, 0.5, 2), and with d = 100 the factor 50 makes it (50, 25, 100).
            p.z = -p.z;
            if (std::fabs(p.z) > 1e-7f)
                out[i] = p * (d / p.z);
            continue;
        }
        // The viewport corner at depth far, taken to the world and back into view space: the
        // point of the corner's line through the clip cube that lies at view depth far. For an
        // orthographic camera the line is parallel to the view axis.
        Vector3f nearPoint, farPoint;
        if (!UnprojectToView(inverse, corners[i][0], corners[i][1], -1.0f, nearPoint) ||
            !UnprojectToView(inverse, corners[i][0], corners[i][1], 1.0f, farPoint))
            continue;
        const float along = farPoint.z - nearPoint.z;
        if (std::fabs(along) <= 1e-7f)
            continue;
        // Finds where the corner's line crosses z = -d. With the near point at z = -1, the far
        // point at -201 and d = 101, the fraction is -100 / -200 = 0.5, the middle of the line.
        const Vector3f p = nearPoint + (farPoint - nearPoint) * ((-d - nearPoint.z) / along);
        out[i] = Vector3f(p.x, p.y, -p.z);
    }
}

namespace
{
// The positions span 0 to 1 whatever the eye; only u is narrowed by uvLeft and uvRight. Each
// corner's rays must be in the order of GetScreenSpaceShadowRays, which matches xy here.
void DrawEyeQuad(GfxDevice& device, const Vector3f rays[4], const Vector3f* secondEyeRays, float uvLeft, float uvRight)
{
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, -1);
    for (int i = 0; i < 4; ++i)
    {
        const float u = xy[i][0] == 0.0f ? uvLeft : uvRight;
        device.ImmediateTexCoord(0, u, xy[i][1], 0.0f);
        device.ImmediateTexCoord(1, rays[i].x, rays[i].y, rays[i].z);
        if (secondEyeRays != nullptr)
            device.ImmediateTexCoord(2, secondEyeRays[i].x, secondEyeRays[i].y, secondEyeRays[i].z);
        device.ImmediateVertex(xy[i][0], xy[i][1], 0.1f);
    }
    device.ImmediateEnd();
}

void RunMaskCommandBuffers(ShadowMapCommandBuffers* buffers, ShadowMapEvent event, ShaderPassContext& context)
{
    if (buffers == nullptr)
        return;
    // The flag is raised only while the buffers run and then put back, so the caller's own setting
    // survives.
    const bool saved = context.applyFlag;
    context.applyFlag = true;
    buffers->Run(event, 0xFFFFFFFFu);
    context.applyFlag = saved;
}
} // namespace

ScreenSpaceShadowState GetCurrentScreenSpaceShadowState()
{
    // Where build or quality settings are absent, the struct's defaults stand: both build flags
    // true, quality 2 and distance 15.
    ScreenSpaceShadowState state;
    if (const BuildSettings* build = GetBuildSettings())
    {
        state.buildHasShadows = build->hasShadows;
        state.buildHasSoftShadows = build->hasSoftShadows;
    }
    if (const QualitySettings* quality = GetQualitySettings())
    {
        state.qualityShadows = quality->GetCurrent().shadows;
        state.qualityShadowDistance = quality->GetCurrent().shadowDistance;
    }
    state.screenSpaceSoftShadows = HasScreenSpaceSoftShadows(GetGraphicsCaps());
    state.noSoftShadows = GetGraphicsCaps().noSoftShadows;
    return state;
}

bool UsesSoftScreenSpaceShadows(int32_t shadowType, const ScreenSpaceShadowState& state)
{
    return state.buildHasShadows && state.buildHasSoftShadows && shadowType == kLightShadowsSoft && state.qualityShadowDistance > 0.0f &&
           state.qualityShadows > 1 && !state.noSoftShadows && state.screenSpaceSoftShadows;
}

bool NeedsInverseProjection(const ScreenSpaceShadowCamera& camera)
{
    const Matrix4x4f& p = camera.projection;
    // A bottom row of (0, 0, 0, 1) leaves w at 1, as in an orthographic matrix. An explicit
    // perspective matrix, whose bottom row is usually (0, 0, -1, 0), therefore needs the inverse,
    // and an explicit orthographic one doesn't.
    const bool affineBottomRow = p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f;
    return !camera.implicitProjection && !affineBottomRow;
}

int32_t ChooseScreenSpaceShadowSubShader(const Shader& shader, bool softPCF, bool inverseProjection)
{
    const ShaderTagID filter = GetShaderTagID("ShadowmapFilter");
    int32_t index = -1;
    if (softPCF && inverseProjection)
    {
        // A shader without the combined variant still gets soft filtering through the plain
        // "PCF_SOFT" sub-shader.
        index = shader.GetSubShaderIndexWithTag(filter, GetShaderTagID("PCF_SOFT_FORCE_INV_PROJECTION_IN_PS"));
        if (index < 0)
            index = shader.GetSubShaderIndexWithTag(filter, GetShaderTagID("PCF_SOFT"));
    }
    else if (softPCF)
        index = shader.GetSubShaderIndexWithTag(filter, GetShaderTagID("PCF_SOFT"));
    else if (inverseProjection)
        index = shader.GetSubShaderIndexWithTag(filter, GetShaderTagID("HardShadow_FORCE_INV_PROJECTION_IN_PS"));
    // Hard shadows without the inverse projection look up no tag and arrive here with -1, as does
    // a failed lookup; both use sub-shader 0.
    return index >= 0 ? index : 0;
}

// For a mono camera each return path hands shadowMap back to the pool, so the caller must not use
// it afterwards. With stereo the map stays with the caller. The returned target is a pool buffer
// as well and is not released here.
RenderTexture* RenderScreenSpaceShadowMap(const ScreenSpaceShadowCamera& camera, RenderTexture* shadowMap, int32_t shadowType,
                                          int32_t shadowProjection, ShaderPassContext& context, uint32_t textureFlags,
                                          const ScreenSpaceShadowState& state, ShadowMapCommandBuffers* commandBuffers)
{
    TemporaryRenderTexturePool& pool = GetTemporaryRenderTexturePool();
    GraphicsSettings* settings = GetGraphicsSettings();
    Shader* shader = nullptr;
    if (settings != nullptr)
    {
        const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        // Mode 0 leaves the shader null, which takes the same path as a missing material.
        if (setting.m_Mode != 0)
            shader = GetBuiltinShaderMaterial(setting, gScreenSpaceShadowMaterial, 1);
    }
    Material* material = shader != nullptr ? gScreenSpaceShadowMaterial.Get() : nullptr;
    if (material == nullptr)
    {
        // Logged once rather than on each call; the flag stays set until
        // CleanupScreenSpaceShadows.
        if (!gDisabledMessageLogged)
        {
            gDisabledMessageLogged = true;
            LogString(kScreenSpaceShadowsDisabledMessage);
        }
        if (!camera.stereo && shadowMap != nullptr)
            pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }

    const bool splitSpheres = shadowProjection == 1 && shadowType != kLightShadowsNone;
    // Clears what earlier draws left in the context, so that SetPass below sees depth and, where
    // it applies, split spheres as the only ones of these five that are on.
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES"})
        SetScreenSpaceKeyword(context, name, false);
    SetScreenSpaceKeyword(context, "SHADOWS_DEPTH", true);
    SetScreenSpaceKeyword(context, "SHADOWS_SPLIT_SPHERES", splitSpheres);

    RenderTextureDesc desc;
    desc.width = camera.width;
    desc.height = camera.height;
    desc.colorFormat = kRTFormatARGB32;
    desc.depthFormat = 0;
    if (camera.stereo && camera.eyeTextureIsArray)
    {
        // Dimension 5 is "texarray" in GetTextureDimensionName; the two slices are one for each
        // eye.
        desc.dimension = 5;
        desc.volumeDepth = 2;
    }
    // Zero means no request and keeps the description's default flags.
    if (textureFlags != 0)
        desc.flags = textureFlags;
    RenderTexture* target = pool.GetTempBuffer(desc);
    // A buffer that can't be created still came from the pool, so it goes back before the pointer
    // is dropped.
    if (target != nullptr && !target->IsCreated() && !target->Create())
    {
        pool.ReleaseTempBuffer(target);
        target = nullptr;
    }
    if (target == nullptr)
    {
        if (!camera.stereo && shadowMap != nullptr)
            pool.ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    target->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(target, 0, -1, desc.dimension == 5 ? -1 : 0);
    device.Clear(1u, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0u);

    Matrix4x4f fullScreen;
    // Maps x and y from 0 to 1 onto the whole target, matching the corners DrawEyeQuad emits; its
    // z of 0.1 lies inside the -1 to 100 range.
    fullScreen.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(fullScreen);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    material->SetTexture(GetPropertyID("_ShadowMapTexture"), shadowMap);

    // Runs before SetPass, so the material's pass is applied after whatever state the buffers set.
    RunMaskCommandBuffers(commandBuffers, kShadowEventBeforeScreenspaceMask, context);

    const int32_t subShader = ChooseScreenSpaceShadowSubShader(*shader, UsesSoftScreenSpaceShadows(shadowType, state),
                                                               NeedsInverseProjection(camera));
    material->SetPass(0, context, subShader);

    const int32_t eyes = camera.stereo ? 2 : 1;
    Vector3f rays[2][4];
    // A mono camera fills only rays[0]; rays[1] is read only on the stereo paths.
    for (int32_t eye = 0; eye < eyes; ++eye)
        GetScreenSpaceShadowRays(camera, eye, rays[eye]);
    const bool secondEyeStream = camera.stereo && (camera.stereoMode == 2 || camera.stereoMode == 3);
    if (camera.stereo && camera.stereoMode == 1)
    {
        // Single pass draws each eye with its own mask, 1 then 2, and its own half of u: 0 to 0.5,
        // then 0.5 to 1. The device's earlier active eye is restored afterwards.
        const int32_t activeEye = device.GetStereoActiveEye();
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoActiveEye(1 << eye);
            DrawEyeQuad(device, rays[eye], nullptr, float(eye) * 0.5f, float(eye) * 0.5f + 0.5f);
        }
        device.SetStereoActiveEye(activeEye);
    }
    else if (secondEyeStream)
        DrawEyeQuad(device, rays[0], rays[1], 0.0f, 1.0f);
    else
        for (int32_t eye = 0; eye < eyes; ++eye)
            DrawEyeQuad(device, rays[eye], nullptr, 0.0f, 1.0f);

    // Released only now because the quads above sample this map.
    if (!camera.stereo && shadowMap != nullptr)
        pool.ReleaseTempBuffer(shadowMap);

    // From here the keywords serve the draws that sample the finished texture, so screen replaces
    // depth. Soft follows the light's type alone, without the quality and device tests used for
    // the sub-shader.
    SetScreenSpaceKeyword(context, "SHADOWS_SOFT", shadowType == kLightShadowsSoft);
    SetScreenSpaceKeyword(context, "SHADOWS_SPLIT_SPHERES", splitSpheres);
    SetScreenSpaceKeyword(context, "SHADOWS_SCREEN", true);
    SetScreenSpaceKeyword(context, "SHADOWS_DEPTH", false);
    SetScreenSpaceKeyword(context, "SHADOWS_CUBE", false);
    // Runs after the switch, so these buffers see the new keywords.
    RunMaskCommandBuffers(commandBuffers, kShadowEventAfterScreenspaceMask, context);
    return target;
}

void CleanupScreenSpaceShadows()
{
    if (Material* material = gScreenSpaceShadowMaterial.Get())
        DestroySingleObject(material);
    // Resetting the slot drops its reference to the destroyed material, so a later pass starts
    // from an empty slot.
    gScreenSpaceShadowMaterial = BuiltinShaderMaterialSlot();
    gDisabledMessageLogged = false;
}

bool AreShadowsSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Either of two formats will do as the depth target, but a depth texture and a render texture
    // size of at least 32 are needed as well.
    const bool depthTarget = caps.renderTextureFormatSupported[kRTFormatShadowMap] || caps.renderTextureFormatSupported[1];
    return depthTarget && caps.hasDepthTexture && caps.maxRenderTextureSize >= 32;
}

bool AreShadowsEnabled(bool requireDistance)
{
    const BuildSettings* build = GetBuildSettings();
    // Missing build settings don't rule shadows out, whereas missing quality settings below do.
    if (build != nullptr && !build->hasShadows)
        return false;
    if (!AreShadowsSupported())
        return false;
    const QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr || quality->GetCurrent().shadows == 0)
        return false;
    return !requireDistance || quality->GetCurrent().shadowDistance > 0.0f;
}

bool AreSoftShadowsEnabled(bool buildHasShadows, bool buildHasSoftShadows, int32_t qualityShadows, float shadowDistance)
{
    // The caller supplies the build and quality values; only the device's capability is read here.
    // Unlike UsesSoftScreenSpaceShadows, it asks neither the light's shadow type nor the
    // screen-space capability.
    return buildHasShadows && buildHasSoftShadows && !GetGraphicsCaps().noSoftShadows && qualityShadows > 1 && shadowDistance > 0.0f;
}
