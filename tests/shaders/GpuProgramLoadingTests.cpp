/*
 * Loads serialized sub-program records through LoadGpuProgramFromShaderData and checks which ones
 * yield a variant, what that variant carries and what is logged on the way. A record is used
 * directly or points by index to a blob held by a shader object. The loaded variant belongs to the
 * caller, who must hand it to ProgramVariant::Destroy with the device that loaded it.
 * CreateShaderProgram builds on the same records and returns a program that is given back with
 * Release. The fixtures differ only in their renderer, and most tests also capture the log,
 * because silence is part of what they check.
 */
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/text/StringUtilities.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "shaders/programs/GpuProgramLoading.h"
#include "shaders/programs/ProgramVariant.h"
#include "shaders/programs/ShaderProgram.h"
#include "shaders/programs/ShaderSubProgramBlob.h"
#include "support/LogCapture.h"
#include "ShaderRuntimeTestSupport.h"

namespace
{
// The renderer is a constructor argument with a default, so the Metal and null fixtures below can
// reuse the helper and the list on another device.
class GpuProgramLoadingTest : public ShaderRuntimeTest
{
protected:
    explicit GpuProgramLoadingTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : ShaderRuntimeTest(renderer) {}

    // Loads the record; true when a variant came out (destroyed again).
    bool Loads(const SerializedSubProgram& record, const ShaderObject* shader = nullptr)
    {
        // The result is only tested for null, which is how the loader reports that a record was
        // skipped or refused.
        ProgramVariant* variant = LoadGpuProgramFromShaderData(Device(), record, &referenced, shader);
        if (variant == nullptr)
            return false;
        ProgramVariant::Destroy(variant, Device());
        return true;
    }

    // Collects property names over all loads within one test. Each test gets a new fixture object
    // and so starts with a new list.
    ReferencedPropertyList referenced{kMemShader};
};

class MetalProgramLoadingTest : public GpuProgramLoadingTest
{
protected:
    MetalProgramLoadingTest() : GpuProgramLoadingTest(kGfxRendererMetal) {}
};

class NullProgramLoadingTest : public GpuProgramLoadingTest
{
protected:
    NullProgramLoadingTest() : GpuProgramLoadingTest(kGfxRendererNull) {}
};
}

