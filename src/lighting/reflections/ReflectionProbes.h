#pragma once
// Reflection probes: the one global manager keeps the enabled probes, turns them once a frame
// into the data the render loops copy (one box and one record per cube probe, plus the
// default reflection), carries out render requests over one or more frames (time slicing),
// pools the capture render targets and picks for every render node the two probes it blends.
// No reflection probe component is registered: the manager runs over the probes added to it.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "core/containers/dynamic_array.h"
#include "core/hash/Hash128.h"
#include "core/math/AABB.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Vector4f.h"

class Camera;
class RenderTexture;
class Texture;
struct ReflectionProbe;
struct RenderNode;

enum ReflectionProbeType : int32_t
{
    kReflectionProbeTypeCube = 0,
    kReflectionProbeTypeOneSided = 1,
};
enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};
enum ReflectionProbeTimeSlicing : int32_t
{
    kReflectionProbeAllFacesAtOnce = 0,
    kReflectionProbeIndividualFaces = 1,
    kReflectionProbeNoTimeSlicing = 2,
};

inline constexpr int32_t kMinReflectionProbeResolution = 16;
inline constexpr int32_t kMaxReflectionProbeResolution = 2048;

struct ProbeCapture
{
    Hash128 key;
    bool free = true;
    RenderTexture* capture = nullptr;
    RenderTexture* output = nullptr;
    bool ownsTextures = false;

    // Renders the probe into the capture texture: no probe (the sky) or a cube probe as a
    // cubemap, a one-sided probe orthographically; other types render nothing.
    void Render(ReflectionProbe* probe, int32_t faceMask, uint8_t captureFlag);
    // Copies the capture into the output and blurs the mips; nothing for a capture of one mip.
    void FilterMips(int32_t faceMask, int32_t firstMip, int32_t lastMip, int32_t flags);
};

// A probe as the manager and the capture read and write it.
struct ReflectionProbe
{
    std::string name;
    int32_t instanceID = 0;
    // The game object the probe sits on (0: none); a renderer anchored to it uses this probe.
    int32_t gameObjectInstanceID = 0;
    int32_t type = kReflectionProbeTypeCube;
    int32_t mode = kReflectionProbeRealtime;
    // 1 every frame; 0 waits for the real-time GI outputs; other values on request only.
    int32_t refreshMode = 2;
    int32_t timeSlicingMode = kReflectionProbeNoTimeSlicing;
    int32_t resolution = 128;
    int16_t importance = 1;
    float intensity = 1.0f;
    float blendDistance = 1.0f;
    Vector3f boxSize{10, 10, 10};
    Vector3f boxOffset{0, 0, 0};
    bool hdr = true;
    bool boxProjection = false;
    uint8_t captureFlag = 0;
    Texture* bakedTexture = nullptr;
    Texture* customBakedTexture = nullptr;
    RenderTexture* targetTexture = nullptr;
    RenderTexture* realtimeTexture = nullptr;
    bool realtimeTextureValid = false;
    bool renderPending = false;
    bool renderInProgress = false;
    int32_t lastRenderedFrame = -1;
    int32_t renderID = 0;
    int32_t dataIndex = -1;
    ProbeCapture* capture = nullptr;

    // The probe's transform and the camera settings of its captures.
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Vector3f lossyScale{1, 1, 1};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    uint32_t clearFlags = 1;
    ColorRGBAf backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    uint64_t sceneCullingMask = ~0ull;

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
};

struct ReflectionProbeData
{
    int32_t textureID = 0;
    Vector4f decodeValues{1, 1, 0, 0};
    Vector3f boxOffset{0, 0, 0};
    float blendDistance = 0.0f;
    Matrix4x4f worldMatrix = Matrix4x4f::identity;
    int32_t importance = 0;
    int32_t textureInstanceID = 0;
    bool boxProjection = false;
    int32_t probeInstanceID = 0;
    uint8_t valid = 1;
    uint64_t sceneCullingMask = ~0ull;
};

struct ProbeBlendSlot
{
    Vector3f center{0, 0, 0};
    Vector3f extents{0, 0, 0};
    int32_t textureID = 0;
    Vector4f decodeValues{1, 1, 0, 0};
    Vector3f position{0, 0, 0};
    float boxProjection = 0.0f;
};

struct ProbeBlendData
{
    ProbeBlendSlot slots[2];
    float weight = 0.0f;
    void Clear() { *this = ProbeBlendData(); }
};

enum ProbeUpdateKind : int32_t
{
    kProbeUpdateRenderFaces = 0,
    kProbeUpdateFilter = 1,
    kProbeUpdateFinish = 2,
    kProbeUpdateAllAtOnce = 3,
};

