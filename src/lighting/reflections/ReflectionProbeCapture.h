#pragma once
// Capturing a reflection probe through the hidden "Reflection Probes Camera": a cube probe
// (or the sky, without a probe) into a cubemap from the probe's position, a one-sided probe
// with an orthographic camera looking back along the probe's forward axis, then the capture
// blurred into the output's mip levels.
//
// The rendering itself goes through ReflectionProbeRenderer, whose default renders cube
// captures through the camera's cubemap rendering, one-sided ones through the camera's
// ordinary entry, and blurs with the cubemap convolution; tests put a recorder in its place.
#include <cstdint>

class Camera;
class RenderTexture;
struct ReflectionProbe;

class ReflectionProbeRenderer
{
public:
    virtual ~ReflectionProbeRenderer() = default;
    // The camera is set up for the capture; cullNothing asks for the sky alone.
    virtual void RenderCubemap(Camera& camera, RenderTexture& texture, int32_t faceMask, bool cullNothing) = 0;
    virtual void RenderOneSided(Camera& camera, RenderTexture& texture) = 0;
    // Copies the capture into the output and blurs its mip levels.
    virtual void FilterMips(RenderTexture& capture, RenderTexture& output, int32_t faceMask, int32_t firstMip, int32_t lastMip,
                            int32_t flags) = 0;
};

// Null restores the default renderer.
void SetReflectionProbeRenderer(ReflectionProbeRenderer* renderer);
ReflectionProbeRenderer& GetReflectionProbeRenderer();

// Raised while a capture renders.
int32_t GetProbeCaptureDepth();

void RenderProbeCubemap(ReflectionProbe* probe, RenderTexture& texture, int32_t faceMask, uint8_t captureFlag);
void RenderProbeOneSided(ReflectionProbe& probe, RenderTexture& texture, uint8_t captureFlag);
