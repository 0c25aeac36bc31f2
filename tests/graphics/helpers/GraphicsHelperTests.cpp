#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ShaderObjectTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderProgram.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/shader/Shader.h"

namespace
{
class GraphicsHelperTest : public ShaderObjectTest
{
protected:
    // The built-in clear shader with the given number of passes, each with its own programs.
    Shader* MakeClearShader(int passCount)
    {
        const int32_t id = GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kClearShaderPath);
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), id, kMemBaseObject, kCreateObjectDefault));
        SerializedShader source = MakeOneSubShaderSource("Hidden/InternalClear", {});
        for (int i = 0; i < passCount; ++i)
        {
            vertexCode.push_back("clear vs " + std::to_string(i));
            source.m_SubShaders[0].m_Passes.push_back(MakeTestPass("C", vertexCode.back().c_str(), "clear fs"));
        }
        shader->GetParsedFormForWriting() = source;
        shader->AwakeAfterRead();
        shader->AwakeAfterLoad(kDidLoadFromDisk);
        m_Objects.push_back(shader->GetInstanceID());
        return shader;
    }
    const GpuProgram* ClearPassProgram(Shader* shader, int pass)
    {
        return shader->GetRuntimeShader()->GetActiveSubShader().GetPass(pass).GetState().GetProgram(kShaderVertex)->GetVariantAt(0)->GetGpuProgram();
    }
    void SetTargetAndViewport(int32_t width, int32_t height, const RectInt& viewport)
    {
        RenderSurfaceBase* color = Device().AllocRenderSurface(true);
        RenderSurfaceBase* depth = Device().AllocRenderSurface(false);
        color->width = depth->width = width;
        color->height = depth->height = height;
        Device().SetBackBufferColorDepthSurface(color, depth);
        Device().DeallocRenderSurface(color);
        Device().DeallocRenderSurface(depth);
        Device().SetViewport(viewport);
    }

    std::vector<std::string> vertexCode;
    ShaderPassContext context;
};
} // namespace

TEST_F(GraphicsHelperTest, AFullTargetViewportClearsOnTheDeviceAndASmallerOneDrawsWithoutPartialClears)
{
    MakeErrorShader();
    Shader* clear = MakeClearShader(8);
    ASSERT_EQ(Shader::GetClearShader(), clear);
    struct Case
    {
        RectInt viewport;
        bool partialClears;
        bool forceDrawn;
        bool deviceClear;
    };
    const Case cases[] = {
        {RectInt(0, 0, 640, 480), false, false, true},
        {RectInt(0, 0, 320, 480), false, false, false},
        {RectInt(10, 0, 630, 480), true, false, true},
        {RectInt(0, 0, 640, 480), false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewport.width);
        SetTargetAndViewport(640, 480, c.viewport);
        GetGraphicsCaps().clearThroughDeviceAlways = c.partialClears;
        GetGraphicsCaps().forceDrawnClears = c.forceDrawn;
        Device().ClearCalls();
        GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, context);
        EXPECT_EQ(Device().CountCalls("Clear"), c.deviceClear ? 1u : 0u);
        EXPECT_EQ(Device().CountCalls("AddSetPassCallStat"), c.deviceClear ? 0u : 1u);
    }
    GetGraphicsCaps().clearThroughDeviceAlways = true;
    GetGraphicsCaps().forceDrawnClears = false;
}

TEST_F(GraphicsHelperTest, ADrawnClearAppliesThePassOfTheLowFlagBitsAndRestoresTheMatrices)
{
    MakeErrorShader();
    Shader* clear = MakeClearShader(8);
    Matrix4x4f projection;
    projection.SetOrtho(-5, 5, -5, 5, 1, 50);
    Device().SetProjectionMatrix(projection);
    context.applyFlag = false;
    for (uint32_t flags : {0u, 3u, 7u, 8u + 5u, 0xFFu})
    {
        SCOPED_TRACE(flags);
        Device().ClearCalls();
        GraphicsHelper::ClearWithQuad(flags, ColorRGBAf(0, 1, 0, 1), context);
        EXPECT_EQ(Device().GetBoundProgram(kShaderVertex), ClearPassProgram(clear, int(flags & 7u)));
        EXPECT_EQ(Device().CountCalls("AddSetPassCallStat"), 1u);
        EXPECT_FALSE(context.applyFlag) << "the context's flag is restored";
        EXPECT_EQ(std::memcmp(&Device().GetProjectionMatrix(), &projection, sizeof(projection)), 0);
    }
}

