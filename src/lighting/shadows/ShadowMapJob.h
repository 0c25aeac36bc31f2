#pragma once
// Shadow map set-up: for one shadowed light a camera sees, the map's size and format, the
// split of the camera's shadow range into cascades (directional lights), the light-space view
// and projection of every cascade, cube face or spot cone, and the cascades each caster is
// drawn into. PrepareShadowMapJob makes the job record on the main thread; the matrices job
// fills it on a job worker; the shadow map renderer waits on its fence and draws.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Plane.h"
#include "core/math/Vector4f.h"
#include "core/memory/MemLabel.h"

#include "camera/culling/CullResults.h"
#include "camera/lighting/ShadowKeywords.h"

struct CameraRenderingParams;
struct GraphicsCaps;
struct CulledLight;
struct RenderNode;
struct SceneCullingParameters;
struct ShadowCasterCullingLight;
struct ShadowedLight;
struct SharedLightData;
class ShaderObject;
class SharedMaterialData;
struct ShaderPassContext;
struct ShaderKeywordSet;

inline constexpr int32_t kMaxShadowCascades = 4;
inline constexpr int32_t kShadowProjectionCloseFit = 0;
inline constexpr int32_t kShadowProjectionStableFit = 1;
inline constexpr int32_t kShadowDepthFormat16 = 1;
inline constexpr int32_t kShadowDepthFormat24 = 2;
inline constexpr float kInvalidSplitRelativeRange = 1e-5f;

// What the set-up reads of the quality level, the current graphics tier, the build and the
// device. GetCurrentShadowSetupState reads the real settings; tests fill one directly.
struct ShadowSetupState
{
    // The quality level.
    int32_t shadows = 2;
    int32_t shadowResolution = 1;
    int32_t shadowProjection = kShadowProjectionStableFit;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
    // The current graphics tier.
    bool useCascadedShadowMaps = true;
    bool prefer32BitShadowMaps = false;
    // The build.
    bool buildHasShadows = true;
    bool buildHasSoftShadows = true;
    // The device.
    int32_t maxTextureSize = 8192;
    int32_t maxCubeMapSize = 8192;
    float videoMemoryMB = 512.0f;
    bool renderToCubemap = true;
    bool nativeShadowMaps = true;
    bool nativeCubeShadowMaps = false;
    // Point-light depth is encoded into a colour target rather than a float one.
    bool encodePointDepthInColor = false;
    bool supportsARGB32 = true;
    bool supportsRFloat = true;
    bool supportsRGFloat = true;
    bool supportsRHalf = true;
    bool reversedDepth = false;
    bool noSoftShadows = false;
    bool screenSpaceSoftShadows = true;
    bool shadowCompareAlways = false;
    bool doublesShadowBias = false;
};

ShadowSetupState GetCurrentShadowSetupState();
// Whether the device filters soft shadows in the screen-space resolve: it needs depth-compare
// sampling of the map.
bool HasScreenSpaceSoftShadows(const GraphicsCaps& caps);

// A caster of the map: its bounds, its node, the cascades it is drawn into (bit per cascade)
// and its parts [firstPart, endPart).
struct ShadowCasterRecord
{
    const struct AABB* bounds = nullptr;
    int32_t nodeIndex = 0;
    uint32_t cascadeMask = 1;
    int32_t firstPart = 0;
    int32_t endPart = 0;
};

// One drawable part of a caster: the sub-mesh and the sub-shader whose shadow-caster pass
// draws it.
struct ShadowCasterPart
{
    int32_t subMeshIndex = 0;
    int32_t subShaderIndex = 0;
    const ShaderObject* shader = nullptr;
    const SharedMaterialData* material = nullptr;
};

// One cascade, cube map or spot map.
struct ShadowSplitData
{
    bool valid = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f worldToView;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f worldToShadow;
    Vector3f sphereCenter;
    float sphereRadius = 0.0f;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float lightNear = 0.0f;
    float lightFar = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    Plane cullingPlanes[6];
};

