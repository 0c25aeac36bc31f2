/*
 * Builds a small value set and evaluation context by hand, then runs playable trees against them.
 * The constructor prepares defaults, masks and buffers; AddClip extends the context's binding
 * table; Bind and Evaluate pass that context to the tree. Results stay in the shared buffers,
 * where the header's accessors read them.
 */
#include "animation/AnimationTestDriver.h"

#include <algorithm>
#include <iterator>

#include "animation/controller/ControllerTestSupport.h"
#include "animation/runtime/ValueArrayKernels.h"

using namespace kinetor;
using namespace kinetor::animation;

AnimationTestDriver::AnimationTestDriver()
{
    using namespace controller_test;
    // The last number of each entry is the index within its own type, which is why the second
    // float has 1 and the others 0.
    Fill(blob, constant.m_ValueArray, constant.m_Count,
         {ValueConstant{1, kPositionType, 0}, ValueConstant{2, kQuaternionType, 0}, ValueConstant{3, kFloatType, 0},
          ValueConstant{4, kFloatType, 1}, ValueConstant{5, kInt32Type, 0}});
    // Has to follow the fill, because the array is created from the constant's description of the
    // values.
    defaults = CreateValueArray(&constant, blob);
    defaults->m_PositionValues.Get()[0] = math::float3{-1, -1, -1, 0};
    defaults->m_FloatValues.Get()[0] = 10;
    defaults->m_FloatValues.Get()[1] = 20;
    defaults->m_IntValues.Get()[0] = 30;
    m_Entries.reserve(16);
    allValues = CreateValueArrayMask(&constant, blob);
    SetValueArrayMask(*allValues, true);

    context.m_ValueConstant = &constant;
    context.m_DefaultValues = defaults;
    context.m_RootPositionIndex = 0;
    context.m_RootRotationIndex = 0;
    context.m_HasRootValues = true;
    // Both passes share one mask with every value enabled, so a change to it affects root motion
    // and animation alike.
    rootParams.m_ValueMask = allValues;
    animationParams.m_EvaluateValues = true;
    animationParams.m_ValueMask = allValues;
    buffers = CreateEvaluationBuffers(&constant, false, false, true, allocator);
}

AnimationTestDriver::~AnimationTestDriver()
{
    // Needs the allocator that created the buffers, which is still alive because members are
    // destroyed after this body.
    FreeEvaluationBuffers(buffers, allocator);
    // The unique_ptr frees only the BoundClip record; the clip object it points to has to be
    // destroyed separately.
    for (const std::unique_ptr<BoundClip>& bound : m_Clips)
        DestroySingleObject(bound->clip);
}

AnimationClip* AnimationTestDriver::AddClip(ClipConstantBuilder& builder, const Curves& curves, float length, bool loop, bool loopBlend)
{
    auto bound = std::make_unique<BoundClip>();
    bound->clip = ProduceAnimationObject<AnimationClip>();
    ClipMuscleConstant* muscle = bound->clip->CreateMuscleClip(64);
    // The clip refers to the builder's data instead of owning a copy, so the builder must outlive
    // the use of the clip.
    muscle->m_Clip.Set(&builder.GetClip());
    muscle->m_StopTime = length;
    muscle->m_LoopTime = loop;
    muscle->m_LoopBlend = loopBlend;
    // The index array and value deltas the builder's constant was given.
    const ClipMuscleConstant& source = builder.GetConstant();
    std::copy(std::begin(source.m_IndexArray), std::end(source.m_IndexArray), std::begin(muscle->m_IndexArray));
    muscle->m_ValueArrayDelta.Set(source.m_ValueArrayDelta.Get());
    muscle->m_ValueArrayDeltaCount = source.m_ValueArrayDeltaCount;
    // One list per value type with one element per value, hence two floats. The entry below keeps
    // raw pointers into these lists, so they must not be resized afterwards.
    bound->arrays[0] = {curves.position};
    bound->arrays[1] = {curves.rotation};
    bound->arrays[2] = {curves.euler};
    bound->arrays[3] = {curves.eulerOrder};
    // The value set has no scale, so there is no curve to name.
    bound->arrays[4] = {};
    bound->arrays[5] = {curves.floats[0], curves.floats[1]};
    bound->arrays[6] = {curves.ints};
    ClipBindingEntry entry;
    entry.m_Clip = bound->clip;
    entry.m_CurveCount = GetClipCurveCount(*muscle);
    entry.m_PositionCurves = bound->arrays[0].data();
    entry.m_RotationCurves = bound->arrays[1].data();
    entry.m_EulerCurves = bound->arrays[2].data();
    entry.m_EulerOrders = bound->arrays[3].data();
    entry.m_ScaleCurves = bound->arrays[4].data();
    entry.m_FloatCurves = bound->arrays[5].data();
    entry.m_IntCurves = bound->arrays[6].data();
    m_Entries.push_back(entry);
    // Refreshed after every push_back, since growing past the reserved capacity moves the entries
    // and would leave the old pointer dangling.
    context.m_ClipBindings = m_Entries.data();
    context.m_ClipBindingCount = uint32_t(m_Entries.size());
    // Read before the move, which leaves bound empty.
    AnimationClip* clip = bound->clip;
    m_Clips.push_back(std::move(bound));
    return clip;
}

void AnimationTestDriver::Bind(AnimationPlayable& root)
{
    AllocateAnimationBindings(root, context);
    root.CapturePoses(context, nullptr);
}

void AnimationTestDriver::Evaluate(AnimationPlayable& root)
{
    // Rebinds only after a change in the tree or when bindings were never allocated, so an
    // unchanged tree keeps its bindings between frames.
    if (root.LayoutChanged() || root.SubtreeChanged() || !root.BindingsAllocated())
        RebindAnimationPlayables(root, context);
    EvaluationOutput output{buffers, false};
    root.ProcessRootMotion(context, rootParams, output);
    root.ProcessAnimation(context, animationParams, output);
}
