#pragma once
// A light's settings and the values derived from them, shared by reference count between the
// light and the frame's consumers (culled light lists, jobs). Jobs read a record while the main
// thread may change the light: a light that changes a shared record copies it first
// (Unshare), so readers keep the values they started with. The last Release frees it.
#include <atomic>
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "core/memory/MemLabel.h"
#include "gfx/device/GfxDeviceTypes.h"

class ShaderTextureSource;
class TolvaInputLightFalloffTable;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

enum LightShadowType : int32_t
{
    kLightShadowsNone = 0,
    kLightShadowsHard = 1,
    kLightShadowsSoft = 2,
};

// What the light baking left for the light: the probe-occlusion light index, the shadow-mask
// channel, the bake type and the mixed lighting mode, valid only with the flag.
struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmapBakeType = 4;
    int32_t mixedLightingMode = 0;
    bool isBakedValid = false;
};

// A texture as the shading code samples it: device ID, size, dimension, texel size, the
// sampled size and the decode vector of its usage (and, in linear space, its colour space).
struct LightTextureParameters
{
    TextureID textureID;
    int32_t width = 0;
    int32_t height = 0;
    int32_t dimension = 0;
    float texelWidth = 0.0f;
    float texelHeight = 0.0f;
    float sampledWidth = 0.0f;
    float sampledHeight = 0.0f;
    Vector4f decode;
};
static_assert(sizeof(LightTextureParameters) == 48, "texture parameters are 48 bytes");

// Fills the parameters from the texture; all zero for none.
void GetTextureParameters(const ShaderTextureSource* texture, LightTextureParameters& out);

// The light's shading record.
struct LightGpuData
{
    Vector4f position;
    Vector4f direction;
    ColorRGBAf color;
    float range = 0.0f;
    float attenuation = 0.0f;
    float spot = 0.0f;
    int32_t type = 0;
};

class RenderEventCommandBuffers;

