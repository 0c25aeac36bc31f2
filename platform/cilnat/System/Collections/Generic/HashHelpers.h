#pragma once
// What Dictionary`2 and HashSet`1 share: the class library's table sizes and the range-for
// cursor over their slot tables.
#include <cstdint>

#include "cilnat/System/Exception.h"

namespace cilnat
{
// Smallest size of the class library's prime table (or computed beyond it) >= min.
int32_t HashPrime(int32_t min);
// The size a full table grows to: the prime for twice the count.
int32_t HashExpandPrime(int32_t oldSize);

// Range-for over the used slots of a hashed collection's slot table, in table order (the
// class library's enumeration order). A change to the collection during the walk raises.
// Access gives the owner's version, the end of the used table and the slots.
template<class Owner, class Access>
class SlotCursor
{
public:
    SlotCursor(Owner* owner, int32_t index) : m_Owner(owner), m_Index(index), m_Version(Access::Version(owner)) { Skip(); }
    SlotCursor& operator++()
    {
        Check();
        ++m_Index;
        Skip();
        return *this;
    }
    bool operator!=(const SlotCursor& other) const
    {
        Check();
        return m_Index != other.m_Index;
    }

protected:
    auto& Current() const { return Access::Slots(m_Owner)[m_Index]; }

private:
    void Check() const
    {
        if (m_Version != Access::Version(m_Owner))
            RaiseCollectionModified();
    }
    void Skip()
    {
        const int32_t end = Access::End(m_Owner);
        while (m_Index < end && Access::Slots(m_Owner)[m_Index].hashCode < 0)
            ++m_Index;
        if (m_Index > end)
            m_Index = end;
    }
    Owner* m_Owner;
    int32_t m_Index;
    int32_t m_Version;
};
} // namespace cilnat

