#pragma once
// The OpenGL ES device's render surface record: the engine's record with the GL storage that
// backs a surface without a texture, and the graphics format.
#include <atomic>
#include <cstdint>

#include "gfx/device/RenderSurface.h"

struct RenderSurfaceGLES : RenderSurfaceBase
{
    // Colour storage without a texture, or the depth storage.
    uint32_t renderbuffer = 0;
    // Graphics format; 0 none.
    uint32_t format = 0;
    // A separate stencil renderbuffer of a depth surface; 0 none.
    uint32_t stencilRenderbuffer = 0;
    // Shared by the copies of one surface (they are byte copies of the record); the storage
    // goes with the last of them. Null before the storage is made.
    std::atomic<int32_t>* sharedCount = nullptr;
};

inline RenderSurfaceGLES* AsSurfaceGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}
inline const RenderSurfaceGLES* AsSurfaceGLES(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}
// A placeholder surface (no storage) is never attached.
inline bool HasSurfaceStorage(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceNoStorage) == 0;
}
