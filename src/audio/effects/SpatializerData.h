#pragma once
// The records a source shares with a spatializer or ambisonic decoder plug-in. They cross the
// plug-in boundary, so their byte layout is fixed. The main thread writes them while the
// plug-in reads them on the mixer thread: every value is a relaxed atomic written whole.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/containers/dynamic_array.h"

// Called by the engine with the plug-in's state: answers 0 when *out replaces the source's
// distance attenuation.
typedef int32_t (*SpatializerDistanceAttenuationCallback)(void* state, float* out, float distance, float attenuation);

struct SpatializerData
{
    std::atomic<float> listenerMatrix[16];
    std::atomic<float> sourceMatrix[16];
    std::atomic<float> spatialBlend;
    std::atomic<float> reverbZoneMix;
    std::atomic<float> spread;
    std::atomic<float> stereoPan;
    std::atomic<SpatializerDistanceAttenuationCallback> distanceAttenuationCallback;

    // Identity matrices, every other field zero.
    SpatializerData() { Clear(); }
    void Clear()
    {
        for (int i = 0; i < 16; ++i)
        {
            listenerMatrix[i].store(i % 5 == 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
            sourceMatrix[i].store(i % 5 == 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
        }
        spatialBlend.store(0.0f, std::memory_order_relaxed);
        reverbZoneMix.store(0.0f, std::memory_order_relaxed);
        spread.store(0.0f, std::memory_order_relaxed);
        stereoPan.store(0.0f, std::memory_order_relaxed);
        distanceAttenuationCallback.store(nullptr, std::memory_order_relaxed);
    }
    void SetMatrices(const float* listener, const float* source)
    {
        for (int i = 0; i < 16; ++i)
        {
            listenerMatrix[i].store(listener[i], std::memory_order_relaxed);
            sourceMatrix[i].store(source[i], std::memory_order_relaxed);
        }
    }
};

// The decoder's record: the spatializer fields, then the output channel count. The decoder's
// parameter values follow for the engine only (+infinity: not known yet).
struct AmbisonicData
{
    SpatializerData common;
    std::atomic<int32_t> outputChannelCount{0};
    dynamic_array<float> parameters{kMemAudio};
};

static_assert(sizeof(std::atomic<float>) == 4 && sizeof(std::atomic<SpatializerDistanceAttenuationCallback>) == 8);
static_assert(offsetof(SpatializerData, listenerMatrix) == 0);
static_assert(offsetof(SpatializerData, sourceMatrix) == 64);
static_assert(offsetof(SpatializerData, spatialBlend) == 128);
static_assert(offsetof(SpatializerData, reverbZoneMix) == 132);
static_assert(offsetof(SpatializerData, spread) == 136);
static_assert(offsetof(SpatializerData, stereoPan) == 140);
static_assert(offsetof(SpatializerData, distanceAttenuationCallback) == 144);
static_assert(sizeof(SpatializerData) == 152);
static_assert(offsetof(AmbisonicData, outputChannelCount) == 152);
