#pragma once
// Vertex declarations of the GL back end: a plain copy of the channel layout, turned into GL
// attribute pointers at draw time.
#include <cstdint>

#include "core/vertexdata/VertexData.h"
#include "gfx/caches/VertexDeclarationCache.h"
#include "gfx/device/VertexDeclaration.h"

class DeviceServicesGLES;
class GfxBuffer;
class GLWrapperGLES;

inline constexpr int kVertexChannelCountGLES = 8;

class alignas(16) VertexDeclarationGLES : public VertexDeclaration
{
public:
    ChannelInfo channels[kVertexChannelCountGLES] = {};
};
static_assert(sizeof(ChannelInfo) * kVertexChannelCountGLES == sizeof(VertexChannelsLayout), "a declaration copies the whole layout");

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override;

    static VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout);
    static void DestroyVertexDeclaration(VertexDeclaration* declaration);

protected:
    VertexDeclaration* MakeDeclaration(const VertexChannelsLayout& key) override { return CreateVertexDeclaration(key); }
    void FreeDeclaration(VertexDeclaration* declaration) override { DestroyVertexDeclaration(declaration); }
};

// One vertex stream of a draw: its buffer (a BufferGLES on this back end) and stride.
struct VertexStreamGLES
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// Points the GL vertex attributes at the channels in the mask, in channel order, and
// disables the attributes left over from earlier draws (except attribute 0).
void SetVertexAttributes(GLWrapperGLES& wrapper, DeviceServicesGLES& device, uint32_t channelMask, const VertexDeclarationGLES& declaration,
                         const VertexStreamGLES* streams, uint32_t firstVertex, uint32_t defaultStream, uint32_t defaultVertexCount);
