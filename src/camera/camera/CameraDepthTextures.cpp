// The camera's extra targets: the depth texture drawn with the objects' shadow-caster passes,
// the depth-normals texture drawn with the graphics settings' depth-normals shader, and the copy
// of the stack's final target into the intermediate one.
#include <algorithm>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraRenderSetup.h"
#include "camera/camera/ViewportRects.h"
#include "camera/commandbuffers/CameraEventCommandBuffers.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/culling/CullResults.h"
#include "camera/imagefilters/Blit.h"
#include "camera/renderloops/DepthPasses.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "objects/modules/ModuleInterfaces.h"
#include "shaders/shader/Shader.h"

namespace
{
// Gives the camera its extra render targets and brings an already drawn target back into the
// intermediate one. RenderDepthTextures decides which textures are needed and calls the depth pass
// before the depth-normals pass, an order that matters because the depth pass first releases both
// earlier textures. Both passes take a pooled target, keep its instance ID in the camera, draw the
// queued nodes and bind the result globally. Command buffers run between these steps and can
// destroy the camera, so a false return tells the caller to leave its members alone.
constexpr char kDepthTextureName[] = "Camera DepthTexture";
constexpr char kDepthNormalsTextureName[] = "Camera DepthNormalsTexture";
constexpr int32_t kFullDepthBuffer = 2;
constexpr int32_t kColorFormatARGB32 = 0;
constexpr int32_t kFilterPoint = 0;
constexpr uint32_t kDepthTargetDynamicScale = 0x40;
constexpr uint32_t kDepthTargetTwoSlices = 0x20;
constexpr int32_t kDepthTargetArrayDimension = 5;

// Targets are remembered as instance IDs, not pointers, and looked up at each use. Zero means none
// is held, and an ID that does not resolve to a render texture gives null, which callers must
// handle.
RenderTexture* TextureOf(int32_t id) { return id != 0 ? dynamic_instanceID_cast<RenderTexture>(id) : nullptr; }

// A pooled temporary of the camera's pixel size (a stereo camera's: its share of the eye
// texture; two slices when the eyes are one texture array), named, point-filtered and made
// the target (every slice of an array).
RenderTexture* TakeDepthTarget(const Camera& camera, int32_t colorFormat, const char* name)
{
    // Only the viewport's width and height count, not its offset, since the target covers just the
    // camera's own area. Sizes round to the nearest pixel: a 1001-pixel eye texture with a
    // viewport width of 0.5 gives 500.5 + 0.5, so 501.
    int32_t width = 0, height = 0;
    uint32_t flags = camera.UsesDynamicResolution() ? kDepthTargetDynamicScale : 0u;
    int32_t slices = 1;
    IVRDevice* device = camera.GetStereoEnabled() ? GetIVRDevice() : nullptr;
    if (device != nullptr)
    {
        const Rectf& viewport = camera.GetNormalizedViewportRect();
        width = int32_t(float(device->GetEyeTextureWidth()) * viewport.width + 0.5f);
        height = int32_t(float(device->GetEyeTextureHeight()) * viewport.height + 0.5f);
        if (device->GetEyeTextureDimension() == kDepthTargetArrayDimension)
        {
            // The flag and the slice count change together; the count also decides below whether
            // the whole array or slice 0 becomes active.
            flags |= kDepthTargetTwoSlices;
            slices = 2;
        }
    }
    else
    {
        const Rectf rect = camera.GetScreenViewportRect();
        width = int32_t(rect.width + 0.5f);
        height = int32_t(rect.height + 0.5f);
    }
    // A very thin viewport can round to zero: 0.0004 of 1000 pixels is 0.4, and 0.4 + 0.5
    // truncates to 0. No buffer is requested then, and the caller gets null just as when the pool
    // returns none.
    if (width <= 0 || height <= 0)
        return nullptr;
    RenderTexture* texture = GetRenderBufferManager().GetTempBufferFromParams(width, height, kFullDepthBuffer, colorFormat,
                                                                              flags, slices, 0, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kFilterPoint);
    // The passes clear and draw without setting the target again, so they rely on this call.
    // RenderDepthTextures puts the camera's own target back at its end.
    RenderTexture::SetActive(texture, 0, -1, slices > 1 ? -1 : 0);
    return texture;
}

// The camera's stereo state for a depth pass into the texture: the single-pass keywords and
// eye matrices of the render flags, and the camera's viewport for the device.
void BeginDepthPassStereo(Camera& camera, GfxDevice& device, ShaderPassContext& context, uint32_t renderFlags,
                          RenderTexture* texture, bool scaleByDevice)
{
    // The eye matrices are set up only if the keyword call returns true, while the viewport notice
    // below goes out for a stereo camera either way.
    if (SetStereoTargetKeywords(device, context, renderFlags))
        camera.SetupStereoEyeMatrices(device, texture, scaleByDevice);
    if (camera.GetStereoEnabled())
        camera.NotifyStereoDeviceViewport();
}

void SetGlobalTexture(ShaderPassContext& context, const char* name, RenderTexture* texture)
{
    ShaderTexturePropertyName property(GetPropertyID(name));
    context.properties.SetTexture(property, texture);
}
} // namespace

