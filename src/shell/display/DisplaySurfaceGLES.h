#pragma once
// The shell's operations on an OpenGL ES display surface: the shown colour over the layer's
// renderbuffer, the target the engine renders at another size (a texture, with a multisample
// renderbuffer in front of it when multisampling), the depth storage and the engine surfaces
// over them; recreation from the wanted parameters; and the present: resolve, capture, copy
// into the shown colour, discards, show. Every GL operation runs with the surface's context
// current. Main thread (the presenting thread for the present).
#include <cstdint>

#include "shell/display/DisplaySurface.h"
#include "shell/display/RenderingSurfaceParams.h"

class EAGLContext;

inline constexpr char kInitRenderingApiAssertion[] = "api == apiOpenGLES2 || api == apiOpenGLES3";

// What the selected API lets every surface use; set by InitRenderingGLES.
struct SurfaceFeaturesGLES
{
    bool discardSupported = false;
    bool msaaSupported = false;
    bool packedDepthStencilSupported = false;
};
const SurfaceFeaturesGLES& GetSurfaceFeaturesGLES();
void SetSurfaceFeaturesGLES(const SurfaceFeaturesGLES& features);

// OpenGL ES 3 has everything; OpenGL ES 2 asks for the three extensions. Another API fails
// the assertion and changes nothing.
void InitRenderingGLES();

void CreateSystemColorBufferGLES(TolvaDisplaySurfaceGLES* surface);
void DestroySystemColorBufferGLES(TolvaDisplaySurfaceGLES* surface);
void CreateTargetColorBufferGLES(TolvaDisplaySurfaceGLES* surface);
void DestroyTargetColorBufferGLES(TolvaDisplaySurfaceGLES* surface);
void CreateDepthBufferGLES(TolvaDisplaySurfaceGLES* surface);
void DestroyDepthBufferGLES(TolvaDisplaySurfaceGLES* surface);
void CreateEngineSurfacesGLES(TolvaDisplaySurfaceGLES* surface);
void DestroyEngineSurfacesGLES(TolvaDisplaySurfaceGLES* surface);
// Nothing to do on OpenGL ES.
void StartFrameRenderingGLES(TolvaDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(TolvaDisplaySurfaceGLES* surface);
// Resolve, capture, render-plug-in notice, copy of the target into the shown colour, discards.
void PreparePresentGLES(TolvaDisplaySurfaceGLES* surface);
// A frame drawn but not shown (the shell's forced frames): resolved and captured when a frame
// capture is pending, nothing else.
void CaptureUnpresentedFrameGLES(TolvaDisplaySurfaceGLES* surface);
// Shows the system colour.
void PresentGLES(TolvaDisplaySurfaceGLES* surface);

// Which objects a recreation made again.
struct SurfaceRecreation
{
    bool systemColor = false;
    bool targetColor = false;
    bool depth = false;
    bool engineSurfaces = false;
};
// The recreation of a surface for a new system size (pixels) and the wanted parameters.
SurfaceRecreation RecreateSurfaceGLES(TolvaDisplaySurfaceGLES* surface, const RenderingSurfaceParams& params, uint32_t systemWidth,
                                      uint32_t systemHeight);

// A new context with the same API sharing the context's objects; null when none can be made.
// The caller owns it.
EAGLContext* CreateSharedContextGLES(EAGLContext* context);
void TolvaMakeCurrentContextGLES(EAGLContext* context);
EAGLContext* TolvaCurrentContextGLES();

// Makes a context current for a scope and makes the one before current again at its end (when
// they differ). The surface form does nothing for a Metal surface.
class ScopedContextGLES
{
public:
    explicit ScopedContextGLES(EAGLContext* context);
    explicit ScopedContextGLES(TolvaDisplaySurfaceBase* surface);
    ~ScopedContextGLES();
    ScopedContextGLES(const ScopedContextGLES&) = delete;
    ScopedContextGLES& operator=(const ScopedContextGLES&) = delete;

private:
    void Enter(EAGLContext* context);

    EAGLContext* m_Previous = nullptr;
    bool m_Switched = false;
};
