/*
 * Fills a wrapper's table of GL function pointers for one context level and answers the version
 * and the display name of a level. LoadGLEntryPoints first assigns the core names, then tries
 * extension names for entries that are still empty, so the order of its steps decides which
 * variant wins. Addresses come from the resolver it is given; ResolveGLEntryPoint has that shape,
 * searches the process's own symbols and puts a counting function in place of glReadPixels. Levels
 * run from 1 to 12: 1 to 4 are OpenGL ES, 5 to 12 desktop GL. An entry for which no name resolves
 * can stay null, so optional ones need a test before use.
 */
#include "gles/GLEntryPointsGLES.h"

#include "core/config/CommandLine.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "gles/GLWrapperGLES.h"

namespace
{
// Indexed by level - 1, like the two name tables below, so the three must keep the same order:
// level 7 reads index 6, which is 4.0 here and " <OpenGL 4.0>" there. Levels 3 and 4 have equal
// rows; only their names tell them apart.
const GLContextLevelVersion kLevelVersions[12] = {
    {2, 0, 0xE3},     {3, 0, 0xFF7},    {3, 1, 0xCFF7},   {3, 1, 0xCFF7},   {3, 2, 0x201FFF}, {3, 3, 0x201FFF},
    {4, 0, 0x201FFF}, {4, 1, 0x233FFF}, {4, 2, 0x233FFF}, {4, 3, 0x23FFFF}, {4, 4, 0x23FFFF}, {4, 5, 0x23FFFF},
};
const char* const kLevelNames[12] = {" <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>",
                                     " <OpenGL 3.2>",    " <OpenGL 3.3>",    " <OpenGL 4.0>",    " <OpenGL 4.1>",
                                     " <OpenGL 4.2>",    " <OpenGL 4.3>",    " <OpenGL 4.4>",    " <OpenGL 4.5>"};
const char* const kClampedLevelNames[12] = {
    " <OpenGL ES 2.0 (no extensions)>", " <OpenGL ES 3.0 (no extensions)>", " <OpenGL ES 3.1 (no extensions)>",
    " <OpenGL ES 3.1 AEP (no extensions)>", " <OpenGL 3.2 (no extensions)>", " <OpenGL 3.3 (no extensions)>",
    " <OpenGL 4.0 (no extensions)>", " <OpenGL 4.1 (no extensions)>", " <OpenGL 4.2 (no extensions)>",
    " <OpenGL 4.3 (no extensions)>", " <OpenGL 4.4 (no extensions)>", " <OpenGL 4.5 (no extensions)>"};

// Stores the resolved name into the entry when the entry is still empty.
template <typename Fn>
void Fill(Fn& entry, GLEntryPointResolver resolve, const char* name)
{
    // The first name that resolves wins, since a filled entry is never replaced. Calls for the
    // same entry are therefore listed by preference, and a failed lookup leaves the entry empty
    // for the next one.
    if (entry != nullptr)
        return;
    if (void* address = resolve(name))
        entry = reinterpret_cast<Fn>(address);
}
// Every read-back through the tables is counted (a frame shown without one must not make any).
std::atomic<uint64_t> gReadPixelsCalls{0};
// Written once, inside the call_once of ResolveGLEntryPoint, before the counting function's
// address can be handed out.
PFNGLREADPIXELSPROC gDriverReadPixels = nullptr;

// Stands in the table where the driver's function would be, so its signature and calling
// convention must match glReadPixels exactly. It needs no null test because the resolver gives out
// its address only when the driver's function was found.
void GL_APIENTRY CountedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    gReadPixelsCalls.fetch_add(1, std::memory_order_relaxed);
    gDriverReadPixels(x, y, width, height, format, type, pixels);
}
} // namespace

// The total is for the whole process, over all contexts and threads, and is never reset; a caller
// that wants the count for one frame compares two readings.
uint64_t GetGLReadPixelsCallCount()
{
    // Relaxed order is enough: the number guards no other data.
    return gReadPixelsCalls.load(std::memory_order_relaxed);
}

