/*
 * Checks instancing from the device limits to the bytes that reach the constant buffers.
 * SetInstancingCaps fixes the limits, a parameter set describes a program, and Build turns that
 * into a layout, which depends on the limits in force at that moment. The draw functions then
 * split the instances into batches, fill the buffers by layout and issue draws, which the tests
 * read back from a recording device as call texts and uploaded bytes. Where renderers are drawn,
 * the values are written by jobs, so those tests start a job queue first and shut it down last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/jobs/JobSystem.h"
#include "core/math/FloatToHalf.h"
#include "core/memory/MemoryPool.h"
#include "gfx/GfxTestSupport.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/instancing/InstancedDraw.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/instancing/InstancingLayout.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "objects/transform/TransformType.h"
#include "support/LogCapture.h"

namespace
{
// Sets the capability record and recomputes the instancing flags for the current device.
void SetInstancingCaps(bool supported, int32_t maxConstantBufferSize)
{
    GetGraphicsCaps().hasInstancing = supported;
    GetGraphicsCaps().maxConstantBufferSize = maxConstantBufferSize;
    // The flags are derived from the record, so this has to follow the assignments above.
    InitInstancingCaps();
}

class InstancingTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The record is reset first and the flags are derived from it afterwards; the other way
        // round they would still describe the last test's limits.
        ResetGraphicsCaps();
        InitInstancingCaps();
    }

    // The layout of one vertex program.
    void Build(InstancingLayout& layout, const GpuProgramParamSet& vertex, const GpuProgramParamSet* fragment = nullptr)
    {
        // Stages without a program stay null, and so does the fragment entry when no fragment set
        // is passed.
        const GpuProgramParamSet* stages[kShaderTypeCount] = {};
        stages[kShaderVertex] = &vertex;
        stages[kShaderFragment] = fragment;
        BuildInstancingLayout(layout, stages);
    }

    const InstancedProperty* FindProperty(const InstancingLayout& layout, const char* name)
    {
        for (const InstancedProperty& property : layout.properties)
        {
            if (property.name == GetPropertyID(name))
                return &property;
        }
        return nullptr;
    }
};

// The offset counts bytes and the count counts floats. Copying avoids reading floats through a
// byte pointer that may be misaligned. Nothing checks the range, so the upload must reach offset +
// count * 4.
std::vector<float> Floats(const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes.data() + offset, count * 4);
    return values;
}

// Describes the draw for one run of renderers. The first vertex is 100 times the sub-mesh, which
// makes the sub-mesh visible in the recorded text: 100+6 is sub-mesh 1 with 6 vertices.
bool SetupDraw(const RenderNode& node, int32_t subMeshIndex, void*, InstancedDrawSetup& draw)
{
    draw.range.topology = kPrimitiveTriangles;
    draw.range.firstVertex = uint32_t(subMeshIndex) * 100;
    draw.range.vertexCount = 6;
    return node.customData == nullptr;
}
}

TEST_F(InstancingTest, CapabilitiesFollowTheRendererAndTheConstantBufferLimit)
{
    struct Case
    {
        bool instancing;
        int32_t maxConstantBuffer;
        int32_t renderer;
        uint32_t flags;
        int32_t limit;
    };
    // Without instancing both results are 0. The limit is passed through up to 65536 and capped
    // there, so 1 << 20 comes back as 65536. The flags depend on both inputs: the limits 0 and
    // 16384 leave flag 1 alone, and at the full limit the renderer decides which bits join it.
    const Case cases[] = {
        {false, 65536, 11, 0, 0},  {true, 0, 11, 1, 0},         {true, 16384, 8, 1, 16384}, {true, 1 << 20, 11, 7, 65536},
        {true, 65536, 17, 7, 65536}, {true, 65536, 16, 11, 65536}, {true, 65536, 21, 11, 65536}, {true, 65536, 2, 3, 65536},
        {true, 65536, 23, 3, 65536}, {true, 65536, 4, 1, 65536},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.hasInstancing = c.instancing;
        caps.maxConstantBufferSize = c.maxConstantBuffer;
        // Starting at -1 tells a limit that was set to 0 from one that was never written.
        int32_t limit = -1;
        EXPECT_EQ(ComputeInstancingCaps(caps, c.renderer, &limit), c.flags) << c.renderer;
        EXPECT_EQ(limit, c.limit) << c.renderer;
    }
    // From here on the global record is used, and the renderer comes from the current device.
    ScopedMainRecordingDevice device(kGfxRendererOpenGLES3x);
    SetInstancingCaps(true, 65536);
    EXPECT_TRUE(InstancingAvailable());
    EXPECT_TRUE(HasRuntimeSizedArraysRounded());
    EXPECT_EQ(GetInstancingMaxConstantBufferSize(), 65536);

    // The runtime set-up registers the caps-ready step and makes the two pools.
    InitializeInstancing();
    ASSERT_NE(GetInstancedMeshIntermediateRendererPool(), nullptr);
    EXPECT_EQ(GetInstancedMeshIntermediateRendererPool()->GetBlockSize(), 360);
    // 23040-byte growth units, which the pool rounds up to whole pages.
    EXPECT_EQ(GetIndirectMeshIntermediateRendererPool()->GetBubbleSize(), (23040 + 4095) & ~4095);
    // Only the record changes here. FinishDeviceCaps then runs the step that InitializeInstancing
    // registered, which derives the flags again without a direct call to InitInstancingCaps.
    GetGraphicsCaps().hasInstancing = false;
    GetGraphicsCaps().FinishDeviceCaps(0, kGfxRendererOpenGLES3x);
    EXPECT_FALSE(InstancingAvailable());
    CleanupInstancing();
    EXPECT_EQ(GetInstancedMeshIntermediateRendererPool(), nullptr);
}

TEST_F(InstancingTest, ArraysInInstancingBuffersBecomePropertiesAndTheSmallestArrayLimitsInstances)
{
    SetInstancingCaps(true, 65536);
    GpuProgramParamSet vertex;
    vertex.AddVectorParam("_Global", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 10000, 0, kConstantBufferInstancing);
    vertex.AddVectorParam("_A", 0, 500, kShaderParamFloat, 4, cb, -1, nullptr);
    vertex.AddVectorParam("_B", 8000, 250, kShaderParamHalf, 2, cb, -1, nullptr);
    // An array size of 0 declares a plain value. It has no element per instance, so it is skipped
    // with a warning.
    vertex.AddVectorParam("_Single", 9000, 0, kShaderParamFloat, 4, cb, -1, nullptr);
    vertex.AddVectorParam("_Ints", 9100, 300, kShaderParamInt, 3, cb, -1, nullptr);
    // The parameters are sealed before the set is copied and before a layout is built from it.
    vertex.SealParameters();
    // The fragment program declares the same buffer: nothing is added twice.
    GpuProgramParamSet fragment = vertex;

    InstancingLayout layout;
    LogCapture capture;
    Build(layout, vertex, &fragment);
    // Both stages declare the buffer and each is scanned, so the message comes twice although the
    // properties are added once.
    EXPECT_EQ(capture.Count("Instancing: Ignore non-array property '_Single' declared in cb 'TolvaInstancingProps'."), 2u);
    EXPECT_FALSE(layout.runtimeSized);
    // The arrays hold 500, 250 and 300 elements. One more than 250 instances would read past the
    // end of _B.
    EXPECT_EQ(layout.maxInstances, 250u);
    ASSERT_EQ(layout.buffers.size(), 1u);
    EXPECT_EQ(layout.buffers[0], MakeConstantBufferKey(10000, GetPropertyID("TolvaInstancingProps")));
    ASSERT_EQ(layout.properties.size(), 3u);
    const InstancedProperty& a = layout.properties[0];
    EXPECT_EQ(a.name, GetPropertyID("_A"));
    EXPECT_EQ(a.GetFormat(), kInstancedFloat);
    EXPECT_EQ(a.GetShape(), kInstancedVector);
    EXPECT_EQ(a.components, 4);
    // The stride of a loose array is its element size: 4 floats of 4 bytes here, 2 halves make 4
    // bytes for _B, and 3 integers make 12 for _Ints.
    EXPECT_EQ(a.stride, 16);
    EXPECT_EQ(a.GetBuiltin(), kInstancingNotBuiltin);
    const InstancedProperty& b = layout.properties[1];
    EXPECT_EQ(b.offset, 8000);
    EXPECT_EQ(b.GetFormat(), kInstancedHalf);
    EXPECT_EQ(b.stride, 4);
    EXPECT_EQ(layout.properties[2].GetFormat(), kInstancedInt);
    EXPECT_EQ(layout.properties[2].stride, 12);
    // The last-ending property of the buffer.
    ASSERT_EQ(layout.lastProperty.size(), 1u);
    // _B ends at 8000 + 250 * 4 = 9000, before _Ints even starts at 9100, so _Ints is the last.
    EXPECT_EQ(layout.lastProperty[0], 2u);
    // Instanced names with their shape, names read outside the buffers as 3; one entry each.
    ASSERT_EQ(layout.propertyKinds.size(), 4u);
    // A strict order by name also proves that no name appears twice, although two stages declare
    // them.
    for (size_t i = 1; i < layout.propertyKinds.size(); ++i)
        EXPECT_LT(layout.propertyKinds[i - 1].name, layout.propertyKinds[i].name);
    for (const InstancedPropertyKind& kind : layout.propertyKinds)
    {
        const int32_t expected = kind.name == GetPropertyID("_Global") ? 3 : kind.name == GetPropertyID("_A") ? 1 : kind.name == GetPropertyID("_B") ? 1 : 1;
        EXPECT_EQ(kind.kind, expected);
    }
    ResetInstancingLayout(layout);
    // The largest value means no limit yet, so whichever array is met first lowers it.
    EXPECT_EQ(layout.maxInstances, 0xFFFFFFFFu);
    EXPECT_TRUE(layout.properties.empty());
}

TEST_F(InstancingTest, RuntimeSizingFitsInstancesIntoTheLimitAndRoundsBatchesUp)
{
    // The renderer matters: on this one the flags allow arrays sized at run time, with the
    // instance count rounded up.
    ScopedMainRecordingDevice device(kGfxRendererOpenGLES3x);
    SetInstancingCaps(true, 65536);
    GpuProgramParamSet vertex;
    const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 160, 0, kConstantBufferInstancing);
    // One struct of 80 bytes, a 64-byte matrix and a 16-byte colour, declared with two elements.
    // That form is what lets the layout choose the instance count itself.
    const int32_t props = vertex.AddStructParam("props", 0, 80, 2, cb);
    vertex.AddMatrixParam("tolva_ObjectToWorldArray", 0, 0, kShaderParamFloat, 4, 4, cb, props, 0, nullptr);
    vertex.AddVectorParam("_Color", 64, 0, kShaderParamFloat, 4, cb, props, nullptr);
    vertex.SealParameters();
    InstancingLayout layout;
    Build(layout, vertex);
    EXPECT_TRUE(layout.runtimeSized);
    // The offset of the last member, 64, is taken off the limit before dividing by the stride:
    // 65472 / 80 = 818.4, so 818 instances, which fill 65440 bytes.
    EXPECT_EQ(layout.maxInstances, (65536u - 64u) / 80u);
    EXPECT_EQ(layout.maxInstances, 818u);
    EXPECT_EQ(layout.builtinMask, 1u << kInstancingObjectToWorld);

    device.Get().ClearCalls();
    InstanceBufferBatch batch;
    ASSERT_TRUE(AllocateInstanceBuffers(layout, device.Get(), 33, batch));
    // The buffer is sized for more instances than the 33 requested; the upload size still covers
    // just those 33.
    EXPECT_EQ(batch.sizedCount, 64u);
    // Needed: 32 strides + the last member's end; sized: 63 strides + its end, in 2048-byte steps.
    EXPECT_EQ(batch.sizes[0], 32u * 80u + 64u + 16u);
    // The key carries the rounded size: 63 * 80 + 80 = 5120 bytes become 3 * 2048 = 6144. It is a
    // different key from the layout's own, which was made from the declared 160 bytes.
    EXPECT_EQ(batch.keys[0], MakeConstantBufferKey(6144, GetPropertyID("TolvaInstancingProps")));
    const std::vector<std::string> calls = device.Get().GetCallTexts();
    ASSERT_GE(calls.size(), 1u);
    char expected[128];
    // The recorded text names the declared key, then the key bound in its place, then the sized
    // instance count. The casts make the 64-bit keys match the format on every platform.
    snprintf(expected, sizeof(expected), "SetConstantBuffers(1, \"%llx>%llx\", 64)",
             (unsigned long long)layout.buffers[0], (unsigned long long)batch.keys[0]);
    EXPECT_EQ(calls[0], expected);
    // Submits the blocks with an empty wait handle, since no job fills them in this test.
    device.Get().UpdateConstantBuffersAfterFence(JobWaitHandle(), batch.blocks.data(), batch.keys.data(),
                                                 batch.sizes.data(), 1);
    // Zero instances are refused rather than given an empty buffer.
    EXPECT_FALSE(AllocateInstanceBuffers(layout, device.Get(), 0, batch));

    // A buffer holding anything besides its one struct of two elements is sized as declared.
    GpuProgramParamSet fixed = vertex;
    fixed.AddVectorParam("_Extra", 160, 4, kShaderParamFloat, 4, cb, -1, nullptr);
    Build(layout, fixed);
    EXPECT_FALSE(layout.runtimeSized);
    // The declared sizes now set the limit: the struct has 2 elements and _Extra has 4, so 2 is
    // the smaller.
    EXPECT_EQ(layout.maxInstances, 2u);
}

TEST_F(InstancingTest, SpriteColourAndFlipMergeOnlyWhenTheFlipDirectlyFollowsTheColour)
{
    SetInstancingCaps(true, 65536);
    // The colour takes bytes 0 to 15. With no gap the flip starts at 16, right behind it; with a
    // gap of 4 it starts at 20, and one copy could no longer write both.
    for (int gap : {0, 4})
    {
        SCOPED_TRACE(gap);
        GpuProgramParamSet vertex;
        const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 64, 0, kConstantBufferInstancing);
        const int32_t props = vertex.AddStructParam("props", 0, 32, 2, cb);
        vertex.AddVectorParam("tolva_SpriteRendererColorArray", 0, 0, kShaderParamFloat, 4, cb, props, nullptr);
        vertex.AddVectorParam("tolva_SpriteFlipArray", 16 + gap, 0, kShaderParamFloat, 2, cb, props, nullptr);
        vertex.SealParameters();
        InstancingLayout layout;
        Build(layout, vertex);
        // The mask names the builtins the program declared. It is the same with and without
        // merging, and the pair adds no bit of its own.
        EXPECT_EQ(layout.builtinMask, (1u << kInstancingSpriteColor) | (1u << kInstancingSpriteFlip));
        if (gap == 0)
        {
            // Merging puts a pair entry in front and keeps the two originals, marked as merged, so
            // their names can still be found.
            ASSERT_EQ(layout.properties.size(), 3u);
            const InstancedProperty& pair = layout.properties[0];
            // The pair stands for no single shader name. It has 4 + 2 = 6 components and steps by
            // the struct's 32 bytes.
            EXPECT_EQ(pair.name, -1);
            EXPECT_EQ(pair.GetBuiltin(), kInstancingSpriteColorFlip);
            EXPECT_EQ(pair.components, 6);
            EXPECT_EQ(pair.offset, 0);
            EXPECT_EQ(pair.stride, 32);
            EXPECT_TRUE(layout.properties[1].IsMerged());
            EXPECT_TRUE(layout.properties[2].IsMerged());
        }
        else
        {
            ASSERT_EQ(layout.properties.size(), 2u);
            EXPECT_FALSE(layout.properties[0].IsMerged());
            EXPECT_FALSE(layout.properties[1].IsMerged());
        }
    }
}

TEST_F(InstancingTest, OnlySheetsOfSingleNumericValuesOfMatchingKindsCanInstance)
{
    SetInstancingCaps(true, 65536);
    GpuProgramParamSet vertex;
    vertex.AddVectorParam("_Outside", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 4096, 0, kConstantBufferInstancing);
    vertex.AddVectorParam("_Tint", 0, 64, kShaderParamFloat, 4, cb, -1, nullptr);
    vertex.AddVectorParam("_Scale", 1024, 64, kShaderParamFloat, 1, cb, -1, nullptr);
    vertex.SealParameters();
    InstancingLayout layout;
    Build(layout, vertex);

    struct Case
    {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*fill)(ShaderPropertySheet&);
        bool expected;
    };
    // A sheet is accepted if the instancing buffers can carry everything the program would read
    // from it. A name the program does not know is harmless. A value read outside the buffers has
    // one copy for the whole draw, so it cannot differ between instances, and _Tint given as a
    // float does not match its vector array.
    const Case cases[] = {
        {"empty", [](ShaderPropertySheet&) {}, true},
        {"matching kinds", [](ShaderPropertySheet& s) { s.SetVector(GetPropertyID("_Tint"), Vector4f(1, 0, 0, 1)); s.SetFloat(GetPropertyID("_Scale"), 2); }, true},
        {"unknown names", [](ShaderPropertySheet& s) { s.SetMatrix(GetPropertyID("_Unused"), Matrix4x4f()); }, true},
        {"a texture", [](ShaderPropertySheet& s) { s.SetTextureFromID(GetPropertyID("_Tex"), TextureID(3), 2, 0); }, false},
        {"a buffer", [](ShaderPropertySheet& s) { s.SetBuffer(GetPropertyID("_Buf"), 3); }, false},
        {"an array", [](ShaderPropertySheet& s) { s.SetArrayProperty(GetPropertyID("_Tint"), kShaderPropVector, nullptr, 2); }, false},
        {"a value read outside instancing", [](ShaderPropertySheet& s) { s.SetVector(GetPropertyID("_Outside"), Vector4f()); }, false},
        {"another kind", [](ShaderPropertySheet& s) { s.SetFloat(GetPropertyID("_Tint"), 1); }, false},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet(kMemTempAlloc);
        // Each case fills its own empty sheet, so no value carries over to the next.
        c.fill(sheet);
        EXPECT_EQ(CanInstanceWith(layout, sheet), c.expected) << c.what;
    }
}

TEST_F(InstancingTest, RenderersAreDrawnInRunsWithTheirValuesWrittenByAJob)
{
    // The instance values are written by jobs, so the workers have to exist before anything is
    // drawn.
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 2);
    {
        // The device lives in an inner scope, so it is gone before the job system shuts down
        // below.
        ScopedMainRecordingDevice device;
        SetInstancingCaps(true, 65536);
        GpuProgramParamSet vertex;
        // The arrays have two elements each, which caps a batch at two instances and splits the
        // four items into two batches. Their byte offsets here are the ones used to read the
        // uploads back at the end.
        const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 4096, 0, kConstantBufferInstancing);
        vertex.AddVectorParam("tolva_LODFadeArray", 0, 2, kShaderParamFloat, 1, cb, -1, nullptr);
        vertex.AddVectorParam("_Tint", 16, 2, kShaderParamHalf, 4, cb, -1, nullptr);
        vertex.AddVectorParam("_Level", 64, 2, kShaderParamInt, 2, cb, -1, nullptr);
        vertex.AddMatrixParam("tolva_ObjectToWorldArray", 128, 2, kShaderParamFloat, 4, 4, cb, -1, 0, nullptr);
        vertex.AddMatrixParam("tolva_WorldToObjectArray", 256, 2, kShaderParamFloat, 3, 4, cb, -1, 0, nullptr);
        vertex.AddVectorParam("tolva_SpriteFlipArray", 512, 2, kShaderParamFloat, 2, cb, -1, nullptr);
        // No element type: five floats, and a bool (a type the buffers cannot hold).
        vertex.AddVectorParam("_Wide", 640, 2, kShaderParamFloat, 5, cb, -1, nullptr);
        vertex.AddVectorParam("_Flag", 768, 2, kShaderParamBool, 1, cb, -1, nullptr);
        vertex.SealParameters();
        InstancingLayout layout;
        Build(layout, vertex);
        ASSERT_EQ(layout.maxInstances, 2u);
        ShaderPropertySheet shared(kMemTempAlloc);
        shared.SetVector(GetPropertyID("_Tint"), Vector4f(0.25f, 0.5f, 0, 1));
        // The layout keeps a pointer to this sheet, which must live as long as the draws. Its
        // values serve renderers that bring none of their own.
        layout.sharedSheet = &shared;

        ShaderPropertySheet own(kMemTempAlloc);
        // Nodes 0 and 1 use this sheet; nodes 2 and 3 have none and fall back to the shared one.
        own.SetVector(GetPropertyID("_Tint"), Vector4f(1, 2, 3, 4));
        own.SetVector(GetPropertyID("_Level"), Vector4f(2.9f, -1.7f, 0, 0));
        RenderNode nodes[4];
        // The second value is not a multiple of 1/16 and is cut down to 0.9375 in the buffer; the
        // negative one loses its sign.
        const float fades[4] = {0.5f, 0.99f, -0.25f, 0.0f};
        for (int i = 0; i < 4; ++i)
        {
            nodes[i].lodFade = fades[i];
            nodes[i].objectToWorld.Get(0, 3) = float(i + 1);
            nodes[i].batchKey = i < 3 ? 7 : 8;
        }
        nodes[0].customProperties = &own;
        nodes[1].customProperties = &own;
        // Only node 0 has the odd scale, and it still shares a draw with node 1.
        nodes[0].transformType = kOddNegativeScale;
        // Three items of key 7 (the third on another sub-mesh), one of key 8.
        const InstancedDrawItem items[4] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};

        device.Get().ClearCalls();
        LogCapture capture;
        DrawInstancedRenderers(layout, nodes, items, 4, nullptr, &SetupDraw);
        // Flip needs sprite renderers; the 3x4 world-to-object array is no shape the engine fills.
        EXPECT_EQ(capture.Count("Instancing: Use SpriteColor or SpriteFlip for renderers that are not sprite "
                                "renderers. Values are undefined."),
                  2u);
        // The warnings come once per batch, and the four items make two batches.
        EXPECT_EQ(capture.Count("Instancing: Unhandled property 'tolva_WorldToObjectArray'. Values are undefined."), 2u);
        for (const char* name : {"_Wide", "_Flag"})
            EXPECT_EQ(capture.Count(std::string("Instancing: Ignore property '") + name +
                                    "' because the data type is not supported. Values are undefined."),
                      2u)
                << name;

        std::vector<std::string> draws;
        std::vector<std::string> properties;
        for (const GfxRecordedCall& call : device.Get().GetCalls())
        {
            // Cuts out the text from the first brace to its closing one, which is the draw range
            // with its instance count.
            if (call.name == "DrawBuffers")
                draws.push_back(call.arguments.substr(call.arguments.find('{'), call.arguments.find('}') - call.arguments.find('{') + 1));
            if (call.name == "SetShaderPropertiesCopied")
                properties.push_back(call.arguments);
        }
        // Two batches of two: items 0 and 1 in one run, then item 2 (new sub-mesh) starts the
        // second batch, which item 3 (new key) continues at base instance 1.
        EXPECT_EQ(draws, (std::vector<std::string>{"{0, 0+0, 0+6, x2}", "{0, 0+0, 100+6, x1}", "{0, 0+0, 100+6, x1}"}));
        // The base instance is sent with a half added, so 0.5 and 1.5 still give 0 and 1 when
        // truncated to an integer. Item 3 gets 1.5 because it is the second instance in its
        // buffer.
        EXPECT_EQ(properties, (std::vector<std::string>{"{tolva_BaseInstanceID=0.5}", "{tolva_BaseInstanceID=0.5}",
                                                        "{tolva_BaseInstanceID=1.5}"}));
        EXPECT_TRUE(device.Get().GetFrontFaceWinding());

        const auto& uploads = device.Get().GetConstantBufferUploads();
        // One upload per batch: the first holds items 0 and 1, the second items 2 and 3, each at
        // its batch's elements 0 and 1.
        ASSERT_EQ(uploads.size(), 2u);
        const std::vector<uint8_t>& first = uploads[0].bytes;
        const std::vector<uint8_t>& second = uploads[1].bytes;
        // LOD fade: 0.5 -> 0.5, 0.99 -> 15/16, -0.25 -> 0.25, 0 -> 0.
        EXPECT_EQ(Floats(first, 0, 2), (std::vector<float>{0.5f, 0.9375f}));
        EXPECT_EQ(Floats(second, 0, 2), (std::vector<float>{0.25f, 0.0f}));
        // Half tint: the renderers' own sheet, then the shared sheet.
        uint16_t halves[4];
        // Four halves take 8 bytes, so 16 + 8 is the tint of item 1, with the values 1 to 4 from
        // the node's own sheet.
        std::memcpy(halves, first.data() + 16 + 8, 8);
        EXPECT_EQ(HalfToFloat(halves[0]), 1.0f);
        EXPECT_EQ(HalfToFloat(halves[3]), 4.0f);
        // Item 2 has no sheet of its own, so its second component is the 0.5 of the shared tint.
        std::memcpy(halves, second.data() + 16, 8);
        EXPECT_EQ(HalfToFloat(halves[1]), 0.5f);
        // Integer levels truncate toward zero; a renderer without the value gets zeros.
        int32_t levels[4];
        // Sixteen bytes cover both instances, two integers each. The input 2.9 becomes 2 and -1.7
        // becomes -1, not -2.
        std::memcpy(levels, first.data() + 64, 16);
        EXPECT_EQ(levels[0], 2);
        EXPECT_EQ(levels[1], -1);
        // Neither item 2 nor the shared sheet gives _Level, so the element is cleared instead of
        // keeping old memory.
        std::memcpy(levels, second.data() + 64, 8);
        EXPECT_EQ(levels[0], 0);
        // Object-to-world of each renderer.
        EXPECT_EQ(Floats(first, 128 + 64 + 12 * 4, 1)[0], 2.0f);
        // Matrices are stored by column, so float 12 is the element (0, 3) that was set to i + 1
        // for each node. Item 2 gives 3.
        EXPECT_EQ(Floats(second, 128 + 12 * 4, 1)[0], 3.0f);
    }
    // The workers stop after the device scope has ended, and the queue is cleaned up after that.
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST_F(InstancingTest, RunsSplitWhereTheMeshIdentifierChanges)
{
    // Two nodes of one sub-mesh: each differing batch key or mesh identifier starts a run.
    struct Case
    {
        uint64_t keys[2];
        uint32_t meshIDs[2];
        std::vector<std::string> draws;
    };
    // The sub-mesh and batch size are the same throughout, so a split can come only from the
    // values in the table. The middle case changes just the mesh identifier: 3 and 4 under one key
    // give two draws of one instance.
    const Case cases[] = {
        {{7, 7}, {3, 3}, {"x2"}},
        {{7, 7}, {3, 4}, {"x1", "x1"}},
        {{7, 8}, {3, 3}, {"x1", "x1"}},
    };
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 2);
    {
        ScopedMainRecordingDevice device;
        SetInstancingCaps(true, 65536);
        GpuProgramParamSet vertex;
        const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 4096, 0, kConstantBufferInstancing);
        vertex.AddMatrixParam("tolva_ObjectToWorldArray", 0, 2, kShaderParamFloat, 4, 4, cb, -1, 0, nullptr);
        vertex.SealParameters();
        InstancingLayout layout;
        Build(layout, vertex);
        // Both items fit into one batch, so a split seen below is not caused by the batch limit.
        ASSERT_GE(layout.maxInstances, 2u);
        const InstancedDrawItem items[2] = {{0, 0}, {1, 0}};
        for (const Case& c : cases)
        {
            RenderNode nodes[2];
            for (int i = 0; i < 2; ++i)
            {
                nodes[i].batchKey = c.keys[i];
                nodes[i].meshID = c.meshIDs[i];
            }
            device.Get().ClearCalls();
            DrawInstancedRenderers(layout, nodes, items, 2, nullptr, &SetupDraw);
            std::vector<std::string> draws;
            // Keeps the last x in the text and the digit after it, which is the instance count.
            // This works for counts below 10.
            for (const GfxRecordedCall& call : device.Get().GetCalls())
                if (call.name == "DrawBuffers")
                    draws.push_back(call.arguments.substr(call.arguments.rfind('x'), 2));
            EXPECT_EQ(draws, c.draws) << c.keys[1] << " " << c.meshIDs[1];
        }
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST_F(InstancingTest, ASheetOfInstanceArraysDrawsOneMeshPerMatrix)
{
    // On this renderer the struct array can be sized at run time, so the declared two elements do
    // not hold the draw to two instances.
    ScopedMainRecordingDevice device(kGfxRendererOpenGLES3x);
    SetInstancingCaps(true, 65536);
    GpuProgramParamSet vertex;
    vertex.AddVectorParam("_Outside", 0, 0, kShaderParamFloat, 4, -1, -1, nullptr);
    const int32_t cb = vertex.AddConstantBuffer("TolvaInstancingProps", 320, 0, kConstantBufferInstancing);
    const int32_t props = vertex.AddStructParam("props", 0, 160, 2, cb);
    vertex.AddVectorParam("_Tint", 0, 0, kShaderParamFloat, 4, cb, props, nullptr);
    vertex.AddMatrixParam("tolva_ObjectToWorldArray", 16, 0, kShaderParamFloat, 4, 4, cb, props, 0, nullptr);
    vertex.AddMatrixParam("tolva_WorldToObjectArray", 80, 0, kShaderParamFloat, 4, 4, cb, props, 0, nullptr);
    vertex.AddVectorParam("tolva_SpriteRendererColorArray", 144, 0, kShaderParamFloat, 4, cb, props, nullptr);
    vertex.SealParameters();
    InstancingLayout layout;
    Build(layout, vertex);
    // The last member starts at 144: (65536 - 144) / 160 = 408.7, so 408 instances.
    ASSERT_EQ(layout.maxInstances, (65536u - 144u) / 160u);
    // The two matrices merge into one pair entry written together.
    ASSERT_EQ(layout.properties.size(), 5u);
    // The pair takes the place of the first matrix, right after _Tint. Its 16 + 16 = 32 floats
    // need both matrices to lie next to each other, at 16 and 80.
    EXPECT_EQ(layout.properties[1].GetBuiltin(), kInstancingMatrixPair);
    EXPECT_EQ(layout.properties[1].components, 32);

    ShaderPropertySheet sheet(kMemTempAlloc);
    std::vector<Matrix4x4f> matrices(3);
    // The y translations are 10, 20 and 30, so each instance can be told apart in the upload.
    for (int i = 0; i < 3; ++i)
        matrices[size_t(i)].Get(1, 3) = float(10 * (i + 1));
    sheet.SetArrayProperty(GetPropertyID("tolva_ObjectToWorldArray"), kShaderPropMatrix, matrices.data(), 3);
    // Deliberately one tint fewer than matrices.
    const Vector4f tints[2] = {Vector4f(1, 1, 1, 1), Vector4f(2, 2, 2, 2)};
    sheet.SetArrayProperty(GetPropertyID("_Tint"), kShaderPropVector, tints, 2);
    sheet.SetVector(GetPropertyID("_Outside"), Vector4f(5, 5, 5, 5));
    device.Get().ClearCalls();
    InstancedDrawSetup draw;
    // The setup gives no instance count; the draw takes it from the length of the matrix array,
    // here 3.
    draw.range.indexCount = 36;
    DrawInstancedWithSheet(layout, sheet, draw);

    EXPECT_EQ(device.Get().CountCalls("DrawBuffers"), 1u);
    EXPECT_EQ(device.Get().CountCalls("SetShaderPropertiesCopied"), 1u);
    for (const GfxRecordedCall& call : device.Get().GetCalls())
    {
        // Values the programs read outside the instancing buffers travel in the draw's sheet.
        if (call.name == "SetShaderPropertiesCopied")
        {
            // On this renderer the base instance goes out as a plain 0, without the half seen in
            // the renderer test.
            EXPECT_EQ(call.arguments, "{tolva_BaseInstanceID=0 _Outside=(5,5,5,5)}");
        }
        if (call.name == "DrawBuffers")
        {
            EXPECT_NE(call.arguments.find("{0, 0+36, 0+0, x3}"), std::string::npos);
        }
    }
    const auto& uploads = device.Get().GetConstantBufferUploads();
    ASSERT_EQ(uploads.size(), 1u);
    const std::vector<uint8_t>& bytes = uploads[0].bytes;
    // Only the bytes of the three drawn instances are uploaded: 3 * 160 = 480.
    ASSERT_EQ(bytes.size(), 3u * 160u);
    // Instance 2 is past the tint array: zeros. Every instance has its matrix and inverse.
    EXPECT_EQ(Floats(bytes, 160, 1)[0], 2.0f);
    EXPECT_EQ(Floats(bytes, 320, 4), (std::vector<float>{0, 0, 0, 0}));
    // Instance 2 starts at 320 and its matrix 16 bytes in. Float 13 is column 3, row 1, the y
    // translation of 30.
    EXPECT_EQ(Floats(bytes, 320 + 16 + 13 * 4, 1)[0], 30.0f);
    // The sheet holds no inverse. It is computed from the matrix, and inverting a pure translation
    // negates it.
    EXPECT_EQ(Floats(bytes, 320 + 80 + 13 * 4, 1)[0], -30.0f);
    // The draw switches the device back to the declared buffers.
    EXPECT_EQ(device.Get().GetCallTexts().back().substr(0, 21), "SetConstantBuffers(1,");

    // Default data: instance 0 of zeros, the matrix pair from the device's world matrix.
    device.Get().ClearCalls();
    EXPECT_TRUE(UploadDefaultInstanceData(layout));
    // ClearCalls drops the call list but not the uploads, so entry 0 is still the draw's and entry
    // 1 is the default data.
    ASSERT_EQ(device.Get().GetConstantBufferUploads().size(), 2u);
    const std::vector<uint8_t>& defaults = device.Get().GetConstantBufferUploads()[1].bytes;
    // The default buffer has room for the full limit, 408 * 160 = 65280 bytes, unlike the upload
    // of a draw.
    EXPECT_EQ(defaults.size(), size_t(layout.maxInstances) * 160u);
    EXPECT_EQ(Floats(defaults, 0, 4), (std::vector<float>{0, 0, 0, 0}));
    // The world matrix is the identity here, so its first diagonal element is 1; the next line
    // reads the second diagonal element of the inverse.
    EXPECT_EQ(Floats(defaults, 16, 1)[0], 1.0f);
    EXPECT_EQ(Floats(defaults, 80 + 5 * 4, 1)[0], 1.0f);
    // This is the matrix of instance 1. The world matrix is written for instance 0 alone, and the
    // rest stays zero.
    EXPECT_EQ(Floats(defaults, 160 + 16, 1)[0], 0.0f);

    InstancingLayout fixedLayout;
    // A limit of 0 turns run-time sizing off. The same program then keeps its declared size and
    // gets no default data.
    SetInstancingCaps(true, 0);
    Build(fixedLayout, vertex);
    EXPECT_FALSE(fixedLayout.runtimeSized);
    EXPECT_FALSE(UploadDefaultInstanceData(fixedLayout));

    // A limit below one struct fits no instance: the draw is refused instead of looping.
    InstancingLayout tooSmall;
    SetInstancingCaps(true, 128);
    Build(tooSmall, vertex);
    ASSERT_TRUE(tooSmall.runtimeSized);
    // The last member starts at byte 144, already past the limit of 128. An unsigned 128 - 144
    // would wrap to a huge count, so this case has to give 0.
    EXPECT_EQ(tooSmall.maxInstances, 0u);
    device.Get().ClearCalls();
    LogCapture capture;
    DrawInstancedWithSheet(tooSmall, sheet, draw);
    EXPECT_EQ(capture.Count("Instancing: no instance fits into the instancing constant buffers; nothing is drawn."), 1u);
    EXPECT_EQ(device.Get().CountCalls("DrawBuffers"), 0u);
    // The default upload refuses a layout without room for an instance as well.
    EXPECT_FALSE(UploadDefaultInstanceData(tooSmall));
}
