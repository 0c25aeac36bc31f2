#pragma once
// Camera stacks: consecutive cameras that render into the same target with the same viewport.
// One CameraStackRenderingState serves all cameras of a stack: it decides whether they draw
// straight into their target or into one intermediate texture they share, and it caches the
// built-in temporaries the render loops ask for until the stack ends. Main thread only.
#include <cstdint>
#include <vector>

#include "core/math/Rectf.h"
#include "graphics/rendertextures/RenderTextureDesc.h"
#include "graphics/rendertextures/StereoRenderTexture.h"

class Camera;
class RenderTexture;
struct RenderSurfaceBase;

// What one camera renders into.
struct CameraTargetInfo
{
    static constexpr int kMaxColorBuffers = 8;

    Rectf viewport;
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* colorBuffers[kMaxColorBuffers] = {};
    RenderSurfaceBase* depthBuffer = nullptr;
    // Set colour buffers that are not the back buffer's colour surface.
    int32_t colorBufferCount = 0;
    bool stereo = false;
    int32_t singlePassStereoKind = 0;

    // Every field equal: floats exactly, pointers by identity.
    bool operator==(const CameraTargetInfo& other) const;
    bool operator!=(const CameraTargetInfo& other) const { return !(*this == other); }
};

void GetCameraTargetInfo(const Camera& camera, CameraTargetInfo& info);

struct CameraStack
{
    // Camera instance IDs in render order.
    std::vector<int32_t> cameras;
    CameraTargetInfo targetInfo;
    bool needsIntermediate = false;
    // ANDed with the active tier's "useHDR".
    bool hdr = false;
    bool deferred = false;
    // Off for deferred stacks and without multisampling.
    bool msaa = false;
    bool dynamicResolution = false;
    bool commandBuffers = false;
};

// Whether a camera renders on one of the two deferred paths: its own path, or the active
// tier's for path -1.
bool IsCameraDeferred(const Camera& camera);

enum CameraStackTargetType : int32_t
{
    kCameraStackTargetIntermediate = 0,
    kCameraStackTargetTexture = 1,
    kCameraStackTargetBackBuffer = 2,
    kCameraStackTargetStereoIntermediate = 3,
    kCameraStackTargetStereoEyeTextures = 4,
    kCameraStackTargetStereoResolved = 5,
};

// Built-in temporaries by slot (also the command buffers' built-in targets).
enum BuiltinRenderTextureType : int32_t
{
    kBuiltinRTNone = 0,
    kBuiltinRTCurrentActive = 1,
    kBuiltinRTCameraTarget = 2,
    kBuiltinRTDepth = 3,
    kBuiltinRTDepthNormals = 4,
    kBuiltinRTResolvedDepth = 5,
    kBuiltinRTBasePassDepth = 6,
    kBuiltinRTPrepassNormalsSpec = 7,
    kBuiltinRTPrepassLight = 8,
    kBuiltinRTPrepassLightSpec = 9,
    kBuiltinRTGBuffer0 = 10,
    kBuiltinRTGBuffer1 = 11,
    kBuiltinRTGBuffer2 = 12,
    kBuiltinRTGBuffer3 = 13,
    kBuiltinRTReflections = 14,
    kBuiltinRTMotionVectors = 15,
    kBuiltinRTGBuffer4 = 16,
    kBuiltinRTGBuffer5 = 17,
    kBuiltinRTGBuffer6 = 18,
    kBuiltinRTGBuffer7 = 19,
    kBuiltinRTTypeCount = 20,
};

class CameraStackRenderingState
{
public:
    CameraStackRenderingState() = default;
    ~CameraStackRenderingState() = default;
    CameraStackRenderingState(const CameraStackRenderingState&) = delete;
    CameraStackRenderingState& operator=(const CameraStackRenderingState&) = delete;

    void SetupFromStack(const CameraStack& stack, bool firstStack);
    // A camera rendered on its own: its flags, target and intermediate.
    void SetupForSingleCamera(Camera& camera);
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    Camera* GetFirstCamera() const { return m_FirstCamera; }
    Camera* GetLastCamera() const { return m_LastCamera; }
    bool IsLastCamera() const { return m_CurrentCamera == m_LastCamera; }

    int32_t CalculateTargetType() const;
    int32_t GetTargetType() const { return m_TargetType; }

