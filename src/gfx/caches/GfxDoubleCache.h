#pragma once
// The hash map the graphics layer reads on hot paths from several threads while writes are
// rare. Readers take no lock: they load the current table with one acquiring load and probe
// it. Writers hold the cache's mutex. A key that fits goes into the current table in place;
// when the table must grow (or shrink after removals) a new table is built, published with
// one releasing store, and the old one is handed to the end-of-frame queue, which frees it at
// the second frame end from now, when no reader can still be inside it. Readers must not keep
// a table or a value across frames.
//
// Buckets are written and read with atomic accesses: an in-place insertion writes the value,
// then the key (release); a removal writes value 0, then the deleted key. A reader that finds
// its key reads a value written before it, and a key whose value reads 0 counts as absent.
// A deleted bucket is never refilled in place: a reader may have read the old key and not yet
// its value, and would take the new key's value for it. An insertion that would land in a
// deleted bucket rebuilds the table instead, which drops the deleted buckets.
//
// Keys and values are trivially copyable types of 4 or 8 bytes. Heavy header: include
// it only where a cache is instantiated.
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <sparsehash/internal/densehashtable.h>
#include <xxhash.h>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "player/endofframe/EndOfFrameCallbacks.h"

// xxHash32 of the key's bytes with the cache's seed.
template<class Key>
struct GfxGenericHash
{
    static constexpr uint32_t kSeed = 0x8f37154bu;
    size_t operator()(const Key& key) const { return XXH32(&key, sizeof(Key), kSeed); }
};

// Keys compare byte for byte, like the empty and deleted patterns they are told apart from.
template<class Key>
struct GfxDoubleCacheKeyEqual
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
};

// Empty key: every byte 0xFE; deleted key: every byte 0xFF.
template<class Key>
struct GfxDoubleCacheDefaultEmptyDeletedGenerator
{
    static Key GetEmptyKey()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFE, sizeof(Key));
        return key;
    }
    static Key GetDeletedKey()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFF, sizeof(Key));
        return key;
    }
};

namespace GfxDoubleCacheConcurrencyPolicy
{
// Get takes no lock; Set and Remove are serialised by the cache's mutex.
struct LocklessGet
{
};
}

// Tables of every double cache alive now, the ones waiting on the end-of-frame queue among
// them (for tests and diagnostics).
int GetGfxDoubleCacheLiveTableCount();
void AdjustGfxDoubleCacheLiveTableCount(int delta);

template<class Key, class Value, class Hasher = GfxGenericHash<Key>, class KeyEqual = GfxDoubleCacheKeyEqual<Key>,
         class ConcurrencyPolicy = GfxDoubleCacheConcurrencyPolicy::LocklessGet,
         class EmptyDeletedGenerator = GfxDoubleCacheDefaultEmptyDeletedGenerator<Key>>
class GfxDoubleCache
{
    static_assert(std::is_trivially_copyable_v<Key> && (sizeof(Key) == 4 || sizeof(Key) == 8) &&
                      !std::is_pointer_v<Key>,
                  "keys are plain values of 4 or 8 bytes");
    static_assert(std::is_trivially_copyable_v<Value> && (sizeof(Value) == 4 || sizeof(Value) == 8),
                  "values are plain values of 4 or 8 bytes");
    typedef std::conditional_t<sizeof(Key) == 4, uint32_t, uint64_t> KeyBits;
    typedef std::conditional_t<sizeof(Value) == 4, uint32_t, uint64_t> ValueBits;

public:
    static constexpr size_t kMinBuckets = 32;

    // One (key, value) bucket: the key, then the value, each kept as plain bits so that no
    // constructor ever writes them except through the atomic stores below.
    struct Bucket
    {
        Bucket() : keyBits(), valueBits() {}
        Bucket(const Key& k, const Value& v) : keyBits(std::bit_cast<KeyBits>(k)), valueBits(std::bit_cast<ValueBits>(v)) {}
        // Buckets of a published table are only ever written through these.
        Bucket(const Bucket& other) { Store(other.LoadKey(), other.LoadValue()); }
        Bucket& operator=(const Bucket& other)
        {
            Store(other.LoadKey(), other.LoadValue());
            return *this;
        }

        Key LoadKey() const
        {
            return std::bit_cast<Key>(std::atomic_ref<KeyBits>(const_cast<KeyBits&>(keyBits)).load(std::memory_order_acquire));
        }
        Value LoadValue() const
        {
            return std::bit_cast<Value>(
                std::atomic_ref<ValueBits>(const_cast<ValueBits&>(valueBits)).load(std::memory_order_acquire));
        }
        void Store(const Key& k, const Value& v)
        {
            std::atomic_ref<ValueBits>(valueBits).store(std::bit_cast<ValueBits>(v), std::memory_order_relaxed);
            std::atomic_ref<KeyBits>(keyBits).store(std::bit_cast<KeyBits>(k), std::memory_order_release);
        }

