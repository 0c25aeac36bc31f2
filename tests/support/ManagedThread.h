#pragma once
// Runs f on a new thread attached to the managed runtime, for tests that need managed
// objects to become unreachable: the thread runs on a stack of its own that is unmapped when
// it ends. (The C library hands the stacks of ended threads to new ones, and the collector's
// scan of a later thread's stack would find the references f left there and keep their
// objects alive.)
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstring>
#include <functional>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"

namespace testsupport
{
inline void OnTemporaryThread(const std::function<void()>& f)
{
    constexpr size_t kStackBytes = size_t(8) << 20;
    void* stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    ASSERT_NE(stack, MAP_FAILED);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, kStackBytes);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attributes,
        [](void* call) -> void* {
            RuntimeThread* self = RuntimeApiThreadAttach(RuntimeApiDomainGet());
            (*static_cast<const std::function<void()>*>(call))();
            RuntimeApiThreadDetach(self);
            return nullptr;
        },
        const_cast<std::function<void()>*>(&f));
    pthread_attr_destroy(&attributes);
    if (created == 0)
        pthread_join(thread, nullptr);
    munmap(stack, kStackBytes);
    ASSERT_EQ(created, 0);
}

// The dead stack below the caller cleared (the runtime's own clearing, which its unload's
// collections use too).
inline void ClearDeadStack() { cilnat::ClearDeadStack(); }

// Two full collections on the calling thread (the second collects what the first one's
// finalizers released), each over a cleared dead stack.
inline void CollectTwice()
{
    for (int i = 0; i < 2; ++i)
    {
        ClearDeadStack();
        RuntimeApiGcCollect(0);
    }
}
} // namespace testsupport
