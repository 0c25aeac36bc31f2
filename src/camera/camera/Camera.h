#pragma once
// Camera (class ID 20): the component through which a scene is seen. It holds the projection,
// clip planes, viewport, clear behaviour, culling mask, render target and stereo settings,
// caches the matrices derived from them, and is registered with the render manager while it
// is active and enabled.
//
// Matrix conventions: camera space is the transform's space without scale with z negated, so
// the camera looks down its negative z axis; clip space runs -1..1 on every axis after the
// division by w; viewport coordinates run 0..1 over the camera's pixel viewport and screen
// coordinates are pixels of the render target, both from the lower left.
//
// Main thread only. The matrix getters refresh the caches, so two threads must not ask the
// same camera.
#include <cstdint>
#include <vector>

#include "camera/camera/CameraTypes.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Plane.h"
#include "core/math/Ray.h"
#include "core/math/Rectf.h"
#include "core/math/Vector3f.h"
#include "core/strings/String.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/transfer/ObjectReferenceField.h"

class GfxDevice;
class Material;
class RenderTexture;
class ShadowMapCache;
class RenderEventCommandBuffers;
class CameraImageFilterHolder;
class ImageFilters;
struct ImageFilter;
struct ShaderPassContext;
struct CameraIdentity;
struct CameraRenderingParams;
struct CullingParameters;
struct CullingOptions;
struct CullResults;
class RuntimeScene;
struct RenderNodeQueueData;
struct RenderSurfaceBase;
class Shader;
class CameraPerformRenderFunction;
class CameraEyeRenderFunction;
struct CameraPostRender;
template<> inline const char* ObjectReferenceField<RenderTexture>::GetTypeString() { return "PPtr<RenderTexture>"; }

inline constexpr int32_t kCameraClassID = 20;
// Tag 5, "MainCamera".
inline constexpr uint16_t kMainCameraTag = 5;

// The messages cameras send around culling and rendering.
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnWillRenderObject;

// A layer mask stored as a "BitField". Masks of version 1 predate layers 16 to 31: one with
// layer 5 set meant every layer above 15 as well.
struct CameraLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsOldVersion(1) && (m_Bits & 0x20u) != 0)
                m_Bits |= 0xFFFF0000u;
        }
    }
};

class Camera : public Behaviour
{
    TOLVA_DECLARE_OBJECT_CLASS(Camera, Behaviour)
public:
    static constexpr int kSerializeVersion = 2;
    static constexpr int kMaxTargetBuffers = 8;
    static constexpr int kLayerCount = 32;

    Camera(MemLabelId label, ObjectCreationMode mode);
    ~Camera() override;

