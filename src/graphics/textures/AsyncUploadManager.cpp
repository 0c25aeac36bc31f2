/*
 * Streams texture data from files to the graphics device without blocking on reads. A filled
 * request passes through the read queue, a read slot with bytes in a shared ring buffer, an
 * optional decode or conversion job, and the upload queue, before it returns to its pool.
 * AsyncResourceUpload drives all of this in one pass: it collects finished reads, uploads within a
 * time slice, resizes the buffer, then issues new reads. A caller holds a fence, the request plus
 * its generation, and completion advances the generation whether the upload succeeded, failed or
 * was cancelled.
 */
#include "graphics/textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/init/RuntimeStatic.h"
#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicQueue.h"
#include "core/threads/AtomicStack.h"
#include "files/vfs/DirectoryUtility.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/textures/Cubemap.h"
#include "graphics/textures/DecrunchTextureData.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/TextureDataChecks.h"
#include "graphics/textures/TextureImageExtraction.h"
#include "player/platform/PlatformClock.h"

namespace
{
// The starting stock of each of the three pools. It is no limit: AcquireRequest and TakeNode
// allocate when a pool runs dry, and the additions join the pools once used.
constexpr int kPreloadedPoolItems = 32;
// Reads of 2 GiB and more are refused: the stream size decides the ring buffer's size.
constexpr uint64_t kMaxAsyncReadSize = uint64_t(1) << 31;

// Rounds up, leaving exact powers alone: 5 gives 8, 8 gives 8, and 0 or 1 gives 1. The value must
// not exceed 2^63, or the shift would reach 0 and the loop would never end; UpdateBuffer stays far
// below that.
uint64_t NextPowerOfTwo(uint64_t value)
{
    uint64_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

// Decodes crunched data into a new block that the request owns until CompleteRequest frees it. It
// runs only after the read is complete, as its input is the request's ring buffer bytes.
void DoDeCruncherJob(void* userData)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(userData);
    uint32_t size = uint32_t(std::min<uint64_t>(request.dataSize, UINT32_MAX));
    const int32_t images = request.dimension == kTexDimCUBE ? 6 : 1;
    int32_t format = request.format;
    // Size and format go in describing the crunched data and come back describing the decoded
    // data. Both are stored in the request below, so the upload must read them after the job.
    uint8_t* result =
        DecrunchTextureData(request.readData, size, format, request.mipCount, request.width, request.height, images, kMemTempJobAlloc);
    if (result == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    request.decrunched = result;
    request.dataSize = size;
    request.format = format;
    // The six decoded faces are equally large: 6144 bytes in all give 1024 for each face.
    if (request.dimension == kTexDimCUBE)
        request.imageSize = size / 6;
}

// The bytes read, as stored, brought to the GPU size in the converted images the request's
// ring buffer bytes hold (crunched data is decoded on the way).
void DoConversionJob(void* userData)
{
    AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(userData);
    TextureImageSource stored;
    stored.data = request.readData;
    // The whole read is one image with its mips, so the stride is the full data size. Converted
    // requests are uploaded only as 2D textures.
    stored.imageStride = request.dataSize;
    stored.width = request.width;
    stored.height = request.height;
    stored.format = request.format;
    stored.imageCount = 1;
    stored.mipCount = std::max(request.mipCount, 1);
    // Ring buffer bytes come as the last request left them: what a failed decode leaves
    // uploads as the same marker fill a texture's own blocks start with.
    for (const UploadImageDescriptor& image : request.convertedImages)
        if (image.data != nullptr)
            std::memset(image.data, 0xCD, size_t(image.imageSize));
    FillGPUSizeImages(stored, request.convertedImages[0], request.convertedImages[1]);
}

// Where a request's data lies within its single ring buffer allocation: the bytes read come first,
// at offset 0, then the converted images. Because the read comes first, offset 0 is free to mean
// that there is no converted image.
struct AsyncUploadReadLayout
{
    // Offsets of the two converted images in the request's bytes (0 when it has none).
    uint64_t images[2] = {0, 0};
    uint64_t size = 0;
};

// Must give the same result before and after the reservation, since IssueReads sizes the
// allocation with it and then places the image pointers by it. The sizes in the request may
// therefore not change in between.
AsyncUploadReadLayout GetAsyncUploadReadLayout(const AsyncUploadRequest& request)
{
    // Rounds up to a multiple of four, so that each part starts on such an offset: 10 becomes 12,
    // and 12 stays 12.
    const auto roundUp = [](uint64_t bytes) { return (bytes + 3) & ~uint64_t(3); };
    const uint64_t layers = uint64_t(std::max(request.layerCount, 1));
    AsyncUploadReadLayout layout;
    layout.size = roundUp(request.dataSize * layers + uint64_t(GetTextureDataPadding(request.format)));
    if (!request.needsConversion)
        return layout;
    for (int i = 0; i < 2; ++i)
    {
        const UploadImageDescriptor& image = request.convertedImages[i];
        if (image.imageSize == 0)
            continue;
        // The running size is the next free offset. With 12 bytes for the read and images of 21
        // and 8 bytes, one layer and no padding, the images start at 12 and 36 and the total is
        // 44.
        layout.images[i] = layout.size;
        layout.size += roundUp(image.imageSize * layers + uint64_t(GetTextureDataPadding(image.format)));
    }
    return layout;
}

RuntimeStatic<AsyncUploadManager> gAsyncUploadManager(kMemManager, "AsyncUploadManager", "Texture", kRuntimeStaticCreateOnInitialize);
} // namespace

AsyncUploadManager& GetAsyncUploadManager()
{
    // A call that finds no instance creates one, so that the dereference below has an object to
    // refer to.
    if (gAsyncUploadManager.Get() == nullptr)
        gAsyncUploadManager.Create();
    return *gAsyncUploadManager;
}

// The bytes to reserve, which can exceed the bytes read from the file: padding and the converted
// images are included.
uint64_t GetAsyncUploadReadSize(const AsyncUploadRequest& request) { return GetAsyncUploadReadLayout(request).size; }

// Requests and nodes are recorded in m_AllRequests and m_AllNodes as well as pooled. At
// destruction some may sit in a queue or a slot or be held by a caller, and the records are what
// still finds them.
AsyncUploadManager::AsyncUploadManager()
{
    m_ReadQueue = AtomicQueue::Create(kMemManager);
    m_UploadQueue = AtomicQueue::Create(kMemManager);
    m_RequestPool = AtomicStack::Create();
    m_ReadNodePool = AtomicStack::Create();
    m_UploadNodePool = AtomicStack::Create();
    for (int i = 0; i < kPreloadedPoolItems; ++i)
    {
        AsyncUploadRequest* request = TOLVA_NEW(AsyncUploadRequest, kMemManager)();
        m_AllRequests.push_back(request);
        m_RequestPool->Push(request);
        for (AtomicStack* pool : {m_ReadNodePool, m_UploadNodePool})
        {
            AtomicQueueNode* node = TOLVA_NEW(AtomicQueueNode, kMemManager)();
            m_AllNodes.push_back(node);
            pool->Push(node);
        }
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in flight write into the ring buffer: they finish before it goes.
    if (AsyncReadManager* reader = GetAsyncReadManager())
        for (ReadSlot& slot : m_Slots)
            if (!slot.idle)
                reader->WaitForRequest(slot.read);
    for (AsyncUploadRequest* request : m_AllRequests)
    {
        // A job works on the request and its ring buffer bytes, so it must end before either goes.
        // CompleteRequest nulls the decoded block it frees, so a block found here was never
        // released.
        WaitForJobCompletion(request->job);
        if (request->decrunched != nullptr)
            TOLVA_FREE(kMemTempJobAlloc, request->decrunched);
        TOLVA_DELETE(request, kMemManager);
    }
    // A dequeue hands back the queue's former dummy and keeps a node of ours as the new one:
    // every node seen anywhere is freed once, except the queues' current dummies, which the
    // queues free themselves.
    std::unordered_set<AtomicNode*> nodes(m_AllNodes.begin(), m_AllNodes.end());
    for (AtomicQueue* queue : {m_ReadQueue, m_UploadQueue})
        while (AtomicQueueNode* node = queue->Dequeue())
            nodes.insert(node);
    // PopAll hands over the whole chain, which is walked through the nodes' own links. Nothing may
    // be freed until the walk is over, hence the set.
    for (AtomicStack* pool : {m_ReadNodePool, m_UploadNodePool})
        for (AtomicNode* node = pool->PopAll(); node != nullptr; node = node->Next())
            nodes.insert(node);
    nodes.erase(m_ReadQueue->GetDummy());
    nodes.erase(m_UploadQueue->GetDummy());
    for (AtomicNode* node : nodes)
        TOLVA_FREE(kMemManager, node);
    AtomicQueue::Destroy(m_ReadQueue, kMemManager);
    AtomicQueue::Destroy(m_UploadQueue, kMemManager);
    AtomicStack::Destroy(m_RequestPool);
    AtomicStack::Destroy(m_ReadNodePool);
    AtomicStack::Destroy(m_UploadNodePool);
}

// Reuses a pooled node or allocates one. The mutex protects the record of allocations and is taken
// only when the pool is empty.
AtomicQueueNode* AsyncUploadManager::TakeNode(AtomicStack* pool)
{
    if (AtomicNode* node = pool->Pop())
        return static_cast<AtomicQueueNode*>(node);
    AtomicQueueNode* node = TOLVA_NEW(AtomicQueueNode, kMemManager)();
    std::lock_guard<std::mutex> lock(m_AllocationMutex);
    m_AllNodes.push_back(node);
    return node;
}

// The caller fills in the request and then passes it to either QueueRequest or ReleaseRequest. The
// decoded block needs no reset here because CompleteRequest has already cleared it.
AsyncUploadRequest* AsyncUploadManager::AcquireRequest()
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(m_RequestPool->Pop());
    if (request == nullptr)
    {
        request = TOLVA_NEW(AsyncUploadRequest, kMemManager)();
        std::lock_guard<std::mutex> lock(m_AllocationMutex);
        m_AllRequests.push_back(request);
    }
    // Reset what a previous use left, keeping the generation.
    const uint32_t generation = request->generation.load();
    request->texture = TextureID();
    request->dataSize = request->imageSize = request->sliceSize = 0;
    request->layerCount = request->depth = 1;
    request->width = request->height = 0;
    request->format = 0;
    request->mipCount = 1;
    request->dimension = kTexDim2D;
    request->usage = 0;
    request->uploadFlags = 0;
    request->settings = GLTextureSettings();
    request->colorSpace = 0;
    request->hasMipMaps = request->downscaleFallback = false;
    request->forcedFallbackFormat = 4;
    request->owner = nullptr;
    request->needsConversion = false;
    request->secondTexture = TextureID();
    for (UploadImageDescriptor& image : request->convertedImages)
        ClearUploadImageDescriptor(image);
    request->path.clear();
    request->fileOffset = 0;
    request->name.clear();
    request->readData = nullptr;
    request->ringBytes = 0;
    request->job.Clear();
    request->jobState = 0;
    // A live request never has generation 0, which CancelRequest treats as no request.
    if (generation == 0)
        request->generation.store(1);
    return request;
}

// For a request that was acquired but not queued. A queued one goes back through CompleteRequest,
// and releasing it here as well would put it in the pool twice.
void AsyncUploadManager::ReleaseRequest(AsyncUploadRequest* request)
{
    if (request != nullptr)
        m_RequestPool->Push(request);
}

AsyncUploadFence AsyncUploadManager::QueueRequest(AsyncUploadRequest* request)
{
    AtomicQueueNode* node = TakeNode(m_ReadNodePool);
    node->SetData(0, request);
    // Counted before it is enqueued, so that UpdateBuffer cannot find the request completed but
    // not yet counted.
    m_QueuedRequests.fetch_add(1);
    // The fence is taken before the enqueue. Afterwards the request may be completed at any
    // moment, and a generation read then could already be the next one.
    const AsyncUploadFence fence{request, request->generation.load()};
    m_ReadQueue->Enqueue(node);
    return fence;
}

// Done means finished with, not uploaded: a failed read and a cancelled request also advance the
// generation. A fence of generation 3 is done once the request is at 4, and an empty fence is done
// at once.
bool AsyncUploadManager::IsDone(const AsyncUploadFence& fence)
{
    return fence.request == nullptr || fence.request->generation.load() != fence.generation;
}

// Only marks the request. Its read and job still run and its fence is still signalled;
// AsyncResourceUpload compares the mark with the current generation and skips the upload.
void AsyncUploadManager::CancelRequest(const AsyncUploadFence& fence)
{
    // Keyed by generation: a request completed and reused since carries a later one.
    if (fence.request != nullptr && fence.generation != 0)
        fence.request->cancelledGeneration.store(fence.generation);
}

// The one way out for queued requests. The data is released first, then the generation advances,
// and the push comes last, because from then on AcquireRequest may hand the request to a new user.
void AsyncUploadManager::CompleteRequest(AsyncUploadRequest& request)
{
    if (request.decrunched != nullptr)
        TOLVA_FREE(kMemTempJobAlloc, request.decrunched);
    request.decrunched = nullptr;
    for (UploadImageDescriptor& image : request.convertedImages)
        ClearUploadImageDescriptor(image);
    // Requests refused before the reservation have ringBytes 0 and give nothing back.
    m_Ring.Release(request.ringBytes);
    request.ringBytes = 0;
    request.readData = nullptr;
    ++m_CompletedRequests;
    // Advancing the generation signals the fence; 0 is never a live generation.
    uint32_t next = request.generation.load() + 1;
    if (next == 0)
        next = 1;
    request.generation.store(next);
    m_RequestPool->Push(&request);
}

// Completes the request without an upload, so that whoever waits on the fence is not left waiting.
void AsyncUploadManager::FailRead(AsyncUploadRequest& request)
{
    WaitForJobCompletion(request.job);
    PrintConsole("async texture load: failed to load %s from %s\n", request.name.c_str(), request.path.c_str());
    CompleteRequest(request);
}

// Walks the slots from the oldest and stops at the first that is idle, still reading or still in
// its job. If slot 0 is reading and slot 1 is complete, neither moves on yet.
void AsyncUploadManager::CollectFinishedReads()
{
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        ReadSlot& slot = m_Slots[m_OldestSlot];
        if (slot.idle)
            return;
        const int32_t status = slot.read.status.load();
        AsyncUploadRequest& request = *slot.request;
        if (status == kAsyncReadComplete)
        {
            // The job owns the request's data fields until its fence is done: look at the
            // format only before one was started.
            if (request.jobState == 0 && (request.needsConversion || IsCrunchedTextureFormat(request.format)))
            {
                // A non-zero state keeps a later pass from starting the job again while this slot
                // waits. Conversion takes precedence for crunched data, since that job decodes
                // too.
                request.jobState = request.needsConversion ? 1 : 2;
                const JobFunc job = request.needsConversion ? &DoConversionJob : &DoDeCruncherJob;
                if (GetJobQueue() != nullptr)
                    SubmitJob(request.job, job, &request);
                else
                    job(&request);
            }
            // Later slots wait for this one: uploads keep the order of the requests.
            if (request.job.IsValid() && !IsJobGroupDone(request.job))
                return;
            AtomicQueueNode* node = TakeNode(m_UploadNodePool);
            node->SetData(0, &request);
            m_UploadQueue->Enqueue(node);
        }
        else if (status == kAsyncReadFailed)
        {
            FailRead(request);
        }
        else
        {
            return;
        }
        // The request has been handed on or completed by now, so the slot only drops its
        // references. Slots are freed in the order they were filled, which keeps m_OldestSlot on
        // the oldest read.
        std::lock_guard<std::mutex> lock(m_SlotMutex);
        slot.idle = true;
        slot.read.path.clear();
        slot.read.buffer = nullptr;
        slot.request = nullptr;
        m_OldestSlot = (m_OldestSlot + 1) % kReadSlotCount;
    }
}

