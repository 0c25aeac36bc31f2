#pragma once
// Fills GraphicsCaps and its GLESCaps sub-record for the current GL context, once per device
// start, after the wrapper's entry points are loaded.
#include <cstdint>

class GLWrapperGLES;
struct GraphicsCaps;
struct GLESCaps;

// The GLES sub-record of the process's caps, set by the detection.
extern GLESCaps* gGLESCaps;

// level is in and out: the detection may lower it to what the context supports.
void DetectGLESCaps(GLWrapperGLES& wrapper, GraphicsCaps& caps, int32_t& level);

bool QueryMultisampledRenderToTexture(const GLWrapperGLES& wrapper, bool clamped);
bool QueryTextureStorage(const GLWrapperGLES& wrapper, const GraphicsCaps& caps, int32_t level, bool clamped);
bool QueryDrawBuffers(const GLWrapperGLES& wrapper, int32_t level);
bool QueryDisjointTimerQuery(const GLWrapperGLES& wrapper, bool clamped);

// What the detection needs of the device it runs on (video memory, device generation); the
// shell installs them, and without them both read 0.
struct GLESPlatformQueries
{
    int32_t (*videoMemoryEstimateMB)() = nullptr;
    int32_t (*deviceGeneration)() = nullptr;
};
void SetGLESPlatformQueries(const GLESPlatformQueries& queries);
