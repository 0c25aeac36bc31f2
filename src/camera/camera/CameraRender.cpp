// One camera's render: its script events around the device set-up and the render loop, the
// rendering path it uses, its depth textures, and the standalone road by which scripts and
// other subsystems render a camera outside the frame's loop.
#include "camera/camera/CameraRender.h"

#include <cstring>

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/CameraEventCommandBuffers.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/culling/CullResults.h"
#include "camera/flares/FlareLayer.h"
#include "gfx/plugins/GfxExtensionHooks.h"
#include "camera/flares/FlareManager.h"
#include "camera/gui/GUILayer.h"
#include "camera/lighting/LightingServices.h"
#include "camera/pipeline/ScriptableRenderContext.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/scene/RendererScene.h"
#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/time/TimeManager.h"
#include "shaders/shader/Shader.h"

namespace
{
// Single slot: setting another function replaces the previous one. Camera::Render calls it after
// FinishRender, so m_IsRendering is already false when it runs.
CameraOverlayFunction gPostRenderOverlay = nullptr;
}

void SetCameraPostRenderOverlay(CameraOverlayFunction function)
{
    gPostRenderOverlay = function;
}

namespace
{
constexpr char kAlreadyRenderingMessage[] =
    "Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camera.CopyFrom) if you "
    "wish to do this.";
constexpr char kInvalidAfterPreRenderMessage[] = "After executing OnPreRender callback Camera is no longer valid to render.";
// Hide flag 64: destruction is refused while it is set.
constexpr uint32_t kHideFlagDontAllowDestruction = 64;

// Looks the id up again and compares pointers without dereferencing the camera, so it can be asked
// about a `this` that a callback has just destroyed. The caller has to copy the id beforehand,
// because reading it from a destroyed camera would be invalid.
bool Alive(int32_t id, const Camera* camera)
{
    return dynamic_instanceID_cast<Camera>(id) == camera;
}

void WarnWithCamera(const char* text, const Camera& camera)
{
    LogMessage(text, 0, "", __LINE__, kLogWarning, camera.GetInstanceID());
}

} // namespace

namespace
{
// Copies the slot and its companion values instead of keeping pointers into the sheet, since a
// nested render may rewrite or move them. A property the sheet does not have leaves `found` false,
// and the restore then does nothing.
CameraRenderOldState::SavedGlobalTexture SaveGlobalTexture(const ShaderPropertySheet& sheet, const char* name)
{
    CameraRenderOldState::SavedGlobalTexture saved;
    const ShaderTextureSlot* slot = sheet.FindTextureSlot(GetPropertyID(name));
    if (slot == nullptr)
        return saved;
    saved.found = true;
    saved.slot = *slot;
    // A negative index means the texture has no such companion value. The restore tests the same
    // saved index, so the default vector left here is not written back.
    if (slot->scaleOffsetIndex >= 0)
        std::memcpy(&saved.scaleOffset, sheet.GetValueData(slot->scaleOffsetIndex), sizeof(Vector4f));
    if (slot->texelSizeIndex >= 0)
        std::memcpy(&saved.texelSize, sheet.GetValueData(slot->texelSizeIndex), sizeof(Vector4f));
    return saved;
}

// Writes the saved binding into the property as it is now (its companions may have moved).
void RestoreGlobalTexture(ShaderPropertySheet& sheet, const char* name, const CameraRenderOldState::SavedGlobalTexture& saved)
{
    if (!saved.found)
        return;
    const int32_t nameID = GetPropertyID(name);
    const ShaderTextureSlot* current = sheet.FindTextureSlot(nameID);
    // A property that has left the sheet since the save is not created again.
    if (current == nullptr)
        return;
    // Starts from the current slot so that the companion indices match the sheet's present layout;
    // just the binding fields come from the saved copy. If the scale-offset sat at index 3 when
    // saved and sits at 7 now, the saved value is written at 7. Copying the whole saved slot would
    // point it back at 3.
    ShaderTextureSlot slot = *current;
    slot.textureID = saved.slot.textureID;
    slot.dimension = saved.slot.dimension;
    slot.secondValue = saved.slot.secondValue;
    slot.multisampled = saved.slot.multisampled;
    sheet.SetTextureSlot(nameID, slot);
    // Both indices are needed: the saved one shows that a value was captured, the current one says
    // where it goes.
    if (saved.slot.scaleOffsetIndex >= 0 && slot.scaleOffsetIndex >= 0)
        std::memcpy(sheet.GetValueData(slot.scaleOffsetIndex), &saved.scaleOffset, sizeof(Vector4f));
    if (saved.slot.texelSizeIndex >= 0 && slot.texelSizeIndex >= 0)
        std::memcpy(sheet.GetValueData(slot.texelSizeIndex), &saved.texelSize, sizeof(Vector4f));
}
} // namespace