bool AsyncUploadManager::UploadConverted(GfxDevice& device, AsyncUploadRequest& request, const GLTextureSettings& settings)
{
    const UploadImageDescriptor& scaled = request.convertedImages[0];
    const UploadImageDescriptor& padded = request.convertedImages[1];
    const bool rawPadded = request.usage == kTextureUsageRawPadded;
    // Each image that will be uploaded must have its data; the raw padded usage does without the
    // scaled one.
    if (padded.data == nullptr || (!rawPadded && scaled.data == nullptr))
        return false;
    const auto uploadImage = [&](const UploadImageDescriptor& image, TextureID texture, uint32_t flags, bool paddedMark) {
        device.DeleteTexture(texture);
        Texture2DUploadData upload;
        upload.texture = texture;
        upload.data = image.data;
        upload.dataSize = image.imageSize;
        upload.width = image.width;
        upload.height = image.height;
        upload.mipCount = std::max(image.mipCount, 1);
        upload.format = image.format;
        upload.uploadFlags = flags;
        upload.usage = request.usage;
        upload.colorSpace = request.colorSpace;
        upload.masterTextureLimit = Texture::GetMasterTextureLimit();
        upload.paddedData = paddedMark;
        const bool uploaded = UploadTexture2DData(upload, device);
        // The last argument looks at the converted image, not the request: a 100 by 60 request
        // scaled to 128 by 64 counts as power of two here.
        if (uploaded)
            ApplyTextureSamplerSettings(settings, device, texture, kTexDim2D, image.mipCount > 1, request.colorSpace, 2,
                                        !IsPowerOfTwoTextureSize(image.width) || !IsPowerOfTwoTextureSize(image.height));
        return uploaded;
    };
    // The raw padded usage uploads its padded copy, marked when it is larger than the data.
    if (rawPadded)
        return uploadImage(padded, request.texture, request.uploadFlags, request.width < padded.width || request.height < padded.height);
    bool uploaded = uploadImage(scaled, request.texture, request.uploadFlags, false);
    if (request.secondTexture.IsValid())
        uploaded = uploadImage(padded, request.secondTexture, 1u, false) && uploaded;
    return uploaded;
}

