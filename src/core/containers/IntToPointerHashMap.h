#pragma once
// Open-addressing map from 32-bit integer keys to pointers (behind the instance-ID map).
// Bucket positions count in steps of 8; the bucket count is a power of two. An empty map
// points at a shared static table that is never freed.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/memory/MemLabel.h"

class IntToPointerHashMap
{
public:
    struct Bucket
    {
        uint32_t hash;
        int32_t key;
        void* value;
    };
    static constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;

    class iterator
    {
    public:
        iterator(Bucket* p, Bucket* end) : m_p(p), m_end(end) { skip(); }
        Bucket& operator*() const { return *m_p; }
        Bucket* operator->() const { return m_p; }
        iterator& operator++()
        {
            ++m_p;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return m_p == o.m_p; }
        bool operator!=(const iterator& o) const { return m_p != o.m_p; }

    private:
        void skip()
        {
            while (m_p != m_end && m_p->hash >= kDeletedHash)
                ++m_p;
        }
        Bucket* m_p;
        Bucket* m_end;
    };

    explicit IntToPointerHashMap(MemLabelId label = kMemHashMap);
    ~IntToPointerHashMap();
    IntToPointerHashMap(const IntToPointerHashMap&) = delete;
    IntToPointerHashMap& operator=(const IntToPointerHashMap&) = delete;

    // Robert Jenkins' 32-bit integer mix (inline: every lookup starts with it).
    static uint32_t Hash(int32_t key)
    {
        uint32_t a = uint32_t(key);
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return a;
    }
    // The stored form: the hash with its two low bits cleared, so it never equals a marker.
    static uint32_t StoredHash(int32_t key) { return Hash(key) & ~3u; }

    iterator find(int32_t key);
    void* lookup(int32_t key, void* fallback = nullptr);
    // Returns the entry and whether it was inserted (false: the key was already there).
    std::pair<iterator, bool> insert(int32_t key, void* value);
    // Returns whether the key was present.
    bool erase(int32_t key);
    void erase(iterator it);
    void clear();
    // Grows the table to at least bucketCount buckets (rounded up to a power of two) now, so
    // that filling it up to two thirds of that never rehashes; a smaller count does nothing.
    void reserve(uint32_t bucketCount);

    iterator begin() { return iterator(m_buckets, bucket_end()); }
    iterator end() { return iterator(bucket_end(), bucket_end()); }
    int32_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    uint32_t bucket_count() const { return m_mask / 8 + 1; }
    int32_t free_budget() const { return m_freeBudget; }
    const Bucket& bucket_at(uint32_t index) const { return m_buckets[index]; }
    // Home bucket index of a key for the current table.
    uint32_t home_index(int32_t key) const { return (StoredHash(key) & m_mask) / 8; }

private:
    Bucket* bucket_end() const { return m_buckets + bucket_count(); }
    bool is_static_empty() const;
    static uint32_t TwoThirds(uint32_t bucketCount) { return uint32_t(uint64_t(bucketCount) * 2 / 3); }
    // The bucket count of the table that replaces this one when the free budget runs out.
    uint32_t GrownBucketCount() const;
    void rehash(uint32_t newBucketCount);

    Bucket* m_buckets;
    uint32_t m_mask;
    int32_t m_count;
    int32_t m_freeBudget;
    MemLabelId m_label;
};
