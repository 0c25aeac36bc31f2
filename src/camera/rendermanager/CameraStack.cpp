/*
 * Groups cameras that share a target into stacks and decides where each stack draws: the back
 * buffer, a target texture, an intermediate, or the eye textures of a VR device. FindCameraStacks
 * merges the wishes of neighbouring cameras, and the rendering state copies them and settles one
 * target type during setup. Later calls only read that type to pick a texture, so setup has to
 * come first. The intermediate and the builtin textures are made on first request and held until
 * ReleaseTemporaries. ScopedCameraStackRenderingState runs the same steps for a single camera and
 * then puts the manager's previous camera and state back.
 */
#include "camera/rendermanager/CameraStack.h"

#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraTargetFormat.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/imagefilters/ImageFilters.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"

namespace
{
int32_t RoundStereoSize(float value)
{
    // Rounds halves up: an eye texture 1001 wide with a viewport width of 0.5 gives 500.5 and so
    // 501.
    return int32_t(std::floor(value + 0.5f));
}

// The render-texture format code of the device's default HDR format: a target of that format
// takes HDR without an intermediate.
constexpr int32_t kDefaultHDRRenderTextureFormat = 9;

// HDR also needs the settings of the active hardware tier to allow it; without graphics settings
// the answer is no.
bool ActiveTierUsesHDR()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).useHDR;
}

bool IsActiveAndEnabled(const Camera& camera)
{
    // A camera without a game object counts as inactive, even when it is enabled itself.
    const GameObject* go = camera.GetGameObjectPtr();
    return camera.GetEnabled() && go != nullptr && go->IsActive();
}

// Image filters read the camera's image from a texture, so a camera with any draws into an
// intermediate, as does one with "m_ForceIntoRT".
bool CameraNeedsIntermediate(const Camera& camera)
{
    return camera.GetForceIntoRenderTexture() || !camera.GetImageFilters().IsEmpty();
}

bool CameraAllowsDynamicResolution(const Camera& camera)
{
    // The device capability is folded in here, so a stack's dynamicResolution flag is already
    // false on hardware that lacks it.
    return camera.GetAllowDynamicResolution() && GetGraphicsCaps().hasDynamicResolution;
}
} // namespace

// Resolves a camera that defers to the tier setting before testing the path, with forward as the
// fallback when there are no graphics settings. Both deferred paths count.
bool IsCameraDeferred(const Camera& camera)
{
    int32_t path = camera.GetRenderingPath();
    if (path == kRenderingPathUseTierSetting)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        path = settings != nullptr ? settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).renderingPath
                                   : kRenderingPathForward;
    }
    return path == kRenderingPathDeferredLighting || path == kRenderingPathDeferredShading;
}

// ---- Target info ------------------------------------------------------------------------------

bool CameraTargetInfo::operator==(const CameraTargetInfo& other) const
{
    // The viewport floats are compared exactly, without a tolerance, so even a tiny difference
    // puts two cameras into separate stacks.
    if (viewport.x != other.viewport.x || viewport.y != other.viewport.y || viewport.width != other.viewport.width ||
        viewport.height != other.viewport.height)
        return false;
    if (targetTexture != other.targetTexture || depthBuffer != other.depthBuffer ||
        colorBufferCount != other.colorBufferCount || stereo != other.stereo ||
        singlePassStereoKind != other.singlePassStereoKind)
        return false;
    // All slots are compared, not just the first colorBufferCount: the count skips null slots and
    // the back buffer, so equal counts do not mean equal buffers.
    for (int i = 0; i < kMaxColorBuffers; ++i)
        if (colorBuffers[i] != other.colorBuffers[i])
            return false;
    return true;
}

void GetCameraTargetInfo(const Camera& camera, CameraTargetInfo& info)
{
    info.viewport = camera.GetNormalizedViewportRect();
    info.targetTexture = AsRenderTexture(camera.GetTargetTexture());
    const RenderSurfaceBase* backBuffer = IsGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
    info.colorBufferCount = 0;
    for (int i = 0; i < CameraTargetInfo::kMaxColorBuffers; ++i)
    {
        // Slots beyond what a camera can hold are set to null, so that the comparison of two infos
        // never meets leftover values.
        info.colorBuffers[i] = i < Camera::kMaxTargetBuffers ? camera.GetTargetColorBuffer(i) : nullptr;
        // The back buffer stays in its slot but is not counted. A camera with only the back buffer
        // in slot 0 has a count of 0, and CalculateTargetType therefore does not take it for one
        // with a target of its own.
        if (info.colorBuffers[i] != nullptr && info.colorBuffers[i] != backBuffer)
            ++info.colorBufferCount;
    }
    info.depthBuffer = camera.GetTargetDepthBuffer();
    info.stereo = camera.GetStereoEnabled();
    info.singlePassStereoKind = camera.GetSinglePassStereoTargetKind();
}

