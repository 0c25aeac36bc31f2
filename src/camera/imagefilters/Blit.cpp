#include "camera/imagefilters/Blit.h"

#include <utility>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraRenderSetup.h"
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
#include "objects/modules/ModuleInterfaces.h"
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

// A render texture's stereo usage: one texture holding both eyes.
constexpr int32_t kStereoUsageBothEyes = 2;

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

// The stereo state of a blit. A destination that holds both eyes (stereo usage 2) is drawn
// in a single-pass mode: side by side in one texture (each eye drawn into its half) or, for a
// texture array, by instancing (both slices in one draw); the device's built-in values and
// active eye are saved and put back. Any other destination is drawn once with the mono matrices,
// a device in a single-pass mode leaving it for the blit.
class SinglePassStereoScope
{
public:
    SinglePassStereoScope(GfxDevice& device, ShaderPassContext& context, const RenderTexture* destination)
        : m_Device(device), m_Context(context), m_SavedMode(device.GetStereoImpl().GetSinglePassStereo())
    {
        if (destination != nullptr && destination->GetDesc().usage == kStereoUsageBothEyes)
        {
            m_Device.GetStereoImpl().SaveStereoConstants();
            m_SavedEye = m_Device.GetStereoActiveEye();
            m_Mode = destination->GetDesc().volumeDepth > 1 ? kSinglePassStereoInstancing : kSinglePassStereoSideBySide;
            m_Device.SetSinglePassStereo(m_Mode);
            SetPassFlag(m_Context, ModeFlag(m_SavedMode), false);
            SetPassFlag(m_Context, ModeFlag(m_Mode), true);
            m_Set = true;
        }
        else if (m_SavedMode != kSinglePassStereoNone)
        {
            m_Device.SetSinglePassStereo(kSinglePassStereoNone);
        }
        if (m_Mode == kSinglePassStereoNone)
        {
            LoadFullScreenOrthoMatrix(m_Device, -1.0f, 100.0f);
            return;
        }
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        m_Device.SetWorldMatrix(Matrix4x4f::identity);
        for (int32_t eye : {kStereoscopicEyeLeft, kStereoscopicEyeRight})
        {
            m_Device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
            m_Device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
        }
    }
    ~SinglePassStereoScope()
    {
        if (m_Set)
        {
            m_Device.GetStereoImpl().RestoreStereoConstants();
            m_Device.SetStereoActiveEye(m_SavedEye);
            SetPassFlag(m_Context, ModeFlag(m_Mode), false);
            SetPassFlag(m_Context, ModeFlag(m_SavedMode), true);
        }
        if (m_SavedMode != m_Mode)
            m_Device.SetSinglePassStereo(m_SavedMode);
    }
    SinglePassStereoScope(const SinglePassStereoScope&) = delete;
    SinglePassStereoScope& operator=(const SinglePassStereoScope&) = delete;

    int32_t GetMode() const { return m_Mode; }
    // Side by side, each eye is a draw of its own into its half of the target.
    bool DrawsEachEye() const { return m_Mode == kSinglePassStereoSideBySide; }
    GfxDevice& GetDevice() const { return m_Device; }

private:
    static uint64_t ModeFlag(int32_t mode)
    {
        switch (mode)
        {
        case kSinglePassStereoSideBySide: return kPassFlagSinglePassStereo;
        case kSinglePassStereoInstancing: return kPassFlagStereoInstancing;
        case kSinglePassStereoMultiview: return kPassFlagStereoMultiview;
        default: return 0;
        }
    }

    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    int32_t m_SavedMode;
    int32_t m_Mode = kSinglePassStereoNone;
    int32_t m_SavedEye = 0;
    bool m_Set = false;
};

