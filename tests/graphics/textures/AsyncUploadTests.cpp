// The asynchronous texture upload: the ring buffer's allocation rules, and the manager reading
// texture bytes from stream files, uploading within its time slice, growing its buffer for a
// large texture, keeping request order behind a decrunch job, failing bad reads and freeing
// everything once idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "../crunch/CrunchWriter.h"
#include "core/jobs/JobSystem.h"
#include "core/threads/Thread.h"
#include "files/async/AsyncReadManager.h"
#include "files/preload/AsyncOperation.h"
#include "files/preload/PreloadManager.h"
#include "files/vfs/FileSystem.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/textures/AsyncUploadManager.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture2DArray.h"
#include "player/platform/PlatformClock.h"
#include "TextureTestDevice.h"

namespace
{
struct RingCase
{
    const char* what;
    uint64_t size;
    // Reserve when positive, release when negative.
    std::vector<int64_t> steps;
    // Offsets the reserves answer, in order (-1 when refused).
    std::vector<int64_t> offsets;
    uint64_t head, tail;
    bool wrapped;
};
} // namespace

TEST(AsyncUploadRingBuffer, WrapCases)
{
    const RingCase cases[] = {
        {"fills from the start", 100, {40, 40}, {0, 40}, 80, 0, false},
        {"the end is too short and nothing is released", 100, {40, 40, 30}, {0, 40, -1}, 80, 0, false},
        {"wraps once the start is released", 100, {40, 40, -40, 30}, {0, 40, 0}, 30, 40, true},
        {"wrapped: the gap before the tail keeps one byte free", 100, {40, 40, -40, 30, 10}, {0, 40, 0, -1}, 30, 40, true},
        {"wrapped: fits below the tail", 100, {40, 40, -40, 30, 9}, {0, 40, 0, 30}, 39, 40, true},
        {"the tail passes the wrap point and returns to the start", 100, {40, 40, -40, 30, -40, -30}, {0, 40, 0}, 30, 30, false},
        {"an empty buffer wraps for anything it can hold", 100, {60, -60, 70}, {0, 0}, 70, 60, true},
        {"larger than the buffer never fits", 100, {101}, {-1}, 0, 0, false},
    };
    for (const RingCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> memory(size_t(c.size));
        AsyncUploadRingBuffer ring;
        ring.Attach(memory.data(), c.size);
        std::vector<int64_t> offsets;
        for (int64_t step : c.steps)
        {
            if (step > 0)
                offsets.push_back(ring.Reserve(uint64_t(step)));
            else
                ring.Release(uint64_t(-step));
        }
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(ring.GetHead(), c.head);
        EXPECT_EQ(ring.GetTail(), c.tail);
        EXPECT_EQ(ring.IsWrapped(), c.wrapped);
    }
}

namespace
{
class AsyncUploadTest : public TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        SetPlatformClock(&clock);
        CreateFileSystem();
        CreateAsyncReadManager();
        folder = testing::TempDir() + "async_upload_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        ReleaseAsyncReadManager();
        SetPlatformClock(nullptr);
        TextureFixture::TearDown();
    }
    std::string WriteStream(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    static std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + seed);
        return bytes;
    }
    // A 2D request for a whole RGBA32 image of the stream file.
    AsyncUploadFence Queue(AsyncUploadManager& manager, TextureID texture, const std::string& path, int32_t width, int32_t height,
                           uint64_t offset = 0, int32_t format = kTexFormatRGBA32, uint64_t size = 0)
    {
        AsyncUploadRequest* request = manager.AcquireRequest();
        request->texture = texture;
        request->name = "streamed";
        request->path = path;
        request->fileOffset = offset;
        request->width = width;
        request->height = height;
        request->format = format;
        request->dataSize = size != 0 ? size : CalculateImageSize(width, height, format);
        request->imageSize = request->dataSize;
        return manager.QueueRequest(request);
    }
    // Passes without upload time until the manager has no read in flight.
    void LetReadsFinish(AsyncUploadManager& manager)
    {
        for (int i = 0; i < 2000 && manager.GetRingBuffer().GetData() != nullptr; ++i)
        {
            manager.AsyncResourceUpload(device, 0, 1, TextureID());
            Thread::Sleep(0.0005);
        }
    }

    ManualPlatformClock clock;
    std::string folder;
};
} // namespace

