#pragma once
// The engine's side of the displays' rendering surfaces: it wraps the GL objects the shell
// makes on a display into engine render surfaces, binds them, copies a rendered frame into the
// shown colour and reads a presented picture back; plus the OpenGL ES support functions the
// shell and the back end share (extensions, framebuffer binds through the back end's cache,
// the current context, framebuffers made by the shell) and the player settings the surfaces
// are made from. Everything answers nothing or does nothing while no OpenGL ES device runs.
#include <cstdint>

struct BackBufferTextureRecord;
struct CapturedFramePixels;
struct RenderSurfaceBase;

// What a native object is wrapped as: width, height, a depth of 1, the sample count and a
// flag that is always 1.
struct RenderSurfaceDescriptor
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    int32_t flag = 1;
};

// Registers the GL texture (when not 0) under the surface's texture ID (a new one when it has
// none) and makes or updates the engine surface over the texture or the renderbuffer. The GL
// objects stay the shell's: destroying the engine surface never deletes them.
RenderSurfaceBase* CreateEngineSurfaceFromGLES(RenderSurfaceBase* existing, bool color, uint32_t glTexture, uint32_t glRenderbuffer,
                                               uint32_t glFormat, const RenderSurfaceDescriptor& desc);
// A surface without storage of the descriptor's size (an existing one loses its texture).
RenderSurfaceBase* CreateDummyEngineSurface(RenderSurfaceBase* existing, bool color, const RenderSurfaceDescriptor& desc);
// Forgets the surface's framebuffers and texture, then frees it; null does nothing.
void DestroyEngineSurface(RenderSurfaceBase* surface);
// The pair becomes the active render target (one colour, mip 0, all faces).
void BindDisplayRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Copies the source colour into the shown colour: the back-buffer texture names the source,
// the system pair becomes the target, which is cleared and drawn with the copy program.
void BlitToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth);
// The back-buffer texture takes the size (texel size 1/width and 1/height, -1/height under
// Metal) and names the surface's texture: on OpenGL ES through the texture map (its entry made
// when absent). False, and nothing changes, for a size below 1 or a surface without a GL
// texture.
bool SetBackBufferSize(BackBufferTextureRecord& record, int32_t api, RenderSurfaceBase* surface, int32_t width, int32_t height);
// Cameras stop rendering into the surfaces (after the GPU finished with them).
void ReleaseCamerasOnSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// After the shell made the main display's surface again: the pair becomes the back buffer,
// the screen hears of the size and the pair is bound.
void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth);

// Clears all of the active target's colour through the graphics device (nothing without one).
void ClearActiveTargetColor(const float rgba[4]);

// Player and quality settings the surfaces are made from.
bool GetNoDepthStencilSetting();
// The current quality level's anti-aliasing (the default without quality settings), 0 to 4.
int32_t GetMsaaSampleSetting(int32_t defaultSamples);
bool IsLinearColorSpace();
bool GetFramebufferOnlySetting();
// The active colour gamut is the wide one (never while the screens report no wide gamut).
bool IsWideColorActive();
// The gamut choice asks the main screen and the graphics capabilities; installed at launch.
void InstallShellColorGamutQueries();

// OpenGL ES support. False when "-no-extensions" is given or no OpenGL ES device runs.
bool HasGLESExtension(const char* name);
// Target index 0 draw, 1 read; through the back end's cache, for the current context.
void BindFramebufferGLES(int32_t targetIndex, uint32_t framebuffer);
// The back end switches to the context; false for the no-context value.
bool SetCurrentContextGLES(void* context);
// The pair is drawn through this framebuffer of the current context.
void RegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer);
// The pair's framebuffer is the caller's again: the back end forgets it without deleting it.
void UnregisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The copy program of BlitToSystemSurface, built on first use (converting linear colour to
// sRGB when BlitProgramConvertsToSRGB says so); null without a device or when it could not
// be built.
class BlitProgramGLES;
BlitProgramGLES* GetBlitProgramGLES();
// The copy program goes (its GL objects deleted when it was made).
void DestroyBlitProgramGLES();
// Whether the copy program converts linear colour to sRGB.
bool BlitProgramConvertsToSRGB();

// The read-back of the bound picture for the frame-capture hook: the size the present step
// set, read from the read framebuffer.
void SetFrameCaptureSizeGLES(int32_t width, int32_t height);
bool ReadBackBoundFrameGLES(CapturedFramePixels& out);