// Builds the stacks in list order and merges neighbours only. A camera with the same target
// further down the list starts a new stack, since joining the earlier one would change the drawing
// order.
void RenderManager::FindCameraStacks(const CameraList& cameras, std::vector<CameraStack>& stacks)
{
    stacks.clear();
    std::vector<Camera*> kept;
    for (int32_t id : cameras)
    {
        Camera* camera = dynamic_instanceID_cast<Camera>(id);
        // Cameras that are gone, disabled or inactive drop out before the grouping, so one of them
        // standing between two cameras with the same target does not split their stack.
        if (camera != nullptr && IsActiveAndEnabled(*camera))
            kept.push_back(camera);
    }
    // Leaves stacks empty, and keeps index.back() below from being called on an empty vector.
    if (kept.empty())
        return;

    std::vector<CameraTargetInfo> infos(kept.size());
    std::vector<size_t> index(kept.size(), 0);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        GetCameraTargetInfo(*kept[i], infos[i]);
        // The number goes up by one wherever the target differs from the previous camera's.
        // Targets X, X, Y, X give 0, 0, 1, 2, so three stacks are made.
        if (i > 0)
            index[i] = index[i - 1] + (infos[i] != infos[i - 1] ? 1 : 0);
    }
    stacks.resize(index.back() + 1);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const Camera& camera = *kept[i];
        CameraStack& stack = stacks[index[i]];
        // Stacks hold instance IDs, not pointers, so whoever reads them has to resolve each one
        // and expect null for a camera destroyed since.
        stack.cameras.push_back(camera.GetInstanceID());
        // The cameras of a stack share one target, so a wish of any one of them holds for the
        // whole stack.
        stack.needsIntermediate |= CameraNeedsIntermediate(camera);
        stack.hdr |= camera.GetHDR();
        stack.msaa |= camera.GetAllowMSAA();
        stack.dynamicResolution |= CameraAllowsDynamicResolution(camera);
        stack.deferred |= IsCameraDeferred(camera);
        stack.commandBuffers |= camera.GetCommandBuffers().GetTotalCount() > 0;
        // The infos within a stack are equal, so each further camera writes the same value again.
        stack.targetInfo = infos[i];
    }
    const bool multisampled = GetCameraMSAASampleCount() > 1;
    const bool tierHDR = ActiveTierUsesHDR();
    for (CameraStack& stack : stacks)
    {
        // Has to wait until all cameras are merged: a single deferred camera, even the last, turns
        // multisampling off for the whole stack.
        if (stack.deferred || !multisampled)
            stack.msaa = false;
        stack.hdr = stack.hdr && tierHDR;
    }
}

// ---- Rendering state --------------------------------------------------------------------------

void CameraStackRenderingState::SetupFromStack(const CameraStack& stack, bool firstStack)
{
    // Takes over the merged wishes as they are; FindCameraStacks has already applied the tier's
    // HDR setting and the sample count. The current camera is not set here, unlike in
    // SetupForSingleCamera.
    m_NeedsIntermediate = stack.needsIntermediate;
    m_HDR = stack.hdr;
    m_Deferred = stack.deferred;
    m_MSAA = stack.msaa;
    m_DynamicResolution = stack.dynamicResolution;
    m_CommandBuffers = stack.commandBuffers;
    m_TargetInfo = stack.targetInfo;
    m_FirstStack = firstStack;
    FindEyeCameras(stack);
    // Reads the fields set above, including the target info and whether this is the first stack,
    // so it must come after them.
    m_TargetType = CalculateTargetType();
    // Either end of the stack may resolve to null if its camera has been destroyed since the
    // stacks were built.
    m_FirstCamera = stack.cameras.empty() ? nullptr : dynamic_instanceID_cast<Camera>(stack.cameras.front());
    m_LastCamera = stack.cameras.empty() ? nullptr : dynamic_instanceID_cast<Camera>(stack.cameras.back());
    if (IVRDevice* device = GetIVRDevice())
        device->BeginCameraStack(!m_Deferred);
}