TEST_F(AsyncUploadTest, AZeroSliceUploadsNothingWhileReadsProgress)
{
    AsyncUploadManager manager;
    const std::vector<uint8_t> bytes = Pattern(2 * 64, 3);
    const std::string path = WriteStream("two.resS", bytes);
    const AsyncUploadFence a = Queue(manager, TextureID(101), path, 4, 4, 0);
    const AsyncUploadFence b = Queue(manager, TextureID(102), path, 4, 4, 64);
    EXPECT_FALSE(AsyncUploadManager::IsDone(a));
    for (int i = 0; i < 200; ++i)
    {
        manager.AsyncResourceUpload(device, 0, 1, TextureID());
        Thread::Sleep(0.0005);
    }
    EXPECT_EQ(manager.GetIssuedReads(), 2u);
    EXPECT_EQ(manager.GetBufferSize(), 1u << 20);
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_FALSE(AsyncUploadManager::IsDone(b));

    // With time to spend both upload, in request order, with the bytes of their ranges.
    manager.AsyncResourceUpload(device, 2, 1, TextureID());
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].texture, TextureID(101));
    EXPECT_EQ(device.uploads[0].bytes, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64));
    EXPECT_EQ(device.uploads[1].bytes, std::vector<uint8_t>(bytes.begin() + 64, bytes.end()));
    EXPECT_TRUE(AsyncUploadManager::IsDone(a));
    EXPECT_TRUE(AsyncUploadManager::IsDone(b));
    EXPECT_EQ(device.CountCalls("SetTextureName"), 2u);

    // Idle: the buffer goes and the counters start again.
    manager.AsyncResourceUpload(device, 2, 1, TextureID());
    EXPECT_EQ(manager.GetBufferSize(), 0u);
    EXPECT_EQ(manager.GetIssuedReads(), 0u);
    EXPECT_EQ(manager.GetCompletedRequests(), 0u);
    EXPECT_EQ(manager.GetQueuedRequests(), 0u);

    // Waiting for a request that is done returns at once.
    device.Forget();
    manager.WaitOnAsyncUpload(device, TextureID(101), a, 1);
    EXPECT_TRUE(device.GetCalls().empty());
}

TEST_F(AsyncUploadTest, ATextureLargerThanTheBufferLoadsOnceTheBufferGrows)
{
    AsyncUploadManager manager;
    // 640 x 640 RGBA32: 1.6 MB through a 1 MB buffer.
    const std::vector<uint8_t> bytes = Pattern(640 * 640 * 4, 9);
    const std::string path = WriteStream("large.resS", bytes);
    const AsyncUploadFence fence = Queue(manager, TextureID(7), path, 640, 640);
    manager.WaitOnAsyncUpload(device, TextureID(7), fence, 1);
    ASSERT_TRUE(AsyncUploadManager::IsDone(fence));
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].bytes, bytes);
    EXPECT_EQ(manager.GetPeakBufferSize(), 2u << 20);
}

TEST_F(AsyncUploadTest, BadReadsCompleteWithoutUploadOrBufferGrowth)
{
    AsyncUploadManager manager;
    const std::string path = WriteStream("short.resS", Pattern(100, 1));
    LogCapture log;
    const AsyncUploadFence missing = Queue(manager, TextureID(1), folder + "/missing.resS", 4, 4);
    const AsyncUploadFence past = Queue(manager, TextureID(2), path, 4, 4, 64);
    // A claim of 3 GB in a 100-byte file.
    const AsyncUploadFence huge = Queue(manager, TextureID(3), path, 4, 4, 0, kTexFormatRGBA32, uint64_t(3) << 30);
    manager.WaitOnAsyncUpload(device, TextureID(3), huge, 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(missing));
    EXPECT_TRUE(AsyncUploadManager::IsDone(past));
    EXPECT_TRUE(AsyncUploadManager::IsDone(huge));
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_TRUE(log.Contains("async texture load: failed to load streamed from " + path));
    EXPECT_EQ(log.Count("async texture load: failed to load streamed from "), 3u);
    EXPECT_LE(manager.GetPeakBufferSize(), 1u << 20);
}

