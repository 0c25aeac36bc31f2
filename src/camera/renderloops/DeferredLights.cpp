/*
 * Lights a scene from its G-buffer: for a list of lights it prepares shadows, fills a shared pass
 * context and the material, and draws a screen quad or a volume mesh whose pixels the stencil
 * filters. RenderDeferredLights is the entry point; it sets the common state, runs the camera
 * events around the lights and hands them one by one to RenderDeferredLight. There the shadow map
 * comes first, because drawing it can change targets and matrices that the light's own draw then
 * needs set again. Keywords and properties stay in the default pass context between lights, so a
 * light has to overwrite or clear what the previous one left.
 */
#include "camera/renderloops/DeferredLights.h"

#include <cmath>
#include <iterator>
#include <optional>
#include <string>

#include "camera/camera/Camera.h"
#include "camera/lighting/LightingServices.h"
#include "camera/lighting/ShadowKeywords.h"
#include "camera/renderloops/DeferredGBuffer.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/ForwardShadows.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxStates.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshImmediateDraw.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/ImmediateDraws.h"
#include "graphics/textures/Texture2D.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/material/Material.h"

namespace
{
// Values of the light's type that this code handles. Any other value gets no type keyword, no
// volume mesh and leaves the light matrix untouched.
constexpr int32_t kLightSpotType = 0;
constexpr int32_t kLightDirectionalType = 1;
constexpr int32_t kLightPointType = 2;

// Instance IDs instead of pointers, so a mesh destroyed elsewhere resolves to null rather than
// dangling. 0 means not loaded.
int32_t gLightVolumeMeshIDs[kLightVolumeMeshCount] = {};
// The default spot cookie, kept by ID: the settings that own it go with their scene.
int32_t gDefaultSpotCookieID = 0;

// At most one of these is on for a light. Spot lights have no cookie variant, since
// SetLightCookieTexture falls back to a default cookie when the light has none.
const char* const kLightTypeKeywordNames[] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE"};

// Walks the whole group and switches off each name but the enabled one, so the keyword of the
// previous light cannot linger in the shared set. A null enabled name switches the whole group
// off. Names are compared by text, not by pointer, so the caller's literal need not be the same
// object as the table's.
void SetDeferredKeywords(ShaderKeywordSet& keywords, const char* const* names, size_t count, const char* enabled)
{
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t keyword = ShaderKeywordMap::GetOrCreateKeyword(names[i]);
        if (enabled != nullptr && std::string(names[i]) == enabled)
            keywords.Enable(keyword);
        else
            keywords.Disable(keyword);
    }
}

// Writes straight into the device's built-in values and marks them dirty so that the change is
// noticed. A name that is not a built-in matrix is ignored without an error.
void WriteLightBuiltinMatrix(const char* name, const Matrix4x4f& value)
{
    int32_t index = -1;
    if (!FindBuiltinMatrixParam(name, &index))
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.matrices[index] = value;
    values.stateDirty = true;
}

float LightRange(const ActiveLight& light)
{
    return light.range;
}

// Cotangent of half the spot angle, which is stored as the full cone angle in degrees. An angle of
// 90 gives 1 / tan(45°) = 1 and an angle of 60 gives about 1.73, so narrower cones give larger
// values.
float SpotCotangent(const ActiveLight& light)
{
    return 1.0f / std::tan(light.spotAngle * 0.5f * 3.14159265358979f / 180.0f);
}

