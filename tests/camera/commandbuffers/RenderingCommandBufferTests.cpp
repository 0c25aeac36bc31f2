/*
 * Checks the packed byte stream that a command buffer records into, and the per-event sets that
 * hold such buffers and run them. The first tests read the stream directly, a four-byte kind
 * followed by an aligned payload, and append bad records by hand that must stop a run. The later
 * ones follow reference counts through copying, clearing, attaching and destruction, and watch
 * which buffers run at which camera or light event. Most runs are observed through CountEvent's
 * static map, which the world empties before a test starts, so event IDs need to differ only
 * within one test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CameraEventProbe.h"
#include "CommandBufferTestSupport.h"
#include "camera/camera/Camera.h"
#include "camera/commandbuffers/CameraEventCommandBuffers.h"
#include "support/LogCapture.h"

namespace commandbuffertest
{
namespace
{
// Adds a raw look into the record stream to the shared world. Buffers from MakeBuffer and
// MakeCountingBuffer are released by the world's destructor, so the tests below do not release
// them.
class CommandBufferRecordTest : public CommandBufferWorld
{
protected:
    // Copies the four bytes out instead of casting the pointer, so the read does not depend on how
    // the stream's storage is aligned. There is no bounds check: the caller must pass an offset
    // with at least four recorded bytes after it.
    int32_t KindAt(const RenderingCommandBuffer& buffer, size_t offset)
    {
        int32_t kind = -1;
        std::memcpy(&kind, buffer.GetCommands().data() + offset, 4);
        return kind;
    }
};

// One row of the expected record table.
struct LayoutCase
{
    int32_t kind;
    // Payload bytes only; the four-byte kind in front is not counted, and neither are values of
    // variable length that follow the payload. Kind 15 has no payload at all and so has size 0.
    uint32_t size;
    // 8 for payloads that must start on an eight-byte boundary, 4 for the rest.
    uint32_t align;
};
} // namespace

TEST_F(CommandBufferRecordTest, EveryKindHasThePayloadSizeAndAlignmentOfTheRecordTable)
{
    const LayoutCase cases[] = {
        {0, 12, 4},  {1, 80, 4},  {2, 88, 4},  {3, 88, 4},  {4, 16, 4},  {5, 24, 4},  {6, 12, 4},  {7, 24, 4},
        {8, 16, 4},  {9, 28, 4},  {10, 24, 8}, {11, 24, 4}, {12, 124, 4}, {13, 8, 4},  {14, 16, 8}, {15, 0, 4},
        {16, 16, 4}, {17, 68, 4}, {18, 48, 4}, {19, 28, 4}, {20, 60, 4}, {21, 4, 4},  {22, 8, 4},  {23, 20, 4},
        {24, 68, 4}, {25, 16, 4}, {26, 8, 4},  {27, 8, 4},  {28, 8, 4},  {29, 8, 4},  {30, 8, 4},  {31, 132, 4},
        {32, 8, 4},  {33, 16, 4}, {34, 16, 8}, {35, 8, 8},  {36, 8, 8},  {37, 16, 8}, {38, 16, 8}, {39, 4, 4},
        {40, 24, 8}, {41, 48, 8}, {42, 16, 8},
    };
    // Ties the table to the enum's count: a kind added without a row here fails at once instead of
    // going unchecked.
    ASSERT_EQ(std::size(cases), size_t(kRenderCommandKindCount));
    for (const LayoutCase& c : cases)
    {
        const RenderCommandLayout layout = GetRenderCommandLayout(c.kind);
        EXPECT_EQ(layout.size, c.size) << "kind " << c.kind;
        EXPECT_EQ(layout.align, c.align) << "kind " << c.kind;
    }
    // The rows cover kinds 0 to 42, so 43 and -1 are the nearest values outside. Alignment 0 is
    // the answer for "no such kind"; size could not tell, since kind 15 has size 0 and is valid.
    EXPECT_EQ(GetRenderCommandLayout(43).align, 0u);
    EXPECT_EQ(GetRenderCommandLayout(-1).align, 0u);
}

TEST_F(CommandBufferRecordTest, RecordsStartAtFourByteBoundariesAndPointerPayloadsAtEightByteOnes)
{
    RenderingCommandBuffer* buffer = MakeBuffer();
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    buffer->SetComputeParam(7, 3, bytes, 5);
    // Kind at 0, payload at 4: 12 header bytes and 5 value bytes end at 21; 3 padding bytes.
    EXPECT_EQ(buffer->GetCommands().size(), 21u);
    EXPECT_EQ(std::memcmp(buffer->GetCommands().data() + 16, bytes, 5), 0);
    // Bytes 21 to 23 are padding that gets added only now, when the next record needs a four-byte
    // boundary. The kind goes to 24 and its eight payload bytes to 28, which ends the stream at
    // 36.
    buffer->SetGlobalFloat(9, 2.0f);
    EXPECT_EQ(KindAt(*buffer, 24), kRenderCommandSetGlobalFloat);
    EXPECT_EQ(buffer->GetCommands().size(), 36u);
    // The kind at 36, its pointer payload at 40.
    buffer->IssuePluginEvent(&CountEvent, 5);
    EXPECT_EQ(KindAt(*buffer, 36), kRenderCommandIssuePluginEvent);
    // The kind ends at 40, already a multiple of 8, so no padding is needed before the 16 payload
    // bytes: 40 + 16 = 56.
    EXPECT_EQ(buffer->GetCommands().size(), 56u);
    GfxPluginCallback callback = nullptr;
    std::memcpy(&callback, buffer->GetCommands().data() + 40, sizeof(callback));
    EXPECT_EQ(callback, &CountEvent);
}

TEST_F(CommandBufferRecordTest, AnUnknownKindIsReportedOnceEndsTheBufferAndStillRestores)
{
    RenderingCommandBuffer* buffer = MakeBuffer("Broken");
    // A known command ahead of the bad one serves two checks: its kind, 32, must appear in the
    // message as the previous command, and it changes device state that the run must put back.
    buffer->SetGlobalDepthBias(3.0f, 4.0f);
    const uint32_t junk = 0;
    // AppendRecord takes any kind, so the test can place one that the executor does not know.
    buffer->AppendRecord(99, &junk, 4, 4);
    buffer->IssuePluginEvent(&CountEvent, 1);
    GfxDevice& device = GetGfxDevice();
    // These are the values in force when the run begins, so they, and not the buffer's 3 and 4,
    // must be read back at the end.
    device.SetGlobalDepthBias(0.5f, 0.25f);
    LogCapture log;
    Run(*buffer);
    // The second run meets the same record again but must add no second message. The world clears
    // the log-once set before each test, so an earlier test cannot have used the message up.
    Run(*buffer);
    EXPECT_EQ(log.Count("Unknown RenderingCommandBuffer command: 99 (previous command: 32) in Broken"), 1u) << log.Text();
    EXPECT_EQ(HeardEvents()[1], 0) << "the records after the unknown kind are skipped";
    float bias = 0.0f, slope = 0.0f;
    device.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 0.5f);
    EXPECT_EQ(slope, 0.25f);
}

TEST_F(CommandBufferRecordTest, ARecordWhoseValuesRunPastTheStreamEndsIt)
{
    RenderingCommandBuffer* buffer = MakeBuffer();
    // Three ways for a count to be wrong. -1 is negative. 0x40000000 vectors of 16 bytes make 2^34
    // bytes, which wraps to 0 in 32 bits and would seem to fit. 3 vectors need 48 bytes, but the
    // third header ends at 36 in a stream of 56 bytes, leaving 20.
    for (int32_t count : {-1, 0x40000000, 3})
    {
        const RenderCommand::SetGlobalArray header{GetPropertyID("_Values"), count};
        buffer->AppendRecord(kRenderCommandSetGlobalVectorArray, &header, sizeof(header), 4);
    }
    buffer->IssuePluginEvent(&CountEvent, 12);
    Run(*buffer);
    EXPECT_EQ(HeardEvents()[12], 0) << "the first bad count ends the stream";
    // -1 means the property was not found, so no part of the array reached the context.
    EXPECT_EQ(context.properties.FindProperty(GetPropertyID("_Values"), kShaderPropVector), -1);
}

TEST_F(CommandBufferRecordTest, CopiesHoldTheStreamAndTheReferencesAndTakeSheetAndFenceReferences)
{
    RenderingCommandBuffer* buffer = MakeBuffer("Source");
    ShaderPropertySheet* sheet = TOLVA_NEW(ShaderPropertySheet, kMemTest)(kMemTest);
    GPUFence* fence = GPUFence::Create();
    // The material is null, yet the record still takes an entry in the material ID list, as the
    // size of 1 checked on the copy shows.
    buffer->DrawProcedural(Matrix4x4f::identity, nullptr, 0, 0, 3, 1, sheet);
    buffer->InsertGPUFence(fence, 0);
    // One reference is the test's own from creation, the other belongs to the recorded command.
    EXPECT_EQ(sheet->GetRefCount(), 2);
    EXPECT_EQ(fence->GetRefCount(), 2);
    RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(kMemTest, *buffer);
    // Handing the copy to the world gets it released with the others; its own count starts at 1,
    // like that of a new buffer.
    buffers.push_back(copy);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(copy->GetName(), "Source");
    ASSERT_EQ(copy->GetCommands().size(), buffer->GetCommands().size());
    EXPECT_EQ(std::memcmp(copy->GetCommands().data(), buffer->GetCommands().data(), copy->GetCommands().size()), 0);
    EXPECT_EQ(copy->GetMaterialIDs().size(), 1u);
    // Test, source and copy now hold one each. Without the copy's own reference, clearing the
    // source could free objects that the copied bytes still point to.
    EXPECT_EQ(sheet->GetRefCount(), 3);
    EXPECT_EQ(fence->GetRefCount(), 3);
    buffer->Clear();
    EXPECT_TRUE(buffer->IsEmpty());
    EXPECT_EQ(sheet->GetRefCount(), 2);
    EXPECT_EQ(fence->GetRefCount(), 2);
    // Gives up the test's own references. The copy keeps the last ones until the world's
    // destructor cleans it up.
    sheet->Release();
    fence->Release();
}

// ---- Events -----------------------------------------------------------------------------------

TEST_F(CommandBufferRecordTest, AnEmptyEventOrAnEmptyBufferDoesNothingNotEvenASave)
{
    RenderEventCommandBuffers set(kCameraEventCount);
    Device().ClearCalls();
    set.ExecuteAtEvent(kCameraEventAfterCameraRender, -1, context, queue);
    // The event now has an entry, but one without commands, which must count as nothing to run.
    set.AddCommandBuffer(kCameraEventAfterCameraRender, MakeBuffer());
    set.ExecuteAtEvent(kCameraEventAfterCameraRender, -1, context, queue);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(Device().GetCalls().empty()) << Device().GetCallTexts().front();

    set.AddCommandBuffer(kCameraEventAfterCameraRender, MakeCountingBuffer(4));
    set.ExecuteAtEvent(kCameraEventAfterCameraRender, -1, context, queue);
    EXPECT_EQ(HeardEvents()[4], 1);
    EXPECT_FALSE(Device().GetCalls().empty()) << "a buffer with commands saves and restores";
}

TEST_F(CommandBufferRecordTest, PassMasksChooseTheShadowPassesABufferRunsAt)
{
    RenderEventCommandBuffers light(kLightEventCount);
    // A buffer runs when its mask and the pass share a bit. The masks in this test double as event
    // IDs, so each counter shows which buffer ran.
    light.AddCommandBuffer(kLightEventBeforeShadowMapPass, MakeCountingBuffer(64), 64);
    light.AddCommandBuffer(kLightEventBeforeShadowMapPass, MakeCountingBuffer(0), 0);
    light.AddCommandBuffer(kLightEventBeforeShadowMap, MakeCountingBuffer(960), 64);
    // The four cascades are the bits 64, 128, 256 and 512, which add up to 960; the six cube faces
    // below are bits 1 to 32, adding up to 63.
    for (int32_t cascade = 0; cascade < 4; ++cascade)
        light.ExecuteAtEvent(kLightEventBeforeShadowMapPass, 64 << cascade, context, queue);
    for (int32_t face = 0; face < 6; ++face)
        light.ExecuteAtEvent(kLightEventBeforeShadowMapPass, 1 << face, context, queue);
    light.ExecuteAtEvent(kLightEventBeforeShadowMapPass, 1024, context, queue);
    EXPECT_EQ(HeardEvents()[64], 1) << "cascade 0 only";
    // The whole directional map (960) includes cascade 0; point (63) and spot (1024) maps do not.
    light.ExecuteAtEvent(kLightEventBeforeShadowMap, 960, context, queue);
    light.ExecuteAtEvent(kLightEventBeforeShadowMap, 63, context, queue);
    light.ExecuteAtEvent(kLightEventBeforeShadowMap, 1024, context, queue);
    EXPECT_EQ(HeardEvents()[960], 1);

    RenderEventCommandBuffers camera(kCameraEventCount);
    camera.AddCommandBuffer(kCameraEventBeforeSkybox, MakeCountingBuffer(0), 0);
    // Pass -1 has all bits set, so it matches any mask except 0. ID 0 is shared with the light's
    // mask 0 buffer above, so the final check covers both.
    camera.ExecuteAtEvent(kCameraEventBeforeSkybox, -1, context, queue);
    EXPECT_EQ(HeardEvents()[0], 0) << "mask 0 never runs";
}

TEST_F(CommandBufferRecordTest, ABufferAttachedTwiceRunsTwiceAndHoldsTwoReferences)
{
    RenderingCommandBuffer* buffer = MakeCountingBuffer(2);
    {
        RenderEventCommandBuffers set(kCameraEventCount);
        set.AddCommandBuffer(kCameraEventBeforeForwardAlpha, buffer);
        set.AddCommandBuffer(kCameraEventBeforeForwardAlpha, buffer);
        // One reference from the world and one for each of the two entries.
        EXPECT_EQ(buffer->GetRefCount(), 3);
        EXPECT_EQ(set.GetTotalCount(), 2);
        set.ExecuteAtEvent(kCameraEventBeforeForwardAlpha, -1, context, queue);
        EXPECT_EQ(HeardEvents()[2], 2);
        // A single call removes both entries of the buffer at this event and releases both
        // references, taking the count from 3 to 1.
        set.RemoveCommandBuffer(kCameraEventBeforeForwardAlpha, buffer);
        EXPECT_EQ(buffer->GetRefCount(), 1);
        // Attached again so that the set still holds a reference when it goes out of scope.
        set.AddCommandBuffer(kCameraEventBeforeForwardAlpha, buffer);
    }
    EXPECT_EQ(buffer->GetRefCount(), 1) << "the set's destruction releases its entries";
}

TEST_F(CommandBufferRecordTest, ACopiedSetHoldsTheSourcesBuffersAndTheSourceHoldsEqualCopies)
{
    RenderEventCommandBuffers source(kLightEventCount);
    RenderingCommandBuffer* first = MakeCountingBuffer(1);
    RenderingCommandBuffer* second = MakeCountingBuffer(2);
    source.AddCommandBuffer(kLightEventAfterShadowMap, first, 960);
    source.AddCommandBuffer(kLightEventAfterShadowMap, second, 63);
    // Copying changes the source too: the new set takes over the very buffers, and the source is
    // left with fresh copies in the same order and with the same masks. Code that still holds
    // first or second therefore reaches the copy's buffers from here on.
    RenderEventCommandBuffers copy(source);
    ASSERT_EQ(copy.GetBuffers(kLightEventAfterShadowMap).size(), 2u);
    EXPECT_EQ(copy.GetBuffers(kLightEventAfterShadowMap)[0], first);
    EXPECT_EQ(copy.GetBuffers(kLightEventAfterShadowMap)[1], second);
    EXPECT_EQ(first->GetRefCount(), 2) << "the source's reference moved to the new set";
    EXPECT_EQ(copy.GetPassMasks(kLightEventAfterShadowMap)[1], 63);
    const dynamic_array<RenderingCommandBuffer*>& theirs = source.GetBuffers(kLightEventAfterShadowMap);
    ASSERT_EQ(theirs.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const RenderingCommandBuffer* original = copy.GetBuffers(kLightEventAfterShadowMap)[i];
        EXPECT_NE(theirs[i], original);
        // Held by the source set alone, as the world never saw these copies; the set's destructor
        // must release them.
        EXPECT_EQ(theirs[i]->GetRefCount(), 1);
        ASSERT_EQ(theirs[i]->GetCommands().size(), original->GetCommands().size());
        EXPECT_EQ(std::memcmp(theirs[i]->GetCommands().data(), original->GetCommands().data(), original->GetCommands().size()), 0);
    }
    EXPECT_EQ(source.GetPassMasks(kLightEventAfterShadowMap)[0], 960);
}

TEST_F(CommandBufferRecordTest, ACameraHoldsTwentyFiveEventsAndReleasesItsBuffersInItsCleanup)
{
    Camera* camera = MakeObject("Camera", {"Transform", "Camera"})->QueryComponent<Camera>();
    RenderingCommandBuffer* buffer = MakeCountingBuffer(20);
    camera->GetCommandBuffers().AddCommandBuffer(kCameraEventAfterCameraRender, buffer);
    EXPECT_EQ(camera->GetCommandBuffers().GetEventCount(), 25);
    EXPECT_EQ(buffer->GetRefCount(), 2);
    // The camera's set gives up its reference during this call, leaving the world's.
    DestroyObjectChecked(camera);
    EXPECT_EQ(buffer->GetRefCount(), 1);
}

// The camera's own event callbacks are numbered by kind, not by camera event: only the
// forward events 10, 16 and 17 call kinds 1, 0 and 2, before the event's buffers; at every
// other event (the deferred ones among them) only the buffers run.
TEST_F(CommandBufferRecordTest, CameraEventsCallTheCallbackKindsOfTheForwardEventsOnlyAndThenTheirBuffers)
{
    struct EventCase
    {
        int32_t event;
        std::vector<int32_t> heard;
    };
    // Callbacks record 100 plus their kind, the probe buffers their event.
    const EventCase cases[] = {
        {kCameraEventBeforeForwardOpaque, {101, 10}}, {kCameraEventBeforeForwardAlpha, {100, 16}},
        {kCameraEventAfterForwardAlpha, {102, 17}},   {kCameraEventAfterForwardOpaque, {11}},
        {kCameraEventBeforeGBuffer, {4}},             {kCameraEventBeforeFinalPass, {8}},
        {kCameraEventAfterCameraRender, {20}},
    };
    Camera* camera = MakeObject("Camera", {"Transform", "Camera"})->QueryComponent<Camera>();
    std::vector<int32_t> heard;
    struct KindProbe
    {
        std::vector<int32_t>* heard;
        int32_t kind;
    };
    std::vector<KindProbe> kinds;
    // A callback is registered for each kind, not just 0, 1 and 2, so a mix-up of kind and event
    // would show: event 4 calling kind 4 would record 104 before its 4.
    for (int32_t kind = 0; kind < kCameraEventCount; ++kind)
        kinds.push_back(KindProbe{&heard, kind});
    // A second loop, because the camera keeps the address of each probe: growing the vector after
    // registering could move its elements and leave those addresses dangling. The vector also has
    // to outlive the camera, which is destroyed at the end of the test.
    for (KindProbe& probe : kinds)
        camera->AddRenderEventCallback(
            [](Camera&, void* data) {
                const KindProbe& entry = *static_cast<KindProbe*>(data);
                entry.heard->push_back(100 + entry.kind);
            },
            &probe, probe.kind);
    for (const EventCase& c : cases)
        AttachCameraEventProbe(
            *camera, c.event, [](int32_t event, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(event); }, &heard);
    for (const EventCase& c : cases)
    {
        // Callbacks and buffer probes write to the same list, which is what lets the comparison
        // check their order as well.
        heard.clear();
        ExecuteCameraEventCommandBuffers(camera, c.event);
        EXPECT_EQ(heard, c.heard) << "event " << c.event;
    }
    DestroyObjectChecked(camera);
}
} // namespace commandbuffertest
