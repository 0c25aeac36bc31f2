// The device base's render surfaces, back-buffer records, default vertex buffers and buffer
// list.
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "objects/modules/ModuleInterfaces.h"

namespace
{
// Bytes per vertex, indexed by kind: 16 for the byte array below and 7 floats of 4 bytes, 28, for
// the float array. FillDefaultVertices copies this many bytes from them, so sizes and arrays must
// change together.
constexpr uint32_t kDefaultVertexElementSize[2] = {16, 28};
// Kind 0: the bytes 00 00 FF 00, FF 00 00 00, FF FF FF FF, 00 00 00 00.
constexpr uint8_t kDefaultColorsAndCoords[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
// Kind 1: a normal pointing to -z and a tangent along +x with w = -1.
constexpr float kDefaultNormalTangent[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
// Up to this many bytes the initial data is assembled on the stack.
constexpr size_t kDefaultBufferStackBytes = 1996;

// Doubles from 1 until the value is reached: 0 and 1 give 1, 5 gives 8, 64 stays 64. The second
// test ends the loop at 0x80000000, where one more shift would give 0 and the loop would never
// finish.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

void FillDefaultVertices(int32_t kind, uint8_t* data, uint32_t count)
{
    const void* element = kind == kDefaultVertexBufferColorsAndCoords ? static_cast<const void*>(kDefaultColorsAndCoords)
                                                                      : static_cast<const void*>(kDefaultNormalTangent);
    const uint32_t size = kDefaultVertexElementSize[kind];
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(data + size_t(i) * size, element, size);
}
}

// ---- Render surfaces

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    const size_t size = GetRenderSurfaceRecordSize(color);
    // A back end may report a record larger than the base; a smaller size is raised so that the
    // base constructed in this memory always fits.
    void* memory = MemoryAllocate(size < sizeof(RenderSurfaceBase) ? sizeof(RenderSurfaceBase) : size, 16,
                                  kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    // Clears the back end's fields behind the base as well. It has to come before the
    // construction, which would otherwise have its field values overwritten.
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase();
    surface->samples = 1;
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // No destructor runs here, so whatever the record refers to must be released beforehand, as
    // DestroyRenderSurface does through DestroyRenderSurfaceStorage.
    MemoryFree(surface, kMemGfxDevice);
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Copies the whole record byte by byte, back end fields included, with the size chosen by the
    // source's kind. The destination must therefore be a record of the same kind, and its texture
    // ID, flags and back-buffer mark are all replaced.
    std::memcpy(static_cast<void*>(destination), source, GetRenderSurfaceRecordSize(source->colorSurface != 0));
}

// Registration and unregistration both rely on this test, so the flags it reads must not change
// while a surface lives, or the registry could keep a pointer to a freed record.
bool GfxDevice::QualifiesForDynamicResolution(const RenderSurfaceBase* surface) const
{
    const uint32_t flags = surface->flags;
    if ((flags & kSurfaceDynamicScale) == 0 || (flags & kSurfaceNoStorage) != 0)
        return false;
    return surface->colorSurface != 0 || (flags & kSurfaceNoDepth) == 0;
}

void GfxDevice::RegisterForDynamicResolution(RenderSurfaceBase* surface) const
{
    if (QualifiesForDynamicResolution(surface))
        GetDynamicResolutionRegistry().RegisterSurface(surface);
}

RenderSurfaceBase* GfxDevice::CreateRenderSurface(bool color, TextureID texture, int32_t width, int32_t height,
                                                  int32_t samples, int32_t depth, TextureDimension dim, int32_t format,
                                                  uint32_t createFlags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(color);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->depth = depth;
    surface->flags = createFlags;
    surface->dim = dim;
    surface->backBuffer = 0;
    // Set before the storage is made, so the back end already finds these actions in the record
    // when it creates a memoryless target.
    if ((createFlags & kSurfaceMemoryless) && GetGraphicsCaps().hasMemorylessTargets)
    {
        surface->loadAction = kGfxRTLoadActionDontCare;
        surface->storeAction = kGfxRTStoreActionDontCare;
    }
    const bool stored = color ? CreateColorSurfaceStorage(surface, format) : CreateDepthSurfaceStorage(surface, format);
    // A storage failure still returns a record, marked by this flag. The flag must be set before
    // the registration below, which leaves out surfaces without storage.
    if (!stored)
        surface->flags |= kSurfaceNoStorage;
    RegisterForDynamicResolution(surface);
    return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                       int32_t samples, int32_t depth, TextureDimension dim,
                                                       int32_t format, uint32_t createFlags)
{
    return CreateRenderSurface(true, texture, width, height, samples, depth, dim, format, createFlags);
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                       int32_t samples, int32_t depth, TextureDimension dim,
                                                       int32_t depthFormat, uint32_t createFlags)
{
    return CreateRenderSurface(false, texture, width, height, samples, depth, dim, depthFormat, createFlags);
}

RenderSurfaceBase* GfxDevice::CreateRenderSurfaceAlias(TextureID newTexture, const RenderSurfaceBase* source)
{
    RenderSurfaceBase* surface = AllocRenderSurface(source->colorSurface != 0);
    CopyRenderSurfaceDesc(surface, source);
    // Has to follow the copy, which has just written the source's ID into the new record. The
    // source's ID is still passed on below so the back end knows which texture is being replaced.
    surface->textureID = newTexture;
    UpdateSurfaceTexture(surface, source->textureID);
    RegisterForDynamicResolution(surface);
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    // Back-buffer records are left alone and the caller's pointer keeps its value; for other
    // surfaces it is null afterwards.
    if (surface == nullptr || surface->backBuffer)
        return;
    // No pending job may still write into the surface.
    SyncPendingJobsOnMainDevice();
    // Unregistering comes first, while the record and its storage still exist, so the registry
    // never holds a surface that is being torn down.
    if (QualifiesForDynamicResolution(surface))
        GetDynamicResolutionRegistry().UnregisterSurface(surface, 0);
    DestroyRenderSurfaceStorage(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

int32_t GfxDevice::GetActiveRenderTargets(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth) const
{
    // The caller's outColor array needs room for this many entries, and outDepth is written
    // without a null test.
    const int32_t count = GetActiveRenderTargetCount();
    for (int32_t i = 0; i < count; ++i)
        outColor[i] = GetActiveRenderColorSurface(i);
    *outDepth = GetActiveRenderDepthSurface();
    return count;
}

int32_t GfxDevice::GetCurrentTargetWidth() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int32_t GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsCurrentTargetBackBuffer() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->backBuffer != 0;
}

void GfxDevice::SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        // The device keeps its own record and reuses it on later calls, so the pointer stays the
        // same while the contents change. A null argument leaves the matching record as it was.
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        CopyRenderSurfaceDesc(m_BackBufferColor, color);
        // The copy has just overwritten the mark with the source's value, so it is set again after
        // each copy.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

bool GfxDevice::IsRenderTargetSizeValid(int32_t width, int32_t height, int32_t, int32_t) const
{
    const int32_t limit = GetGraphicsCaps().maxRenderTextureSize;
    return width <= limit && height <= limit;
}

RectInt GfxDevice::FlipRectForSurface(const RenderSurfaceBase* surface, const RectInt& rect)
{
    // Only back-buffer surfaces and those with kSurfaceNoFlip are flipped; for the rest, and
    // without a surface, the rectangle comes back unchanged.
    if (surface == nullptr || (!surface->backBuffer && (surface->flags & kSurfaceNoFlip) == 0))
        return rect;
    RectInt flipped = rect;
    // Measures y from the opposite edge: on a surface 100 high, y 10 with height 30 becomes 100 -
    // 10 - 30 = 60.
    flipped.y = surface->height - rect.y - rect.height;
    if (flipped.y < 0)
        flipped.y = 0;
    if (flipped.height < 0)
        flipped.height = 0;
    return flipped;
}

bool GfxDevice::ViewportCoversRenderTarget(const RectInt& viewport) const
{
    if (IVRDevice* vrDevice = GetIVRDevice())
    {
        bool covers = false;
        // The VR device's answer counts only when the call returns true; otherwise the ordinary
        // comparison below decides.
        if (vrDevice->AnswersViewportClear(viewport.x, viewport.y, viewport.width, viewport.height, covers))
            return covers;
    }
    if (viewport.x != 0 || viewport.y != 0)
        return false;
    const int32_t mip = m_RenderState.mipLevel;
    // The target size is that of the bound mip level, at least 1 each way: 1024 x 4 at mip 3 gives
    // 128 x 0, which becomes 128 x 1.
    int32_t width = GetCurrentTargetWidth() >> mip;
    int32_t height = GetCurrentTargetHeight() >> mip;
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    return viewport.width == width && viewport.height == height;
}

// ---- Default vertex buffers

GfxBuffer* GfxDevice::MakeDefaultVertexBuffer(int32_t kind, uint32_t vertexCount)
{
    const uint32_t size = kDefaultVertexElementSize[kind] * vertexCount;
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageStatic;
    // With the power-of-two counts passed in, 64 vertices still fit on the stack for both kinds
    // (1024 and 1792 bytes), while 128 take 2048 or more and go to the heap.
    if (size <= kDefaultBufferStackBytes)
    {
        uint8_t data[kDefaultBufferStackBytes];
        FillDefaultVertices(kind, data, vertexCount);
        return CreateBuffer(desc, data);
    }
    uint8_t* data = static_cast<uint8_t*>(MemoryAllocate(size, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    FillDefaultVertices(kind, data, vertexCount);
    // The bytes are freed right after this call, and the stack array above ends likewise, so
    // CreateBuffer must be finished with them when it returns.
    GfxBuffer* buffer = CreateBuffer(desc, data);
    MemoryFree(data, kMemTempAlloc);
    return buffer;
}

GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* outStride)
{
    if (kind != kDefaultVertexBufferColorsAndCoords && kind != kDefaultVertexBufferNormalTangent)
        return nullptr;
    if (outStride != nullptr)
        *outStride = kDefaultVertexElementSize[kind];
    GfxBuffer*& buffer = m_DefaultVertexBuffers[kind];
    // On such devices the buffer from CreateDefaultVertexBuffers is returned whatever the vertex
    // count, and nothing is created or grown here.
    if (GetGraphicsCaps().requiresDefaultVertexBuffers)
        return buffer;
    const uint32_t needed = vertexCount > 1 ? vertexCount : 1;
    if (buffer != nullptr)
    {
        if (buffer->GetDesc().size >= uint64_t(needed) * kDefaultVertexElementSize[kind])
            return buffer;
        // Growing replaces the buffer, so a pointer from an earlier call must not be kept across a
        // call that asks for more vertices.
        DeleteBuffer(buffer);
        buffer = nullptr;
    }
    // Rounding up saves rebuilding for slightly larger requests: 100 vertices make a buffer for
    // 128, which then also serves 120.
    buffer = MakeDefaultVertexBuffer(kind, NextPowerOfTwo(needed));
    return buffer;
}

void GfxDevice::CreateDefaultVertexBuffers()
{
    for (int32_t kind = 0; kind < 2; ++kind)
    {
        // Existing buffers are kept, so a repeated call makes only what is absent.
        if (m_DefaultVertexBuffers[kind] == nullptr)
            m_DefaultVertexBuffers[kind] = MakeDefaultVertexBuffer(kind, 1);
    }
}

void GfxDevice::DestroyDeviceResources()
{
    m_Immediate.Close();
    m_Immediate.ResetCurrentVertex();
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        // Clearing the pointer keeps a second call from deleting the buffer again and lets the
        // creation functions make a new one.
        buffer = nullptr;
    }
}

// ---- Buffer list

void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    if (m_BufferListHead == nullptr)
    {
        // The list is circular, so a lone buffer points to itself. Linked buffers thus never have
        // null links, which UnlinkBuffer uses to tell them from unlinked ones.
        buffer->m_ListPrev = buffer;
        buffer->m_ListNext = buffer;
    }
    else
    {
        GfxBuffer* tail = m_BufferListHead->m_ListPrev;
        buffer->m_ListNext = m_BufferListHead;
        buffer->m_ListPrev = tail;
        tail->m_ListNext = buffer;
        m_BufferListHead->m_ListPrev = buffer;
    }
    // The buffer was inserted between tail and head, so moving the head to it puts the newest
    // first: linking A, then B, gives B, A and back to B.
    m_BufferListHead = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    // A null link means the buffer is in no list, so unlinking it twice does nothing.
    if (buffer->m_ListNext == nullptr)
        return;
    if (buffer->m_ListNext == buffer)
    {
        m_BufferListHead = nullptr;
    }
    else
    {
        buffer->m_ListPrev->m_ListNext = buffer->m_ListNext;
        buffer->m_ListNext->m_ListPrev = buffer->m_ListPrev;
        // The head must move on before the links are cleared, or the list would start at a buffer
        // that has left it.
        if (m_BufferListHead == buffer)
            m_BufferListHead = buffer->m_ListNext;
    }
    buffer->m_ListPrev = nullptr;
    buffer->m_ListNext = nullptr;
}