struct ProbeUpdate
{
    ReflectionProbe* probe = nullptr;
    int32_t faceMask = 63;
    int32_t kind = kProbeUpdateRenderFaces;
};

// What the render loops copy once a frame.
struct ReflectionProbesFrameData
{
    dynamic_array<AABB> boxes{kMemRenderer};
    dynamic_array<ReflectionProbeData> records{kMemRenderer};
    ProbeBlendData defaultBlend;
};

class ReflectionProbes
{
public:
    ~ReflectionProbes();

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsRegistered(const ReflectionProbe& probe) const;
    // The registered cube probe on the game object that has this frame's data; null for none.
    const ReflectionProbe* FindCubeProbeWithData(int32_t gameObjectInstanceID) const;

    void SetDefaultReflection(Texture* texture, float intensity);
    // Null without a default reflection.
    Texture* GetDefaultReflection() const { return m_DefaultTexture; }
    float GetDefaultReflectionIntensity() const { return m_DefaultIntensity; }
    int32_t RequestRender(ReflectionProbe& probe, int32_t timeSlicing, RenderTexture* target, bool force);
    // Once a frame, in this order.
    void RequestEveryFrameProbes();
    void RebuildFrameData();
    void ProcessUpdates();
    // Every registered probe re-rendered at once.
    void RefreshAllProbes();

    Texture* GetProbeTexture(const ReflectionProbe& probe) const;
    Vector4f GetProbeDecodeValues(const ReflectionProbe& probe) const;
    AABB GetProbeBox(const ReflectionProbe& probe) const;
    // Half of the box size, per axis, whatever the sign of the size.
    Vector3f GetProbeHalfSize(const ReflectionProbe& probe) const;
    // The texture, or the built-in black cubemap (flagged as the default) in its place.
    static std::pair<Texture*, bool> ResolveTextureOrDefault(Texture* texture);
    // A texture's decode values at the default reflection's intensity.
    Vector4f GetDefaultDecodeValues(const Texture* texture) const;
    void CopyFrameData(ReflectionProbesFrameData& out) const;
    const ReflectionProbesFrameData& GetFrameData() const { return m_Frame; }
    // Frees the pool's free records, destroying their textures when asked (and owned).
    void ReleaseFreeCaptures(bool destroyTextures);
    // The hidden shared capture camera, made on first use.
    Camera& GetCaptureCamera();

    size_t GetImmediateUpdateCount() const { return m_Immediate.size(); }
    size_t GetTimeSlicedUpdateCount() const { return m_TimeSliced.size(); }
    size_t GetCapturePoolSize() const { return m_Pool.size(); }

private:
    void ScheduleUpdate(int32_t kind, ReflectionProbe& probe, int32_t mask);
    void ExecuteUpdate(const ProbeUpdate& update);
    void RenderFaces(ReflectionProbe& probe, int32_t mask);
    void Finish(ReflectionProbe& probe);
    void UpdateProbeData(ReflectionProbe& probe, int32_t index);
    ProbeCapture& AcquireCapture(ReflectionProbe& probe);
    int32_t ReadRealtimeProbesSetting();

    Texture* m_DefaultTexture = nullptr;
    float m_DefaultIntensity = 1.0f;
    int32_t m_CaptureCamera = 0;
    dynamic_array<ReflectionProbe*> m_Probes{kMemDynamicArray};
    int32_t m_RealtimeProbesSetting = -1;
    dynamic_array<ProbeCapture*> m_Pool{kMemRenderer};
    dynamic_array<ProbeUpdate> m_Immediate{kMemDynamicArray};
    std::deque<ProbeUpdate> m_TimeSliced;
    bool m_SchedulingAllowed = true;
    ReflectionProbesFrameData m_Frame;
};

void InitializeReflectionProbes();
void CleanupReflectionProbes();
// Null before initialisation.
ReflectionProbes* GetReflectionProbes();

// The capture's texture for a probe: resolution clamped to [16, 2048] with a warning, cube
// for cube probes, HDR when the probe asks and the device has an HDR format.
RenderTexture* CreateProbeCaptureTexture(const ReflectionProbe& probe, bool mips);

// The two probes a node blends and the weight: usage 0..3 (0 no probes), the node's probe
// bounds, the anchor probe's data index and importance (-1 without an anchor probe).
ProbeBlendData SelectReflectionProbes(const ReflectionProbesFrameData& frame, int32_t usage, const AABB& bounds,
                                      int32_t anchorIndex, int32_t anchorImportance);
