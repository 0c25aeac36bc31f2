/*
 * Checks how vertex layouts become shared formats, how a format answers a request for channels
 * with a cached declaration, and how a draw gets its vertex streams. LayoutOf computes a channel
 * layout from a mask, and a MeshVertexFormatManager maps equal layouts to one VertexFormat. The
 * format reduces each request to a key and asks the current device for a declaration when that key
 * is new. A recording device stands in for the real one and counts those calls, so it must be set
 * before declarations are requested. Channels the mesh lacks come from a texture coordinate it
 * has, from an additional mesh or from a default stream, or stay absent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gfx/GfxTestSupport.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/VertexDeclaration.h"
#include "gfx/mesh/MeshBuffers.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "player/endofframe/EndOfFrameCallbacks.h"
#include "support/LogCapture.h"

namespace
{
// Builds the layout for one vertex, as only strides, offsets and formats matter here. It is
// returned by value, so it outlives the local vertex data.
VertexChannelLayout LayoutOf(uint32_t channels, const uint32_t* streams = kSingleStreamChannelMasks)
{
    VertexData vd;
    EXPECT_TRUE(vd.ComputeLayout(1, channels, 0, streams, kDefaultChannelFormats));
    return vd.GetChannelLayout();
}

bool SameRecord(const ChannelInfo& a, const ChannelInfo& b)
{
    return a == b;
}
} // namespace

TEST(VertexFormat, EqualLayoutsShareOneFormat)
{
    MeshVertexFormatManager manager;
    // Formats are numbered from 1 in order of first request: mask 0x09 gets 1, its repeat gets the
    // same object, and 0x0B gets 2.
    VertexFormat* a = manager.GetVertexFormat(LayoutOf(0x09));
    VertexFormat* b = manager.GetVertexFormat(LayoutOf(0x09));
    VertexFormat* c = manager.GetVertexFormat(LayoutOf(0x0B));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetID(), 1);
    EXPECT_EQ(c->GetID(), 2);
    EXPECT_EQ(c->GetChannelMask(), 0x0Bu);
    EXPECT_EQ(manager.GetFormatCount(), 2u);
    EXPECT_EQ(manager.GetVertexFormat(LayoutOf(0x8F, kSplitStreamChannelMasks))->GetStreamCount(), 2u);
    EXPECT_EQ(a->GetStreamCount(), 1u);
}

TEST(VertexFormat, DeclarationTables)
{
    // The masks name channels by bit: 0x09 is position and first texture coordinates, 0x8B adds
    // normal (bit 1) and tangent (bit 7), and 0x04 is colour alone.
    VertexFormat positionUV(1, LayoutOf(0x09), false);
    VertexFormat positionOnly(2, LayoutOf(0x01), false);
    VertexFormat split(3, LayoutOf(0x8B, kSplitStreamChannelMasks), false);
    VertexFormat colourOnly(4, LayoutOf(0x04), false);

    // Colour asked of a mesh without colour: the default stream n at offset 8.
    VertexChannelLayout table = positionUV.BuildDeclarationLayout(0x0D, nullptr, 0);
    EXPECT_TRUE(SameRecord(table.channels[2], ChannelInfo{1, 8, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(table.channels[0], positionUV.GetLayout().channels[0]));
    // The third texture coordinates read the first's record.
    table = positionUV.BuildDeclarationLayout(0x29, nullptr, 0);
    EXPECT_TRUE(SameRecord(table.channels[5], positionUV.GetLayout().channels[3]));
    // The first texture coordinates of a mesh without any: absent.
    table = positionOnly.BuildDeclarationLayout(0x09, nullptr, 0);
    EXPECT_EQ(table.channels[3].dimension, 0);
    // Position of a mesh without positions: absent.
    table = colourOnly.BuildDeclarationLayout(0x05, nullptr, 0);
    EXPECT_EQ(table.channels[0].dimension, 0);
    // Additional streams take number n, a default stream n + 1.
    table = split.BuildDeclarationLayout(0x97, &colourOnly, 0);
    // The split layout fills streams 0 and 1, so n is 2 and the additional mesh's colour lands in
    // stream 2.
    EXPECT_EQ(table.channels[2].stream, 2) << "the additional mesh's colour";
    EXPECT_TRUE(SameRecord(table.channels[1], split.GetLayout().channels[1]));
    EXPECT_TRUE(SameRecord(table.channels[4], split.GetLayout().channels[3])) << "the highest lower texture coordinate";
    table = positionUV.BuildDeclarationLayout(0x87, &colourOnly, 0);
    // The mesh has one stream, so the additional colour takes stream 1 and the default stream
    // becomes 2. Normal and tangent then read 4-byte values from it at offsets 0 and 4.
    EXPECT_EQ(table.channels[2].stream, 1);
    EXPECT_TRUE(SameRecord(table.channels[1], ChannelInfo{2, 0, kVertexFormatColor, 4}));
    EXPECT_TRUE(SameRecord(table.channels[7], ChannelInfo{2, 4, kVertexFormatColor, 4}));
    // Variant 1 reads normal and tangent as floats from a stream of kind 1.
    table = positionUV.BuildDeclarationLayout(0x87, nullptr, 1);
    // Three normal floats fill 12 bytes, so the tangent starts at offset 12. This stream takes
    // number 1 and pushes the default stream with the colour to 2.
    EXPECT_TRUE(SameRecord(table.channels[1], ChannelInfo{1, 0, kVertexFormatFloat, 3}));
    EXPECT_TRUE(SameRecord(table.channels[7], ChannelInfo{1, 12, kVertexFormatFloat, 4}));
    EXPECT_TRUE(SameRecord(table.channels[2], ChannelInfo{2, 8, kVertexFormatColor, 4}));
}

TEST(VertexFormat, KeysKeepTexCoordsAndRequiredChannelsOnly)
{
    VertexFormat colourUV(1, LayoutOf(0x0C), false);
    VertexFormat other(7, LayoutOf(0x01), false);
    // Position is not in the format nor required: it does not change the key.
    EXPECT_EQ(colourUV.MakeKey(0x0C, nullptr, 0), colourUV.MakeKey(0x0D, nullptr, 0));
    // A missing texture coordinate does.
    EXPECT_NE(colourUV.MakeKey(0x0C, nullptr, 0), colourUV.MakeKey(0x2C, nullptr, 0));
    // The channel mask sits in the low bits, the variant starts at bit 24 and the additional
    // format's ID at bit 32, giving 0x70100000C for mask 0x0C, variant 1 and ID 7.
    EXPECT_EQ(colourUV.MakeKey(0x0C, &other, 1), 0x0C | (uint64_t(1) << 24) | (uint64_t(7) << 32));
}

TEST(VertexFormat, DeclarationsAreCachedPerKey)
{
    GfxDeviceRecording device;
    SetRealGfxDevice(&device);
    {
        VertexFormat format(1, LayoutOf(0x09), true);
        VertexDeclaration* a = format.GetVertexDeclaration(0x09, nullptr, 0);
        ASSERT_NE(a, nullptr);
        // Channel 1 is missing from this format but still counts in the key, so 0x0B is a second
        // key beside 0x09. Its second request is answered from the cache, which leaves two device
        // calls in total.
        EXPECT_EQ(format.GetVertexDeclaration(0x0B | 0x00, nullptr, 0), format.GetVertexDeclaration(0x0B, nullptr, 0));
        EXPECT_EQ(format.GetVertexDeclaration(0x09, nullptr, 0), a);
        EXPECT_EQ(device.CountCalls("GetVertexDeclaration"), 2u) << "each key asks the device once";
    }
    SetRealGfxDevice(nullptr);
}

// The formats outlive a device; its declarations do not: a device made after one went makes
// its own.
TEST(VertexFormat, DeclarationsGoWithTheDeviceThatMadeThem)
{
    // Taken from the global manager, so the format lives on while the two scoped devices below
    // come and go.
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(LayoutOf(0x0D));
    ASSERT_NE(format, nullptr);
    {
        ScopedMainRecordingDevice first;
        ASSERT_NE(format->GetVertexDeclaration(0x0D, nullptr, 0), nullptr);
        first.Get().ClearCalls();
        format->GetVertexDeclaration(0x0D, nullptr, 0);
        EXPECT_EQ(first.Get().CountCalls("GetVertexDeclaration"), 0u) << "cached";
    }
    ScopedMainRecordingDevice second;
    // Counting starts afresh here, and the count is what proves a new request: a pointer
    // comparison could mislead, as a new declaration may reuse an old address.
    second.Get().ClearCalls();
    EXPECT_NE(format->GetVertexDeclaration(0x0D, nullptr, 0), nullptr);
    EXPECT_EQ(second.Get().CountCalls("GetVertexDeclaration"), 1u) << "asked of the new device";
}

// Readers keep probing while another thread grows the table; old tables wait for the end of
// the frame.
TEST(VertexFormat, ReadersDuringGrowthStayClean)
{
    // Sets up the end-of-frame queue only if there is none, and tears down only what it set up, so
    // a queue owned by other code stays in place.
    const bool ownQueue = GetEndOfFrameCallbacks() == nullptr;
    if (ownQueue)
        InitializeEndOfFrameCallbacks();
    GfxDeviceRecording device;
    SetRealGfxDevice(&device);
    {
        VertexFormat format(1, LayoutOf(0xFF), true);
        // Cached before the threads start, so the readers look up an entry that already exists and
        // must get this same pointer at each probe, whichever table they see.
        VertexDeclaration* first = format.GetVertexDeclaration(0x01, nullptr, 0);
        std::atomic<bool> stop{false};
        std::atomic<int> mismatches{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 3; ++t)
        {
            readers.emplace_back([&] {
                while (!stop.load(std::memory_order_relaxed))
                {
                    // Mismatches are counted and checked on the main thread after the join. The
                    // stop flag can be relaxed because it only ends the loop and publishes no
                    // other data.
                    if (format.GetVertexDeclaration(0x01, nullptr, 0) != first)
                        ++mismatches;
                }
            });
        }
        // 255 channel sets times two variants: the table grows several times.
        for (int variant = 0; variant < 2; ++variant)
            for (uint32_t channels = 1; channels <= 0xFF; ++channels)
                EXPECT_NE(format.GetVertexDeclaration(channels, nullptr, variant), nullptr);
        // The threads hold references to locals of this block, so they must be joined before it
        // ends. The growth loop uses EXPECT for that reason: an early return from ASSERT would
        // destroy joinable threads and terminate the process.
        stop = true;
        for (std::thread& reader : readers)
            reader.join();
        EXPECT_EQ(mismatches.load(), 0);
        // The loop requests 255 * 2 = 510 combinations, and the table must have reached at least
        // 1024 buckets to hold them.
        EXPECT_GE(format.GetCacheBucketCount(), 1024u);
        // Runs the queue that holds the outgrown tables while the format and the device still
        // exist.
        GetEndOfFrameCallbacks()->Execute();
        GetEndOfFrameCallbacks()->Execute();
    }
    SetRealGfxDevice(nullptr);
    if (ownQueue)
        CleanupEndOfFrameCallbacks();
}

TEST(StaticVertexFormat, ResolvesAndRefusesPastTheLimit)
{
    // Static formats elsewhere in the program may already be registered, so the loop fills only
    // the places left and the end compares with this count.
    const int already = StaticVertexFormat::GetRegisteredCount();
    std::vector<std::unique_ptr<StaticVertexFormat>> formats;
    LogCapture log;
    for (int i = already; i < StaticVertexFormat::kMaxStaticVertexFormats; ++i)
        formats.push_back(std::make_unique<StaticVertexFormat>(0x0D));
    EXPECT_FALSE(log.Contains("Too many static vertex formats"));
    // One past the limit: the constructor logs the error and leaves the object unregistered, so
    // InitializeAll passes it by and its format stays null.
    StaticVertexFormat extra(0x0F);
    EXPECT_FALSE(extra.IsRegistered());
    EXPECT_TRUE(log.Contains("Too many static vertex formats: at most 20 may be declared"));
    StaticVertexFormat::InitializeAll();
    // If other code had used up the limit, there would be no formats[0] to test.
    ASSERT_FALSE(formats.empty());
    ASSERT_NE(formats[0]->GetVertexFormat(), nullptr);
    EXPECT_EQ(formats[0]->GetVertexFormat(), GetMeshVertexFormatManager().GetVertexFormat(LayoutOf(0x0D)));
    // Channel 3 follows position (12 bytes) and colour (4 bytes), hence offset 16.
    EXPECT_EQ(formats[0]->GetVertexFormat()->GetLayout().channels[3].offset, 16);
    EXPECT_EQ(extra.GetVertexFormat(), nullptr);
    StaticVertexFormat::ReleaseAll();
    EXPECT_EQ(formats[0]->GetVertexFormat(), nullptr);
    formats.clear();
    // Destroying the formats gives their places back. The refused one is still alive here but was
    // never counted.
    EXPECT_EQ(StaticVertexFormat::GetRegisteredCount(), already);
}

TEST(MeshDrawBuffers, FillsStreamsAndOneDefaultStream)
{
    GfxDeviceRecording device;
    SharedMeshData* mesh = SharedMeshData::Create(kMemTest);
    ASSERT_TRUE(mesh->GetVertexData().Reshape(4, 0x09, 0, kSingleStreamChannelMasks, kDefaultChannelFormats));
    MeshBuffers* buffers = MeshBuffers::Create(kMemTest);
    GfxBufferDesc desc;
    // Four vertices of 20 bytes, matching the stride given to stream 0.
    desc.size = 80;
    desc.target = kGfxBufferTargetVertex;
    buffers->streams[0] = VertexStreamSource{device.CreateBuffer(desc, nullptr), 20};
    buffers->vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(mesh->GetVertexData().GetChannelLayout());
    MeshRenderRecord record;
    record.mesh = mesh;
    record.buffers = buffers;
    MeshDrawBuffers out;
    // The mesh has no colour, so mask 0x0D needs a second stream. Mask 0x09 is met by the mesh
    // itself, and the reused out drops back to one stream.
    ASSERT_TRUE(FillMeshDrawBuffers(device, record, 0x0D, out));
    ASSERT_EQ(out.streamCount, 2);
    EXPECT_EQ(out.streams[1].stride, 16u) << "white colour from the default stream";
    ASSERT_TRUE(FillMeshDrawBuffers(device, record, 0x09, out));
    EXPECT_EQ(out.streamCount, 1);

    // A draw that would need a fifth stream draws nothing and says so once.
    MeshBuffers* four = MeshBuffers::Create(kMemTest);
    // These streams borrow the one buffer that buffers holds, which is why only buffers goes
    // through ReleaseAll at the end.
    for (int s = 0; s < 4; ++s)
        four->streams[s] = VertexStreamSource{buffers->streams[0].buffer, 20};
    four->vertexFormat = buffers->vertexFormat;
    record.buffers = four;
    LogCapture log;
    EXPECT_FALSE(FillMeshDrawBuffers(device, record, 0x0D, out));
    EXPECT_FALSE(FillMeshDrawBuffers(device, record, 0x0D, out));
    // A refused draw resets the count, which was 1 after the last successful call, so no old
    // streams are left to bind.
    EXPECT_EQ(out.streamCount, 0);
    // Two refused draws may log one line at most; the bound also accepts none.
    EXPECT_LE(log.Count("A mesh draw needs more than four vertex streams; it draws nothing"), 1u);

    // Nothing to draw without a format.
    buffers->vertexFormat = nullptr;
    record.buffers = buffers;
    EXPECT_FALSE(FillMeshDrawBuffers(device, record, 0x09, out));

    // The first argument is what is wanted, the second what the mesh has. Normal, colour and
    // tangent (0x86) are missing, while absent texture coordinates count once, as the first set
    // (0x08), since higher sets can read from it. Below, channel 5 is wanted but channel 3 is
    // there to serve it, so nothing is extra.
    EXPECT_EQ(GetExtraBatchChannels(0xFF, 0x01), 0x86u | 0x08u);
    EXPECT_EQ(GetExtraBatchChannels(0x21, 0x09), 0u);
    four->Release();
    buffers->ReleaseAll(device);
    buffers->Release();
    mesh->Release();
}