void CameraRenderOldState::Save(GfxDevice& device, const ShaderPassContext& context)
{
    viewport = device.GetViewport();
    scissorEnabled = device.IsScissorEnabled();
    scissor = device.GetScissorRect();
    RenderTexture* active = RenderTexture::GetActive();
    // The texture, like the camera below, is held by instance id, so one destroyed during the
    // nested render resolves to null in Restore instead of leaving a dangling pointer. 0 stands
    // for no active texture.
    activeTexture = active != nullptr ? active->GetInstanceID() : 0;
    sRGBWrite = device.GetSRGBWrite();
    if (const RenderManager* manager = GetRenderManager())
    {
        currentCamera = manager->GetCurrentCameraID();
        // Held as a plain pointer, unlike the ids, so the stack state has to outlive the time
        // between Save and Restore.
        currentStackState = manager->GetCurrentCameraStackState();
    }
    view = device.GetViewMatrix();
    projection = device.GetProjectionMatrix();
    world = device.GetWorldMatrix();
    depthTexture = SaveGlobalTexture(context.properties, "_CameraDepthTexture");
    depthNormalsTexture = SaveGlobalTexture(context.properties, "_CameraDepthNormalsTexture");
}

// The earlier camera is set up again before the raw device values are written, so the saved
// target, viewport, scissor and matrices have the last word over whatever that set-up leaves
// behind. Moving the set-up to the end would let it override them.
void CameraRenderOldState::Restore(GfxDevice& device, ShaderPassContext& context)
{
    if (RenderManager* manager = GetRenderManager())
    {
        Camera* camera = dynamic_instanceID_cast<Camera>(currentCamera);
        manager->SetCurrentCamera(camera, currentStackState);
        if (camera != nullptr)
            camera->SetupRenderFromMatrices(context, camera->GetMatrices(), 0);
    }
    RenderTexture::SetActive(dynamic_instanceID_cast<RenderTexture>(activeTexture));
    device.SetSRGBWrite(sRGBWrite);
    device.SetViewport(viewport);
    if (scissorEnabled)
        device.SetScissorRect(scissor);
    else
        device.DisableScissor();
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    // Takes nothing but the device, so it has to follow the restored view and projection matrices.
    SetCameraWorldClipPlanes(device);
    RestoreGlobalTexture(context.properties, "_CameraDepthTexture", depthTexture);
    RestoreGlobalTexture(context.properties, "_CameraDepthNormalsTexture", depthNormalsTexture);
}

// Builds a render loop context for this one call, runs the path's loop with it and releases it.
// The path is the caller's choice and is not recomputed here. The queue data is made on demand, so
// the call also works when the caller has not prepared it.
void DefaultPerformRenderFunction::Perform(Camera* camera, int32_t renderingPath, CullResults* results)
{
    if (camera == nullptr || results == nullptr)
        return;
    RenderLoopContext* holder = nullptr;
    CreateRenderLoopContext(camera, &results->GetOrCreateRenderNodeQueueData(), &holder);
    RunRenderLoop(&holder, renderingPath, *results, &camera->GetShadowMapCache(), false);
    ReleaseRenderLoopContext(&holder);
}

// Sharing one instance between cameras is fine because the class has no fields that could carry
// state from one render to the next.
DefaultPerformRenderFunction& DefaultPerformRenderFunction::Get()
{
    static DefaultPerformRenderFunction instance;
    return instance;
}

// Does nothing until a renderer update manager exists, and does not create one. The hooks run
// before the update so that what they change is included in it. A standalone render passes here
// twice: at its start, and again inside Render after the pre-render handlers, which may have moved
// renderers.
void PrepareSceneForRender()
{
    RendererUpdateManager* manager = GetRendererUpdateManagerIfCreated();
    if (manager == nullptr)
        return;
    RendererScene& scene = GetRendererScene();
    manager->CallFrameBeginHooks(scene);
    manager->UpdateAll(scene);
}

