// The kit's engine: handles on linked data, input values, and the synchronous computation of
// the requested outputs.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "proctex/LinkedData.h"
#include "proctex/Substance.h"

using namespace proctex;

// Host callbacks and user pointer shared by the handles created on this context. A null callback
// is skipped, or for memory replaced by malloc and free. Handles keep a raw pointer to the context
// and free their pixels through it, so it must outlive them.
struct SubstanceContext
{
    void* userData = nullptr;
    SubstanceOutputCompletedCallback outputCompleted = nullptr;
    SubstanceOutOfMemoryCallback outOfMemory = nullptr;
    SubstanceMallocCallback allocate = nullptr;
    SubstanceFreeCallback release = nullptr;
    SubstanceInputImageLockCallback imageLock = nullptr;
    SubstanceInputImageUnlockCallback imageUnlock = nullptr;

    // Output pixels come from here and go back through Free. The allocate and release callbacks
    // must therefore match, and neither may change while a buffer from the earlier pair is still
    // held.
    void* Allocate(size_t bytes)
    {
        if (allocate != nullptr)
            return allocate(bytes, 16, userData);
        return std::malloc(bytes);
    }
    void Free(void* pointer)
    {
        if (pointer == nullptr)
            return;
        if (release != nullptr)
            release(pointer, userData);
        else
            std::free(pointer);
    }
};

// One instance of linked data with its current input values, pending requests and finished pixels.
// Input values pushed by the host are written straight into data.inputs, where the generators read
// them. Images and strings are kept beside them, indexed by linked input and not by handle input.
struct SubstanceHandle
{
    SubstanceContext* context = nullptr;
    LinkedData data;
    std::vector<uint32_t> exposed; // handle input index -> linked input index
    std::vector<const SubstanceTextureData*> images; // per linked input
    std::vector<std::vector<uint32_t> > strings;      // per linked input
    // Indices into data.outputs, waiting for the next compute; a later push replaces the list.
    std::vector<uint32_t> requested;
    std::map<uint32_t, SubstanceTextureData> results; // output index -> pixels not taken yet
    // Largest pixel size in bytes, mip levels included, allowed for a single output; 0 means no
    // limit.
    uint64_t budget = 0;

    // Frees only buffers the host has not taken: taking a texture erases its entry, so a buffer is
    // never freed both here and by its new owner.
    void DropResults()
    {
        for (auto& entry : results)
            context->Free(entry.second.buffer);
        results.clear();
    }
};

