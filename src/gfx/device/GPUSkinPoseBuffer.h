#pragma once
// A device buffer of bone poses for GPU skinning. The device makes it; the skinning code
// fills it each frame and reads back how many bones it holds.
#include <cstdint>

class GPUSkinPoseBuffer
{
public:
    virtual ~GPUSkinPoseBuffer() = default;
    virtual int32_t GetBoneCount() const = 0;
};
