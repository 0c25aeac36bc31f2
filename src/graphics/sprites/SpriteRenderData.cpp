/*
 * Builds a sprite's small mesh, derives its texture coordinates and copies it into GPU buffers for
 * drawing. Generation writes positions and uvTransform and sets both dirty flags; UpdateUVs then
 * fills in the coordinates and marks the buffers dirty again, so it has to run before
 * UpdateBuffers uploads the mesh. Mesh and GPU record are reference counted, and the writers here
 * first swap a shared one for a private one, so other holders keep what they had.
 * FillSpriteDrawBuffers reads the finished pair and changes neither.
 */
#include "graphics/sprites/SpriteRenderData.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/mesh/VertexFormat.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/textures/Texture2D.h"

namespace
{
constexpr const char* kSpriteVertexBufferName = "Sprite-Mesh-VB";
constexpr const char* kSpriteIndexBufferName = "Sprite-Mesh-IB";
constexpr const char* kBrokenSpriteMeshMessage =
    "Sprite mesh data is invalid (a submesh lies outside its index data or an index reaches past its %u vertices); the "
    "sprite mesh is cleared";

float Mirror(float value, float low, float high) { return low + high - value; }
} // namespace

SpriteRenderData::SpriteRenderData()
{
    m_Data = SharedMeshData::Create(kMemSprites);
    m_Buffers = MeshBuffers::Create(kMemSprites);
}

SpriteRenderData::~SpriteRenderData() { Release(); }

void SpriteRenderData::Release()
{
    DropBuffers();
    if (m_Data != nullptr)
    {
        m_Data->Release();
        m_Data = nullptr;
    }
}

void SpriteRenderData::DropBuffers()
{
    if (m_Buffers == nullptr)
        return;
    // With other holders the buffers must survive, so the record is only marked as replaced. As
    // sole holder this deletes them at once, before the last reference goes; without a device
    // there is nothing to delete them with.
    if (m_Buffers->GetRefCount() != 1)
        m_Buffers->MarkReplaced();
    else if (IsGfxDevice())
        m_Buffers->ReleaseAll(GetGfxDevice());
    m_Buffers->Release();
    m_Buffers = nullptr;
}

SharedMeshData* SpriteRenderData::AcquireData()
{
    if (m_Data != nullptr)
        m_Data->AddRef();
    return m_Data;
}

void SpriteRenderData::UnshareData()
{
    if (m_Data == nullptr || m_Data->GetRefCount() == 1)
        return;
    // The copy is taken while this object still has its reference, because after Release another
    // holder could free the source.
    SharedMeshData* copy = TOLVA_NEW_ALIGNED(SharedMeshData, kMemSprites, 16)(*m_Data);
    m_Data->Release();
    m_Data = copy;
}

// The returned reference raises the count to 2, so until the caller releases it another
// UnshareData would copy the mesh again and leave the caller writing to the old one.
SharedMeshData* SpriteRenderData::AcquireUniqueData()
{
    UnshareData();
    return AcquireData();
}

MeshBuffers* SpriteRenderData::AcquireBuffers()
{
    if (m_Buffers != nullptr)
        m_Buffers->AddRef();
    return m_Buffers;
}

void SpriteRenderData::UnshareBuffers()
{
    // A null record, as left by Release, also falls through to the creation below, so m_Buffers
    // can be used afterwards without a null test.
    if (m_Buffers != nullptr && m_Buffers->GetRefCount() == 1)
        return;
    DropBuffers();
    m_Buffers = MeshBuffers::Create(kMemVertexData);
}

void SpriteRenderData::InvalidateBuffers()
{
    // The record has to be private first, or ReleaseAll would delete buffers that a render node is
    // still drawing.
    UnshareBuffers();
    if (IsGfxDevice())
        m_Buffers->ReleaseAll(GetGfxDevice());
    SetDirty();
}