namespace
{
// Working image in row order with four floats per pixel: channel c of pixel (x, y) is at (y *
// width + x) * 4 + c.
struct FloatImage
{
    int32_t width = 0, height = 0;
    std::vector<float> pixels; // RGBA
};

// Linear search that returns the first input with the identifier. On a miss it returns null and
// leaves index as it was.
const LinkedInput* FindLinkedInput(const SubstanceHandle& handle, uint32_t identifier, size_t* index = nullptr)
{
    for (size_t i = 0; i < handle.data.inputs.size(); ++i)
        if (handle.data.inputs[i].identifier == identifier)
        {
            if (index != nullptr)
                *index = i;
            return &handle.data.inputs[i];
        }
    return nullptr;
}

// Bytes per output pixel: 16 for format 64 (four floats), 8 for format 80 (two floats), otherwise
// 4 (one byte per channel). It must agree with the strides in WriteLevel, since the buffer size
// and the level offsets are computed from it.
int32_t KitPixelBytes(uint32_t format) { return format == 64 ? 16 : format == 80 ? 8 : 4; }

// Samples a host image into an image that already has its size and zeroed pixels. When the input
// is unknown, link-time, unset or in another pixel format, those zeros stay.
void ImageInputPixels(SubstanceHandle& handle, uint32_t identifier, FloatImage& image)
{
    size_t linkedIndex = 0;
    if (FindLinkedInput(handle, identifier, &linkedIndex) == nullptr)
        return;
    uint32_t handleIndex = 0;
    // The callbacks take the handle's input index, so the linked index is mapped back through
    // exposed. A link-time input has no such index and ends here without a lock.
    const auto exposed = std::find(handle.exposed.begin(), handle.exposed.end(), uint32_t(linkedIndex));
    if (exposed == handle.exposed.end())
        return;
    handleIndex = uint32_t(exposed - handle.exposed.begin());
    SubstanceContext& context = *handle.context;
    const SubstanceTextureInputRequest request{uint32_t(image.width), uint32_t(image.height), 0, 1};
    if (context.imageLock != nullptr)
        context.imageLock(&handle, handleIndex, &request, context.userData);
    // Read after the lock callback, because that callback receives the handle and may push the
    // image during the call.
    const SubstanceTextureData* source = handle.images[linkedIndex];
    if (source != nullptr && source->buffer != nullptr && source->pixelFormat == 0 && source->level0Width > 0 && source->level0Height > 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source->buffer);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
            {
                // Nearest sample, rounded down: shrinking 8 columns to 4 reads columns 0, 2, 4 and
                // 6; growing 2 to 4 reads 0, 0, 1, 1. The result stays below the source width
                // because x is below image.width.
                const int64_t sx = int64_t(x) * source->level0Width / image.width;
                const int64_t sy = int64_t(y) * source->level0Height / image.height;
                const uint8_t* p = bytes + (sy * source->level0Width + sx) * 4;
                float* d = &image.pixels[(size_t(y) * image.width + x) * 4];
                for (int c = 0; c < 4; ++c)
                    d[c] = p[c] / 255.0f;
            }
    }
    // Runs even when nothing was sampled, so a lock is matched by an unlock whenever both
    // callbacks are set.
    if (context.imageUnlock != nullptr)
        context.imageUnlock(&handle, handleIndex, context.userData);
}

// Renders one source at the size already set in image. ComputeOutput picks that size, so all
// sources of an output have matching pixel positions.
void GenerateSource(SubstanceHandle& handle, const LinkedSource& source, FloatImage& image)
{
    // Zero first: the image generator may write nothing, and an unknown kind leaves the image
    // transparent black.
    image.pixels.assign(size_t(image.width) * image.height * 4, 0.0f);
    const Generator& g = source.generator;
    auto fill = [&](int32_t x, int32_t y, const float* color) { std::memcpy(&image.pixels[(size_t(y) * image.width + x) * 4], color, 16); };
    switch (g.kind)
    {
    case kGeneratorConstant:
    {
        const LinkedInput* in = FindLinkedInput(handle, g.input);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                fill(x, y, in->value);
        break;
    }
    case kGeneratorGradient:
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
            {
                // Runs from 0 at the first column to 1 at the last, so width 5 gives 0, 0.25, 0.5,
                // 0.75, 1. A single column would divide by zero and takes 0, which is colorA.
                const float t = image.width > 1 ? float(x) / float(image.width - 1) : 0.0f;
                float color[4];
                for (int c = 0; c < 4; ++c)
                    color[c] = g.colorA[c] + (g.colorB[c] - g.colorA[c]) * t;
                fill(x, y, color);
            }
        break;
    case kGeneratorChecker:
    {
        const LinkedInput* seedInput = source.seedInput != 0 ? FindLinkedInput(handle, source.seedInput) : nullptr;
        // Only the parity of the seed matters: an odd seed swaps the two colors, an even one
        // changes nothing.
        const int64_t seed = seedInput != nullptr ? int64_t(seedInput->value[0]) : 0;
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < image.width; ++x)
                fill(x, y, (((x >> g.cellLog2) + (y >> g.cellLog2) + seed) & 1) == 0 ? g.colorA : g.colorB);
        break;
    }
    case kGeneratorImage:
        ImageInputPixels(handle, g.input, image);
        break;
    default:
        break;
    }
}

