/*
 * Runs recorded command buffers and checks what they do to temporaries, render targets, device
 * state, the shader pass context and the log. A test records commands into a buffer, executes it
 * with Run and then inspects the buffer, the device or the captured lines. Run puts targets,
 * matrices and depth bias back unless kCommandBufferKeepState is passed, so tests that look at
 * those afterwards pass it. Temporaries and material references stay with the buffer after a run
 * until CleanupAfterExecute or, for material references, the next run.
 */
#include <gtest/gtest.h>

#include "CommandBufferTestSupport.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/renderer/Renderer.h"
#include "shaders/material/SharedMaterialData.h"
#include "support/LogCapture.h"

namespace commandbuffertest
{
namespace
{
class CommandBufferExecutionTest : public CommandBufferWorld
{
protected:
    RenderTextureDesc SmallDesc()
    {
        RenderTextureDesc desc;
        desc.width = 32;
        desc.height = 32;
        desc.depthFormat = 0;
        return desc;
    }
    // A mesh renderer with an empty mesh: it becomes a render node that draws nothing.
    Renderer* MakeMeshRenderer()
    {
        GameObject* go = MakeObject("Drawn", {"Transform", "MeshFilter", "MeshRenderer"});
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
        // The filter is handed the mesh by ID, so the test records the ID in the fixture's list of
        // made objects as well.
        made.push_back(mesh->GetInstanceID());
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        return go->QueryComponent<Renderer>();
    }
};
} // namespace

TEST_F(CommandBufferExecutionTest, ReleasingATemporaryNeverGotDoesNothing)
{
    RenderingCommandBuffer* buffer = MakeBuffer();
    buffer->ReleaseTemporaryRT(GetPropertyID("_Never"));
    LogCapture log;
    Run(*buffer);
    // The release is silent by design: a script may release a name it never got, so neither a
    // warning nor an entry in the buffer's list may result.
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_TRUE(buffer->GetOwnTempRTs().empty());
}

TEST_F(CommandBufferExecutionTest, TwoTemporariesOfOneNameAreTwoTexturesAndBothGoBackAtCleanup)
{
    RenderingCommandBuffer* buffer = MakeBuffer();
    const int32_t name = GetPropertyID("_Twice");
    buffer->GetTemporaryRT(name, SmallDesc(), 0);
    buffer->GetTemporaryRT(name, SmallDesc(), 0);
    RenderBufferManager& pool = GetRenderBufferManager();
    // The pool is shared by the whole process, so counts are compared with a starting value and
    // not with fixed numbers.
    const int32_t takenBefore = pool.GetTakenCount();
    Run(*buffer);
    // The entries are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(buffer->GetOwnTempRTs().size(), 2u);
    RenderTexture* first = buffer->GetOwnTempRTs()[0].texture;
    EXPECT_NE(first, buffer->GetOwnTempRTs()[1].texture);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore + 2);
    ASSERT_NE(buffer->FindTempRTPair(name), nullptr);
    // With two entries of one name the second can't be reached by name, yet cleanup must return it
    // too. That is why the taken count is checked again below.
    EXPECT_EQ(buffer->FindTempRTPair(name)->texture, first) << "lookups find the first";
    buffer->CleanupAfterExecute();
    EXPECT_TRUE(buffer->GetOwnTempRTs().empty());
    EXPECT_EQ(pool.GetTakenCount(), takenBefore);

    LogCapture log;
    // After cleanup the buffer is no longer set up for execution. A lookup then returns null and
    // says so in the log, naming both the buffer and the property.
    EXPECT_EQ(buffer->FindTempRTPair(name), nullptr);
    EXPECT_TRUE(log.Contains("CommandBuffer Test Buffer FindTempRTPair _Twice called while command buffer is not setup for "
                             "execution (m_ActiveTempRTs is NULL)"))
        << log.Text();
}