struct SharedLightData
{
    static SharedLightData* Create(MemLabelId label);
    // A new record with this one's values and a count of one; the caller releases this one.
    SharedLightData* Clone() const;
    void AddRef() const { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the record.
    void Release() const;
    int32_t GetRefCount() const { return refCount.load(std::memory_order_acquire); }

    // Local-to-world from the position and rotation (no scale) and its inverse.
    void UpdateMatrices(const Vector3f& position, const Quaternionf& rotation);
    // Final colour, spot terms, the shading record and the area range; returns the area range.
    float PrecalcDerived();

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const { return localToWorld.GetAxisZ(); }
    // Spot and point lights use their range, area lights their area range.
    float GetEffectiveRange() const { return type == kLightArea ? areaRange : range; }
    // intensity × (0.3 r + 0.59 g + 0.11 b) of the colour as set.
    float GetLuminance() const { return intensity * (0.3f * color.r + 0.59f * color.g + 0.11f * color.b); }

    MemLabelId memLabel = kMemDefault;
    mutable std::atomic<int32_t> refCount{1};
    // The owning light component, the context of messages (0: none).
    int32_t ownerInstanceID = 0;
    ColorRGBAf color{1, 1, 1, 1};
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t type = kLightPoint;
    float intensity = 1.0f;
    // The share of the light the global illumination bounces.
    float bounceIntensity = 1.0f;
    float range = 10.0f;
    Vector2f areaSize{1, 1};
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    float spotCotangent = 1.0f;
    float spotBoundsFactor = 1.0f;
    int32_t renderMode = kLightRenderAuto;
    LightBakingOutput bakingOutput;
    bool useColorTemperature = false;
    float colorTemperature = 6570.0f;
    bool hasCookie = false;
    const ShaderTextureSource* cookie = nullptr;
    LightTextureParameters cookieParameters;
    int32_t shadowType = kLightShadowsNone;
    float shadowStrength = 1.0f;
    // -1: the quality level's shadow resolution.
    int32_t shadowResolution = -1;
    // 0 or less: none; else the shadow map's edge (rounded up to a power of two).
    int32_t shadowCustomResolution = -1;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    float shadowNearPlane = 0.2f;
    // The light's halo and lens flare: whether it draws a halo, the flare asset's instance ID
    // (0: none) and its entries in the halo list (0: none) and the flare list (-1: none).
    bool drawHalo = false;
    int32_t flare = 0;
    int32_t haloHandle = 0;
    int32_t flareHandle = -1;
    // The generations of the halo and the flare slot when their handles were taken (see
    // HaloManager::FindHalo, FlareManager::FindFlare).
    uint32_t haloGeneration = 0;
    uint32_t flareGeneration = 0;
    LightGpuData gpuData;
    ColorRGBAf finalColor;
    float areaRange = 0.0f;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    // A counted reference to the falloff table of the global illumination (null: none).
    TolvaInputLightFalloffTable* falloff = nullptr;
    // The command buffers of the light's 6 events. Copying the record hands these very buffers
    // to the copy and leaves deep copies here, so the set changes on a const record.
    mutable RenderEventCommandBuffers* commandBuffers = nullptr;

    // Made through Create and freed by the last Release.
    SharedLightData() = default;
    ~SharedLightData();
    SharedLightData(const SharedLightData&) = delete;
    SharedLightData& operator=(const SharedLightData&) = delete;
};

// Copy-on-write: makes the record the caller may change. A record shared with others is
// replaced by a copy (the caller's reference moves to it).
SharedLightData& UnshareLightData(SharedLightData*& data);

// A light's falloff table of the global illumination: counted (starting at 0), owning one
// block of values; the last release frees the block.
class TolvaInputLightFalloffTable
{
public:
    TolvaInputLightFalloffTable(const float* values, int32_t count);
    ~TolvaInputLightFalloffTable();
    TolvaInputLightFalloffTable(const TolvaInputLightFalloffTable&) = delete;
    TolvaInputLightFalloffTable& operator=(const TolvaInputLightFalloffTable&) = delete;
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the value block when the count drops to 0 or below.
    void Release();
    const float* GetValues() const { return m_Values; }
    int32_t GetCount() const { return m_Count; }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_RefCount{0};
    float* m_Values = nullptr;
    int32_t m_Count = 0;
};

// The value block of the table the light holds (null without one).
const float* GetFalloffValues(const SharedLightData& light);

// Light rules shared by culling, the per-object lists and the forward lights.
// 2 area light; else by the valid bake type (4 when not valid): 2 baked, 1 mixed with mode 1,
// otherwise 0.
int32_t GetLightBakeMode(const SharedLightData& light);
// (bake type, mixed mode): bake type 2 for an area light, else the valid bake type or 4.
void GetLightBakingOutput(const SharedLightData& light, int32_t& bakeType, int32_t& mixedMode);
bool IsLightShapeValid(const SharedLightData& light);
bool IsLightVisible(const SharedLightData& light, uint32_t mask);
// The light's own shadow resolution unless -1, else the quality level's.
int32_t GetLightShadowResolution(const SharedLightData& light);
// The same rule with the level's resolution given (shadow set-up reads its settings once).
int32_t GetLightShadowResolution(const SharedLightData& light, int32_t levelResolution);
// Index of the greatest weight (luminance, ×16 when shadowed); render mode 2 skipped; the
// first of equal weights wins; -1 for none.
int32_t FindBrightestLight(const SharedLightData* const* lights, int32_t count);
// Fills the light's shading record; an unknown type logs "Unsupported light type" and still
// writes colour, range and type.
void ComputeLightGpuData(const SharedLightData& light, LightGpuData& out);

// The light's final linear colour. With linear intensity: the colour in linear space times the
// intensity, tinted by the colour temperature when the light uses one (alpha times intensity,
// tinted too). Without: the colour times the intensity taken to linear space (alpha times
// intensity); the temperature is not used.
ColorRGBAf ComputeLightFinalColor(const ColorRGBAf& color, float intensity, bool useColorTemperature, float colorTemperature,
                                  bool linearIntensity);

// x = squared distance / squared range: 1 / (1 + 25x), fading linearly to 0 from x = 0.64 to 1.
float LightFalloff(float x);
// Four lights at once, without the fade.
void LightFalloff4(const float distancesSquared[4], const float rangesSquared[4], float out[4]);
// 0 for automatic, +1000 important, -1000 not important.
float LightRenderModeBias(int32_t renderMode);
