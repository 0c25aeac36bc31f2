#pragma once
// System.Collections.Generic.Dictionary`2 and HashSet`1 with the class library's storage:
// an entries array filled in insertion order, bucket heads chaining entries through
// `next`, and a LIFO free list of removed entries that later adds reuse first. Enumeration
// walks the entries array in index order, so the order after removes and re-adds is the
// class library's (save files and logs depend on it).
#include <cstring>

#include "cilnat/Liveness.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Exception.h"

namespace cilnat
{
void* AllocateScannedBuffer(size_t bytes);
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
            RaiseNew<System::InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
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

namespace System::Collections::Generic
{
// The type-erased state of a dictionary; the entries live in scanned collector memory.
class DictionaryBase : public Object
{
    CIL_CLASS(DictionaryBase, Object)
public:
    DictionaryBase() {}
    int32_t Count() const { return count - freeCount; }

    cilnat::Ref<Array> buckets;   // int32[]: index of the first entry of each bucket, -1 empty
    void* entries;                // Entry[] (hashCode, next, key, value)
    int32_t entriesLength;
    int32_t count;
    int32_t version;
    int32_t freeList;
    int32_t freeCount;
};

template<class K, class V>
class Dictionary : public DictionaryBase
{
public:
    struct Entry
    {
        int32_t hashCode;   // lower 31 bits of the key's hash; -1 when the entry is free
        int32_t next;       // next entry of the bucket, or of the free list
        K key;
        V value;
    };

    Dictionary() {}
    static cilnat::ClassInfo* CilClosedClass()
    {
        return cilnat::WithStorageWalker(
            cilnat::GenericInstance(cilnat::ClassSlot<DictionaryBase>(), {cilnat::ClassOf<K>(), cilnat::ClassOf<V>()}),
            &CilWalkStorage);
    }
    // The keys and values of the used entries; entries on the free list hold nothing.
    static void CilWalkStorage(const System::Object* self, RuntimeLivenessState* walk)
    {
        const Dictionary* d = static_cast<const Dictionary*>(self);
        const Entry* e = static_cast<const Entry*>(d->entries);
        if (e == nullptr)
            return;
        int32_t used = d->count < d->entriesLength ? d->count : d->entriesLength;
        for (int32_t i = 0; i < used; ++i)
        {
            if (e[i].hashCode < 0)
                continue;
            cilnat::LivenessVisit(walk, e[i].key);
            cilnat::LivenessVisit(walk, e[i].value);
        }
    }
    static cilnat::Ref<Dictionary> New(int32_t capacity = 0)
    {
        if (capacity < 0)
            cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "capacity");
        cilnat::Ref<Dictionary> d = cilnat::NewObjectOfClass<Dictionary>(CilClosedClass());
        d->freeList = -1;
        if (capacity > 0)
            d->Initialize(capacity);
        return d;
    }

    void Add(const K& key, const V& value) { Insert(key, value, true); }
    void Set(const K& key, const V& value) { Insert(key, value, false); }
    // Indexer read: KeyNotFoundException when the key is absent.
    V& operator[](const K& key)
    {
        int32_t i = FindEntry(key);
        if (i < 0)
            cilnat::RaiseNew<KeyNotFoundException>();
        return Entries()[i].value;
    }
    bool TryGetValue(const K& key, V& value)
    {
        int32_t i = FindEntry(key);
        if (i >= 0)
        {
            value = Entries()[i].value;
            return true;
        }
        value = V{};
        return false;
    }
    bool ContainsKey(const K& key) { return FindEntry(key) >= 0; }
    bool ContainsValue(const V& value)
    {
        Entry* e = Entries();
        for (int32_t i = 0; i < count; ++i)
            if (e[i].hashCode >= 0 && EqualityComparer<V>::Equals(e[i].value, value))
                return true;
        return false;
    }

    bool Remove(const K& key)
    {
        CheckKey(key);
        if (buckets.Get() == nullptr)
            return false;
        int32_t hashCode = EqualityComparer<K>::GetHashCode(key) & 0x7FFFFFFF;
        int32_t bucket = hashCode % buckets->Length();
        int32_t last = -1;
        Entry* e = Entries();
        int32_t* heads = Buckets();
        for (int32_t i = heads[bucket]; i >= 0; last = i, i = e[i].next)
        {
            if (e[i].hashCode == hashCode && EqualityComparer<K>::Equals(e[i].key, key))
            {
                if (last < 0)
                    heads[bucket] = e[i].next;
                else
                    e[last].next = e[i].next;
                e[i].hashCode = -1;
                e[i].next = freeList;
                e[i].key = K{};
                e[i].value = V{};
                freeList = i;
                ++freeCount;
                ++version;
                return true;
            }
        }
        return false;
    }

