#pragma once
// The block cursor through which serialized bytes are written.
#include <cstdint>
#include <cstring>

#include "serialize/cache/CacheReaderBase.h"

class CachedWriter
{
public:
    CachedWriter();

    void InitWrite(CacheWriterBase& cacher);
    void Write(const void* source, uint64_t size);
    void WriteSpan(const void* source, uint64_t size);
    void Align();
    uint64_t GetPosition() const;
    // Unlocks the current block and tells the cacher the total size.
    bool CompleteWriting();

    template<typename T>
    void Write(const T& value)
    {
        if (m_Current + sizeof(T) <= m_BlockEnd)
        {
            memcpy(m_Current, &value, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            Write(&value, sizeof(T));
    }

private:
    void UpdateWriteCache(uint64_t position);

    uint8_t* m_Current;
    uint8_t* m_BlockStart;
    uint8_t* m_BlockEnd;
    int32_t m_Block;
    CacheWriterBase* m_Cacher;
};
