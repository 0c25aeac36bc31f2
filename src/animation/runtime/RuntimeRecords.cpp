/*
 * Builds and frees the records kept per animator and per controller playable, sized from the
 * shared constants. A create function returns null when the record itself can't be allocated.
 * Failed inner blocks are mostly tolerated: the pointer stays unset and no count is set above what
 * was allocated, so users have to check. An avatar result is filled in two steps, poses at
 * creation and then values and root motion on attach; detach undoes the second step alone, so that
 * attach can run again.
 */
#include "animation/runtime/RuntimeRecords.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "animation/runtime/ValueArrayKernels.h"

namespace kinetor
{
namespace animation
{
namespace
{
// Allocates at 16 bytes, the alignment MotionOutput demands, and constructs in place so that
// default member values hold. The block goes back through the same allocator's Deallocate, not
// through delete.
template<class T>
T* NewAligned16(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(T), 16);
    return block != nullptr ? new (block) T() : nullptr;
}

// The pose is initialised right after construction, so a caller gets either a ready pose or null.
human::HumanPose* NewHumanPose(memory::Allocator& allocator)
{
    human::HumanPose* pose = NewAligned16<human::HumanPose>(allocator);
    if (pose != nullptr)
        human::InitHumanPose(*pose);
    return pose;
}

// Runs no destructor, so it suits blocks whose contents need no cleanup. Accepting null lets the
// destroy functions pass fields that were never filled.
void Free(void* block, memory::Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// Null means either a count of 0 or a failed allocation, so a caller that must tell them apart
// also tests the count. The elements get zero bytes and no constructor call, which limits T to
// types that can start that way.
template<typename T>
T* ZeroedArray(uint32_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// Null for an avatar without a human. HasNodes accepts that null, so the two can be chained
// without a check between them.
const skeleton::Skeleton* HumanSkeleton(const AvatarConstant& avatar)
{
    const human::Human* human = avatar.m_Human.Get();
    return human != nullptr ? human->m_Skeleton.Get() : nullptr;
}

bool HasNodes(const skeleton::Skeleton* skeleton) { return skeleton != nullptr && skeleton->m_NodeCount > 0; }
} // namespace

AvatarScratch* CreateAvatarScratch(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarScratch* scratch = NewAligned16<AvatarScratch>(allocator);
    if (scratch == nullptr)
        return nullptr;
    const skeleton::Skeleton* humanSkeleton = HumanSkeleton(avatar);
    // The poses need a human skeleton with nodes and an avatar skeleton as well; otherwise all
    // three stay null. A pose that can't be allocated is null too, while the scratch is still
    // returned.
    if (HasNodes(humanSkeleton) && !avatar.m_AvatarSkeleton.IsNull())
        for (skeleton::SkeletonPose*& pose : scratch->m_Poses)
            pose = skeleton::CreatePose(*humanSkeleton, allocator);
    return scratch;
}

void DestroyAvatarScratch(AvatarScratch* scratch, memory::Allocator& allocator)
{
    if (scratch == nullptr)
        return;
    for (skeleton::SkeletonPose* pose : scratch->m_Poses)
        if (pose != nullptr)
            skeleton::DestroyPose(pose, allocator);
    // The scratch was constructed by placement new, so its destructor is called by hand before the
    // block is released.
    scratch->~AvatarScratch();
    allocator.Deallocate(scratch);
}

AvatarResult* CreateAvatarResult(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator)
{
    AvatarResult* result = allocator.Construct<AvatarResult>();
    if (result == nullptr)
        return nullptr;
    const skeleton::Skeleton* avatarSkeleton = avatar.m_AvatarSkeleton.Get();
    const bool hasHuman = !avatar.m_Human.IsNull();
    // Without a transform hierarchy, an avatar skeleton with nodes gets a local pose and a matrix
    // pose, human or not. With a hierarchy, only a human avatar gets the local pose and no
    // matrices are made. The two human poses depend on the human alone.
    if (!hasTransformHierarchy)
    {
        if (HasNodes(avatarSkeleton))
        {
            result->m_AvatarSkeletonPose = skeleton::CreatePose(*avatarSkeleton, allocator);
            result->m_AvatarMatrixPose = skeleton::CreateMatrixPose(*avatarSkeleton, allocator);
        }
    }
    else if (hasHuman && HasNodes(avatarSkeleton))
        result->m_AvatarSkeletonPose = skeleton::CreatePose(*avatarSkeleton, allocator);
    if (hasHuman)
    {
        result->m_HumanPoseA = NewHumanPose(allocator);
        result->m_HumanPoseB = NewHumanPose(allocator);
    }
    return result;
}

// Overwrites the three pointers without freeing them, so a result that already holds values has to
// be detached first. Without root motion m_Motion is left as it is, which is null on a new or
// detached result.
void AttachAvatarResultValues(AvatarResult& result, bool hasRootMotion, const ValueArrayConstant* values, memory::Allocator& allocator)
{
    if (hasRootMotion)
    {
        result.m_Motion = NewAligned16<MotionOutput>(allocator);
        if (result.m_Motion != nullptr)
            ResetMotionOutput(*result.m_Motion);
    }
    result.m_Values = CreateValueArray(values, allocator);
    result.m_ValueMask = CreateValueArrayMask(values, allocator);
}

void DetachAvatarResultValues(AvatarResult& result, memory::Allocator& allocator)
{
    Free(result.m_Motion, allocator);
    DestroyValueArray(result.m_Values, allocator);
    DestroyValueArrayMask(result.m_ValueMask, allocator);
    // Clearing the pointers keeps a later DestroyAvatarResult from freeing the same blocks again.
    // The poses are untouched.
    result.m_Motion = nullptr;
    result.m_Values = nullptr;
    result.m_ValueMask = nullptr;
}

// Covers the fields of both steps, so a result can be destroyed while its values are still
// attached.
void DestroyAvatarResult(AvatarResult* result, memory::Allocator& allocator)
{
    if (result == nullptr)
        return;
    DestroyValueArray(result->m_Values, allocator);
    DestroyValueArrayMask(result->m_ValueMask, allocator);
    if (result->m_AvatarSkeletonPose != nullptr)
        skeleton::DestroyPose(result->m_AvatarSkeletonPose, allocator);
    if (result->m_AvatarMatrixPose != nullptr)
        skeleton::DestroyMatrixPose(result->m_AvatarMatrixPose, allocator);
    Free(result->m_Motion, allocator);
    Free(result->m_HumanPoseA, allocator);
    Free(result->m_HumanPoseB, allocator);
    allocator.Deallocate(result);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerMemory* memory = allocator.Construct<ControllerMemory>(8);
    if (memory == nullptr)
        return nullptr;
    // A null array counts as empty whatever count the constant states, here and for the layers.
    const uint32_t machines = constant.m_StateMachineArray.IsNull() ? 0 : constant.m_StateMachineCount;
    const uint32_t layers = constant.m_LayerArray.IsNull() ? 0 : constant.m_LayerCount;
    if (OffsetPtr<StateMachineMemory>* entries = ZeroedArray<OffsetPtr<StateMachineMemory>>(machines, allocator))
    {
        memory->m_StateMachineMemory.Set(entries);
        memory->m_StateMachineCount = machines;
        // Entry i belongs to state machine i. A missing machine leaves its entry unset instead of
        // moving the later ones down, since lookups go by the constant's index.
        for (uint32_t i = 0; i < machines; ++i)
            if (const StateMachineConstant* machine = GetStateMachine(constant, i))
                entries[i].Set(CreateStateMachineMemory(*machine, allocator));
    }
    if (float* weights = ZeroedArray<float>(layers, allocator))
    {
        memory->m_LayerWeights.Set(weights);
        memory->m_LayerCount = layers;
        // A layer missing from the constant keeps the weight 0 from the zeroed array.
        for (uint32_t i = 0; i < layers; ++i)
            if (const LayerConstant* layer = GetLayer(constant, i))
                weights[i] = layer->m_DefaultWeight;
    }
    // The constant's default values are copied into this instance's own array, so changing a value
    // at run time doesn't alter the shared constant.
    ValueArray* values = CreateValueArray(constant.m_Values.Get(), allocator);
    if (values != nullptr && !constant.m_DefaultValues.IsNull())
        CopyValueArray(*constant.m_DefaultValues, *values);
    memory->m_Values.Set(values);
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The state machine memories go first, because the array freed further down holds the only
    // pointers to them used here.
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(GetStateMachineMemory(*memory, i), allocator);
    DestroyValueArray(memory->m_Values.Get(), allocator);
    Free(memory->m_LayerWeights.Get(), allocator);
    Free(memory->m_StateMachineMemory.Get(), allocator);
    allocator.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = allocator.Construct<ControllerWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    const uint32_t machines = constant.m_StateMachineArray.IsNull() ? 0 : constant.m_StateMachineCount;
    uint32_t motionSets = 0;
    // One weight buffer is sized for the largest machine, not for the sum: motion set counts of 2,
    // 5 and 3 give 5 floats. Its contents therefore can't hold the weights of all machines at
    // once.
    for (uint32_t i = 0; i < machines; ++i)
        if (const StateMachineConstant* machine = GetStateMachine(constant, i))
            motionSets = std::max(motionSets, machine->m_MotionSetCount);
    workspace->m_MotionSetWeights = ZeroedArray<float>(motionSets, allocator);
    workspace->m_MotionSetWeightCount = workspace->m_MotionSetWeights != nullptr ? motionSets : 0;
    workspace->m_StateMachineWorkspaces = ZeroedArray<StateMachineWorkspace*>(machines, allocator);
    workspace->m_StateMachineOutputs = ZeroedArray<StateMachineOutput*>(machines, allocator);
    // With no machines, null arrays are the normal result, so the count is tested first. The
    // record's own count is still 0 at this point, which keeps the destroy call from indexing an
    // array that is null.
    if (machines > 0 && (workspace->m_StateMachineWorkspaces == nullptr || workspace->m_StateMachineOutputs == nullptr))
    {
        DestroyControllerWorkspace(workspace, allocator);
        return nullptr;
    }
    workspace->m_StateMachineCount = machines;
    for (uint32_t i = 0; i < machines; ++i)
    {
        const StateMachineConstant* machine = GetStateMachine(constant, i);
        // The slots of a missing machine stay null from the zeroed arrays, and the index still
        // matches the constant.
        if (machine == nullptr)
            continue;
        workspace->m_StateMachineWorkspaces[i] = CreateStateMachineWorkspace(*machine, GetMaxBlendTreeNodeCount(*machine), allocator);
        workspace->m_StateMachineOutputs[i] = CreateStateMachineOutput(allocator);
    }
    const ValueArrayConstant* values = constant.m_Values.Get();
    const uint32_t bools = CountValuesOfType(values, kBoolType);
    workspace->m_TriggerResetFlags = ZeroedArray<bool>(bools, allocator);
    // The count follows the allocation, so a loop over the flags does nothing when the array is
    // null.
    workspace->m_TriggerResetCount = workspace->m_TriggerResetFlags != nullptr ? bools : 0;
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // Each machine's output and workspace are released before the two arrays that point to them.
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutputs[i], allocator);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    Free(workspace->m_MotionSetWeights, allocator);
    Free(workspace->m_TriggerResetFlags, allocator);
    Free(workspace->m_StateMachineWorkspaces, allocator);
    Free(workspace->m_StateMachineOutputs, allocator);
    allocator.Deallocate(workspace);
}

ControllerEvaluationInput* CreateControllerEvaluationInput(const ControllerConstant& constant, memory::Allocator& allocator)
{
    ControllerEvaluationInput* input = allocator.Construct<ControllerEvaluationInput>();
    if (input == nullptr)
        return nullptr;
    const uint32_t layers = constant.m_LayerArray.IsNull() ? 0 : constant.m_LayerCount;
    if (layers > 0)
    {
        void* block = allocator.Allocate(sizeof(GotoStateInfo) * layers, alignof(GotoStateInfo));
        if (block != nullptr)
        {
            input->m_GotoStates = static_cast<GotoStateInfo*>(block);
            // The elements are constructed one by one instead of zeroed, so GotoStateInfo's own
            // default values apply. The count is set after that and stays 0 if the allocation
            // failed.
            for (uint32_t i = 0; i < layers; ++i)
                new (&input->m_GotoStates[i]) GotoStateInfo();
            input->m_GotoStateCount = layers;
        }
    }
    return input;
}

void DestroyControllerEvaluationInput(ControllerEvaluationInput* input, memory::Allocator& allocator)
{
    if (input == nullptr)
        return;
    Free(input->m_GotoStates, allocator);
    allocator.Deallocate(input);
}

// Releases only the two pointer arrays and the record. Layers and state machines that are still
// alive would lose their pointers here.
void DestroyControllerConstantShell(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    Free(constant->m_LayerArray.Get(), allocator);
    Free(constant->m_StateMachineArray.Get(), allocator);
    allocator.Deallocate(constant);
}
} // namespace animation
} // namespace kinetor