void* ResolveGLEntryPoint(const char* name)
{
    // The program's own global symbols: the GL library it links exports the real functions
    // there (the driver's address lookup answers a stub for any name, so it is not used).
    static void* handle = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // A null path gives a handle to the main program, through which dlsym also finds symbols
        // of the libraries loaded with it. The handle is never closed.
        handle = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY);
        if (handle != nullptr)
            gDriverReadPixels = reinterpret_cast<PFNGLREADPIXELSPROC>(dlsym(handle, "glReadPixels"));
    });
    // The once flag is used up even when dlopen fails, so every later lookup then answers null
    // too.
    if (handle == nullptr)
        return nullptr;
    // A missing driver function is reported as null, not hidden behind the counting function,
    // which would call through a null pointer.
    if (std::strcmp(name, "glReadPixels") == 0)
        return gDriverReadPixels != nullptr ? reinterpret_cast<void*>(&CountedReadPixels) : nullptr;
    return dlsym(handle, name);
}

const GLContextLevelVersion* GetContextLevelVersion(int32_t level)
{
    // The answer points into this static table, so it stays valid for the life of the program and
    // is the same for every call with that level. Levels outside 1 to 12, such as 0 or 13, give
    // null.
    static GLContextLevelVersion table[12];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 12; ++i)
            table[i] = kLevelVersions[i];
    });
    return level >= 1 && level <= 12 ? &table[level - 1] : nullptr;
}

const char* GetContextLevelName(int32_t level)
{
    if (level < 1 || level > 12)
        return " <OpenGL>";
    // The argument changes only the text returned here. Both tables hold string literals, so the
    // caller has nothing to free.
    return HasCommandLineArgument("force-clamped") ? kClampedLevelNames[level - 1] : kLevelNames[level - 1];
}