TEST_F(CommandBufferExecutionTest, ATemporaryGotAtOneEventIsFoundAtALaterOneUntilCleanup)
{
    RenderingCommandBuffer* getter = MakeBuffer();
    const int32_t name = GetPropertyID("_Kept");
    getter->GetTemporaryRT(name, SmallDesc(), 0);
    // The target is given by name and resolved while the buffer runs, so the temporary must be got
    // by an earlier command.
    getter->SetRenderTarget(Temporary("_Kept"));
    // Keeping the state leaves the temporary active after the run; otherwise the previous target
    // would be back before the check.
    Run(*getter, kCommandBufferKeepState);
    ASSERT_EQ(getter->GetOwnTempRTs().size(), 1u);
    EXPECT_EQ(RenderTexture::GetActive(), getter->GetOwnTempRTs()[0].texture);
    getter->CleanupAfterExecute();
    // The active target is global, so it is cleared here lest the next test start with a texture
    // that has gone back to the pool.
    RenderTexture::SetActive(nullptr);
}

TEST_F(CommandBufferExecutionTest, TheCameraTargetWithoutACameraIsTheBackBuffer)
{
    RenderTexture* texture = MakeRenderTexture(16, 16);
    // A texture is made active first, so that finding null afterwards proves the command acted.
    // Null as the active texture means the back buffer.
    RenderTexture::SetActive(texture);
    ASSERT_EQ(RenderTexture::GetActive(), texture);
    RenderingCommandBuffer* buffer = MakeBuffer();
    buffer->SetRenderTarget(Builtin(kBuiltinRTCameraTarget));
    LogCapture log;
    Run(*buffer, kCommandBufferKeepState);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();

    // Without the keep flag the targets come back.
    RenderTexture::SetActive(texture);
    // The buffer runs again with its commands unchanged. It switches to the back buffer in
    // between, but the texture that was active before the run must be active after it.
    Run(*buffer);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    RenderTexture::SetActive(nullptr);
}

TEST_F(CommandBufferExecutionTest, AMissingDepthTemporarySetsNoTargetsAndWarnsOnce)
{
    RenderTexture* color = MakeRenderTexture(16, 16);
    RenderingCommandBuffer* buffer = MakeBuffer("Targets");
    const RenderTargetIdentifier colors[1] = {ObjectTarget(color)};
    // The colour target exists and just the depth name is unknown, as no command got that
    // temporary.
    buffer->SetRenderTargets(1, colors, Temporary("_NoDepth"));
    LogCapture log;
    Device().ClearCalls();
    Run(*buffer, kCommandBufferKeepState);
    // The second run hits the same missing name. The single expected warning shows that repeats
    // are suppressed, which matters for a buffer run every frame.
    Run(*buffer, kCommandBufferKeepState);
    EXPECT_EQ(log.Count("CommandBuffer: temporary render texture _NoDepth not found while executing Targets (SetRenderTarget "
                        "depth buffer)"),
              1u)
        << log.Text();
    // The command is dropped as a whole: the colour texture was found but must not be bound
    // without its depth buffer.
    EXPECT_NE(RenderTexture::GetActive(), color);
}

TEST_F(CommandBufferExecutionTest, AMissingBuiltinTargetIsWarnedOfAndSkipsOnlyItsCommand)
{
    RenderingCommandBuffer* buffer = MakeBuffer("Builtins");
    buffer->SetRenderTarget(Builtin(kBuiltinRTGBuffer0));
    // The plug-in event follows the failing command and serves as proof that execution went on;
    // its number, 7, is the key under which it is counted.
    buffer->IssuePluginEvent(&CountEvent, 7);
    LogCapture log;
    Run(*buffer);
    EXPECT_TRUE(log.Contains("CommandBuffer: built-in render texture type 10 not found while executing Builtins (SetRenderTarget)"))
        << log.Text();
    EXPECT_EQ(HeardEvents()[7], 1);
}

