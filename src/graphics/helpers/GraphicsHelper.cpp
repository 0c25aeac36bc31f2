/*
 * Clears render targets, draws the blit quad and sets render targets together with their load and
 * store actions. Clear chooses between the device's own clear and ClearWithQuad, which swaps in
 * its own matrices, draws through the clear shader and puts the device state back. The blit quad
 * takes two calls that share one file-level chunk: FillBlitQuad must have succeeded before
 * DrawBlitQuad, and a second fill replaces the chunk of the first.
 */
#include "graphics/helpers/GraphicsHelper.h"

#include "core/math/Matrix4x4f.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
constexpr int32_t kClearShaderPassCount = 8;
constexpr int32_t kBothEyes = 3;

// The blit quad's layout, resolved with the other static layouts at engine start.
StaticVertexFormat gBlitQuadFormat(kBlitQuadChannelMask);
// The chunk FillBlitQuad filled last (main thread).
DynamicVBOChunkHandle gBlitQuadChunk;
} // namespace

void GraphicsHelper::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil,
                           ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    bool deviceClear = device.ViewportCoversRenderTarget(device.GetViewport()) || caps.clearThroughDeviceAlways;
    // While stereo renders a single eye, the quad replaces the device clear even if the viewport
    // covers the whole target.
    if (device.GetStereoImpl().IsEnabled() && device.GetStereoActiveEye() != kBothEyes)
        deviceClear = false;
    // Tested last, so it also overrides clearThroughDeviceAlways.
    if (caps.forceDrawnClears)
        deviceClear = false;
    if (deviceClear)
        device.Clear(clearFlags, color, depth, stencil);
    else
        ClearWithQuad(clearFlags, color, context);
}

void GraphicsHelper::ClearWithQuad(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context)
{
    Shader* shader = Shader::GetClearShader();
    RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The early exits come before any device state is changed, so they have nothing to restore.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    SubShader& subShader = runtime->GetActiveSubShader();
    // Three flag bits give 2 x 2 x 2 = 8 combinations, one pass for each; with fewer passes the
    // index below could run past the end.
    if (subShader.GetPassCount() != kClearShaderPassCount)
        return;
    GfxDevice& device = GetGfxDevice();

    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    // The projection spans 0 to 1 in both directions, so the unit quad drawn below fills the
    // viewport.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    SinglePassStereoState& stereo = device.GetStereoImpl();
    const bool stereoOn = stereo.IsEnabled();
    Matrix4x4f eyeProjection[2];
    Matrix4x4f eyeView[2];
    if (stereoOn)
    {
        // The constants are saved before the loop overwrites both eyes' matrices, so that the
        // later restore brings back the caller's values.
        stereo.SaveStereoConstants();
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            eyeProjection[eye] = device.GetStereoMatrix(eye, kStereoMatrixProjection);
            eyeView[eye] = device.GetStereoMatrix(eye, kStereoMatrixView);
            device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
            device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f());
        }
    }

    // The flag must be on for ApplyPass and gets the caller's value back after the draw.
    const bool savedFlag = context.applyFlag;
    context.applyFlag = true;
    // Colour and depth together are 1 + 2 = 3 and pick pass 3. The mask drops higher bits, which
    // keeps the index within 0 to 7.
    ShaderPass& pass = subShader.GetPass(int32_t(clearFlags & 7u));
    pass.ApplyPass(0, nullptr, context, shader, int32_t(clearFlags & 7u), nullptr, nullptr, nullptr);

    // The quad is drawn with the device's auxiliary render state at 0, then that state is
    // put back.
    const int32_t auxiliaryState = device.GetDeviceValue();
    device.SetDeviceValue(0);
    device.ImmediateBegin(kPrimitiveQuads, -1);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    device.SetDeviceValue(auxiliaryState);

    context.applyFlag = savedFlag;
    if (stereoOn)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, eyeProjection[eye]);
            device.SetStereoMatrix(eye, kStereoMatrixView, eyeView[eye]);
        }
        stereo.RestoreStereoConstants();
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    // The world matrix is put back as well, last of the three, although this function does not set
    // it directly.
    device.SetWorldMatrix(world);
}

bool FillBlitQuad(GfxDevice& device, bool flip, float x, float y, float width, float height)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Starts from a new record, so nothing of an earlier fill is carried into this request.
    gBlitQuadChunk = vbo.NewChunkRecord();
    if (!vbo.GetChunk(sizeof(BlitQuadVertex), 4, 0, kPrimitiveQuads, &gBlitQuadChunk) || gBlitQuadChunk.vbPtr == nullptr)
        return false;
    float bottom = y;
    float top = y + height;
    // For y 0.25 and height 0.5, v runs from 0.25 at the bottom to 0.75 at the top; flipped, it
    // runs from 0.75 to 0.25. Positions stay the same.
    if (flip)
        std::swap(bottom, top);
    const BlitQuadVertex vertices[4] = {
        {0.0f, 0.0f, 0.1f, x, bottom},
        {0.0f, 1.0f, 0.1f, x, top},
        {1.0f, 1.0f, 0.1f, x + width, top},
        {1.0f, 0.0f, 0.1f, x + width, bottom},
    };
    BlitQuadVertex* out = static_cast<BlitQuadVertex*>(gBlitQuadChunk.vbPtr);
    for (int i = 0; i < 4; ++i)
        out[i] = vertices[i];
    // Hands back the chunk with its four vertices and no indices written; vbPtr must not be
    // written after this.
    vbo.ReleaseChunk(gBlitQuadChunk, 4, 0);
    return true;
}

void DrawBlitQuad(GfxDevice& device, GfxPrimitiveType, uint32_t shaderChannels)
{
    VertexFormat* format = gBlitQuadFormat.GetVertexFormat();
    // A missing format leads to a null declaration, which is passed on to DrawChunk as it is.
    VertexDeclaration* declaration =
        format != nullptr ? format->GetVertexDeclaration(kBlitQuadChannelMask, nullptr, 0) : nullptr;
    device.GetDynamicVBO().DrawChunk(gBlitQuadChunk, shaderChannels, kBlitQuadChannelMask, declaration, nullptr, 0);
}

void SetRenderTargetsWithActions(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors,
                                 RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                                 uint32_t flags)
{
    RenderTargetSetup setup;
    // Surfaces beyond the limit are not visited, so they keep their load and store actions.
    if (colorCount > RenderTargetSetup::kMaxColorTargets)
        colorCount = RenderTargetSetup::kMaxColorTargets;
    for (int32_t i = 0; i < colorCount; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        setup.color[i] = surface;
        // An empty slot keeps the setup's default actions and still counts towards colorCount.
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // Reset only after being copied. A surface listed in two slots therefore gives its actions
        // to the first and 0 to the second.
        surface->loadAction = 0;
        surface->storeAction = 0;
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->loadAction;
        setup.depthStoreAction = depth->storeAction;
        depth->loadAction = 0;
        depth->storeAction = 0;
    }
    setup.colorCount = colorCount;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}
