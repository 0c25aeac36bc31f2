#pragma once
// Shared platform objects (connections, delegates, notifications, data assets) live as long
// as anyone holds a reference: an atomic count, the holder that drops the last reference
// destroys the object. Retained<T> holds one reference for its lifetime.
#include <atomic>
#include <cstdint>
#include <utility>

class RefCounted
{
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void Retain() const { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t GetRetainCount() const { return m_References.load(std::memory_order_acquire); }

protected:
    virtual ~RefCounted() = default;

private:
    // A new object starts with the creator's reference.
    mutable std::atomic<int32_t> m_References{1};
};

template<class T>
class Retained
{
public:
    Retained() = default;
    Retained(std::nullptr_t) {}
    // Takes over the reference a creator handed out (no extra retain).
    static Retained Adopt(T* object)
    {
        Retained r;
        r.m_Object = object;
        return r;
    }
    // Adds a reference of its own.
    static Retained Retain(T* object)
    {
        if (object != nullptr)
            object->Retain();
        return Adopt(object);
    }
    template<class U>
    Retained(const Retained<U>& other) : m_Object(other.Get())
    {
        if (m_Object != nullptr)
            m_Object->Retain();
    }
    Retained(const Retained& other) : Retained(Retain(other.m_Object)) {}
    Retained(Retained&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    Retained& operator=(Retained other) noexcept
    {
        std::swap(m_Object, other.m_Object);
        return *this;
    }
    ~Retained()
    {
        if (m_Object != nullptr)
            m_Object->Release();
    }

    T* Get() const { return m_Object; }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(m_Object, nullptr); }

private:
    T* m_Object = nullptr;
};

template<class T, class... Args>
Retained<T> MakeRetained(Args&&... args)
{
    return Retained<T>::Adopt(new T(std::forward<Args>(args)...));
}