void SpriteRenderData::UpdateBuffers()
{
    if (!buffersDirty || m_Data == nullptr)
        return;
    UnshareBuffers();
    // Leaving here keeps buffersDirty set, so a later call with a device still does the upload.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    m_Buffers->ReleaseAll(device);

    SharedMeshData* data = AcquireData();
    const VertexData& vertices = data->GetVertexData();
    const uint32_t vertexCount = vertices.GetVertexCount();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = vertices.streams[s];
        if (vertexCount == 0 || stream.channelMask == 0 || vertices.GetDataPtr() == nullptr)
        {
            m_Buffers->ReleaseStream(device, s);
        }
        else
        {
            GfxBufferDesc desc;
            // Widened before multiplying so a large mesh can't overflow 32 bits; a stride of 20
            // with 4 vertices gives 80 bytes. All streams share one memory block, each starting at
            // its own offset.
            desc.size = uint64_t(stream.stride) * vertexCount;
            desc.target = kGfxBufferTargetVertex;
            GfxBuffer* buffer = device.CreateBuffer(desc, vertices.GetDataPtr() + stream.offset);
            if (buffer != nullptr)
                device.SetBufferName(buffer, kSpriteVertexBufferName);
            m_Buffers->streams[s].buffer = buffer;
        }
        m_Buffers->streams[s].stride = stream.stride;
    }
    m_Buffers->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vertices.GetChannelLayout());

    // Indices are taken as 16-bit, so 12 bytes give 6 indices and an odd last byte is ignored.
    const uint32_t indexCount = uint32_t(data->m_IndexBuffer.size() / 2);
    if (indexCount > 0)
    {
        GfxBufferDesc desc;
        desc.size = uint64_t(indexCount) * 2;
        desc.target = kGfxBufferTargetIndex;
        m_Buffers->UpdateIndexBuffer(device, desc, data->m_IndexBuffer.data());
        if (m_Buffers->indexBuffer != nullptr)
            device.SetBufferName(m_Buffers->indexBuffer, kSpriteIndexBufferName);
    }
    else
    {
        m_Buffers->ReleaseIndexBuffer(device);
    }
    data->Release();
    buffersDirty = false;
}

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit)
{
    // Maps a position back to its texture pixel. For rect (10, 20, 100, 50), no pivot offset and
    // 100 pixels per unit this is (100, 60, 100, 45); the left edge at -0.5 gives -50 + 60 = 10,
    // which is rect.x. A pivot offset moves positions and transform by opposite amounts, so the
    // pixels stay the same. pixelsPerUnit must not be zero, as the positions are divided by it.
    uvTransform = Vector4f(pixelsPerUnit, rect.x + rect.width * 0.5f + pivotOffset.x, pixelsPerUnit,
                           rect.y + rect.height * 0.5f + pivotOffset.y);
    SharedMeshData* data = AcquireUniqueData();
    if (data == nullptr)
        return;
    SharedMeshData::ResizeVertices(*data, 4);
    SharedMeshData::ResizeIndices(*data, 6);

    const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
    const float ox = pivotOffset.x, oy = pivotOffset.y, p = pixelsPerUnit;
    // Order is top left, top right, bottom left, bottom right, which the index list below relies
    // on: its two triangles share the diagonal 1-2 and both run clockwise with y up.
    const Vector3f positions[4] = {Vector3f((-hw - ox) / p, (hh - oy) / p, 0), Vector3f((hw - ox) / p, (hh - oy) / p, 0),
                                   Vector3f((-hw - ox) / p, (-hh - oy) / p, 0), Vector3f((hw - ox) / p, (-hh - oy) / p, 0)};
    StrideIterator<Vector3f> position = VertexData::MakeStrideIterator<Vector3f>(data->GetVertexData(), kShaderChannelVertex, 0);
    StrideIterator<Vector2f> uv = VertexData::MakeStrideIterator<Vector2f>(data->GetVertexData(), kShaderChannelTexCoord0, 0);
    for (int i = 0; i < 4; ++i, ++position, ++uv)
    {
        *position = positions[i];
        *uv = Vector2f(0, 0);
    }
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(data->m_IndexBuffer.data(), indices, sizeof(indices));

    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.topology = kPrimitiveTriangles;
    subMesh.vertexCount = 4;
    // A quad mesh has exactly this one submesh, also when the mesh held others before.
    data->m_SubMeshes.clear();
    data->m_SubMeshes.push_back(subMesh);
    data->Release();
    // The zero texture coordinates written above are placeholders until UpdateUVs runs, which this
    // flag makes it do.
    SetDirty();
}

Texture2D* SpriteRenderData::GetTexture() const
{
    return texture.m_InstanceID != 0 ? dynamic_instanceID_cast<Texture2D>(texture.m_InstanceID) : nullptr;
}