RenderTexture* Camera::GetDepthTexture() const { return TextureOf(m_DepthTexture); }

RenderTexture* Camera::GetDepthNormalsTexture() const { return TextureOf(m_DepthNormalsTexture); }

void Camera::ReleaseDepthTextures()
{
    // An ID is zeroed even if its texture no longer resolves, so a second call finds nothing to
    // release.
    for (int32_t* id : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (RenderTexture* texture = TextureOf(*id))
            GetRenderBufferManager().ReleaseTempBuffer(texture);
        *id = 0;
    }
}

// False means that a command buffer destroyed the camera, and nothing else. A target that could
// not be taken still returns true and leaves the ID at zero, so GetDepthTexture gives null.
bool Camera::RenderDepthTexture(CullResults& results, RenderNodeQueueData& data, ShaderPassContext& context, uint32_t renderFlags)
{
    const RenderNode* nodes = data.queue.GetNodes();
    const int32_t nodeCount = int32_t(data.queue.GetNodeCount());
    GfxDevice& device = GetGfxDevice();
    // Command buffers at the depth events may destroy the camera.
    const int32_t id = GetInstanceID();
    ReleaseDepthTextures();
    if (RenderTexture* texture = TakeDepthTarget(*this, kRTFormatDepth, kDepthTextureName))
    {
        // Stored before the command buffers run, so GetDepthTexture already returns this target
        // during the before event.
        m_DepthTexture = texture->GetInstanceID();
        // Clearing comes ahead of the before event, so that whatever its command buffers draw into
        // the target is still there when the nodes are drawn.
        GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, context);
        SetupRenderFromMatrices(context, GetMatrices(), 0);
        // The depth pass sizes its eye viewports by the device's eye scale.
        BeginDepthPassStereo(*this, device, context, renderFlags, texture, true);
        ExecuteCameraEventCommandBuffers(this, kCameraEventBeforeDepthTexture);
        // The ID is resolved again and compared by address. No member is read, since the object
        // behind this pointer may be gone.
        if (dynamic_instanceID_cast<Camera>(id) != this)
            return false;
        RenderNodesDepth(nodes, nodeCount, GetWorldToCameraMatrix(), ReplacementData{results.replacementShader, results.replacementTag},
                         false, context);
        // The stereo keywords and the winding belong to this pass; resetting them here keeps them
        // from reaching the after event's command buffers.
        ClearStereoTargetKeywords(device, context, renderFlags);
        device.SetFrontFaceWinding(false);
        // Both names refer to the same texture. They are bound before the after event so that its
        // command buffers can sample the finished depth.
        SetGlobalTexture(context, "_CameraDepthTexture", texture);
        SetGlobalTexture(context, "_LastCameraDepthTexture", texture);
        ExecuteCameraEventCommandBuffers(this, kCameraEventAfterDepthTexture);
        if (dynamic_instanceID_cast<Camera>(id) != this)
            return false;
    }
    return true;
}

