/*
 * Checks the byte layout of the commands the device client writes and when they become visible to
 * a reader. No worker thread runs, so a test calls the client, compares write positions, then
 * publishes and decodes the queue on its own thread. Draining only decodes commands and does not
 * execute them. The command table is checked separately, and the data block test writes to a
 * stream directly, without a client.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GfxClientTestSupport.h"
#include "gfx/threaded/GfxCommandWriter.h"

namespace
{
// The commands of one kind among the decoded ones.
std::vector<GfxDecodedCommand> OfKind(const std::vector<GfxDecodedCommand>& commands, uint32_t id)
{
    // Keeps stream order, so the first match is the first one written; commands used only as
    // padding drop out.
    std::vector<GfxDecodedCommand> found;
    for (const GfxDecodedCommand& command : commands)
    {
        if (command.id == id)
            found.push_back(command);
    }
    return found;
}
}

TEST(GfxCommandTableTest, EveryRowIsFoundByItsIdAndUnusedIdsHaveNone)
{
    size_t rows = 0;
    for (uint32_t id = kGfxFirstCommandId; id <= kGfxLastCommandId; ++id)
    {
        const GfxCommandInfo* info = GetGfxCommandInfo(id);
        if (info == nullptr)
            continue;
        ++rows;
        EXPECT_EQ(info->id, id);
        EXPECT_EQ(info->gate, GetGfxCommandGate(GfxCommandId(id))) << info->name;
        EXPECT_EQ(info->after, GetGfxCommandAfter(GfxCommandId(id))) << info->name;
        // Item 0 passes only with a negative reference, so it can depend on nothing. The cast to
        // int matters: compared as unsigned, a negative index would turn into a huge number and
        // fail.
        for (uint32_t i = 0; i < info->itemCount; ++i)
        {
            // A variable item's count comes from an earlier item of the same command.
            EXPECT_LT(info->items[i].count.item, int(i)) << info->name;
            EXPECT_LT(info->items[i].condition.item, int(i)) << info->name;
        }
    }
    // Missing rows are skipped above, so a lookup that returned null for everything would pass the
    // loop. This lower bound catches that.
    EXPECT_GT(rows, 140u);
    for (uint32_t id : {10000u, 10047u, 10122u, 10130u, 10137u, 10143u, 10151u, 10178u, 10188u, 10203u})
        EXPECT_EQ(GetGfxCommandInfo(id), nullptr) << id;
    EXPECT_EQ(GetGfxCommandGate(kGfxCmdDrawBuffers), GfxCommandGate::kQueue);
    EXPECT_EQ(GetGfxCommandGate(kGfxCmdUploadTexture2D), GfxCommandGate::kQueueOrSerializing);
    EXPECT_EQ(GetGfxCommandAfter(kGfxCmdFinishRendering), kGfxAfterWait);
    EXPECT_EQ(GetGfxCommandAfter(kGfxCmdSetBlendState), kGfxAfterNothing);
}

TEST(GfxCommandStreamTest, PointersAreAlignedToEightSoSetBlendStateTakesTwelveOrSixteenBytes)
{
    ClientOverRecording device(true);
    const DeviceBlendState* state = device.client->CreateBlendState(GfxBlendState());
    device.Drain();

    // After a command ending on a multiple of 8: id, 4-byte gap, pointer.
    while (device.WritePosition() % 8 != 0)
        device.client->InvokeNativeHook();
    // Starting at 40, for example, the id takes 40 to 43, the gap 44 to 47 and the pointer 48 to
    // 55, ending at 56. A hook then ends at 60, the next id fills 60 to 63 and its pointer starts
    // at 64 with no gap.
    size_t start = device.WritePosition();
    device.client->SetBlendState(state);
    EXPECT_EQ(device.WritePosition() - start, 16u);

    // The id 4 past a multiple of 8: the pointer follows at once.
    device.client->InvokeNativeHook();
    ASSERT_EQ(device.WritePosition() % 8, 4u);
    start = device.WritePosition();
    device.client->SetBlendState(state);
    EXPECT_EQ(device.WritePosition() - start, 12u);

    const std::vector<GfxDecodedCommand> blends = OfKind(device.SubmitAndDrain(), kGfxCmdSetBlendState);
    ASSERT_EQ(blends.size(), 2u);
    for (const GfxDecodedCommand& command : blends)
        EXPECT_EQ(command.Value<const void*>(0), state);
    EXPECT_EQ(blends[0].items[0].position % 8, 0u);
    EXPECT_EQ(blends[1].items[0].position % 8, 0u);
}

TEST(GfxCommandStreamTest, APayloadThatDoesNotFitBeforeTheRingsEndLandsWholeAtItsStart)
{
    ClientOverRecording device(true, 4096);
    // Fill to just short of the end with 20-byte viewport commands, read as the worker would.
    while (device.WritePosition() < 4096 - 40)
        device.client->SetViewport(RectInt(1, 2, 3, 4));
    // Reading the viewports frees the start of the ring, which the matrix is about to occupy.
    EXPECT_FALSE(device.SubmitAndDrain().empty());

    Matrix4x4f matrix;
    // Every element differs, so a matrix that was cut or shifted at the wrap cannot compare equal.
    for (int i = 0; i < 16; ++i)
        matrix.m_Data[i] = float(i) + 0.5f;
    const size_t before = device.WritePosition();
    device.client->SetWorldMatrix(matrix);
    // The id fitted before the end; the 64-byte matrix went whole to the start.
    EXPECT_EQ(device.WritePosition(), 64u);
    // A smaller position after a write is the sign that the writer wrapped.
    EXPECT_GT(before, device.WritePosition());

    const std::vector<GfxDecodedCommand> commands = device.SubmitAndDrain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, kGfxCmdSetWorldMatrix);
    EXPECT_EQ(commands[0].items[0].position, 0u);
    EXPECT_EQ(std::memcmp(commands[0].items[0].bytes.data(), matrix.m_Data, 64), 0);
}

TEST(GfxCommandStreamTest, DataBlocksGoInlineUpToHalfTheRingAndStreamedBeyondButAlwaysInlineInAList)
{
    struct Case
    {
        ThreadedStreamBuffer::Mode mode;
        size_t size;
        GfxDataBlockForm form;
    };
    const size_t capacity = 16384;
    // The limit is inclusive: 8192 of 16384 bytes still goes inline, 8193 is streamed. A growable
    // list has no ring to outgrow, so even 16384 bytes stay inline.
    const Case cases[] = {
        {ThreadedStreamBuffer::kModeThreaded, capacity / 2, kGfxDataBlockInline},
        {ThreadedStreamBuffer::kModeThreaded, capacity / 2 + 1, kGfxDataBlockStreamed},
        {ThreadedStreamBuffer::kModeGrowable, capacity, kGfxDataBlockInline},
    };
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(c.mode, c.mode == ThreadedStreamBuffer::kModeGrowable ? 0 : capacity, kMemGfxThread);
        std::vector<uint8_t> data(c.size);
        // The low byte of i * 7 runs through all 256 values before repeating, so misplaced data
        // shows up.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7);
        GfxCommandWriter writer(&stream);
        // Written by hand in the order and widths the decoder expects for this command: id,
        // buffer, size, offset. The id is not counted as an item, which makes the data block item
        // 3.
        writer.Write<uint32_t>(kGfxCmdSetComputeBufferData);
        writer.Write(ComputeBufferID(3));
        writer.Write(uint64_t(c.size));
        writer.Write(uint64_t(0));
        const size_t start = stream.GetWritePosition();
        writer.WriteBufferData(data.data(), data.size(), false);
        // Writing and reading share this thread, so the whole command has to fit in the ring
        // before the decoder starts; 8193 bytes and the fields before them do.
        writer.Submit();
        if (c.form == kGfxDataBlockInline)
        {
            // An inline block adds no header of its own, only padding up to a multiple of 4. Both
            // inline sizes here are multiples already.
            EXPECT_EQ(stream.GetWritePosition() - start, (c.size + 3) & ~size_t(3)) << c.size;
        }
        // The list is not decoded, so the byte count above is its only proof of being inline.
        if (c.mode == ThreadedStreamBuffer::kModeGrowable)
            continue;
        GfxCommandDecoder decoder(stream);
        GfxDecodedCommand command;
        ASSERT_TRUE(decoder.ReadCommand(command));
        EXPECT_EQ(command.items[3].form, c.form) << c.size;
        EXPECT_EQ(command.items[3].bytes, data) << c.size;
    }
}

TEST(GfxCommandStreamTest, NamesWriteTheirLengthWordAndWholeSlots)
{
    struct Case
    {
        const char* name;
        uint32_t lengthWord;
        size_t slots;
    };
    // The length word counts the terminating zero and a slot is 4 bytes: "abc" gives 4 bytes in
    // one slot, "abcd" gives 5 bytes in two. With the 4-byte id and the 8-byte header the commands
    // take 16, 16 and 20 bytes.
    const Case cases[] = {{"", 1, 1}, {"abc", 4, 1}, {"abcd", 5, 2}};
    ClientOverRecording device(true);
    for (const Case& c : cases)
    {
        const size_t start = device.WritePosition();
        device.client->SetTextureName(TextureID(9), c.name);
        EXPECT_EQ(device.WritePosition() - start, 4 + 8 + 4 * c.slots) << c.name;
        const std::vector<GfxDecodedCommand> commands = device.SubmitAndDrain();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].Value<GfxCmdTextureName>(0).lengthWord, c.lengthWord) << c.name;
        // The decoded bytes stop at the terminator and leave out the slot padding. The terminator
        // is also what lets the bytes be read as a C string below.
        EXPECT_EQ(commands[0].items[1].bytes.size(), c.lengthWord);
        EXPECT_EQ(commands[0].items[1].bytes.back(), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(commands[0].items[1].bytes.data())), c.name);
    }
}

TEST(GfxCommandStreamTest, CommandsWithNothingToDoWriteNothing)
{
    ClientOverRecording device(true);
    GfxBufferDesc desc;
    desc.size = 32;
    GfxBuffer* buffer = device.client->CreateBuffer(desc, nullptr);
    // Gives the client known values first; the same calls repeated below are then redundant and
    // must be dropped.
    device.client->SetStereoActiveEye(kStereoActiveEyeLeft);
    device.client->SetInvertProjectionMatrix(true);
    device.client->SetSinglePassStereo(2);
    device.SubmitAndDrain();

    // Taken after the drain. The position is compared rather than the decoded commands, so even
    // unpublished bytes would be noticed.
    const size_t start = device.WritePosition();
    device.client->BeginBufferWrite(buffer, 0, 0);
    device.client->EndBufferWrite(buffer, 0);
    device.client->SetStereoActiveEye(kStereoActiveEyeLeft);
    device.client->SetInvertProjectionMatrix(true);
    device.client->SetSinglePassStereo(2);
    device.client->DiscardContents(nullptr);
    GfxComputeProgram* program = nullptr;
    device.client->DestroyComputeProgram(program);
    device.client->DispatchComputeProgram(nullptr, 1, 1, 1);
    device.client->UpdateComputeConstantBuffers(0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(device.WritePosition(), start);

    // A changed value is written.
    device.client->SetStereoActiveEye(kStereoActiveEyeBoth);
    device.client->SetInvertProjectionMatrix(false);
    device.client->SetSinglePassStereo(0);
    const std::vector<GfxDecodedCommand> commands = device.SubmitAndDrain();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].Value<int32_t>(0), kStereoActiveEyeBoth);
    EXPECT_EQ(commands[1].Value<uint32_t>(0), 0u);
    EXPECT_EQ(commands[2].Value<int32_t>(0), 0);
    device.client->DeleteBuffer(buffer);
    device.SubmitAndDrain();
    // Decoding the delete command does not carry it out, so the test frees the client's buffer
    // object itself, after the last command naming it has been read.
    DeleteLabelled(static_cast<ThreadedBuffer*>(buffer), kMemGfxThread);
}

TEST(GfxCommandStreamTest, PresentFrameWritesThePerEyeCommandWithEyeMinusOne)
{
    ClientOverRecording device(true);
    device.client->PresentFrame();
    // Published at once.
    const std::vector<GfxDecodedCommand> commands = device.Drain();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, kGfxCmdPresentFrameForEye);
    const GfxCmdPresent present = commands[0].Value<GfxCmdPresent>(0);
    EXPECT_EQ(present.eye, -1);
    EXPECT_EQ(present.signal, 1);
    EXPECT_EQ(present.presentNumber, 1);
}

TEST(GfxCommandStreamTest, CommandsCarryTheirPayloadsAndOnlySubmittingOnesArePublished)
{
    ClientOverRecording device(true);
    device.client->SetViewport(RectInt(1, 2, 30, 40));
    device.client->SetStencilState(nullptr, 7);
    // Not published yet: the worker sees nothing until a submitting command.
    EXPECT_TRUE(device.Drain().empty());
    // Clear publishes itself and, with it, the viewport and stencil commands waiting before it.
    device.client->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 3);

    std::vector<uint8_t> pixels(64, 0xAB);
    TextureUploadDesc upload;
    upload.data = pixels.data();
    upload.dataSize = pixels.size();
    // With this flag the command carries a pointer instead of a copy, so pixels has to stay alive
    // until the command has been read. The second upload clears the flag and gets its bytes copied
    // into the stream.
    upload.uploadFlags = kTextureUploadDataOutlivesCall;
    device.client->UploadTexture2D(TextureID(5), upload);
    upload.uploadFlags = 0;
    device.client->UploadTextureSubData2D(TextureID(5), upload);

    // Again no submit: all five commands must already be published by the calls themselves.
    const std::vector<GfxDecodedCommand> commands = device.Drain();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0].Value<RectInt>(0), RectInt(1, 2, 30, 40));
    EXPECT_EQ(commands[1].Value<const void*>(0), nullptr);
    EXPECT_EQ(commands[1].Value<int32_t>(1), 7);
    const GfxCmdClear clear = commands[2].Value<GfxCmdClear>(0);
    EXPECT_EQ(clear.clearFlags, kGfxClearColor | kGfxClearDepth);
    EXPECT_EQ(clear.color.b, 0.75f);
    EXPECT_EQ(clear.stencil, 3u);
    EXPECT_EQ(commands[3].items[1].form, kGfxDataBlockPointer);
    EXPECT_EQ(commands[4].items[1].form, kGfxDataBlockInline);
    EXPECT_EQ(commands[4].items[1].bytes, pixels);
}
