#pragma once
// The engine's open-addressing hash map, for any key and value (the instance-ID map, the 2D
// world's contact records, ...). One probing and growth rule:
// - the bucket count is a power of two, 64 for the first table;
// - a bucket stores the key's hash with its two low bits cleared, so that all ones (empty)
//   and all ones but the lowest bit (deleted) never are a stored hash;
// - probing starts at the hash's bucket and the step grows by one bucket each time;
// - inserting spends the free budget (two thirds of the buckets, less the ones taken): a
//   deleted bucket on the probe path is reused at no cost; when the budget runs out, the
//   table is rebuilt at its size without deleted markers if those are at least as many as
//   the live entries, else doubled.
// Walks go in bucket order. Erasing only marks the bucket, so a walk may erase as it goes.
#include <cstdint>
#include <utility>

#include "core/containers/dynamic_array.h"
#include "core/memory/MemLabel.h"

template<class Key, class Value, class Hasher>
class OpenHashMap
{
public:
    static constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;
    static constexpr uint32_t kDeletedHash = 0xFFFFFFFEu;
    static constexpr uint32_t kInitialBuckets = 64;

    struct Bucket
    {
        uint32_t hash = kEmptyHash;
        Key key{};
        Value value{};
        bool IsLive() const { return hash < kDeletedHash; }
    };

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
            while (m_p != m_end && !m_p->IsLive())
                ++m_p;
        }
        Bucket* m_p;
        Bucket* m_end;
    };

    explicit OpenHashMap(MemLabelId label) : m_Buckets(label), m_Count(0), m_FreeBudget(0) {}
    OpenHashMap(const OpenHashMap&) = delete;
    OpenHashMap& operator=(const OpenHashMap&) = delete;

    static uint32_t StoredHash(const Key& key) { return Hasher()(key) & ~3u; }

    iterator begin() { return iterator(m_Buckets.begin(), m_Buckets.end()); }
    iterator end() { return iterator(m_Buckets.end(), m_Buckets.end()); }
    int32_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    uint32_t bucket_count() const { return uint32_t(m_Buckets.size()); }
    int32_t free_budget() const { return m_FreeBudget; }
    Bucket& bucket_at(uint32_t index) { return m_Buckets[index]; }
    const Bucket& bucket_at(uint32_t index) const { return m_Buckets[index]; }
    // The bucket where the key's probe path starts in the current table (0 without one).
    uint32_t home_index(const Key& key) const { return m_Buckets.empty() ? 0 : StoredHash(key) & Mask(); }

    iterator find(const Key& key)
    {
        Bucket* b = FindBucket(key);
        return b != nullptr ? iterator(b, m_Buckets.end()) : end();
    }

    // Returns the entry and whether it was inserted (false: the key was already there and
    // keeps its value).
    std::pair<iterator, bool> insert(const Key& key, Value value)
    {
        if (Bucket* b = FindBucket(key))
            return {iterator(b, m_Buckets.end()), false};
        if (m_FreeBudget == 0)
            Rehash(GrownBucketCount());
        const uint32_t hash = StoredHash(key);
        uint32_t pos = hash & Mask();
        Bucket* firstDeleted = nullptr;
        for (uint32_t step = 1;; ++step)
        {
            Bucket& b = m_Buckets[pos];
            if (b.hash == kEmptyHash)
            {
                Bucket* target = firstDeleted;
                if (target == nullptr)
                {
                    target = &b;
                    --m_FreeBudget;
                }
                return {Place(*target, hash, key, std::move(value)), true};
            }
            if (b.hash == kDeletedHash && firstDeleted == nullptr)
                firstDeleted = &b;
            if (step > bucket_count())
            {
                // No empty bucket on the probe path: a deleted one must have been met.
                if (firstDeleted == nullptr)
                {
                    Rehash(bucket_count() * 2);
                    return insert(key, std::move(value));
                }
                return {Place(*firstDeleted, hash, key, std::move(value)), true};
            }
            pos = (pos + step) & Mask();
        }
    }

    // Returns whether the key was present.
    bool erase(const Key& key)
    {
        Bucket* b = FindBucket(key);
        if (b == nullptr)
            return false;
        EraseBucket(*b);
        return true;
    }
    void erase(iterator it) { EraseBucket(*it); }
    void EraseBucket(Bucket& b)
    {
        b.hash = kDeletedHash;
        b.value = Value();
        --m_Count;
    }

    void clear()
    {
        m_Buckets.clear_dealloc();
        m_Count = 0;
        m_FreeBudget = 0;
    }

    // Grows the table to at least bucketCount buckets (rounded up to a power of two, at
    // most 2^28) now, so that filling it up to two thirds of that never rehashes; a smaller
    // count does nothing.
    void reserve(uint32_t bucketCount)
    {
        if (bucketCount > (1u << 28))
            bucketCount = 1u << 28;
        uint32_t wanted = kInitialBuckets;
        while (wanted < bucketCount)
            wanted *= 2;
        if (!m_Buckets.empty() && wanted <= bucket_count())
            return;
        Rehash(wanted);
    }

    // Calls f(bucket) for every live entry in bucket order; f may erase the entry it is
    // given (EraseBucket) but must not insert.
    template<class F>
    void ForEach(F&& f)
    {
        for (uint32_t i = 0; i < m_Buckets.size(); ++i)
            if (m_Buckets[i].IsLive())
                f(m_Buckets[i]);
    }