// Resolves the tier setting first, then lowers a deferred path to forward when the device or the
// projection cannot carry it. For example, a camera on the tier setting, with deferred shading as
// the tier's path and hasDeferred false, ends up forward. One deferred kind is not swapped for the
// other.
int32_t Camera::CalculateRenderingPath() const
{
    int32_t path = m_RenderingPath;
    if (path == kRenderingPathUseTierSetting)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        path = settings != nullptr ? settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).renderingPath
                                   : kRenderingPathForward;
    }
    if (path != kRenderingPathDeferredLighting && path != kRenderingPathDeferredShading)
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == kRenderingPathDeferredLighting && !caps.hasLegacyDeferred) ||
        (path == kRenderingPathDeferredShading && !caps.hasDeferred))
        return kRenderingPathForward;
    if (m_Orthographic)
        return kRenderingPathForward;
    // An oblique near plane puts terms in row 2, columns 0 and 1.
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Compared with exactly 0, so even a tiny value in either element of a custom projection moves
    // the camera to forward.
    if (projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
        return kRenderingPathForward;
    return path;
}

// Velocity is the distance since the last call times the inverse frame time: moving from x = 1 to
// x = 3 at an inverse delta of 50 gives 100 units per second. Without a time manager it is zero,
// yet the last position still advances. A second call before the camera moves again gives zero, so
// one render should call this once.
void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManager();
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;
}

// Works out which depth textures have to be rendered separately. The order matters: the shadow
// pass may add depth, the deferred paths then strip both bits, and the soft particle answer is
// taken from the result. The path comes from the culling results, not from the camera's present
// settings.
int32_t Camera::CalculateDepthTextureModes(const CullResults& results, bool* softParticles) const
{
    const QualitySettings* quality = GetQualitySettings();
    const bool soft = !m_Orthographic && quality != nullptr && quality->GetCurrent().softParticles;
    const int32_t path = results.sceneCullingParameters.renderingPath;
    const bool deferred = path == kRenderingPathDeferredLighting || path == kRenderingPathDeferredShading;
    int32_t modes = m_DepthTextureMode;
    // Depth is added just when a screen-space shadow pass can really happen: not deferred, no
    // replacement shader, a main light that casts shadows, and shadows enabled.
    if (!deferred && results.replacementShader == nullptr && results.hasShadowCastingMainLight &&
        GetLightingServices().AreShadowsEnabled())
    {
        // The screen-space shadow pass reads the depth texture.
        GraphicsSettings* settings = GetGraphicsSettings();
        if (settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).useCascadedShadowMaps &&
            settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode != 0)
            modes |= kDepthTextureDepth;
    }
    // The deferred paths make both textures from their own buffers: their depth buffer is
    // readable on every device of this system, and the G-buffer holds the normals.
    if (deferred)
        modes &= ~(kDepthTextureDepth | kDepthTextureDepthNormals);
    // Soft particles do not request a depth texture themselves; they use one that exists anyway.
    // In forward with no depth bit the answer is false, and once the shadow pass has added the bit
    // it is true. In deferred it is true although the bit was just cleared, because the path's own
    // depth can be read.
    if (softParticles != nullptr)
        *softParticles = soft && (deferred || (modes & kDepthTextureDepth) != 0);
    // Other bits that may be set in m_DepthTextureMode are dropped here.
    return modes & (kDepthTextureDepth | kDepthTextureDepthNormals);
}