// Returns true when there is nothing to draw: no settings, a mode of 0, a shader that does not
// resolve, or no target. Only a destroyed camera gives false.
bool Camera::RenderDepthNormalsTexture(RenderNodeQueueData& data, ShaderPassContext& context, uint32_t renderFlags)
{
    const RenderNode* nodes = data.queue.GetNodes();
    const int32_t nodeCount = int32_t(data.queue.GetNodeCount());
    GfxDevice& device = GetGfxDevice();
    const int32_t id = GetInstanceID();
    GraphicsSettings* settings = GetGraphicsSettings();
    const BuiltinShaderSettings* setting = settings != nullptr ? &settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals) : nullptr;
    Shader* shader = setting != nullptr && setting->m_Mode != 0 ? dynamic_instanceID_cast<Shader>(setting->m_Shader.GetInstanceID())
                                                               : nullptr;
    if (shader != nullptr)
    {
        // When only depth-normals are requested the depth pass has not run, so the texture of an
        // earlier render may still be held and has to go back here. Without a shader this point is
        // not reached and the old texture is kept.
        if (RenderTexture* previous = TextureOf(m_DepthNormalsTexture))
            GetRenderBufferManager().ReleaseTempBuffer(previous);
        // Zeroed first, so that a failed take below does not leave the ID of a released buffer
        // behind.
        m_DepthNormalsTexture = 0;
        if (RenderTexture* texture = TakeDepthTarget(*this, kColorFormatARGB32, kDepthNormalsTextureName))
        {
            m_DepthNormalsTexture = texture->GetInstanceID();
            GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, context);
            SetupRenderFromMatrices(context, GetMatrices(), 0);
            BeginDepthPassStereo(*this, device, context, renderFlags, texture, false);
            ExecuteCameraEventCommandBuffers(this, kCameraEventBeforeDepthNormalsTexture);
            if (dynamic_instanceID_cast<Camera>(id) != this)
                return false;
            RenderNodesWithReplacementShader(nodes, nodeCount, GetWorldToCameraMatrix(), shader, "RenderType", context);
            ClearStereoTargetKeywords(device, context, renderFlags);
            device.SetFrontFaceWinding(false);
            SetGlobalTexture(context, "_CameraDepthNormalsTexture", texture);
            SetGlobalTexture(context, "_LastCameraDepthNormalsTexture", texture);
            ExecuteCameraEventCommandBuffers(this, kCameraEventAfterDepthNormalsTexture);
            if (dynamic_instanceID_cast<Camera>(id) != this)
                return false;
        }
    }
    return true;
}

void Camera::RenderDepthTextures(CullResults& results, ShaderPassContext& context, uint32_t renderFlags)
{
    bool softParticles = false;
    // Fills softParticles besides returning the mode bits; the two together decide the keyword and
    // the passes below.
    const int32_t modes = CalculateDepthTextureModes(results, &softParticles);
    const int32_t softKeyword = ShaderKeywordMap::GetOrCreateKeyword("SOFTPARTICLES_ON");
    const int32_t path = results.sceneCullingParameters.renderingPath;
    const bool deferred = path == kRenderingPathDeferredLighting || path == kRenderingPathDeferredShading;
    // The deferred paths give soft particles their own depth buffer; a forward camera only
    // the depth texture it renders here.
    context.keywords.Disable(softKeyword);
    // Done ahead of the early return, so a deferred camera keeps soft particles even when no depth
    // texture is drawn.
    if (softParticles && deferred)
        context.keywords.Enable(softKeyword);
    // A forward camera that leaves here keeps the keyword off, as it has drawn no depth texture
    // for the particles to read. With softParticles true but no depth texture support, a forward
    // camera ends with the keyword off and a deferred one with it on.
    if (modes == 0 || !GetGraphicsCaps().hasDepthTexture || !IsValidToRender())
        return;
    if (softParticles)
        context.keywords.Enable(softKeyword);
    RenderNodeQueueData& data = results.GetOrCreateRenderNodeQueueData();
    // A false result ends the method at once, without restoring the target, because that would
    // read the members of a destroyed camera.
    if ((modes & kDepthTextureDepth) != 0 && !RenderDepthTexture(results, data, context, renderFlags))
        return;
    if ((modes & kDepthTextureDepthNormals) != 0 && !RenderDepthNormalsTexture(data, context, renderFlags))
        return;
    // Back to the camera's own target.
    RenderTexture::SetActive(dynamic_cast<RenderTexture*>(GetCurrentTargetTexture()));
}

