#pragma once
// Open-addressing map for any key and value, with the engine's probing and growth rule:
// 64 buckets at first, a power of two always; a bucket stores the key's hash with its two
// low bits cleared (all ones marks an empty bucket, all ones but the last bit a deleted
// one); the probe step grows by one bucket each time; the table grows (or is rebuilt
// without its deleted markers) when two thirds of it has been taken. Iteration is in
// bucket order. Erasing only marks the bucket, so a walk may erase as it goes.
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

    explicit OpenHashMap(MemLabelId label) : m_Buckets(label), m_Count(0), m_FreeBudget(0) {}

    static uint32_t StoredHash(const Key& key) { return Hasher()(key) & ~3u; }

    Value* find(const Key& key)
    {
        Bucket* b = FindBucket(key);
        return b != nullptr ? &b->value : nullptr;
    }

    // The value for the key, made (default-constructed) when missing; second tells which.
    std::pair<Value*, bool> insert(const Key& key)
    {
        if (Bucket* b = FindBucket(key))
            return {&b->value, false};
        if (m_FreeBudget == 0)
            Rehash(GrownBucketCount());
        const uint32_t hash = StoredHash(key);
        const uint32_t mask = uint32_t(m_Buckets.size()) - 1;
        uint32_t pos = hash & mask;
        for (uint32_t step = 1;; ++step)
        {
            Bucket& b = m_Buckets[pos];
            if (!b.IsLive())
            {
                if (b.hash == kEmptyHash)
                    --m_FreeBudget;
                b.hash = hash;
                b.key = key;
                b.value = Value();
                ++m_Count;
                return {&b.value, true};
            }
            pos = (pos + step) & mask;
        }
    }

    bool erase(const Key& key)
    {
        Bucket* b = FindBucket(key);
        if (b == nullptr)
            return false;
        EraseBucket(*b);
        return true;
    }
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

    int32_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    uint32_t bucket_count() const { return uint32_t(m_Buckets.size()); }
    Bucket& bucket_at(uint32_t index) { return m_Buckets[index]; }
    const Bucket& bucket_at(uint32_t index) const { return m_Buckets[index]; }

    // Calls f(key, value) for every live entry in bucket order; f may erase the entry it is
    // given (through EraseBucket) but must not insert.
    template<class F>
    void ForEach(F&& f)
    {
        for (uint32_t i = 0; i < m_Buckets.size(); ++i)
            if (m_Buckets[i].IsLive())
                f(m_Buckets[i]);
    }

private:
    Bucket* FindBucket(const Key& key)
    {
        if (m_Buckets.empty())
            return nullptr;
        const uint32_t hash = StoredHash(key);
        const uint32_t mask = uint32_t(m_Buckets.size()) - 1;
        uint32_t pos = hash & mask;
        for (uint32_t step = 1; step <= m_Buckets.size(); ++step)
        {
            Bucket& b = m_Buckets[pos];
            if (b.hash == hash && b.key == key)
                return &b;
            if (b.hash == kEmptyHash)
                return nullptr;
            pos = (pos + step) & mask;
        }
        return nullptr;
    }

    static uint32_t TwoThirds(uint32_t count) { return uint32_t(uint64_t(count) * 2 / 3); }

    uint32_t GrownBucketCount() const
    {
        if (m_Buckets.empty())
            return kInitialBuckets;
        // Deleted markers at least as many as live entries: rebuild at the same size.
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