// Runs begin, pre-render events, depth textures, target set-up, the loop, post-render events,
// flares, image effects and finish, in that order. The results must already be culled for this
// camera. A null `perform` skips the loop and nothing else. Handlers may destroy the camera at
// many points, so after such a step no member may be touched until Alive has confirmed it.
void Camera::Render(CullResults& results, ShaderPassContext& context, uint32_t renderFlags,
                    CameraPerformRenderFunction* perform, const CameraPostRender* postRender)
{
    if (!IsValidToRender() || !results.culled)
        return;
    if (!BeginRender())
        return;
    GfxDevice& device = GetGfxDevice();
    // Copied while the camera is certainly alive, for the Alive checks below.
    const int32_t id = GetInstanceID();

    if ((renderFlags & kRenderFlagNoScriptEvents) == 0)
    {
        RendererScene& scene = GetRendererScene();
        scene.SetCallbackDepth(true);
        const uint32_t hideFlags = GetHideFlags();
        // Destruction is refused while the handlers run, which is why no Alive check follows them.
        // The previous flags are remembered so that a bit somebody else had set stays set
        // afterwards.
        SetHideFlags(hideFlags | kHideFlagDontAllowDestruction);
        const int32_t target = m_CurrentTargetTexture;
        MessageData data;
        SendMessageAny(kOnPreRender, data);
        // A handler may have given the camera another target texture; the device then has to be
        // pointed at it before anything draws.
        if (m_CurrentTargetTexture != target)
            SetRenderTargetAndViewport();
        GetCameraScriptEvents().FireOnPreRender(*this);
        // The flags are read again so that other bits a handler changed survive. Starting from 0,
        // with a handler setting bit 1, the value goes 64, 65, 1; writing back the saved flags
        // would lose that change.
        if ((hideFlags & kHideFlagDontAllowDestruction) == 0)
            SetHideFlags(GetHideFlags() & ~kHideFlagDontAllowDestruction);
        scene.SetCallbackDepth(false);
    }
    if (!IsValidToRender())
    {
        WarnWithCamera(kInvalidAfterPreRenderMessage, *this);
        // BeginRender set this flag and FinishRender is not reached from here. Left set, it would
        // make BeginRender refuse every later render of this camera.
        m_IsRendering = false;
        return;
    }

    // Comes after the pre-render handlers, so renderers they moved are up to date for both the
    // depth textures and the main loop.
    PrepareSceneForRender();
    SetCurrentTargetTexture(GetTargetTexture());
    results.GetOrCreateRenderNodeQueueData();
    RenderDepthTextures(results, context, renderFlags);

    RenderManager* manager = GetRenderManager();
    // Redirects the camera to the stack's intermediate texture only after the depth textures are
    // done. The set-up that follows then binds whichever target was chosen.
    if (CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr)
        if (RenderTexture* intermediate = state->GetOrCreateIntermediateTarget())
            SetCurrentTargetTexture(intermediate);
    SetupRenderFromMatrices(context, GetMatrices(), renderFlags);

    // Asked again because the target may have changed since the last check. If the answer is no,
    // drawing is skipped but FinishRender below still runs and clears the rendering flag.
    if (IsValidToRender())
    {
        if (SetStereoTargetKeywords(device, context, renderFlags))
            SetupStereoEyeMatrices(device, nullptr, false);
        CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
        // The first camera of a stack that draws into an intermediate texture, and does not clear
        // colour, expects to see what its real target already holds, so that content is copied in
        // first. Later cameras draw over what the first one left and need no copy.
        if (stack != nullptr && stack->GetTargetType() != kCameraStackTargetTexture &&
            stack->GetTargetType() != kCameraStackTargetBackBuffer && stack->GetFirstCamera() == this &&
            (GetClearFlags() == kClearDepthOnly || GetClearFlags() == kClearNothing))
            CopyTargetIntoIntermediate(context);
        // Uses the path stored with the culling results, so the loop runs the path the culling was
        // made for even if a handler changed the camera's setting.
        if (perform != nullptr)
            perform->Perform(this, results.sceneCullingParameters.renderingPath, &results);
        if (!Alive(id, this))
            return;
        if ((renderFlags & kRenderFlagNoScriptEvents) == 0)
        {
            // Unlike the pre-render handlers, these run without protection against destruction, so
            // the camera is checked after the message and again after the script event.
            MessageData data;
            SendMessageAny(kOnPostRender, data);
            if (Alive(id, this))
                GetCameraScriptEvents().FireOnPostRender(*this);
            if (!Alive(id, this))
                return;
        }
        ClearStereoTargetKeywords(device, context, renderFlags);
        device.SetFrontFaceWinding(false);
    }

    // The enabled state is read after the post-render handlers, so a camera that disabled itself
    // there gets no flares or image effects. Standalone renders add the ignore flag and go on
    // regardless.
    if ((renderFlags & kRenderFlagIgnoreEnabled) != 0 || GetEnabled())
    {
        // Set again because the block above cleared the keywords, or was skipped altogether.
        if (SetStereoTargetKeywords(device, context, renderFlags))
            SetupStereoEyeMatrices(device, nullptr, false);
        // With a replacement shader this skips more than flares: the post-render function, the two
        // lens flare command buffer events and the render object callbacks all run inside
        // RenderLensFlares.
        if (results.replacementShader == nullptr)
            RenderLensFlares(postRender, renderFlags);
        if (!Alive(id, this))
            return;
        // The image effects' temporaries are taken for the camera's stereo mode; the mode
        // does not outlive them (later temporaries of other users are mono).
        SetupStereoMode();
        RenderImageEffectsWithEvents(*this, false);
        GetTemporaryRenderTexturePool().SetStereoMode(0);
        if (!Alive(id, this))
            return;
        ClearStereoTargetKeywords(device, context, renderFlags);
    }
    // False means the camera is gone. A disabled camera returns true, so the overlay and the
    // cleanup below still run for it.
    if (!FinishRender(context, renderFlags, (renderFlags & kRenderFlagNoScriptEvents) == 0))
        return;
    if (gPostRenderOverlay != nullptr)
    {
        gPostRenderOverlay(*this);
        if (!Alive(id, this))
            return;
    }
    results.SyncJobs();
    CleanupAfterRenderLoop();
    // Shaders whose programs could not be made during this render are re-checked or dropped
    // now, so the next camera of the frame does not meet them again.
    Shader::FlushPendingRuntimeChanges();
}

