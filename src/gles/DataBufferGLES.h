#pragma once
// One GL buffer object with its size and usage. Data buffers are never deleted by their
// owners: they go back to the recycler (BufferManagerGLES), which hands them out again once
// the GPU is done with them.
#include <cstdint>

class BufferManagerGLES;
class GLWrapperGLES;

// Usage indices every caller passes when it asks for a data buffer.
enum DataBufferUsageGLES : int32_t
{
    kDataBufferVertexStatic = 0,
    kDataBufferVertexDynamic = 1,
    kDataBufferVertexStream = 2,
    kDataBufferVertexGPUWritten = 3,
    kDataBufferIndexStatic = 4,
    kDataBufferIndexDynamic = 5,
    kDataBufferIndexStream = 6,
    kDataBufferUnused = 7,
    kDataBufferConstant = 8,
    kDataBufferCompute = 9,
    kDataBufferCounterStaging = 10,
    kDataBufferUsageCount = 11
};

// The invalid target class of an invalid usage.
inline constexpr int32_t kInvalidBufferTargetClassGLES = int32_t(0xDEADDEAD);

// The GL usage hint of a usage; an invalid usage prints an error and answers GL_DYNAMIC_DRAW.
uint32_t GetDataBufferGLUsage(int32_t usage);
// The target class buffers of the usage are bound to for uploads, maps and copies.
int32_t GetDataBufferTargetClass(int32_t usage);

class alignas(16) DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& manager, uint64_t size, int32_t usage, bool zeroFill);
    // Deletes the GL name when one exists.
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // Specifies new GL storage of the size, with the data when given.
    void Recreate(uint64_t newSize, const void* data);
    // Specifies storage when none exists or the current storage is smaller.
    void EnsureStorage(uint64_t wanted);
    void Upload(uint64_t offset, uint64_t length, const void* data);
    void* Map(uint64_t offset, uint64_t length, uint32_t access);
    void Unmap();
    void FlushMappedRange(uint64_t offset, uint64_t length);
    void CopyFrom(DataBufferGLES& source, uint64_t readOffset, uint64_t writeOffset, uint64_t length);
    // Every draw or dispatch that reads the buffer marks it used in the current frame.
    void RecordUse();
    bool IsInFlight() const;
    // Hands the buffer back to its recycler; the caller must forget it.
    void Release();

    BufferManagerGLES* manager;
    uint32_t buffer = 0;
    uint64_t size;
    int32_t usage;
    uint32_t glUsage;
    bool allocated = false;
    bool readOnlyMapping = false;
    uint32_t lastUseFrame = 0;

private:
    GLWrapperGLES& Wrapper() const;
    int32_t TargetClass() const;
};
