#pragma once
// A self-relative pointer: the distance in bytes from the pointer's own address to its
// target, 0 for none. Records that point to each other this way form one relocatable
// block: the block can be copied anywhere and the pointers stay valid.
#include <cstddef>
#include <cstdint>

template<typename T>
class OffsetPtr
{
public:
    OffsetPtr() : m_Offset(0) {}
    OffsetPtr(const OffsetPtr&) = delete; // a copy would point somewhere else
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this) + m_Offset));
    }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : reinterpret_cast<const uint8_t*>(target) - reinterpret_cast<const uint8_t*>(this);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    int64_t GetOffset() const { return m_Offset; }

private:
    int64_t m_Offset;
};
