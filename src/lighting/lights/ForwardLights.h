#pragma once
// Forward lighting of one object: one main directional light, some additional per-pixel
// lights, up to four per-vertex lights and the rest folded into the spherical harmonics with
// the ambient. BuildForwardLightsBlock makes the object's block from its light list; the
// Setup functions write the built-in constants, keywords and light texture of a pass.
#include <cstdint>

#include "camera/lighting/LightingServices.h"
#include "core/containers/dynamic_array.h"
#include "core/math/Rectf.h"
#include "core/math/SphericalHarmonicsL2.h"

class CulledLightList;
class GfxDevice;
struct ShaderKeywordSet;
class ShaderTextureSource;
struct AABB;
struct CulledLight;
struct LightProbeContext;
struct Matrix4x4f;
struct RectInt;
struct ObjectLightEntry;
struct RenderNode;
struct ShaderPassContext;

// ForwardLightSettings flags.
enum ForwardLightFlags : uint8_t
{
    // Lights that are not per-pixel are dropped instead of going to vertex lights or SH.
    kForwardDropNonPixelLights = 1u << 0,
    // Vertex-lit path: up to eight lights, no main light, no SH lights.
    kForwardVertexLit = 1u << 1,
    kForwardProbeFlagsShift = 2,
    kForwardProbeFlagsMask = 7u << 2,
    // Probe lighting in use.
    kForwardProbeLighting = 3u << 3,
    // Automatic lights never become per-pixel.
    kForwardNoAutomaticPixelLights = 1u << 5,
    kForwardNoAdditionalLights = 1u << 6,
};

struct ForwardLightSettings
{
    uint8_t flags = 0;
    int32_t pixelLightLimit = 4;
    SphericalHarmonicsL2 ambientSH;
    // The scene's light probes for probe-lit objects (their SH and the lights' baked
    // occlusion); none gives no probe SH and full occlusion.
    const LightProbeContext* probes = nullptr;
};

inline constexpr int32_t kMaxForwardVertexLights = 4;
inline constexpr int32_t kMaxVertexLitLights = 8;

// The blocks of one loop, one after the other in a byte buffer: the header (its main light
// a const CulledLight*), then the additional and vertex lights (const CulledLight*), then one
// occlusion value per listed light.
class ForwardLightsBuffer
{
public:
    ForwardLightsBuffer() = default;
    // Starts a block and returns its offset.
    int32_t Append(const ForwardLightsBlock& header, const CulledLight* const* lights, const float* occlusion);
    const ForwardLightsBlock& GetBlock(int32_t offset) const;
    const CulledLight* const* GetLights(int32_t offset) const;
    const float* GetOcclusion(int32_t offset) const;
    const CulledLight* GetMainLight(int32_t offset) const { return static_cast<const CulledLight*>(GetBlock(offset).mainLight); }
    void Clear() { m_Bytes.clear(); }

private:
    dynamic_array<uint8_t> m_Bytes{kMemTempJobAlloc};
};

// A key of the block's additive and vertex lights and their per-light values, in order (0 for
// a block without such lights): blocks with equal keys light alike.
uint64_t ForwardLightsKey(const ForwardLightsBuffer& buffer, int32_t offset);

// Appends the object's block and returns its offset. entries: the object's light list in
// descending score order.
int32_t BuildForwardLightsBlock(ForwardLightsBuffer& buffer, const ObjectLightEntry* entries, int32_t count,
                                const CulledLightList& lights, const RenderNode& node, bool filterOffScreen,
                                const ForwardLightSettings& settings, float occlusionBias);

// The light's share into the SH: a directional light from -forward; a local light from the
// object's centre towards it, attenuated over the object's size.
void AddLightToSH(SphericalHarmonicsL2& sh, const CulledLight& light, const AABB& objectBounds, float weight);

// Base pass: the four vertex lights and the main light.
void SetupForwardBaseLights(const ForwardLightsBuffer& buffer, int32_t block, ShaderPassContext& context,
                            const ShaderTextureSource* defaultSpot, const ShaderTextureSource* defaultPoint);
// One light's pass: position, matrix, keywords, colour and texture.
void SetupLightPass(const CulledLight& light, ShaderPassContext& context, const ShaderTextureSource* cookie,
                    const ShaderTextureSource* defaultSpot, const ShaderTextureSource* defaultPoint, float scale);
void SetLightMatrix(const CulledLight& light);
void SetLightKeywords(const CulledLight& light, ShaderKeywordSet& keywords);
void SetLightColorAndTexture(const CulledLight& light, ShaderPassContext& context, const ShaderTextureSource* cookie,
                             const ShaderTextureSource* defaultSpot, const ShaderTextureSource* defaultPoint, float scale);
// The eight-light constants of the vertex-lit path; view is the camera's view matrix.
void SetupVertexLitLights(const ForwardLightsBuffer& buffer, int32_t block, const Matrix4x4f& view, ShaderKeywordSet& keywords);

// A light rectangle (viewport units) in pixels of the viewport, moved by its origin with
// offset set, rounded.
Rectf LightRectToPixels(const Rectf& rect, const Rectf& viewport, bool offset);
// The scissor of a light pass from the light's eye rectangles. With single-pass stereo on the
// device the eyes' pixel rectangles are merged (an eye narrower or lower than a pixel is left
// out; mode 1 moves the merge right by max(width, 1) / 2) for the device's stereo scissor;
// otherwise the rectangle of the device's active eye (with useActiveEye) or of the first eye
// becomes the scissor rectangle.
void SetLightScissor(const Rectf rects[2], bool useActiveEye, const Rectf& viewport, bool offset, int32_t width, GfxDevice& device);