void SpriteRenderData::UpdateUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!force && !uvsDirty)
        return;
    const Texture2D* tex = GetTexture();
    // A texture that can't be found leaves uvsDirty set, so the next call tries again.
    if (tex == nullptr)
        return;
    SharedMeshData* data = AcquireUniqueData();
    if (data == nullptr)
        return;
    const VertexData& vertices = data->GetVertexData();
    if (vertices.HasChannel(kShaderChannelVertex) && vertices.HasChannel(kShaderChannelTexCoord0) &&
        vertices.GetDataPtr() != nullptr)
    {
        StrideIterator<Vector2f> uvs = VertexData::MakeStrideIterator<Vector2f>(vertices, kShaderChannelTexCoord0, 0);
        StrideIterator<Vector2f> end = VertexData::MakeStrideIterator<Vector2f>(vertices, kShaderChannelTexCoord0, vertices.GetVertexCount());
        StrideIterator<Vector3f> positions = VertexData::MakeStrideIterator<Vector3f>(vertices, kShaderChannelVertex, 0);
        GenerateSpriteUVs(uvs, end, positions, *tex, pivot, rect, uvTransform, textureRect, downscaleMultiplier,
                          textureRectOffset, GetPackingRotation());
    }
    data->Release();
    uvsDirty = false;
    // The GPU copy still holds the old coordinates and must be uploaded again.
    buffersDirty = true;
}

bool SpriteRenderData::CheckMesh()
{
    if (m_Data == nullptr)
        return true;
    const SharedMeshData& data = *m_Data;
    const uint32_t vertexCount = data.GetVertexData().GetVertexCount();
    const uint64_t indexBytes = data.m_IndexBuffer.size();
    const uint32_t indexSize = data.GetIndexSize();
    bool sound = true;
    for (const SubMesh& subMesh : data.m_SubMeshes)
    {
        // Computed in 64 bits so that huge values from a file can't wrap past the test. With
        // firstByte 6 and six 2-byte indices the end is 18, which 12 index bytes don't cover.
        const uint64_t end = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize;
        if (end > indexBytes || subMesh.firstByte % indexSize != 0)
        {
            sound = false;
            break;
        }
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint32_t value = 0;
            const uint8_t* at = data.m_IndexBuffer.data() + subMesh.firstByte + uint64_t(i) * indexSize;
            if (indexSize == 2)
            {
                uint16_t v16 = 0;
                std::memcpy(&v16, at, 2);
                value = v16;
            }
            else
            {
                std::memcpy(&value, at, 4);
            }
            // The base vertex counts too: with 4 vertices and a base of 2, index 1 reaches vertex
            // 3 and passes, while index 2 reaches 4 and fails.
            if (uint64_t(value) + subMesh.baseVertex >= vertexCount)
            {
                sound = false;
                break;
            }
        }
        if (!sound)
            break;
    }
    if (sound)
        return true;
    ErrorStringMsg(kBrokenSpriteMeshMessage, vertexCount);
    EmptyMesh();
    return false;
}

void SpriteRenderData::EmptyMesh()
{
    // Holders of the shared mesh keep their contents; only the private copy is emptied. m_Data
    // must not be null here, which CheckMesh ensures.
    UnshareData();
    SharedMeshData& data = *m_Data;
    data.m_IndexBuffer.clear_dealloc();
    data.m_SubMeshes.clear_dealloc();
    VertexData empty;
    empty.SetMemLabel(data.GetMemLabel());
    // The swap moves the old vertex block into the local, which goes away at the end of the
    // method.
    data.GetVertexData().Swap(empty);
    SetDirty();
}

uint8_t* GetChannelIterator(const VertexData& data, int32_t channel, uint32_t firstVertex, uint32_t& stride)
{
    stride = 1;
    if (channel < 0 || channel >= kShaderChannelCount || !data.HasChannel(channel) || data.GetDataPtr() == nullptr)
        return nullptr;
    uint64_t wide = 0;
    uint8_t* address = const_cast<uint8_t*>(VertexData::ChannelAddress(data, channel, firstVertex, wide));
    stride = uint32_t(wide);
    return address;
}