void CameraStackRenderingState::SetupForSingleCamera(Camera& camera)
{
    // Treats the camera as a stack of its own, applying the same rules that FindCameraStacks
    // applies to a merged stack.
    m_FirstStack = true;
    m_NeedsIntermediate = CameraNeedsIntermediate(camera);
    m_HDR = camera.GetHDR() && ActiveTierUsesHDR();
    m_Deferred = IsCameraDeferred(camera);
    m_MSAA = !m_Deferred && camera.GetAllowMSAA() && GetCameraMSAASampleCount() > 1;
    m_DynamicResolution = CameraAllowsDynamicResolution(camera);
    m_CommandBuffers = camera.GetCommandBuffers().GetTotalCount() > 0;
    GetCameraTargetInfo(camera, m_TargetInfo);
    // The one camera is current, first and last at once.
    m_CurrentCamera = m_FirstCamera = m_LastCamera = &camera;
    m_TargetType = CalculateTargetType();
    // Must follow the target type, which decides whether this allocates an intermediate, returns
    // an existing texture or gives null for the back buffer.
    camera.SetCurrentTargetTexture(GetOrCreateIntermediateTarget());
}

int32_t CameraStackRenderingState::CalculateTargetType() const
{
    // A stereo target without a VR device falls through and is handled like an ordinary one.
    if (m_TargetInfo.stereo && GetIVRDevice() != nullptr)
        return CalculateStereoTargetType();
    if (const RenderTexture* target = m_TargetInfo.targetTexture)
    {
        const int32_t format = target->GetColorFormat();
        // An HDR stack cannot keep its range in a texture of a lower format, so it draws into an
        // intermediate first. HDR formats, the default HDR format and depth formats are used
        // directly.
        if (m_HDR && !IsHDRRenderTextureFormat(format) && format != kDefaultHDRRenderTextureFormat &&
            !IsDepthRenderTextureFormat(format))
            return kCameraStackTargetIntermediate;
        // A deferred stack does not draw straight into a multisampled texture.
        if (m_Deferred && target->GetAntiAliasing() > 1)
            return kCameraStackTargetIntermediate;
        return kCameraStackTargetTexture;
    }
    // Surfaces set on the camera also count as a texture target, though targetTexture is null in
    // this case; GetTargetTexture then finds the texture from the surface.
    if (!m_Deferred && m_TargetInfo.colorBufferCount > 0)
        return kCameraStackTargetTexture;
    if (m_NeedsIntermediate || m_HDR || m_Deferred)
        return kCameraStackTargetIntermediate;
    // Dynamic resolution is the last wish that can still keep the stack off the back buffer.
    return m_DynamicResolution ? kCameraStackTargetIntermediate : kCameraStackTargetBackBuffer;
}

RenderTexture* CameraStackRenderingState::GetOrCreateIntermediateTarget()
{
    // Three types return at once without allocating. The rest, the plain intermediate and the two
    // stereo ones that need their own texture, share m_Intermediate.
    switch (m_TargetType)
    {
    case kCameraStackTargetTexture: return m_TargetInfo.targetTexture;
    case kCameraStackTargetBackBuffer: return nullptr;
    case kCameraStackTargetStereoEyeTextures: return DeviceEyeTexture(m_Eye);
    default: break;
    }
    // Allocated once and reused for every camera of the stack, so that later cameras draw over
    // what earlier ones left.
    if (m_Intermediate.IsEmpty())
    {
        // The holder takes its textures from the installed pool; make sure it is the stack's.
        GetRenderBufferManager();
        m_Intermediate.Allocate(m_TargetType == kCameraStackTargetIntermediate ? GetIntermediateDesc()
                                                                                : GetStereoIntermediateDesc());
    }
    return m_Intermediate.GetEyeTexture(m_Eye);
}

RenderTextureDesc CameraStackRenderingState::GetIntermediateDesc() const
{
    RenderTextureDesc desc;
    // A size of -1 stands for the current camera's pixel size; GetStereoIntermediateDesc replaces
    // it when the device describes its eye textures.
    desc.width = -1;
    desc.height = -1;
    desc.antiAliasing = m_MSAA ? GetCameraMSAASampleCount() : 1;
    desc.volumeDepth = 1;
    desc.colorFormat = GetCameraTargetTextureFormat(m_HDR, m_Deferred, 1u);
    desc.depthFormat = 2;
    desc.dimension = 2;
    desc.shadowSamplingMode = 2;
    desc.usage = 0;
    desc.memorylessMode = 0;
    // The two values differ only in bit 0x400, the bit that GetStereoIntermediateDesc sets or
    // clears for dynamic resolution.
    desc.flags = UsesDynamicResolution() ? 0x486u : 0x86u;
    return desc;
}

