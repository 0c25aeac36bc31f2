// Draws, clears, buffer data and framebuffer copies of the GL wrapper: the GL calls that do
// work, with their bindings through the wrapper's caches.
#include <cstring>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"

namespace
{
// The scaled-resolve filter of the multisample resolve extension.
constexpr GLenum kScaledResolveNicest = 0x90BB;
constexpr GLenum kCoverageSamples = 0x8ED4;
constexpr GLenum kCoverageBuffers = 0x8ED3;
} // namespace

// A program with tessellation stages accepts only patches, so the caller's topology is ignored
// while one is current.
uint32_t GLWrapperGLES::DrawMode(int32_t topology) const
{
    return m_CurrentProgramHasTessellation ? GL_PATCHES : GetGLTopology(topology);
}

void GLWrapperGLES::DrawArrays(int32_t topology, int32_t firstVertex, int32_t vertexCount, int32_t instanceCount)
{
    const GLenum mode = DrawMode(topology);
    // A count of 0 or 1, or a GPU without instancing, takes the plain call and draws the geometry
    // once.
    if (instanceCount >= 2 && (GetGraphicsCaps().featureFlags & kGfxFeatureInstancing) != 0)
        gl.glDrawArraysInstanced(mode, firstVertex, vertexCount, instanceCount);
    else
        gl.glDrawArrays(mode, firstVertex, vertexCount);
}

void GLWrapperGLES::DrawIndexed(int32_t topology, uint64_t indexOffset, int32_t indexCount, int32_t baseVertex, int32_t instanceCount,
                                int32_t indexSize)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The whole draw is dropped with a warning, because reading 32 bit indices as 16 bit ones
    // would fetch the wrong vertices.
    if (indexSize == kGLIndexSize32 && !caps.has32BitIndexBuffers)
    {
        WarningString("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
        return;
    }
    const GLenum type = indexSize == kGLIndexSize32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    const GLenum mode = DrawMode(topology);
    const bool instanced = instanceCount >= 2 && (caps.featureFlags & kGfxFeatureInstancing) != 0;
    // With an index buffer bound, GL reads this pointer argument as a byte offset into it, not as
    // an address. Starting at index 300 of 16 bit indices therefore means an offset of 600.
    const void* offset = reinterpret_cast<const void*>(uintptr_t(indexOffset));
    // A base vertex the GPU cannot take is dropped.
    if (baseVertex != 0 && caps.gles.hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, indexCount, type, offset, instanceCount, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, indexCount, type, offset, baseVertex);
        return;
    }
    if (instanced)
        gl.glDrawElementsInstanced(mode, indexCount, type, offset, instanceCount);
    else
        gl.glDrawElements(mode, indexCount, type, offset);
}