// The per-light, per-frame job record. Counted: the creator holds one reference; the last
// Release destroys it and drops its reference on the light record.
struct ShadowMapJobHeader
{
    static ShadowMapJobHeader* Create(SharedLightData& light, const ShadowCullData& cullData);
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return refCount.load(std::memory_order_acquire); }

    MemLabelId memLabel = kMemTempJobAlloc;
    std::atomic<int32_t> refCount{1};
    SharedLightData* light = nullptr;
    MinMaxAABB casterBounds;
    int32_t shadowProjection = kShadowProjectionStableFit;
    int32_t width = 0;
    int32_t height = 0;
    bool cube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = 0;
    float shadowNearPlaneOffset = 0.0f;
    int32_t renderTextureFormat = 3;
    int32_t depthFormat = kShadowDepthFormat16;
    Matrix4x4f stableWorldToCamera;
    Matrix4x4f stableProjection;
    MinMaxAABB receiverBounds;
    ShadowCullData cullData;
    dynamic_array<ShadowCasterRecord> casters{kMemTempJobAlloc};
    dynamic_array<ShadowCasterPart> casterParts{kMemTempJobAlloc};
    // Light parameters copied when the job starts.
    int32_t lightType = 1;
    float range = 0.0f;
    int32_t shadowType = 0;
    float shadowBias = 0.05f;
    float shadowNormalBias = 0.4f;
    float shadowNearPlane = 0.2f;
    Vector3f lightPosition;
    Vector3f lightDirection;
    // The render nodes of the light's visible casters; owned by the caller for the frame.
    const RenderNode* casterNodes = nullptr;
    int32_t casterNodeCount = 0;
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    JobWaitHandle fence;
    ShadowSplitData splits[kMaxShadowCascades];
    // (centre, radius squared) per cascade.
    Vector4f splitSpheres[kMaxShadowCascades];
    float splitDistances[kMaxShadowCascades + 1] = {};
    float splitFractions[kMaxShadowCascades + 1] = {};
    int32_t atlasColumns = 1;
    int32_t atlasRows = 1;
    int32_t splitWidth = 0;
    int32_t splitHeight = 0;
    int32_t splitCount = 0;
    int32_t cascadeCount = 1;
    Matrix4x4f cubeViews[6];
    Matrix4x4f cubeProjections[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    bool tierCascades = false;
    bool buildHasShadows = false;
    bool buildHasSoftShadows = false;
    bool reversedDepth = false;
    bool noSoftShadows = false;
    bool screenSpaceSoftShadows = false;
    bool shadowCompareAlways = false;
    bool doublesShadowBias = false;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;

    ShadowMapJobHeader() = default;
    ~ShadowMapJobHeader();
    ShadowMapJobHeader(const ShadowMapJobHeader&) = delete;
    ShadowMapJobHeader& operator=(const ShadowMapJobHeader&) = delete;
};

// What PrepareShadowMapJob takes for one light: the culled light, its caster bounds and the
// render nodes of its visible casters (kept alive by the caller for the frame).
struct ShadowLightInput
{
    const CulledLight* light = nullptr;
    MinMaxAABB casterBounds;
    const RenderNode* casterNodes = nullptr;
    int32_t casterNodeCount = 0;
    // The light's caster culling and the camera's culling parameters it ran over: when both are
    // given, the job waits for the culling and tells the caster listeners, the culling-finished
    // ones first, then (after renderers moved since the last renderer update pass are brought up
    // to date) the per-type ones (camera: the current camera's rendering parameters for the
    // per-type listeners; none skips them).
    ShadowCasterCullingLight* casterCulling = nullptr;
    const SceneCullingParameters* cullingParameters = nullptr;
    const CameraRenderingParams* camera = nullptr;
    // The pass's record of the light: when given (with the culling parameters), the casters'
    // render nodes are made from it once the listeners were told, so that renderers they moved
    // are drawn where they are now; casterNodes and casterNodeCount are then not read.
    ShadowedLight* shadowedLight = nullptr;
};

// Caster bounds that hold nothing (minimum all +infinity or maximum all -infinity).
bool IsEmptyShadowBounds(const MinMaxAABB& box);

// The job record of the light, with its matrices job scheduled; null when the light draws
// unshadowed (empty caster bounds, no casters, no usable point-light target).
ShadowMapJobHeader* PrepareShadowMapJob(const ShadowCullData& cullData, const ShadowLightInput& input,
                                        const ShadowSetupState& state);

int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, const ShadowSetupState& state);
// lightScreenSize: the light's screen rectangle size in viewport units (0..1 per axis).
int32_t CalculateShadowMapSize(const ShadowCullData& cullData, int32_t lightType, const Vector2f& lightScreenSize,
                               int32_t resolutionShift, int32_t customResolution, const ShadowSetupState& state);
// The job body: the light's values, the caster lists, then the matrices of every split. Runs
// on a job worker.
void ShadowMapMatricesJob(ShadowMapJobHeader& header);
// Its two halves. The caster lists: a part per material slot whose sub-shader has a
// shadow-caster pass, a record per node with parts, and the receiver bounds.
void BuildShadowCasterLists(ShadowMapJobHeader& header);
// The world-to-shadow matrices, splits, cube faces or spot matrices (nothing without parts).
void ComputeShadowMatrices(ShadowMapJobHeader& header);

// The cascade values of the device's built-in shader state (cascade 0's matrix is the
// caller's) and the single-cascade keyword of the pass context.
void SetupShadowCascadeParams(const ShadowMapJobHeader& header, ShaderPassContext& context);
// The same from the values themselves (a cached map's).
void SetupShadowCascadeValues(const Matrix4x4f worldToShadow[4], const float splitDistances[5], const Vector4f splitSpheres[4],
                              int32_t cascadeCount, ShaderPassContext& context);
// "_LightShadowData" of a light of this strength.
Vector4f CalculateLightShadowData(float cameraFar, float strength, float shadowDistance, float fadeDistance);
// "tolva_ShadowFadeCenterAndType"; also the shadow distance and the fade distance.
Vector4f GetShadowFadeCenterAndType(const ShadowCullData& cullData, float& shadowDistance, float& fadeDistance);