TEST_F(CommandBufferExecutionTest, AnInvalidDrawRendererPassIsReportedOnceAndAllPassesRunForMinusOne)
{
    Material* material = MakeMaterial("OnePass", 1);
    Renderer* renderer = MakeMeshRenderer();
    RenderingCommandBuffer* buffer = MakeBuffer();
    // The material has one pass, so 0 is its sole valid index and 5 is out of range.
    buffer->DrawRenderer(renderer->GetInstanceID(), material, 0, 5);
    LogCapture log;
    Run(*buffer);
    // Cleanup between the runs shows that the memory of having reported survives it; the second
    // run must stay silent.
    buffer->CleanupAfterExecute();
    Run(*buffer);
    EXPECT_EQ(log.Count("RenderingCommandBuffer: invalid pass index 5 in DrawRenderer"), 1u) << log.Text();

    // A new buffer is used so that a report already made by the first one can't hide a fresh
    // complaint about -1, which stands for all passes.
    RenderingCommandBuffer* all = MakeBuffer();
    all->DrawRenderer(renderer->GetInstanceID(), material, 0, -1);
    log.Clear();
    Run(*all);
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(CommandBufferExecutionTest, RestoreFlagBitZeroKeepsTargetsMatricesAndBias)
{
    RenderTexture* target = MakeRenderTexture(16, 16);
    RenderingCommandBuffer* buffer = MakeBuffer();
    Matrix4x4f view;
    // The translation is what makes the view matrix recognisable later: element (0, 3) is its x,
    // 1, where the identity has 0.
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    buffer->SetRenderTarget(ObjectTarget(target));
    buffer->SetViewProjectionMatrices(&view, nullptr);
    buffer->SetGlobalDepthBias(2.0f, 1.0f);
    GfxDevice& device = GetGfxDevice();
    // The device is put into a known state that differs from each recorded value, so a command
    // that did nothing would be noticed.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    RenderTexture::SetActive(nullptr);

    Run(*buffer, kCommandBufferKeepState);
    float bias = 0.0f, slope = 0.0f;
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(RenderTexture::GetActive(), target);
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 1.0f);
    EXPECT_EQ(bias, 2.0f);

    // The first run left its values on the device. Without this reset the second run would save
    // and restore those, and the checks for 0 and null would fail.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    RenderTexture::SetActive(nullptr);
    Run(*buffer);
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(device.GetViewMatrix().Get(0, 3), 0.0f);
    EXPECT_EQ(bias, 0.0f);
    // After a run without the flag both parts of the depth bias must be back, the slope as well as
    // the constant.
    EXPECT_EQ(slope, 0.0f);
}

TEST_F(CommandBufferExecutionTest, GlobalValuesGoToThePassContextAndBuiltinsToTheDevice)
{
    RenderingCommandBuffer* buffer = MakeBuffer();
    const int32_t tint = GetPropertyID("_Tint");
    // A built-in property ID carries its kind in the flag bits and its slot in the low bits, here
    // slot 3 of the vector table.
    const int32_t builtinVector = int32_t(kShaderPropertyBuiltinVector | 3u);
    buffer->SetGlobalFloat(GetPropertyID("_Amount"), 0.5f);
    buffer->SetGlobalVector(tint, Vector4f(1, 2, 3, 4));
    buffer->SetGlobalVector(builtinVector, Vector4f(5, 6, 7, 8));
    const int32_t keyword = ShaderKeywordMap::GetOrCreateKeyword("COMMAND_BUFFER_TEST_KEYWORD");
    buffer->SetShaderKeyword(keyword, true);
    Run(*buffer);
    // An offset of -1 means the property is absent. These values are still in the context after
    // the run, since restoring covers targets, matrices and bias but not globals.
    EXPECT_NE(context.properties.FindFloatOffset(GetPropertyID("_Amount")), -1);
    EXPECT_NE(context.properties.FindVectorOffset(tint), -1);
    // Slot 3 was set to (5, 6, 7, 8), so its y is 6. The value goes to the device's table because
    // the ID has the built-in flag.
    EXPECT_EQ(GetGfxDevice().GetBuiltinParamValues().vectors[3].y, 6.0f);
    EXPECT_TRUE(context.keywords.IsEnabled(keyword));
}

