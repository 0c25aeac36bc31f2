#pragma once
// Legacy deferred lighting (rendering path 2, the light pre-pass). Three passes over the
// camera's opaque objects: the normals-specular pass draws each object's "PREPASSBASE" pass
// into "Deferred NormalsSpec" and marks the stencil with the object's lighting bits; every
// light is accumulated into the "Light Buffer" from normals, depth and stencil; the final pass
// draws the objects again with their "PREPASSFINAL" pass, which reads the light buffer as
// "_LightBuffer". Objects without a pre-pass sub-shader come back in the left-over list, which
// the render loop core draws forward.
#include <cstdint>

#include "camera/renderloops/RenderLoopContext.h"
#include "core/containers/dynamic_array.h"
#include "core/math/MinMaxAABB.h"

class Material;
class RenderTexture;
struct CullResults;
struct DeferredRenderLoop;
struct RenderNode;

inline constexpr int32_t kRenderingPathLegacyDeferred = 2;
// The shader render path whose sub-shader holds the "PREPASSBASE" and "PREPASSFINAL" passes.
inline constexpr int32_t kShaderPathPrePass = 3;
// The built-in light material's passes: 0 for LDR cameras, 1 for HDR cameras.
inline constexpr int32_t kPrePassLightMaterialPasses = 2;
inline constexpr char kPrePassNormalsTextureName[] = "Deferred NormalsSpec";
inline constexpr char kPrePassLightBufferName[] = "Light Buffer";
inline constexpr char kPrePassFakeLightBufferName[] = "Fake Light Buffer";
inline constexpr int32_t kPrePassFakeLightBufferSize = 16;

// The order of the opaque list: sorting key, queue, statically batched objects first (by
// batch), then the coarse depth (when distanceFirst), lightmaps, batch key, nearer first.
struct RenderObjectPrePassLess
{
    bool distanceFirst = false;
    const RenderNode* nodes = nullptr;
    bool operator()(const RenderObjectData& a, const RenderObjectData& b) const;
};

// The sub-shader an object draws its pre-pass passes with: its own, else its shader's
// pre-pass one; -1 when there is none (the object is left over).
int32_t GetPrePassSubShader(const RenderObjectData& object);

// The normals-specular pass over the loop's objects in their sorted order, each writing the
// G-buffer's stencil reference (bit 7, bit 6 when not lightmapped with a probe mode below 2,
// its layer's light layer bit). Objects without a pre-pass sub-shader go to the left-over
// list; the shadow receivers within the distance grow the receiver bounds, and the flag says
// whether a left-over object was one.
RenderTexture* RenderPrePassNormalsSpec(DeferredRenderLoop& loop, RenderTexture* cameraTarget, float shadowDistance,
                                        bool& outReceiverBoundsUsed);
// The final pass into the camera target; without a light buffer the black (HDR) or white
// texture stands in.
void RenderPrePassFinal(DeferredRenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr);

// The light pre-pass's material (the built-in setting "m_LegacyDeferred", at least 2 passes);
// null without one.
Material* GetPrePassLightMaterial();

// The whole path for one camera. The three outs are cleared first.
void DoPrePassRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque,
                         dynamic_array<RenderObjectData>& leftovers, CullResults& results, RenderTexture*& outDepth,
                         RenderTexture*& outDepthNormals, bool& outDepthMade);