private:
    uint32_t Mask() const { return uint32_t(m_Buckets.size()) - 1; }

    iterator Place(Bucket& b, uint32_t hash, const Key& key, Value&& value)
    {
        b.hash = hash;
        b.key = key;
        b.value = std::move(value);
        ++m_Count;
        return iterator(&b, m_Buckets.end());
    }

    Bucket* FindBucket(const Key& key)
    {
        if (m_Buckets.empty())
            return nullptr;
        const uint32_t hash = StoredHash(key);
        uint32_t pos = hash & Mask();
        for (uint32_t step = 1;; ++step)
        {
            Bucket& b = m_Buckets[pos];
            if (b.hash == hash && b.key == key)
                return &b;
            if (b.hash == kEmptyHash)
                return nullptr;
            if (step > bucket_count())
                return nullptr; // every bucket visited (a table full of deleted entries)
            pos = (pos + step) & Mask();
        }
    }

    static uint32_t TwoThirds(uint32_t count) { return uint32_t(uint64_t(count) * 2 / 3); }

    uint32_t GrownBucketCount() const
    {
        if (m_Buckets.empty())
            return kInitialBuckets;
        // The buckets taken from the empty ones since the last rehash hold live entries or
        // deleted markers; markers at least as many as the live entries: rebuild at this
        // size. Without deletions this is exactly the doubling of a full table.
        return uint32_t(m_Count) * 2 <= TwoThirds(bucket_count()) ? bucket_count() : bucket_count() * 2;
    }

    void Rehash(uint32_t newCount)
    {
        dynamic_array<Bucket> fresh(m_Buckets.get_memory_label());
        fresh.resize_initialized(newCount);
        const uint32_t mask = newCount - 1;
        for (Bucket& old : m_Buckets)
        {
            if (!old.IsLive())
                continue;
            uint32_t pos = old.hash & mask;
            for (uint32_t step = 1; fresh[pos].hash != kEmptyHash; ++step)
                pos = (pos + step) & mask;
            fresh[pos].hash = old.hash;
            fresh[pos].key = std::move(old.key);
            fresh[pos].value = std::move(old.value);
        }
        m_Buckets.swap(fresh);
        m_FreeBudget = int32_t(TwoThirds(newCount)) - m_Count;
    }

    dynamic_array<Bucket> m_Buckets;
    int32_t m_Count;
    int32_t m_FreeBudget;
};