TEST_F(CommandBufferExecutionTest, ProceduralDrawsGetTheChecksAndStatisticsOfTheScriptCall)
{
    Material* material = MakeMaterial("Procedural", 1);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are global. The old value is saved here and put back after the loop, which
    // uses expectations that don't leave the test early.
    const bool hadInstancing = caps.hasInstancing;
    struct Case
    {
        const char* what;
        bool instancing;
        uint32_t instances;
        const char* error;
        size_t draws;
    };
    // Vertices are counted as draws * 3 * instances: 1 * 3 * 1 = 3 for the first case, 0 for the
    // refused one and 1 * 3 * 3 = 9 for the last.
    const Case cases[] = {
        {"one instance needs no instancing", false, 1, nullptr, 1},
        {"instances without instancing are refused", false, 3, "Can't do instanced Graphics.DrawProcedural", 0},
        {"instances with instancing", true, 3, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        caps.hasInstancing = c.instancing;
        RenderingCommandBuffer* buffer = MakeBuffer();
        buffer->DrawProcedural(Matrix4x4f::identity, material, 0, 0, 3, c.instances, nullptr);
        LogCapture log;
        // Recorded calls and frame statistics are reset separately, as each case compares absolute
        // numbers from both.
        Device().ClearCalls();
        Device().ResetFrameStats();
        Run(*buffer);
        EXPECT_EQ(Device().CountCalls("DrawNullGeometry"), c.draws);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error));
        }
        EXPECT_EQ(Device().GetFrameStats().draw.drawCalls, int32_t(c.draws));
        EXPECT_EQ(Device().GetFrameStats().draw.vertices, int32_t(c.draws * 3 * c.instances));
    }
    caps.hasInstancing = hadInstancing;

    // An indirect draw without an argument buffer is refused where the device could run it.
    const uint32_t flags = caps.featureFlags;
    const bool hadIndirect = caps.gles.hasDrawIndirect;
    // Compute and indirect drawing are switched on so that the missing buffer is the reason for
    // the refusal, not a lack of device support.
    caps.featureFlags |= kGfxFeatureCompute;
    caps.gles.hasDrawIndirect = true;
    RenderingCommandBuffer* buffer = MakeBuffer();
    buffer->DrawProceduralIndirect(Matrix4x4f::identity, material, 0, 0, 0, 0, nullptr);
    LogCapture log;
    Device().ClearCalls();
    Run(*buffer);
    EXPECT_TRUE(log.Contains("Graphics.DrawProceduralIndirect with invalid buffer"));
    EXPECT_EQ(Device().CountCalls("DrawNullGeometryIndirect"), 0u);
    caps.featureFlags = flags;
    caps.gles.hasDrawIndirect = hadIndirect;
}

// ---- Mended faults ----------------------------------------------------------------------------

TEST_F(CommandBufferExecutionTest, ABufferRunTwiceBeforeCleanupHoldsOneMaterialReference)
{
    Material* material = MakeMaterial("Counted", 1);
    RenderingCommandBuffer* buffer = MakeBuffer();
    // A procedural draw makes the buffer hold the material's shared data beyond the run.
    buffer->DrawProcedural(Matrix4x4f::identity, material, 0, 0, 3, 1, nullptr);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    // The base count already includes the reference acquired by the test on the line before, so
    // the later differences belong to the buffer alone.
    const int32_t base = data->GetRefCount();
    Run(*buffer);
    EXPECT_EQ(data->GetRefCount(), base + 1);
    Run(*buffer);
    // A second run without cleanup must swap its reference for the old one. If it merely added
    // one, the count would be base + 2 and one cleanup might not bring it down.
    EXPECT_EQ(data->GetRefCount(), base + 1) << "the earlier execution's reference is released";
    buffer->CleanupAfterExecute();
    EXPECT_EQ(data->GetRefCount(), base);
    EXPECT_TRUE(buffer->GetHeldMaterialData().empty());
    // The test's own reference goes last, because the counts above are read through this pointer.
    data->Release();
}