// Writes one level tightly packed, with no row padding. Float formats keep values outside 0 to 1,
// and format 80 keeps only the first two channels.
void WriteLevel(const FloatImage& image, uint32_t format, uint8_t* out)
{
    const size_t count = size_t(image.width) * image.height;
    for (size_t i = 0; i < count; ++i)
    {
        const float* p = &image.pixels[i * 4];
        if (format == 64)
            std::memcpy(out + i * 16, p, 16);
        else if (format == 80)
            std::memcpy(out + i * 8, p, 8);
        else
            for (int c = 0; c < 4; ++c)
                out[i * 4 + c] = uint8_t(std::clamp(p[c], 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

// Makes the next mip level by averaging 2 x 2 blocks. A side of 1 stays 1, which gives the same
// sizes as max(1, size >> level) in ComputeOutput's byte count.
FloatImage HalveImage(const FloatImage& image)
{
    FloatImage half;
    half.width = std::max(1, image.width / 2);
    half.height = std::max(1, image.height / 2);
    half.pixels.assign(size_t(half.width) * half.height * 4, 0.0f);
    for (int32_t y = 0; y < half.height; ++y)
        for (int32_t x = 0; x < half.width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                float sum = 0;
                int n = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                    {
                        // On a side that is already 1 pixel long, the second sample is clamped
                        // back to the first. It is counted twice, so the average is still correct.
                        const int32_t sx = std::min(image.width - 1, x * 2 + dx), sy = std::min(image.height - 1, y * 2 + dy);
                        sum += image.pixels[(size_t(sy) * image.width + sx) * 4 + c];
                        ++n;
                    }
                half.pixels[(size_t(y) * half.width + x) * 4 + c] = sum / float(n);
            }
    return half;
}

// Renders one output from start to finish: size, budget check, sources, channel shuffle, mip
// chain, stored result. The source of the first shuffle channel decides the size for all four
// channels.
int ComputeOutput(SubstanceHandle& handle, uint32_t outputIndex)
{
    const LinkedOutput& output = handle.data.outputs[outputIndex];
    const LinkedSource* first = nullptr;
    for (const LinkedSource& s : handle.data.sources)
        if (s.uid == output.shuffle.channels[0].sourceUid)
            first = &s;
    if (first == nullptr)
        return kSubstanceErrorBadData;
    // Size from "$outputsize" (log2), 256 x 256 without one.
    int32_t log2w = 8, log2h = 8;
    if (const LinkedInput* size = first->sizeInput != 0 ? FindLinkedInput(handle, first->sizeInput) : nullptr)
    {
        log2w = int32_t(std::clamp(size->value[0], 0.0f, float(kMaxSizeLog2)));
        log2h = int32_t(std::clamp(size->value[1], 0.0f, float(kMaxSizeLog2)));
    }
    const int32_t width = 1 << log2w, height = 1 << log2h;
    // Levels down to 1 x 1, set by the longer side: 16 x 4 has log2 sizes 4 and 2, so 5 levels
    // (16x4, 8x2, 4x1, 2x1, 1x1). A mipmaps value of 0 asks for the full chain, and larger
    // requests are cut to it.
    const int32_t fullChain = std::max(log2w, log2h) + 1;
    const int32_t mips = output.mipmaps == 0 ? fullChain : std::min(output.mipmaps, fullChain);
    const int32_t pixelBytes = KitPixelBytes(output.pixelFormat);
    uint64_t total = 0;
    for (int32_t level = 0; level < mips; ++level)
        total += uint64_t(std::max(1, width >> level)) * uint64_t(std::max(1, height >> level)) * uint64_t(pixelBytes);
    if (handle.budget != 0 && total > handle.budget)
    {
        // The callback may call substanceHandleSetResources on this handle. An unchanged budget
        // fails, and so does a raised one that is still too small: for 1000 bytes, going from 500
        // to 800 fails, while 1000 or 0 continues.
        const uint64_t before = handle.budget;
        if (handle.context->outOfMemory != nullptr)
            handle.context->outOfMemory(&handle, handle.context->userData);
        if (handle.budget == before && handle.budget != 0)
            return kSubstanceErrorOutOfMemory;
        if (handle.budget != 0 && total > handle.budget)
            return kSubstanceErrorOutOfMemory;
    }

    // Keyed by source uid so a source used by several channels is rendered once, which also locks
    // its input image only once per output.
    std::map<uint32_t, FloatImage> sources;
    for (const SubstanceShuffleChannel& c : output.shuffle.channels)
    {
        if (sources.count(c.sourceUid) != 0)
            continue;
        FloatImage& image = sources[c.sourceUid];
        image.width = width;
        image.height = height;
        for (const LinkedSource& s : handle.data.sources)
            if (s.uid == c.sourceUid)
                GenerateSource(handle, s, image);
    }
    FloatImage level;
    level.width = width;
    level.height = height;
    level.pixels.assign(size_t(width) * height * 4, 0.0f);
    for (int c = 0; c < 4; ++c)
    {
        const SubstanceShuffleChannel& channel = output.shuffle.channels[c];
        const FloatImage& source = sources[channel.sourceUid];
        for (size_t i = 0; i < size_t(width) * height; ++i)
        {
            float v = source.pixels[i * 4 + channel.sourceChannel];
            // Remaps 0..1 to levelLow..levelHigh. Low 1 and high 0 invert the channel: 0.25
            // becomes 0.75.
            if (output.shuffle.useLevels != 0)
                v = channel.levelLow + (channel.levelHigh - channel.levelLow) * v;
            level.pixels[i * 4 + c] = v;
        }
    }

    // One block holds all levels, largest first, with no gaps between them.
    uint8_t* buffer = static_cast<uint8_t*>(handle.context->Allocate(size_t(total)));
    if (buffer == nullptr)
        return kSubstanceErrorOutOfMemory;
    uint8_t* cursor = buffer;
    for (int32_t m = 0; m < mips; ++m)
    {
        // Each level is halved from the float image before it, not from written bytes, so rounding
        // to 8 bits does not build up along the chain.
        if (m > 0)
            level = HalveImage(level);
        WriteLevel(level, output.pixelFormat, cursor);
        cursor += size_t(level.width) * level.height * pixelBytes;
    }
    // An output computed again before its texture was taken replaces the older pixels, which must
    // be freed here or they would leak.
    auto previous = handle.results.find(outputIndex);
    if (previous != handle.results.end())
        handle.context->Free(previous->second.buffer);
    SubstanceTextureData& result = handle.results[outputIndex];
    result = SubstanceTextureData{buffer, uint16_t(width), uint16_t(height), uint8_t(output.pixelFormat), 0, uint8_t(mips), 0};
    // Called after the result is stored, so the callback can already take it with
    // substanceHandleGetOutputTexture. That erases the map entry, so result must not be used after
    // this call.
    if (handle.context->outputCompleted != nullptr)
        handle.context->outputCompleted(&handle, outputIndex, handle.context->userData);
    return kSubstanceOK;
}
} // namespace

// On a version mismatch the caller's pointer is left null. A successful call must be paired with
// one substanceContextRelease, which keeps the KitObjectCreated and KitObjectReleased calls
// balanced.
int substanceContextInit(SubstanceContext** context, uint32_t version, void* userData)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *context = nullptr;
    if (version != kSubstanceEngineVersion)
        return kSubstanceErrorVersion;
    *context = new SubstanceContext();
    (*context)->userData = userData;
    KitObjectCreated();
    return kSubstanceOK;
}

// The function arrives untyped and is cast according to kind, so its signature must be the one for
// that kind; nothing here can check it. Passing null restores the default behaviour.
int substanceContextSetCallback(SubstanceContext* context, int32_t kind, void* function)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    switch (kind)
    {
    case kSubstanceCallbackOutputCompleted: context->outputCompleted = reinterpret_cast<SubstanceOutputCompletedCallback>(function); break;
    case kSubstanceCallbackOutOfMemory: context->outOfMemory = reinterpret_cast<SubstanceOutOfMemoryCallback>(function); break;
    case kSubstanceCallbackMalloc: context->allocate = reinterpret_cast<SubstanceMallocCallback>(function); break;
    case kSubstanceCallbackFree: context->release = reinterpret_cast<SubstanceFreeCallback>(function); break;
    case kSubstanceCallbackInputImageLock: context->imageLock = reinterpret_cast<SubstanceInputImageLockCallback>(function); break;
    case kSubstanceCallbackInputImageUnlock: context->imageUnlock = reinterpret_cast<SubstanceInputImageUnlockCallback>(function); break;
    default: return kSubstanceErrorInvalidArgument;
    }
    return kSubstanceOK;
}

// Deletes the context without looking for handles that still use it, so release those first.
int substanceContextRelease(SubstanceContext* context)
{
    if (context == nullptr)
        return kSubstanceErrorInvalidArgument;
    delete context;
    KitObjectReleased();
    return kSubstanceOK;
}

// Parses the linked data before creating anything, so bad data returns an error with the caller's
// pointer null and nothing to release.
int substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* linkedData, size_t size)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceErrorInvalidArgument;
    *handle = nullptr;
    LinkedData data;
    if (!ReadLinkedData(linkedData, size, data))
        return kSubstanceErrorBadData;
    SubstanceHandle* created = new SubstanceHandle();
    created->context = context;
    created->data = std::move(data);
    // Link-time inputs are hidden from the host and the rest are numbered without gaps: if only
    // input 0 of three is link-time, exposed is {1, 2} and handle index 0 means linked input 1.
    for (size_t i = 0; i < created->data.inputs.size(); ++i)
        if (!created->data.inputs[i].linkTime)
            created->exposed.push_back(uint32_t(i));
    created->images.assign(created->data.inputs.size(), nullptr);
    created->strings.resize(created->data.inputs.size());
    *handle = created;
    KitObjectCreated();
    return kSubstanceOK;
}

int substanceHandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    handle->DropResults();
    delete handle;
    KitObjectReleased();
    return kSubstanceOK;
}

// The name in the description points into the handle's own data, so it must not be used after the
// handle is released.
int substanceHandleGetInputDesc(SubstanceHandle* handle, uint32_t index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (index >= handle->exposed.size())
        return kSubstanceErrorIndexOutOfRange;
    const LinkedInput& in = handle->data.inputs[handle->exposed[index]];
    *desc = SubstanceInputDesc{in.identifier, in.kitType, in.name.c_str()};
    return kSubstanceOK;
}

int substanceHandleGetOutputDesc(SubstanceHandle* handle, uint32_t index, SubstanceOutputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (index >= handle->data.outputs.size())
        return kSubstanceErrorIndexOutOfRange;
    const LinkedOutput& out = handle->data.outputs[index];
    *desc = SubstanceOutputDesc{out.uid, out.pixelFormat, out.mipmaps};
    return kSubstanceOK;
}

// Moves a finished texture to the caller, who must then release its buffer with the counterpart of
// the context's allocator. A second call gives kSubstanceErrorNoOutput until the output is
// computed again.
int substanceHandleGetOutputTexture(SubstanceHandle* handle, uint32_t index, SubstanceTextureData* texture)
{
    if (handle == nullptr || texture == nullptr)
        return kSubstanceErrorInvalidArgument;
    const auto found = handle->results.find(index);
    if (found == handle->results.end())
        return kSubstanceErrorNoOutput;
    *texture = found->second;
    handle->results.erase(found);
    return kSubstanceOK;
}

