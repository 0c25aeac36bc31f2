#pragma once
// The back end's built-in copy of a texture into the current render target: one textured
// triangle covering the viewport, optionally converting linear colour to sRGB. Built on first
// use from a fixed GLSL template with the context level's version line and macros.
#include <cstdint>

#include "core/strings/String.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxDevice;
class GLWrapperGLES;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

class BlitProgramGLES
{
public:
    // The sources the program is made of, for a context level (1 ES 2.0, 2 to 4 ES 3, 5 to 12
    // desktop). Alpha mode 0 writes alpha 1, 1 keeps the texture's alpha.
    static core::string BuildVertexSource(int32_t level);
    static core::string BuildFragmentSource(int32_t level, int32_t alphaMode, bool convertToSRGB);

    // Builds the program, its buffers and the device states on the first call; answers whether
    // a usable program exists. A program that fails to compile or link is reported once and
    // never drawn with. Later calls answer at once, whatever their arguments.
    bool Create(GLWrapperGLES& wrapper, GfxDevice& device, int32_t alphaMode, bool convertToSRGB);
    // The whole texture into the current viewport.
    void Blit(GfxDevice& device, TextureID texture);
    // A region of a sourceWidth x sourceHeight texture into a region of the target.
    void BlitRect(GfxDevice& device, int32_t sourceWidth, int32_t sourceHeight, TextureID texture, const RectInt& source,
                  const RectInt& destination);
    // Deletes the program and buffers; the state objects stay with the device.
    void Destroy();

    uint32_t GetProgram() const { return m_Program; }
    bool IsCreated() const { return m_Attempted; }

private:
    void Draw(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4]);

    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = 0;
    int32_t m_UVLocation = 0;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    GLWrapperGLES* m_Wrapper = nullptr;
    // Create ran (successfully or not) since the record was made or destroyed.
    bool m_Attempted = false;
};