void LoadGLEntryPoints(GLWrapperGLES& wrapper, int32_t level, GLEntryPointResolver resolve)
{
    GLEntryPointsGLES& gl = wrapper.gl;
    // The conditions below ask the wrapper, so its extension queries must already work when this
    // function is called.
    auto ext = [&wrapper](const char* name) { return wrapper.QueryExtension(name); };

    // 1. Every core name (the optional ones are filled below, under their conditions).
#define TOLVA_GLES_LOAD_CORE(name, type, core) \
    if (core)                                  \
        gl.name = reinterpret_cast<type>(resolve(#name));
    // Unlike Fill, this assigns without looking at the old value: a core name that does not
    // resolve sets its entry to null, which opens it to the extension names below. It must
    // therefore run before every Fill.
    TOLVA_GLES_ENTRY_POINTS(TOLVA_GLES_LOAD_CORE)
#undef TOLVA_GLES_LOAD_CORE

    if (ext("GL_ARB_draw_buffers_blend"))
    {
        Fill(gl.glBlendFuncSeparatei, resolve, "glBlendFuncSeparateiARB");
        Fill(gl.glBlendEquationi, resolve, "glBlendEquationiARB");
        Fill(gl.glBlendEquationSeparatei, resolve, "glBlendEquationSeparateiARB");
    }
    Fill(gl.glGetTextureParameteriv, resolve, "glGetTextureParameteriv");
    Fill(gl.glGetTextureLevelParameteriv, resolve, "glGetTextureLevelParameteriv");

    // Multisampled render targets: the EXT storage entry replaces the core one.
    if (void* address = resolve("glRenderbufferStorageMultisampleEXT"))
        gl.glRenderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(address);
    // For the texture attachment EXT is preferred to IMG. For the renderbuffer storage the IMG,
    // APPLE and NV names, in that order, count only when neither the core nor the EXT name gave an
    // address.
    Fill(gl.glFramebufferTexture2DMultisample, resolve, "glFramebufferTexture2DMultisampleEXT");
    Fill(gl.glRenderbufferStorageMultisample, resolve, "glRenderbufferStorageMultisampleIMG");
    Fill(gl.glFramebufferTexture2DMultisample, resolve, "glFramebufferTexture2DMultisampleIMG");
    Fill(gl.glRenderbufferStorageMultisample, resolve, "glRenderbufferStorageMultisampleAPPLE");
    Fill(gl.glResolveMultisampleFramebufferAPPLE, resolve, "glResolveMultisampleFramebufferAPPLE");
    Fill(gl.glRenderbufferStorageMultisample, resolve, "glRenderbufferStorageMultisampleNV");

    // The debug functions carry the KHR suffix on OpenGL ES but none on desktop GL, so the level
    // picks the spelling.
    const bool es = IsGLESLevel(level);
    Fill(gl.glDebugMessageControl, resolve, es ? "glDebugMessageControlKHR" : "glDebugMessageControl");
    Fill(gl.glDebugMessageCallback, resolve, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback");
    Fill(gl.glDebugMessageInsert, resolve, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert");
    Fill(gl.glObjectLabel, resolve, es ? "glObjectLabelKHR" : "glObjectLabel");
    Fill(gl.glGetObjectLabel, resolve, es ? "glGetObjectLabelKHR" : "glGetObjectLabel");
    Fill(gl.glPushDebugGroup, resolve, es ? "glPushDebugGroupKHR" : "glPushDebugGroup");
    Fill(gl.glPopDebugGroup, resolve, es ? "glPopDebugGroupKHR" : "glPopDebugGroup");

    Fill(gl.glPushGroupMarkerEXT, resolve, "glPushGroupMarkerEXT");
    Fill(gl.glPopGroupMarkerEXT, resolve, "glPopGroupMarkerEXT");
    Fill(gl.glLabelObjectEXT, resolve, "glLabelObjectEXT");
    Fill(gl.glGetObjectLabelEXT, resolve, "glGetObjectLabelEXT");

    // Only the last name differs between the passes: the 64-bit result is looked up as EXT first
    // and as NV second. Entries filled in the first pass are left alone by the second.
    for (int pass = 0; pass < 2; ++pass)
    {
        Fill(gl.glGenQueries, resolve, "glGenQueriesEXT");
        Fill(gl.glDeleteQueries, resolve, "glDeleteQueriesEXT");
        Fill(gl.glBeginQuery, resolve, "glBeginQueryEXT");
        Fill(gl.glEndQuery, resolve, "glEndQueryEXT");
        Fill(gl.glGetQueryObjectui64v, resolve, pass == 0 ? "glGetQueryObjectui64vEXT" : "glGetQueryObjectui64vNV");
    }

    if (level == 3 || level == 4)
    {
        Fill(gl.glTexBuffer, resolve, "glTexBufferEXT");
        // The same function, core since ES 3.2: libraries that export only core names (as the
        // vendor-neutral ES library does) have it under that name alone.
        Fill(gl.glTexBuffer, resolve, "glTexBuffer");
    }
    else if (level >= 10 && level <= 12)
        Fill(gl.glTexBuffer, resolve, "glTexBuffer");

    // Levels 10 to 12 are GL 4.3 to 4.5, where texture views are core; the ARB extension uses the
    // same unsuffixed name. In this and the later else-if chains the first condition that holds
    // settles the name: with both OES and EXT reported, only the OES name is tried, even if it
    // does not resolve.
    if ((level >= 10 && level <= 12) || ext("GL_ARB_texture_view"))
        Fill(gl.glTextureView, resolve, "glTextureView");
    else if (ext("GL_OES_texture_view"))
        Fill(gl.glTextureView, resolve, "glTextureViewOES");
    else if (ext("GL_EXT_texture_view"))
        Fill(gl.glTextureView, resolve, "glTextureViewEXT");

    if (ext("GL_OES_texture_3D"))
    {
        Fill(gl.glTexImage3D, resolve, "glTexImage3DOES");
        Fill(gl.glTexSubImage3D, resolve, "glTexSubImage3DOES");
    }
    if (ext("GL_OES_vertex_array_object"))
    {
        Fill(gl.glBindVertexArray, resolve, "glBindVertexArrayOES");
        Fill(gl.glDeleteVertexArrays, resolve, "glDeleteVertexArraysOES");
        Fill(gl.glGenVertexArrays, resolve, "glGenVertexArraysOES");
    }
    if (ext("GL_EXT_draw_buffers"))
        Fill(gl.glDrawBuffers, resolve, "glDrawBuffersEXT");
    else if (ext("GL_NV_draw_buffers"))
        Fill(gl.glDrawBuffers, resolve, "glDrawBuffersNV");
    if (ext("GL_NV_read_buffer"))
        Fill(gl.glReadBuffer, resolve, "glReadBufferNV");
    if (ext("GL_NV_framebuffer_blit"))
        Fill(gl.glBlitFramebuffer, resolve, "glBlitFramebufferNV");
    // Same arguments: target, count, attachments.
    if (ext("GL_EXT_discard_framebuffer"))
        Fill(gl.glInvalidateFramebuffer, resolve, "glDiscardFramebufferEXT");
    if (ext("GL_EXT_map_buffer_range"))
    {
        Fill(gl.glMapBufferRange, resolve, "glMapBufferRangeEXT");
        Fill(gl.glFlushMappedBufferRange, resolve, "glFlushMappedBufferRangeEXT");
        // Range mapping needs an unmap function as well, so both spellings are tried here, OES
        // before EXT.
        Fill(gl.glUnmapBuffer, resolve, "glUnmapBufferOES");
        Fill(gl.glUnmapBuffer, resolve, "glUnmapBufferEXT");
    }
    if (ext("GL_OES_map_buffer"))
    {
        Fill(gl.glMapBuffer, resolve, "glMapBufferOES");
        Fill(gl.glUnmapBuffer, resolve, "glUnmapBufferOES");
    }
    if (ext("GL_OES_get_program_binary"))
    {
        Fill(gl.glGetProgramBinary, resolve, "glGetProgramBinaryOES");
        Fill(gl.glProgramBinary, resolve, "glProgramBinaryOES");
    }
    if (ext("GL_OES_copy_image"))
        Fill(gl.glCopyImageSubData, resolve, "glCopyImageSubDataOES");
    else if (ext("GL_EXT_copy_image"))
        Fill(gl.glCopyImageSubData, resolve, "glCopyImageSubDataEXT");
    if (ext("GL_OES_tessellation_shader"))
        Fill(gl.glPatchParameteri, resolve, "glPatchParameteriOES");
    else if (ext("GL_EXT_tessellation_shader"))
        Fill(gl.glPatchParameteri, resolve, "glPatchParameteriEXT");
    // Both functions are looked up under the same extension, so the suffixes are not mixed when
    // neither entry was filled before.
    if (ext("GL_OES_draw_elements_base_vertex"))
    {
        Fill(gl.glDrawElementsBaseVertex, resolve, "glDrawElementsBaseVertexOES");
        Fill(gl.glDrawElementsInstancedBaseVertex, resolve, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (ext("GL_EXT_draw_elements_base_vertex"))
    {
        Fill(gl.glDrawElementsBaseVertex, resolve, "glDrawElementsBaseVertexEXT");
        Fill(gl.glDrawElementsInstancedBaseVertex, resolve, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (ext("GL_ARB_sparse_texture"))
        Fill(gl.glTexPageCommitment, resolve, "glTexPageCommitmentARB");
    else if (ext("GL_EXT_sparse_texture"))
        Fill(gl.glTexPageCommitment, resolve, "glTexPageCommitmentEXT");
    if (ext("GL_EXT_texture_storage"))
    {
        Fill(gl.glTexStorage2D, resolve, "glTexStorage2DEXT");
        Fill(gl.glTexStorage3D, resolve, "glTexStorage3DEXT");
    }
    if (ext("GL_KHR_blend_equation_advanced"))
        Fill(gl.glBlendBarrier, resolve, "glBlendBarrierKHR");
    else if (ext("GL_NV_blend_equation_advanced"))
        Fill(gl.glBlendBarrier, resolve, "glBlendBarrierNV");
    // The multisampled variant is looked up only inside this block, so it also needs an ES 3 level
    // and GL_OVR_multiview.
    if (IsGLES3Level(level) && ext("GL_OVR_multiview"))
    {
        Fill(gl.glFramebufferTextureMultiviewOVR, resolve, "glFramebufferTextureMultiviewOVR");
        if (ext("GL_OVR_multiview_multisampled_render_to_texture"))
            Fill(gl.glFramebufferTextureMultisampleMultiviewOVR, resolve, "glFramebufferTextureMultisampleMultiviewOVR");
    }
    // These two are tried at every level with no extension test; where the library does not export
    // them the entries are left as they were.
    Fill(gl.glTexImage2DMultisample, resolve, "glTexImage2DMultisample");
    Fill(gl.glTexStorage2DMultisample, resolve, "glTexStorage2DMultisample");
    if (ext("GL_ARB_direct_state_access"))
        Fill(gl.glGetTextureParameteriv, resolve, "glGetTextureParameteriv");
}
