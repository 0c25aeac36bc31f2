#pragma once
// Block codecs of the archives. The reader asks CreateDecompressor for the codec of a
// block's compression type; the LZ4 compressor also serves the writer and the texture cache.
#include <cstddef>
#include <cstdint>

#include "core/memory/MemLabel.h"

enum ArchiveCompressionType : int
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
    // The decompressor table has slots 0 to 4; type 4 and above have no decoder here.
    kCompressionTableSize = 5,
};

class IDecompressor
{
public:
    IDecompressor() = default;
    virtual ~IDecompressor() = default;
    IDecompressor(const IDecompressor&) = delete;
    IDecompressor& operator=(const IDecompressor&) = delete;

    virtual int GetCompressionType() const = 0;
    // One-shot decoding of a whole buffer. In: the source length and the destination
    // capacity; out: the bytes consumed (where the codec reports it) and produced.
    virtual bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) = 0;
    // Makes a streaming state (*state null) or resets the one given. outputSize: the bytes
    // the whole stream decodes to when the caller knows it (0 when not); a codec keeps no
    // more history than that, whatever the stream's own header asks for.
    virtual bool CreateStreamState(void** state, uint64_t outputSize) = 0;
    virtual void ReleaseStreamState(void* state) = 0;
    // Decodes the next piece of a stream; finish says the source holds the stream's last bytes
    // and the destination reaches its end.
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceLength, void* destination,
                                  size_t* destinationLength, bool finish) = 0;
};

class ICompressor
{
public:
    ICompressor() = default;
    virtual ~ICompressor() = default;
    ICompressor(const ICompressor&) = delete;
    ICompressor& operator=(const ICompressor&) = delete;

    virtual int GetCompressionType() const = 0;
    virtual size_t GetCompressBound(size_t size) const = 0;
    virtual bool Compress(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) = 0;
    virtual void* CreateStreamState() = 0;
    virtual void ReleaseStreamState(void* state) = 0;
    virtual bool CompressStream(void* state, const void* source, size_t* sourceLength, void* destination,
                                size_t* destinationLength, bool finish) = 0;
};

class Lz4Compressor : public ICompressor
{
public:
    // highCompression: the LZ4HC encoder (same block format, slower, smaller).
    explicit Lz4Compressor(bool highCompression = false) : m_High(highCompression) {}
    int GetCompressionType() const override { return m_High ? kCompressionLz4HC : kCompressionLz4; }
    size_t GetCompressBound(size_t size) const override;
    bool Compress(const void* source, size_t sourceLength, void* destination, size_t* destinationLength) override;
    void* CreateStreamState() override { return nullptr; }
    void ReleaseStreamState(void*) override {}
    bool CompressStream(void*, const void*, size_t*, void*, size_t*, bool) override { return false; }

private:
    bool m_High;
};

class Lz4Decompressor : public IDecompressor
{
public:
    int GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) override;
    bool CreateStreamState(void**, uint64_t) override { return false; }
    void ReleaseStreamState(void*) override {}
    bool DecompressStream(void*, const void*, size_t*, void*, size_t*, bool) override { return false; }
};

class LzmaDecompressor : public IDecompressor
{
public:
    int GetCompressionType() const override { return kCompressionLzma; }
    bool Decompress(const void* source, size_t* sourceLength, void* destination, size_t* destinationLength) override;
    bool CreateStreamState(void** state, uint64_t outputSize) override;
    void ReleaseStreamState(void* state) override;
    bool DecompressStream(void* state, const void* source, size_t* sourceLength, void* destination,
                          size_t* destinationLength, bool finish) override;
};

// Type 0 -> null (nothing to decode); 1 LZMA; 2 and 3 LZ4; anything else logs
// "Decompressing this format (%d) is not supported on this platform." and returns null.
IDecompressor* CreateDecompressor(int compressionType, MemLabelId label);
void DestroyDecompressor(IDecompressor* decompressor, MemLabelId label);

// The most bytes a codec can produce from compressedSize bytes; sizes read from an archive
// are checked against it before anything is allocated. 0 for a type without a decoder.
uint64_t MaxDecompressedSize(int compressionType, uint64_t compressedSize);

// Largest single allocation the LZMA decoder may make (its dictionary); a stream asking for
// more is refused rather than allowed to reserve gigabytes on the say-so of five bytes.
inline constexpr size_t kLzmaMaxDecoderAllocation = size_t(64) << 20;