// Sets one input by its handle index. The caller must pass the input's own type, because value is
// read according to it.
int substanceHandlePushSetInput(SubstanceHandle* handle, uint32_t flags, uint32_t index, uint32_t kitType, const void* value)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (index >= handle->exposed.size())
        return kSubstanceErrorIndexOutOfRange;
    LinkedInput& in = handle->data.inputs[handle->exposed[index]];
    // A hint changes nothing and returns before the type and value are looked at.
    if ((flags & kSubstancePushHint) != 0)
        return kSubstanceOK;
    if (kitType != in.kitType)
        return kSubstanceErrorTypeMismatch;
    const int components = KitTypeComponents(in.kitType);
    if (in.kitType == 5)
    {
        // Only the pointer is kept, so the texture description and its pixels must stay valid
        // while outputs using it are computed. Null is allowed and clears the image.
        handle->images[handle->exposed[index]] = static_cast<const SubstanceTextureData*>(value);
        return kSubstanceOK;
    }
    if (value == nullptr)
        return kSubstanceErrorInvalidArgument;
    if (in.kitType == 6)
    {
        std::vector<uint32_t>& text = handle->strings[handle->exposed[index]];
        text.clear();
        // Text is copied up to its zero terminator, or up to 65536 characters if none comes
        // sooner.
        for (const uint32_t* c = static_cast<const uint32_t*>(value); *c != 0 && text.size() < 65536; ++c)
            text.push_back(*c);
        return kSubstanceOK;
    }
    if (components == 0)
        return kSubstanceErrorTypeMismatch;
    for (int i = 0; i < components; ++i)
        in.value[i] = IsIntegerKitType(in.kitType) ? float(static_cast<const int32_t*>(value)[i]) : static_cast<const float*>(value)[i];
    return kSubstanceOK;
}