// tolva_WorldToLight by light type (other types leave it as it is).
void SetDeferredLightMatrix(const ActiveLight& light)
{
    Matrix4x4f m;
    switch (light.type)
    {
        case kLightPointType:
            WriteLightBuiltinMatrix("tolva_WorldToLight", light.worldToLocal);
            return;
        // Maps light space to cookie coordinates, with one cookie tile spanning cookieSize units
        // centred on the light. With a size of 10, x = -5 lands on 0, x = 0 on 0.5 and x = 5 on 1.
        // The zero z scale drops the distance along the light.
        case kLightDirectionalType:
        {
            const float s = 1.0f / light.cookieSize;
            Matrix4x4f translate, scale;
            translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            scale.SetScale(Vector3f(s, s, 0.0f));
            MultiplyMatrices4x4(translate, scale, m);
            break;
        }
        // The product applies the scale first, then the projection, then the offset. Because the
        // offset is applied before the divide by w it adds half of w, which becomes the constant
        // 0.5 once the shader has divided.
        case kLightSpotType:
        {
            Matrix4x4f translate, perspective, scale, step;
            translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
            perspective.SetPerspectiveCotan(SpotCotangent(light), 0.0f, LightRange(light));
            scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
            MultiplyMatrices4x4(translate, perspective, step);
            MultiplyMatrices4x4(step, scale, m);
            break;
        }
        default:
            return;
    }
    // The light's own transform goes on the right, so a world position first enters light space
    // and then goes through the mapping built above.
    Matrix4x4f worldToLight;
    MultiplyMatrices4x4(m, light.worldToLocal, worldToLight);
    WriteLightBuiltinMatrix("tolva_WorldToLight", worldToLight);
}

// Picks the one name that SetDeferredKeywords should enable. Null for an unknown type makes that
// call disable the whole group.
const char* LightTypeKeyword(const ActiveLight& light, bool cookie)
{
    switch (light.type)
    {
        case kLightSpotType:
            return "SPOT";
        case kLightDirectionalType:
            return cookie ? "DIRECTIONAL_COOKIE" : "DIRECTIONAL";
        case kLightPointType:
            return cookie ? "POINT_COOKIE" : "POINT";
        default:
            return nullptr;
    }
}

// The shadow keywords of the light's shadow type (quality 1 forces hard shadows).
void SetDeferredShadowKeywords(ShaderKeywordSet& keywords, const ActiveLight& light, int32_t qualityShadows,
                               int32_t shadowProjection)
{
    ClearShadowKeywords(keywords);
    SetLightShadowKeywords(keywords, light.type, light.shadowType, shadowProjection, false, qualityShadows != 1);
}

// A map drawn now outlives its light only when a left-over object receives it, and not for a
// directional light whose receivers cannot collect cascades. Every map of a camera that renders
// both stereo eyes is kept: the camera's later loops reuse it.
bool KeepsShadowMap(const DeferredRenderLoop& loop, const ActiveLight& light)
{
    if (loop.context->camera->RendersBothStereoEyes())
        return true;
    // Missing settings count as no cascades. So for a mono camera with forward receivers, a
    // directional light's map is kept only when the tier uses cascaded shadow maps, while a spot
    // or point light's map is kept either way.
    const GraphicsSettings* settings = GetGraphicsSettings();
    const bool cascades =
        settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).useCascadedShadowMaps;
    return loop.forwardReceivers && !(light.type == kLightDirectionalType && !cascades);
}

// Builds the test that limits a light to its pixels. Both base and exclusion bits are read but
// only the base bits are in the reference, so a pixel carrying an excluded layer's bit does not
// compare equal. With the volume pass the mark left by the stencil pre-pass must be present too,
// and writes are confined to that bit so the object and layer bits survive for later lights.
const DeviceStencilState* MakeLightStencilState(GfxDevice& device, uint32_t base, uint32_t exclusion, bool volumePass,
                                                int32_t& outReference)
{
    GfxStencilState desc;
    desc.stencilEnable = true;
    desc.readMask = uint8_t(base | exclusion);
    desc.writeMask = 0xFF;
    desc.front = GfxStencilFace{3, 0, 0, 0};
    outReference = int32_t(base);
    if (volumePass)
    {
        desc.readMask |= kGBufferStencilVolume;
        desc.writeMask = uint8_t(kGBufferStencilVolume);
        desc.front = GfxStencilFace{3, 1, 1, 1};
        outReference |= int32_t(kGBufferStencilVolume);
    }
    desc.back = desc.front;
    return device.CreateStencilState(desc);
}

