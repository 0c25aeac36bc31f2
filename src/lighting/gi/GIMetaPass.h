#pragma once
// Rendering a GI system's surface albedo and emission with each material's meta pass: the
// system's renderers are drawn into an off-screen target in their real-time lightmap UV
// layout, the image is read back, gaps between charts are filled by dilation, and the image is
// halved down to the system's resolution.
#include <cstddef>
#include <cstdint>

struct GIChartMap;
struct ImageReference;
class Material;
class MeshRenderer;

// One renderer of a system: its instance ID, the scale and offset that map its real-time
// lightmap UVs into the system's space, and the terrain texture transform ((1, 1, 0, 0) for
// other renderers).
struct GIRenderItem
{
    int32_t instanceID = 0;
    float lightmapST[4] = {1, 1, 0, 0};
    float terrainST[4] = {1, 1, 0, 0};
};

enum MetaPassFlags : uint32_t
{
    kMetaPassAlbedo = 1,
    kMetaPassEmissionRealtime = 2,
    kMetaPassEmissionBaked = 4,
    kMetaPassStaticLightmapUVs = 8,
};

enum MetaPassKind : int32_t
{
    kMetaPassKindAlbedo = 0,
    kMetaPassKindEmission = 1,
};

// Renders at width × height; the destination receives RGBA8 texels (albedo) or four half
// floats per texel (emission) at the size left after the downsamples.
bool RenderAlbedo(int32_t width, int32_t height, const GIRenderItem* items, size_t itemCount, uint8_t* destination,
                  int32_t downsampleCount, int32_t dilationPasses, uint32_t flags, bool postProcess, const GIChartMap* chartMap);
bool RenderEmission(int32_t width, int32_t height, const GIRenderItem* items, size_t itemCount, uint16_t* destination,
                    int32_t downsampleCount, int32_t dilationPasses, uint32_t flags, bool postProcess, const GIChartMap* chartMap);
// The device work of both: a temporary target, two draws (the second in wireframe), the
// read-back into the image (ARGB32 or RGBAHalf), with `convert` reordered to RGBA.
bool RenderMetaPass(int32_t passKind, const GIRenderItem* items, size_t itemCount, uint32_t flags, ImageReference& target,
                    bool convert);
// Sets the meta pass's global properties, draws every item once, and sets the controls back
// to zero.
void SetupMetaPassAndDraw(uint32_t flags, const GIRenderItem* items, size_t itemCount, int32_t passKind);

// The last pass of the material's active sub-shader whose light mode is Meta; -1 for none.
int32_t GetMetaPassIndex(const Material& material);
// A loaded object of exactly that type, else null.
MeshRenderer* FindMeshRendererByInstanceID(int32_t instanceID);

// One dilation pass over RGBA8 or RGBAHalf texels (width and height at least 2): every
// uncovered texel (alpha 0) gets the alpha-weighted mean of its covered neighbours of the same
// chart. With a chart map of another size only the overlap is read; texels outside it count as
// uncovered.
void DilateTexels(uint8_t* texels, int32_t width, int32_t height, bool halfFloats, const GIChartMap* chartMap);
// Halves the image in place: each texel the mean of a 2 × 2 block (bytes: the sum shifted
// right by 2). Width and height become half (integer division).
void HalveTexels(uint8_t* texels, int32_t& width, int32_t& height, bool halfFloats);