// Returns false when the camera is already rendering, leaving the flag to the outer render that
// owns it, or when the callback destroyed the camera. In neither case may the caller go on.
bool Camera::BeginRender()
{
    if (m_IsRendering)
    {
        WarnWithCamera(kAlreadyRenderingMessage, *this);
        return false;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    const int32_t id = GetInstanceID();
    // Set before the callback, so a handler that tries to render this same camera is refused
    // instead of recursing.
    m_IsRendering = true;
    GlobalCallbacks::Get().beforeCameraRender.Invoke(*this);
    return Alive(id, this);
}

// Puts the camera's own target back, ends the rendering state and then draws the GUI layer and the
// after-render command buffers. The result says whether the camera still exists, not whether
// anything was drawn.
bool Camera::FinishRender(ShaderPassContext& context, uint32_t renderFlags, bool guiLayer)
{
    const int32_t id = GetInstanceID();
    // A stack that draws into the stereo device's eye textures keeps the eye's texture current
    // until the stereo render is done with it.
    RenderManager* manager = GetRenderManager();
    const CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (stack == nullptr || stack->GetTargetType() != kCameraStackTargetStereoEyeTextures)
        SetCurrentTargetTexture(GetTargetTexture());
    m_IsRendering = false;
    // A camera disabled by its own post-render handler draws nothing more this frame: no GUI
    // layer and none of its after-render command buffers.
    if ((renderFlags & kRenderFlagIgnoreEnabled) == 0 && !GetEnabled())
        return true;
    if (guiLayer)
    {
        GfxDevice& device = GetGfxDevice();
        SetStereoTargetKeywords(device, context, renderFlags);
        GUILayer* layer = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<GUILayer>() : nullptr;
        if (layer != nullptr && layer->GetEnabled())
        {
            // Both eyes of a single-pass render share the device's viewport.
            const RectInt viewport = device.GetViewport();
            const Rectf rect = (renderFlags & kRenderFlagsSinglePassStereo) != 0
                                   ? Rectf(float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height))
                                   : GetScreenViewportRect();
            GUILayer::RenderGUILayer(GetCullingMask(), context, rect);
        }
        // Drawing the GUI can run code that destroys the camera, and the keyword clearing below
        // needs it alive.
        if (!Alive(id, this))
            return false;
        ClearStereoTargetKeywords(device, context, renderFlags);
    }
    ExecuteCameraEventCommandBuffers(this, kCameraEventAfterCameraRender);
    return Alive(id, this);
}