// Grabs the camera's viewport region from its target, directly into the intermediate when the
// sample counts match and through a temporary otherwise, then makes the target that was active
// before the grab active again.
void Camera::CopyTargetIntoIntermediate(ShaderPassContext& context)
{
    RenderTexture* target = dynamic_cast<RenderTexture*>(GetTargetTexture());
    // A stereo camera's final target is the device's eye texture of the eye being drawn.
    if (IVRDevice* device = GetStereoEnabled() ? GetIVRDevice() : nullptr)
    {
        const RenderManager* manager = GetRenderManager();
        const CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
        target = device->GetEyeTexture(stack != nullptr ? stack->GetEye() : 0);
    }
    RenderTexture* intermediate = dynamic_cast<RenderTexture*>(GetCurrentTargetTexture());
    // With no intermediate, or one that is itself the target, there is nothing to copy.
    if (intermediate == nullptr || intermediate == target)
        return;
    RectInt region = RoundRectfToRectInt(GetScreenViewportRect());
    // Where the origin is at the top, the region is mirrored within the texture: in a target 1080
    // high, y 0 with height 540 becomes 1080 - 0 - 540 = 540. A null target has no texture height
    // to mirror in and keeps its y.
    if (target != nullptr && !GetGraphicsCaps().usesBottomLeftOrigin)
        region.y = target->GetScaledHeight() - region.y - region.height;
    RenderTexture* destination = intermediate;
    RenderTexture* temporary = nullptr;
    // A null target takes this way too, counted as one sample. The temporary has the target's
    // sample count and the intermediate's colour format, so the grab joins equal sample counts and
    // the blit bridges the difference.
    if (target == nullptr || target->GetAntiAliasing() != intermediate->GetAntiAliasing())
    {
        temporary = GetRenderBufferManager().GetTempBufferFromParams(region.width, region.height, 0, intermediate->GetColorFormat(), 0, 0,
                                                                      0, 0, target != nullptr ? target->GetAntiAliasing() : 1, 0);
        // Nothing needs restoring on this return, as the active target has not been changed yet.
        if (temporary == nullptr)
            return;
        temporary->Create();
        destination = temporary;
    }
    RenderTexture* active = RenderTexture::GetActive();
    RenderTexture::SetActive(target);
    // The grab reads the active target, hence the switch just before it. The minimum keeps the
    // copy inside the destination: a region 1920 wide going into a 1280-wide intermediate copies
    // 1280 columns.
    RenderTexture::GrabPixels(destination, region.x, region.y, std::min(region.width, destination->GetWidth()),
                              std::min(region.height, destination->GetHeight()));
    if (temporary != nullptr)
    {
        RenderTexture::CorrectVerticalTexelSize(temporary, true);
        ImageEffects_Blit(context, temporary, intermediate);
        GetRenderBufferManager().ReleaseTempBuffer(temporary);
    }
    // A camera that clears nothing draws over the colour just copied, so the colour bit is left
    // out and only depth and stencil start afresh.
    if (GetClearFlags() == kClearNothing)
    {
        RenderTexture::SetActive(intermediate);
        GraphicsHelper::Clear(kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, context);
    }
    // The target drawn into next may be multisampled: its surfaces are told they will be drawn
    // into again, as after any blit.
    MarkBlitTargetMSAASurfaces(active, true);
    RenderTexture::SetActive(active);
}
