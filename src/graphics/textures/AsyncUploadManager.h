#pragma once
// The asynchronous texture upload. Textures whose pixels live in a stream of the data files
// hand a request to the one manager; it reads their bytes into a ring buffer through the
// asynchronous file reader, decrunches crunched data on a job, and uploads in slices of the
// device thread's time each frame. A texture needed at once waits for its request's fence.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/jobs/JobQueue.h"
#include <vector>

#include "core/paths/PathNameUtility.h"
#include "core/strings/String.h"
#include "core/threads/AtomicNode.h"
#include "files/async/AsyncReadManager.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "graphics/textures/AsyncUploadRingBuffer.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/TextureSettings.h"

class AtomicQueue;
class AtomicStack;
class GfxDevice;
class Texture;

// One texture's upload. Filled by the texture (FillAsyncUploadRequest), owned by the manager.
struct AsyncUploadRequest : AtomicNode
{
    TextureID texture;
    // Bytes to read from the stream file, and their parts: one image (a cube face, a face
    // with its mips for cube arrays) and one slice of an array.
    uint64_t dataSize = 0;
    uint64_t imageSize = 0;
    uint64_t sliceSize = 0;
    int32_t layerCount = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t format = 0;
    int32_t mipCount = 1;
    int32_t dimension = 2;
    int32_t usage = 0;
    uint32_t uploadFlags = 0;
    GLTextureSettings settings;
    int32_t colorSpace = 0;
    bool hasMipMaps = false;
    bool downscaleFallback = false;
    int32_t forcedFallbackFormat = 4;
    Texture* owner = nullptr;
    // 2D data the device cannot take as stored: a job brings it to its GPU size after the
    // read (FillGPUSizeImages), into two images that follow the bytes read in the request's
    // ring buffer bytes. The scaled image (0) goes to `texture` and the padded copy (1) to
    // `secondTexture`; the raw padded usage has no scaled image and uploads the padded copy.
    bool needsConversion = false;
    TextureID secondTexture;
    UploadImageDescriptor convertedImages[2];
    PathString path;
    uint64_t fileOffset = 0;
    core::string name;

    // The manager's own bookkeeping.
    std::atomic<uint32_t> generation{1};
    // The generation its texture gave up (CancelRequest): that use reads but never uploads.
    std::atomic<uint32_t> cancelledGeneration{0};
    uint8_t* readData = nullptr;
    uint8_t* decrunched = nullptr;
    uint64_t ringBytes = 0;
    JobWaitHandle job;
    int32_t jobState = 0; // 0 none, 1 conversion job, 2 decrunch job
};

// A request and the generation it was queued with: done once the generation moved on.
struct AsyncUploadFence
{
    AsyncUploadRequest* request = nullptr;
    uint32_t generation = 0;
};

class AsyncUploadManager
{
public:
    static constexpr int kReadSlotCount = 32;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // A request from the pool, its generation never 0.
    AsyncUploadRequest* AcquireRequest();
    // Gives back a request that was never queued.
    void ReleaseRequest(AsyncUploadRequest* request);
    // Queues a filled request for reading (any thread) and answers its fence.
    AsyncUploadFence QueueRequest(AsyncUploadRequest* request);
    static bool IsDone(const AsyncUploadFence& fence);
    // The texture behind the fence is going: its request still finishes its read, but uploads
    // nothing under a texture ID that may already be given to another texture. A fence that
    // is done already (its request possibly reused) is left alone.
    static void CancelRequest(const AsyncUploadFence& fence);

    // One scheduling pass: collects finished reads, uploads for up to the time slice, sizes the
    // ring buffer and starts reads. Stops after uploading `waitFor` when it is not 0.
    void AsyncResourceUpload(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB, TextureID waitFor);
    // Runs 2 ms passes for the texture until its fence is done.
    void WaitOnAsyncUpload(GfxDevice& device, TextureID texture, const AsyncUploadFence& fence, int32_t bufferSizeMB);

    // Diagnostics.
    uint64_t GetBufferSize() const { return m_Ring.GetSize(); }
    uint64_t GetPeakBufferSize() const { return m_PeakBufferSize; }
    uint32_t GetIssuedReads() const { return m_IssuedReads; }
    uint32_t GetCompletedRequests() const { return m_CompletedRequests; }
    uint32_t GetQueuedRequests() const { return m_QueuedRequests.load(); }
    const AsyncUploadRingBuffer& GetRingBuffer() const { return m_Ring; }

private:
    struct ReadSlot
    {
        AsyncReadRequest read;
        AsyncUploadRequest* request = nullptr;
        bool idle = true;
    };

    void CollectFinishedReads();
    bool UploadRequest(GfxDevice& device, AsyncUploadRequest& request);
    bool UploadConverted(GfxDevice& device, AsyncUploadRequest& request, const GLTextureSettings& settings);
    void CompleteRequest(AsyncUploadRequest& request);
    void FailRead(AsyncUploadRequest& request);
    void UpdateBuffer(int32_t bufferSizeMB);
    void IssueReads();
    AtomicQueueNode* TakeNode(AtomicStack* pool);

    uint32_t m_IssuedReads = 0;
    uint32_t m_CompletedRequests = 0;
    std::atomic<uint32_t> m_QueuedRequests{0};
    uint64_t m_LargestNotFitting = 0;
    uint64_t m_PeakBufferSize = 0;
    int32_t m_OldestSlot = 0;
    int32_t m_NextSlot = 0;
    AsyncUploadRequest* m_WaitingRequest = nullptr;
    std::mutex m_SlotMutex;
    ReadSlot m_Slots[kReadSlotCount];
    AsyncUploadRingBuffer m_Ring;
    AtomicQueue* m_ReadQueue = nullptr;
    AtomicQueue* m_UploadQueue = nullptr;
    AtomicStack* m_RequestPool = nullptr;
    AtomicStack* m_ReadNodePool = nullptr;
    AtomicStack* m_UploadNodePool = nullptr;
    // Everything the pools ever handed out, freed with the manager.
    std::mutex m_AllocationMutex;
    std::vector<AsyncUploadRequest*> m_AllRequests;
    std::vector<AtomicQueueNode*> m_AllNodes;
};

// The process-wide manager (made on first use, destroyed at engine clean-up).
AsyncUploadManager& GetAsyncUploadManager();

// The bytes a request takes in the ring buffer: its data plus one pixel of padding for
// uncompressed formats, then, when it needs conversion, each converted image with its own
// format's padding; every part starts on a multiple of 4.
uint64_t GetAsyncUploadReadSize(const AsyncUploadRequest& request);
