#pragma once
// Small clip constants for the sampling tests: a streamed part encoded from a key list, dense
// and constant parts written by hand. The records live in a chained allocator the builder owns;
// each part's array is a heap block of exactly its length, so that a read past it shows under
// the address sanitizer.
#include <cstdint>
#include <vector>

#include "animation/clips/ClipMuscleConstant.h"
#include "animation/controller/KinetorMemory.h"

struct StreamedKey
{
    float time;
    int32_t curve;
    float c0, c1, c2, c3;
};

// Frames in time order, keys of one time in one frame; a final frame at +infinity unless
// endFrame is false.
std::vector<uint32_t> EncodeStreamedKeys(std::vector<StreamedKey> keys, bool endFrame = true);

class ClipConstantBuilder
{
public:
    ClipConstantBuilder();
    ClipConstantBuilder(const ClipConstantBuilder&) = delete;
    ClipConstantBuilder& operator=(const ClipConstantBuilder&) = delete;

    ClipConstantBuilder& Streamed(const std::vector<uint32_t>& words, uint32_t curveCount);
    // frames: one vector of curve values per frame; sampleCount overrides the array length
    // (to write a short array) when not negative.
    ClipConstantBuilder& Dense(const std::vector<std::vector<float>>& frames, float sampleRate, float beginTime,
                               int64_t sampleCount = -1);
    ClipConstantBuilder& Constants(const std::vector<float>& values);
    // Maps a generic binding index to a clip value index.
    ClipConstantBuilder& Index(int32_t generic, int32_t value);
    // Start and stop of each clip value.
    ClipConstantBuilder& Deltas(const std::vector<kinetor::animation::ValueDelta>& deltas);
    ClipConstantBuilder& ReferencePose(const std::vector<float>& values);

    kinetor::animation::Clip& GetClip() { return *m_Clip; }
    kinetor::animation::ClipMuscleConstant& GetConstant() { return *m_Constant; }
    kinetor::memory::Allocator& GetScratch() { return m_Scratch; }

private:
    kinetor::memory::ChainedAllocator m_Scratch;
    kinetor::animation::Clip* m_Clip;
    kinetor::animation::ClipMuscleConstant* m_Constant;
    std::vector<std::vector<uint32_t>> m_Words;
    std::vector<std::vector<float>> m_Floats;
    std::vector<std::vector<kinetor::animation::ValueDelta>> m_Deltas;
};
