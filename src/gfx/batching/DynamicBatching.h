#pragma once
// Merging small meshes that share a material into one draw: the eligibility rules, the
// index and vertex copy routines, and the grouping of a static batch's submeshes into draws.
// The device's own batching operations (BeginDynamicBatching, DynamicBatchMesh,
// EndDynamicBatching) and the job-based batch builder are built on these.
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "gfx/batching/MeshChannelLayout.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxBuffer;
class GfxDevice;
class VertexDeclaration;
struct Matrix4x4f;
struct SubMesh;
struct VertexStreamSource;

namespace DynamicBatching
{
// A mesh above this many vertices is never batched.
inline constexpr uint32_t kMaxBatchVertexCount = 300;
// Vertex count times the number of channels.
inline constexpr uint32_t kMaxBatchAttributeCount = 900;
// The running totals of one dynamic batch.
inline constexpr uint32_t kMaxBatchVertices = 65535;
inline constexpr uint32_t kMaxBatchIndices = 32000;
// One job's index budget never drops below this.
inline constexpr uint32_t kMinJobIndexBudget = 4000;
inline constexpr uint32_t kMaxMeshesPerJob = 64;
// Indices in one draw of a static batch.
inline constexpr uint32_t kMaxStaticBatchIndices = 0x60000;
}

// What eligibility needs of a mesh.
struct BatchMeshInfo
{
    bool hasReadableVertexData = true;
    // The mesh data allows batching (for example not skinned, not blend-shaped).
    bool dataAllowsBatching = true;
    bool noBatchingFlag = false;
};

bool CanDynamicBatchMesh(const BatchMeshInfo& mesh, uint32_t channelMask, uint32_t vertexCount, bool flag);
// The batching-capable rule of the vertex block (IsVertexDataBatchable) over the layout.
bool IsVertexLayoutBatchable(const MeshChannelLayout& layout);
// The copied channels of the mask (colour and texture coordinates) have the same format and
// dimension in both layouts.
bool SameVertexFormats(const MeshChannelLayout& layout, uint32_t channelMask, const MeshChannelLayout& other);
// Fills the holes between the lowest and highest copied channel of the mask, so the copied
// channels form one block.
uint32_t FillChannelGaps(uint32_t channelMask);

// How many indices a mesh takes in a batch: strips gain a join of 2 (none for the first mesh)
// and 1 more when odd, an empty strip none; quads become 6 per 4.
uint32_t BatchedIndexCount(GfxPrimitiveType topology, uint32_t indexCount, bool firstMesh);
// Primitives drawn with n indices of a topology.
uint32_t PrimitiveCount(GfxPrimitiveType topology, uint32_t indexCount);

// Writes count 16-bit indices from source (at a byte offset), each rebased by
// (baseVertex - firstVertex), two at a time. For strips (joinStrip) after earlier indices
// (hasPrevious: destination[-1] is the last of them) a join comes first (that last index again,
// then the first new one), and an odd count repeats its last index so the next strip keeps its
// winding. Returns the number of indices written.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, size_t sourceByteOffset, uint32_t count,
                               uint32_t firstVertex, uint32_t baseVertex, bool joinStrip, bool hasPrevious);
// Each quad a, b, c, d becomes the triangles a, b, c and a, c, d. Returns count / 4 * 6.
uint32_t ConvertQuadsToTriangles(const uint16_t* source, uint32_t count, uint16_t* destination);

// Options of TransformVerticesStrided: the low 32 bits are these flags, the high 32 bits a
// packed RGBA32 colour (MakeVertexTransformOptions).
enum VertexTransformFlags : uint32_t
{
    kVertexTransformWriteNormal = 0x01,
    kVertexTransformWriteColor = 0x02,
    kVertexTransformWriteZeroPair = 0x04,
    kVertexTransformWriteTangent = 0x08,
    kVertexTransformInverseTranspose = 0x10,
    kVertexTransformSprite = 0x20,
    kVertexTransformMirrorX = 0x40,
    kVertexTransformMirrorY = 0x80,
};
inline uint64_t MakeVertexTransformOptions(uint32_t flags, uint32_t packedColor = 0)
{
    return uint64_t(flags) | (uint64_t(packedColor) << 32);
}