TEST_F(AsyncUploadTest, AnUnfinishedDecrunchJobHoldsLaterRequests)
{
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 1);
    // Occupies the only worker until released.
    static std::atomic<bool> release{false};
    release = false;
    JobWaitHandle blocker;
    SubmitJob(blocker, [](void*) {
        while (!release.load())
            Thread::Sleep(0.0005);
    }, nullptr);
    {
        AsyncUploadManager manager;
        crn_writer::Blob blob;
        blob.format = 0;
        blob.width = blob.height = 8;
        const std::vector<uint8_t> blocks = Pattern(32, 5);
        blob.levels.push_back({blocks});
        const std::vector<uint8_t> crn = crn_writer::Write(blob);
        const std::string crunched = WriteStream("crunched.resS", crn);
        const std::string plain = WriteStream("plain.resS", Pattern(64, 2));
        const AsyncUploadFence first = Queue(manager, TextureID(11), crunched, 8, 8, 0, kTexFormatDXT1Crunched, crn.size());
        const AsyncUploadFence second = Queue(manager, TextureID(12), plain, 4, 4);
        for (int i = 0; i < 200; ++i)
        {
            manager.AsyncResourceUpload(device, 2, 1, TextureID());
            Thread::Sleep(0.0005);
        }
        EXPECT_TRUE(device.uploads.empty());
        EXPECT_FALSE(AsyncUploadManager::IsDone(second));
        release = true;
        manager.WaitOnAsyncUpload(device, TextureID(12), second, 1);
        EXPECT_TRUE(AsyncUploadManager::IsDone(first));
        ASSERT_EQ(device.uploads.size(), 2u);
        EXPECT_EQ(device.uploads[0].texture, TextureID(11));
        // The decrunched DXT1 blocks reach the device.
        EXPECT_EQ(std::vector<uint8_t>(device.uploads[0].bytes.begin(), device.uploads[0].bytes.begin() + 32), blocks);
        EXPECT_EQ(device.uploads[1].texture, TextureID(12));
    }
    WaitForJobCompletion(blocker);
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST_F(AsyncUploadTest, AFailedDecrunchCompletesTheRequestWithoutUpload)
{
    AsyncUploadManager manager;
    crn_writer::Blob blob;
    blob.format = 0;
    blob.width = blob.height = 8;
    blob.user0 = 0; // written by an older encoder: refused
    blob.levels.push_back({Pattern(32, 5)});
    const std::vector<uint8_t> crn = crn_writer::Write(blob);
    const std::string crunched = WriteStream("old.resS", crn);
    const std::string plain = WriteStream("plain.resS", Pattern(64, 2));
    LogCapture log;
    const AsyncUploadFence first = Queue(manager, TextureID(21), crunched, 8, 8, 0, kTexFormatDXT1Crunched, crn.size());
    const AsyncUploadFence second = Queue(manager, TextureID(22), plain, 4, 4);
    manager.WaitOnAsyncUpload(device, TextureID(22), second, 1);
    EXPECT_TRUE(AsyncUploadManager::IsDone(first));
    EXPECT_TRUE(AsyncUploadManager::IsDone(second));
    EXPECT_EQ(log.Count("DoDeCruncherJob failed."), 1u);
    EXPECT_EQ(log.Count("AsyncResourceUpload failed."), 1u);
    // The crunched bytes never reach the device; the request after it still uploads.
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].texture, TextureID(22));
}

TEST_F(AsyncUploadTest, LoadersQueueingFromThreadsWhileUploadsRun)
{
    AsyncUploadManager manager;
    const std::string path = WriteStream("shared.resS", Pattern(64 * 8, 4));
    constexpr int kThreads = 4, kPerThread = 16;
    std::vector<std::vector<AsyncUploadFence>> fences(kThreads);
    std::atomic<int> running{kThreads};
    std::vector<std::thread> loaders;
    for (int t = 0; t < kThreads; ++t)
        loaders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                fences[size_t(t)].push_back(Queue(manager, TextureID(uint32_t(1000 + t * 100 + i)), path, 4, 4, uint64_t(64 * (i % 8))));
            --running;
        });
    while (running.load() > 0)
        manager.AsyncResourceUpload(device, 2, 1, TextureID());
    for (std::thread& loader : loaders)
        loader.join();
    for (int i = 0; i < 2000 && device.uploads.size() < size_t(kThreads * kPerThread); ++i)
    {
        manager.AsyncResourceUpload(device, 2, 1, TextureID());
        Thread::Sleep(0.0005);
    }
    EXPECT_EQ(device.uploads.size(), size_t(kThreads * kPerThread));
    for (const std::vector<AsyncUploadFence>& list : fences)
        for (const AsyncUploadFence& fence : list)
            EXPECT_TRUE(AsyncUploadManager::IsDone(fence));
    manager.AsyncResourceUpload(device, 2, 1, TextureID());
    EXPECT_EQ(manager.GetBufferSize(), 0u);
}

