/*
 * Finds entries by reducing a 31-bit hash modulo the bucket count and following a chain of array
 * indices from that bucket. Storage is created by a positive initial capacity or the first insert,
 * and until then lookups report the key as absent. The bucket and entry arrays have equal length
 * and are replaced together when a new key finds no free entry. Changes to the contents advance a
 * version number, which the iterators compare so that they raise instead of walking altered
 * storage.
 */
#pragma once
// System.Collections.Generic.Dictionary`2 with the class library's storage: an entries
// array filled in insertion order, bucket heads chaining entries through `next`, and a
// LIFO free list of removed entries that later adds reuse first. Enumeration walks the
// entries array in index order, so the order after removes and re-adds is the class
// library's (save files and logs depend on it).
#include <cstring>

#include "cilnat/Liveness.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/EqualityComparer.h"
#include "cilnat/System/Collections/Generic/HashHelpers.h"
#include "cilnat/System/Exception.h"

namespace System::Collections::Generic
{
// The type-erased state of a dictionary; the entries live in scanned collector memory.
class DictionaryBase : public Object
{
    CIL_CLASS(DictionaryBase, Object)
public:
    DictionaryBase() {}
    // count includes removed entries awaiting reuse: after three adds and one removal it is still
    // 3, freeCount is 1 and the result is 2.
    int32_t Count() const { return count - freeCount; }

    // Holds indices into entries. Null means no storage has been set up yet, which lookups and
    // inserts test first.
    CIL_FIELD(internal, cilnat::Ref<cilnat::Array<int32_t>>, buckets);   // first entry of each bucket, -1 empty
    CIL_FIELD(internal, void*, entries);   // Entry[] (hashCode, next, key, value) in scanned collector memory
    CIL_FIELD(internal, int32_t, entriesLength);
    // End of the used part of entries, free ones included. Remove does not lower it.
    CIL_FIELD(internal, int32_t, count);
    CIL_FIELD(internal, int32_t, version);
    // Index of the most recently removed entry, or -1 when there is none; the rest follow through
    // next.
    CIL_FIELD(internal, int32_t, freeList);
    CIL_FIELD(internal, int32_t, freeCount);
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

    // The state must stay in DictionaryBase, because all instantiations share its class slot and
    // field layout.
    Dictionary() { static_assert(sizeof(Dictionary) == sizeof(DictionaryBase), "typed facades add no fields"); }
    static cilnat::ClassInfo* CilClosedClass()
    {
        // The walker is attached per closed type because the size and layout of Entry depend on K
        // and V, which the untyped entries pointer cannot tell.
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
        // Taking the smaller bound keeps the walk inside the array even if the two fields
        // disagree.
        int32_t used = d->count < d->entriesLength ? d->count : d->entriesLength;
        for (int32_t i = 0; i < used; ++i)
        {
            if (e[i].hashCode < 0)
                continue;
            cilnat::LivenessVisit(walk, e[i].key);
            cilnat::LivenessVisit(walk, e[i].value);
        }
    }
    // A capacity is rounded up to a prime, so 5 gives 7 entries. Zero allocates nothing and leaves
    // that to the first Insert.
    static cilnat::Ref<Dictionary> New(int32_t capacity = 0)
    {
        if (capacity < 0)
            cilnat::RaiseArgument<ArgumentOutOfRangeException>("Non-negative number required.", "capacity");
        cilnat::Ref<Dictionary> d = cilnat::NewObjectOfClass<Dictionary>(CilClosedClass());
        // Zero is a valid entry index, so an empty free list needs -1.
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
        // The reference points into the current entries array. Writing through it does not advance
        // version, and after an insert that resizes it refers to the old array.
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
        // A miss overwrites the caller's variable with the default value; it does not keep its
        // earlier contents.
        value = V{};
        return false;
    }
    bool ContainsKey(const K& key) { return FindEntry(key) >= 0; }
    // Scans all used entries, so the cost grows with count. Free entries are skipped, otherwise
    // their cleared values would match a search for the default value.
    bool ContainsValue(const V& value)
    {
        Entry* e = Entries();
        for (int32_t i = 0; i < count; ++i)
            if (e[i].hashCode >= 0 && EqualityComparer<V>::Equals(e[i].value, value))
                return true;
        return false;
    }