// Draws one light in a fixed order: keywords and properties, shadow map, render target, optional
// stencil pre-pass, material pass, then the states for the final draw. The default pass context
// and the device state are left changed; the matrices are restored by scoped objects and the
// forced cull mode is reset at the end.
void RenderDeferredLight(DeferredRenderLoop& loop, const DeferredLightEntry& entry, Material& material, RenderTexture* lightBuffer,
                       RenderSurfaceBase* depthSurface, const DeviceStencilState* stencilOff, const Vector4f& shadowData,
                       int32_t qualityShadows, int32_t shadowProjection, bool plainShadowMask, bool hdr, bool legacy)
{
    const ActiveLight& light = *entry.light;
    Camera& camera = *loop.context->camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    ShaderPropertySheet& sheet = passContext.properties;

    // When the camera is inside the volume and the volume also crosses the far plane, its front
    // faces lie behind the viewer and its back faces may be clipped, so neither side covers the
    // lit pixels. A directional light has no volume at all.
    const bool quad = (light.cameraInside && light.farClipped) || light.type == kLightDirectionalType;
    // A volume needs its mesh: without it the light is left out.
    const int32_t volumeMesh = ChooseDeferredLightVolumeMesh(light, quad);
    // Tested before any state is touched, so a skipped light leaves nothing half set. The caller
    // still releases its shadows.
    if (volumeMesh >= 0 && GetDeferredLightVolumeMesh(DeferredLightVolumeMesh(volumeMesh)) == nullptr)
        return;

    const bool cookie = GetLightCookie(light) != nullptr;
    SetDeferredKeywords(passContext.keywords, kLightTypeKeywordNames, std::size(kLightTypeKeywordNames), LightTypeKeyword(light, cookie));
    GetLightingServices().SetLightBakingKeywords(plainShadowMask, light, passContext);
    SetDeferredLightMatrix(light);
    SetLightCookieTexture(light, material);
    sheet.SetFloat(GetPropertyID("_LightAsQuad"), quad ? 1.0f : 0.0f);
    // The w component carries 1 / range², so a range of 10 gives 0.01. A range of zero or less
    // gives 0 instead of a division by zero.
    const float range = LightRange(light);
    sheet.SetVector(GetPropertyID("_LightPos"),
                    Vector4f(light.position.x, light.position.y, light.position.z, range > 0.0f ? 1.0f / (range * range) : 0.0f));
    // Normalized: a scaled light transform must not scale the direction the shader reads.
    const Vector3f forward = Normalize(light.localToWorld.GetAxisZ());
    sheet.SetVector(GetPropertyID("_LightDir"), Vector4f(forward.x, forward.y, forward.z, 0.0f));
    sheet.SetVector(GetPropertyID("_LightColor"), light.finalColor);
    material.SetTexture(GetPropertyID("_LightTextureB0"), GetAttenuationTexture());

    // Shadows: the lighting library gives the light's shadow map with its matrices set.
    Texture* shadowMap = nullptr;
    if (qualityShadows != 0 && entry.shadows != nullptr)
    {
        LightingServices& lighting = GetLightingServices();
        SetDeferredShadowKeywords(passContext.keywords, light, qualityShadows, shadowProjection);
        // The camera's view is loaded before the matrices are saved, so the restore at the end of
        // this block brings back that view and not whatever the shadow drawing left.
        device.SetViewMatrix(loop.context->worldToCamera);
        device.SetStencilState(stencilOff, 0);
        DeviceViewProjMatricesState saved(device);
        // Asked before PrepareLightShadows runs, because the answer decides whether the mono
        // matrices are needed and, for directional lights, whether the cascades still have to be
        // collected.
        const bool cached = lighting.IsCachedLightShadows(entry.shadows);
        {
            // A map drawn now serves both stereo eyes.
            std::optional<MonoCameraMatricesScope> mono;
            if (!cached)
            {
                // The scope ends with the inner block, so the mono matrices cover only the drawing
                // of the map and are gone before the cascades are collected for the screen.
                mono.emplace(*loop.context);
                // The light pre-pass leaves the active targets for the shadow map's own.
                if (legacy)
                    device.ClearActiveSurfacesPendingFlag();
            }
            shadowMap = lighting.PrepareLightShadows(entry.shadows, light, passContext, KeepsShadowMap(loop, light));
        }
        // A directional light is drawn with its cascades collected on the screen; a mono
        // camera's cached map was collected when it was drawn. The collected map goes back with
        // the light's shadows unless it took the drawn map's place in the cache.
        if (shadowMap != nullptr && light.type == kLightDirectionalType && (!cached || camera.RendersBothStereoEyes()))
            shadowMap = lighting.RenderScreenSpaceShadows(entry.shadows, light, shadowMap, passContext);
        // The cube map's depth encoding (the shadow map pass puts its own values back).
        if (light.type == kLightPointType)
        {
            SetDeferredBuiltinVector("_LightPositionRange",
                                     Vector4f(light.position.x, light.position.y, light.position.z, range > 0.0f ? 1.0f / range : 0.0f));
            SetDeferredBuiltinVector("_LightProjectionParams",
                                     PointLightProjectionParams(range, light.shadowNearPlane, light.shadowBias));
        }
        if (shadowMap != nullptr)
        {
            // Four half-texel offsets around a sample, scaled to the texture that is bound, which
            // for a directional light can be the collected screen map. A width of 1024 gives 0.5 /
            // 1024, about 0.00049.
            const float w = float(shadowMap->GetGPUWidth()), h = float(shadowMap->GetGPUHeight());
            sheet.SetVector(GetPropertyID("_ShadowOffsets0"), Vector4f(-0.5f / w, -0.5f / h, 0.0f, 0.0f));
            sheet.SetVector(GetPropertyID("_ShadowOffsets1"), Vector4f(0.5f / w, -0.5f / h, 0.0f, 0.0f));
            sheet.SetVector(GetPropertyID("_ShadowOffsets2"), Vector4f(-0.5f / w, 0.5f / h, 0.0f, 0.0f));
            sheet.SetVector(GetPropertyID("_ShadowOffsets3"), Vector4f(0.5f / w, 0.5f / h, 0.0f, 0.0f));
            material.SetTexture(GetPropertyID("_ShadowMapTexture"), shadowMap);
        }
        else
        {
            // No map came back although shadows were wanted. The shadow keywords were already
            // enabled above, and leaving them on would make the shader sample a texture that was
            // not set for this light.
            ClearShadowKeywords(passContext.keywords);
        }
    }
    else
    {
        ClearShadowKeywords(passContext.keywords);
    }
    // Set again for each light that gets this far, after any shadow drawing, instead of relying on
    // the value set once before the loop.
    device.SetFrontFaceWinding(false);

    // Drawing a shadow map switches the active surfaces, so the light's target is compared and
    // bound again only if it differs. Lights without a new map can then follow each other without
    // a rebind. A null light buffer means the back buffer.
    RenderSurfaceBase* color = lightBuffer != nullptr ? lightBuffer->GetColorSurface() : device.GetBackBufferColorSurface();
    if (device.GetActiveRenderColorSurface(0) != color || device.GetActiveRenderDepthSurface() != depthSurface ||
        device.GetActiveRenderTargetCount() != 1)
        RenderTexture::SetActiveSurfaces(1, &color, depthSurface, &lightBuffer, 0, -1, 0, 0x1u);

    // The pre-pass counts on both the front and the back of the volume being rasterized. A camera
    // inside the volume would lose front faces and the far plane would cut off back faces, so
    // those lights rely on the depth test alone, as do lights with a bake mode other than 0. This
    // is never true together with quad.
    const bool volumePass = !light.cameraInside && !light.farClipped && light.bakeMode == 0 &&
                            (light.type == kLightSpotType || light.type == kLightPointType);
    const uint32_t exclusion = GetLightStencilExclusionBits(light.cullingMask, loop.lightLayers);
    // An inverted projection flips the winding of the quad, and the culling set below would then
    // drop it. Forcing cull mode 0 lets it through until the forced mode is reset after the draw.
    const bool flipped = quad && device.GetInvertProjectionMatrix();
    if (flipped)
        device.SetForceCullMode(0);
    // Restores view and projection when the function returns, so the orthographic matrices of a
    // quad do not reach the next light.
    DeviceViewProjMatricesState savedMatrices(device);
    if (quad)
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetProjectionFar());
    if (volumePass)
    {
        // The pre-pass replaces the material pass as well as the blend, raster, depth and stencil
        // states. Only the colour writes are restored explicitly here; the rest is set anew below,
        // which is why this has to come before SetPass and the state calls.
        SetStencilWriteForLights(device, passContext, exclusion, kGBufferStencilObject | kGBufferStencilDynamic);
        DrawDeferredLightVolume(device, camera, light, false);
        RestoreColorWriteAfterStencil(device);
    }

    // The z and w shadow values go to just one of the two vectors: to tolva_LightmapFade for a
    // baked light and to _LightShadowData for a realtime one, with zeros in the other. The x of
    // _LightShadowData is what remains lit in full shadow, so a strength of 0.8 gives 0.2.
    const bool baked = light.bakeMode != 0;
    SetDeferredBuiltinVector("tolva_LightmapFade", Vector4f(shadowData.x, shadowData.y, baked ? shadowData.z : 0.0f, baked ? shadowData.w : 0.0f));
    sheet.SetVector(GetPropertyID("_LightShadowData"),
                    Vector4f(1.0f - light.shadowStrength, shadowData.y, baked ? 0.0f : shadowData.z, baked ? 0.0f : shadowData.w));
    if (legacy)
    {
        // The light pre-pass material has a pass for each kind of light buffer.
        material.SetPass(hdr ? 1 : 0, passContext, -1);
    }
    else
    {
        // The blend factors are material properties and must be in place before SetPass applies
        // the pass. They depend on whether the camera renders in HDR.
        material.SetFloat(GetPropertyID("_SrcBlend"), hdr ? 1.0f : 2.0f);
        material.SetFloat(GetPropertyID("_DstBlend"), hdr ? 1.0f : 0.0f);
        material.SetPass(0, passContext, -1);
    }

    // With bake mode 1 a pixel must also carry the dynamic bit, so surfaces without it do not
    // receive this light. Other modes ask only for the object bit.
    const uint32_t base = light.bakeMode == 1 ? (kGBufferStencilObject | kGBufferStencilDynamic) : kGBufferStencilObject;
    int32_t reference = 0;
    const DeviceStencilState* stencil = MakeLightStencilState(device, base, exclusion, volumePass, reference);
    device.SetStencilState(stencil, reference);

    // With the camera inside, the front faces are behind it, so the back faces are drawn and the
    // depth comparison is reversed: a pixel passes where the surface lies in front of the far side
    // of the volume. Otherwise the front faces are drawn with the usual comparison. Depth is not
    // written in either case, as later lights test against the same scene depth.
    const bool inside = light.cameraInside && !light.farClipped && (light.type == kLightSpotType || light.type == kLightPointType);
    GfxRasterState raster;
    raster.cullMode = inside ? 1 : 2;
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = uint8_t(inside ? 5 : 4);
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetDepthState(device.CreateDepthState(depth));

    DrawDeferredLightVolume(device, camera, light, quad);
    if (flipped)
        device.SetForceCullMode(-1);
}
} // namespace

