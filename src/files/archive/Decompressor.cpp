#include "files/archive/Decompressor.h"

#include <cstring>

#include <lz4.h>
#include <lz4hc.h>

#include "LzmaDec.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
// LZ4's own limit on a block is below 2^31; lengths above this are refused outright.
constexpr size_t kLz4MaxLength = 0x7FFFFFFEu;

void* LzmaAlloc(void*, size_t size)
{
    if (size == 0 || size > kLzmaMaxDecoderAllocation)
        return nullptr;
    return MemoryAllocate(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void LzmaFree(void*, void* address)
{
    if (address)
        TOLVA_FREE(kMemFile, address);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

struct LzmaStreamState
{
    CLzmaDec decoder;
    bool initialised;
    uint64_t outputSize; // 0: not known
};
} // namespace

size_t Lz4Compressor::GetCompressBound(size_t size) const
{
    if (size > kLz4MaxLength)
        return 0;
    return size_t(LZ4_compressBound(int(size)));
}

bool Lz4Compressor::Compress(const void* source, size_t sourceLength, void* destination, size_t* destinationLength)
{
    if (sourceLength > kLz4MaxLength || *destinationLength > kLz4MaxLength)
        return false;
    int written;
    if (m_High)
        written = LZ4_compress_HC(static_cast<const char*>(source), static_cast<char*>(destination), int(sourceLength),
                                  int(*destinationLength), LZ4HC_CLEVEL_DEFAULT);
    else
        written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                       int(sourceLength), int(*destinationLength));
    *destinationLength = written > 0 ? size_t(written) : 0;
    return written > 0;
}

bool Lz4Decompressor::Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength)
{
    if (*sourceLength > kLz4MaxLength || *destinationLength > kLz4MaxLength)
        return false;
    int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                       int(*sourceLength), int(*destinationLength));
    *destinationLength = produced > 0 ? size_t(produced) : 0;
    return produced > 0;
}

bool LzmaDecompressor::Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength)
{
    if (*sourceLength < LZMA_PROPS_SIZE)
        return false;
    const Byte* bytes = static_cast<const Byte*>(source);
    SizeT inLength = *sourceLength - LZMA_PROPS_SIZE;
    SizeT outLength = *destinationLength;
    ELzmaStatus status;
    SRes result = LzmaDecode(static_cast<Byte*>(destination), &outLength, bytes + LZMA_PROPS_SIZE, &inLength, bytes,
                             LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    *sourceLength = inLength + LZMA_PROPS_SIZE;
    *destinationLength = outLength;
    return true;
}

bool LzmaDecompressor::CreateStreamState(void** state, uint64_t outputSize)
{
    LzmaStreamState* s = static_cast<LzmaStreamState*>(*state);
    if (s == nullptr)
    {
        s = TOLVA_NEW(LzmaStreamState, kMemFile)();
        *state = s;
    }
    else if (s->initialised)
    {
        LzmaDec_Free(&s->decoder, &g_LzmaAllocator);
    }
    LzmaDec_Construct(&s->decoder);
    s->initialised = false;
    s->outputSize = outputSize;
    return true;
}

void LzmaDecompressor::ReleaseStreamState(void* state)
{
    LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
    if (s == nullptr)
        return;
    if (s->initialised)
        LzmaDec_Free(&s->decoder, &g_LzmaAllocator);
    TOLVA_DELETE(s, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, size_t* sourceLength, void* destination,
                                        size_t* destinationLength, bool finish)
{
    LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
    if (s == nullptr)
        return false;
    const Byte* in = static_cast<const Byte*>(source);
    size_t inAvailable = in ? *sourceLength : 0;
    size_t consumed = 0;
    if (!s->initialised)
    {
        if (inAvailable < LZMA_PROPS_SIZE)
            return false;
        // The dictionary is the decoder's window of history: a stream of known size never
        // refers further back than its own length, so the window the header asks for is
        // cut to that (a distance beyond it is then a decoding error, as it would be anyway).
        Byte properties[LZMA_PROPS_SIZE];
        memcpy(properties, in, LZMA_PROPS_SIZE);
        const uint32_t asked = uint32_t(properties[1]) | uint32_t(properties[2]) << 8 | uint32_t(properties[3]) << 16 |
                               uint32_t(properties[4]) << 24;
        if (s->outputSize != 0 && s->outputSize < asked)
        {
            const uint32_t window = uint32_t(s->outputSize);
            for (int i = 0; i < 4; ++i)
                properties[1 + i] = Byte(window >> (8 * i));
        }
        LzmaDec_Construct(&s->decoder);
        if (LzmaDec_Allocate(&s->decoder, properties, LZMA_PROPS_SIZE, &g_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&s->decoder);
        s->initialised = true;
        consumed = LZMA_PROPS_SIZE;
    }

    Byte* out = static_cast<Byte*>(destination);
    size_t outCapacity = out ? *destinationLength : 0;
    size_t produced = 0;
    while (produced < outCapacity)
    {
        SizeT outChunk = outCapacity - produced;
        SizeT inChunk = inAvailable - consumed;
        ELzmaStatus status;
        SRes result = LzmaDec_DecodeToBuf(&s->decoder, out + produced, &outChunk, in ? in + consumed : nullptr, &inChunk,
                                          finish ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += inChunk;
        produced += outChunk;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        if (inChunk == 0 && outChunk == 0)
            break; // no progress: let the caller bring more input
    }
    *sourceLength = consumed;
    *destinationLength = produced;
    return true;
}

IDecompressor* CreateDecompressor(int compressionType, MemLabelId label)
{
    switch (compressionType)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLzma:
        return TOLVA_NEW(LzmaDecompressor, label)();
    case kCompressionLz4:
    case kCompressionLz4HC:
        return TOLVA_NEW(Lz4Decompressor, label)();
    default:
        ErrorStringMsg("Decompressing this format (%d) is not supported on this platform.", compressionType);
        return nullptr;
    }
}

void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label)
{
    DeleteLabelled(decompressor, label);
}

uint64_t MaxDecompressedSize(int compressionType, uint64_t compressedSize)
{
    // The 64-bit products cannot overflow: compressed sizes come from 32-bit fields or are
    // capped by the archive's size first.
    if (compressedSize > (uint64_t(1) << 48))
        compressedSize = uint64_t(1) << 48;
    switch (compressionType)
    {
    case kCompressionNone:
        return compressedSize;
    case kCompressionLz4:
    case kCompressionLz4HC:
        // Each extra byte of a match length adds at most 255 bytes of output.
        return compressedSize * 255 + 64;
    case kCompressionLzma:
        // A fully adapted range coder spends about a third of a bit on a 273-byte repeat
        // match, which puts the best real ratio near 7000:1 (long runs of one byte); twice
        // that keeps every real stream inside.
        return compressedSize * 16384 + 4096;
    default:
        return 0;
    }
}