bool CameraStackRenderingState::UsesDynamicResolution() const
{
    // The first target found decides: texture, then colour surface, then depth surface. The
    // cameras' own wish counts only when there is none, so a texture not created as scalable gives
    // false even if every camera allows scaling.
    if (const RenderTexture* target = m_TargetInfo.targetTexture)
        return (target->GetDesc().flags & kRTCreateDynamicallyScalable) != 0 && GetGraphicsCaps().hasDynamicResolution;
    if (const RenderSurfaceBase* color = m_TargetInfo.colorBuffers[0])
        return (color->flags & kSurfaceDynamicScale) != 0;
    if (const RenderSurfaceBase* depth = m_TargetInfo.depthBuffer)
        return (depth->flags & kSurfaceDynamicScale) != 0;
    return m_DynamicResolution;
}

RenderTexture* CameraStackRenderingState::GetTargetTexture(bool source) const
{
    // With source true this is the texture to read the image from, otherwise the one to draw into.
    // The two differ only for cameras that write the final result out of an intermediate.
    switch (m_TargetType)
    {
    case kCameraStackTargetBackBuffer: return nullptr;
    case kCameraStackTargetTexture:
        if (m_TargetInfo.targetTexture != nullptr)
            return m_TargetInfo.targetTexture;
        if (m_CurrentCamera != nullptr && !IsLastCamera())
            return FindRenderTextureBySurface(m_CurrentCamera->GetTargetColorBuffer(0));
        return nullptr;
    case kCameraStackTargetIntermediate:
        // In a stack of three, the first two cameras draw into the intermediate and the third
        // draws into its own target, where null is the back buffer. As a source, all three get the
        // intermediate.
        if (!source && IsLastCamera())
            return m_CurrentCamera != nullptr ? AsRenderTexture(m_CurrentCamera->GetTargetTexture()) : nullptr;
        return m_Intermediate.GetEyeTexture(m_Eye);
    default: return GetStereoTargetTexture(source);
    }
}

RenderTexture* CameraStackRenderingState::GetFinalTargetTexture() const
{
    if (m_TargetType == kCameraStackTargetBackBuffer)
        return nullptr;
    // The comparison needs the stereo types to be the highest values of the enum, starting with
    // this one; FinishStereoStack depends on the same order.
    if (m_TargetType >= kCameraStackTargetStereoIntermediate)
        return DeviceEyeTexture(m_Eye);
    return m_CurrentCamera != nullptr ? AsRenderTexture(m_CurrentCamera->GetTargetTexture()) : nullptr;
}

RenderTexture* CameraStackRenderingState::GetOrCreateBuiltinTexture(int32_t type, int32_t width, int32_t height,
                                                                    int32_t depthFormat, int32_t colorFormat,
                                                                    uint32_t createFlags, int32_t readWrite,
                                                                    int32_t samples, int32_t memoryless)
{
    // Answered before the cache is reached, so the active texture, which this state does not own,
    // is not stored and later released.
    if (type == kBuiltinRTCurrentActive)
        return RenderTexture::GetActive(0);
    if (type < 0 || type >= kBuiltinRTTypeCount)
        return nullptr;
    // The type alone is the key: a second request with another size or format gets the texture
    // made by the first.
    if (m_BuiltinTextures[type] != nullptr)
        return m_BuiltinTextures[type];
    if (UsesDynamicResolution())
        createFlags |= 0x40u;
    // Relative sizes (-1) are the current camera's pixel size, resolved by the pool; a
    // type-3 stack sizes them from the device's eye textures.
    int32_t createWidth = width;
    int32_t createHeight = height;
    int32_t volumeDepth = 1;
    RenderTextureDesc eye;
    IVRDevice* device = GetIVRDevice();
    if (m_TargetType == kCameraStackTargetStereoIntermediate && device != nullptr && device->GetEyeTextureDesc(eye))
    {
        // Only a side given as -1 is replaced. With eye textures 2000 wide and a viewport width of
        // 0.5 it becomes 1000, while an explicit 256 stays 256.
        if (createWidth == -1)
            createWidth = RoundStereoSize(float(eye.width) * m_TargetInfo.viewport.width);
        if (createHeight == -1)
            createHeight = RoundStereoSize(float(eye.height) * m_TargetInfo.viewport.height);
        // Eye textures that form an array need a matching array here, with one slice for each eye.
        if (eye.dimension == 5)
        {
            createFlags |= 0x20u;
            volumeDepth = 2;
        }
    }
    RenderTexture* texture = GetRenderBufferManager().GetTempBufferFromParams(
        createWidth, createHeight, depthFormat, colorFormat, createFlags, volumeDepth, readWrite, 0, samples, memoryless);
    // A failure stores null, so the next request for this type tries again and, if it fails too,
    // warns again.
    m_BuiltinTextures[type] = texture;
    if (texture == nullptr)
        WarningStringMsg("Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)",
                         type, width, height, colorFormat, depthFormat);
    return texture;
}

