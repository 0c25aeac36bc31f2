#pragma once
// What tests of render targets share: capabilities with every render-texture format, and the
// current camera's pixel size that relative temporaries are made at.
#include <cstdint>

#include "gfx/caps/GraphicsCaps.h"
#include "graphics/rendertextures/RenderTextureHooks.h"

// Every render-texture format supported, with 1, 2 and 4 samples for colour, sRGB colour and
// depth.
inline void EnableEveryRenderTextureFormat(GraphicsCaps& caps)
{
    for (bool& supported : caps.renderTextureFormatSupported)
        supported = true;
    const uint64_t samples = (1u << 1) | (1u << 2) | (1u << 4);
    for (uint64_t& mask : caps.renderTextureSampleMasks)
        mask = samples;
    for (uint64_t& mask : caps.renderTextureSampleMasksSRGB)
        mask = samples;
    for (uint64_t& mask : caps.depthSampleMasks)
        mask = samples;
}

// The current camera's pixel size while it lives.
class FixedCameraPixelSize final : public RenderTextureCameraHooks
{
public:
    FixedCameraPixelSize(int32_t width, int32_t height) : m_Width(width), m_Height(height) { SetRenderTextureCameraHooks(this); }
    ~FixedCameraPixelSize() override { SetRenderTextureCameraHooks(nullptr); }
    FixedCameraPixelSize(const FixedCameraPixelSize&) = delete;
    FixedCameraPixelSize& operator=(const FixedCameraPixelSize&) = delete;
    bool GetCurrentCameraPixelSize(int32_t& width, int32_t& height) override
    {
        width = m_Width;
        height = m_Height;
        return true;
    }

private:
    int32_t m_Width, m_Height;
};