TEST_F(GpuProgramLoadingTest, TiersAndMissingFeaturesSkipRecordsSilently)
{
    GetGraphicsCaps().shaderHardwareTier = 2;
    GetGraphicsCaps().featureFlags = 0x0F;
    struct Case
    {
        int32_t tier;
        int32_t requirements;
        bool loads;
    };
    // With the device at tier 2, a record for tier 1 is skipped while tiers 2 and 3 load. The
    // requirements are a bit mask that must lie within the device's 0x0F: 0x0F fits, 0x10 asks for
    // a bit that is missing.
    const Case cases[] = {{1, 0, false}, {2, 0, true}, {3, 0, true}, {3, 0x0F, true}, {3, 0x10, false}};
    LogCapture capture;
    for (const Case& c : cases)
    {
        SerializedSubProgram record = MakeTestSubProgram("code");
        record.m_ShaderHardwareTier = c.tier;
        record.m_ShaderRequirements = c.requirements;
        EXPECT_EQ(Loads(record), c.loads) << c.tier << " " << c.requirements;
    }
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(GpuProgramLoadingTest, ParametersChannelsAndConstantBuffersReachTheVariant)
{
    SerializedSubProgram record = MakeTestSubProgram("code", {"LOADING_KEYWORD"});
    // Bind takes a source channel and then a target. Targets from 12 upwards are generic
    // attributes, so source 0 to target 12 gives attribute 0 and source 3 to target 15 gives
    // attribute 3.
    record.m_Channels.Bind(0, 12);
    record.m_Channels.Bind(3, 15);
    record.m_Channels.Bind(9, 13);
    record.m_Channels.Bind(2, 5);
    // A struct before any constant buffer is ignored; a dotted name before one stays global.
    record.AddStructParam(core::string("S"), 0, 0, 16);
    // No constant buffer exists yet, so this goes to the record's own vector list under its full
    // name "S.m".
    record.AddVectorParam(core::string("S.m"), 0, 0, 0, 4);
    record.AddConstantBuffer(core::string("Params"), 20);
    record.AddStructParam(core::string("S"), 16, 1, 16);
    // The same call now finds struct S in the current constant buffer, so it becomes a member of
    // it under the short name "m".
    record.AddVectorParam(core::string("S.m"), 0, 0, 0, 4);
    record.AddVectorParam(core::string("_LoadTint"), 0, 0, 0, 4);
    record.AddConstantBufferBinding(core::string("Params"), 3);
    record.AddTextureParam(core::string("_LoadTex"), 0, -1, false, 2);
    ASSERT_EQ(record.m_VectorParams.size(), 1u);
    EXPECT_EQ(record.m_VectorParams[0].m_Name, "S.m");
    ASSERT_EQ(record.m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers.size(), 1u);
    EXPECT_EQ(record.m_ConstantBuffers[0].m_StructParams[0].m_VectorMembers[0].m_Name, "m");

    ProgramVariant* variant = LoadGpuProgramFromShaderData(Device(), record, &referenced, nullptr);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->GetKeywords(), MakeKeywordSet({"LOADING_KEYWORD"}));
    // The mask has one bit for each source channel that was bound, even for sources 2 and 9, which
    // give no generic attribute.
    EXPECT_EQ(variant->GetChannelMask(), (1 << 0) | (1 << 2) | (1 << 3) | (1 << 9));
    const int32_t* attributes = variant->GetVertexAttributes();
    EXPECT_EQ(attributes[0], 0);
    EXPECT_EQ(attributes[3], 3);
    // Source 2 was bound to target 5, below the generic range, so its entry stays at -1.
    EXPECT_EQ(attributes[2], -1);
    const GpuProgramParamSet& params = variant->GetParams();
    ASSERT_EQ(params.constantBuffers.size(), 1u);
    // The record declares 20 bytes but the variant holds 32. The upload key below is built from
    // this final size, so the two must agree.
    EXPECT_EQ(params.constantBuffers[0].size, 32);
    // The bind index arrives in a separate entry that is matched to the buffer by its name.
    EXPECT_EQ(params.constantBuffers[0].bindIndex, 3);
    EXPECT_EQ(params.constantBuffers[0].kind, kConstantBufferOrdinary);
    ASSERT_EQ(params.constantBuffers[0].structParams.size(), 1u);
    EXPECT_EQ(params.constantBuffers[0].structParams[0].members.size(), 1u);
    EXPECT_EQ(params.textureParams.size(), 1u);
    const int32_t bufferName = GetPropertyID("Params");
    ASSERT_EQ(Device().GetConstantBufferUploads().size(), 1u);
    EXPECT_EQ(Device().GetConstantBufferUploads()[0].key, MakeConstantBufferKey(32, bufferName));
    // The user properties the parameters name, sorted.
    for (const char* name : {"_LoadTint", "_LoadTex"})
    {
        bool found = false;
        for (int32_t id : referenced)
            found = found || id == GetPropertyID(name);
        EXPECT_TRUE(found) << name;
    }
    ProgramVariant::Destroy(variant, Device());
}

TEST_F(GpuProgramLoadingTest, TooManyTexturesAreReportedOncePerShader)
{
    // The record below has three textures, one over this limit.
    GetGraphicsCaps().maxTextureUnits = 2;
    TestShaderObject shader("Textured", 41);
    SerializedSubProgram record = MakeTestSubProgram("code");
    for (int32_t i = 0; i < 3; ++i)
        record.AddTextureParam(core::string(FormatToString("_Tex%d", i).c_str()), i, -1, false, 2);
    // Repeated messages are filtered through this set, so it must exist before the first load. It
    // is cleaned up afterwards so that nothing remembered here affects another test.
    InitializeLogMessageOnceSet();
    LogCapture capture;
    EXPECT_FALSE(Loads(record, &shader));
    EXPECT_FALSE(Loads(record, &shader));
    CleanupLogMessageOnceSet();
    EXPECT_EQ(capture.Count("Shader 'Textured' uses 3 texture parameters, more than the 2 supported by the current "
                            "graphics device."),
              1u);
    // A count equal to the limit is allowed: three textures load once three units are available.
    GetGraphicsCaps().maxTextureUnits = 3;
    EXPECT_TRUE(Loads(record, &shader));
}

