#pragma once
// What a sprite draws: the texture and optional alpha texture, where the sprite's pixels lie
// in that texture, the packing settings, the transform from vertex positions back to texture
// pixels, and a small mesh (positions and first texture coordinates, 16-bit indices, one
// submesh) with its GPU copy. The mesh and the GPU record are held by reference so a render
// node keeps drawing them for the rest of a frame while the sprite changes a private copy.
#include <cstdint>

#include "core/math/Rectf.h"
#include "core/math/Vector2f.h"
#include "core/math/Vector4f.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/mesh/MeshBuffers.h"
#include "gfx/mesh/SharedMeshData.h"
#include "graphics/textures/Cubemap.h"
#include "objects/transfer/ObjectReferenceField.h"

class Texture2D;
struct SpriteMeshGenerationParams;

class SpriteRenderData
{
public:
    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    // The destructor's body: GPU buffers, mesh and GPU record released. Safe to run again on
    // the emptied record.
    void Release();

    static const char* GetTypeString() { return "SpriteRenderData"; }
    // Version 2; version 1 files without "m_SubMeshes" hold plain vertex and index arrays.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // ---- Mesh
    // Null only after Release.
    SharedMeshData* GetSharedMeshData() const { return m_Data; }
    MeshBuffers* GetMeshBuffers() const { return m_Buffers; }
    // The mesh with one more reference, which the caller releases.
    SharedMeshData* AcquireData();
    // Copy on write: a mesh someone else still holds is replaced by a private copy.
    void UnshareData();
    SharedMeshData* AcquireUniqueData();
    // The GPU record with one more reference, which the caller releases.
    MeshBuffers* AcquireBuffers();

    // ---- GPU side
    // A record a render node still holds is replaced by an empty one; the old record keeps its
    // buffers until its last holder lets go, and they are then deleted at the frame's end.
    void UnshareBuffers();
    void InvalidateBuffers();
    // Rebuilds every GPU buffer when the buffers are dirty.
    void UpdateBuffers();

    // ---- Generation
    // A quad over rect (texture pixels) with the pivot offset from the rectangle's centre.
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit);
    // The tight mesh traced from the texture's pixels, or the quad when that gives no
    // triangles. True when the traced tight rectangle (crop pixels) was written.
    bool GenerateMesh(const Rectf& rect, const Vector2f& pivotOffset, const SpriteMeshGenerationParams& params, float pixelsPerUnit,
                      Rectf* tightRect);
    // Regenerates texture coordinates from the positions (when dirty or forced).
    void UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect);

    Texture2D* GetTexture() const;
    int32_t GetPackingRotation() const { return int32_t((settingsRaw >> 2) & 15); }
    bool IsPacked() const { return (settingsRaw & 1) != 0; }
    bool IsRectanglePacked() const { return (settingsRaw & 2) != 0; }

    // A mesh read from outside whose submeshes leave its index bytes, or whose indices reach
    // past its vertices, is reported and emptied (it then draws nothing). False when emptied.
    bool CheckMesh();

    ObjectReferenceField<Texture2D> texture;
    ObjectReferenceField<Texture2D> alphaTexture;
    Rectf textureRect{0, 0, 0, 0};
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{-1, -1};
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
    bool uvsDirty = true;
    bool buffersDirty = true;

private:
    void SetDirty()
    {
        uvsDirty = true;
        buffersDirty = true;
    }
    // Drops the render data's reference on the GPU record, deleting its buffers now when
    // nobody else holds it.
    void DropBuffers();
    void EmptyMesh();
    template<class TransferFunction>
    void TransferOldForm(TransferFunction& transfer);

    SharedMeshData* m_Data = nullptr;
    MeshBuffers* m_Buffers = nullptr;
};

// Texture coordinates of the positions: pixel = position × scale + pivot (uvTransform),
// divided by the texture's GPU size, mirrored inside the packed rectangle by the packing
// rotation (1: u, 2: v, 3: both; above 3 nothing is written), times the downscale multiplier.
void GenerateSpriteUVs(StrideIterator<Vector2f> uvs, StrideIterator<Vector2f> uvsEnd, StrideIterator<Vector3f> positions,
                       const Texture2D& texture, const Vector2f& pivot, const Rectf& rect, const Vector4f& uvTransform,
                       const Rectf& textureRect, float downscaleMultiplier, const Vector2f& textureRectOffset,
                       int32_t packingRotation);

// One position's texture coordinate by the same rule (the sliced generator's two corners).
Vector2f SpriteUVOfPosition(const Vector3f& position, float width, float height, const Vector2f& pivot, const Rectf& rect,
                            const Vector4f& uvTransform, const Rectf& textureRect, float downscaleMultiplier,
                            const Vector2f& textureRectOffset, int32_t packingRotation);

// The buffers and range of one draw of a sprite mesh; false without a vertex format,
// vertices, an index buffer or any stream.
bool FillSpriteDrawBuffers(const SharedMeshData& data, const MeshBuffers& buffers, uint32_t shaderChannels,
                           MeshDrawBuffers& out, DrawBuffersRange& range, int32_t declarationVariant);

// The address of a channel's value for firstVertex and the stride between vertices; null
// (stride 1) for channel -1, an absent channel or a block without memory.
uint8_t* GetChannelIterator(const VertexData& data, int32_t channel, uint32_t firstVertex, uint32_t& stride);