// The first three types are answered by the camera itself. The others need a current stack state
// and give null without one, the current active texture included.
RenderTexture* Camera::GetBuiltinRenderTexture(int32_t type) const
{
    switch (type)
    {
    case kBuiltinRTDepthNormals: return GetDepthNormalsTexture();
    case kBuiltinRTDepth: return GetDepthTexture();
    case kBuiltinRTCameraTarget:
    {
        Object* target = GetCurrentTargetTexture();
        // The target may be an object other than a render texture; such a target gives null.
        return target != nullptr && target->Is<RenderTexture>() ? static_cast<RenderTexture*>(target) : nullptr;
    }
    default: break;
    }
    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr)
        return nullptr;
    if (type == kBuiltinRTCurrentActive)
        return RenderTexture::GetActive(0);
    return state->GetBuiltinTexture(type);
}

// The counterpart of Render for a scriptable pipeline: it takes no culling results and sends no
// OnPreRender or OnPostRender message itself. BeginRender and FinishRender still frame the work,
// so the re-entry check and the event command buffers behave as in the built-in path.
void Camera::RenderWithScriptablePipeline(ShaderPassContext& context, uint32_t renderFlags, const CameraPostRender* postRender)
{
    if (!IsValidToRender())
        return;
    if (!BeginRender())
        return;
    const int32_t id = GetInstanceID();
    // The callback run by BeginRender may have changed the camera, so validity is asked again, and
    // the rendering flag is cleared by hand since FinishRender is not reached.
    if (!IsValidToRender())
    {
        WarnWithCamera(kInvalidAfterPreRenderMessage, *this);
        m_IsRendering = false;
        return;
    }
    PrepareSceneForRender();
    // The address of `this` cannot be taken, so a local pointer serves as the array of one camera.
    Camera* self = this;
    ScriptableRenderContext::RenderCameras(&self, 1, postRender);
    if (!Alive(id, this))
        return;
    FinishRender(context, renderFlags, true);
}

void Camera::RenderWithDefaultFunction(CullResults& results, ShaderPassContext& context, uint32_t renderFlags,
                                       const CameraPostRender* postRender)
{
    Render(results, context, renderFlags, &DefaultPerformRenderFunction::Get(), postRender);
}

void Camera::RenderFlareLayer(const Matrix4x4f& view)
{
    GameObject* go = GetGameObjectPtr();
    FlareLayer* layer = go != nullptr ? go->QueryComponent<FlareLayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        FlareManager::Get().RenderFlares(view);
}

// Runs the before event, the flares, the post-render function, the after event and the render
// object callbacks. It returns nothing even when it stops early because the camera was destroyed,
// so the caller has to check that itself.
void Camera::RenderLensFlares(const CameraPostRender* postRender, uint32_t renderFlags)
{
    const int32_t id = GetInstanceID();
    ExecuteCameraEventCommandBuffers(this, kCameraEventBeforeLensFlares);
    if (!Alive(id, this))
        return;
    if ((renderFlags & kRenderFlagsSinglePassStereo) != 0)
    {
        // A single-pass render draws the flares once per eye, each with its eye's view.
        GfxDevice& device = GetGfxDevice();
        // Remembered so that the single-pass render goes on with the eye setting it had before the
        // flares.
        const int32_t activeEye = device.GetStereoActiveEye();
        for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
        {
            device.SetStereoActiveEye(eye == kCameraEyeLeft ? kStereoActiveEyeLeft : kStereoActiveEyeRight);
            RenderFlareLayer(GetStereoViewMatrix(eye));
        }
        device.SetStereoActiveEye(activeEye);
    }
    else
    {
        RenderFlareLayer(GetWorldToCameraMatrix());
    }
    // Runs once per call, also in a single-pass render where the flares were drawn twice.
    if (postRender != nullptr && postRender->function != nullptr)
        postRender->function(*this, postRender->userData);
    if (!Alive(id, this))
        return;
    ExecuteCameraEventCommandBuffers(this, kCameraEventAfterLensFlares);
    if (!Alive(id, this))
        return;
    if (RenderManager* manager = GetRenderManager())
        manager->InvokeOnRenderObjectCallbacks();
}