TEST_F(GpuProgramLoadingTest, BlobsAreParsedAndMissingOnesReported)
{
    TestShaderObject shader("Blobbed", 42);
    // The blob and the record carry different code and keywords, so the loaded variant shows which
    // of the two it was made from.
    SerializedSubProgram blobSource = MakeTestSubProgram("blob code", {"FROM_BLOB"});
    dynamic_array<uint8_t> bytes(kMemShader);
    WriteShaderSubProgramBlob(blobSource, bytes);
    SerializedSubProgram record = MakeTestSubProgram("record code");
    record.m_BlobIndex = shader.AddBlob(bytes);
    LogCapture capture;
    ProgramVariant* variant = LoadGpuProgramFromShaderData(Device(), record, &referenced, &shader);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->GetKeywords(), MakeKeywordSet({"FROM_BLOB"}));
    EXPECT_EQ(std::string(variant->GetCode().begin(), variant->GetCode().end()), "blob code");
    ProgramVariant::Destroy(variant, Device());
    EXPECT_TRUE(capture.Lines().empty());

    // A broken blob and a missing one are reported; the record itself loads then.
    bytes.resize(bytes.size() - 1);
    record.m_BlobIndex = shader.AddBlob(bytes);
    variant = LoadGpuProgramFromShaderData(Device(), record, &referenced, &shader);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(std::string(variant->GetCode().begin(), variant->GetCode().end()), "record code");
    ProgramVariant::Destroy(variant, Device());
    EXPECT_TRUE(capture.Contains("Failed to load GpuProgram from binary shader data in 'Blobbed'."));
    // No blob was added at index 40. This is reported with a different message than a damaged
    // blob, but the fallback is the same.
    record.m_BlobIndex = 40;
    EXPECT_TRUE(Loads(record, &shader));
    EXPECT_TRUE(capture.Contains("Failed to find expected binary shader data in 'Blobbed'."));

    // A blob of a type the device cannot make is skipped before parsing.
    SerializedSubProgram metal = MakeTestSubProgram("metal");
    // Metal code cannot run on this OpenGL ES device. Unlike a damaged blob, such a blob does not
    // lead back to the record: nothing loads and nothing is logged.
    metal.m_GpuProgramType = kGpuProgramMetalVS;
    bytes.clear();
    WriteShaderSubProgramBlob(metal, bytes);
    record.m_BlobIndex = shader.AddBlob(bytes);
    // The capture still holds the two messages from above, which would spoil the check for
    // silence.
    capture.Clear();
    EXPECT_FALSE(Loads(record, &shader));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(NullProgramLoadingTest, TheNullDeviceNeedsNoBinaryData)
{
    TestShaderObject shader("Blobless", 43);
    SerializedSubProgram record = MakeTestSubProgram("record code");
    // The shader has no blobs, so on the OpenGL ES device this index would log a message. Here the
    // record has to load quietly.
    record.m_BlobIndex = 3;
    LogCapture capture;
    EXPECT_TRUE(Loads(record, &shader));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(MetalProgramLoadingTest, BuiltinBuffersAreCheckedOnMetalOnly)
{
    TestShaderObject shader("Stereo", 44);
    struct Case
    {
        const char* name;
        int32_t size;
        int32_t kind;
    };
    // Only the size separates the first two rows. A stereo buffer of 1072 bytes is 16 short of
    // 1088, so it is treated as an ordinary one and a warning is logged, but the variant still
    // loads.
    const Case cases[] = {
        {"TolvaStereoGlobals", 1088, kConstantBufferBuiltin},
        {"TolvaStereoGlobals", 1072, kConstantBufferOrdinary},
        {"TolvaDrawCallInfo", 16, kConstantBufferBuiltin},
        {"TolvaInstancingProps", 64, kConstantBufferInstancing},
        {"OtherBuffer", 20, kConstantBufferOrdinary},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SerializedSubProgram record = MakeTestSubProgram("code");
        // The type must suit the Metal device, or the record would be skipped before its buffers
        // are looked at.
        record.m_GpuProgramType = kGpuProgramMetalVS;
        record.AddConstantBuffer(core::string(c.name), c.size);
        ProgramVariant* variant = LoadGpuProgramFromShaderData(Device(), record, &referenced, &shader);
        ASSERT_NE(variant, nullptr) << c.name;
        EXPECT_EQ(variant->GetParams().constantBuffers[0].kind, c.kind) << c.name << " " << c.size;
        ProgramVariant::Destroy(variant, Device());
    }
    // Five loads leave a single line, so the correct sizes and the other names are accepted
    // without a message.
    EXPECT_EQ(capture.Lines().size(), 1u);
    EXPECT_TRUE(capture.Contains("Expected size of TolvaStereoGlobals constant buffer is 1088, but found 1072 in shader "
                                 "'Stereo'. Stereo rendering may not work."));
}

TEST_F(GpuProgramLoadingTest, OpenGLESRenderersNeverCheckBuiltinBuffers)
{
    LogCapture capture;
    for (GfxDeviceRenderer renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererOpenGLCore})
    {
        // Each renderer needs its own device here instead of the fixture's, and the variant must
        // be destroyed with that same device before it goes out of scope.
        GfxDeviceRecording device(kMemGfxDevice, renderer);
        // 1072 is the size that draws a warning on Metal. Here both sizes give an ordinary buffer
        // and an empty log.
        for (int32_t size : {1088, 1072})
        {
            SerializedSubProgram record = MakeTestSubProgram("code");
            record.AddConstantBuffer(core::string("TolvaStereoGlobals"), size);
            ProgramVariant* variant = LoadGpuProgramFromShaderData(device, record, &referenced, nullptr);
            ASSERT_NE(variant, nullptr) << renderer;
            EXPECT_EQ(variant->GetParams().constantBuffers[0].kind, kConstantBufferOrdinary) << renderer;
            ProgramVariant::Destroy(variant, device);
        }
    }
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(GpuProgramLoadingTest, AStageProgramKeepsTheVariantsThatLoadAndMakesTheFirstProgramAtOnce)
{
    std::vector<SerializedSubProgram> records;
    records.push_back(MakeTestSubProgram("first", {"STAGE_A"}));
    records.push_back(MakeTestSubProgram("second", {"STAGE_B"}));
    // Tier 1 is below the device's tier, so this record gives no variant and only "first" and
    // "third" remain.
    records.back().m_ShaderHardwareTier = 1;
    records.push_back(MakeTestSubProgram("third", {"STAGE_C"}));
    ShaderProgram* program = CreateShaderProgram(Device(), records, 2, 17, &referenced, nullptr);
    EXPECT_EQ(program->GetStage(), 2);
    EXPECT_EQ(program->GetProgramID(), 17);
    ASSERT_EQ(program->GetVariantCount(), 2);
    // Only the first variant gets its GPU program during creation. The other has none yet, so code
    // using later variants must not expect one to be there.
    EXPECT_NE(program->GetVariantAt(0)->GetGpuProgram(), nullptr);
    EXPECT_EQ(program->GetVariantAt(1)->GetGpuProgram(), nullptr);
    // Skipped records leave no gap: the third record sits at index 1.
    EXPECT_EQ(program->GetVariantKeywords(1), MakeKeywordSet({"STAGE_C"}));
    program->Release();

    // A first variant whose program cannot run is refused: its set is failed.
    records[0] = MakeTestSubProgram("bad", {"STAGE_A"});
    // Three records leave one variant: STAGE_B is still skipped for its tier, and STAGE_A is
    // dropped because its program could not be made. Only the latter counts as failed.
    program = CreateShaderProgram(Device(), records, 1, -1, &referenced, nullptr);
    EXPECT_TRUE(program->HasVariants());
    EXPECT_EQ(program->GetVariantCount(), 1);
    ShaderKeywordSetList failed(kMemShader);
    // Copies the failed sets into the caller's list, so the check does not depend on the program's
    // own storage.
    program->CopyFailedKeywordSets(failed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], MakeKeywordSet({"STAGE_A"}));
    program->Release();
}