Texture* GetLightCookie(const ActiveLight& light)
{
    // A destroyed texture makes the cast return null, so callers treat it like a light without a
    // cookie.
    return light.cookieID != 0 ? dynamic_instanceID_cast<Texture>(light.cookieID) : nullptr;
}

Texture* SetLightCookieTexture(const ActiveLight& light, Material& material)
{
    Texture* texture = GetLightCookie(light);
    // The default is cached by ID and fetched from the lighting services again only when that ID
    // no longer resolves. It is bound for any light without a cookie, including point and
    // directional lights, whose keywords then select the variant without one.
    if (texture == nullptr)
    {
        texture = gDefaultSpotCookieID != 0 ? dynamic_instanceID_cast<Texture>(gDefaultSpotCookieID) : nullptr;
        if (texture == nullptr)
        {
            texture = GetLightingServices().GetDefaultSpotCookie();
            gDefaultSpotCookieID = texture != nullptr ? texture->GetInstanceID() : 0;
        }
    }
    material.SetTexture(GetPropertyID("_LightTexture0"), texture);
    return texture;
}

const char* GetDeferredLightVolumeMeshName(DeferredLightVolumeMesh mesh)
{
    // Indexed by the enum, so the order here must follow its values. Anything out of range yields
    // an empty string.
    static const char* const kNames[kLightVolumeMeshCount] = {"icosphere.fbx", "icosahedron.fbx", "pyramid.fbx"};
    return mesh >= 0 && mesh < kLightVolumeMeshCount ? kNames[mesh] : "";
}