    void Clear()
    {
        if (count > 0)
        {
            int32_t* heads = Buckets();
            for (int32_t i = 0; i < buckets->Length(); ++i)
                heads[i] = -1;
            std::memset(entries, 0, size_t(count) * sizeof(Entry));
            freeList = -1;
            count = 0;
            freeCount = 0;
            ++version;
        }
    }

    // Range-for gives KeyValuePair<K, V> in enumeration order.
    struct IterationAccess
    {
        static int32_t Version(const Dictionary* d) { return d->version; }
        static int32_t End(const Dictionary* d) { return d->count; }
        static Entry* Slots(Dictionary* d) { return d->Entries(); }
    };
    class Iterator : public cilnat::SlotCursor<Dictionary, IterationAccess>
    {
    public:
        using cilnat::SlotCursor<Dictionary, IterationAccess>::SlotCursor;
        KeyValuePair<K, V> operator*() const
        {
            Entry& e = this->Current();
            return KeyValuePair<K, V>{e.key, e.value};
        }
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, count); }

    // The keys and values in enumeration order.
    template<class F>
    void ForEach(F f)
    {
        for (auto kv : *this)
            f(kv.Key, kv.Value);
    }

private:
    Entry* Entries() { return static_cast<Entry*>(entries); }
    int32_t* Buckets() { return reinterpret_cast<int32_t*>(buckets->Data()); }

    static void CheckKey(const K& key)
    {
        if constexpr (cilnat::kIsRef<K>)
            if (key.Get() == nullptr)
                cilnat::RaiseArgument<ArgumentNullException>(nullptr, "key");
        (void)key;
    }

    void Initialize(int32_t capacity)
    {
        int32_t size = cilnat::HashPrime(capacity);
        cilnat::Ref<Array> heads = Array::New(cilnat::ClassSlot<int32_t>(), size);
        int32_t* h = reinterpret_cast<int32_t*>(heads->Data());
        for (int32_t i = 0; i < size; ++i)
            h[i] = -1;
        entries = cilnat::AllocateScannedBuffer(size_t(size) * sizeof(Entry));
        entriesLength = size;
        buckets = heads;
        freeList = -1;
    }

    void Resize(int32_t newSize)
    {
        cilnat::Ref<Array> heads = Array::New(cilnat::ClassSlot<int32_t>(), newSize);
        int32_t* h = reinterpret_cast<int32_t*>(heads->Data());
        for (int32_t i = 0; i < newSize; ++i)
            h[i] = -1;
        Entry* grown = static_cast<Entry*>(cilnat::AllocateScannedBuffer(size_t(newSize) * sizeof(Entry)));
        std::memcpy(static_cast<void*>(grown), entries, size_t(count) * sizeof(Entry));
        for (int32_t i = 0; i < count; ++i)
        {
            if (grown[i].hashCode >= 0)
            {
                int32_t bucket = grown[i].hashCode % newSize;
                grown[i].next = h[bucket];
                h[bucket] = i;
            }
        }
        buckets = heads;
        entries = grown;
        entriesLength = newSize;
    }

    int32_t FindEntry(const K& key)
    {
        CheckKey(key);
        if (buckets.Get() == nullptr)
            return -1;
        int32_t hashCode = EqualityComparer<K>::GetHashCode(key) & 0x7FFFFFFF;
        Entry* e = Entries();
        for (int32_t i = Buckets()[hashCode % buckets->Length()]; i >= 0; i = e[i].next)
            if (e[i].hashCode == hashCode && EqualityComparer<K>::Equals(e[i].key, key))
                return i;
        return -1;
    }