TEST_F(GpuProgramLoadingTest, CreatingTheProgramHandsOverTheKeywordsAndTheVertexAttributeTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> bindings;
        int32_t expected[kGpuProgramVertexAttributeCount];
    };
    // The table is indexed by source channel and holds the target minus 12. In the second row
    // source 7 to target 27 gives 15 and source 3 to target 14 gives 2. In the last row target 5
    // is too low, target 28 too high, and source 9 lies beyond the eight entries, so each stays at
    // -1.
    const Case cases[] = {
        {"no bindings", {}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {"generic attributes", {{0, 12}, {7, 27}, {3, 14}}, {0, -1, -1, 2, -1, -1, -1, 15}},
        {"targets outside the generic range and sources past 7", {{1, 5}, {9, 13}, {2, 28}}, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedSubProgram record = MakeTestSubProgram("code", {"ATTRIBUTE_TABLE"});
        for (const std::pair<int32_t, int32_t>& binding : c.bindings)
            record.m_Channels.Bind(binding.first, binding.second);
        ProgramVariant* variant = LoadGpuProgramFromShaderData(Device(), record, &referenced, nullptr);
        ASSERT_NE(variant, nullptr);
        // Loading alone makes no GPU program, so it has to be created before GetGpuProgram is
        // read.
        variant->CreateGpuProgram(Device());
        const TestGpuProgram* program = static_cast<const TestGpuProgram*>(variant->GetGpuProgram());
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->createdKeywords, MakeKeywordSet({"ATTRIBUTE_TABLE"}));
        for (int32_t channel = 0; channel < kGpuProgramVertexAttributeCount; ++channel)
        {
            // The first value is what creation was given and the second is what the program keeps.
            // Both must match, or the table would be lost between the two.
            EXPECT_EQ(program->createdAttributes[channel], c.expected[channel]) << channel;
            EXPECT_EQ(program->m_VertexAttributes[channel], c.expected[channel]) << channel;
        }
        ProgramVariant::Destroy(variant, Device());
    }
}