        alignas(8) KeyBits keyBits;
        alignas(8) ValueBits valueBits;
    };

    // A read-only look at one table, as a reader sees it.
    class TableView
    {
    public:
        // The stored value, or the default when the key is absent or its value is 0.
        Value Get(const Key& key, Value defaultValue) const;
        size_t GetBucketCount() const;
        const void* GetIdentity() const { return m_Table; }

    private:
        friend class GfxDoubleCache;
        explicit TableView(const void* table) : m_Table(table) {}
        const void* m_Table;
    };

    GfxDoubleCache();
    ~GfxDoubleCache();
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // Any thread, no lock.
    TableView GetCurrentTable() const { return TableView(m_Table.load(std::memory_order_acquire)); }
    Value Get(const Key& key, Value defaultValue) const { return GetCurrentTable().Get(key, defaultValue); }

    // Stores the pair unless the key is present, whose value then stays; returns the value the
    // cache now holds for the key. The empty and deleted keys cannot be stored.
    Value Set(const Key& key, const Value& value);
    // Marks the key's bucket deleted in place; false when the key was absent.
    bool Remove(const Key& key);

    // Under the mutex: live entries, and buckets of the current table.
    size_t GetSize();
    size_t GetBucketCount();

private:
    struct ExtractKey
    {
        typedef Key result_type;
        Key operator()(const Bucket& bucket) const { return bucket.LoadKey(); }
    };
    struct SetKey
    {
        void operator()(Bucket* bucket, const Key& key) const { bucket->Store(key, Value()); }
    };
    typedef google::dense_hashtable<Bucket, Key, Hasher, ExtractKey, SetKey, KeyEqual,
                                    stl_allocator<Bucket, kMemGfxDeviceId, 16>>
        HashTable;

    struct Table
    {
        // The smallest table, with the empty and deleted keys. Its own resizing is switched
        // off: the cache decides every rebuild, so a published bucket array never moves.
        Table() : table(0)
        {
            table.set_empty_key(Bucket(EmptyDeletedGenerator::GetEmptyKey(), Value()));
            table.set_deleted_key(EmptyDeletedGenerator::GetDeletedKey());
            table.set_resizing_parameters(0.0f, 1.0f);
            Bind();
        }
        // The live entries of another table in a table of bucketCount buckets.
        Table(const Table& other, size_t bucketCount) : table(other.table, bucketCount) { Bind(); }
        ~Table() { AdjustGfxDoubleCacheLiveTableCount(-1); }
        Table(const Table&) = delete;
        Table& operator=(const Table&) = delete;

        void Bind()
        {
            buckets = table.end().pos - table.bucket_count();
            mask = table.bucket_count() - 1;
            AdjustGfxDoubleCacheLiveTableCount(1);
        }

        HashTable table;
        // Fixed for the life of the table; what readers probe.
        const Bucket* buckets = nullptr;
        size_t mask = 0;
        // Set by a removal: the next growth check considers shrinking.
        bool considerShrink = false;
    };

    static bool IsReservedKey(const Key& key)
    {
        KeyEqual equal;
        return equal(key, EmptyDeletedGenerator::GetEmptyKey()) || equal(key, EmptyDeletedGenerator::GetDeletedKey());
    }
    // The smallest power of two of at least kMinBuckets that is more than twice the entries.
    static size_t MinBuckets(size_t entries)
    {
        size_t size = kMinBuckets;
        while (entries >= size / 2)
            size *= 2;
        return size;
    }
    // 0 when the key fits in place; otherwise the bucket count of the table to rebuild.
    static size_t RebuildSize(Table& table);
    // Walks the key's probe sequence as the dense table does, to the bucket holding the key,
    // the first empty one or, with stopAtDeleted, the first deleted one; stored is the key
    // read there. Null when every bucket was probed.
    static const Bucket* Probe(const Table& table, const Key& key, bool stopAtDeleted, Key& stored);

    std::atomic<Table*> m_Table;
    Mutex m_Mutex;
};

template<class K, class V, class H, class E, class P, class G>
const typename GfxDoubleCache<K, V, H, E, P, G>::Bucket* GfxDoubleCache<K, V, H, E, P, G>::Probe(const Table& table, const K& key,
                                                                                                 bool stopAtDeleted, K& stored)
{
    const K empty = G::GetEmptyKey();
    const K deleted = G::GetDeletedKey();
    E equal;
    size_t position = H()(key) & table.mask;
    for (size_t probes = 1; probes <= table.mask + 1; ++probes)
    {
        stored = table.buckets[position].LoadKey();
        if (equal(stored, key) || equal(stored, empty) || (stopAtDeleted && equal(stored, deleted)))
            return &table.buckets[position];
        position = (position + probes) & table.mask;
    }
    return nullptr;
}