    void Insert(const K& key, const V& value, bool add)
    {
        CheckKey(key);
        if (buckets.Get() == nullptr)
            Initialize(0);
        int32_t hashCode = EqualityComparer<K>::GetHashCode(key) & 0x7FFFFFFF;
        int32_t targetBucket = hashCode % buckets->Length();
        Entry* e = Entries();
        for (int32_t i = Buckets()[targetBucket]; i >= 0; i = e[i].next)
        {
            if (e[i].hashCode == hashCode && EqualityComparer<K>::Equals(e[i].key, key))
            {
                if (add)
                    cilnat::RaiseNew<ArgumentException>("An item with the same key has already been added.");
                e[i].value = value;
                ++version;
                return;
            }
        }
        int32_t index;
        if (freeCount > 0)
        {
            index = freeList;
            freeList = e[index].next;
            --freeCount;
        }
        else
        {
            if (count == entriesLength)
            {
                Resize(cilnat::HashExpandPrime(count));
                targetBucket = hashCode % buckets->Length();
            }
            index = count;
            ++count;
        }
        e = Entries();
        e[index].hashCode = hashCode;
        e[index].next = Buckets()[targetBucket];
        e[index].key = key;
        e[index].value = value;
        Buckets()[targetBucket] = index;
        ++version;
    }
};

// HashSet`1: slots in insertion order, 1-based bucket heads, a LIFO free list that is
// dropped when the set becomes empty (then adds start from slot 0 again).
class HashSetBase : public Object
{
    CIL_CLASS(HashSetBase, Object)
public:
    HashSetBase() {}
    int32_t Count() const { return m_count; }

    cilnat::Ref<Array> m_buckets;   // int32[]: 1 + index of the first slot, 0 empty
    void* m_slots;
    int32_t m_slotsLength;
    int32_t m_count;
    int32_t m_lastIndex;
    int32_t m_freeList;
    int32_t m_version;
};

template<class T>
class HashSet : public HashSetBase
{
public:
    struct Slot
    {
        int32_t hashCode;
        int32_t next;
        T value;
    };

    HashSet() {}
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
            if (m_lastIndex == m_slotsLength)
            {
                Resize(cilnat::HashExpandPrime(m_count));
                bucket = hashCode % m_buckets->Length();
            }
            index = m_lastIndex;
            ++m_lastIndex;
        }
        s = Slots();
        s[index].hashCode = hashCode;
        s[index].value = value;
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
        int32_t last = -1;
        Slot* s = Slots();
        for (int32_t i = Heads()[bucket] - 1; i >= 0; last = i, i = s[i].next)
        {
            if (s[i].hashCode == hashCode && EqualityComparer<T>::Equals(s[i].value, value))
            {
                if (last < 0)
                    Heads()[bucket] = s[i].next + 1;
                else
                    s[last].next = s[i].next;
                s[i].hashCode = -1;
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
        if (m_lastIndex > 0)
        {
            std::memset(m_slots, 0, size_t(m_lastIndex) * sizeof(Slot));
            std::memset(m_buckets->Data(), 0, size_t(m_buckets->Length()) * 4);
            m_lastIndex = 0;
            m_count = 0;
            m_freeList = -1;
        }
        ++m_version;
    }

    struct IterationAccess
    {
        static int32_t Version(const HashSet* s) { return s->m_version; }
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
    int32_t* Heads() { return reinterpret_cast<int32_t*>(m_buckets->Data()); }
    static int32_t Hash(const T& value) { return EqualityComparer<T>::GetHashCode(value) & 0x7FFFFFFF; }

    void Initialize(int32_t capacity)
    {
        int32_t size = cilnat::HashPrime(capacity);
        m_buckets = Array::New(cilnat::ClassSlot<int32_t>(), size);
        m_slots = cilnat::AllocateScannedBuffer(size_t(size) * sizeof(Slot));
        m_slotsLength = size;
        m_freeList = -1;
    }
    void Resize(int32_t newSize)
    {
        Slot* grown = static_cast<Slot*>(cilnat::AllocateScannedBuffer(size_t(newSize) * sizeof(Slot)));
        std::memcpy(static_cast<void*>(grown), m_slots, size_t(m_lastIndex) * sizeof(Slot));
        cilnat::Ref<Array> heads = Array::New(cilnat::ClassSlot<int32_t>(), newSize);
        int32_t* h = reinterpret_cast<int32_t*>(heads->Data());
        for (int32_t i = 0; i < m_lastIndex; ++i)
        {
            int32_t bucket = grown[i].hashCode % newSize;
            grown[i].next = h[bucket] - 1;
            h[bucket] = i + 1;
        }
        m_slots = grown;
        m_slotsLength = newSize;
        m_buckets = heads;
    }
};
} // namespace System::Collections::Generic