void LoadDeferredLightVolumeMeshes()
{
    // Called at the start of each light pass. Meshes that still resolve are skipped, while one
    // that was destroyed or could not be found before is requested again.
    for (int32_t i = 0; i < kLightVolumeMeshCount; ++i)
    {
        if (gLightVolumeMeshIDs[i] != 0 && dynamic_instanceID_cast<Mesh>(gLightVolumeMeshIDs[i]) != nullptr)
            continue;
        Object* object = GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), GetDeferredLightVolumeMeshName(DeferredLightVolumeMesh(i)));
        gLightVolumeMeshIDs[i] = object != nullptr ? object->GetInstanceID() : 0;
    }
}

Mesh* GetDeferredLightVolumeMesh(DeferredLightVolumeMesh mesh)
{
    if (mesh < 0 || mesh >= kLightVolumeMeshCount || gLightVolumeMeshIDs[mesh] == 0)
        return nullptr;
    return dynamic_instanceID_cast<Mesh>(gLightVolumeMeshIDs[mesh]);
}

uint32_t GetLightStencilExclusionBits(uint32_t cullingMask, const BitChannelMap& layers)
{
    // Shortcut for the common light that reaches all layers; the loop would give 0 as well.
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t bits = 0;
    // A layer contributes only if the light leaves it out and it has a stencil slot; -1 means it
    // has none. For a mask of 0xFFFFFFFD, which lacks layer 1, and slots[1] equal to 2, the result
    // is 1 << 2 = 4.
    for (int32_t layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && layers.slots[layer] != -1)
            bits |= 1u << layers.slots[layer];
    return bits;
}

