/*
 * Exercises Shader objects from parsed form to runtime shader: building, falling back to the error
 * shader, re-reading, rechecking and serializing. A shader receives its form, is marked as read,
 * and is built by AwakeAfterLoad; if no sub-shader is usable it shares the error shader's runtime
 * shader. Tests that expect this fallback therefore call MakeErrorShader first. Graphics
 * capabilities, default shaders and the pending queues are global, so the order of steps within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ShaderObjectTestSupport.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "player/resources/BuiltinResourceManager.h"
#include "player/services/ShaderServices.h"
#include "serialize/transfer/TransferConformance.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/shader/Shader.h"
#include "support/LogCapture.h"

namespace
{
// Program data: a record count, an offset and length per record, then the records.
dynamic_array<uint8_t> ProgramData(std::initializer_list<std::pair<uint32_t, uint32_t>> table, size_t totalSize)
{
    // The table starts at byte 4 and takes 8 bytes per record, so two records put the first free
    // byte at 4 + 16 = 20. Offsets count from the start of the data. The total size must have room
    // for the table, but entries may point past the end on purpose. Unwritten bytes hold the
    // filler 0xAB.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.resize_initialized(totalSize, 0xAB);
    const uint32_t count = uint32_t(table.size());
    std::memcpy(data.data(), &count, 4);
    size_t at = 4;
    for (const std::pair<uint32_t, uint32_t>& entry : table)
    {
        std::memcpy(data.data() + at, &entry.first, 4);
        std::memcpy(data.data() + at + 4, &entry.second, 4);
        at += 8;
    }
    return data;
}
} // namespace

TEST_F(ShaderObjectTest, FailedBuildWarnsAndDrawsWithTheErrorShadersPasses)
{
    // Made before the broken shader, because the fallback needs a runtime shader to share.
    Shader* error = MakeErrorShader();
    ASSERT_EQ(Shader::GetErrorShader(), error);
    ASSERT_NE(Shader::GetDefaultRuntimeShader(), nullptr);
    EXPECT_EQ(error->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());

    LogCapture capture;
    // The pass lacks its second program, so the only sub-shader cannot be used and the build has
    // nothing of its own to draw with.
    SerializedShader broken = MakeOneSubShaderSource("", {MakeTestPass("P", "vs", nullptr)});
    broken.m_DisableNoSubshadersMessage = true;
    Shader* shader = MakeShader("Broken", broken);
    const std::vector<std::string> lines = capture.Lines();
    // Stops the test here if there are fewer than two lines, as the unsigned size minus 2 would
    // wrap around below.
    ASSERT_GE(lines.size(), 2u);
    // The warning arrives as two separate log entries, so the last two are checked one by one.
    EXPECT_EQ(lines[lines.size() - 2], "WARNING: Shader ");
    EXPECT_EQ(lines.back(), "Unsupported: 'Broken' - Setting to default shader.\n");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), error->GetRuntimeShader());
    // Comparing addresses shows the passes are shared with the error shader, not copied.
    EXPECT_EQ(&shader->GetRuntimeShader()->GetSubShader(0).GetPass(0),
              &error->GetRuntimeShader()->GetSubShader(0).GetPass(0));
    // An empty parsed name kept the name the shader had.
    EXPECT_STREQ(shader->GetName(), "Broken");
}

TEST_F(ShaderObjectTest, BuildConsumesTheParsedFormAndRereadsRebuildOnlyFallenBackShaders)
{
    MakeErrorShader();
    SerializedShader source = MakeOneSubShaderSource("Parsed/Name", {MakeTestPass("P", "vs", "fs", "ShadowCaster")});
    // Not awakened yet: the program data has to be in place before the build, which empties it.
    Shader* shader = MakeShader("Old", source, false);
    // One record: the count and one table entry fill 4 + 8 = 12 bytes, and its single byte sits at
    // offset 12, for 13 in total.
    shader->GetProgramDataForWriting() = ProgramData({{12, 1}}, 13);
    ASSERT_TRUE(shader->IsParsePending());
    shader->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Parsed/Name");
    // The build used up the form and the program data, so a second build needs a new read.
    EXPECT_EQ(shader->GetParsedForm(), nullptr);
    EXPECT_TRUE(shader->GetProgramData().empty());
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    EXPECT_EQ(shader->GetShadowCasterPassIndex(), 0);
    int32_t casterIndex = -1;
    EXPECT_EQ(shader->GetShadowCasterPassToUse(0, casterIndex), shader->GetShadowCasterPass());

    // Nothing to build a second time, and a re-read of an own form keeps it.
    RuntimeShader* own = shader->GetRuntimeShader();
    // An unchanged pointer could hide a rebuild in place, so the number of created programs is
    // compared as well.
    const int programs = CreatedProgramCount();
    shader->AwakeAfterLoad(kDidLoadFromDisk);
    // Marks the shader as read again without supplying a new form; the runtime shader it built
    // itself must survive this.
    shader->AwakeAfterRead();
    shader->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(shader->GetRuntimeShader(), own);
    EXPECT_EQ(CreatedProgramCount(), programs);

    // A fallen-back shader re-read with usable data builds its own form.
    LogCapture capture;
    // The missing first program makes this build fail, leaving the shader on the error shader's
    // passes.
    Shader* fallen = MakeShader("Fallen", MakeOneSubShaderSource("", {MakeTestPass("P", nullptr, "fs")}));
    ASSERT_FALSE(fallen->IsSupported());
    fallen->GetParsedFormForWriting() = MakeOneSubShaderSource("", {MakeTestPass("P", "vs", "fs")});
    fallen->AwakeAfterRead();
    // Being on the fallback does not block a later form: the new one is pending until the next
    // awake builds it.
    EXPECT_TRUE(fallen->IsParsePending());
    fallen->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_TRUE(fallen->IsSupported());
}

TEST_F(ShaderObjectTest, SubProgramBlobsStayInsideTheProgramData)
{
    Shader* shader = MakeShader("Blobs", MakeOneSubShaderSource("", {MakeTestPass("P", "vs", "fs")}));
    struct Case
    {
        const char* what;
        dynamic_array<uint8_t> data;
        uint32_t index;
        bool found;
        size_t offset;
        size_t length;
    };
    // In the second case the record covers bytes 22 to 24 and ends exactly at the size of 25, the
    // largest that fits. With two records the valid indices are 0 and 1, so 2 is refused. A record
    // at 12 with length 40 would end at 52 in 20 bytes of data.
    Case cases[] = {
        {"empty data", dynamic_array<uint8_t>(kMemTempAlloc), 0, false, 0, 0},
        {"second of two", ProgramData({{20, 2}, {22, 3}}, 25), 1, true, 22, 3},
        {"index equal to the count", ProgramData({{20, 2}, {22, 3}}, 25), 2, false, 0, 0},
        {"entry past the end", ProgramData({{12, 40}}, 20), 0, false, 0, 0},
        {"table past the end", ProgramData({}, 4), 0, false, 0, 0},
    };
    // The last case claims three records with no table behind the count.
    const uint32_t three = 3;
    // Three records would need 4 + 24 = 28 bytes, but the data ends after the 4-byte count.
    std::memcpy(cases[4].data.data(), &three, 4);
    LogCapture capture;
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shader->GetProgramDataForWriting() = c.data;
        // Deliberately wrong starting values: a failed lookup has to overwrite both with null and
        // 0, not just return false.
        const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
        size_t length = 99;
        EXPECT_EQ(shader->GetSubProgramBlob(c.index, data, length), c.found);
        if (c.found)
        {
            // Measured from the shader's own buffer, as the result points into that and not into
            // the case's data.
            EXPECT_EQ(data, shader->GetProgramData().data() + c.offset);
            EXPECT_EQ(length, c.length);
        }
        else
        {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(length, 0u);
        }
    }
    // Records that do not fit are reported once per shader.
    const uint8_t* data = nullptr;
    size_t length = 0;
    // The last case's data is still in place, so this lookup fails again. Three lookups have now
    // hit data that does not fit, yet the only message is the first one, about 20 bytes. Empty
    // data and an index past the count add none.
    shader->GetSubProgramBlob(0, data, length);
    EXPECT_EQ(capture.Count("Shader 'Blobs' has a program record 0 that does not fit its 20 bytes of program data"), 1u);
    EXPECT_EQ(capture.Count("does not fit"), 1u);
}

TEST_F(ShaderObjectTest, DestroyingTheErrorShaderForgetsItAndTheNextRequestLoadsItAgain)
{
    Shader* error = MakeErrorShader();
    ASSERT_EQ(Shader::GetErrorShader(), error);
    // The local pointer is dead after this call; only the static lookup is used to see that the
    // shader was forgotten.
    Destroy(error);
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), nullptr);
    // The built-in row's object comes back (the persistent manager's reload).
    Shader* again = MakeErrorShader();
    EXPECT_EQ(Shader::GetErrorShader(), again);
    EXPECT_EQ(Shader::GetDefaultRuntimeShader(), again->GetRuntimeShader());
}

TEST_F(ShaderObjectTest, RecheckedShaderThatLosesEverySubShaderIsReleasedInTheSameFlush)
{
    MakeErrorShader();
    // Has to be on before the build, since the pass uses separate blending per target; the shader
    // must start out supported in order to lose that later.
    GetGraphicsCaps().hasPerTargetBlend = true;
    SerializedPass pass = MakeTestPass("Blend", "vs", "fs");
    pass.m_State.rtSeparateBlend = true;
    Shader* shader = MakeShader("Separate", MakeOneSubShaderSource("", {pass}));
    Shader* keeps = MakeShader("Keeps", MakeOneSubShaderSource("", {MakeTestPass("P", "vs", "fs")}));
    ASSERT_TRUE(shader->IsSupported());

    // Turning the capability off changes nothing by itself; built shaders are checked again only
    // once they are queued and the queue is flushed.
    GetGraphicsCaps().hasPerTargetBlend = false;
    Shader::QueueRuntimeRevalidation(shader);
    Shader::QueueRuntimeRevalidation(keeps);
    // Null entries must be accepted by both queues and must not remain counted after the flush.
    Shader::QueueRuntimeRevalidation(nullptr);
    Shader::QueueRuntimeRelease(nullptr);
    // The player's frame-end pass is this flush.
    GetShaderServices().ProcessQueuedShaderReloads();
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_TRUE(keeps->IsSupported());
    // Rechecking the first shader gives up its runtime shader during the flush, so a zero here
    // means the release did not wait for the next one.
    EXPECT_EQ(Shader::GetPendingReleaseCount(), 0u);
    EXPECT_EQ(Shader::GetPendingRevalidationCount(), 0u);
}

TEST_F(ShaderObjectTest, ShadowCastersDrawWithTheSubShadersPassOrTheShaderWideOne)
{
    // Sub-shader 0 has no caster pass of its own, sub-shader 1 has one, sub-shader 2 has one
    // but is marked as casting no shadows.
    SerializedShader source = MakeOneSubShaderSource("", {MakeTestPass("Base", "vs", "fs")});
    source.m_SubShaders.push_back(MakeOneSubShaderSource("", {MakeTestPass("Base", "vs", "fs"), MakeTestPass("Caster", "vs", "fs", "ShadowCaster")})
                                      .m_SubShaders[0]);
    source.m_SubShaders.push_back(source.m_SubShaders[1]);
    // The copied caster pass is still there in sub-shader 2, so the tag alone is what stops it
    // from casting.
    source.m_SubShaders[2].m_Tags.tags[kShaderTagForceNoShadowCasting] = kShaderTagTrue;
    Shader* shader = MakeShader("Casters", source);
    ASSERT_EQ(shader->GetRuntimeShader()->GetSubShaderCount(), 3);
    // The render loops ask through the shader object interface.
    const ShaderObject* object = shader;
    struct Case
    {
        int32_t subShader;
        bool casts;
        int32_t passIndex;
    };
    // Sub-shader 0 has only pass 0, so its answer of 1 is the caster's position in sub-shader 1,
    // where the shader-wide pass was found. For sub-shader 2 the result is null and the index is
    // set to 0, replacing the -1 it started with.
    for (const Case& c : {Case{0, true, 1}, Case{1, true, 1}, Case{2, false, 0}})
    {
        int32_t passIndex = -1;
        ShaderPass* pass = object->GetShadowCasterPassToUse(c.subShader, passIndex);
        EXPECT_EQ(pass != nullptr, c.casts) << c.subShader;
        EXPECT_EQ(passIndex, c.passIndex) << c.subShader;
        if (c.casts)
        {
            EXPECT_EQ(pass->GetTag(kShaderTagLightMode), kShaderTagShadowCaster) << c.subShader;
        }
    }
}

TEST_F(ShaderObjectTest, SubShaderTagSearchAndDefaultSheet)
{
    SerializedShader source = MakeOneSubShaderSource("", {MakeTestPass("P", "vs", "fs")});
    source.m_SubShaders.push_back(source.m_SubShaders[0]);
    // Only the second copy gets the tag, so a search that ignored tag values could not return 1 by
    // luck. A value that no sub-shader has gives -1.
    source.m_SubShaders[1].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("Opaque");
    source.m_PropInfo.m_Props.push_back(MakeShaderProperty("_Glossiness", 2, 0.5f));
    Shader* shader = MakeShader("Tags", source);
    EXPECT_EQ(shader->GetSubShaderIndexWithTag(kShaderTagRenderType, GetShaderTagID("Opaque")), 1);
    EXPECT_EQ(shader->GetSubShaderIndexWithTag(kShaderTagRenderType, GetShaderTagID("Transparent")), -1);
    // The caller owns the sheet and must delete it with the same memory label it was created with.
    ShaderPropertySheet* sheet = shader->CreateDefaultPropertySheet(kMemTempAlloc);
    const int32_t index = sheet->FindProperty(GetPropertyID("_Glossiness"), kShaderPropFloat);
    ASSERT_GE(index, 0);
    EXPECT_FLOAT_EQ(sheet->GetFloat(index), 0.5f);
    DeleteLabelled(sheet, kMemTempAlloc);
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 2147483647);
}

namespace
{
class ShaderObjectNullDeviceTest : public ShaderObjectTest
{
protected:
    ShaderObjectNullDeviceTest() : ShaderObjectTest(kGfxRendererNull) {}
};
} // namespace

TEST_F(ShaderObjectNullDeviceTest, GraphicsStartSetsTheGlobalMaximumLODWithoutAnyShader)
{
    // A new graphics start: the latch is clear and no shader has been built since.
    Shader::CleanupDefaultShaders();
    // A value different from the expected one, so the check below passes only if the graphics
    // start really sets the limit.
    SetGlobalMaximumShaderLOD(300);
    GlobalCallbacks::Get().engineGraphicsInitialized.Invoke();
    // The start did its work without loading the error shader as a side effect.
    EXPECT_EQ(Shader::GetErrorShaderIfLoaded(), nullptr);
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 2147483647);
}

TEST_F(ShaderObjectTest, SerializedFormConforms)
{
    // Left unbuilt, because a build consumes the parsed form and there would be little left to
    // serialize.
    Shader* shader = MakeShader("Conform", MakeOneSubShaderSource("Conform", {MakeTestPass("P", "vs", "fs")}), false);
    // This view does not own the shader; the fixture destroys it through its recorded ID.
    ObjectView<Shader> view(shader);
    ExpectTransferConformance(view);
}