// Runs after the request's job, which may have replaced its data, size and format. It returns
// false for failures the caller reports; a texture type the device lacks is skipped and returns
// true.
bool AsyncUploadManager::UploadRequest(GfxDevice& device, AsyncUploadRequest& request)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLTextureSettings settings = request.settings;
    AdjustSettingsForTextureFormat(settings, request.format);
    // Decoded data takes the place of the bytes read when there is any.
    const uint8_t* data = request.decrunched != nullptr ? request.decrunched : request.readData;
    const bool npot = !IsPowerOfTwoTextureSize(request.width) || !IsPowerOfTwoTextureSize(request.height);
    TextureUploadDesc desc;
    desc.data = data;
    desc.dataSize = request.dataSize;
    desc.width = request.width;
    desc.height = request.height;
    desc.depth = request.depth;
    desc.mipCount = request.mipCount;
    desc.uploadFlags = request.uploadFlags;
    desc.colorSpace = request.colorSpace;
    desc.format = int32_t(GetUploadGraphicsFormat(request.format, request.colorSpace));
    bool uploaded = true;
    switch (request.dimension)
    {
        case kTexDim2D:
        {
            // Converted images get their own sampler settings in UploadConverted, so this path
            // returns before the common step at the end.
            if (request.needsConversion)
                return UploadConverted(device, request, settings);
            device.DeleteTexture(request.texture);
            Texture2DUploadData upload;
            upload.texture = request.texture;
            upload.data = data;
            upload.dataSize = request.dataSize;
            upload.width = request.width;
            upload.height = request.height;
            upload.mipCount = request.mipCount;
            upload.format = request.format;
            upload.uploadFlags = request.uploadFlags;
            upload.usage = request.usage;
            upload.colorSpace = request.colorSpace;
            upload.masterTextureLimit = Texture::GetMasterTextureLimit();
            uploaded = UploadTexture2DData(upload, device);
            break;
        }
        case kTexDim3D:
            if (!caps.has3DTextures)
                return true;
            // Replaces the format chosen above: 3D textures use colour space 0 whatever the
            // request says.
            desc.format = int32_t(GetUploadGraphicsFormat(request.format, 0));
            device.UploadTexture3D(request.texture, desc);
            break;
        case kTexDimCUBE:
            device.DeleteTexture(request.texture);
            uploaded = UploadCubemapData(request.texture, data, request.dataSize, request.imageSize, request.width, request.mipCount,
                                         request.format, request.uploadFlags, request.colorSpace, device);
            break;
        case kTexDim2DArray:
            if (!caps.has2DArrayTextures)
                return true;
            // Arrays pass the size of a slice here, cube arrays the size of a single image.
            desc.faceDataSize = request.sliceSize;
            device.UploadTexture2DArray(request.texture, desc);
            break;
        case kTexDimCubeArray:
            if (!caps.hasCubeArrayTextures)
                return true;
            desc.faceDataSize = request.imageSize;
            device.UploadTextureCubeArray(request.texture, desc);
            break;
        default:
            return false;
    }
    if (uploaded)
        ApplyTextureSamplerSettings(settings, device, request.texture, request.dimension, request.mipCount > 1, request.colorSpace, 2,
                                    request.dimension == kTexDim2D && npot);
    return uploaded;
}