void SetStencilWriteForLights(GfxDevice& device, ShaderPassContext& context, uint32_t exclusionBits, uint32_t referenceBase)
{
    // The material's pass goes first so that the states set below are the ones in force when the
    // volume is drawn.
    if (Material* stencilWrite = GetStencilWriteMaterial())
        stencilWrite->SetPass(0, context, -1);
    GfxBlendState blend;
    blend.renderTargets[0].writeMask = 0;
    device.SetBlendState(device.CreateBlendState(blend));
    GfxRasterState raster;
    raster.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 4;
    device.SetDepthState(device.CreateDepthState(depth));
    GfxStencilState stencil;
    stencil.stencilEnable = true;
    stencil.readMask = 0xFF;
    // Restricts the write to the volume bit. The inversion would otherwise flip the object and
    // layer bits that later lights test.
    stencil.writeMask = uint8_t(kGBufferStencilVolume);
    // Invert on depth failure: over a closed volume bit 4 ends set where the surface is inside.
    stencil.front = GfxStencilFace{uint8_t(exclusionBits != 0 ? 6 : 8), 0, 0, 5};
    // Both faces need the same operation. A surface inside a closed volume fails the depth test
    // against one side only and is inverted once, while a surface in front of the whole volume is
    // inverted twice and ends up unmarked.
    stencil.back = stencil.front;
    device.SetStencilState(device.CreateStencilState(stencil), int32_t(exclusionBits | referenceBase));
}

void RestoreColorWriteAfterStencil(GfxDevice& device)
{
    device.SetBlendState(device.CreateBlendState(GfxBlendState()));
}

// The mono path draws with the matrices already on the device, so the caller must have loaded the
// full-screen orthographic ones. The per-eye path overwrites that eye's view and projection and
// the world matrix, and puts back only the active eye, so callers keep a matrix-saving scope
// around it. The depth affects the rays, not the vertices, whose z is 0.
void DrawScreenQuadWithFrustumRays(GfxDevice& device, Camera& camera, const Rectf& rect, int32_t eye, float depth)
{
    Vector3f rays[4];
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const bool mono = eye == kCameraEyeMono;
    const int32_t activeEyes = device.GetStereoActiveEye();
    if (mono)
    {
        rays[0] = camera.ViewportToCameraPoint(Vector3f(x, y, depth));
        rays[1] = camera.ViewportToCameraPoint(Vector3f(x, y + h, depth));
        rays[2] = camera.ViewportToCameraPoint(Vector3f(x + w, y + h, depth));
        rays[3] = camera.ViewportToCameraPoint(Vector3f(x + w, y, depth));
    }
    else
    {
        // One eye alone, drawn in that eye's unit square.
        device.SetStereoActiveEye(eye == 0 ? kStereoActiveEyeLeft : kStereoActiveEyeRight);
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
        device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f());
        device.SetWorldMatrix(Matrix4x4f());
        camera.CalculateFrustumCornersViewport(rect, eye, depth, rays);
    }
    // The order must match that of the rays, because corner i carries ray i in its normal. The
    // shader gets an interpolated ray per pixel from these four.
    const float corners[4][2] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    device.ImmediateBegin(kPrimitiveQuads, -1);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateNormal(rays[i].x, rays[i].y, rays[i].z);
        device.ImmediateVertex(corners[i][0], corners[i][1], 0.0f);
    }
    device.ImmediateEnd();
    if (!mono)
        device.SetStereoActiveEye(activeEyes);
}