    // Object and Behaviour
    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Rendering path into -1..3; a perspective near plane of at least 0.01; far at least
    // near + 0.01. No messages.
    void CheckConsistency() override;
    // The settings back to their defaults; culling and event masks, occlusion culling,
    // dynamic resolution, targets, matrices and camera type stay.
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Settings. Setters of what the projection depends on mark it dirty.
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    // The vertical field of view in degrees.
    // The field of view; a stereo device that drives the camera stores its own first.
    float GetFov() const;
    float GetPreviousFieldOfView() const { return m_PreviousFieldOfView; }
    // The field of view before a stereo device last drove it (0 when none did since it was reset).
    void SetPreviousFieldOfView(float degrees) { m_PreviousFieldOfView = degrees; }
    void SetFov(float degrees);
    float GetAspect() const { return m_Aspect; }
    // A script-set aspect: the aspect no longer follows the viewport.
    void SetAspect(float aspect);
    // Back to the pixel viewport's width / height (1 for a zero height).
    void ResetAspect();
    void UpdateImplicitAspect();
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const { return m_Depth; }
    // Takes effect in the render manager's order when the camera is next added.
    void SetDepth(float depth) { m_Depth = depth; }
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    // Every camera of this platform renders to display 0, whatever "m_TargetDisplay" holds.
    int32_t GetTargetDisplay() const { return 0; }
    int32_t GetStoredTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    void SetTargetEye(int32_t eye) { m_TargetEye = eye; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    // The deferred paths clear the stencil once the lights are drawn, so that effects after
    // them find it empty rather than holding the lighting bits.
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear; }
    // The reflection probe's capture flag, handed to the capture camera for each capture.
    uint8_t GetProbeCaptureFlag() const { return m_ProbeCaptureFlag; }
    void SetProbeCaptureFlag(uint8_t flag) { m_ProbeCaptureFlag = flag; }
    bool IsTargetHDR() const { return m_TargetIsHDR; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool allow) { m_AllowMSAA = allow; }
    bool GetAllowDynamicResolution() const { return m_AllowDynamicResolution; }
    void SetAllowDynamicResolution(bool allow) { m_AllowDynamicResolution = allow; }
    bool GetForceIntoRenderTexture() const { return m_ForceIntoRT; }
    void SetForceIntoRenderTexture(bool force) { m_ForceIntoRT = force; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool on) { m_OcclusionCulling = on; }
    // The runtime scene whose culling mask the camera culls with in place of the default
    // scene mask: null unless one was set, and null again once that scene is gone (it is held
    // by handle). Null unbinds.
    RuntimeScene* GetCullingScene() const;
    void SetCullingScene(const RuntimeScene* scene);
    // The mask the camera culls and renders with: its culling scene's, else the default one.
    uint64_t GetSceneCullingMask() const;
    // The stereo device's eye separation while it is active, else the camera's own.
    float GetStereoSeparation() const;
    float GetStereoConvergence() const { return m_StereoConvergence; }
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int32_t mode) { m_DepthTextureMode = mode; }
    // 32 per-layer distances; 0 uses the far plane.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    // The shader (instance ID, 0 for none) and tag every culling of the camera draws with
    // unless the culling gives its own.
    int32_t GetReplacementShader() const { return m_ReplacementShader; }
    const core::string& GetReplacementTag() const { return m_ReplacementTag; }
    void SetReplacementShader(int32_t shader, const core::string& tag)
    {
        m_ReplacementShader = shader;
        m_ReplacementTag = tag;
    }
    // World position of the camera's transform (zero while detached).
    Vector3f GetPosition() const;
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    bool IsRendering() const { return m_IsRendering; }
    // Whether the camera renders both eyes through a stereo device or a stereoscopic screen.
    // Neither exists on this platform, so the answer is false; the rule is kept all the same.
    bool GetStereoEnabled() const;
    // Whether the stereo device sets this camera's field of view.
    bool IsStereoDeviceDrivingCamera() const;
    // The stereo road's questions: whether the device draws both eyes in one pass for this
    // camera, whether one culling pass and one render serve both eyes, and whether the eye
    // views a script set are close enough to the device's for that.
    bool IsSinglePassStereoSupported() const;
    bool RendersBothStereoEyes() const;
    bool StereoViewMatricesMatchDevice() const;
    bool UsesDynamicResolution() const;

    // ---- Targets
    // The target texture (a render texture), or null when none is set or it is gone.
    Object* GetTargetTexture() const;
    int32_t GetTargetTextureInstanceID() const { return m_TargetTexture.m_InstanceID; }
    // What the camera renders into now; null when it is gone.
    Object* GetCurrentTargetTexture() const;
    // The texture's surfaces as the single target, or the back buffer's for null; clears the
    // explicit target depth.
    void SetTargetTexture(Object* texture);
    // Nothing when the texture is the stored one and either it is set or the buffers are
    // unchanged. Otherwise stores the texture (0 for none), the first `count` colour buffers
    // and their textures (clearing the rest), the depth buffer, recomputes an implicit aspect
    // and moves a registered camera to the render manager's other list when needed.
    void SetTargetBuffers(Object* texture, int32_t count, RenderSurfaceBase* const* colorBuffers,
                          RenderSurfaceBase* depthBuffer, Object* const* bufferTextures);
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceBase* GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    Object* GetTargetBufferTexture(int32_t index) const { return m_TargetBufferTextures[index]; }
    bool HasExplicitTargetDepth() const { return m_ExplicitTargetDepth; }
    // The render texture code's notices: cameras forget a released texture or surface (an
    // enabled camera logs an error with its instance ID).
    static void OnRenderTextureDestroyed(Object& texture);
    static void OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, Object* texture);

    // ---- Matrices
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    // The full inverse of the world-to-camera matrix.
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    // Projection x world-to-camera, at every request.
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    // Script-set matrices stay until a saved matrix state is restored.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    // A matrix without oblique terms (row 2, columns 0 and 1 both 0) is also stored as the
    // non-oblique projection; an oblique one leaves that as it was.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    bool IsImplicitWorldToCamera() const { return m_ImplicitWorldToCamera; }
    bool IsImplicitProjection() const { return m_ImplicitProjection; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    const Matrix4x4f& GetNonObliqueProjectionMatrix() const;
    // The non-oblique projection with the depth range near..far clip plane.
    Matrix4x4f GetNonObliqueProjectionMatrixWithNear(float nearPlane) const;
    Matrix4x4f GetStereoProjectionMatrixWithNear(int32_t eye, float nearPlane) const;
    // A perspective matrix from the four values; an orthographic camera builds its own
    // orthographic matrix from its size and aspect with the given planes instead.
    Matrix4x4f CalculateProjectionMatrix(float nearPlane, float farPlane, float fov, float aspect) const;
    // The clip planes, or for a script-set projection without off-diagonal terms the planes
    // its rows describe. A matrix too degenerate to read answers the clip planes as well.
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    CameraMatrices GetMatrices() const;
    CameraMatrixState GetMatrixState() const;
    void SetMatrixState(const CameraMatrixState& state);

    // Stereo matrices per eye (0 left, 1 right): the device's while the camera renders in
    // stereo and they are not set by script, else the stored ones.
    const Matrix4x4f& GetStereoViewMatrix(int32_t eye) const;
    const Matrix4x4f& GetStereoProjectionMatrix(int32_t eye) const;
    // Script-set eye matrices: the view sets the stereo view mode to 1, the projection clears
    // the implicit-stereo-projection flag.
    void SetStereoViewMatrix(int32_t eye, const Matrix4x4f& matrix);
    void SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& matrix);
    // 0 eye views from the device, 1 set by script, 2 set by script and close to the device's.
    int32_t GetStereoViewMode() const { return m_StereoViewMode; }
    bool IsImplicitStereoProjection() const { return m_ImplicitStereoProjection; }
    const Matrix4x4f& CalculateStereoViewProjectionMatrix(int32_t eye);

    // Non-jittered projections: the saved one when set, else the projection.
    Matrix4x4f GetNonJitteredProjectionMatrix() const;
    Matrix4x4f GetStereoNonJitteredProjectionMatrix(int32_t eye) const;
    void SetNonJitteredProjectionMatrix(const Matrix4x4f& matrix);
    void SetStereoNonJitteredProjectionMatrix(int32_t eye, const Matrix4x4f& matrix);
    // Whether transparent objects are drawn with the jittered projection (else the
    // non-jittered one, so that they do not shimmer under a jittering effect).
    bool GetUseJitteredProjectionForTransparent() const { return m_UseJitteredProjectionForTransparent; }
    void SetUseJitteredProjectionForTransparent(bool use) { m_UseJitteredProjectionForTransparent = use; }

    // The view-projection history the motion vectors read.
    void ResetPreviousMatrices();
    void UpdatePreviousViewProjection();
    void SetPreviousViewProjectionMatrix(const Matrix4x4f& matrix);
    void SetPreviousStereoViewProjectionMatrix(int32_t eye, const Matrix4x4f& matrix);
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjection; }
    const Matrix4x4f& GetCurrentNonJitteredViewProjectionMatrix() const { return m_CurrentNonJitteredViewProjection; }
    const Matrix4x4f& GetPreviousStereoViewProjectionMatrix(int32_t eye) const { return m_PreviousStereoViewProjection[EyeIndex(eye)]; }
    const Matrix4x4f& GetCurrentStereoViewProjectionMatrix(int32_t eye) const { return m_CurrentStereoViewProjection[EyeIndex(eye)]; }

    // ---- Viewport
    // Pixels of what the camera renders into: the target texture, a target colour buffer,
    // the stereo eye texture or the screen.
    void GetRenderTargetSize(bool stereo, bool scaled, int32_t& width, int32_t& height) const;
    // The normalized viewport over the target, clipped to it.
    Rectf GetScreenViewportRect(bool scaled = true) const;
    RectInt GetScreenViewportRectInt(bool scaled = true) const;
    bool IsValidToRender() const;

    // ---- Conversions between world, screen, viewport and camera space
    // (pixel x, pixel y, distance in front); ok (when given) tells whether it projected.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    // (x, y, distance in front) to world space; logs and answers zero when it cannot.
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    // A ray from the near plane with a unit direction.
    Ray ScreenPointToRay(float x, float y) const;
    Ray ViewportPointToRay(float x, float y) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    // Camera-space corners (+z forward) bottom-left, top-left, top-right, bottom-right of a
    // viewport rectangle at the distance; eye 2 is the mono projection.
    void CalculateFrustumCornersViewport(const Rectf& viewport, int32_t eye, float distance, Vector3f corners[4]) const;
    float CalculateFarPlaneWorldWidth() const;

    // ---- Culling
    // The six planes of the matrix (left, right, bottom, top, near, far); the near and far
    // planes rebuilt from the camera unless its world-to-camera matrix is script-set and
    // force is off. farOffset receives the far plane's distance before farDistance is added.
    void CalculateFarPlaneWS(Plane planes[6], const Matrix4x4f& matrix, float& farOffset, bool force,
                             float farDistance) const;
    void CalculateCullingParameters(CullingParameters& parameters) const;
    // Fills the snapshot rendering takes of the camera. A camera that is not valid to render
    // answers false and leaves the record as it was.
    bool ExtractCameraRenderingParams(CameraRenderingParams& params);
    // Culling mask, instance ID and 0.
    void FillCameraIdentity(CameraIdentity& identity) const;

    // ---- Render set-up (before a render loop draws)
    // SetupRenderFromMatrices with the camera's own matrices.
    void SetupRender(ShaderPassContext& context, uint32_t renderFlags);
    // The render buffer manager's stereo mode for this camera's set-up: 0 when the camera does
    // not render in stereo, 2 when the device is in a single-pass stereo mode, else 1.
    void SetupStereoMode();
    // The stereo mode (back to 0 at the end); the target-is-HDR flag (and its pass flag); with
    // render flag 4 the target and viewport; the device's projection and view; the camera's
    // built-in shader values; the billboard values.
    void SetupRenderFromMatrices(ShaderPassContext& context, const CameraMatrices& matrices, uint32_t renderFlags);
    // Activates the current target (dropped first when it has no surfaces left) and sets the
    // viewport: the scaled pixel viewport on the back buffer, else GetCameraRect.
    void SetRenderTargetAndViewport();
    // Makes the current target texture, or the target buffers (the back buffer's surfaces
    // where none is set), the active targets. True when the first colour surface is the back
    // buffer's.
    bool SetTargetTextureForStereoOrScreen();
    // The whole (scaled) texture while drawing into an intermediate texture, else the scaled
    // pixel viewport.
    Rectf GetCameraRect() const;
    // The built-in values that describe the camera to shaders, and "_Reflection".
    void SetCameraShaderProps(ShaderPassContext& context, const CameraMatrices& matrices);
    // Clears the active target by the clear flags (skybox clears keep the colour).
    void Clear(ShaderPassContext& context, bool skipDepth);
    Material* GetSkyboxMaterial() const;
    // With clear flags 1 and a skybox material: the skybox, between its camera events.
    void RenderSkybox();
    // 0 unless rendering both stereo eyes in one pass is possible; then 1 side by side,
    // 2 or 3 texture-array targets.
    int32_t GetSinglePassStereoTargetKind() const;
    // The normalized viewport; a stereo device would give an eye's own.
    Rectf GetStereoViewport(RenderTexture* target, int32_t eye) const;
    // Per eye of the target eye: the stereo matrices and the eye viewport on the device.
    void SetupStereoEyeMatrices(GfxDevice& device, RenderTexture* target, bool scaleByDevice);
    // The pixel viewport of an eye inside the device's eye texture (divided by the device's
    // eye resolution scale when asked), or the given one when the device has none.
    RectInt GetStereoEyeViewport(RenderTexture* target, int32_t eye, bool scaleByDevice, const RectInt& current) const;
    // Tells a registered stereo device the normalized viewport of the mono eye (the deferred
    // passes do before they draw).
    void NotifyStereoDeviceViewport() const;
    // Set by the stereo render for its duration.
    bool IsInsideRenderStereo() const { return m_InsideRenderStereo; }
    void SetInsideRenderStereo(bool inside) { m_InsideRenderStereo = inside; }
    void SetCurrentTargetTexture(Object* texture) { m_CurrentTargetTexture = texture != nullptr ? texture->GetInstanceID() : 0; }

    // ---- Culling (one pass into caller-owned results)
    // Runs "OnPreCull" (when asked), fills the culling parameters and runs the culling jobs;
    // the results are marked culled at the end. A camera culled from its own callbacks logs
    // an error and culls nothing.
    void Cull(const CullingOptions& options, CullResults& results, bool sendPreCull);
    // Shadows and the caller's flags (plus occlusion when the camera asks for it).
    void CullWithDefaultOptions(CullResults& results, uint32_t extraFlags);
    // Culls even when disabled (flags 0x5), with the replacement shader and tag when given.
    void CustomCull(CullResults& results, Shader* replacementShader, int32_t replacementTag);
    // "OnPreCull" and the managed event; false when the camera may not be culled.
    bool OnPreCullEvents(uint32_t optionFlags);
    bool IsCulling() const { return m_IsCulling; }

    // ---- Rendering
    // The path this frame renders with: the camera's (or the tier's) path, forward where the
    // device lacks the deferred path or the projection is orthographic or oblique.
    int32_t CalculateRenderingPath() const;
    // Velocity from the last position and the time manager's inverse delta time.
    void UpdateVelocity();
    bool IsRenderingStandalone() const { return m_IsRenderingStandalone; }
    // Which depth textures (DepthTextureMode bits) the render makes for the results, and
    // whether soft particles read the depth texture.
    int32_t CalculateDepthTextureModes(const CullResults& results, bool* softParticles = nullptr) const;
    // Sets the soft-particle keyword and renders the depth textures the results ask for: the
    // depth texture with the objects' shadow-caster passes, the depth-normals texture with the
    // graphics settings' depth-normals shader ("RenderType" replacement). They are pooled
    // temporaries, visible to shaders as "_CameraDepthTexture" and "_CameraDepthNormalsTexture"
    // until CleanupAfterRenderLoop returns them.
    void RenderDepthTextures(CullResults& results, ShaderPassContext& context, uint32_t renderFlags);
    // Its two passes over the data's visible nodes, each bracketed by its camera events; false
    // when a command buffer at those events destroyed the camera.
    bool RenderDepthTexture(CullResults& results, RenderNodeQueueData& data, ShaderPassContext& context, uint32_t renderFlags);
    bool RenderDepthNormalsTexture(RenderNodeQueueData& data, ShaderPassContext& context, uint32_t renderFlags);
    // A stack's first camera that does not clear its colour starts from what the stack's final
    // target already holds: that region is copied into the camera's intermediate target.
    void CopyTargetIntoIntermediate(ShaderPassContext& context);
    RenderTexture* GetDepthTexture() const;
    RenderTexture* GetDepthNormalsTexture() const;
    void ReleaseDepthTextures();
    // Renders the culled camera: its script events, the device set-up and the perform-render
    // function with the culled path; nothing when the results are not culled or the camera
    // cannot render. postRender (may be null) runs once after the lens flares.
    void Render(CullResults& results, ShaderPassContext& context, uint32_t renderFlags,
                CameraPerformRenderFunction* perform, const CameraPostRender* postRender);
    void RenderWithDefaultFunction(CullResults& results, ShaderPassContext& context, uint32_t renderFlags,
                                   const CameraPostRender* postRender);
    // The single-camera road while a scriptable render pipeline is active: the camera goes to
    // the managed pipeline in place of culling and the render loop; the GUI layer and the
    // AfterCameraRender command buffers follow.
    void RenderWithScriptablePipeline(ShaderPassContext& context, uint32_t renderFlags, const CameraPostRender* postRender);
    // One render outside the per-frame loop: culls (even when disabled) and renders, saving
    // and restoring the device and camera state unless render flag 0x10 is given.
    void StandaloneRender(uint32_t renderFlags, Shader* replacementShader, int32_t replacementTag,
                          CameraPerformRenderFunction* perform);
    void StandaloneRenderWithDefaultFunction(uint32_t renderFlags, Shader* replacementShader, int32_t replacementTag);
    // Culls and renders each eye the target eye selects through the stereo device, with the
    // eye's view and projection; the camera's matrices, aspect and viewport are put back
    // afterwards. Nothing without a stereo device or an eye function.
    void RenderStereo(uint32_t renderFlags, uint32_t cullFlags, CameraEyeRenderFunction* function);
    // After "OnPostRender": the lens flares of an enabled flare layer, the post-render function
    // and the behaviours' "OnRenderObject".
    void RenderLensFlares(const CameraPostRender* postRender, uint32_t renderFlags);
    // The flares of the camera's enabled flare layer, seen with the given view; nothing
    // without one.
    void RenderFlareLayer(const Matrix4x4f& view);

    // ---- Render loop bookkeeping
    // After each render loop: the shadow map cache is cleared unless the camera renders in
    // stereo.
    void CleanupAfterRenderLoop();
    ShadowMapCache& GetShadowMapCache() const { return *m_ShadowMapCache; }
    // The command buffers attached to the camera's 25 events.
    RenderEventCommandBuffers& GetCommandBuffers() const { return *m_CommandBuffers; }
    // What command buffers resolve a built-in target type to: 2 the current target, 3 and 4
    // the depth and depth-normals textures; otherwise, with a current stack state, 1 the
    // active render texture and any other type the state's built-in temporary; else null.
    RenderTexture* GetBuiltinRenderTexture(int32_t type) const;

    // ---- Image filters (behaviours with "OnRenderImage" on the camera's game object)
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    ImageFilters& GetImageFilters() const;
    // Runs the opaque filters in place on the stack's source; returns the stack's intermediate
    // target.
    RenderTexture* RenderImageFiltersBeforeTransparent(ImageFilters& filters);
    // Runs the final filters from the stack's source to its destination; returns the texture
    // the camera now targets.
    RenderTexture* RenderImageFiltersAfterTransparent(ImageFilters& filters);
    typedef void (*RenderEventCallback)(Camera& camera, void* userData);
    void AddRenderEventCallback(RenderEventCallback callback, void* userData, int32_t event);
    void RemoveRenderEventCallback(RenderEventCallback callback, void* userData, int32_t event);
    // Calls, in array order, every entry registered for the event.
    void InvokeRenderEventCallbacks(int32_t event);