void CameraStackRenderingState::ReleaseTemporaries()
{
    // Fetched only when there is something to give back, so a state without builtin textures does
    // not touch the pool for them.
    RenderBufferManager* pool = nullptr;
    for (RenderTexture*& texture : m_BuiltinTextures)
    {
        if (texture == nullptr)
            continue;
        if (pool == nullptr)
            pool = &GetRenderBufferManager();
        pool->ReleaseTempBuffer(texture);
        // The loop variable is a reference, so this empties the slot itself. Otherwise
        // GetOrCreateBuiltinTexture would go on handing out a texture already returned to the
        // pool. It also makes a second release do nothing.
        texture = nullptr;
    }
    if (m_Intermediate.IsAllocated())
        m_Intermediate.Release();
}

// ---- Stereo stacks ----------------------------------------------------------------------------

int32_t CameraStackRenderingState::CalculateStereoTargetType() const
{
    const Rectf& viewport = m_TargetInfo.viewport;
    // Drawing straight into the eye textures needs a viewport covering the whole eye; the
    // tolerance absorbs float error in the stored rectangle.
    const bool fullViewport = std::fabs(viewport.x) <= 1e-6f && std::fabs(viewport.y) <= 1e-6f &&
                              std::fabs(viewport.width - 1.0f) <= 1e-6f && std::fabs(viewport.height - 1.0f) <= 1e-6f;
    if (!fullViewport || m_NeedsIntermediate || m_HDR || m_Deferred || m_CommandBuffers || !m_FirstStack)
        return kCameraStackTargetStereoIntermediate;
    // From here on, multisampling is the only thing that can still keep the stack out of the
    // device's eye textures.
    if (!m_MSAA)
        return kCameraStackTargetStereoEyeTextures;
    IVRDevice* device = GetIVRDevice();
    const int32_t dimension = device != nullptr ? device->GetEyeTextureDimension() : 2;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Eye textures the device cannot take multisampled get an intermediate it resolves.
    if ((dimension == 5 && !caps.hasMultisampleTextureArrays) || (dimension == 2 && !caps.hasMultisampledRenderToTexture))
        return kCameraStackTargetStereoResolved;
    return kCameraStackTargetStereoEyeTextures;
}

RenderTexture* CameraStackRenderingState::GetStereoTargetTexture(bool source) const
{
    switch (m_TargetType)
    {
    // All cameras draw into the intermediate, even the last one; the device resolves it when
    // FinishStereoStack submits it.
    case kCameraStackTargetStereoResolved: return m_Intermediate.GetEyeTexture(m_Eye);
    case kCameraStackTargetStereoEyeTextures: return DeviceEyeTexture(m_Eye);
    case kCameraStackTargetStereoIntermediate:
        // The last camera writes to the device's eye texture, and so does either eye camera. In a
        // stack ending with a left and a right camera, the left one is not last, yet its image is
        // final for that eye.
        if (source || (m_CurrentCamera != m_LeftEyeCamera && m_CurrentCamera != m_RightEyeCamera && !IsLastCamera()))
            return m_Intermediate.GetEyeTexture(m_Eye);
        return DeviceEyeTexture(m_Eye);
    default:
        ErrorStringMsg("Unknown camera stack stereo target type: %d.", m_TargetType);
        return nullptr;
    }
}

