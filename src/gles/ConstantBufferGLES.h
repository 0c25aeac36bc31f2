#pragma once
// The GL device's constant buffers: a CPU copy of each buffer's contents that parameter
// writes land in, and a GL uniform buffer from the recycler that a commit uploads dirty
// copies into and binds.
#include <cstdint>
#include <vector>

class BufferManagerGLES;
class DataBufferGLES;
class GLWrapperGLES;

struct ConstantBufferGLES
{
    // Stereo variants used for eye 0 and eye 1 (entries of the same list), or null.
    ConstantBufferGLES* leftEye = nullptr;
    ConstantBufferGLES* rightEye = nullptr;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    DataBufferGLES* gpuBuffer = nullptr;
    int16_t bindIndex = -1;
    bool dirty = true;
    // A write past the end was reported for this buffer.
    bool reportedOverrun = false;
};

class ConstantBufferListGLES
{
public:
    // Eye values of Commit.
    enum : int32_t
    {
        kEyeLeft = 0,
        kEyeRight = 1,
        kEyeBoth = 2
    };

    struct Entry
    {
        // Size in bytes in the high 32 bits, the buffer's name ID in the low 32 bits.
        uint64_t key;
        ConstantBufferGLES* buffer;
    };

    ConstantBufferListGLES(GLWrapperGLES& wrapper, BufferManagerGLES& manager);
    ~ConstantBufferListGLES();
    ConstantBufferListGLES(const ConstantBufferListGLES&) = delete;
    ConstantBufferListGLES& operator=(const ConstantBufferListGLES&) = delete;

    static uint64_t MakeKey(uint32_t size, uint32_t nameID) { return (uint64_t(size) << 32) | nameID; }

    int32_t FindOrCreate(uint64_t key, const void* data, uint32_t length);
    int32_t FindIndex(uint64_t key) const;
    void SetBinding(int32_t index, int32_t bindIndex);
    void MoveBinding(int32_t fromIndex, int32_t toIndex);
    void ResetBindings();
    void UpdateData(int32_t index, uint32_t offset, const void* source, uint32_t length);
    void SetStereoPair(uint32_t leftName, uint32_t rightName, uint32_t targetName, uint32_t size);
    void Commit(int32_t eye, bool stereoOnly);
    void MarkBoundInUse();
    void Clear();

    size_t Size() const { return m_Entries.size(); }
    const Entry& operator[](size_t index) const { return m_Entries[index]; }

private:
    bool IsValid(int32_t index) const { return index >= 0 && size_t(index) < m_Entries.size(); }
    // The part of [offset, offset + length) that lies inside the buffer; reports a cut once.
    static uint32_t ClampedLength(ConstantBufferGLES& buffer, uint32_t offset, uint32_t length);

    GLWrapperGLES& m_Wrapper;
    BufferManagerGLES& m_Manager;
    std::vector<Entry> m_Entries;
};
