#pragma once
// Pooled port storage of playables. A storage of size class c starts with room for 4 << c
// ports on each side; appending past that moves the ports into a storage of the next class
// instead of reallocating, up to class 4, which then grows in place. A class that ran dry is
// refilled once per frame, outside the passes.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/threads/AtomicNode.h"

class Playable;

// The reserved peer value: a port connected to "something outside the graph".
inline Playable* const kReservedPlayablePeer = reinterpret_cast<Playable*>(uintptr_t(2));

inline bool IsPlayablePeer(const Playable* peer) { return peer != nullptr && peer != kReservedPlayablePeer; }

struct PlayablePort
{
    float weight;
    Playable* peer;
};

struct PlayablePortStorage : AtomicNode
{
    dynamic_array<PlayablePort> inputs;
    dynamic_array<PlayablePort> outputs;
    int32_t sizeClass = 0;
};

inline constexpr int kPortSizeClassCount = 5;

struct PlayablePortPoolCounts
{
    int32_t allocated[kPortSizeClassCount];
    int32_t inUse[kPortSizeClassCount];
};

// Both arrays empty, room for 4 << sizeClass ports each.
PlayablePortStorage* AcquirePortStorage(int sizeClass);
void ReleasePortStorage(PlayablePortStorage* storage);
// Moves the ports into a storage of the next class (or doubles class 4 in place); returns the
// storage to use from now on.
PlayablePortStorage* GrowPortStorage(PlayablePortStorage* storage);
// Run at the frame time step: doubles every class whose free list ran dry since the last call.
void RefillPortPool();
void ResetPortPool();
void DestroyPortPool();
PlayablePortPoolCounts GetPortPoolCounts();
bool IsPortPoolRefillPending();
