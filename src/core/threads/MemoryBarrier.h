#pragma once
// A full memory barrier. The thread sanitizer has no model of standalone fences; every
// barrier of the engine stands next to sequentially consistent atomic operations that
// carry the same ordering, so under the sanitizer it compiles to nothing.
inline void FullMemoryBarrier()
{
#if defined(__SANITIZE_THREAD__)
#else
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
#endif
}
