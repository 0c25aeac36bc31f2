/*
 * Produces the depth inputs of a deferred camera: extra depth drawn into given surfaces, a
 * resolved depth texture, a combined depth-normals texture and a depth texture drawn from prepass
 * base passes. The functions that return a texture take it from the current camera stack's
 * built-in render textures, so they give null when no stack state is current. Null is an ordinary
 * result that callers must handle. The functions that draw leave their own target bound, so the
 * caller has to bind its surfaces again before drawing elsewhere.
 */
#include "camera/renderloops/DeferredDepthTextures.h"

#include "camera/imagefilters/Blit.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DepthPasses.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/tags/ShaderTags.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
int32_t gCombineDepthNormalsMaterial = 0;
constexpr int32_t kDepthTextureFilterPoint = 0;
constexpr int32_t kDeferredReadWriteLinear = 1;
// The shader render path of the "PREPASSBASE" passes.
constexpr int32_t kShaderPathPrepassBase = 3;

// Null when there is no render manager; the texture functions below test the result before asking
// it for a texture.
CameraStackRenderingState* CurrentStackState()
{
    RenderManager* manager = GetRenderManager();
    return manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
}

// Tells whether the object could be drawn by a depth pass. An object without a shader, without a
// runtime shader or with an empty one counts as having no caster.
bool HasShadowCasterPass(const RenderObjectData& object)
{
    const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return false;
    // A negative index on the object means it chose no sub-shader, so the shader's active one is
    // used. The range check that follows covers both sources.
    const int32_t index = object.subShaderIndex >= 0 ? object.subShaderIndex : runtime->GetActiveSubShaderIndex();
    if (index < 0 || index >= runtime->GetSubShaderCount())
        return false;
    int32_t casterIndex = 0;
    // Only the existence of a pass matters here; casterIndex is filled because the call needs it
    // and is then dropped.
    return object.shader->GetShadowCasterPassToUse(index, casterIndex) != nullptr;
}

// Finds or creates the material of the combine shader. The cache holds an instance ID rather than
// a pointer, so a material destroyed in the meantime is looked up as null and made anew instead of
// leaving a dangling pointer.
Material* GetCombineDepthNormalsMaterial()
{
    if (Material* material = gCombineDepthNormalsMaterial != 0 ? dynamic_instanceID_cast<Material>(gCombineDepthNormalsMaterial) : nullptr)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kCombineDepthNormalsShaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    // Hidden and never saved; kept for the process.
    Material* material = Material::CreateMaterial(shader, 61);
    // A failed creation stores 0, which makes the next call start from the shader lookup again.
    gCombineDepthNormalsMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Sets the texture in the default pass context, so it reaches passes that use that context or a
// copy taken from it afterwards.
void SetDepthGlobalTexture(const char* name, RenderTexture* texture)
{
    ShaderTexturePropertyName property(GetPropertyID(name));
    GetDefaultPassContext().properties.SetTexture(property, texture);
}
} // namespace

// Returns before touching the device when nothing is to be drawn, so the active surfaces stay as
// they were in that case. Otherwise the given surfaces are bound without any clear, and the new
// depth joins what is already there.
void RenderDeferredDepthTexture(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                RenderSurfaceBase* color, RenderSurfaceBase* depth, bool allObjects)
{
    if (objects.empty())
        return;
    const dynamic_array<RenderObjectData>* drawn = &objects;
    dynamic_array<RenderObjectData> receivers(kMemTempAlloc);
    if (!allObjects)
    {
        // A quarter is only a first guess at the number of receivers: 100 objects reserve 25
        // slots, and the array grows if more qualify.
        receivers.reserve(objects.size() / 4);
        for (const RenderObjectData& object : objects)
            if ((context.nodes[object.nodeIndex].packedSettings & kRendererReceiveShadows) != 0 && HasShadowCasterPass(object))
                receivers.push_back(object);
        if (receivers.empty())
            return;
        drawn = &receivers;
    }
    // Must come before the draws, which go to whichever surfaces are active.
    RenderTexture::SetActiveSurfaces(1, &color, depth, nullptr, 0, -1, 0, 0);
    GfxDevice& device = GetGfxDevice();
    if (GetGraphicsCaps().needsDepthBiasForDepthDraws)
        device.SetGlobalDepthBias(1.0f, 0.0f);
    RenderObjectsDepth(*drawn, context.nodes, context.worldToCamera,
                       ReplacementData{nullptr, 0}, false, GetDefaultPassContext());
    // Reset without testing the capability again. The bias is global device state and would
    // otherwise shift the depth of later draws.
    device.SetGlobalDepthBias(0.0f, 0.0f);
}