TEST_F(GpuProgramLoadingTest, TooManyRandomWriteTexturesAreReportedOncePerShader)
{
    // One random-write texture is still within this limit, so the record loads until a second one
    // is added to it below.
    GetGraphicsCaps().maxRandomWriteTargets = 1;
    TestShaderObject shader("Writer", 43);
    SerializedSubProgram record = MakeTestSubProgram("code");
    record.AddUAVParam(core::string("_Out0"), 0, 0);
    EXPECT_TRUE(Loads(record, &shader));
    record.AddUAVParam(core::string("_Out1"), 1, 1);
    InitializeLogMessageOnceSet();
    LogCapture capture;
    // Both loads are refused but the message is expected once, since the second is filtered out
    // for the same shader.
    EXPECT_FALSE(Loads(record, &shader));
    EXPECT_FALSE(Loads(record, &shader));
    CleanupLogMessageOnceSet();
    EXPECT_EQ(capture.Count("Shader 'Writer' uses 2 random write textures, more than the 1 supported by the current "
                            "graphics device."),
              1u);
    // Raising the limit to 2 lets the unchanged record load, so the count was the only reason for
    // the refusals.
    GetGraphicsCaps().maxRandomWriteTargets = 2;
    EXPECT_TRUE(Loads(record, &shader));
}

TEST_F(GpuProgramLoadingTest, TheRecordsOwnProgramTypeIsCheckedBeforeItsBlobAndWithoutOne)
{
    TestShaderObject shader("Typed", 45);
    dynamic_array<uint8_t> bytes(kMemShader);
    WriteShaderSubProgramBlob(MakeTestSubProgram("blob code"), bytes);
    const uint32_t blob = shader.AddBlob(bytes);
    struct Case
    {
        const char* what;
        int32_t type;
        uint32_t blobIndex;
        bool loads;
    };
    // The second row shows the order of the checks: its blob would load, but the record's own type
    // is refused first. A type of 0 in the third row makes no such claim, so the blob's type
    // decides.
    const Case cases[] = {
        {"a type this device cannot make, no blob", kGpuProgramMetalVS, kNoShaderBlobIndex, false},
        {"a type this device cannot make, naming a blob it could", kGpuProgramMetalVS, blob, false},
        {"no type of its own, naming a blob of a type it can make", 0, blob, true},
        {"a type it can make, no blob", kTestProgramType, kNoShaderBlobIndex, true},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        SerializedSubProgram record = MakeTestSubProgram("record code");
        record.m_GpuProgramType = c.type;
        record.m_BlobIndex = c.blobIndex;
        EXPECT_EQ(Loads(record, &shader), c.loads) << c.what;
    }
    // Refusing a type is not an error, so the two rejected rows must leave the log empty as well.
    EXPECT_TRUE(capture.Lines().empty());
}