TEST_F(AsyncUploadTest, AStreamedTextureNeededAtOnceUploadsItsStreamOnAwake)
{
    GetGraphicsCaps().has2DArrayTextures = true;
    GetGraphicsCaps().maxTextureArraySlices = 8;
    const std::vector<uint8_t> bytes = Pattern(2 * 84, 6);
    const std::string path = WriteStream("array.resS", bytes);
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitStorage(4, 4, 2, kTexFormatRGBA32, true));
    StreamingInfo info;
    info.path = path;
    info.size = uint32_t(bytes.size());
    array->SetStreamData(info);
    device.Forget();
    array->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(device.arrayUploads.size(), 1u);
    EXPECT_EQ(device.arrayUploads[0].bytes, bytes);
    EXPECT_EQ(device.arrayUploads[0].desc.faceDataSize, 84u);
    EXPECT_EQ(device.arrayUploads[0].desc.depth, 2);
    EXPECT_EQ(Texture::FindTextureByID(array->GetTextureID()), array);
    EXPECT_FALSE(array->HasPendingAsyncUpload());
}

// A streamed texture the device cannot take as stored (6 x 6 where only powers of two are
// allowed) is brought to its GPU size on a job after the read, as a texture with data is
// before its upload: the image scaled to 8 x 8 under its ID, and the stored pixels padded to
// 8 x 8 under its second ID; both IDs find the texture.
TEST_F(AsyncUploadTest, AStreamedTextureNeedingItsGPUSizeIsConvertedAfterTheRead)
{
    GetGraphicsCaps().npotSupport = 0;
    const std::vector<uint8_t> bytes = Pattern(6 * 6 * 4, 8);
    const std::string path = WriteStream("npot.resS", bytes);
    Texture2D* npot = MakeTexture(6, 6, kTexFormatRGBA32, false);
    StreamingInfo info;
    info.path = path;
    info.size = uint32_t(bytes.size());
    npot->SetStreamData(info);
    device.Forget();
    LogCapture log;
    npot->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(log.Text(), "");
    ASSERT_EQ(device.uploads.size(), 2u);
    const auto& scaled = device.uploads[0];
    const auto& padded = device.uploads[1];
    EXPECT_EQ(scaled.texture, npot->Texture::GetTextureID());
    EXPECT_EQ(padded.texture, npot->GetSecondTextureID());
    for (const auto* upload : {&scaled, &padded})
    {
        EXPECT_EQ(upload->desc.width, 8);
        EXPECT_EQ(upload->desc.height, 8);
        EXPECT_EQ(upload->bytes.size(), 8u * 8u * 4u);
    }
    for (int32_t y = 0; y < 6; ++y)
        EXPECT_EQ(std::vector<uint8_t>(padded.bytes.begin() + y * 32, padded.bytes.begin() + y * 32 + 24),
                  std::vector<uint8_t>(bytes.begin() + y * 24, bytes.begin() + y * 24 + 24))
            << "row " << y;
    // Scaling keeps the corners.
    EXPECT_EQ(std::vector<uint8_t>(scaled.bytes.begin(), scaled.bytes.begin() + 4), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ(Texture::FindTextureByID(npot->Texture::GetTextureID()), npot);
    EXPECT_EQ(Texture::FindTextureByID(npot->GetSecondTextureID()), npot);
    EXPECT_EQ(npot->GetTextureID(), npot->GetSecondTextureID()) << "shaders sample the padded copy";
    EXPECT_FALSE(npot->HasPendingAsyncUpload());
}

// A streamed texture that needs its GPU size reads into one ring buffer allocation that also
// holds its two converted images, right after the bytes read (each part starting on a
// multiple of 4, one pixel of padding after uncompressed data). What it uploads from there is
// what the texture's own conversion makes of the same pixels, and once the request is done it
// describes no image any more.
TEST_F(AsyncUploadTest, AConvertedTextureKeepsItsImagesInItsRingBufferBytes)
{
    struct Case
    {
        const char* what;
        int32_t format;
        bool mips;
        int32_t usage;
        uint64_t readBytes;
        // Offsets of the scaled image and of the padded copy (0: no such image).
        uint64_t scaledAt, paddedAt;
    };
    const Case cases[] = {
        // 6 x 6 RGBA32 is 144 bytes and a pixel; each 8 x 8 image 256 bytes and a pixel.
        {"plain", kTexFormatRGBA32, false, 0, 668, 148, 408},
        {"raw padded: no scaled image", kTexFormatRGBA32, false, kTextureUsageRawPadded, 408, 0, 148},
        // The four levels 6, 3, 1, 1 (188 bytes) become 8, 4, 2, 1 (340 bytes).
        {"mipmapped", kTexFormatRGBA32, true, 0, 880, 192, 536},
        // 2 x 2 DXT5 blocks (64 bytes, no padding): scaled to RGBA32, padded to 2 x 2 blocks.
        {"compressed", kTexFormatDXT5, false, 0, 388, 64, 324},
    };
    GetGraphicsCaps().npotSupport = 0;
    AsyncUploadManager& manager = GetAsyncUploadManager();
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2D* texture = MakeTexture(6, 6, c.format, c.mips);
        texture->SetUsageMode(c.usage);
        const int32_t mipCount = texture->GetMipCount();
        const uint64_t storedSize = CalculateMipChainSize(6, 6, c.format, mipCount);
        const std::vector<uint8_t> bytes = Pattern(size_t(storedSize), uint8_t(3 + index));
        StreamingInfo info;
        info.path = WriteStream(("converted" + std::to_string(index++) + ".resS").c_str(), bytes);
        info.size = uint32_t(bytes.size());
        texture->SetStreamData(info);
        LogCapture log;
        ASSERT_TRUE(texture->StartAsyncUpload());
        const AsyncUploadFence fence = texture->GetAsyncUploadFence();
        AsyncUploadRequest& request = *fence.request;
        EXPECT_EQ(GetAsyncUploadReadSize(request), c.readBytes);

        // A pass without upload time starts the read into one allocation.
        device.Forget();
        manager.AsyncResourceUpload(device, 0, 1, TextureID());
        ASSERT_NE(request.readData, nullptr);
        EXPECT_EQ(request.ringBytes, c.readBytes);
        EXPECT_EQ(request.convertedImages[0].data, c.scaledAt != 0 ? request.readData + c.scaledAt : nullptr);
        EXPECT_EQ(request.convertedImages[1].data, request.readData + c.paddedAt);

        manager.WaitOnAsyncUpload(device, texture->Texture::GetTextureID(), fence, 1);
        ASSERT_TRUE(AsyncUploadManager::IsDone(fence));
        EXPECT_EQ(log.Text(), "");
        for (const UploadImageDescriptor& image : request.convertedImages)
        {
            EXPECT_EQ(image.data, nullptr);
            EXPECT_EQ(image.imageSize, 0u);
        }

        SharedTextureData stored(kMemTexture, 6, 6, c.format, storedSize, 1, mipCount, false, true);
        std::copy(bytes.begin(), bytes.end(), stored.GetData());
        SharedTextureData* scaled = nullptr;
        SharedTextureData* padded = nullptr;
        ConvertTexture2DToGPUSize(stored, c.usage, c.mips, scaled, padded);
        std::vector<const SharedTextureData*> expected;
        if (scaled != nullptr)
            expected.push_back(scaled);
        expected.push_back(padded);
        ASSERT_EQ(device.uploads.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const uint8_t* data = expected[i]->GetData();
            EXPECT_EQ(device.uploads[i].bytes, std::vector<uint8_t>(data, data + expected[i]->GetImageSize())) << "upload " << i;
            EXPECT_EQ(device.uploads[i].desc.width, 8);
        }
        for (SharedTextureData* block : {scaled, padded})
            if (block != nullptr)
                block->Release();
    }
}