template<class K, class V, class H, class E, class P, class G>
V GfxDoubleCache<K, V, H, E, P, G>::TableView::Get(const K& key, V defaultValue) const
{
    K stored;
    const Bucket* bucket = Probe(*static_cast<const typename GfxDoubleCache::Table*>(m_Table), key, false, stored);
    if (bucket == nullptr || !E()(stored, key))
        return defaultValue;
    const V value = bucket->LoadValue();
    return value == V() ? defaultValue : value;
}

template<class K, class V, class H, class E, class P, class G>
size_t GfxDoubleCache<K, V, H, E, P, G>::TableView::GetBucketCount() const
{
    return static_cast<const typename GfxDoubleCache::Table*>(m_Table)->mask + 1;
}

template<class K, class V, class H, class E, class P, class G>
GfxDoubleCache<K, V, H, E, P, G>::GfxDoubleCache()
{
    m_Table.store(TOLVA_NEW(Table, kMemGfxDevice)(), std::memory_order_release);
}

template<class K, class V, class H, class E, class P, class G>
GfxDoubleCache<K, V, H, E, P, G>::~GfxDoubleCache()
{
    // Tables still queued on the end-of-frame list are freed by their deletors.
    Table* table = m_Table.load(std::memory_order_acquire);
    DeleteLabelled(table, kMemGfxDevice);
}

template<class K, class V, class H, class E, class P, class G>
size_t GfxDoubleCache<K, V, H, E, P, G>::RebuildSize(Table& t)
{
    const size_t buckets = t.table.bucket_count();
    const size_t entries = t.table.nonempty_bucket_count();
    const size_t live = t.table.size();
    if (t.considerShrink)
    {
        t.considerShrink = false;
        if (live < buckets / 5 && buckets > kMinBuckets)
        {
            size_t size = buckets / 2;
            while (size > kMinBuckets && live < size / 5)
                size /= 2;
            return size;
        }
    }
    if (entries + 1 <= buckets / 2)
        return 0;
    if (MinBuckets(entries + 1) <= buckets)
        return 0;
    return MinBuckets(live + 1);
}

template<class K, class V, class H, class E, class P, class G>
V GfxDoubleCache<K, V, H, E, P, G>::Set(const K& key, const V& value)
{
    if (IsReservedKey(key))
    {
        ErrorString("GfxDoubleCache: the key is reserved for empty or deleted buckets");
        return V();
    }
    Mutex::AutoLock lock(m_Mutex);
    Table* table = m_Table.load(std::memory_order_acquire);
    typename HashTable::iterator found = table->table.find(key);
    if (found != table->table.end())
        return found->LoadValue();

    size_t rebuildSize = RebuildSize(*table);
    K stored;
    if (rebuildSize == 0 && Probe(*table, key, true, stored) != nullptr && E()(stored, G::GetDeletedKey()))
        rebuildSize = table->table.bucket_count();
    if (rebuildSize == 0)
    {
        table->table.insert(Bucket(key, value));
        return value;
    }
    Table* rebuilt = TOLVA_NEW(Table, kMemGfxDevice)(*table, rebuildSize);
    rebuilt->table.insert(Bucket(key, value));
    m_Table.store(rebuilt, std::memory_order_release);
    // Readers that loaded the old table just before may still be inside it.
    EnqueueEndOfFrameCallback(DelayedDeletor<Table>::Create(table, kMemGfxDevice), true);
    return value;
}

template<class K, class V, class H, class E, class P, class G>
bool GfxDoubleCache<K, V, H, E, P, G>::Remove(const K& key)
{
    if (IsReservedKey(key))
        return false;
    Mutex::AutoLock lock(m_Mutex);
    Table* table = m_Table.load(std::memory_order_acquire);
    typename HashTable::iterator found = table->table.find(key);
    if (found == table->table.end())
        return false;
    table->table.erase(found);
    table->considerShrink = true;
    return true;
}

template<class K, class V, class H, class E, class P, class G>
size_t GfxDoubleCache<K, V, H, E, P, G>::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Table.load(std::memory_order_acquire)->table.size();
}

template<class K, class V, class H, class E, class P, class G>
size_t GfxDoubleCache<K, V, H, E, P, G>::GetBucketCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Table.load(std::memory_order_acquire)->table.bucket_count();
}
