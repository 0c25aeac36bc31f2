/*
 * Checks what a display list records, when its commands reach the real device, and how long it
 * lives. BeginRecording opens a recording, EndRecording closes it, hands out the list and also
 * calls it once, so a replay has already run or been queued before a test calls the list itself.
 * With ForwardingClient that replay happens at once on this thread; with SteppedClient it waits
 * until Step runs the worker. The later tests build lists by hand from raw bytes and patches, so
 * that each patched offset is known.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RenderWorkerTestSupport.h"
#include "core/math/Vector4f.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/threaded/ThreadedDisplayList.h"
#include "support/LogCapture.h"

namespace
{
// A forwarding client (mode 1) whose worker is the render worker: a list called while the
// client does not serialize is replayed at once on this thread.
struct ForwardingClient
{
    ForwardingClient()
    {
        client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, false);
        real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
        client->SetRealDevice(real);
        // Drops whatever was logged while the device was attached, so the tests can compare exact
        // call counts and names.
        real->ClearCalls();
    }
    // Only the client is deleted here; the real device went to it through SetRealDevice.
    ~ForwardingClient() { DeleteLabelled(client, kMemGfxDevice); }

    GfxDeviceClient* client = nullptr;
    GfxDeviceRecording* real = nullptr;
};

// Needs at least four bytes. The copy avoids reading a word through a byte pointer, which need not
// be aligned for it.
uint32_t FirstWord(const dynamic_array<uint8_t>& bytes)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data(), sizeof(word));
    return word;
}

// The cast is unchecked, so it holds only for lists that these threaded clients made.
ThreadedDisplayList* AsList(GfxDisplayList* list)
{
    return static_cast<ThreadedDisplayList*>(list);
}
}

TEST(DisplayListTest, AnEmptyRecordingIsUsableAndHoldsOnlyTheEndCommand)
{
    SteppedClient setup;
    GfxDeviceClient& client = *setup.device.client;
    ASSERT_TRUE(client.BeginRecording());
    EXPECT_TRUE(client.IsRecording());
    GfxDisplayList* list = nullptr;
    EXPECT_TRUE(client.EndRecording(&list, nullptr));
    EXPECT_FALSE(client.IsRecording());
    ASSERT_NE(list, nullptr);
    // One 32-bit command id and nothing else: even an empty list needs its end command, which
    // stops the replay.
    EXPECT_EQ(AsList(list)->GetRecordedBytes().size(), 4u);
    EXPECT_EQ(FirstWord(AsList(list)->GetRecordedBytes()), uint32_t(kGfxCmdEndOfDisplayList));
    // The call that makes it take effect is queued with its own reference.
    EXPECT_EQ(list->GetRefCount(), 2);
    setup.Step();
    // Running the queued call gave its reference back; the one left is the test's own.
    EXPECT_EQ(list->GetRefCount(), 1);
    EXPECT_EQ(setup.worker.GetLastCommand(), uint32_t(kGfxCmdCallDisplayList));
    list->Release();
}

TEST(DisplayListTest, ASecondBeginWhileRecordingIsRefused)
{
    ForwardingClient setup;
    ASSERT_TRUE(setup.client->BeginRecording());
    LogCapture capture;
    EXPECT_FALSE(setup.client->BeginRecording());
    EXPECT_EQ(capture.Count("GfxDevice: a display-list recording is already open; recordings do not nest"), 1u);
    // The open recording goes on and ends normally.
    setup.client->SetViewport(RectInt{1, 1, 2, 2});
    GfxDisplayList* list = nullptr;
    EXPECT_TRUE(setup.client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    // The single viewport call comes from the replay in EndRecording, so it was recorded and the
    // refused begin did not discard the open list.
    EXPECT_EQ(setup.real->CountCalls("SetViewport"), 1u);
    list->Release();
}

TEST(DisplayListTest, ATextureUploadMakesTheRecordingUnusableButStillRuns)
{
    ForwardingClient setup;
    ASSERT_TRUE(setup.client->BeginRecording());
    std::vector<uint8_t> pixels(16, 7);
    TextureUploadDesc upload;
    upload.width = 2;
    upload.height = 2;
    upload.data = pixels.data();
    upload.dataSize = pixels.size();
    setup.client->UploadTexture2D(TextureID(3), upload);
    // The upload is held back while recording, not run at once.
    EXPECT_EQ(setup.real->CountCalls("UploadTexture2D"), 0u);
    // A non-null start value shows that a failed EndRecording really writes null instead of
    // leaving the pointer alone.
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(1);
    EXPECT_FALSE(setup.client->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    // The held-back commands run once when the recording ends, even though no list is handed out.
    EXPECT_EQ(setup.real->CountCalls("UploadTexture2D"), 1u);
}

TEST(DisplayListTest, InForwardingModeARecordedViewportGoesIntoTheListWhileADrawRunsAtOnce)
{
    ForwardingClient setup;
    GfxDeviceClient& client = *setup.client;
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport(RectInt{4, 5, 6, 7});
    DrawBuffersRange range;
    range.indexCount = 3;
    client.DrawBuffers(nullptr, 0, nullptr, 0, &range, 1, nullptr);
    EXPECT_EQ(setup.real->GetCallNames(), std::vector<std::string>{"DrawBuffers"});
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    // The order is the reverse of the calls above: the draw ran during recording, the viewport
    // only when EndRecording replayed the list.
    EXPECT_EQ(setup.real->GetCallNames(), (std::vector<std::string>{"DrawBuffers", "SetViewport"}));
    // Each later call replays the viewport again.
    list->Call(nullptr);
    EXPECT_EQ(setup.real->CountCalls("SetViewport"), 2u);
    list->Release();
}

TEST(DisplayListTest, PatchesCopyWhatTheSheetHoldsAndFillTheRest)
{
    ForwardingClient setup;
    const int32_t colors = GetPropertyID("_DisplayListColors");
    const int32_t missing = GetPropertyID("_DisplayListMissingMatrix");
    ShaderPropertySheet sheet;
    // Two vectors for a patch that asks for four, so the tail has to be filled.
    const Vector4f values[2] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8)};
    sheet.SetArrayProperty(colors, kShaderPropVector, values, 2);

    // Recorded bytes: 4 vectors, then 2 matrices, all 0xEE before the patches.
    dynamic_array<uint8_t> recorded(kMemTempAlloc);
    // 192 bytes. The filler is neither zero nor part of an identity matrix, so a byte the patches
    // miss fails the comparisons.
    recorded.resize_initialized(4 * 16 + 2 * 64, 0xEE);
    ValuePatchSet patches;
    ValuePatch vectors;
    vectors.streamOffset = 0;
    vectors.name = colors;
    vectors.elementCount = 4;
    patches.lists[kValuePatchVectors].push_back(vectors);
    // Counts elements, not patches: one patch of four vectors adds 4.
    patches.counters[kValuePatchVectors] = 4;
    ValuePatch matrices;
    // The matrices start after the vectors, 4 * 16 = 64 bytes in.
    matrices.streamOffset = 64;
    matrices.name = missing;
    matrices.elementCount = 2;
    patches.lists[kValuePatchMatrices].push_back(matrices);
    patches.counters[kValuePatchMatrices] = 2;

    ThreadedDisplayList* list = TOLVA_NEW(ThreadedDisplayList, kMemGfxDevice)(
        *setup.client, recorded.data(), recorded.size(), patches, DisplayListSavedState());
    ASSERT_EQ(list->GetPatchBlockSize(), 4u * 16 + 2 * 64);
    std::vector<uint8_t> block(list->GetPatchBlockSize());
    // Patching takes two steps: the values are first gathered from the sheet into a separate
    // block, then copied from the block to their offsets in the recorded bytes.
    list->WritePatchBlock(block.data(), &sheet, nullptr);
    list->ApplyPatchBlock(block.data());

    const uint8_t* bytes = list->GetRecordedBytes().data();
    EXPECT_EQ(std::memcmp(bytes, values, sizeof(values)), 0);
    const std::vector<uint8_t> zeros(32, 0);
    // Vectors three and four, bytes 32 to 63, are absent from the sheet and become zero.
    EXPECT_EQ(std::memcmp(bytes + 32, zeros.data(), zeros.size()), 0);
    // A matrix the sheet lacks becomes identity, not zero, for both elements.
    EXPECT_EQ(std::memcmp(bytes + 64, &kIdentityMatrix4x4f, 64), 0);
    EXPECT_EQ(std::memcmp(bytes + 128, &kIdentityMatrix4x4f, 64), 0);
    list->Release();
}

TEST(DisplayListTest, AListWithoutPatchesWritesOnlyTheCommandAndThePointer)
{
    SteppedClient setup;
    GfxDeviceClient& client = *setup.device.client;
    ASSERT_TRUE(client.BeginRecording());
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    // Runs the call queued by EndRecording, so that only the next call is measured.
    setup.Step();
    const size_t before = setup.WritePosition();
    list->Call(nullptr);
    // The id, alignment to 8 for the pointer, the pointer.
    const size_t idEnd = before + 4;
    // From position 8 the id ends at 12, the pointer is aligned to 16 and the end is 24; from
    // position 4 the id ends at 8, no padding is needed and the end is 16.
    EXPECT_EQ(setup.WritePosition(), ((idEnd + 7) & ~size_t(7)) + 8);
    setup.Step();
    list->Release();
}

TEST(DisplayListTest, AListReleasedWhileItsCallIsQueuedLivesUntilReplayed)
{
    SteppedClient setup;
    GfxDeviceClient& client = *setup.device.client;
    ASSERT_TRUE(client.BeginRecording());
    client.SetViewport(RectInt{9, 8, 7, 6});
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    list->Call(nullptr);
    // The owner lets go; two calls are still queued.
    list->Release();
    // Reading the list is still valid here because the queued calls from EndRecording and Call
    // each hold a reference.
    EXPECT_EQ(list->GetRefCount(), 2);
    // The replays drop the last references, so the list must not be touched after this step.
    setup.Step();
    EXPECT_EQ(setup.device.real->CountCalls("SetViewport"), 2u);
}

TEST(DisplayListTest, ACallCarriesTheCurrentValuesToTheWorkerWhichPatchesThemBeforeTheReplay)
{
    SteppedClient setup;
    const int32_t name = GetPropertyID("_DisplayListWorld");
    // A recorded SetWorldMatrix: the id, the matrix (4-byte aligned); then the end.
    ThreadedStreamBuffer recording(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    GfxCommandWriter writer(&recording);
    writer.Write<uint32_t>(kGfxCmdSetWorldMatrix);
    writer.Write(kIdentityMatrix4x4f);
    writer.Write<uint32_t>(kGfxCmdEndOfDisplayList);
    ValuePatchSet patches;
    ValuePatch patch;
    // The matrix follows the 4-byte command id; the identity written there is a placeholder that
    // each call overwrites.
    patch.streamOffset = 4;
    patch.name = name;
    patch.elementCount = 1;
    patches.lists[kValuePatchMatrices].push_back(patch);
    patches.counters[kValuePatchMatrices] = 1;
    ThreadedDisplayList* list = TOLVA_NEW(ThreadedDisplayList, kMemGfxDevice)(
        *setup.device.client, recording.GetWriteData(), recording.GetRecordedSize(), patches, DisplayListSavedState());

    // The second scale shows that every call patches the recorded bytes anew; a list patched only
    // once would still give 2.
    for (const float scale : {2.0f, 3.0f})
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        matrix.Get(0, 0) = scale;
        ShaderPropertySheet sheet;
        sheet.SetMatrix(name, matrix);
        list->Call(&sheet);
        setup.Step();
        EXPECT_EQ(setup.device.real->GetWorldMatrix().Get(0, 0), scale);
    }
    list->Release();
}