TEST_F(AsyncUploadTest, AThreadedLoadStartsAStreamedTexturesUploadAndThePreloadStepRunsIt)
{
    PreloadNeighbourServices& services = GetPreloadNeighbourServices();
    const std::vector<uint8_t> bytes = Pattern(64, 4);
    const std::string path = WriteStream("loaded.resS", bytes);
    Texture2D* streamed = MakeTexture(4, 4, kTexFormatRGBA32, false);
    StreamingInfo info;
    info.path = path;
    info.size = uint32_t(bytes.size());
    streamed->SetStreamData(info);
    Texture2D* embedded = MakeTexture(4, 4, kTexFormatRGBA32, false);

    // Only a texture with a stream queues an upload; the load keeps the request's fence in its
    // upload queue, ahead of the object's integration.
    uint64_t descriptor[2] = {};
    EXPECT_FALSE(services.GetUploadDescriptor(embedded, descriptor));
    LoadOperation* load = TOLVA_NEW(LoadOperation, kMemTest)(kMemTest);
    LoadOperation::OnObjectLoaded(load, streamed);
    UploadRecord record{};
    ASSERT_TRUE(load->GetQueueB().Front(record));
    EXPECT_EQ(record.instanceID, streamed->GetInstanceID());
    descriptor[0] = record.descriptor[0];
    descriptor[1] = record.descriptor[1];
    load->Release();
    EXPECT_NE(0u, descriptor[0]);
    EXPECT_TRUE(streamed->HasPendingAsyncUpload());
    EXPECT_FALSE(services.IsUploadFinished(descriptor));

    // The preload step alone reads and uploads it.
    device.Forget();
    PreloadManager& preload = GetPreloadManager();
    for (int i = 0; i < 2000 && !services.IsUploadFinished(descriptor); ++i)
    {
        preload.UpdatePreloading(0, 16);
        Thread::Sleep(0.0005);
    }
    ASSERT_TRUE(services.IsUploadFinished(descriptor));
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].texture, streamed->GetTextureID());
    EXPECT_EQ(device.uploads[0].bytes, bytes);

    // Awaking after the integration neither waits nor uploads again.
    streamed->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(device.uploads.size(), 1u);
    EXPECT_FALSE(streamed->HasPendingAsyncUpload());
    preload.UpdatePreloading(0, 16);
    EXPECT_EQ(GetAsyncUploadManager().GetBufferSize(), 0u);
    ReleasePreloadManager();
}

