/*
 * Draws a texture over the viewport with its own small GL program. Create builds the shader text
 * for the current GL level, compiles and links it, and makes the buffers and render states that
 * Draw later uses. Blit and BlitRect differ in the UV offset and scale they pass to Draw, and
 * BlitRect also sets the viewport. Create must succeed first, otherwise the draws return without
 * effect. The wrapper given to Create is kept by pointer and must live until Destroy.
 */
#include "gles/BlitProgramGLES.h"

#include "core/text/StringUtilities.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gles/GLWrapperGLES.h"

namespace
{

// One triangle covering the viewport: x, y, u, v per vertex.
const float kVertices[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
const uint16_t kIndices[3] = {0, 1, 2};

// DECLARE_FRAG_COLOR is left undefined here, so the fragment template's #ifdef drops the output
// declaration and the shader writes the built-in gl_FragColor.
const char kES2Prelude[] = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n#define FRAG_COLOR "
                           "gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kES3Prelude[] = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define DECLARE_FRAG_COLOR out vec4 "
                           "fragColor\n#define FRAG_COLOR fragColor\n#define SAMPLE_TEXTURE_2D texture\n";
const char kLinearToSRGB[] = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - vec3(0.055), "
                             "step(vec3(0.003130), c));\n}\n";
// The version line fills the first slot because GLSL wants #version ahead of other code. In
// uvOffsetAndScale, xy is the offset and zw the scale.
const char kVertexTemplate[] = "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 "
                               "texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
                               "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
// The slots are, in order, version line, prelude, conversion function (or nothing) and colour
// expression; BuildFragmentSource must pass them in this order.
const char kFragmentTemplate[] = "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
                                 "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = "
                                 "SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n";

const char* VersionLine(int32_t level)
{
    // Level 1 shaders carry no #version line, which selects the old attribute and varying syntax
    // that kES2Prelude maps to.
    if (level == 1)
        return "";
    return IsGLES3Level(level) ? "#version 300 es" : "#version 150";
}

const char* Prelude(int32_t level)
{
    return level == 1 ? kES2Prelude : kES3Prelude;
}

const char* ColorExpression(int32_t alphaMode, bool convertToSRGB)
{
    // Alpha mode 0 forces the written alpha to 1; other modes keep the texture's alpha. The sRGB
    // conversion touches only the colour channels.
    if (convertToSRGB)
        return alphaMode == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)";
    return alphaMode == 0 ? "vec4(c.rgb, 1.0)" : "c";
}
} // namespace

core::string BlitProgramGLES::BuildVertexSource(int32_t level)
{
    return FormatToString(kVertexTemplate, VersionLine(level), Prelude(level));
}

core::string BlitProgramGLES::BuildFragmentSource(int32_t level, int32_t alphaMode, bool convertToSRGB)
{
    return FormatToString(kFragmentTemplate, VersionLine(level), Prelude(level), convertToSRGB ? kLinearToSRGB : "",
                          ColorExpression(alphaMode, convertToSRGB));
}