Vector2f SpriteUVOfPosition(const Vector3f& position, float width, float height, const Vector2f& pivot, const Rectf& rect,
                            const Vector4f& uvTransform, const Rectf& textureRect, float downscaleMultiplier,
                            const Vector2f& textureRectOffset, int32_t packingRotation)
{
    // uvTransform.y is the pivot's pixel, so subtracting the pivot's share of the width gives the
    // rectangle's left edge: 60 - 100 * 0.5 = 10 without an offset. Bottom is found the same way
    // from uvTransform.w.
    const float left = textureRectOffset.x + uvTransform.y - rect.width * pivot.x;
    const float right = left + textureRect.width;
    const float bottom = textureRectOffset.y + uvTransform.w - rect.height * pivot.y;
    const float top = bottom + textureRect.height;
    float u = (position.x * uvTransform.x + uvTransform.y) / width;
    float v = (position.y * uvTransform.z + uvTransform.w) / height;
    // The bounds are divided by the texture size because u already is. With left 10, right 110 and
    // width 200, u 0.05 becomes 0.05 + 0.55 - 0.05 = 0.55.
    if (packingRotation == 1 || packingRotation == 3)
        u = Mirror(u, left / width, right / width);
    if (packingRotation == 2 || packingRotation == 3)
        v = Mirror(v, bottom / height, top / height);
    // Scaling comes last, since the mirror bounds are in unscaled coordinates.
    return Vector2f(u * downscaleMultiplier, v * downscaleMultiplier);
}

void GenerateSpriteUVs(StrideIterator<Vector2f> uvs, StrideIterator<Vector2f> uvsEnd, StrideIterator<Vector3f> positions,
                       const Texture2D& texture, const Vector2f& pivot, const Rectf& rect, const Vector4f& uvTransform,
                       const Rectf& textureRect, float downscaleMultiplier, const Vector2f& textureRectOffset,
                       int32_t packingRotation)
{
    // GetPackingRotation yields four bits, so 4 to 15 can occur; the existing coordinates are then
    // left as they are.
    if (packingRotation > 3 || packingRotation < 0)
        return;
    const float width = float(texture.GetGPUWidth());
    const float height = float(texture.GetGPUHeight());
    for (; uvs != uvsEnd; ++uvs, ++positions)
        *uvs = SpriteUVOfPosition(*positions, width, height, pivot, rect, uvTransform, textureRect, downscaleMultiplier,
                                  textureRectOffset, packingRotation);
}

bool FillSpriteDrawBuffers(const SharedMeshData& data, const MeshBuffers& buffers, uint32_t shaderChannels,
                           MeshDrawBuffers& out, DrawBuffersRange& range, int32_t declarationVariant)
{
    out = MeshDrawBuffers();
    range = DrawBuffersRange();
    const uint32_t vertexCount = data.GetVertexData().GetVertexCount();
    if (buffers.vertexFormat == nullptr || vertexCount == 0 || buffers.indexBuffer == nullptr || data.m_SubMeshes.empty())
        return false;
    out.indexBuffer = buffers.indexBuffer;
    // Streams are taken in order up to the first one without a buffer.
    for (int s = 0; s < kMaxVertexStreams && buffers.streams[s].buffer != nullptr; ++s)
        out.streams[out.streamCount++] = buffers.streams[s];

    // Channels the shader asks for, the mesh lacks and the device insists on having; these are fed
    // from the device's default buffers.
    const uint32_t missing = shaderChannels & ~buffers.vertexFormat->GetChannelMask() & GetGraphicsCaps().requiredShaderChannels;
    bool kindAdded[2] = {false, false};
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((missing & (1u << c)) == 0)
            continue;
        // Normal and tangent share one default buffer and all other channels the other, so a mesh
        // missing normal, tangent and one more channel gets two extra streams, not three.
        const int kind = (c == kShaderChannelNormal || c == kShaderChannelTangent) ? 1 : 0;
        if (kindAdded[kind] || out.streamCount >= kMaxVertexStreams || !IsGfxDevice())
            continue;
        uint32_t stride = 0;
        GfxBuffer* buffer = GetGfxDevice().GetDefaultVertexBuffer(kind, vertexCount, &stride);
        out.streams[out.streamCount++] = VertexStreamSource{buffer, stride};
        kindAdded[kind] = true;
    }
    if (out.streamCount == 0)
        return false;
    out.vertexDeclaration = buffers.vertexFormat->GetVertexDeclaration(shaderChannels, nullptr, declarationVariant);

    // Only submesh 0 is drawn, matching the single submesh that a sprite mesh holds.
    range = GetDeviceDrawRange(data, 0, false);
    return true;
}
