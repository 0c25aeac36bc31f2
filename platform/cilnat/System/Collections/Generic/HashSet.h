/*
 * Stores unique values as chained hash entries inside one flat slot array, with the untyped fields
 * in a base class and the typed logic in a template. Add, Remove and Contains reduce the hash
 * modulo the bucket count and follow the slots' next links from that bucket's head. The first Add
 * allocates the storage, and a later Add enlarges it only when there is neither a free slot nor an
 * unused one. Successful changes raise m_version, which is handed to the iterator's cursor through
 * IterationAccess.
 */
#pragma once
// System.Collections.Generic.HashSet`1 with the class library's storage: slots in insertion
// order, 1-based bucket heads, and a LIFO free list that is dropped when the set becomes
// empty (then adds start from slot 0 again), so enumeration order is the class library's.
#include <cstring>

#include "cilnat/Liveness.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Collections/Generic/HashHelpers.h"
#include "cilnat/System/Exception.h"

namespace System::Collections::Generic
{
class HashSetBase : public Object
{
    CIL_CLASS(HashSetBase, Object)
public:
    HashSetBase() {}
    int32_t Count() const { return m_count; }

    CIL_FIELD(internal, cilnat::Ref<cilnat::Array<int32_t>>, m_buckets);   // 1 + index of the first slot, 0 empty
    CIL_FIELD(internal, void*, m_slots);   // Slot[] in scanned collector memory
    CIL_FIELD(internal, int32_t, m_slotsLength);
    CIL_FIELD(internal, int32_t, m_count);
    // One past the highest slot handed out since the set was last empty. It can exceed m_count,
    // because removed slots below it stay in place until reused.
    CIL_FIELD(internal, int32_t, m_lastIndex);
    // Index of the most recently freed slot, or -1 for none; 0 would mean slot 0 is free.
    CIL_FIELD(internal, int32_t, m_freeList);
    CIL_FIELD(internal, int32_t, m_version);
};

template<class T>
class HashSet : public HashSetBase
{
public:
    struct Slot
    {
        // Non-negative for a stored value, -1 once the slot has been removed.
        int32_t hashCode;
        // Slot index of the next entry, in the bucket chain or in the free list; -1 ends both.
        int32_t next;
        T value;
    };