// Checks the renderer and the stack state before any texture is requested. outResolved is only
// ever set to true here, so the caller must pass it in as false to tell the outcomes apart.
RenderTexture* ResolveDeferredDepth(int32_t width, int32_t height, int32_t depthFormat, RenderSurfaceBase* color,
                                    RenderSurfaceBase* depth, bool& outResolved)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t renderer = device.GetRenderer();
    CameraStackRenderingState* state = CurrentStackState();
    if ((renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore) || state == nullptr)
        return nullptr;
    RenderTexture* texture =
        state->GetOrCreateBuiltinTexture(kBuiltinRTResolvedDepth, width, height, depthFormat, kRTFormatDepth, 4, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(kDeferredDepthTextureName);
    texture->SetFilterMode(kDepthTextureFilterPoint);
    // The name and filter mode are set and the texture created before the device resolves into it.
    texture->Create();
    device.ResolveDepthIntoTexture(color, depth);
    outResolved = true;
    return texture;
}

// Blits the combine material over the whole target with no source texture, so the shader's inputs
// must already be set when this is called.
RenderTexture* RenderCombinedDepthNormals(int32_t width, int32_t height)
{
    Material* material = GetCombineDepthNormalsMaterial();
    CameraStackRenderingState* state = CurrentStackState();
    if (material == nullptr || state == nullptr)
        return nullptr;
    RenderTexture* texture = state->GetOrCreateBuiltinTexture(kBuiltinRTDepthNormals, width, height, 0, kRTFormatARGB32, 0,
                                                              kDeferredReadWriteLinear, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetFilterMode(kDepthTextureFilterPoint);
    texture->SetName(kDeferredDepthNormalsTextureName);
    texture->Create();
    ShaderPassContext& passContext = GetDefaultPassContext();
    RenderTexture::SetActive(texture);
    // Gives the target a defined colour before the blit, whatever an earlier use of this built-in
    // texture left in it.
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, passContext);
    ImageEffects_BlitMaterial(passContext, nullptr, texture, 0, *material, 0, 0, -1, Vector2f(1, 1), Vector2f(0, 0));
    // Both names get the same texture, so shaders reading either one see this camera's result.
    SetDepthGlobalTexture("_CameraDepthNormalsTexture", texture);
    SetDepthGlobalTexture("_LastCameraDepthNormalsTexture", texture);
    return texture;
}

// Draws object by object without the batcher, so each transform and fade value is set immediately
// before its draw. Objects without a suitable sub-shader or shared material are skipped.
RenderTexture* RenderDeferredBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                           const dynamic_array<int32_t>& sortedOrder, int32_t width, int32_t height,
                                           ShaderPassContext& passContext)
{
    CameraStackRenderingState* state = CurrentStackState();
    if (state == nullptr)
        return nullptr;
    RenderTexture* texture =
        state->GetOrCreateBuiltinTexture(kBuiltinRTBasePassDepth, width, height, 2, kRTFormatDepth, 0, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(kDeferredBasePassDepthTextureName);
    texture->SetFilterMode(kDepthTextureFilterPoint);
    texture->Create();
    RenderTexture::SetActive(texture);
    // Depth starts at the far value 1, so the pixels no object covers read as 1.
    GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, passContext);
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(context.worldToCamera);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int32_t index : sortedOrder)
    {
        // sortedOrder holds indices into objects, not objects: an order of 2, 0, 1 draws
        // objects[2] first.
        const RenderObjectData& object = objects[size_t(index)];
        const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        const int32_t subShaderIndex = runtime != nullptr ? runtime->GetSubShaderForRenderPath(kShaderPathPrepassBase) : -1;
        if (subShaderIndex < 0)
            continue;
        const RenderNode& node = context.nodes[object.nodeIndex];
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedData;
        if (material == nullptr)
            continue;
        // The sign and the fade have to be in place before the passes are applied and drawn, since
        // nothing sets them again inside the pass loop.
        RenderNodeBatcher::SetWorldTransformSign(values, node.HasOddNegativeScale());
        SetLODFadeImmediate(values, passContext.keywords, node.lodFade);
        SubShader& subShader = const_cast<RuntimeShader*>(runtime)->GetSubShader(subShaderIndex);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderPass& pass = subShader.GetPass(p);
            if (pass.GetPassType() != kPassPrepassBase)
                continue;
            // The result is the set of vertex channels the draw needs; a negative one means the
            // pass could not be applied, so nothing is drawn with it.
            const int32_t channels = ApplyMaterialShaderPass(*material, passContext, object.shader, pass, p, nullptr);
            if (channels < 0 || node.drawCallback == nullptr)
                continue;
            SetupObjectMatrix(node.objectToWorld, node.transformType);
            node.drawCallback(context.nodes, uint32_t(object.nodeIndex), channels, object.subMesh);
        }
    }
    return texture;
}
