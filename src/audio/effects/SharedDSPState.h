#pragma once
// The values every effect instance copies before it runs: the DSP clock the master unit
// advances on the kit's mixer thread, and the rate, block length and flags the main thread
// writes. Relaxed atomics: readers only need each value whole, not in step with the others.
#include <atomic>
#include <cstdint>

// Flag bits of the shared state (and of an instance's flags).
inline constexpr uint32_t kSharedDSPFlagAudioUpdated = 1;
inline constexpr uint32_t kSharedDSPFlagPlayerPaused = 2;

struct SharedDSPState
{
    std::atomic<uint64_t> dspClock{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<int32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferSize{0};
};
SharedDSPState& GetSharedDSPState();