TEST_F(CommandBufferExecutionTest, RecordsThatWouldReadOrWriteOutOfBoundsAreSkippedWithOneError)
{
    Renderer* renderer = MakeMeshRenderer();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(mesh->GetInstanceID());
    Material* material = MakeMaterial("Instanced", 1);
    // Instancing is enabled so that DrawMeshInstanced gets past the material check and reaches the
    // one for the missing property sheet.
    material->SetEnableInstancingVariants(true);
    RenderingCommandBuffer* buffer = MakeBuffer("Unsafe");
    buffer->DrawRenderer(renderer->GetInstanceID(), nullptr, 0, 0);
    buffer->DrawMesh(mesh, Matrix4x4f::identity, nullptr, 0, 0, nullptr);
    buffer->DrawMeshInstanced(mesh, 0, material, 0, nullptr);
    // The two keyword indexes lie beyond either end of the table, one too large and one negative.
    buffer->SetShaderKeyword(300, true);
    buffer->SetShaderKeyword(-2, true);
    buffer->SetGlobalVector(int32_t(kShaderPropertyBuiltinVector | 5000u), Vector4f(1, 1, 1, 1));
    buffer->SetGlobalMatrix(int32_t(kShaderPropertyBuiltinMatrix | 900u), Matrix4x4f::identity);
    buffer->IssuePluginEvent(&CountEvent, 11);
    // A copy is taken, not a reference, so it can be compared after the runs to show that neither
    // bad index changed a bit.
    const ShaderKeywordSet keywords = context.keywords;
    LogCapture log;
    Run(*buffer);
    buffer->CleanupAfterExecute();
    // The second run, after a cleanup, repeats each bad command, yet each message must still
    // appear once.
    Run(*buffer);
    EXPECT_EQ(log.Count("CommandBuffer Unsafe: DrawRenderer names no material; the command is skipped"), 1u) << log.Text();
    EXPECT_EQ(log.Count("CommandBuffer Unsafe: DrawMesh names no material; the command is skipped"), 1u);
    EXPECT_EQ(log.Count("CommandBuffer Unsafe: DrawMeshInstanced names no property sheet; the command is skipped"), 1u);
    EXPECT_EQ(log.Count("CommandBuffer Unsafe: SetShaderKeyword with keyword index 300 is skipped"), 1u);
    // The errors for 300 and -2 both appear, so suppression goes by the particular record and not
    // by the kind of command.
    EXPECT_EQ(log.Count("CommandBuffer Unsafe: SetShaderKeyword with keyword index -2 is skipped"), 1u);
    EXPECT_EQ(log.Count("CommandBuffer Unsafe: SetGlobalVector with built-in index 5000 past the device's table is skipped"), 1u);
    EXPECT_EQ(log.Count("CommandBuffer Unsafe: SetGlobalMatrix with built-in index 900 past the device's table is skipped"), 1u);
    EXPECT_TRUE(context.keywords == keywords);
    // One event per run, two runs: the count of 2 proves that none of the seven bad records cut an
    // execution short.
    EXPECT_EQ(HeardEvents()[11], 2) << "the records after the skipped ones still run";
}

TEST_F(CommandBufferExecutionTest, AMeshDrawnInstancedNeedsAMaterialThatEnablesInstancing)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(mesh->GetInstanceID());
    Material* material = MakeMaterial("NotInstanced", 1);
    material->SetName("Plain");
    RenderingCommandBuffer* buffer = MakeBuffer();
    // A sheet is supplied so that the missing sheet can't be the reason for the refusal; what is
    // left is the material, on which instancing was not enabled.
    ShaderPropertySheet* sheet = TOLVA_NEW(ShaderPropertySheet, kMemTest)(kMemTest);
    buffer->DrawMeshInstanced(mesh, 0, material, 0, sheet);
    // The test gives up its own reference once the command is recorded and must not touch the
    // sheet after this.
    sheet->Release();
    LogCapture log;
    Run(*buffer);
    // The message uses the name set with SetName, Plain, and not the NotInstanced passed when the
    // material was made.
    EXPECT_TRUE(log.Contains("CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable "
                             "instancing."))
        << log.Text();
}
} // namespace commandbuffertest