// Also used by RenderDeferredLight to check for the mesh before drawing, so both calls have to
// receive the same forceQuad value. Sphere detail follows screenRects[0] even in stereo: a height
// of 0.3 takes the icosphere, 0.2 the icosahedron.
int32_t ChooseDeferredLightVolumeMesh(const ActiveLight& light, bool forceQuad)
{
    if (forceQuad)
        return -1;
    if (light.type == kLightPointType)
        return light.screenRects[0].height > 0.25f ? kLightVolumeIcosphere : kLightVolumeIcosahedron;
    if (light.type == kLightSpotType)
        return kLightVolumePyramid;
    return -1;
}

bool DrawDeferredLightVolume(GfxDevice& device, Camera& camera, const ActiveLight& light, bool forceQuad)
{
    const int32_t choice = ChooseDeferredLightVolumeMesh(light, forceQuad);
    if (choice < 0)
    {
        // In stereo each eye draws the light's own rectangle for that eye.
        const float depth = camera.GetProjectionNear() * 1.001f;
        if (device.GetStereoImpl().GetSinglePassStereo() == 0)
        {
            DrawScreenQuadWithFrustumRays(device, camera, light.screenRects[0], kCameraEyeMono, depth);
            return true;
        }
        DrawScreenQuadWithFrustumRays(device, camera, light.screenRects[0], kCameraEyeLeft, depth);
        DrawScreenQuadWithFrustumRays(device, camera, light.screenRects[1], kCameraEyeRight, depth);
        return true;
    }
    Mesh* mesh = GetDeferredLightVolumeMesh(DeferredLightVolumeMesh(choice));
    if (mesh == nullptr)
        return false;
    const float r = LightRange(light);
    Matrix4x4f matrix;
    if (light.type == kLightPointType)
    {
        matrix.SetTranslate(light.position);
        // The sphere is scaled by the range alone; the light's own scale and rotation are left out
        // by building the matrix from its position.
        matrix.Get(0, 0) = matrix.Get(1, 1) = matrix.Get(2, 2) = r;
    }
    else
    {
        // Dividing by the cotangent gives the half width of the cone at full range. At 90 degrees
        // c is 1 and the width factor equals the range; at 60 degrees and a range of 10 it is
        // about 5.77.
        const float c = SpotCotangent(light);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(r / c, r / c, r));
        MultiplyMatrices4x4(light.localToWorld, scale, matrix);
    }
    MeshImmediateDraw draw(*mesh);
    DrawMeshWithMatrix(device, draw, -1, matrix, 1u);
    return true;
}

