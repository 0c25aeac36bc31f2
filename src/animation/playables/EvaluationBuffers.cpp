/*
 * Makes, clears, copies and frees the record that one node writes during an evaluation. Creation
 * is all or nothing: values and their mask are required, motion and poses join them by the
 * root-motion and human flags, and a partly built record goes back through the same free function
 * callers use. The record holds no allocator, so the one that made it must be passed again to free
 * it. Clearing drops the has-motion and human-valid flags, but copying leaves the destination's
 * flags as they were, so they have to be set separately.
 */
#include "animation/playables/EvaluationBuffers.h"

#include <new>

#include "animation/runtime/HumanPoseOperations.h"
#include "animation/runtime/ValueArrayKernels.h"

using kinetor::animation::HumanPoseMask;
using kinetor::animation::MotionOutput;
using kinetor::human::HumanPose;

namespace
{
// Null passes through as the failure signal, so the constructor runs only on memory that was
// really obtained.
template<class T>
T* NewAligned16(kinetor::memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), 16);
    return memory != nullptr ? new (memory) T() : nullptr;
}

HumanPose* NewHumanPose(kinetor::memory::Allocator& allocator)
{
    HumanPose* pose = NewAligned16<HumanPose>(allocator);
    if (pose != nullptr)
        kinetor::human::InitHumanPose(*pose);
    return pose;
}

// A mask whose flags could not be allocated comes back empty; it must cover the values.
bool MaskCoversValues(const kinetor::ValueArrayMask& mask, const kinetor::ValueArray& values)
{
    // Every count has to match. With 12 positions in the values and an empty mask, 12 against 0
    // fails and creation gives up, instead of handing out a mask that is shorter than the values
    // it describes.
    return mask.m_PositionCount == values.m_PositionCount && mask.m_QuaternionCount == values.m_QuaternionCount &&
           mask.m_ScaleCount == values.m_ScaleCount && mask.m_FloatCount == values.m_FloatCount && mask.m_IntCount == values.m_IntCount;
}

template<class T>
void DeleteAligned(T* object, kinetor::memory::Allocator& allocator)
{
    // Null is a normal input: motion and poses are absent in records that did not ask for them.
    if (object == nullptr)
        return;
    object->~T();
    allocator.Deallocate(object);
}
} // namespace

EvaluationBuffers* CreateEvaluationBuffers(const kinetor::ValueArrayConstant* valueConstant, bool hasRootMotion, bool isHuman,
                                           bool onePose, kinetor::memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(EvaluationBuffers), 8);
    if (memory == nullptr)
        return nullptr;
    // The constructor nulls every pointer, which is what lets a failure at any later step free the
    // record as it stands.
    EvaluationBuffers* buffers = new (memory) EvaluationBuffers();
    buffers->m_Values = kinetor::CreateValueArray(valueConstant, allocator);
    buffers->m_ValueMask = kinetor::CreateValueArrayMask(valueConstant, allocator);
    // Both null checks come first because the coverage test dereferences the two pointers.
    bool complete = buffers->m_Values != nullptr && buffers->m_ValueMask != nullptr &&
                    MaskCoversValues(*buffers->m_ValueMask, *buffers->m_Values);
    if (hasRootMotion || isHuman)
    {
        // A human needs the motion record even when there is no generic root motion.
        buffers->m_Motion = NewAligned16<MotionOutput>(allocator);
        if (buffers->m_Motion != nullptr)
            kinetor::animation::ResetMotionOutput(*buffers->m_Motion);
        complete = complete && buffers->m_Motion != nullptr;
    }
    if (isHuman)
    {
        buffers->m_HumanPose = NewHumanPose(allocator);
        complete = complete && buffers->m_HumanPose != nullptr;
        if (!onePose)
        {
            buffers->m_SecondHumanPose = NewHumanPose(allocator);
            complete = complete && buffers->m_SecondHumanPose != nullptr;
        }
    }
    // Failures are gathered in one flag rather than returned at once, so this is the single place
    // that undoes a partial creation.
    if (!complete)
    {
        FreeEvaluationBuffers(buffers, allocator);
        return nullptr;
    }
    return buffers;
}

void FreeEvaluationBuffers(EvaluationBuffers* buffers, kinetor::memory::Allocator& allocator)
{
    if (buffers == nullptr)
        return;
    kinetor::DestroyValueArray(buffers->m_Values, allocator);
    kinetor::DestroyValueArrayMask(buffers->m_ValueMask, allocator);
    DeleteAligned(buffers->m_Motion, allocator);
    DeleteAligned(buffers->m_HumanPose, allocator);
    DeleteAligned(buffers->m_SecondHumanPose, allocator);
    // The record goes last, since its own pointers are read by the lines above.
    DeleteAligned(buffers, allocator);
}

void ClearEvaluationMotion(EvaluationBuffers& buffers)
{
    if (buffers.m_Motion != nullptr)
        kinetor::animation::ResetMotionOutput(*buffers.m_Motion);
    // Cleared even when there is no motion record, so the flag cannot outlast an evaluation.
    buffers.m_HasMotion = false;
}

void ClearEvaluationHuman(EvaluationBuffers& buffers)
{
    if (buffers.m_HumanPose != nullptr)
        kinetor::human::ResetHumanPose(*buffers.m_HumanPose);
    if (buffers.m_SecondHumanPose != nullptr)
        kinetor::human::ResetHumanPose(*buffers.m_SecondHumanPose);
    buffers.m_HumanValid = false;
}

void CopyEvaluationMotion(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion, bool human,
                          const HumanPoseMask& mask)
{
    if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
        kinetor::animation::CopyMotionOutput(*destination.m_Motion, *source.m_Motion, rootMotion, human, mask);
}

void CopyEvaluationHuman(const EvaluationBuffers& source, EvaluationBuffers& destination, const HumanPoseMask& mask)
{
    if (source.m_HumanPose == nullptr || destination.m_HumanPose == nullptr)
        return;
    kinetor::human::CopyHumanPoseMasked(*destination.m_HumanPose, *source.m_HumanPose, mask);
    if (destination.m_SecondHumanPose != nullptr)
    {
        // A source with one pose feeds both poses of the destination, so the second does not keep
        // what an earlier evaluation left there.
        const HumanPose& second = source.m_SecondHumanPose != nullptr ? *source.m_SecondHumanPose : *source.m_HumanPose;
        kinetor::human::CopyHumanPoseMasked(*destination.m_SecondHumanPose, second, mask);
    }
}

void CopyEvaluationBuffers(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion, bool human,
                           const HumanPoseMask& mask)
{
    if (source.m_Values != nullptr && destination.m_Values != nullptr)
        kinetor::CopyValueArray(*source.m_Values, *destination.m_Values);
    if (source.m_ValueMask != nullptr && destination.m_ValueMask != nullptr)
        kinetor::CopyValueArrayMask(*source.m_ValueMask, *destination.m_ValueMask);
    CopyEvaluationMotion(source, destination, rootMotion, human, mask);
    if (human)
        CopyEvaluationHuman(source, destination, mask);
}