// The strided vertex transform: count vertices, stride bytes apart, each with its position
// (3 floats) at offset 0, the normal (3 floats) and tangent (4 floats) at their offsets (-1:
// absent), and extraSize bytes (copied as whole 4-byte words) of further data from extra,
// extraStride bytes apart. Each output vertex is tightly packed: position (transformed as a
// point, mirrored by the mirror flags), normal (when the source has one or the flags ask),
// colour (flag), the extra words, 8 zero bytes (flag), tangent (when the source has one or the
// flags ask). Normals and tangents are transformed by the matrix's 3x3 part (or its inverse
// transpose) and are never mirrored; synthesised ones follow the sprite flag's sign. Picks
// the sprite fast path, a plain loop for the channels present or the generic variants.
void TransformVerticesStrided(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                              int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* extra,
                              uint32_t extraStride, uint32_t extraSize, uint64_t options);
// The generic path alone (any input); the dispatcher's other paths write the same bytes.
void TransformVerticesGeneric(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                              int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* extra,
                              uint32_t extraStride, uint32_t extraSize, uint64_t options);
// The bytes one output vertex of TransformVerticesStrided takes.
uint32_t TransformedVertexStride(bool sourceHasNormal, bool sourceHasTangent, uint32_t extraSize, uint32_t flags);
// The bytes one batched vertex takes for a transform channel mask over a layout.
// flags: the vertex transform's (synthesised normal and tangent, colour, zero pair).
uint32_t BatchedVertexStride(const MeshChannelLayout& layout, uint32_t transformChannels, uint32_t flags = 0);
// The layout of one batched vertex as TransformVertices writes it (one stream: position,
// normal, colour, the copied channels in channel order, the zero pair, tangent). Channels the
// flags synthesise (normal, colour, zero pair as the first texture coordinates, tangent) take
// their default formats. False when the mesh's channels cannot be batched that way: position,
// normal and tangent not 3, 3 and 4 floats in one stream, or the copied channels not one run of
// whole words in one stream.
bool BatchedVertexLayout(const MeshChannelLayout& layout, uint32_t transformChannels, VertexChannelLayout& out,
                         uint32_t flags = 0);
// The vertex transform's flags that write the channels a batch adds for its shader
// (GetExtraBatchChannels): a synthesised normal and tangent, the constant colour, and zero
// first texture coordinates.
uint32_t BatchExtraChannelFlags(uint32_t extraChannels);
// Transforms vertexCount vertices of the mesh from firstVertex into destination with the
// matrix (the channels of transformChannels that the layout has). Returns the vertex count.
// options: as TransformVerticesStrided's (flags and colour).
uint32_t TransformVertices(uint8_t* destination, const Matrix4x4f& matrix, const MeshChannelLayout& layout,
                           uint32_t firstVertex, uint32_t vertexCount, uint32_t transformChannels, uint64_t options = 0);

// Splits a static batch's run of submeshes (their index counts, in order) into draws of at
// most kMaxStaticBatchIndices indices (strips count 3 more per join). Each entry of outDraws
// is the number of submeshes of one draw.
void SplitStaticBatch(const uint32_t* indexCounts, size_t count, GfxPrimitiveType topology,
                      dynamic_array<uint32_t>& outDraws);

// The buffers of a mesh as a draw reads them, with its index size in bytes (2 or 4).
struct MeshSubsetBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    const VertexStreamSource* streams = nullptr;
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    uint32_t indexSize = 2;
};

// Draws submeshes of one mesh with one world matrix: one range per submesh, a submesh that
// starts where the previous range ends with the same topology merged into it (the range then
// spans both vertex ranges). Quads draw their triangulated indices unless a tessellation stage
// is bound.
void DrawMeshSubsets(GfxDevice& device, const Matrix4x4f& world, int32_t transformType, const MeshSubsetBuffers& mesh,
                     const SubMesh* subMeshes, uint32_t count);