RenderTextureDesc CameraStackRenderingState::GetStereoIntermediateDesc() const
{
    // Starts from the plain description and keeps its sample count and formats. If the device
    // gives no eye description, the relative size stays as well.
    RenderTextureDesc desc = GetIntermediateDesc();
    IVRDevice* device = GetIVRDevice();
    RenderTextureDesc eye;
    if (device != nullptr && device->GetEyeTextureDesc(eye))
    {
        desc.width = RoundStereoSize(float(eye.width) * m_TargetInfo.viewport.width);
        desc.height = RoundStereoSize(float(eye.height) * m_TargetInfo.viewport.height);
        desc.volumeDepth = eye.volumeDepth;
        desc.dimension = eye.dimension;
        desc.usage = eye.usage;
    }
    uint32_t flags = 0x86u;
    // The resolved type adds bit 0x100. It also keeps bit 0x80, unless the eye textures lack that
    // bit and the device does not disable sRGB writes on blits.
    if (m_TargetType == kCameraStackTargetStereoResolved)
        flags = !GetGraphicsCaps().disableSRGBWriteOnBlit && (eye.flags & 0x80u) == 0 ? 0x106u : 0x186u;
    if (device != nullptr && device->IntermediatesNeedBindMSDepth())
        flags |= 0x800u;
    if (UsesDynamicResolution())
        flags |= 0x400u;
    else
        flags &= ~0x400u;
    desc.flags = flags;
    return desc;
}

void CameraStackRenderingState::FindEyeCameras(const CameraStack& stack)
{
    // Cleared first because the early returns below would otherwise leave the cameras of an
    // earlier stack in place.
    m_LeftEyeCamera = m_RightEyeCamera = nullptr;
    if (stack.cameras.empty())
        return;
    Camera* last = dynamic_instanceID_cast<Camera>(stack.cameras.back());
    if (last == nullptr)
        return;
    // A last camera that targets neither eye alone sets no eye camera, and the pairing at the end
    // then does nothing either.
    if (last->GetTargetEye() == kStereoTargetEyeLeft)
        m_LeftEyeCamera = last;
    else if (last->GetTargetEye() == kStereoTargetEyeRight)
        m_RightEyeCamera = last;
    if (stack.cameras.size() < 2)
        return;
    Camera* previous = dynamic_instanceID_cast<Camera>(stack.cameras[stack.cameras.size() - 2]);
    if (previous == nullptr || !previous->GetStereoEnabled())
        return;
    // The camera before the last takes the other eye by its place in the stack: if the last is the
    // right eye's, a stereo camera before it becomes the left eye's.
    if (m_LeftEyeCamera == last)
        m_RightEyeCamera = previous;
    else if (m_RightEyeCamera == last)
        m_LeftEyeCamera = previous;
}

void CameraStackRenderingState::FinishStereoStack()
{
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr || m_TargetType < kCameraStackTargetStereoIntermediate)
        return;
    // Has to run before ReleaseTemporaries, since the device reads the intermediate here. The flag
    // is true only for the type whose multisampled intermediate still has to be resolved.
    device->SubmitStackTextures(m_Intermediate, m_TargetType == kCameraStackTargetStereoResolved);
    device->CameraStackFinished(m_CurrentCamera);
    device->AfterSubmit();
}

RenderTexture* CameraStackRenderingState::DeviceEyeTexture(int32_t eye)
{
    IVRDevice* device = GetIVRDevice();
    return device != nullptr ? device->GetEyeTexture(eye) : nullptr;
}

// ---- Scoped state -----------------------------------------------------------------------------

ScopedCameraStackRenderingState::ScopedCameraStackRenderingState(Camera& camera)
{
    if (RenderManager* manager = GetRenderManager())
    {
        Camera* previous = manager->GetCurrentCamera();
        // Kept as an ID because the camera may be destroyed inside the scope, in which case the
        // destructor restores null. The previous state is kept as a plain pointer, so it has to
        // outlive this scope.
        m_PreviousCamera = previous != nullptr ? previous->GetInstanceID() : 0;
        m_PreviousState = manager->GetCurrentCameraStackState();
        // The camera is made current before the setup below, because the setup may allocate an
        // intermediate whose relative size is taken from the current camera.
        manager->SetCurrentCamera(&camera);
        manager->SetCurrentCameraStackState(&m_State);
    }
    m_State.SetupForSingleCamera(camera);
}

ScopedCameraStackRenderingState::~ScopedCameraStackRenderingState()
{
    // Done whether or not there is a manager, since the setup ran in both cases and may have taken
    // textures from the pool.
    m_State.ReleaseTemporaries();
    if (RenderManager* manager = GetRenderManager())
    {
        manager->SetCurrentCamera(dynamic_instanceID_cast<Camera>(m_PreviousCamera));
        manager->SetCurrentCameraStackState(m_PreviousState);
    }
}