    HashSet() { static_assert(sizeof(HashSet) == sizeof(HashSetBase), "typed facades add no fields"); }
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::WithStorageWalker(cilnat::GenericInstance(cilnat::ClassSlot<HashSetBase>(), {cilnat::ClassOf<T>()}),
                                         &CilWalkStorage);
    }
    // The values of the used slots; removed slots hold nothing.
    static void CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk)
    {
        const HashSet* h = static_cast<const HashSet*>(self);
        const Slot* s = static_cast<const Slot*>(h->m_slots);
        if (s == nullptr)
            return;
        int32_t used = h->m_lastIndex < h->m_slotsLength ? h->m_lastIndex : h->m_slotsLength;
        for (int32_t i = 0; i < used; ++i)
            if (s[i].hashCode >= 0)
                cilnat::LivenessVisit(walk, s[i].value);
    }
    static cilnat::Ref<HashSet> New()
    {
        cilnat::Ref<HashSet> s = cilnat::NewObjectOfClass<HashSet>(CilClosedClass());
        s->m_freeList = -1;
        return s;
    }

    bool Contains(const T& value)
    {
        if (m_buckets.Get() == nullptr)
            return false;
        // Hash never returns a negative number, so the remainder below is a valid bucket index.
        int32_t hashCode = Hash(value);
        Slot* s = Slots();
        for (int32_t i = Heads()[hashCode % m_buckets->Length()] - 1; i >= 0; i = s[i].next)
            if (s[i].hashCode == hashCode && EqualityComparer<T>::Equals(s[i].value, value))
                return true;
        return false;
    }

    bool Add(const T& value)
    {
        if (m_buckets.Get() == nullptr)
            Initialize(0);
        int32_t hashCode = Hash(value);
        int32_t bucket = hashCode % m_buckets->Length();
        Slot* s = Slots();
        // A duplicate leaves the set and its version untouched.
        for (int32_t i = Heads()[bucket] - 1; i >= 0; i = s[i].next)
            if (s[i].hashCode == hashCode && EqualityComparer<T>::Equals(s[i].value, value))
                return false;
        int32_t index;
        if (m_freeList >= 0)
        {
            index = m_freeList;
            m_freeList = s[index].next;
        }
        else
        {
            // The free list is empty here, so every slot below m_lastIndex is live. Resize depends
            // on that, since a removed slot's hash of -1 would give a negative bucket.
            if (m_lastIndex == m_slotsLength)
            {
                Resize(cilnat::HashExpandPrime(m_count));
                // The bucket count has changed, so the earlier remainder no longer applies.
                bucket = hashCode % m_buckets->Length();
            }
            index = m_lastIndex;
            ++m_lastIndex;
        }
        // Resize may have replaced the slot array, so the pointer is fetched again.
        s = Slots();
        s[index].hashCode = hashCode;
        s[index].value = value;
        // The new slot becomes the chain's head. With a head of 3 (slot 2) and index 5, next
        // becomes 2 and the head becomes 6.
        s[index].next = Heads()[bucket] - 1;
        Heads()[bucket] = index + 1;
        ++m_count;
        ++m_version;
        return true;
    }

    bool Remove(const T& value)
    {
        if (m_buckets.Get() == nullptr)
            return false;
        int32_t hashCode = Hash(value);
        int32_t bucket = hashCode % m_buckets->Length();
        // Slot visited before i, or -1 while i is still the chain's head.
        int32_t last = -1;
        Slot* s = Slots();
        for (int32_t i = Heads()[bucket] - 1; i >= 0; last = i, i = s[i].next)
        {
            if (s[i].hashCode == hashCode && EqualityComparer<T>::Equals(s[i].value, value))
            {
                // Unlinking a head converts the slot index back to the 1-based form: a next of 2
                // is stored as 3, and a next of -1 as 0, an empty bucket.
                if (last < 0)
                    Heads()[bucket] = s[i].next + 1;
                else
                    s[last].next = s[i].next;
                s[i].hashCode = -1;
                // Drops the stored value, so a freed slot does not keep an object reachable.
                s[i].value = T{};
                s[i].next = m_freeList;
                --m_count;
                ++m_version;
                if (m_count == 0)
                {
                    m_lastIndex = 0;
                    m_freeList = -1;
                }
                else
                    m_freeList = i;
                return true;
            }
        }
        return false;
    }

    void Clear()
    {
        // Zero also covers a set whose storage was never allocated, so the null pointers are not
        // touched. The arrays are kept for reuse.
        if (m_lastIndex > 0)
        {
            std::memset(m_slots, 0, size_t(m_lastIndex) * sizeof(Slot));
            std::memset(m_buckets->begin(), 0, size_t(m_buckets->Length()) * 4);
            m_lastIndex = 0;
            m_count = 0;
            m_freeList = -1;
        }
        ++m_version;
    }

    struct IterationAccess
    {
        static int32_t Version(const HashSet* s) { return s->m_version; }
        // The bound is m_lastIndex, not m_count, because removed slots may lie between live ones.
        static int32_t End(const HashSet* s) { return s->m_lastIndex; }
        static Slot* Slots(HashSet* s) { return s->Slots(); }
    };
    class Iterator : public cilnat::SlotCursor<HashSet, IterationAccess>
    {
    public:
        using cilnat::SlotCursor<HashSet, IterationAccess>::SlotCursor;
        const T& operator*() const { return this->Current().value; }
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, m_lastIndex); }

private:
    Slot* Slots() { return static_cast<Slot*>(m_slots); }
    int32_t* Heads() { return m_buckets->begin(); }
    // Clearing the sign bit keeps -1 free as the mark of a removed slot; a hash code of -1 becomes
    // 2147483647.
    static int32_t Hash(const T& value) { return EqualityComparer<T>::GetHashCode(value) & 0x7FFFFFFF; }

    void Initialize(int32_t capacity)
    {
        int32_t size = cilnat::HashPrime(capacity);
        m_buckets = cilnat::Array<int32_t>::New(size);
        m_slots = cilnat::AllocateScanned(size_t(size) * sizeof(Slot));
        m_slotsLength = size;
        m_freeList = -1;
    }
    // Copies the slots at their old indexes, which preserves enumeration order, then rebuilds each
    // chain from the saved hash codes without hashing the values again.
    void Resize(int32_t newSize)
    {
        Slot* grown = static_cast<Slot*>(cilnat::AllocateScanned(size_t(newSize) * sizeof(Slot)));
        std::memcpy(static_cast<void*>(grown), m_slots, size_t(m_lastIndex) * sizeof(Slot));
        auto heads = cilnat::Array<int32_t>::New(newSize);
        int32_t* h = heads->begin();
        for (int32_t i = 0; i < m_lastIndex; ++i)
        {
            // Going from 3 to 7 buckets, for example, moves hash 10 from bucket 1 to bucket 3.
            int32_t bucket = grown[i].hashCode % newSize;
            grown[i].next = h[bucket] - 1;
            h[bucket] = i + 1;
        }
        // The fields are switched together once the new chains are complete.
        m_slots = grown;
        m_slotsLength = newSize;
        m_buckets = heads;
    }
};
} // namespace System::Collections::Generic