// Expects gbuffer to describe the surfaces the geometry pass filled, and may store a newly made
// light buffer in it. Lights are drawn from the list in its given order. If the camera is
// destroyed by the first event, no light is drawn and the closing event is skipped.
void RenderDeferredLights(DeferredRenderLoop& loop, DeferredLightList& list, Material& material, DeferredGBuffer& gbuffer,
                          const Vector4f& lightShadowData, const DeferredLightPassSettings& settings)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    Camera* camera = loop.context->camera;
    const QualitySettings* quality = GetQualitySettings();
    // Without quality settings the value is 0, which turns shadows off for all lights in this
    // pass.
    const int32_t qualityShadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
    const int32_t shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    const bool plainShadowMask = quality == nullptr || quality->GetCurrent().shadowmaskMode == 0;
    LoadDeferredLightVolumeMeshes();
    if (gbuffer.targets[2] != nullptr)
    {
        ShaderTexturePropertyName normals(GetPropertyID("_CameraNormalsTexture"));
        ShaderTexturePropertyName lastNormals(GetPropertyID("_LastCameraNormalsTexture"));
        passContext.properties.SetTexture(normals, gbuffer.targets[2]);
        passContext.properties.SetTexture(lastNormals, gbuffer.targets[2]);
    }
    // Wireframe would draw just the edges of the quads and volumes and leave the pixels between
    // them unlit. The old value returns at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetFrontFaceWinding(false);
    GfxStencilState off;
    off.stencilEnable = false;
    const DeviceStencilState* stencilOff = device.CreateStencilState(off);
    // Command buffers and event callbacks may destroy the camera.
    const int32_t cameraID = camera->GetInstanceID();
    bool cameraAlive = true;
    {
        DeviceMVPMatricesState savedMatrices(device);
        device.SetWorldMatrix(Matrix4x4f());
        ExecuteCameraEventCommandBuffers(camera, kCameraEventBeforeLighting);
        // The ID is resolved and the result compared with the old pointer, which is not
        // dereferenced until the comparison has succeeded.
        cameraAlive = dynamic_instanceID_cast<Camera>(cameraID) == camera;
        if (cameraAlive)
        {
            const bool hdr = camera->GetHDR();
            auto draw = [&](DeferredLightEntry& entry) {
                // The light pre-pass makes its light buffer for the first light drawn.
                if (gbuffer.lightBuffer == nullptr && settings.makeLightBuffer != nullptr)
                {
                    gbuffer.lightBuffer = settings.makeLightBuffer(loop, gbuffer, false);
                    // Without its light buffer a light would draw into the back buffer.
                    if (gbuffer.lightBuffer == nullptr)
                        return;
                }
                RenderDeferredLight(loop, entry, material, gbuffer.lightBuffer, gbuffer.depthSurface, stencilOff, lightShadowData,
                                  qualityShadows, shadowProjection, plainShadowMask, hdr, settings.legacy);
                // The light's shadows go back once it is drawn (a kept map stays in the cache).
                if (entry.shadows != nullptr)
                    GetLightingServices().ReleaseLightShadows(entry.shadows);
                entry.shadows = nullptr;
            };
            for (DeferredLightEntry& entry : list.entries)
                draw(entry);
            if (list.mainLight.light != nullptr)
                draw(list.mainLight);
        }
        // The pass context is shared beyond this function, so the shadow keywords of the last
        // light must not reach whatever is drawn next.
        ClearShadowKeywords(passContext.keywords);
        // A realtime light leaves zeros in z and w of this vector, so the light pre-pass sets both
        // back to 1 for the drawing that follows.
        if (settings.legacy)
            SetDeferredBuiltinVector("tolva_LightmapFade", Vector4f(lightShadowData.x, lightShadowData.y, 1.0f, 1.0f));
        // The last light's stencil test is still active and would filter what the after-lighting
        // commands draw.
        device.SetStencilState(stencilOff, 0);
        if (cameraAlive && gbuffer.lightBuffer == nullptr && settings.makeLightBuffer != nullptr)
            gbuffer.lightBuffer = settings.makeLightBuffer(loop, gbuffer, true);
        // The after-lighting commands still see the lights' world matrix; the saved matrices
        // come back once they have run.
        if (cameraAlive)
            ExecuteCameraEventCommandBuffers(camera, kCameraEventAfterLighting);
    }
    device.SetWireframe(wireframe);
}

// Both eyes get the same rectangle here, unlike the quads of lights, which have one per eye. The
// mono case needs orthographic matrices loaded by the caller.
void DrawFullScreenQuadPerEye(GfxDevice& device, Camera& camera, const Rectf& rect, float depth)
{
    if (device.GetStereoImpl().GetSinglePassStereo() == 0)
    {
        DrawScreenQuadWithFrustumRays(device, camera, rect, kCameraEyeMono, depth);
        return;
    }
    DrawScreenQuadWithFrustumRays(device, camera, rect, kCameraEyeLeft, depth);
    DrawScreenQuadWithFrustumRays(device, camera, rect, kCameraEyeRight, depth);
}