    // Unlinks the entry from its bucket chain and pushes it on the free list; other entries keep
    // their positions. Returns false, with version unchanged, when the key is absent.
    bool Remove(const K& key)
    {
        CheckKey(key);
        if (buckets.Get() == nullptr)
            return false;
        int32_t hashCode = EqualityComparer<K>::GetHashCode(key) & 0x7FFFFFFF;
        int32_t bucket = hashCode % buckets->Length();
        // Trails one entry behind the loop. If it is still -1 at the match, the entry is the
        // chain's head and the bucket itself must be redirected.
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
                // Live hashes have bit 31 clear, so -1 cannot be mistaken for one. It hides the
                // entry from enumeration, value searches and rehashing.
                e[i].hashCode = -1;
                // The chain was repaired above, so next can now serve the free list.
                e[i].next = freeList;
                // Clearing key and value releases whatever objects they referred to.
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
        // Tests count, not Count(), so a dictionary whose entries were all removed is still reset
        // and fills from index 0 again. The arrays are kept at their size.
        if (count > 0)
        {
            int32_t* heads = Buckets();
            for (int32_t i = 0; i < buckets->Length(); ++i)
                heads[i] = -1;
            // Zeroed entries have hash code 0, which looks used, but they lie beyond count and are
            // not read until Insert fills them.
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
        // The raw count is needed because free entries can lie before live ones; the cursor skips
        // them by their negative hash code.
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
            // The pair holds copies, so assigning to its members leaves the dictionary unchanged.
            return KeyValuePair<K, V>{e.key, e.value};
        }
    };
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, count); }

    // The keys and values in enumeration order.
    template<class F>
    void ForEach(F f)
    {
        // If f adds, removes or overwrites an entry, the next step of the loop raises.
        for (auto kv : *this)
            f(kv.Key, kv.Value);
    }

private:
    Entry* Entries() { return static_cast<Entry*>(entries); }
    int32_t* Buckets() { return buckets->begin(); }

    static void CheckKey(const K& key)
    {
        // Value-type keys cannot be null, so the test is compiled just for references.
        if constexpr (cilnat::kIsRef<K>)
            if (key.Object() == nullptr)
                cilnat::RaiseArgument<ArgumentNullException>(nullptr, "key");
        (void)key;
    }

    // Creates both arrays with the same prime size; capacity 0 gives 3.
    void Initialize(int32_t capacity)
    {
        int32_t size = cilnat::HashPrime(capacity);
        auto heads = cilnat::Array<int32_t>::New(size);
        int32_t* h = heads->begin();
        for (int32_t i = 0; i < size; ++i)
            h[i] = -1;
        entries = cilnat::AllocateScanned(size_t(size) * sizeof(Entry));
        entriesLength = size;
        // Set after the entries are allocated, since a non-null buckets tells the other methods
        // that storage is ready.
        buckets = heads;
        freeList = -1;
    }

    // Copies the entries to the same indices, which preserves enumeration order, and rebuilds the
    // chains because the bucket depends on the size: hash 10 is in bucket 1 of 3 but bucket 3 of
    // 7.
    void Resize(int32_t newSize)
    {
        auto heads = cilnat::Array<int32_t>::New(newSize);
        int32_t* h = heads->begin();
        for (int32_t i = 0; i < newSize; ++i)
            h[i] = -1;
        Entry* grown = static_cast<Entry*>(cilnat::AllocateScanned(size_t(newSize) * sizeof(Entry)));
        std::memcpy(static_cast<void*>(grown), entries, size_t(count) * sizeof(Entry));
        for (int32_t i = 0; i < count; ++i)
        {
            // A free entry belongs to no bucket and must keep its next link.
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
        // Comparing the stored hash first avoids most calls to Equals, which may be costly or
        // virtual.
        for (int32_t i = Buckets()[hashCode % buckets->Length()]; i >= 0; i = e[i].next)
            if (e[i].hashCode == hashCode && EqualityComparer<K>::Equals(e[i].key, key))
                return i;
        return -1;
    }

    // Searches the chain first, so a key is stored once. A match raises when add is set and
    // otherwise changes just the value, keeping the entry's position.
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
        // Removed entries are reused last in, first out: after removing index 1 and then 0, the
        // next two new keys go to 0 and then 1.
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
                // The bucket count has changed, so the bucket computed earlier no longer applies.
                targetBucket = hashCode % buckets->Length();
            }
            index = count;
            ++count;
        }
        // Fetched again because Resize may have replaced the array.
        e = Entries();
        e[index].hashCode = hashCode;
        // The new entry becomes the head of its chain. The old head must be saved here before the
        // bucket is overwritten below, or the rest of the chain would be lost.
        e[index].next = Buckets()[targetBucket];
        e[index].key = key;
        e[index].value = value;
        Buckets()[targetBucket] = index;
        ++version;
    }
};
} // namespace System::Collections::Generic
