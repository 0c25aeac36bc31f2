#pragma once
// Drives an animation playable tree the way an animator does, over a value constant made by
// hand: bind (every node's AllocateBindings, then CapturePoses without buffers), then per
// frame the rebinding walk, the root-motion pass and the animation pass into one set of
// buffers. Clips are real AnimationClip objects whose constants point at curve data built by
// ClipConstantBuilder; their binding entries are written here from per-type curve lists.
#include <memory>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/ClipConstantBuilder.h"
#include "animation/clips/AnimationClip.h"
#include "animation/playables/AnimationPlayable.h"
#include "animation/runtime/ClipBindingRecord.h"

// Values: one position (0), one rotation (0), two floats (0 and 1), one int (0); the root
// transform is the position and the rotation.
class AnimationTestDriver
{
public:
    AnimationTestDriver();
    ~AnimationTestDriver();
    AnimationTestDriver(const AnimationTestDriver&) = delete;
    AnimationTestDriver& operator=(const AnimationTestDriver&) = delete;

    // A clip over the builder's curve data (with its constant's index array and value deltas);
    // curves name, per value of each type, the first
    // curve or -1. Returns the clip (owned by the driver).
    struct Curves
    {
        int16_t position = -1;
        int16_t rotation = -1;
        int16_t euler = -1;
        int16_t eulerOrder = 0;
        int16_t floats[2] = {-1, -1};
        int16_t ints = -1;
    };
    AnimationClip* AddClip(ClipConstantBuilder& builder, const Curves& curves, float length = 1.0f, bool loop = false, bool loopBlend = false);

    void Bind(AnimationPlayable& root);
    // The two passes into the driver's buffers.
    void Evaluate(AnimationPlayable& root);

    float Float(int i) const { return buffers->m_Values->m_FloatValues.Get()[i]; }
    bool FloatWritten(int i) const { return buffers->m_ValueMask->m_FloatValues.Get()[i]; }
    kinetor::math::float3 Position() const { return buffers->m_Values->m_PositionValues.Get()[0]; }
    kinetor::math::float4 Rotation() const { return buffers->m_Values->m_QuaternionValues.Get()[0]; }

    kinetor::memory::ChainedAllocator blob{4096, kMemTest};
    kinetor::ValueArrayConstant constant;
    kinetor::ValueArray* defaults = nullptr;
    kinetor::ValueArrayMask* allValues = nullptr;
    EvaluationContext context;
    EvaluationParams rootParams;
    EvaluationParams animationParams;
    EvaluationBuffers* buffers = nullptr;
    kinetor::memory::KinetorAllocator allocator{kMemTest};

private:
    struct BoundClip
    {
        AnimationClip* clip;
        std::vector<int16_t> arrays[7];
    };
    std::vector<std::unique_ptr<BoundClip>> m_Clips;
    std::vector<kinetor::animation::ClipBindingEntry> m_Entries;
};
