#pragma once
// Shadow map rendering: a finished set-up job becomes a temporary render texture named
// "Shadowmap". The light's shader values and depth bias are set, the map is cleared, and the
// casters of every cascade, cube face or spot map are drawn by render jobs, each with its own
// scratch record: its share of the casters, sorted by state then depth, through the render
// loops' batch renderer.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "lighting/shadows/ShadowMapJob.h"

class GfxDevice;
class RenderTexture;

// Casters per render job at the least.
inline constexpr int32_t kShadowCastersPerJob = 128;

// Which maps a light's command buffers hear of: cube faces bits 0-5, cascades bits 6-9, the
// spot map bit 10.
inline constexpr uint32_t kShadowPassAllCubeFaces = 63u;
inline constexpr uint32_t kShadowPassAllCascades = 960u;
inline constexpr uint32_t kShadowPassSpot = 1024u;
inline uint32_t ShadowPassCascadeMask(int32_t cascade) { return 64u << cascade; }
inline uint32_t ShadowPassFaceMask(int32_t face) { return 1u << face; }

enum ShadowMapEvent : int32_t
{
    kShadowEventBeforeShadowMap = 0,
    kShadowEventBeforeShadowMapPass = 1,
    kShadowEventAfterShadowMapPass = 2,
    kShadowEventAfterShadowMap = 3,
};

// The light's command buffers at the shadow map events (no light has any without a light
// component; null runs nothing).
class ShadowMapCommandBuffers
{
public:
    virtual ~ShadowMapCommandBuffers() = default;
    virtual void Run(ShadowMapEvent event, uint32_t passMask) = 0;
};

// One render job's record. Counted: created with one reference, the last Release frees it.
struct ShadowMapJobHeaderScratch
{
    static ShadowMapJobHeaderScratch* Create(bool dynamicBatching, int32_t splitIndex);
    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    MemLabelId memLabel = kMemTempJobAlloc;
    std::atomic<int32_t> refCount{1};
    ShaderPassContext passContext;
    dynamic_array<ShadowCasterRecord> casters{kMemTempJobAlloc};
    bool dynamicBatching = false;
    // The cascade, cube face or 0 the job draws.
    int32_t splitIndex = 0;
};

// Cascades for directional lights, 6 faces for point lights, else 1.
int32_t GetShadowMapSplitCount(const ShadowMapJobHeader& header);
// Whether a directional map's normal bias grows by 3.65 for soft shadows: the light is soft and
// the device, tier, build and quality level all draw soft shadows screen-space.
bool UsesSoftShadowNormalBias(const ShadowMapJobHeader& header);
// The render jobs of the header: min(allowed jobs, ceil(casters / 128)) per split, each split's
// casters in consecutive chunks of casters / jobs, the last one taking the remainder.
void CreateShadowMapScratches(const ShadowMapJobHeader& header, int32_t allowedJobs, bool dynamicBatching,
                              dynamic_array<ShadowMapJobHeaderScratch*>& out);
// Each scratch gets a copy of the pass context without the stereo instancing and multiview
// keywords and with its apply flag cleared.
void CopyPassContextToShadowJobs(ShadowMapJobHeaderScratch* const* scratches, int32_t count, const ShaderPassContext& context);
// One render job: wireframe off, then its casters into its split (point lights: only those in
// the face's frustum).
void RenderShadowMapJob(ShadowMapJobHeaderScratch& scratch, const ShadowMapJobHeader& header, GfxDevice& device);
// Draws the casters whose mask (perCasterMasks when given, else their cascade mask) has the
// split's bit, sorted, with the light's depth bias.
void DrawShadowCasters(int32_t split, const ShadowMapJobHeader& header, ShaderPassContext& context, const ShadowCasterRecord* casters,
                       int32_t casterCount, bool dynamicBatching, const uint8_t* perCasterMasks, GfxDevice& device);
// The sort key of a caster part (see the .cpp for the layout).
uint64_t MakeShadowCasterSortKey(const RenderNode& node, const ShadowCasterPart& part, const Matrix4x4f& lightViewProjection);

// Draws the light's shadow map; null when no texture could be had. The caller binds it and
// gives it back to the temporary render textures (or the camera's cache does).
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t textureFlags,
                               ShadowMapCommandBuffers* commandBuffers = nullptr);