bool BlitProgramGLES::Create(GLWrapperGLES& wrapper, GfxDevice& device, int32_t alphaMode, bool convertToSRGB)
{
    // The first call settles the result: later calls return it without compiling again, even with
    // a different alphaMode or convertToSRGB. Destroy clears the flag.
    if (m_Attempted)
        return m_Program != 0;
    m_Attempted = true;
    m_Wrapper = &wrapper;
    const int32_t level = GetGraphicsCaps().gles.level;
    const core::string vertexSource = BuildVertexSource(level);
    const core::string fragmentSource = BuildFragmentSource(level, alphaMode, convertToSRGB);

    // A stage that does not compile or a program that does not link is reported with the
    // driver's log and leaves the blit without a program, so it never draws garbage.
    uint32_t vertex = wrapper.CompileShader(0, vertexSource.c_str());
    const bool vertexCompiled = wrapper.CheckShader(vertex);
    uint32_t fragment = wrapper.CompileShader(4, fragmentSource.c_str());
    const bool fragmentCompiled = wrapper.CheckShader(fragment);
    uint32_t program = 0;
    if (vertexCompiled && fragmentCompiled)
    {
        program = wrapper.CreateProgram(vertex, 0, 0, 0, fragment);
        // An attribute binding takes effect at the next link, so it must come before LinkProgram.
        // Draw feeds the vertices to location 0.
        wrapper.gl.glBindAttribLocation(program, 0, "vertex");
        wrapper.LinkProgram(program);
        if (!wrapper.CheckProgram(program))
            program = 0;
    }
    wrapper.DeleteShader(vertex);
    wrapper.DeleteShader(fragment);
    if (program == 0)
        return false;

    m_Program = program;
    // Uniform locations exist only once the program is linked.
    m_TexLocation = wrapper.gl.glGetUniformLocation(program, "tex");
    m_UVLocation = wrapper.gl.glGetUniformLocation(program, "uvOffsetAndScale");
    m_VertexBuffer = wrapper.CreateBuffer(kGLBufferArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    m_IndexBuffer = wrapper.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    // With depth writes and the stencil test off, a blit leaves the depth and stencil contents as
    // they were.
    GfxDepthState depth;
    depth.depthWrite = false;
    depth.depthFunc = 0;
    GfxStencilState stencil;
    stencil.stencilEnable = false;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.front = GfxStencilFace{8, 0, 0, 0};
    stencil.back = GfxStencilFace{8, 0, 0, 0};
    GfxBlendState blend;
    for (GfxRenderTargetBlendState& target : blend.renderTargets)
        target = GfxRenderTargetBlendState{0xF, 1, 0, 1, 0, 0, 0, 0};
    blend.separateMRTBlend = false;
    blend.alphaToMask = false;
    GfxRasterState raster;
    raster.cullMode = 0;
    raster.depthBias = 0;
    raster.slopeScaledDepthBias = 0.0f;
    raster.depthClip = true;
    m_DepthState = device.CreateDepthState(depth);
    m_StencilState = device.CreateStencilState(stencil);
    m_BlendState = device.CreateBlendState(blend);
    m_RasterState = device.CreateRasterState(raster);
    return true;
}

void BlitProgramGLES::Blit(GfxDevice& device, TextureID texture)
{
    // Offset 0 and scale 1 show the whole texture. The current viewport and scissor stay in force.
    const float uvOffsetAndScale[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(device, texture, uvOffsetAndScale);
}

void BlitProgramGLES::BlitRect(GfxDevice& device, int32_t sourceWidth, int32_t sourceHeight, TextureID texture, const RectInt& source,
                               const RectInt& destination)
{
    // Returns before any device state changes, and keeps the divisions below from dividing by
    // zero.
    if (m_Program == 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    const float width = float(sourceWidth);
    const float height = float(sourceHeight);
    // For a source of x 64, y 0, 128 by 64 in a 256 by 128 texture, the offset is (0.25, 0) and
    // the scale (0.5, 0.5), so u runs from 0.25 to 0.75 across the destination.
    const float uvOffsetAndScale[4] = {float(source.x) / width, float(source.y) / height, float(source.width) / width,
                                       float(source.height) / height};
    // Viewport and scissor are read before they change so that they can be put back after the
    // draw. An active scissor could cut off part of the destination. The textures and render
    // states set by Draw are not restored.
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    device.SetViewport(destination);
    device.DisableScissor();
    Draw(device, texture, uvOffsetAndScale);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}

void BlitProgramGLES::Draw(GfxDevice& device, TextureID texture, const float uvOffsetAndScale[4])
{
    if (m_Program == 0 || m_Wrapper == nullptr)
        return;
    GLWrapperGLES& wrapper = *m_Wrapper;
    // The device has no binding for a bare GL program: the wrapper's cached one makes it current.
    wrapper.UseProgram(m_Program, false);
    // Each vertex is four floats, 16 bytes: position, then UV. Since u goes from 0 at x = -1 to 2
    // at x = 3, it is exactly 1 at the viewport's right edge, x = 1; v works the same way.
    wrapper.SetVertexAttrib(0, m_VertexBuffer, 0, 4, 16, 0);
    wrapper.BindElementArrayBuffer(m_IndexBuffer);
    GfxTextureBinding binding;
    binding.bindPoint = 0;
    binding.samplerBindPoint = -1;
    binding.texture = texture;
    device.SetTextures(kShaderFragment, 1, &binding);
    // The sampler must name the unit the texture was bound to above, 0. glUniform calls write to
    // the current program, so UseProgram has to come first.
    wrapper.gl.glUniform1i(m_TexLocation, 0);
    wrapper.gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    device.SetBlendState(m_BlendState);
    device.SetDepthState(m_DepthState);
    device.SetStencilState(m_StencilState, 0);
    device.SetRasterState(m_RasterState);
    wrapper.DrawIndexed(0, 0, 3, 0, 1, kGLIndexSize16);
    // Leaves no index buffer bound, so the blit's own does not linger after the draw.
    wrapper.BindElementArrayBuffer(0);
}

void BlitProgramGLES::Destroy()
{
    // The wrapper is null when Create never ran, and then there is nothing to delete. The reset
    // that follows clears the names and the attempted flag, so a second Destroy does nothing and
    // Create may run again.
    if (m_Wrapper != nullptr)
    {
        if (m_Program != 0)
            m_Wrapper->DeleteProgram(m_Program);
        if (m_VertexBuffer != 0)
            m_Wrapper->DeleteBuffer(m_VertexBuffer);
        if (m_IndexBuffer != 0)
            m_Wrapper->DeleteBuffer(m_IndexBuffer);
    }
    *this = BlitProgramGLES();
}