// Frees the buffer when all queued requests are completed, otherwise makes sure it is large enough
// for what waits.
void AsyncUploadManager::UpdateBuffer(int32_t bufferSizeMB)
{
    uint32_t completed = m_CompletedRequests;
    // With 5 requests queued, issued and completed, the exchange resets the count and the buffer
    // goes. If a sixth is queued just before, the count is 6, the exchange fails and the buffer
    // stays. The local copy is needed because a failed exchange overwrites it.
    if (m_IssuedReads == m_CompletedRequests && m_QueuedRequests.compare_exchange_strong(completed, 0))
    {
        m_Ring.Free();
        m_IssuedReads = m_CompletedRequests = 0;
        m_LargestNotFitting = 0;
        return;
    }
    // At least 1 MB, and enough for the largest request that did not fit. With 4 MB asked for and
    // a request of 5000000 bytes waiting, 5000000 is wanted and 8388608 bytes are allocated.
    const uint64_t wanted = std::max(uint64_t(std::max(bufferSizeMB, 1)) << 20, m_LargestNotFitting);
    // A larger buffer replaces the old one only while no read holds bytes in it.
    if (m_Ring.GetSize() < wanted && m_Ring.IsEmpty())
    {
        m_Ring.Free();
        if (m_Ring.Allocate(NextPowerOfTwo(wanted)))
            m_PeakBufferSize = std::max(m_PeakBufferSize, m_Ring.GetSize());
    }
}