// Replaces the pending list with the given outputs. All uids are resolved first, so an unknown one
// fails and leaves the earlier list as it was. With the hint flag the uids are only checked.
int substanceHandlePushOutputs(SubstanceHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count)
{
    if (handle == nullptr || (uids == nullptr && count != 0))
        return kSubstanceErrorInvalidArgument;
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t index = 0;
        while (index < handle->data.outputs.size() && handle->data.outputs[index].uid != uids[i])
            ++index;
        if (index == handle->data.outputs.size())
            return kSubstanceErrorUnknownIdentifier;
        indices.push_back(index);
    }
    if ((flags & kSubstancePushHint) == 0)
        handle->requested = std::move(indices);
    return kSubstanceOK;
}

int substanceHandleCompute(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    std::vector<uint32_t> requested;
    // The list is emptied before work starts, so outputs pushed from a callback wait for the next
    // compute and do not disturb this loop. If an output fails, those after it are no longer
    // requested, while results already finished stay available.
    requested.swap(handle->requested);
    for (uint32_t index : requested)
    {
        const int result = ComputeOutput(*handle, index);
        if (result != kSubstanceOK)
            return result;
    }
    return kSubstanceOK;
}

// Drops pending requests and frees results not yet taken. Input values and the budget are kept.
int substanceHandleStop(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorInvalidArgument;
    handle->requested.clear();
    handle->DropResults();
    return kSubstanceOK;
}

int substanceHandleSetResources(SubstanceHandle* handle, const void* settings, size_t size)
{
    // The budget is the 8 bytes at offset 72, so the block must hold at least 72 + 8 = 80 bytes.
    // It is copied with memcpy because settings need not be aligned for a 64-bit read.
    if (handle == nullptr || settings == nullptr || size < 80)
        return kSubstanceErrorInvalidArgument;
    uint64_t budget = 0;
    std::memcpy(&budget, static_cast<const uint8_t*>(settings) + 72, 8);
    handle->budget = budget;
    return kSubstanceOK;
}