    // ---- Stereo stacks (types 3 to 5; only while a stereo device is registered)
    // 3 (a two-eye intermediate), 4 (straight into the device's eye textures) or 5 (a
    // multisampled intermediate the device resolves).
    int32_t CalculateStereoTargetType() const;
    RenderTexture* GetStereoTargetTexture(bool source) const;
    RenderTextureDesc GetStereoIntermediateDesc() const;
    // The stack's last camera when it targets one eye only, and the stereo camera before it as
    // the other eye's camera.
    void FindEyeCameras(const CameraStack& stack);
    Camera* GetLeftEyeCamera() const { return m_LeftEyeCamera; }
    Camera* GetRightEyeCamera() const { return m_RightEyeCamera; }
    // After a stack's last camera: hands a stereo stack's intermediate to the device.
    void FinishStereoStack();
    // The texture the stack's cameras draw into; null for the back buffer.
    RenderTexture* GetOrCreateIntermediateTarget();
    void SetIntermediateTarget(RenderTexture* texture) { m_IntermediateTexture = texture; }
    // The intermediate texture when one was made (null otherwise); makes none.
    RenderTexture* GetIntermediateTargetIfMade() const { return m_IntermediateTexture; }
    RenderTextureDesc GetIntermediateDesc() const;
    bool UsesDynamicResolution() const;
    // Where the current camera's image filters read from (source) and write to.
    RenderTexture* GetTargetTexture(bool source) const;
    RenderTexture* GetSourceTexture() const { return GetTargetTexture(true); }
    RenderTexture* GetDestinationTexture() const { return GetTargetTexture(false); }
    RenderTexture* GetFinalTargetTexture() const;

    // The stack's temporary of the type, made on first request and kept (whatever the later
    // arguments) until ReleaseTemporaries; type 1 is the active render texture. Null with a
    // warning when none can be made; the next request tries again.
    RenderTexture* GetOrCreateBuiltinTexture(int32_t type, int32_t width, int32_t height, int32_t depthFormat,
                                             int32_t colorFormat, uint32_t createFlags, int32_t readWrite,
                                             int32_t samples, int32_t memoryless);
    RenderTexture* GetBuiltinTexture(int32_t type) const
    {
        return type >= 0 && type < kBuiltinRTTypeCount ? m_BuiltinTextures[type] : nullptr;
    }
    // Every temporary and the intermediate go back to the pool.
    void ReleaseTemporaries();

    const CameraTargetInfo& GetTargetInfo() const { return m_TargetInfo; }
    bool NeedsIntermediate() const { return m_NeedsIntermediate; }
    bool IsHDR() const { return m_HDR; }
    bool IsDeferred() const { return m_Deferred; }
    bool IsMSAA() const { return m_MSAA; }
    bool IsDynamicResolution() const { return m_DynamicResolution; }
    bool IsFirstStack() const { return m_FirstStack; }
    bool HasCommandBuffers() const { return m_CommandBuffers; }
    int32_t GetEye() const { return m_Eye; }
    void SetEye(int32_t eye) { m_Eye = eye; }

private:
    static RenderTexture* DeviceEyeTexture(int32_t eye);

    RenderTexture* m_BuiltinTextures[kBuiltinRTTypeCount] = {};
    StereoRenderTexture m_Intermediate;
    // Type 1's texture, kept when the render texture code points the state at one.
    RenderTexture* m_IntermediateTexture = nullptr;
    int32_t m_TargetType = kCameraStackTargetIntermediate;
    Camera* m_CurrentCamera = nullptr;
    Camera* m_FirstCamera = nullptr;
    Camera* m_LastCamera = nullptr;
    Camera* m_LeftEyeCamera = nullptr;
    Camera* m_RightEyeCamera = nullptr;
    CameraTargetInfo m_TargetInfo;
    int32_t m_Eye = 0;
    bool m_NeedsIntermediate = false;
    bool m_HDR = false;
    bool m_Deferred = false;
    bool m_MSAA = false;
    bool m_DynamicResolution = false;
    bool m_FirstStack = false;
    bool m_CommandBuffers = false;
};

// A camera rendered outside the per-frame stacks (a script's render call, a cubemap face):
// its own state for the time of the render, made current in the render manager and given
// back, with every temporary, when the scope ends.
class ScopedCameraStackRenderingState
{
public:
    explicit ScopedCameraStackRenderingState(Camera& camera);
    ~ScopedCameraStackRenderingState();
    ScopedCameraStackRenderingState(const ScopedCameraStackRenderingState&) = delete;
    ScopedCameraStackRenderingState& operator=(const ScopedCameraStackRenderingState&) = delete;
    CameraStackRenderingState& GetState() { return m_State; }

private:
    CameraStackRenderingState m_State;
    int32_t m_PreviousCamera = 0;
    CameraStackRenderingState* m_PreviousState = nullptr;
};
