#include "camera/imagefilters/Blit.h"

#include <utility>

#include "camera/camera/Camera.h"
#include "camera/camera/ViewportRects.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/Texture2D.h"
#include "shaders/material/Material.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
const char* const kBlitShaderNames[kBlitMaterialKindCount] = {
    "Hidden/BlitCopy",
    "Hidden/VR/BlitTexArraySlice",
    "Hidden/BlitCopyDepth",
    "Hidden/ConvertTexture",
    "Hidden/BlitToDepth",
    "Hidden/BlitToDepth_MSAA",
    "Hidden/VR/BlitTexArraySliceToDepth",
    "Hidden/VR/BlitTexArraySliceToDepth_MSAA",
};

// By instance ID, so that a destroyed material reads as none.
int32_t gBlitMaterials[kBlitMaterialKindCount] = {};

void ForgetBlitMaterialsCallback(void*) { ReleaseBlitMaterials(); }
RegisterRuntimeInitializeAndCleanup gBlitMaterialsRegistration(nullptr, &ForgetBlitMaterialsCallback);

// The device's wireframe flag, put back when the blit ends.
class DeviceStateFlagRestorer
{
public:
    explicit DeviceStateFlagRestorer(GfxDevice& device) : m_Device(device), m_Saved(device.GetWireframe())
    {
        m_Device.SetWireframe(false);
    }
    ~DeviceStateFlagRestorer() { m_Device.SetWireframe(m_Saved); }
    DeviceStateFlagRestorer(const DeviceStateFlagRestorer&) = delete;
    DeviceStateFlagRestorer& operator=(const DeviceStateFlagRestorer&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Saved;
};

// The stereo state of a blit. No render texture here holds both eyes, so a blit always draws
// once with the mono matrices: a device in a single-pass stereo mode leaves it for the blit and
// gets it back afterwards.
class SinglePassStereoScope
{
public:
    explicit SinglePassStereoScope(GfxDevice& device) : m_Device(device), m_SavedMode(device.GetStereoImpl().GetSinglePassStereo())
    {
        if (m_SavedMode != 0)
            m_Device.SetSinglePassStereo(0);
        LoadFullScreenOrthoMatrix(m_Device, -1.0f, 100.0f);
    }
    ~SinglePassStereoScope()
    {
        if (m_SavedMode != 0)
            m_Device.SetSinglePassStereo(m_SavedMode);
    }
    SinglePassStereoScope(const SinglePassStereoScope&) = delete;
    SinglePassStereoScope& operator=(const SinglePassStereoScope&) = delete;

private:
    GfxDevice& m_Device;
    int32_t m_SavedMode;
};

struct BlitTexCoords
{
    float uMin = 0.0f, vMin = 0.0f, uMax = 1.0f, vMax = 1.0f;
};

BlitTexCoords ComputeBlitTexCoords(const Texture* source)
{
    BlitTexCoords uv;
    if (source == nullptr)
        return uv;
    // An image kept in the corner of a larger stored texture.
    if (source->GetUsageMode() == kTextureUsageRawPadded && source->GetGPUWidth() > 0 && source->GetGPUHeight() > 0)
    {
        uv.uMax = float(source->GetDataWidth()) / float(source->GetGPUWidth());
        uv.vMax = float(source->GetDataHeight()) / float(source->GetGPUHeight());
    }
    float texelX = 0.0f, texelY = 0.0f;
    source->GetTexelSize(texelX, texelY);
    // Stored upside down.
    if (texelY < 0.0f)
        std::swap(uv.vMin, uv.vMax);
    return uv;
}

// The scale-offset vectors that every blit sets to the (mono) identity.
void SetBlitTextureProperties(const SharedMaterialData& material, ShaderPropertySheet& sheet, bool bindMainTexture,
                              const Vector2f& scale, const Vector2f& offset)
{
    ShaderTexturePropertyName mainTex(GetPropertyID("_MainTex"));
    const Vector2f unitScale(1.0f, 1.0f), zero(0.0f, 0.0f);
    if (bindMainTexture)
        sheet.SetTextureScaleOffset(mainTex, scale, offset);
    const ShaderPropertySheet& properties = material.properties;
    for (int32_t i = properties.GetKindBegin(kShaderPropTexture); i < properties.GetKindEnd(kShaderPropTexture); ++i)
    {
        ShaderTexturePropertyName name(properties.GetName(i));
        if (name.name == mainTex.name && bindMainTexture)
            continue;
        if (properties.GetTextureSlot(i).scaleOffsetIndex >= 0)
            sheet.SetTextureScaleOffset(name, unitScale, zero);
    }
    const int32_t depthScaleOffsets[4] = {
        GetPropertyID("_CameraDepthTexture_ST"), GetPropertyID("_CameraDepthNormalsTexture_ST"),
        GetPropertyID("_LastCameraDepthTexture_ST"), GetPropertyID("_LastCameraDepthNormalsTexture_ST")};
    for (int32_t name : depthScaleOffsets)
        sheet.SetVector(name, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
}
} // namespace

const char* GetBlitShaderName(BlitMaterialKind kind)
{
    return kind >= 0 && kind < kBlitMaterialKindCount ? kBlitShaderNames[kind] : nullptr;
}

Material* GetBlitMaterial(BlitMaterialKind kind)
{
    if (kind < 0 || kind >= kBlitMaterialKindCount)
        return nullptr;
    Material* material = GetOrCreateHiddenMaterial(gBlitMaterials[kind], kBlitShaderNames[kind]);
    if (material == nullptr)
        ErrorString(kBlitShaderMissingMessage);
    return material;
}

Material* GetOrCreateHiddenMaterial(int32_t& cachedID, const char* shaderName)
{
    if (Material* cached = cachedID != 0 ? dynamic_instanceID_cast<Material>(cachedID) : nullptr)
        return cached;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
    cachedID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void ReleaseBlitMaterials()
{
    for (int32_t& id : gBlitMaterials)
        id = 0;
}

void ImageEffects_Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination)
{
    ImageEffects_Blit(context, source, destination, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
}

void ImageEffects_Blit(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                       const Vector2f& scale, const Vector2f& offset, bool keepViewport)
{
    if (source == nullptr && destination != nullptr)
    {
        Rectf rect(0.0f, 0.0f, float(destination->GetWidth()), float(destination->GetHeight()));
        RenderManager* manager = GetRenderManager();
        if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
            rect = camera->GetCameraRect();
        const RectInt pixels = RoundRectfToRectInt(rect);
        RenderTexture::GrabPixels(destination, pixels.x, pixels.y, pixels.width, pixels.height);
        return;
    }
    if (source == destination)
        return;
    const RenderTexture* sourceTexture = dynamic_cast<const RenderTexture*>(source);
    const BlitMaterialKind kind =
        sourceTexture != nullptr && sourceTexture->IsDepthTexture() ? kBlitMaterialCopyDepth : kBlitMaterialCopy;
    Material* material = GetBlitMaterial(kind);
    if (material == nullptr)
        return;
    const uint32_t flags = keepViewport ? (kBlitActivateDestination | kBlitKeepViewport) : kBlitActivateDestination;
    ImageEffects_BlitMaterial(context, source, destination, depthSlice, *material, -1, flags, -1, scale, offset);
}

void ImageEffects_BlitMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                               int32_t depthSlice, Material& material, int32_t pass, uint32_t flags, int32_t cubeFace,
                               const Vector2f& scale, const Vector2f& offset)
{
    const SharedMaterialData* shared = material.GetSharedMaterialData();
    if (shared == nullptr || !shared->HasFlag(SharedMaterialData::kPropertiesBuilt) ||
        shared->HasFlag(SharedMaterialData::kHashesOutOfDate))
    {
        material.BuildProperties();
        material.UpdateHashes();
        shared = material.GetSharedMaterialData();
    }
    Shader* shader = material.GetShader();
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    if (shared == nullptr || shader == nullptr)
        return;
    const int32_t mainTex = GetPropertyID("_MainTex");
    if ((flags & kBlitBindMainTexture) == 0 && material.HasProperty(mainTex))
        flags |= kBlitBindMainTexture;
    DrawBlitQuads(context, source, destination, depthSlice, *shared, material.GetName(), shader, pass, flags, cubeFace,
                  scale, offset);
}

void DrawBlitQuads(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                   const SharedMaterialData& material, const char* materialName, Shader* shader, int32_t pass,
                   uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    SubShader& subShader = runtime->GetSubShader(0);
    const int32_t passCount = subShader.GetPassCount();
    if (pass != -1 && (pass < 0 || pass >= passCount))
    {
        ErrorStringMsg(kBlitInvalidPassMessage, pass, materialName != nullptr ? materialName : "", passCount);
        return;
    }
    const int32_t firstPass = pass == -1 ? 0 : pass;
    const int32_t endPass = pass == -1 ? passCount : pass + 1;

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState matrices(device);
    DeviceStateFlagRestorer wireframe(device);
    SinglePassStereoScope stereo(device);
    SetBlitTarget(destination, depthSlice, flags, cubeFace);

    const BlitTexCoords uv = ComputeBlitTexCoords(source);
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.Reserve(8);
    sheet.ReserveValueBytes(160);
    const bool bindMainTexture = (flags & kBlitBindMainTexture) != 0;
    if (bindMainTexture)
    {
        ShaderTexturePropertyName mainTex(GetPropertyID("_MainTex"));
        sheet.SetTexture(mainTex, source);
    }
    // The quad's v runs from vMin at the bottom to vMax at the top (an upside-down source has
    // them swapped), so the rectangle helper gets them as they are.
    if (!FillBlitQuad(device, false, uv.uMin, uv.vMin, uv.uMax - uv.uMin, uv.vMax - uv.vMin))
        return;
    SetBlitTextureProperties(material, sheet, bindMainTexture, scale, offset);
    for (int32_t i = firstPass; i < endPass; ++i)
    {
        const int32_t channels = SharedMaterialData::ApplyPass(material, context, shader, subShader.GetPass(i), i);
        if (channels < 0)
            continue;
        device.SetShaderPropertiesCopied(sheet);
        DrawBlitQuad(device, kPrimitiveQuads, uint32_t(channels));
    }
}

void SetBlitTarget(RenderTexture* destination, int32_t depthSlice, uint32_t flags, int32_t cubeFace)
{
    RenderTexture* active = RenderTexture::GetActive(0);
    const bool multisampled = active != nullptr && active->GetAntiAliasing() > 1;
    const bool insideRenderPass = GetGfxDevice().GetCurrentSubPass() >= 0;
    const bool activate = (flags & kBlitActivateDestination) != 0 || multisampled || insideRenderPass;
    if (!activate)
        return;
    uint32_t activationFlags = multisampled ? 2u : 0u;
    if ((flags & kBlitKeepViewport) != 0)
        activationFlags |= 1u;
    ActivateBlitDestination(destination, depthSlice, activationFlags, cubeFace);
}

void ActivateBlitDestination(RenderTexture* destination, int32_t depthSlice, uint32_t activationFlags, int32_t cubeFace)
{
    if (destination == nullptr || !destination->Create())
    {
        RenderTexture::SetActive(nullptr, 0, cubeFace, 0, activationFlags);
        return;
    }
    const int32_t dimension = destination->GetDimension();
    const int32_t slice = dimension == kTexDim2DArray || dimension == kTexDim3D || dimension == kTexDimCubeArray ? depthSlice : 0;
    RenderSurfaceBase* color = destination->GetColorSurface();
    RenderTexture* textures[1] = {destination};
    RenderTexture::SetActiveSurfaces(1, &color, destination->GetDepthSurface(), textures, 0, cubeFace, slice, activationFlags);
}

void MarkBlitTargetMSAASurfaces(RenderTexture* target, bool mark)
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = target != nullptr ? target->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = target != nullptr ? target->GetDepthSurface() : device.GetBackBufferDepthSurface();
    if (color == nullptr || color->samples <= 1)
        return;
    const uint32_t option = mark ? kMultisampledSurfaceOption : 0u;
    device.PrepareRenderSurface(color, option);
    if (depth != nullptr)
        device.PrepareRenderSurface(depth, option);
}

void DiscardBlitTargetContents(RenderTexture* destination)
{
    if (destination != nullptr)
    {
        if (destination->Create())
            destination->DiscardContents(true, true);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (RenderSurfaceBase* color = device.GetBackBufferColorSurface())
        device.DiscardContents(color);
    if (RenderSurfaceBase* depth = device.GetBackBufferDepthSurface())
        device.DiscardContents(depth);
}