// Culls and renders the camera immediately, from inside or outside a device frame. Unless the
// keep-state flag is given, the device and manager state is saved before and restored after, so a
// render nested in another camera's render leaves that one able to continue.
void Camera::StandaloneRender(uint32_t renderFlags, Shader* replacementShader, int32_t replacementTag,
                              CameraPerformRenderFunction* perform)
{
    // A flag of its own, because the callbacks below run before BeginRender sets m_IsRendering and
    // could ask for this same render again. The repeated request is dropped without a message.
    if (m_IsRenderingStandalone)
        return;
    m_IsRenderingStandalone = true;
    const int32_t id = GetInstanceID();
    PrepareSceneForRender();
    RunPreRenderStepCallbacks();
    if (!Alive(id, this))
        return;
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(*this);
    if (!Alive(id, this))
        return;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = GetDefaultPassContext();
    const bool keepState = (renderFlags & kRenderFlagKeepState) != 0;
    CameraRenderOldState old;
    if (!keepState)
        old.Save(device, context);
    {
        // The enclosing braces end this scope before Restore runs, so the saved camera and stack
        // state are what remains current.
        ScopedCameraStackRenderingState stack(*this);
        if (m_ImplicitAspect)
            ResetAspect();
        // Only a frame begun here is ended here; inside the frame loop the outer frame stays open.
        bool begunHere = false;
        if (!device.IsInsideFrame())
        {
            device.BeginFrame();
            begunHere = true;
            if (!device.IsReadyToRender())
            {
                m_IsRenderingStandalone = false;
                device.EndFrame();
                return;
            }
        }
        UpdateVelocity();
        if (IsScriptableRenderPipelineActive())
        {
            RenderWithScriptablePipeline(context, renderFlags | kRenderFlagIgnoreEnabled, nullptr);
        }
        else
        {
            CullResults results;
            CustomCull(results, replacementShader, replacementTag);
            // Culling can run scripts too, so the camera is checked before Render uses it.
            if (Alive(id, this))
            {
                // An explicit request renders a disabled camera as well. With a replacement shader
                // and no flags passed in, the value becomes 0x1 | 0x40 = 0x41, which also
                // suppresses the GUI layer.
                uint32_t flags = renderFlags | kRenderFlagIgnoreEnabled;
                if (replacementShader != nullptr)
                    flags |= kRenderFlagNoScriptEvents;
                Render(results, context, flags, perform, nullptr);
            }
            // Cleared by id, so it also works for a camera that was destroyed during the render.
            if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
                perCamera->ClearRenderers(id);
        }
        // A script may have destroyed the camera meanwhile: the frame and the device state are
        // put back all the same.
        if (begunHere)
            device.EndFrame();
    }
    if (!keepState)
        old.Restore(device, context);
    // The flag is a member, so it may be written only if the camera survived.
    if (Alive(id, this))
        m_IsRenderingStandalone = false;
}

void Camera::StandaloneRenderWithDefaultFunction(uint32_t renderFlags, Shader* replacementShader, int32_t replacementTag)
{
    StandaloneRender(renderFlags, replacementShader, replacementTag, &DefaultPerformRenderFunction::Get());
}

void DefaultPerformEyeRenderFunction::Perform(Camera* camera, CullResults* results, uint32_t renderFlags)
{
    if (camera == nullptr || results == nullptr)
        return;
    camera->Render(*results, GetDefaultPassContext(), renderFlags, &DefaultPerformRenderFunction::Get(), nullptr);
}

