#pragma once
// The render instruction list of a canvas: one instruction per registered canvas renderer
// (two for a renderer with a pop instruction) and one placeholder per nested canvas, in the
// order the canvas's transform subtree is walked. Renderers keep a handle to their
// instructions and copy their changes in through their sync steps; the canvas turns the list
// into sort records, depths and batches (CanvasBatching.h).
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Rectf.h"
#include "core/math/Vector4f.h"
#include "gfx/mesh/SubMesh.h"

class SharedMeshData;

namespace UI
{
class Canvas;
class CanvasRenderer;

inline constexpr int kMaxCanvasSubMeshes = 8;

// List flag bits.
inline constexpr uint16_t kCanvasBatchesDirty = 2;
inline constexpr uint16_t kCanvasInstructionsDirty = 4;

// Holds one reference to a mesh's shared data (null for none).
class CanvasMeshDataRef
{
public:
    CanvasMeshDataRef() = default;
    CanvasMeshDataRef(const CanvasMeshDataRef& other);
    CanvasMeshDataRef& operator=(const CanvasMeshDataRef& other);
    CanvasMeshDataRef(CanvasMeshDataRef&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }
    CanvasMeshDataRef& operator=(CanvasMeshDataRef&& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        return *this;
    }
    ~CanvasMeshDataRef() { Reset(nullptr); }
    // Takes over one reference the caller already holds.
    void Adopt(SharedMeshData* data);
    void Reset(SharedMeshData* data);
    SharedMeshData* Get() const { return m_Data; }
    explicit operator bool() const { return m_Data != nullptr; }

private:
    SharedMeshData* m_Data = nullptr;
};

struct CanvasRenderInstruction
{
    int32_t materialIDs[kMaxCanvasSubMeshes] = {};
    // Bit k: material k existed when the batches were scheduled. The main thread fills it
    // (MarkLiveMaterials), so the batch jobs never look objects up: a lookup there waits on
    // the object-creation lock, which a destroy holds while it waits for these same jobs.
    uint32_t liveMaterials = ~0u;
    SubMesh subMeshes[kMaxCanvasSubMeshes];
    int32_t drawCount = 0;
    int32_t textureID = 0;
    int32_t alphaTextureID = 0;
    Vector4f texelInfo{0.0f, 0.0f, 0.0f, 0.0f};
    CanvasMeshDataRef meshData;
    int32_t instructionIndex = 0;
    Matrix4x4f matrix;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBox;
    // min x, min y, max x, max y of the canvas-space box.
    Vector4f canvasRect{0.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    float groupAlpha = 1.0f;
    Rectf clipRect;
    bool alpha8 = false;
    bool clipEnabled = false;
    bool nestedCanvas = false;
    bool flat = true;
    bool cull = false;
    // The renderer's game object, named by warnings about the instruction.
    int32_t contextInstanceID = 0;
};

// Transforms the local bounds by the matrix into the canvas-space box, its x/y rectangle and
// the flat flag (both z extremes within 0.001 of 0).
void UpdateInstructionCanvasBounds(CanvasRenderInstruction& instruction);

struct CanvasInstructionList;

struct CanvasInstructionHandle
{
    CanvasInstructionList* list = nullptr;
    int32_t instructionIndex = -1;
    int32_t slot = -1;
    int32_t absoluteDepth = -1;
    void Detach() { *this = CanvasInstructionHandle(); }
    bool IsAttached() const { return list != nullptr; }
};

struct CanvasInstructionList
{
    Canvas* owner = nullptr;
    // World-to-local matrix of the root canvas's transform.
    Matrix4x4f rootMatrix;
    std::vector<CanvasInstructionHandle*> handles;
    std::vector<CanvasRenderInstruction> instructions;
    int32_t totalVertexCount = 0;
    int32_t totalIndexCount = 0;
    uint16_t flags = 0;

    // Detaches every handle still pointing here, releases the mesh data, empties both
    // arrays and resets the totals and flags.
    void Clear();
    bool IsEmpty() const { return instructions.empty(); }
    CanvasRenderInstruction* Get(const CanvasInstructionHandle& handle)
    {
        return handle.list == this && handle.instructionIndex >= 0 && size_t(handle.instructionIndex) < instructions.size()
                   ? &instructions[size_t(handle.instructionIndex)]
                   : nullptr;
    }
};

struct CanvasBatchSettings
{
    bool screenSpace = true;
    float normalizedBucketSize = 0.1f;
    int32_t pixelBucketSize = 120;
    int32_t channels = 0;
};
} // namespace UI