private:
    struct RenderEventEntry
    {
        RenderEventCallback callback;
        void* userData;
        int32_t event;
    };
    static int EyeIndex(int32_t eye) { return eye == kCameraEyeRight ? 1 : 0; }
    // The start both renders share: refused while rendering; a frame begun when needed, the
    // camera marked as rendering and beforeCameraRender raised. False when the render must
    // not go on (the camera may be gone).
    bool BeginRender();
    // The end both renders share: the current target back to the target texture, rendering
    // over, the GUI layer (when asked and the camera may render) and the AfterCameraRender
    // command buffers. False when the camera is gone.
    bool FinishRender(ShaderPassContext& context, uint32_t renderFlags, bool guiLayer);
    void ResetSettings();
    void MarkProjectionDirty()
    {
        m_ProjectionDirty = true;
        m_NonObliqueProjectionDirty = true;
    }
    // The settings' projection (orthographic or perspective) with the given planes.
    Matrix4x4f ComputeProjection(float nearPlane, float farPlane, float fov, float aspect) const;
    RectInt GetScreenViewportRectIntRounded() const;
    // Whether the surface is one of the target buffers.
    bool IsTargetBuffer(const RenderSurfaceBase* surface) const;
    void RefreshCurrentTargetTexture();
    void ReRegisterWithRenderManager();
    void PrepareCullingParameters(const CullingOptions& options, int32_t renderingPath, CullResults& results);
    void CullScene(const CameraRenderingParams& params, CullResults& results);
    void CullLODGroups(CullResults& results);
    void FinishCulling(const CameraRenderingParams& params, CullResults& results);
    friend class CameraRenderer;

    // Cached matrices.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonObliqueProjectionMatrix;
    mutable Matrix4x4f m_CullingMatrix;
    // Refreshed from the stereo device when asked for (see GetStereoViewMatrix).
    mutable Matrix4x4f m_StereoViewMatrices[2];
    mutable Matrix4x4f m_StereoProjectionMatrices[2];
    Matrix4x4f m_StereoViewProjectionMatrices[2];

    // Settings.
    // The stereo device may overwrite it while it is read (see GetFov).
    mutable float m_FieldOfView;
    mutable float m_PreviousFieldOfView = 0.0f;
    ObjectReferenceField<RenderTexture> m_TargetTexture;
    RenderSurfaceBase* m_TargetColorBuffers[kMaxTargetBuffers] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    Object* m_TargetBufferTextures[kMaxTargetBuffers] = {};
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    int32_t m_ReplacementShader = 0;
    core::string m_ReplacementTag;
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    CameraLayerMask m_CullingMask;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    float m_Depth;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize;
    float m_NearClip;
    float m_FarClip;
    int32_t m_RenderingPath;
    float m_LayerCullDistances[kLayerCount] = {};
    float m_Aspect;
    int32_t m_TransparencySortMode;
    Vector3f m_TransparencySortAxis;
    int32_t m_DepthTextureMode = 0;
    mutable bool m_ProjectionDirty = true;
    mutable bool m_NonObliqueProjectionDirty = true;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitNonObliqueProjection = true;
    int32_t m_StereoViewMode = 0;
    bool m_ImplicitStereoProjection = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic;
    bool m_OcclusionCulling = true;
    // Handle of the culling scene, 0 for none.
    int32_t m_CullingScene = 0;
    bool m_LayerCullSpherical = false;
    bool m_HDR;
    bool m_TargetIsHDR = false;
    bool m_AllowMSAA;
    bool m_AllowDynamicResolution = false;
    bool m_ForceIntoRT;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    int32_t m_CameraType = kCameraTypeGame;

    // Run-time state.
    bool m_IsRendering = false;
    bool m_IsRenderingStandalone = false;
    bool m_IsCulling = false;
    bool m_ClearStencilAfterLightingPass = false;
    bool m_StereoIntoTexture = false;
    bool m_ExplicitTargetDepth = false;
    bool m_InsideRenderStereo = false;
    bool m_UseSavedNonJitteredProjection = false;
    bool m_UseJitteredProjectionForTransparent = true;
    bool m_SavedStereoNonJitteredProjectionValid[2] = {false, false};
    uint8_t m_ProbeCaptureFlag = 0;
    ShadowMapCache* m_ShadowMapCache = nullptr;
    RenderEventCommandBuffers* m_CommandBuffers = nullptr;
    CameraImageFilterHolder* m_ImageFilters = nullptr;
    // The depth textures of the current render, by instance ID (0 for none).
    int32_t m_DepthTexture = 0;
    int32_t m_DepthNormalsTexture = 0;
    // Held by instance ID: the texture may be released while the camera refers to it.
    int32_t m_CurrentTargetTexture = 0;
    dynamic_array<RenderEventEntry> m_RenderEventCallbacks;
    Matrix4x4f m_CurrentNonJitteredViewProjection;
    Matrix4x4f m_PreviousViewProjection;
    Matrix4x4f m_CurrentStereoViewProjection[2];
    Matrix4x4f m_PreviousStereoViewProjection[2];
    Matrix4x4f m_SavedNonJitteredProjection;
    Matrix4x4f m_SavedStereoNonJitteredProjection[2];
};

// A copy of the list of every constructed camera, in no particular order (a destroyed
// camera's place is taken by the last one). Cameras made on a loading thread join it there.
std::vector<Camera*> GetAllCamerasList();

// The camera's scaled pixel viewport, or the whole screen without a camera.
Rectf GetScreenRectOrCamera(const Camera* camera);

// The first game object tagged "MainCamera" whose Camera is enabled, in the tagged list's
// order; null when none.
Camera* FindMainCamera();