void GLWrapperGLES::DrawArraysIndirect(int32_t topology, uint32_t buffer, uint64_t offset)
{
    // The bind is skipped when the cache already holds this buffer. An invalid cache forces it,
    // since the GL binding may then differ from what was recorded.
    if (!m_CacheValid || m_BoundBuffer[kGLBufferDrawIndirect] != buffer)
    {
        m_BoundBuffer[kGLBufferDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    gl.glDrawArraysIndirect(GetGLTopology(topology), reinterpret_cast<const void*>(uintptr_t(offset)));
}

void GLWrapperGLES::DrawIndexedIndirect(int32_t topology, uint32_t buffer, uint64_t offset)
{
    if (!m_CacheValid || m_BoundBuffer[kGLBufferDrawIndirect] != buffer)
    {
        m_BoundBuffer[kGLBufferDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    // The index type is fixed to 16 bit here, with no size argument to select another. The offset
    // is in bytes and locates the draw arguments in the indirect buffer, not the indices.
    gl.glDrawElementsIndirect(GetGLTopology(topology), GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(uintptr_t(offset)));
}

void GLWrapperGLES::DispatchCompute(uint32_t x, uint32_t y, uint32_t z)
{
    gl.glDispatchCompute(x, y, z);
}

void GLWrapperGLES::DispatchComputeIndirect(uint32_t buffer, uint64_t offset)
{
    if (!m_CacheValid || m_BoundBuffer[kGLBufferDispatchIndirect] != buffer)
    {
        m_BoundBuffer[kGLBufferDispatchIndirect] = buffer;
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer);
    }
    // Unlike the indirect draws, this entry point takes the byte offset as an integer, so no
    // pointer cast is needed.
    gl.glDispatchComputeIndirect(GLintptr(offset));
}

// The mask holds GL buffer bits, and a clear value is read only when its bit is set, so color may
// be null without the colour bit. glClear also obeys the scissor rectangle and the depth and
// stencil write masks; nothing here sets them, so the caller must have them right beforehand.
void GLWrapperGLES::Clear(uint32_t mask, const float color[4], bool alphaOnly, int32_t stencil, float depth)
{
    if (mask == 0)
        return;
    // The colour mask is not part of the cache: it is put back right after the clear.
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // The float and double versions are separate entry points, and a context may offer just
        // one of them.
        if (GetGraphicsCaps().gles.hasClearDepthf)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(double(depth));
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Kind 0 hands the queued commands to the driver without waiting, kind 1 blocks until the GPU has
// finished them, and other values do nothing.
void GLWrapperGLES::Submit(int32_t kind)
{
    if (kind == 0)
        gl.glFlush();
    else if (kind == 1)
        gl.glFinish();
}

void GLWrapperGLES::SetDrawBuffers(int32_t count, const uint32_t* attachments)
{
    // OpenGL ES has no glDrawBuffer, so even a single attachment goes through the array call
    // there. On desktop a count of 0 or 1 reads attachments[0], so the array must hold at least
    // one entry.
    if (count > 1 || IsGLESLevel(GetGraphicsCaps().gles.level))
        gl.glDrawBuffers(count, attachments);
    else
        gl.glDrawBuffer(attachments[0]);
}

// GL answers these queries for the framebuffer bound at the time, so bind the one of interest
// first.
GLFramebufferBitsGLES GLWrapperGLES::GetFramebufferBits() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLFramebufferBitsGLES bits;
    bits.redBits = GetInteger(GL_RED_BITS);
    bits.greenBits = GetInteger(GL_GREEN_BITS);
    bits.blueBits = GetInteger(GL_BLUE_BITS);
    bits.alphaBits = GetInteger(GL_ALPHA_BITS);
    bits.depthBits = GetInteger(GL_DEPTH_BITS);
    bits.stencilBits = GetInteger(GL_STENCIL_BITS);
    // The multisample and coverage enums are queried only where supported, as an unknown enum
    // would queue a GL error; otherwise those fields keep their defaults.
    if (caps.hasMultiSample)
    {
        bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
        bits.samples = GetInteger(GL_SAMPLES);
    }
    if (caps.gles.hasCoverageSamples)
    {
        bits.coverageSamples = GetInteger(kCoverageSamples);
        bits.coverageBuffers = GetInteger(kCoverageBuffers);
    }
    return bits;
}

uint32_t GLWrapperGLES::CreateRenderbuffer(int32_t samples, uint32_t format, int32_t width, int32_t height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    // The format is an unchecked index into the table, so it must be below kGraphicsFormatCount.
    const uint32_t internal = m_Tables->GetFormat(format).internalFormat;
    // One sample means ordinary storage. A request for 4 samples on a GPU without multisampling
    // also gets single-sampled storage instead of failing.
    if (samples > 1 && GetGraphicsCaps().hasMultiSample)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

// The caller's name is overwritten with kGLNoName, which makes a second call with the same
// variable a no-op.
void GLWrapperGLES::DeleteRenderbuffer(uint32_t& name)
{
    if (name == 0 || name == kGLNoName)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLuint renderbuffer = name;
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    name = kGLNoName;
}

// Null data allocates the storage with undefined contents. The new buffer is still bound to its
// target on return.
uint32_t GLWrapperGLES::CreateBuffer(int32_t targetClass, uint64_t size, const void* data, uint32_t usage)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    const uint32_t target = BindBuffer(name, targetClass);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    return name;
}

// This respecifies the whole storage, so size may differ from the previous one and the old
// contents are lost; use BufferSubData to keep them.
void GLWrapperGLES::BufferData(uint32_t name, int32_t targetClass, uint64_t size, const void* data, uint32_t usage)
{
    const uint32_t target = BindBuffer(name, targetClass);
    gl.glBufferData(target, GLsizeiptr(size), data, usage);
    if (GetGraphicsCaps().gles.unbindBufferAfterUse)
        UnbindBuffer(targetClass);
}

// The range must lie inside storage already allocated by CreateBuffer or BufferData, because this
// call cannot grow it.
void GLWrapperGLES::BufferSubData(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t size, const void* data)
{
    const uint32_t target = BindBuffer(name, targetClass);
    gl.glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    if (GetGraphicsCaps().gles.unbindBufferAfterUse)
        UnbindBuffer(targetClass);
}

void* GLWrapperGLES::MapBuffer(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t length, uint32_t access)
{
    const uint32_t target = BindBuffer(name, targetClass);
    void* mapped = gl.glMapBufferRange(target, GLintptr(offset), GLsizeiptr(length), access);
    // Unbinding does not end the mapping, which belongs to the buffer object. The pointer stays
    // valid until UnmapBuffer binds the same name again and unmaps it.
    if (GetGraphicsCaps().gles.unbindBufferAfterUse)
        UnbindBuffer(targetClass);
    return mapped;
}

void GLWrapperGLES::UnmapBuffer(uint32_t name, int32_t targetClass)
{
    const uint32_t target = BindBuffer(name, targetClass);
    gl.glUnmapBuffer(target);
    if (GetGraphicsCaps().gles.unbindBufferAfterUse)
        UnbindBuffer(targetClass);
}

// The offset counts from the start of the mapped range, not of the buffer. With a mapping that
// begins at byte 256, flushing buffer bytes 320 to 383 takes offset 64 and length 64. The range
// must have been mapped with the explicit flush bit.
void GLWrapperGLES::FlushMappedBuffer(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t length)
{
    const uint32_t target = BindBuffer(name, targetClass);
    gl.glFlushMappedBufferRange(target, GLintptr(offset), GLsizeiptr(length));
    if (GetGraphicsCaps().gles.unbindBufferAfterUse)
        UnbindBuffer(targetClass);
}

void GLWrapperGLES::CopyBufferSubData(uint32_t source, uint32_t destination, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size)
{
    // The dedicated copy targets leave the vertex, index and other bindings alone. Source and
    // destination may be the same buffer as long as the two ranges do not overlap.
    BindBuffer(destination, kGLBufferCopyWrite);
    if (!m_CacheValid || m_BoundBuffer[kGLBufferCopyRead] != source)
    {
        m_BoundBuffer[kGLBufferCopyRead] = source;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, source);
    }
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(sourceOffset), GLintptr(destinationOffset), GLsizeiptr(size));
}

void GLWrapperGLES::ClearBuffer(uint32_t name, int32_t targetClass, uint64_t offset, uint64_t length)
{
    // Invalidating the range lets the driver skip preserving the old bytes, which is fine because
    // the memset overwrites the full length.
    void* mapped = MapBuffer(name, targetClass, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (mapped != nullptr)
        std::memset(mapped, 0, size_t(length));
    UnmapBuffer(name, targetClass);
}

void GLWrapperGLES::BlitFramebuffer(const FramebufferHandleGLES& source, int32_t readBuffer, const FramebufferHandleGLES& destination,
                                    const FramebufferHandleGLES& intermediate, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                    int32_t sourceHeight, int32_t destinationX, int32_t destinationY, int32_t destinationWidth,
                                    int32_t destinationHeight, int32_t blitKind)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // These are copies, not references, so the binds below cannot alter what is restored at the
    // end.
    const FramebufferHandleGLES previousDraw = m_BoundFramebuffer[0];
    const FramebufferHandleGLES previousRead = m_BoundFramebuffer[1];

    // The source goes on the draw binding first because GL_SAMPLE_BUFFERS describes the draw
    // framebuffer.
    BindFramebuffer(0, source);
    const bool multisampled = GetInteger(GL_SAMPLE_BUFFERS) != 0;
    const bool sizeDiffers = sourceWidth != destinationWidth || sourceHeight != destinationHeight;
    GLenum filter = GL_NEAREST;
    if (sizeDiffers)
        filter = multisampled ? kScaledResolveNicest : GL_LINEAR;

    // Depth copies must not go through sRGB conversion.
    bool restoreSRGB = false;
    if (caps.hasSRGB && caps.disableSRGBWriteOnBlit && IsEnabled(kGLEnableFramebufferSRGB) && (blitKind & 1) != 0)
    {
        Disable(kGLEnableFramebufferSRGB);
        restoreSRGB = true;
    }

    // The read buffer is state of each framebuffer, so it is queried before the source takes over
    // the read binding.
    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    // A readBuffer of 1 leaves the selection untouched, here and at the restore. Framebuffer name
    // 0 is the default one, which has no colour attachments, so it always uses code 2.
    if (readBuffer != 1)
        gl.glReadBuffer(GLName(source) == 0 ? GetGLReadBuffer(2) : GetGLReadBuffer(readBuffer));

    const GLbitfield mask = GetGLBlitMask(blitKind);
    // The blit takes opposite corners rather than sizes: a source at (10, 20) of 100 by 50 ends at
    // (110, 70).
    const GLint x1 = sourceX + sourceWidth;
    const GLint y1 = sourceY + sourceHeight;
    // Plain GL cannot resolve and scale in one blit. Going from 1920x1080 multisampled to 960x540,
    // the first blit resolves at 1920x1080 into the intermediate and the second shrinks it with
    // linear filtering. The intermediate must be single-sampled and cover the source rectangle at
    // its original position.
    if (sizeDiffers && multisampled && !caps.gles.hasScaledResolveBlit)
    {
        // Resolve at the source size first, then scale the resolved image.
        BindFramebuffer(0, intermediate);
        gl.glBlitFramebuffer(sourceX, sourceY, x1, y1, sourceX, sourceY, x1, y1, mask, GL_NEAREST);
        BindFramebuffer(1, intermediate);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, x1, y1, destinationX, destinationY, destinationX + destinationWidth,
                             destinationY + destinationHeight, mask, GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, x1, y1, destinationX, destinationY, destinationX + destinationWidth,
                             destinationY + destinationHeight, mask, filter);
    }

    // The read framebuffer comes back before its read buffer, since glReadBuffer acts on whichever
    // framebuffer is bound for reading.
    BindFramebuffer(1, previousRead);
    if (readBuffer != 1)
        gl.glReadBuffer(GLenum(previousReadBuffer));
    BindFramebuffer(0, previousDraw);
    if (restoreSRGB)
        Enable(kGLEnableFramebufferSRGB);
}

void GLWrapperGLES::BlitFramebufferSimple(const FramebufferHandleGLES& source, int32_t readBuffer, const FramebufferHandleGLES& destination,
                                          int32_t width, int32_t height, int32_t blitKind)
{
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer)
        return;
    // Source and destination sizes are equal here, so the two-step path that binds the
    // intermediate is never taken and this placeholder goes unused.
    const FramebufferHandleGLES noIntermediate = {0, GLContextHandleGLES(~uintptr_t(0))};
    BlitFramebuffer(source, readBuffer, destination, noIntermediate, 0, 0, width, height, 0, 0, width, height, blitKind);
}
