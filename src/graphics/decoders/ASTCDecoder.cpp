/*
 * Decodes ASTC data into a tightly packed buffer, then copies the rows out at the destination's
 * spacing. Each supported block size has a slot whose context is made on demand, published through
 * an atomic pointer and kept until static destruction. The table lock covers creation and a slot's
 * own lock covers decoding, so images of different block sizes can decode at the same time.
 */
#include "graphics/decoders/ASTCDecoder.h"

#include <astcenc.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "core/logging/Log.h"
#include "core/threads/Mutex.h"

namespace
{
constexpr int32_t kBlockSizes[6] = {4, 5, 6, 8, 10, 12};

// A context decodes one image at a time, so each has its own lock; the table lock guards
// the double-checked first use.
struct ASTCContextSlot
{
    std::atomic<astcenc_context*> context{nullptr};
    Mutex decodeLock;
};

Mutex gASTCTableLock;
ASTCContextSlot gASTCContexts[6];
std::atomic<int32_t> gASTCContextCreations{0};

// Defined after gASTCContexts, so it is destroyed before that array and the slots still exist
// while their contexts are freed.
struct ASTCContextCleanup
{
    ~ASTCContextCleanup()
    {
        for (ASTCContextSlot& slot : gASTCContexts)
        {
            if (astcenc_context* context = slot.context.exchange(nullptr))
                astcenc_context_free(context);
        }
    }
} gASTCContextCleanup;

// The result indexes both kBlockSizes and gASTCContexts; -1 makes DecodeASTC refuse the size
// before it touches a slot.
int SlotOf(int32_t blockSize)
{
    for (int i = 0; i < 6; ++i)
    {
        if (kBlockSizes[i] == blockSize)
            return i;
    }
    return -1;
}

astcenc_context* GetContext(int slotIndex)
{
    ASTCContextSlot& slot = gASTCContexts[slotIndex];
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished context.
    if (astcenc_context* context = slot.context.load(std::memory_order_acquire))
        return context;
    Mutex::AutoLock lock(gASTCTableLock);
    // Another thread may have filled the slot during the wait for the lock. The mutex already
    // orders the accesses, so relaxed is enough.
    if (astcenc_context* context = slot.context.load(std::memory_order_relaxed))
        return context;
    const unsigned blockSize = unsigned(kBlockSizes[slotIndex]);
    astcenc_config config;
    astcenc_error status = astcenc_config_init(ASTCENC_PRF_LDR, blockSize, blockSize, 1, 0.0f, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    astcenc_context* context = nullptr;
    if (status == ASTCENC_SUCCESS)
        status = astcenc_context_alloc(&config, 1, &context);
    // A failure stores nothing, so the slot stays empty and the next call tries again.
    if (status != ASTCENC_SUCCESS)
    {
        ErrorStringMsg("ASTC decoder could not be created: %s", astcenc_get_error_string(status));
        return nullptr;
    }
    gASTCContextCreations.fetch_add(1, std::memory_order_relaxed);
    slot.context.store(context, std::memory_order_release);
    return context;
}
} // namespace

bool DecodeASTC(uint8_t* destination, int32_t destinationWidth, const uint8_t* source, size_t sourceSize, int32_t width,
                int32_t height, int32_t blockSize)
{
    const int slotIndex = SlotOf(blockSize);
    if (slotIndex < 0 || destination == nullptr || source == nullptr || width <= 0 || height <= 0 || destinationWidth < width)
        return false;
    astcenc_context* context = GetContext(slotIndex);
    if (context == nullptr)
        return false;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    void* slices[1] = {pixels.data()};
    astcenc_image image{unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    astcenc_error status;
    {
        Mutex::AutoLock lock(gASTCContexts[slotIndex].decodeLock);
        status = astcenc_decompress_image(context, source, sourceSize, &image, &identity, 0);
    }
    if (status != ASTCENC_SUCCESS)
        return false;
    // A 100-pixel row going into rows of 128 pixels copies 400 bytes and steps 512; the gap keeps
    // its old contents.
    const size_t rowBytes = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(destination + size_t(y) * size_t(destinationWidth) * 4, pixels.data() + size_t(y) * rowBytes, rowBytes);
    return true;
}

int32_t GetASTCContextCreationCount() { return gASTCContextCreations.load(); }