// Starts reads until the queue is empty, the slots are all busy or the ring buffer has no room. In
// the last two cases the request is parked in m_WaitingRequest and goes first next time, so later
// requests do not overtake it.
void AsyncUploadManager::IssueReads()
{
    AsyncReadManager* reader = GetAsyncReadManager();
    while (m_Ring.GetData() != nullptr && reader != nullptr)
    {
        AsyncUploadRequest* request = m_WaitingRequest;
        m_WaitingRequest = nullptr;
        if (request == nullptr)
        {
            AtomicQueueNode* node = m_ReadQueue->Dequeue();
            if (node == nullptr)
                return;
            // The request is taken out before the node returns to the pool, where it may be reused
            // at once.
            request = static_cast<AsyncUploadRequest*>(node->Data(0));
            m_ReadNodePool->Push(node);
        }
        ReadSlot& slot = m_Slots[m_NextSlot];
        // Slots are filled and freed in the same circular order, so a busy next slot means that
        // none is free.
        if (!slot.idle)
        {
            m_WaitingRequest = request;
            return;
        }
        // A request the stream file cannot hold, or too large for any buffer, fails as a read.
        const uint64_t bytes = GetAsyncUploadReadSize(*request);
        // Only the stored bytes of all layers come from the file: 3 layers of 1000 bytes read
        // 3000, whatever the padding and converted images add to the reservation.
        const uint64_t readSize = request->dataSize * uint64_t(std::max(request->layerCount, 1));
        if (bytes >= kMaxAsyncReadSize || readSize == 0 || request->fileOffset + readSize > GetFileLength(request->path))
        {
            // Counted as issued because FailRead counts it as completed; UpdateBuffer needs the
            // two counts to balance before it frees the buffer.
            ++m_IssuedReads;
            FailRead(*request);
            continue;
        }
        // Tells UpdateBuffer what size to grow to, which it can do once the ring is empty.
        if (bytes >= m_Ring.GetSize())
            m_LargestNotFitting = std::max(m_LargestNotFitting, bytes);
        const int64_t at = m_Ring.Reserve(bytes);
        if (at < 0)
        {
            m_WaitingRequest = request;
            return;
        }
        request->ringBytes = bytes;
        request->readData = m_Ring.GetData() + at;
        // The converted images follow the bytes read, in the same allocation.
        const AsyncUploadReadLayout layout = GetAsyncUploadReadLayout(*request);
        for (int i = 0; i < 2; ++i)
            if (layout.images[i] != 0)
                request->convertedImages[i].data = request->readData + layout.images[i];
        {
            std::lock_guard<std::mutex> lock(m_SlotMutex);
            slot.idle = false;
            slot.request = request;
            slot.read.path = request->path;
            slot.read.buffer = request->readData;
            slot.read.size = readSize;
            slot.read.offset = request->fileOffset;
            // Set before the request is made, so that it cannot overwrite a result the reader has
            // already reported.
            slot.read.status.store(kAsyncReadInProgress);
            reader->Request(slot.read);
            ++m_IssuedReads;
            m_NextSlot = (m_NextSlot + 1) % kReadSlotCount;
        }
    }
}