// Culls for the wanted eyes first, then renders them, either both in one pass or one after the
// other. The eye matrices, viewport rectangle and aspect are written into the camera itself along
// the way, so the saved ones are put back at the end.
void Camera::RenderStereo(uint32_t renderFlags, uint32_t cullFlags, CameraEyeRenderFunction* function)
{
    IVRDevice* device = GetIVRDevice();
    if (function == nullptr || device == nullptr)
        return;
    const int32_t id = GetInstanceID();
    m_StereoIntoTexture = true;
    const CameraMatrixState savedMatrices = GetMatrixState();
    const Rectf savedViewport = m_NormalizedViewPortRect;
    if (m_StereoViewMode != 0 && StereoViewMatricesMatchDevice())
        m_StereoViewMode = 2;
    // The target eye is a bit mask, left 1 and right 2. Mask 3 gives left to right and the loops
    // run twice; mask 1 gives left to left and mask 2 right to right, one turn each.
    const int32_t firstEye = (m_TargetEye & 1) != 0 ? kCameraEyeLeft : kCameraEyeRight;
    const int32_t lastEye = (m_TargetEye & 2) != 0 ? kCameraEyeRight : kCameraEyeLeft;
    const int32_t singlePassKind = GetSinglePassStereoTargetKind();
    SetAspect(device->GetEyeAspect(savedViewport.width, savedViewport.height, firstEye, singlePassKind));
    const bool bothEyes = RendersBothStereoEyes();
    device->BeginCameraStereo(id, bothEyes);
    m_InsideRenderStereo = true;
    {
        // With both eyes only the first entry is filled and both eyes share it; otherwise each eye
        // uses the entry of its own index. The choice at the per-eye Perform call has to match
        // this.
        CullResults results[2];
        if (bothEyes)
        {
            // One culling pass with the device's frustum around both eyes.
            Matrix4x4f view;
            Matrix4x4f projection;
            // If the device has no combined matrices, culling goes ahead with the ones the camera
            // already holds.
            if (device->GetCombinedCullingMatrices(id, view, projection))
            {
                SetWorldToCameraMatrix(view);
                SetProjectionMatrix(projection);
            }
            CullWithDefaultOptions(results[0], cullFlags | kCullStereo);
            if (!Alive(id, this))
                return;
        }
        else
        {
            m_StereoIntoTexture = false;
            for (int32_t eye = firstEye; eye <= lastEye; ++eye)
            {
                SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
                SetProjectionMatrix(GetStereoProjectionMatrix(eye));
                CullWithDefaultOptions(results[EyeIndex(eye)], cullFlags);
                if (!Alive(id, this))
                    return;
            }
        }
        // Called once for the whole stereo render; once per eye would make the second call see no
        // movement and set the velocity to zero.
        UpdateVelocity();
        // The stack hands out the intermediate texture of the eye being rendered.
        RenderManager* manager = GetRenderManager();
        CameraStackRenderingState* stack = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
        const bool bothWantedLeftFirst = m_TargetEye == kStereoTargetEyeBoth;
        if (singlePassKind != 0 && bothEyes && (bothWantedLeftFirst || IsSinglePassStereoSupported()))
        {
            device->SetActiveStereoEye(m_TargetEye);
            device->BeginEye(id, kCameraEyeLeft, singlePassKind);
            SetWorldToCameraMatrix(GetStereoViewMatrix(kCameraEyeLeft));
            SetProjectionMatrix(GetStereoProjectionMatrix(kCameraEyeLeft));
            // One call draws both eyes, so the device's begin and end are called for the left eye
            // alone. The added flag tells Render and its helpers that the pass is stereo, for
            // example to draw the flares per eye.
            function->Perform(this, &results[0], renderFlags | GetSinglePassStereoRenderFlag(singlePassKind));
            if (!Alive(id, this))
                return;
            device->EndEye(id, kCameraEyeLeft, singlePassKind);
        }
        else
        {
            for (int32_t eye = firstEye; eye <= lastEye; ++eye)
            {
                if (stack != nullptr)
                    stack->SetEye(EyeIndex(eye));
                RunRenderHooks(1, eye);
                device->BeginEye(id, eye, singlePassKind);
                // Eyes without a valid saved matrix keep the camera's present non-jittered
                // projection.
                if (m_SavedStereoNonJitteredProjectionValid[EyeIndex(eye)])
                    SetNonJitteredProjectionMatrix(m_SavedStereoNonJitteredProjection[EyeIndex(eye)]);
                SetWorldToCameraMatrix(GetStereoViewMatrix(eye));
                SetProjectionMatrix(GetStereoProjectionMatrix(eye));
                function->Perform(this, &results[bothEyes ? 0 : EyeIndex(eye)], renderFlags);
                if (!Alive(id, this))
                    return;
                device->EndEye(id, eye, singlePassKind);
                RunRenderHooks(0, eye);
                // Restored after each eye, so a viewport changed during the first eye does not
                // carry over into the second.
                SetNormalizedViewportRect(savedViewport);
            }
            // The stack pointer was taken before the eyes were rendered, so it is used again only
            // if the manager still holds the same one.
            if (stack != nullptr && manager->GetCurrentCameraStackState() == stack)
                stack->SetEye(0);
        }
        m_StereoIntoTexture = false;
        if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
            perCamera->ClearRenderers(id);
        SetCurrentTargetTexture(GetTargetTexture());
        SetTargetTextureForStereoOrScreen();
        m_ShadowMapCache->Clear();
        SetNormalizedViewportRect(savedViewport);
        SetMatrixState(savedMatrices);
        ResetAspect();
    }
    m_InsideRenderStereo = false;
}
