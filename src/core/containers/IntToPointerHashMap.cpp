#include "core/containers/IntToPointerHashMap.h"

#include "core/memory/MemoryManager.h"

namespace
{
IntToPointerHashMap::Bucket gStaticEmpty[1] = {{IntToPointerHashMap::kEmptyHash, 0, nullptr}};
}

IntToPointerHashMap::IntToPointerHashMap(MemLabelId label)
    : m_buckets(gStaticEmpty), m_mask(0), m_count(0), m_freeBudget(0), m_label(label)
{
}

IntToPointerHashMap::~IntToPointerHashMap()
{
    if (!is_static_empty())
        TOLVA_FREE(m_label, m_buckets);
}

bool IntToPointerHashMap::is_static_empty() const { return m_buckets == gStaticEmpty; }

IntToPointerHashMap::iterator IntToPointerHashMap::find(int32_t key)
{
    uint32_t hash = StoredHash(key);
    uint32_t pos = hash & m_mask;
    for (uint32_t step = 8;; step += 8)
    {
        Bucket& b = m_buckets[pos / 8];
        if (b.hash == hash && b.key == key)
            return iterator(&b, bucket_end());
        if (b.hash == kEmptyHash)
            return end();
        if (step / 8 > bucket_count())
            return end(); // every bucket visited (a table full of deleted entries)
        pos = (pos + step) & m_mask;
    }
}

void* IntToPointerHashMap::lookup(int32_t key, void* fallback)
{
    iterator it = find(key);
    return it == end() ? fallback : it->value;
}

std::pair<IntToPointerHashMap::iterator, bool> IntToPointerHashMap::insert(int32_t key, void* value)
{
    if (m_freeBudget == 0)
        rehash(GrownBucketCount());
    uint32_t hash = StoredHash(key);
    uint32_t pos = hash & m_mask;
    Bucket* firstDeleted = nullptr;
    for (uint32_t step = 8;; step += 8)
    {
        Bucket& b = m_buckets[pos / 8];
        if (b.hash == hash && b.key == key)
            return {iterator(&b, bucket_end()), false};
        if (b.hash == kEmptyHash)
        {
            Bucket* target = firstDeleted;
            if (target == nullptr)
            {
                target = &b;
                --m_freeBudget;
            }
            *target = Bucket{hash, key, value};
            ++m_count;
            return {iterator(target, bucket_end()), true};
        }
        if (b.hash == kDeletedHash && firstDeleted == nullptr)
            firstDeleted = &b;
        if (step / 8 > bucket_count())
        {
            // No empty bucket on the probe path: a deleted one must have been met.
            if (firstDeleted == nullptr)
            {
                rehash(bucket_count() * 2);
                return insert(key, value);
            }
            *firstDeleted = Bucket{hash, key, value};
            ++m_count;
            return {iterator(firstDeleted, bucket_end()), true};
        }
        pos = (pos + step) & m_mask;
    }
}

bool IntToPointerHashMap::erase(int32_t key)
{
    iterator it = find(key);
    if (it == end())
        return false;
    erase(it);
    return true;
}

void IntToPointerHashMap::erase(iterator it)
{
    it->hash = kDeletedHash;
    --m_count;
}

void IntToPointerHashMap::clear()
{
    if (!is_static_empty())
        TOLVA_FREE(m_label, m_buckets);
    m_buckets = gStaticEmpty;
    m_mask = 0;
    m_count = 0;
    m_freeBudget = 0;
}

void IntToPointerHashMap::reserve(uint32_t bucketCount)
{
    if (bucketCount > (1u << 28))
        bucketCount = 1u << 28;
    uint32_t wanted = 64;
    while (wanted < bucketCount)
        wanted *= 2;
    if (!is_static_empty() && wanted <= bucket_count())
        return;
    rehash(wanted);
}

uint32_t IntToPointerHashMap::GrownBucketCount() const
{
    if (is_static_empty())
        return 64;
    // The budget ran out: the buckets taken from the empty ones since the last rehash hold
    // either live entries or deleted markers. When the markers are at least as many as the
    // live entries, the table is rebuilt at its size without them rather than doubled, so
    // that erasing and inserting fresh keys keeps the table (and its probe paths) bounded.
    // Without deletions this is exactly the doubling of a full table.
    const uint32_t used = TwoThirds(bucket_count());
    return uint32_t(m_count) * 2 <= used ? bucket_count() : bucket_count() * 2;
}

void IntToPointerHashMap::rehash(uint32_t newBucketCount)
{
    Bucket* fresh = static_cast<Bucket*>(TOLVA_MALLOC_ALIGNED(m_label, sizeof(Bucket) * size_t(newBucketCount), alignof(Bucket)));
    for (uint32_t i = 0; i < newBucketCount; ++i)
        fresh[i] = Bucket{kEmptyHash, 0, nullptr};
    uint32_t newMask = (newBucketCount - 1) * 8;
    Bucket* old = m_buckets;
    uint32_t oldCount = bucket_count();
    for (uint32_t i = 0; i < oldCount; ++i)
    {
        if (old[i].hash >= kDeletedHash)
            continue;
        uint32_t pos = old[i].hash & newMask;
        for (uint32_t step = 8; fresh[pos / 8].hash != kEmptyHash; step += 8)
            pos = (pos + step) & newMask;
        fresh[pos / 8] = old[i];
    }
    if (!is_static_empty())
        TOLVA_FREE(m_label, old);
    m_buckets = fresh;
    m_mask = newMask;
    m_freeBudget = int32_t(TwoThirds(newBucketCount)) - m_count;
}