// The texture scale (xy) and offset (zw) of draw `draw` of a blit: the identity without a
// stereo device; side by side, each draw makes its eye the active one and reads its half.
Vector4f GetStereoBlitScaleOffset(const SinglePassStereoScope& scope, int32_t draw)
{
    Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    if (GetIVRDevice() == nullptr)
        return scaleOffset;
    if (scope.GetMode() == kSinglePassStereoSideBySide)
    {
        scope.GetDevice().SetStereoActiveEye(draw == 0 ? kStereoActiveEyeLeft : kStereoActiveEyeRight);
        scaleOffset.x *= 0.5f;
        scaleOffset.z = 0.5f * float(draw) + scaleOffset.z;
    }
    return scaleOffset;
}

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

// The main texture's scale and offset (times the draw's stereo scale-offset when the source
// holds eyes of its own); every other scale-offset vector of the material and the camera depth
// textures' ones are set to the draw's stereo scale-offset (the identity in mono), so each eye
// reads its own half of them.
void SetBlitTextureProperties(const SinglePassStereoScope& stereo, int32_t draw, const SharedMaterialData& material,
                              ShaderPropertySheet& sheet, bool bindMainTexture, const Vector2f& scale, const Vector2f& offset,
                              int32_t sourceStereoUsage)
{
    const Vector4f so = GetStereoBlitScaleOffset(stereo, draw);
    ShaderTexturePropertyName mainTex(GetPropertyID("_MainTex"));
    const Vector2f drawScale(so.x, so.y), drawOffset(so.z, so.w);
    if (bindMainTexture)
    {
        if (sourceStereoUsage != 0)
            sheet.SetTextureScaleOffset(mainTex, Vector2f(scale.x * so.x, scale.y * so.y),
                                        Vector2f(offset.x * so.x + so.z, offset.y * so.y + so.w));
        else
            sheet.SetTextureScaleOffset(mainTex, scale, offset);
    }
    const ShaderPropertySheet& properties = material.properties;
    for (int32_t i = properties.GetKindBegin(kShaderPropTexture); i < properties.GetKindEnd(kShaderPropTexture); ++i)
    {
        ShaderTexturePropertyName name(properties.GetName(i));
        if (name.name == mainTex.name && bindMainTexture)
            continue;
        if (properties.GetTextureSlot(i).scaleOffsetIndex >= 0)
            sheet.SetTextureScaleOffset(name, drawScale, drawOffset);
    }
    const int32_t depthScaleOffsets[4] = {
        GetPropertyID("_CameraDepthTexture_ST"), GetPropertyID("_CameraDepthNormalsTexture_ST"),
        GetPropertyID("_LastCameraDepthTexture_ST"), GetPropertyID("_LastCameraDepthNormalsTexture_ST")};
    for (int32_t name : depthScaleOffsets)
        sheet.SetVector(name, so);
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
    SinglePassStereoScope stereo(device, context, destination);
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
    const RenderTexture* stereoSource = dynamic_cast<const RenderTexture*>(source);
    const int32_t sourceStereoUsage = stereoSource != nullptr ? stereoSource->GetDesc().usage : 0;
    // Instanced stereo draws both eyes at once; side by side draws each eye by itself.
    const int32_t deviceMode = device.GetStereoImpl().GetSinglePassStereo();
    const int32_t drawCount =
        deviceMode == kSinglePassStereoInstancing || deviceMode == kSinglePassStereoMultiview ? 1 : stereo.DrawsEachEye() ? 2 : 1;
    for (int32_t draw = 0; draw < drawCount; ++draw)
    {
        SetBlitTextureProperties(stereo, draw, material, sheet, bindMainTexture, scale, offset, sourceStereoUsage);
        for (int32_t i = firstPass; i < endPass; ++i)
        {
            const int32_t channels = SharedMaterialData::ApplyPass(material, context, shader, subShader.GetPass(i), i);
            if (channels < 0)
                continue;
            device.SetShaderPropertiesCopied(sheet);
            DrawBlitQuad(device, kPrimitiveQuads, uint32_t(channels));
        }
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