// A texture destroyed while its upload is on its way gives its texture ID back at once; the
// upload must not land under that ID (another texture may already hold it). Its read still
// finishes, the fence completes and a texture queued after it uploads as usual.
TEST_F(AsyncUploadTest, ATextureDestroyedBeforeItsUploadGetsNoUploadUnderItsFreedID)
{
    const std::vector<uint8_t> bytes = Pattern(2 * 64, 5);
    const std::string path = WriteStream("destroyed.resS", bytes);
    StreamingInfo info;
    info.path = path;
    info.size = 64;
    Texture2D* destroyed = MakeTexture(4, 4, kTexFormatRGBA32, false);
    destroyed->SetName("destroyed");
    destroyed->SetStreamData(info);
    info.offset = 64;
    Texture2D* kept = MakeTexture(4, 4, kTexFormatRGBA32, false);
    kept->SetName("kept");
    kept->SetStreamData(info);
    ASSERT_TRUE(destroyed->StartAsyncUpload());
    ASSERT_TRUE(kept->StartAsyncUpload());
    const AsyncUploadFence gone = destroyed->GetAsyncUploadFence();
    const AsyncUploadFence fence = kept->GetAsyncUploadFence();

    Forget(destroyed);
    DestroySingleObject(destroyed);
    device.Forget();
    AsyncUploadManager& manager = GetAsyncUploadManager();
    manager.WaitOnAsyncUpload(device, kept->GetTextureID(), fence, 1);
    ASSERT_TRUE(AsyncUploadManager::IsDone(fence));
    EXPECT_TRUE(AsyncUploadManager::IsDone(gone));
    ASSERT_EQ(device.uploads.size(), 1u) << "only the kept texture uploads";
    EXPECT_EQ(device.uploads[0].texture, kept->GetTextureID());
    EXPECT_EQ(device.uploads[0].bytes, std::vector<uint8_t>(bytes.begin() + 64, bytes.end()));
    // An upload deletes what its texture ID held first and names it after: once each.
    EXPECT_EQ(device.CountCalls("DeleteTexture"), 1u);
    EXPECT_EQ(device.CountCalls("SetTextureName"), 1u);

    // A cancel through a fence that is done already leaves the reused request alone.
    AsyncUploadManager::CancelRequest(gone);
    LetReadsFinish(manager);
    manager.AsyncResourceUpload(device, 2, 1, TextureID());
    EXPECT_EQ(manager.GetBufferSize(), 0u);
}
