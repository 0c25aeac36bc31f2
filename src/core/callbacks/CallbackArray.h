#pragma once
// A fixed-size list of callbacks for an engine-wide notification point. Entries are called
// in registration order; an entry registered with user data receives it as an extra first
// argument.
#include <cstdint>

#include "core/logging/Log.h"

// Logs the registration failure of a full array (one place for the exact text).
void ReportCallbackArrayFull();

template<typename... Args>
class CallbackArrayBase
{
public:
    static constexpr uint32_t kMaxCallback = 65;
    typedef void (*CallbackFunction)(Args...);
    typedef void (*CallbackFunctionWithUserData)(const void* userData, Args...);

    struct Entry
    {
        union
        {
            CallbackFunction plain;
            CallbackFunctionWithUserData withUserData;
        };
        const void* userData;
        bool hasUserData;
    };

    CallbackArrayBase() : m_Count(0) {}

    // A plain function is stored as is; otherwise the user-data function is. The user data
    // is kept in either case. Returns false when the array is full.
    bool Register(CallbackFunction function, CallbackFunctionWithUserData functionWithUserData = nullptr, const void* userData = nullptr)
    {
        if (m_Count >= kMaxCallback)
        {
            ReportCallbackArrayFull();
            return false;
        }
        Entry& e = m_Entries[m_Count];
        if (function)
        {
            e.plain = function;
            e.hasUserData = false;
        }
        else
        {
            e.withUserData = functionWithUserData;
            e.hasUserData = true;
        }
        e.userData = userData;
        ++m_Count;
        return true;
    }
    bool Register(CallbackFunctionWithUserData function, const void* userData) { return Register(nullptr, function, userData); }

    // Removes the first entry whose function and user data both match; later entries move
    // down one place in order.
    void Unregister(CallbackFunction function, const void* userData = nullptr) { UnregisterRaw(reinterpret_cast<void*>(function), userData); }
    void Unregister(CallbackFunctionWithUserData function, const void* userData) { UnregisterRaw(reinterpret_cast<void*>(function), userData); }

    bool IsRegistered(CallbackFunction function, const void* userData = nullptr) const { return IndexOf(reinterpret_cast<void*>(function), userData) >= 0; }
    bool IsRegistered(CallbackFunctionWithUserData function, const void* userData) const { return IndexOf(reinterpret_cast<void*>(function), userData) >= 0; }

    void Invoke(Args... args) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry& e = m_Entries[i];
            if (e.hasUserData)
                e.withUserData(e.userData, args...);
            else
                e.plain(args...);
        }
    }

    uint32_t GetNumRegistered() const { return m_Count; }
    const Entry& GetEntry(uint32_t i) const { return m_Entries[i]; }
    void Clear() { m_Count = 0; }

private:
    static void* RawFunction(const Entry& e) { return e.hasUserData ? reinterpret_cast<void*>(e.withUserData) : reinterpret_cast<void*>(e.plain); }
    int IndexOf(void* function, const void* userData) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            if (RawFunction(m_Entries[i]) == function && m_Entries[i].userData == userData)
                return int(i);
        return -1;
    }
    void UnregisterRaw(void* function, const void* userData)
    {
        int index = IndexOf(function, userData);
        if (index < 0)
            return;
        for (uint32_t i = uint32_t(index) + 1; i < m_Count; ++i)
            m_Entries[i - 1] = m_Entries[i];
        --m_Count;
    }

    Entry m_Entries[kMaxCallback];
    uint32_t m_Count;
};

typedef CallbackArrayBase<> CallbackArray;
template<typename A1>
using CallbackArrayWithArg = CallbackArrayBase<A1>;
template<typename A1, typename A2>
using CallbackArray2 = CallbackArrayBase<A1, A2>;
template<typename A1, typename A2, typename A3>
using CallbackArray3 = CallbackArrayBase<A1, A2, A3>;
template<typename A1, typename A2, typename A3, typename A4>
using CallbackArray4 = CallbackArrayBase<A1, A2, A3, A4>;
