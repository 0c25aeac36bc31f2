// The camera's class, life cycle, settings, render-target bookkeeping and serialized form.
#include "camera/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "camera/camera/CameraRenderTextures.h"
#include "camera/camera/CameraShaderProperties.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/imagefilters/ImageFilters.h"
#include "camera/lighting/LightingServices.h"
#include "camera/lod/LODGroupManager.h"
#include "camera/rendermanager/CameraScriptEvents.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/threads/Mutex.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "graphics/grab/GrabPass.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "objects/base/ContextLog.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "player/platform/ScreenManager.h"
#include "serialize/transfer/SerializedValueTypes.h"
#include "serialize/transfer/TransferConversions.h"

// ---- Unit start-up: the list of all cameras, the messages, the shader property names --------

namespace
{
// Cameras are also made and destroyed on the loading thread (scenes loaded in the
// background), so the list is changed and copied under its lock.
Mutex gAllCamerasMutex;
// A pointer made on demand, so a camera built before the start-up callback has run still finds a
// list.
dynamic_array<Camera*>* gAllCameras = nullptr;

// The caller must hold gAllCamerasMutex: neither the null test nor the creation takes the lock
// itself.
dynamic_array<Camera*>& AllCamerasCreated()
{
    if (gAllCameras == nullptr)
        gAllCameras = TOLVA_NEW(dynamic_array<Camera*>, kMemPermanent)(kMemPermanent);
    return *gAllCameras;
}
void CreateAllCamerasList(void*)
{
    Mutex::AutoLock lock(gAllCamerasMutex);
    AllCamerasCreated();
}
void DestroyAllCamerasList(void*)
{
    Mutex::AutoLock lock(gAllCamerasMutex);
    TOLVA_DELETE(gAllCameras, kMemPermanent);
}
RegisterRuntimeInitializeAndCleanup gAllCamerasRegistration(&CreateAllCamerasList, &DestroyAllCamerasList);

void AddToAllCameras(Camera* camera)
{
    Mutex::AutoLock lock(gAllCamerasMutex);
    AllCamerasCreated().push_back(camera);
}

// Removes the camera by moving the last one into its place; nothing when it is not listed.
void RemoveFromAllCameras(Camera* camera)
{
    Mutex::AutoLock lock(gAllCamerasMutex);
    if (gAllCameras == nullptr)
        return;
    dynamic_array<Camera*>& list = *gAllCameras;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == camera)
        {
            // The order of the list is not kept: removing A from A, B, C leaves C, B. When the
            // camera is itself the last entry it is copied onto itself and then popped.
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

const char* const kReleasedTargetTextureMessage = "Releasing render texture that is set as Camera.targetTexture!";
const char* const kReleasedTargetBufferMessage =
    "Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!";

void RegisterCameraFieldRenames()
{
    // Lets data stored under the first name load into the field that Transfer asks for as
    // "orthographic".
    RegisterFieldNameConversion("Camera", "is ortho graphic", "orthographic");
}
} // namespace

MessageIdentifier kOnPreCull("OnPreCull", 5);
MessageIdentifier kOnPostRender("OnPostRender", 5);
MessageIdentifier kOnPreRender("OnPreRender", 5);

namespace camera_props
{
FastPropertyName kCameraDepthTexture;
FastPropertyName kCameraDepthNormalsTexture;
FastPropertyName kLastCameraDepthTexture;
FastPropertyName kLastCameraDepthNormalsTexture;
FastPropertyName kReflection;
FastPropertyName kMainTex;
FastPropertyName kTexel;
FastPropertyName kLevel;
FastPropertyName kScale;
FastPropertyName kRadius;
FastPropertyName kTexA;
FastPropertyName kTexB;
FastPropertyName kValue;
namespace
{
// Objects in one source file are initialised in the order they are defined, so this one must stay
// below the names it fills. Static initialisers in other source files cannot count on the names
// being ready.
struct NamesAtStartUp
{
    NamesAtStartUp()
    {
        kCameraDepthTexture.Init("_CameraDepthTexture");
        kCameraDepthNormalsTexture.Init("_CameraDepthNormalsTexture");
        kLastCameraDepthTexture.Init("_LastCameraDepthTexture");
        kLastCameraDepthNormalsTexture.Init("_LastCameraDepthNormalsTexture");
        kReflection.Init("_Reflection");
        kMainTex.Init("_MainTex");
        kTexel.Init("_Texel");
        kLevel.Init("_Level");
        kScale.Init("_Scale");
        kRadius.Init("_Radius");
        kTexA.Init("_TexA");
        kTexB.Init("_TexB");
        kValue.Init("_value");
    }
} gNamesAtStartUp;
} // namespace
} // namespace camera_props

std::vector<Camera*> GetAllCamerasList()
{
    Mutex::AutoLock lock(gAllCamerasMutex);
    const dynamic_array<Camera*>& list = AllCamerasCreated();
    // Hands out a copy, so callers can walk it without the lock and change targets or
    // registrations as they go. The copy does not keep the cameras alive.
    return std::vector<Camera*>(list.begin(), list.end());
}

// ---- Class and life cycle ---------------------------------------------------------------------

void Camera::RegisterClass()
{
    ObjectClassDescription description{"Camera", "", kCameraClassID, false, false, &RegisterCameraFieldRenames, nullptr,
                                       nullptr};
    description.module = "Core";
    RegisterObjectClass<Camera>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Camera)

Camera::Camera(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_TargetDisplay(0), m_TargetEye(kStereoTargetEyeBoth), m_ReplacementTag(label),
      m_RenderEventCallbacks(label)
{
    ResetSettings();
    m_ShadowMapCache = GetLightingServices().CreateShadowMapCache(label);
    m_CommandBuffers = TOLVA_NEW(RenderEventCommandBuffers, label)(kCameraEventCount);
    m_ImageFilters = CreateCameraImageFilterHolder();
    // Listed last, so another thread that copies the list does not meet a camera whose shadow
    // cache and command buffers are still unset.
    AddToAllCameras(this);
}

Camera::~Camera()
{
    // An object destroyed without its main-thread clean-up must not stay listed.
    RemoveFromAllCameras(this);
    TOLVA_DELETE(m_ShadowMapCache, GetMemoryLabel());
    TOLVA_DELETE(m_CommandBuffers, GetMemoryLabel());
    DestroyCameraImageFilterHolder(m_ImageFilters);
}

void Camera::ResetSettings()
{
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderingPathUseTierSetting;
    // Holds only until the viewport is known: while the aspect is implicit, UpdateImplicitAspect
    // replaces it on loading and on joining the render manager.
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = true;
    m_AllowMSAA = true;
    m_ForceIntoRT = false;
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Cameras may be made before the graphics settings exist; the sort mode and axis then take
    // fixed defaults.
    m_TransparencySortMode = settings != nullptr ? settings->GetTransparencySortMode() : kTransparencySortDefault;
    m_TransparencySortAxis = settings != nullptr ? settings->GetTransparencySortAxis() : Vector3f(0.0f, 0.0f, 1.0f);
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    MarkProjectionDirty();
    m_TargetDisplay = 0;
    m_TargetEye = kStereoTargetEyeBoth;
}

void Camera::Reset()
{
    Super::Reset();
    ResetSettings();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored number outside the known paths is pulled to the nearest valid one.
    m_RenderingPath = std::clamp<int32_t>(m_RenderingPath, kRenderingPathUseTierSetting, kRenderingPathDeferredShading);
    // Values that are not numbers would carry into every matrix: they take their defaults.
    if (!std::isfinite(m_NearClip))
        m_NearClip = 0.3f;
    if (!std::isfinite(m_FarClip))
        m_FarClip = 1000.0f;
    if (!std::isfinite(m_FieldOfView))
        m_FieldOfView = 60.0f;
    if (!std::isfinite(m_OrthographicSize))
        m_OrthographicSize = 5.0f;
    // A perspective projection needs a near plane in front of the eye, so zero and negative values
    // are raised. An orthographic camera may keep them.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Comes after the near plane has its final value, because it is measured from it: near 5 and
    // far 2 give far 5.01. The checks for finite values must come earlier still, since any
    // comparison with a NaN is false and would let it through.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The depth or the target may have changed: take the new place in the render manager.
    if ((mode & 1) == 0 && IsAddedToManager())
        ReRegisterWithRenderManager();
    // Behaviours that became active before this camera existed could not register their
    // image filters with it.
    if ((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        if (GameObject* go = GetGameObjectPtr())
            GetCameraScriptEvents().AddImageFilters(*go);
    if (IVRDevice* device = GetIVRDevice(); device != nullptr && GetStereoEnabled())
        device->CameraAwakened(*this);
    // Loading writes the fields directly, past the setters, so the projection has to be marked
    // here.
    MarkProjectionDirty();
    UpdateImplicitAspect();
}

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManager())
        manager->AddCamera(this);
    UpdateImplicitAspect();
    // Motion is measured from the present place. Without this, a camera that was moved while
    // disabled would start with a false jump in velocity and previous matrices.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    ResetPreviousMatrices();
}

void Camera::RemoveFromManager()
{
    if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
        perCamera->ClearRenderers(GetInstanceID());
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCamera(this);
}

void Camera::ReRegisterWithRenderManager()
{
    if (RenderManager* manager = GetRenderManager())
    {
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
}

// Does the part of the tear-down that needs the main thread and the other managers. It still uses
// the command buffers and the shadow cache, which the destructor frees later, so it has to run
// before that.
void Camera::MainThreadCleanup()
{
    m_CommandBuffers->RemoveAll();
    // The target must not stay the active render texture once the camera that drew into it is
    // gone.
    if (Object* target = GetTargetTexture())
        GetCameraRenderTextures().EnsureNotActive(*target);
    CleanupAfterRenderLoop();
    // Every LOD group manager forgets this camera's selections.
    std::vector<LODGroupManager*> managers;
    CollectLODGroupManagers(managers);
    for (LODGroupManager* manager : managers)
        if (manager != nullptr)
            manager->RemoveCamera(GetInstanceID());
    // The destructor removes the camera again; that second call finds nothing and does no harm.
    RemoveFromAllCameras(this);
    if (PerCameraIntermediateRenderers* perCamera = GetPerCameraIntermediateRenderers())
        perCamera->RemoveCamera(GetInstanceID());
    Super::MainThreadCleanup();
}

void Camera::CleanupAfterRenderLoop()
{
    m_CommandBuffers->CleanupAfterExecute();
    // With stereo on, the cached shadow maps are kept past this point; otherwise the cache is
    // emptied here.
    if (!GetStereoEnabled())
        m_ShadowMapCache->Clear();
    ReleaseDepthTextures();
    // The grab textures of this render (a named one is grabbed once per camera render).
    GrabPass::ReleaseTextures();
}

// ---- Settings ---------------------------------------------------------------------------------

void Camera::SetNear(float value)
{
    // The value is stored as given, as in the setters below. The limits on the planes are applied
    // only when CheckConsistency runs.
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    // From here on, changes of viewport or target no longer touch the aspect, until ResetAspect
    // turns the implicit one on again.
    m_ImplicitAspect = false;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect(true);
    // A 1920 x 1080 viewport gives about 1.78. An empty one, with height 0, falls back to 1
    // instead of dividing by zero.
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
    m_ImplicitAspect = true;
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // Marks the projection only by way of ResetAspect. With an explicit aspect the projection does
    // not follow the rectangle, so nothing is marked.
    UpdateImplicitAspect();
}

void Camera::SetLayerCullDistances(const float* distances)
{
    // Reads kLayerCount floats without a check, so the caller must pass an array at least that
    // long.
    std::copy(distances, distances + kLayerCount, m_LayerCullDistances);
}

Vector3f Camera::GetPosition() const
{
    const Transform* transform = QueryTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

bool Camera::GetStereoEnabled() const
{
    IVRDevice* device = GetIVRDevice();
    // The eye mask counts only for the VR device. On a stereoscopic screen even a camera set to
    // kStereoTargetEyeNone passes this first test.
    const bool stereoOutput = (device != nullptr && device->IsActive() && m_TargetEye != kStereoTargetEyeNone) ||
                              GetScreenManager().IsStereoscopic();
    if (!stereoOutput)
        return false;
    // Stereo output alone is not enough. A camera with a target texture stays mono unless
    // m_StereoIntoTexture is set or it is a VR camera outside a running game world.
    return (m_CameraType == kCameraTypeVR && !IsGameWorldRunning()) || GetTargetTexture() == nullptr || m_StereoIntoTexture;
}

bool Camera::IsStereoDeviceDrivingCamera() const
{
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr || !device->DrivesCameraFieldOfView() || !GetStereoEnabled())
        return false;
    return m_CameraType == kCameraTypeVR || (m_CameraType == kCameraTypeGame && IsGameWorldRunning());
}

float Camera::GetFov() const
{
    if (IsStereoDeviceDrivingCamera())
    {
        // The device cannot be null here, because IsStereoDeviceDrivingCamera has just tested it.
        const float fromDevice = GetIVRDevice()->GetFieldOfView();
        if (fromDevice != m_FieldOfView)
        {
            // This getter also updates the stored value. With 60 stored and 96 from the device, 60
            // becomes the previous value, 96 the current one, and both projections are marked for
            // rebuilding. The next call finds the two equal and changes nothing.
            m_PreviousFieldOfView = m_FieldOfView;
            m_FieldOfView = fromDevice;
            m_ProjectionDirty = true;
            m_NonObliqueProjectionDirty = true;
        }
    }
    return m_FieldOfView;
}

float Camera::GetStereoSeparation() const
{
    IVRDevice* device = GetIVRDevice();
    // An active device overrides the camera's own separation, which stays stored and counts again
    // once the device is inactive.
    return device != nullptr && device->IsActive() ? device->GetStereoSeparation() : m_StereoSeparation;
}

bool Camera::IsSinglePassStereoSupported() const
{
    IVRDevice* device = GetIVRDevice();
    return GetStereoEnabled() && device != nullptr && device->SupportsSinglePassStereo();
}

bool Camera::RendersBothStereoEyes() const
{
    if (!GetStereoEnabled() || m_StereoViewMode == 1)
        return false;
    // A camera aimed at a single eye still passes when single-pass stereo is supported.
    if (m_TargetEye != kStereoTargetEyeBoth && !IsSinglePassStereoSupported())
        return false;
    // Projections set by hand must be there for both eyes; one eye alone is not enough.
    return m_ImplicitStereoProjection ||
           (m_SavedStereoNonJitteredProjectionValid[0] && m_SavedStereoNonJitteredProjectionValid[1]);
}

bool Camera::StereoViewMatricesMatchDevice() const
{
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr)
        return false;
    const Transform* transform = QueryTransform();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    // The eyes sit half the separation to either side: a script view within that of the
    // device's still culls with the device's combined frustum.
    const float positionTolerance = GetStereoSeparation() * 0.5f + 0.001f;
    for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
    {
        Matrix4x4f fromDevice;
        // An eye the device cannot answer for counts as a mismatch, so the result is true only
        // when both eyes were compared.
        if (!device->GetEyeViewMatrix(GetInstanceID(), eye, fromDevice))
            return false;
        const Matrix4x4f& own = m_StereoViewMatrices[EyeIndex(eye)];
        // Compares the 3 x 3 part element by element with a tight tolerance of 0.001. Only the
        // position below gets the wider one.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                if (std::fabs(own.Get(row, column) - fromDevice.Get(row, column)) > 0.001f)
                    return false;
        const Vector3f ownPosition = own.GetPosition();
        const Vector3f devicePosition = fromDevice.GetPosition();
        for (int axis = 0; axis < 3; ++axis)
        {
            // Takes the transform's scale out of the camera's own offset before comparing: 0.5 on
            // an axis scaled by 2 counts as 0.25. An axis with scale 0 is compared undivided.
            const float scaled = scale[axis] != 0.0f ? ownPosition[axis] / scale[axis] : ownPosition[axis];
            if (std::fabs(scaled - devicePosition[axis]) > positionTolerance)
                return false;
        }
    }
    return true;
}

bool Camera::UsesDynamicResolution() const
{
    const bool deviceSupports = GetGraphicsCaps().hasDynamicResolution;
    // The first target found decides, in this order: the current target texture, the buffers, then
    // the camera's own setting for the screen. For bare buffers the surface flag alone counts,
    // without the device's capability.
    if (Object* current = GetCurrentTargetTexture())
        return GetCameraRenderTextures().UsesDynamicScaling(*current) && deviceSupports;
    if (const RenderSurfaceBase* buffer = m_TargetColorBuffers[0] != nullptr ? m_TargetColorBuffers[0] : m_TargetDepthBuffer)
        return (buffer->flags & kSurfaceDynamicScale) != 0;
    return m_AllowDynamicResolution && deviceSupports;
}

// ---- Targets ----------------------------------------------------------------------------------

Object* Camera::GetTargetTexture() const
{
    // The target is held by instance ID and looked up on each call, so callers must be ready for
    // null.
    return m_TargetTexture.m_InstanceID != 0 ? GetCameraRenderTextures().FindRenderTexture(m_TargetTexture.m_InstanceID)
                                             : nullptr;
}

Object* Camera::GetCurrentTargetTexture() const
{
    return m_CurrentTargetTexture != 0 ? GetCameraRenderTextures().FindRenderTexture(m_CurrentTargetTexture) : nullptr;
}

void Camera::RefreshCurrentTargetTexture()
{
    // The current target is a second ID, which OnRenderSurfaceDestroyed can clear on its own. This
    // brings it back in line with the chosen target.
    m_CurrentTargetTexture = m_TargetTexture.m_InstanceID;
}

void Camera::SetTargetTexture(Object* texture)
{
    CameraRenderTextures& textures = GetCameraRenderTextures();
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        // The texture is created first, so that its surfaces exist when they are asked for.
        textures.Create(*texture);
        color = textures.GetColorSurface(*texture);
        depth = textures.GetDepthSurface(*texture);
    }
    else if (IsGfxDevice())
    {
        // No texture means the screen. Without a graphics device both surfaces stay null.
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    Object* owner = texture;
    SetTargetBuffers(texture, 1, &color, depth, &owner);
    // Also runs when SetTargetBuffers returned early because nothing had changed.
    m_ExplicitTargetDepth = false;
}

void Camera::SetTargetBuffers(Object* texture, int32_t count, RenderSurfaceBase* const* colorBuffers,
                              RenderSurfaceBase* depthBuffer, Object* const* bufferTextures)
{
    count = std::clamp<int32_t>(count, 0, kMaxTargetBuffers);
    const int32_t id = texture != nullptr ? texture->GetInstanceID() : 0;
    bool unchanged = count == m_TargetColorBufferCount && depthBuffer == m_TargetDepthBuffer;
    for (int32_t i = 0; unchanged && i < count; ++i)
        unchanged = colorBuffers[i] == m_TargetColorBuffers[i];
    // For a texture, the same ID is enough to stop. ID 0 stands both for the screen and for
    // buffers set without a texture, so there the buffers themselves must match too.
    if (id == m_TargetTexture.m_InstanceID && (texture != nullptr || unchanged))
        return;

    // Read before the ID is overwritten; the test for a switch in mid-render below needs the old
    // state.
    const bool hadTarget = m_TargetTexture.m_InstanceID != 0;
    m_TargetTexture.m_InstanceID = id;
    RefreshCurrentTargetTexture();
    for (int32_t i = 0; i < kMaxTargetBuffers; ++i)
    {
        // Slots past the count are cleared, so going from four buffers to one leaves no old
        // pointers in the other three.
        m_TargetColorBuffers[i] = i < count ? colorBuffers[i] : nullptr;
        m_TargetBufferTextures[i] = i < count && bufferTextures != nullptr ? bufferTextures[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depthBuffer;
    // An implicit aspect follows the size of the target, so it is worked out again once the new
    // target is in place.
    UpdateImplicitAspect();

    RenderManager* manager = GetRenderManager();
    if (manager == nullptr || !IsAddedToManager())
        return;
    // A camera switching targets in the middle of its own render keeps its place: it goes on
    // rendering into the new target, which is its current target texture already.
    if (manager->GetCurrentCamera() == this && m_IsRendering && hadTarget && id != 0)
        return;
    // A change between texture and screen gets here even in the middle of the camera's own render,
    // because one of the two IDs is then 0.
    ReRegisterWithRenderManager();
}

bool Camera::IsTargetBuffer(const RenderSurfaceBase* surface) const
{
    // Without this test a null surface would match an unset depth buffer or colour slot.
    if (surface == nullptr)
        return false;
    if (surface == m_TargetDepthBuffer)
        return true;
    for (int32_t i = 0; i < m_TargetColorBufferCount; ++i)
        if (m_TargetColorBuffers[i] == surface)
            return true;
    return false;
}

void Camera::OnRenderTextureDestroyed(Object& texture)
{
    const int32_t id = texture.GetInstanceID();
    // ID 0 would match each camera that has no target texture.
    if (id == 0)
        return;
    // Walks a copy, so the list lock is not held while SetTargetTexture calls into the render
    // manager.
    for (Camera* camera : GetAllCamerasList())
    {
        if (camera->m_TargetTexture.m_InstanceID != id)
            continue;
        camera->SetTargetTexture(nullptr);
        // The camera has already been moved to the screen; a disabled one is moved without a
        // message.
        if (camera->GetEnabled())
            LogErrorWithContext(camera, kReleasedTargetTextureMessage);
    }
}

void Camera::OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, Object* texture)
{
    const int32_t textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    for (Camera* camera : GetAllCamerasList())
    {
        const bool targetBuffer = camera->IsTargetBuffer(surface);
        const bool targetTexture = textureID != 0 && textureID == camera->m_TargetTexture.m_InstanceID;
        if (targetBuffer || targetTexture)
        {
            // Drops the surface pointers but leaves the ID in m_TargetTexture as it is;
            // OnRenderTextureDestroyed deals with that.
            camera->m_TargetColorBuffers[0] = nullptr;
            camera->m_TargetDepthBuffer = nullptr;
            camera->m_TargetColorBufferCount = 1;
        }
        if (textureID != 0 && textureID == camera->m_CurrentTargetTexture)
            camera->m_CurrentTargetTexture = 0;
        // Reports only buffers that were set without a target texture. A lost target texture gets
        // its own message in OnRenderTextureDestroyed.
        if (targetBuffer && camera->m_TargetTexture.m_InstanceID == 0 && camera->GetEnabled())
            LogErrorWithContext(camera, kReleasedTargetBufferMessage);
    }
}

// ---- Render events ----------------------------------------------------------------------------

void Camera::AddRenderEventCallback(RenderEventCallback callback, void* userData, int32_t event)
{
    // Duplicates are not filtered: the same callback, data and event added twice are called twice,
    // and need two removals.
    m_RenderEventCallbacks.push_back(RenderEventEntry{callback, userData, event});
}

void Camera::RemoveRenderEventCallback(RenderEventCallback callback, void* userData, int32_t event)
{
    for (size_t i = 0; i < m_RenderEventCallbacks.size(); ++i)
    {
        const RenderEventEntry& entry = m_RenderEventCallbacks[i];
        if (entry.callback == callback && entry.userData == userData && entry.event == event)
        {
            m_RenderEventCallbacks.erase(m_RenderEventCallbacks.begin() + i);
            // Removes one match and leaves at once, since the erase shifts the entries that the
            // loop index and the reference rely on.
            return;
        }
    }
}

void Camera::InvokeRenderEventCallbacks(int32_t event)
{
    // A callback may change the list or destroy the camera: the entries are taken first and
    // the camera checked after each call.
    std::vector<RenderEventEntry> entries;
    for (const RenderEventEntry& entry : m_RenderEventCallbacks)
        if (entry.event == event)
            entries.push_back(entry);
    // Taken before the first callback, because the camera may be gone when the ID is needed.
    const int32_t id = GetInstanceID();
    for (const RenderEventEntry& entry : entries)
    {
        // Works on the copied entries, so a callback removed by an earlier one during the same
        // event is still called this time.
        entry.callback(*this, entry.userData);
        if (!IsObjectAlive(id, this))
            return;
    }
}

// ---- Queries over cameras ---------------------------------------------------------------------

Rectf GetScreenRectOrCamera(const Camera* camera)
{
    if (camera != nullptr)
        return camera->GetScreenViewportRect(true);
    // With no camera the whole screen is the answer, starting at 0, 0.
    ScreenManager& screen = GetScreenManager();
    return Rectf(0.0f, 0.0f, float(screen.GetWidth()), float(screen.GetHeight()));
}

Camera* FindMainCamera()
{
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* go : tagged)
    {
        // A tagged object without a camera, or with a disabled one, is passed over; if none
        // qualifies the result is null.
        Camera* camera = go->QueryComponent<Camera>();
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

// ---- Serialized form --------------------------------------------------------------------------

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    // One body serves each transfer type it is instantiated with, so the order of the calls and
    // the name strings make up the stored form. Changing either changes how existing data is read,
    // while renaming a member alone does not.
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    // The stored name differs from the member's, here and in the next few fields, and has to stay
    // as it is for existing data to match.
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the single flag, so the float that follows starts on an aligned position. Reading
    // and writing both pass through here and stay in step.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath", kMetaReferenceField);
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kMetaReferenceField);
    // Goes through a plain int32_t, so the stored width does not hang on the member's type. On
    // writing, the assignment merely puts the same value back.
    int32_t targetEye = m_TargetEye;
    transfer.Transfer(targetEye, "m_TargetEye");
    m_TargetEye = targetEye;
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_AllowDynamicResolution, "m_AllowDynamicResolution", kMetaReferenceField);
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    // The flags above are packed one after another and padded once, so a flag added to the run
    // belongs before this call.
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}
// The template's body is visible only in this source file, so the versions needed elsewhere are
// instantiated here.
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Camera)