// The quad is drawn with the auxiliary render state at 0; the caller's value comes back after.
TEST_F(GraphicsHelperTest, ADrawnClearZeroesTheAuxiliaryRenderStateAroundItsQuadAndRestoresIt)
{
    MakeErrorShader();
    MakeClearShader(8);
    for (int32_t value : {0, 7, -3})
    {
        SCOPED_TRACE(value);
        Device().SetDeviceValue(value);
        Device().ClearCalls();
        GraphicsHelper::ClearWithQuad(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), context);
        std::vector<std::string> written;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "SetDeviceValue")
                written.push_back(call.arguments);
        EXPECT_EQ(written, (std::vector<std::string>{"0", std::to_string(value)}));
        EXPECT_EQ(Device().GetDeviceValue(), value);
    }
    Device().SetDeviceValue(0);
}

TEST_F(GraphicsHelperTest, WithoutAClearShaderOfEightPassesADrawnClearDoesNothing)
{
    MakeErrorShader();
    Device().ClearCalls();
    GraphicsHelper::ClearWithQuad(1, ColorRGBAf(0, 1, 0, 1), context);
    EXPECT_EQ(Device().CountCalls("AddSetPassCallStat"), 0u) << "no clear shader";
    MakeClearShader(7);
    Device().ClearCalls();
    GraphicsHelper::ClearWithQuad(1, ColorRGBAf(0, 1, 0, 1), context);
    EXPECT_TRUE(Device().GetCallNames().empty()) << "seven passes";
}

TEST_F(GraphicsHelperTest, TheBlitQuadSwapsVWhenFlippedAndLeavesUAlone)
{
    for (bool flip : {false, true})
    {
        SCOPED_TRACE(flip);
        Device().ClearCalls();
        ASSERT_TRUE(FillBlitQuad(Device(), flip, 0.25f, 0.5f, 0.5f, 0.25f));
        DrawBlitQuad(Device(), kPrimitiveQuads, kBlitQuadChannelMask);
        EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u);
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        ASSERT_EQ(bytes.size(), 80u) << "four vertices of 20 bytes";
        std::vector<float> written(20);
        std::memcpy(written.data(), bytes.data(), 80);
        const float bottom = flip ? 0.75f : 0.5f;
        const float top = flip ? 0.5f : 0.75f;
        const float expected[20] = {0, 0, 0.1f, 0.25f, bottom, 0, 1, 0.1f, 0.25f, top,
                                    1, 1, 0.1f, 0.75f, top,    1, 0, 0.1f, 0.75f, bottom};
        for (int i = 0; i < 20; ++i)
            EXPECT_FLOAT_EQ(written[size_t(i)], expected[i]) << i;
    }
}

TEST_F(GraphicsHelperTest, RenderTargetsTakeTheSurfacesActionsOnce)
{
    RenderSurfaceBase* color = Device().AllocRenderSurface(true);
    RenderSurfaceBase* depth = Device().AllocRenderSurface(false);
    color->loadAction = 2;
    color->storeAction = 1;
    depth->loadAction = 1;
    depth->storeAction = 2;
    Device().ClearCalls();
    SetRenderTargetsWithActions(Device(), 1, &color, depth, 1, -1, 0, 0);
    ASSERT_EQ(Device().CountCalls("SetRenderTargets"), 1u);
    ASSERT_NE(Device().GetLastRenderTargetSetup(), nullptr);
    const RenderTargetSetup& setup = *Device().GetLastRenderTargetSetup();
    EXPECT_EQ(setup.colorLoadAction[0], 2);
    EXPECT_EQ(setup.colorStoreAction[0], 1);
    EXPECT_EQ(setup.depthLoadAction, 1);
    EXPECT_EQ(setup.depthStoreAction, 2);
    EXPECT_EQ(setup.mipLevel, 1);
    EXPECT_EQ(color->loadAction, 0);
    EXPECT_EQ(color->storeAction, 0);
    EXPECT_EQ(depth->loadAction, 0);
    EXPECT_EQ(depth->storeAction, 0);
    Device().DeallocRenderSurface(color);
    Device().DeallocRenderSurface(depth);
}
