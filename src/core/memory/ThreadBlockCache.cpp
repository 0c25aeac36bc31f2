/*
 * Ties each thread's block cache to a pthread key whose destructor, Close, empties it at thread
 * exit.
 */
#include "core/memory/ThreadBlockCache.h"

#include <cstdlib>
#include <pthread.h>

namespace threadblockcache
{
namespace
{
// Runs at the thread's exit: the kept blocks go back to the system.
void Close(void* value)
{
    Cache* cache = static_cast<Cache*>(value);
    // Set first, so that a later Keep fails in Register instead of refilling a cache that has been
    // emptied.
    cache->state = 2;
    for (int c = 0; c < kClassCount; ++c)
    {
        void* block = cache->heads[c];
        while (block != nullptr)
        {
            void* next;
            // The link sits in the block's own first bytes, so it is read before the free.
            memcpy(&next, block, sizeof(next));
            free(block);
            block = next;
        }
        cache->heads[c] = nullptr;
        cache->counts[c] = 0;
    }
}

pthread_key_t CreateKey()
{
    pthread_key_t key;
    if (pthread_key_create(&key, Close) != 0)
        return pthread_key_t(-1);
    return key;
}
} // namespace

bool Register()
{
    Cache& cache = tCache;
    if (cache.state == 2)
        return false;
    static const pthread_key_t key = CreateKey();
    // On failure state stays 0, and the next Keep tries again.
    if (key == pthread_key_t(-1) || pthread_setspecific(key, &cache) != 0)
        return false;
    cache.state = 1;
    return true;
}

int CountOnThisThread()
{
    int count = 0;
    for (uint8_t n : tCache.counts)
        count += n;
    return count;
}

int CountOnThisThread(size_t sizeClass)
{
    return sizeClass < size_t(kClassCount) ? tCache.counts[sizeClass] : 0;
}
} // namespace threadblockcache