// Uploading before the last two steps lets the ring bytes it frees serve new reads in the same
// pass. The time is checked between uploads, so a single long one can overrun the slice, and a
// slice of 0 uploads nothing but still moves reads along.
void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB, TextureID waitFor)
{
    const double start = GetTimeSinceStartup();
    const double slice = double(timeSliceMs) / 1000.0;
    CollectFinishedReads();
    while (GetTimeSinceStartup() - start < slice)
    {
        AtomicQueueNode* node = m_UploadQueue->Dequeue();
        if (node == nullptr)
            break;
        AsyncUploadRequest& request = *static_cast<AsyncUploadRequest*>(node->Data(0));
        m_UploadNodePool->Push(node);
        WaitForJobCompletion(request.job);
        if (request.cancelledGeneration.load() != request.generation.load())
        {
            if (!UploadRequest(device, request))
                ErrorString("AsyncResourceUpload failed.");
            if (!request.name.empty())
                device.SetTextureName(request.texture, request.name.c_str());
        }
        // Copied first, because after CompleteRequest the request may be reused and its texture
        // reset.
        const TextureID uploaded = request.texture;
        CompleteRequest(request);
        if (waitFor.IsValid() && uploaded == waitFor)
            break;
    }
    UpdateBuffer(bufferSizeMB);
    IssueReads();
}

