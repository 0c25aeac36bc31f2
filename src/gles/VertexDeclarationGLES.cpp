/*
 * Builds vertex declarations as plain copies of a channel layout and, at draw time, walks the
 * requested channels to set a GL attribute for each one that has data. The cache's make and free
 * hooks lead to the static create and destroy functions here. Channels that no stream supplies can
 * come from the device's default vertex buffer, and attributes above 0 that a draw leaves unused
 * are switched off at the end.
 */
#include "gles/VertexDeclarationGLES.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/BufferGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/DeviceServicesGLES.h"
#include "gles/GLWrapperGLES.h"

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    // Runs here because virtual calls no longer reach this class's FreeDeclaration once this
    // destructor has ended.
    Clear();
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    VertexDeclarationGLES* declaration = TOLVA_NEW_ALIGNED(VertexDeclarationGLES, kMemGfxDevice, 16)();
    std::memcpy(static_cast<void*>(declaration->channels), &layout, sizeof(declaration->channels));
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    TOLVA_DELETE(declaration, kMemGfxDevice);
}

void SetVertexAttributes(GLWrapperGLES& wrapper, DeviceServicesGLES& device, uint32_t channelMask, const VertexDeclarationGLES& declaration,
                         const VertexStreamGLES* streams, uint32_t firstVertex, uint32_t defaultStream, uint32_t defaultVertexCount)
{
    const int32_t maxAttributes = std::min(GetGraphicsCaps().gles.maxVertexAttribs, int32_t(GLWrapperGLES::kMaxVertexAttribs));
    uint32_t used = 0;
    int32_t attribute = 0;
    for (int channel = 0; channel < kVertexChannelCountGLES && (channelMask >> channel) != 0; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        // Every channel in the mask takes an index, bound or not, so the shader's inputs line up.
        const int32_t index = attribute++;
        const ChannelInfo& info = declaration.channels[channel];
        // Streams below defaultStream index the caller's array, defaultStream itself means the
        // default buffer, and higher numbers are skipped, as is a channel with no components.
        if (info.dimension == 0 || info.stream > defaultStream)
            continue;
        const bool isDefault = info.stream == defaultStream;
        if (isDefault && defaultVertexCount == 0)
            continue;
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        if (isDefault)
        {
            buffer = device.GetDefaultVertexBuffer(0, defaultVertexCount, stride);
        }
        else
        {
            buffer = streams[info.stream].buffer;
            stride = streams[info.stream].stride;
        }
        if (buffer == nullptr)
            continue;
        if (index >= maxAttributes)
        {
            PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", index, maxAttributes);
            continue;
        }
        const DataBufferGLES* data = static_cast<BufferGLES*>(buffer)->dataBuffer;
        used |= 1u << index;
        // The first vertex is folded into the pointer: stride 32, offset 12 and firstVertex 10
        // start the attribute at byte 332. The product is taken in 64 bits so it cannot wrap.
        wrapper.SetVertexAttrib(index, data != nullptr ? data->buffer : 0, info.format, info.dimension, stride,
                                info.offset + uint64_t(stride) * firstVertex);
    }
    for (int32_t index = 1; index < maxAttributes; ++index)
        if ((used & (1u << index)) == 0)
            wrapper.DisableVertexAttrib(index);
}