// Runs upload passes until the fence is done, so other requests ahead of it are uploaded on the
// way. It also returns with the fence still open when no further progress is possible.
void AsyncUploadManager::WaitOnAsyncUpload(GfxDevice& device, TextureID texture, const AsyncUploadFence& fence, int32_t bufferSizeMB)
{
    AsyncReadManager* reader = GetAsyncReadManager();
    while (!IsDone(fence))
    {
        AsyncResourceUpload(device, 2, bufferSizeMB, texture);
        if (IsDone(fence))
            return;
        // Nothing moves without the oldest read (or its decrunch job): wait for it.
        ReadSlot& oldest = m_Slots[m_OldestSlot];
        if (!oldest.idle)
        {
            if (reader != nullptr)
                reader->WaitForRequest(oldest.read);
            continue;
        }
        // Nothing is being read: the next pass can only progress with a reader and a buffer
        // for what is queued.
        const bool queued = !m_ReadQueue->IsEmpty() || m_WaitingRequest != nullptr;
        // Gives up without a reader, with requests queued but no buffer to read into, or with
        // nothing left to read or upload, as when the fence's request was never queued.
        if (reader == nullptr || (queued && m_Ring.GetData() == nullptr) || (!queued && m_UploadQueue->IsEmpty()))
            return;
    }
}
