// Building and tearing down an animator's runtime data: the avatar data, the own graph with
// its controller playable and output, the binding set of every animated value, the
// evaluation context, and the bookkeeping of the outputs that target the animator.
#include <algorithm>
#include <bit>
#include <new>

#include "animation/animator/Animator.h"
#include "animation/bindings/ClipSetBindings.h"
#include "animation/bindings/TransformPathHash.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/module/AnimationModule.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/AvatarEvaluation.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/RuntimeRecords.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/hash/CRC32.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"

using namespace kinetor;
using namespace kinetor::animation;

namespace
{
// Builds an animator's runtime data in order of dependence and takes it apart again. CreateObject
// clears the old state, builds the avatar data, makes the graph with its output and controller
// playable, creates the binding set and binds the playable trees. Prepare runs it whenever the
// avatar data or the binding set is absent, so dropping the bindings is enough to ask for a
// rebuild. Outputs report attachment, detachment and source changes through the hooks installed at
// the end. The evaluation context borrows pointers from the binding set and is refreshed whenever
// that set is freed or replaced.
ProvidedAvatar NoAvatar(int32_t) { return {}; }
AvatarProvider gAvatars = &NoAvatar;

// Runs f on the playable and every animation playable below it, inputs in index order.
template<typename F>
void ForEachAnimationNode(AnimationPlayable& playable, F& f)
{
    // The parent comes before its inputs, and the same f goes down the whole tree, so any state it
    // holds is shared by all nodes. A node reached through two parents is visited twice.
    f(playable);
    playable.ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { ForEachAnimationNode(input, f); });
}

// Gives the clip set's destroy function the signature that destroyAnimationSet stores.
void DestroyOwnedAnimationSet(AnimationSet* set, memory::Allocator& allocator) { DestroyClipSetBindings(set, allocator); }
} // namespace

// Null puts NoAvatar back, so gAvatars can be called without a test.
void SetAvatarProvider(AvatarProvider provider) { gAvatars = provider != nullptr ? provider : &NoAvatar; }

bool Animator::IsInitialized() const { return m_AvatarData.bound && m_AvatarData.controllerBindings.bindingSet != nullptr; }

bool Animator::Prepare()
{
    // A failed build is tried again on the next call, since nothing records the failure.
    if (!IsInitialized())
        CreateObject();
    // Stored only when its bits differ: the job lists prepare every animator twice a frame,
    // and a store of the same value would take the input's line from the workers that read it.
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr)
        if (ControllerEvaluationInput* input = m_ControllerPlayable->GetMemory().m_EvaluationInput)
            if (std::bit_cast<uint32_t>(input->m_Speed) != std::bit_cast<uint32_t>(m_Speed))
                input->m_Speed = m_Speed;
    // Asked again because CreateObject can return early, for example on an inactive game object.
    return IsInitialized();
}

void Animator::CreateObject()
{
    // While default values are being written the binding set is in use, and a rebuild would free
    // it under the writer.
    if ((m_Guards & kAnimatorGuardWriteBack) != 0)
        return;
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    ClearObject();
    SetupAvatarData();
    if (m_AvatarData.avatarConstant == nullptr)
        return;
    // These three steps depend on each other: the playable is added to the graph, and the binding
    // step collects its clips from the sources of the bound outputs. Run earlier, it would miss
    // the controller's clips.
    CreatePlayableGraph();
    CreateControllerPlayable();
    SetupControllerBindings();
    // The avatar data and the graph stay in place here, but IsInitialized remains false.
    if (m_AvatarData.controllerBindings.bindingSet == nullptr)
        return;
    BindPlayables();
    CollectBoundRenderers();
}

// ---- Avatar data ----------------------------------------------------------------------------

void Animator::SetupAvatarData()
{
    ProvidedAvatar avatar;
    // Without an avatar the constant stays null, and BuildAvatarData decides whether a default one
    // can stand in.
    if (m_Avatar.GetInstanceID() != 0)
        avatar = gAvatars(m_Avatar.GetInstanceID());
    // Linked before the build, so a change of the avatar reaches an animator its constant
    // left unbound too (linking again moves the node, never doubles it).
    if (avatar.users != nullptr)
        BackReferenceList::LinkNode(*avatar.users, m_AvatarLink);
    BuildAvatarData(avatar.constant);
}

// Builds the avatar data alone when needed, without graph or bindings, so a caller can ask before
// the animator is initialized. The result may still be null.
const AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_AvatarData.bound)
        SetupAvatarData();
    return m_AvatarData.avatarConstant;
}

Transform* Animator::GetAvatarRoot()
{
    // The animator's own transform stands for the skeleton's root, unless the avatar has a
    // skeleton: then the transform below that matches the skeleton best (the first of equal
    // matches; the own transform when nothing matches).
    Transform* own = QueryTransform();
    // The constant comes from the provider, not from m_AvatarData. An animator without an avatar
    // therefore gets its own transform even after a default constant was built for it.
    const AvatarConstant* constant = own != nullptr && m_Avatar.GetInstanceID() != 0 ? gAvatars(m_Avatar.GetInstanceID()).constant : nullptr;
    const skeleton::Skeleton* bones = constant != nullptr && !constant->m_AvatarSkeleton.IsNull() ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (bones == nullptr || bones->m_NodeCount == 0)
        return own;
    Transform* best = FindBestAvatarRoot(bones, 0, nullptr, *own, true);
    return best != nullptr ? best : own;
}

void Animator::BuildAvatarData(const AvatarConstant* constant)
{
    AnimatorAvatarData& data = m_AvatarData;
    memory::Allocator& allocator = data.allocator;
    // Only an animator with a transform hierarchy can get a default constant. Without one the
    // function leaves bound false and builds nothing.
    if (constant == nullptr)
    {
        if (!m_HasTransformHierarchy)
            return;
        constant = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::xform(), allocator);
        if (constant == nullptr)
            return;
        // Tells FreeAvatarData to destroy this constant; one from the provider is only borrowed.
        data.ownsDefaultAvatarConstant = true;
    }
    data.avatarConstant = constant;
    data.human = HasHuman(*constant);
    Transform* root = GetAvatarRoot();
    data.avatarMemory = CreateAvatarMemory(data.records);
    data.avatarInput = CreateAvatarInput(constant, data.records);
    data.avatarScratch = CreateAvatarScratch(*constant, data.records);
    data.avatarResult = CreateAvatarResult(*constant, m_HasTransformHierarchy, allocator);
    // A missing root leaves skeletonBindings null, which the check below treats as a failed build.
    if (root != nullptr)
        data.skeletonBindings = m_HasTransformHierarchy ? BuildSkeletonBindings(*root, *constant, allocator)
                                                         : BuildExposedSkeletonBindings(*root, *constant, allocator);
    // One missing piece undoes the whole build, so bound being true means that all five pointers
    // are set.
    if (data.avatarMemory == nullptr || data.avatarInput == nullptr || data.avatarScratch == nullptr || data.avatarResult == nullptr ||
        data.skeletonBindings == nullptr)
    {
        FreeAvatarData();
        return;
    }
    RegisterSkeletonBindingTargets(*data.skeletonBindings);
    data.bound = true;
    // Needs avatarMemory, so it comes after the allocations have been checked.
    ReadRootTransform();
}

void Animator::ReadRootTransform()
{
    Transform* transform = QueryTransform();
    if (transform == nullptr || m_AvatarData.avatarMemory == nullptr)
        return;
    // The avatar starts from where the object stands now. The fourth lane is 0 for the position
    // and 1 for the scale: position (1, 2, 3) is stored as {1, 2, 3, 0}.
    math::xform& x = m_AvatarData.avatarMemory->m_AvatarX;
    const Vector3f p = transform->GetPosition();
    const Quaternionf q = transform->GetRotation();
    const Vector3f s = transform->GetLossyScale();
    x.t = math::float4{p.x, p.y, p.z, 0};
    x.q = math::float4{q.x, q.y, q.z, q.w};
    x.s = math::float4{s.x, s.y, s.z, 1};
}

void Animator::FreeAvatarData()
{
    AnimatorAvatarData& data = m_AvatarData;
    memory::Allocator& allocator = data.allocator;
    // The targets are unregistered while the bindings that list them still exist.
    if (data.skeletonBindings != nullptr)
    {
        UnregisterSkeletonBindingTargets(*data.skeletonBindings);
        DestroySkeletonBindings(data.skeletonBindings, allocator);
    }
    DestroyAvatarResult(data.avatarResult, allocator);
    DestroyAvatarScratch(data.avatarScratch, data.records);
    DestroyAvatarInput(data.avatarInput, data.records);
    DestroyAvatarMemory(data.avatarMemory, data.records);
    // The records go only after the scratch, input and memory objects made from them are
    // destroyed.
    data.records.Reset();
    // The const_cast is valid only for the constant that BuildAvatarData created itself. It is
    // destroyed after the objects that were built from it.
    if (data.ownsDefaultAvatarConstant)
        DestroyAvatarConstant(const_cast<AvatarConstant*>(data.avatarConstant), allocator);
    data.skeletonBindings = nullptr;
    data.avatarResult = nullptr;
    data.avatarScratch = nullptr;
    data.avatarInput = nullptr;
    data.avatarMemory = nullptr;
    data.avatarConstant = nullptr;
    data.human = false;
    // Has to be cleared together with the pointer: BuildAvatarData only ever sets it, so a stale
    // true would later destroy a constant that belongs to the provider.
    data.ownsDefaultAvatarConstant = false;
    data.bound = false;
}

// ---- Own graph and controller playable ----------------------------------------------------

void Animator::CreatePlayableGraph()
{
    // A valid graph is kept, so rebuilding a managed animator does not make a second one.
    if (m_Graph.IsValid())
        return;
    PlayableGraphManager* manager = GetPlayableGraphManager();
    if (manager == nullptr)
        return;
    PlayableGraph* graph = manager->CreatePlayableGraph();
    if (graph == nullptr)
        return;
    m_Graph = graph->Handle();
    // The size without the terminator is hashed, 13 characters here. Any change to the text
    // changes the number the output is created with.
    static const char kOutputName[] = "AnimatorOuput";
    void* block = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(AnimationPlayableOutput), 16);
    AnimationPlayableOutput* output = new (block) AnimationPlayableOutput(int32_t(ComputeCRC32(kOutputName, sizeof(kOutputName) - 1)), graph);
    graph->AddOutput(output);
    m_Output = output->Handle();
    output->SetTarget(this);
    // Connects a controller playable that already exists; a new one is connected in
    // CreateControllerPlayable.
    if (m_ControllerPlayable != nullptr)
        output->SetSourcePlayable(m_ControllerPlayable);
    graph->SetTimeSource(m_UpdateMode == 2 ? kGraphTimeUnscaledGameTime : kGraphTimeGameTime);
    OnUpdateModeChanged();
}

void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    PlayableGraph* graph = GetPlayableGraph();
    if (controller == nullptr || graph == nullptr)
        return;
    // An existing playable is kept with its controller, and only the Play step below is repeated.
    if (m_ControllerPlayable == nullptr)
    {
        void* block = TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(AnimatorControllerPlayable), 16);
        AnimatorControllerPlayable* playable = new (block) AnimatorControllerPlayable();
        graph->AddPlayable(playable);
        // Must come before the worker check, whose answer depends on the controller.
        playable->SetController(controller);
        // A controller that does not allow its state machines on workers keeps the graph's
        // frame preparation on the main thread.
        if (!playable->CanPrepareOnWorker())
            graph->DisableJobPreparation();
        m_ControllerPlayable = playable;
        if (AnimationPlayableOutput* output = GetOwnOutput())
            output->SetSourcePlayable(playable);
        // The output's bookkeeping may have dropped a previous pointer; this one is ours.
        m_ControllerPlayable = playable;
        // Lets the controller reach this animator through its user list; ClearPlayable removes the
        // link.
        BackReferenceList::Link(controller->GetUsers(), m_ControllerUsers);
    }
    // An animator outside the manager gets its graph built but not started here.
    if (IsAddedToManager())
        graph->Play();
}

void Animator::ClearPlayable()
{
    if (m_ControllerPlayable != nullptr)
    {
        // A local copy, because disconnecting the output can lead to RemoveBoundOutput, which sets
        // the member to null before the destroy call uses it.
        AnimatorControllerPlayable* playable = m_ControllerPlayable;
        if (PlayableGraph* graph = GetPlayableGraph())
        {
            // Disconnected first, so the output does not refer to a playable that is being
            // destroyed.
            if (AnimationPlayableOutput* output = GetOwnOutput())
                output->SetSourcePlayable(nullptr);
            graph->DestroyPlayable(playable->Handle());
        }
    }
    m_ControllerPlayable = nullptr;
    m_ControllerUsers.Clear();
    // Otherwise m_ControllerPlayables would still list the destroyed playable.
    CollectControllerPlayables();
}

// ---- Binding set and evaluation context ---------------------------------------------------

AnimationPlayable* Animator::EffectiveSource(const AnimatorOutputBinding& binding) const
{
    // Resolved on each call instead of stored, so a changed source is seen at once. Callers must
    // test for null.
    return AsAnimationPlayable(ResolveBoundAnimationPlayable(binding));
}

void Animator::CollectClips()
{
    // Appends to m_CollectedClips without emptying it; ClearBindings does that before a rebuild.
    for (const AnimatorOutputBinding& binding : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(binding))
            source->CollectAnimationClips(m_CollectedClips);
}

void Animator::FreeControllerBindings()
{
    AnimatorControllerBindings& bindings = m_AvatarData.controllerBindings;
    // The binding set goes first, while the animation set it was built from still exists.
    if (bindings.bindingSet != nullptr)
    {
        UnregisterBindingSetTargets(*bindings.bindingSet);
        DestroyBindingSet(bindings.bindingSet, bindings.allocator);
    }
    // A set borrowed from the controller has no destroy function, so only the pointer is dropped.
    if (bindings.destroyAnimationSet != nullptr && bindings.animationSet != nullptr)
    {
        // The allocator is made from the label recorded at build time, so the set is freed under
        // the label it was allocated with.
        memory::KinetorAllocator owner(bindings.animationSetLabel);
        bindings.destroyAnimationSet(bindings.animationSet, owner);
    }
    bindings.bindingSet = nullptr;
    bindings.animationSet = nullptr;
    bindings.destroyAnimationSet = nullptr;
    // Nothing may read the freed set through the context.
    CacheEvaluationContext();
}

void Animator::SetupControllerBindings()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    CollectClips();
    AnimationSet* set = nullptr;
    void (*destroy)(AnimationSet*, memory::Allocator&) = nullptr;
    // With exactly one bound output the controller's own set is shared and not owned. Any other
    // count, or no controller, needs a set built from the collected clips: a controller plus one
    // script graph makes two outputs and takes that path.
    if (controller != nullptr && m_BoundOutputs.size() == 1)
    {
        set = const_cast<AnimationSet*>(controller->GetAnimationSet());
    }
    else
    {
        if (m_CollectedClips.empty())
            CollectClips();
        set = BuildClipSetBindings(m_CollectedClips, m_Allocator);
        destroy = &DestroyOwnedAnimationSet;
        // Gathers the IDs of the assets this set depends on, from the sources and from the clip
        // list. The same clip can come from both.
        dynamic_array<int32_t> users(kMemTempAlloc);
        for (const AnimatorOutputBinding& binding : m_BoundOutputs)
            if (AnimationPlayable* source = EffectiveSource(binding))
                source->AddObjectUsers(users);
        for (AnimationClip* clip : m_CollectedClips)
            if (clip != nullptr)
                users.push_back(clip->GetInstanceID());
        // One link per asset, whichever way it was reached.
        dynamic_array<int32_t> linked(kMemTempAlloc);
        for (int32_t id : users)
        {
            if (std::find(linked.begin(), linked.end(), id) != linked.end())
                continue;
            linked.push_back(id);
            // Clips and the controllers of controller playables: a change of either rebinds.
            Object* object = InstanceIDToLoadedObject(id);
            if (object != nullptr && object->Is<Motion>())
                static_cast<Motion*>(object)->LinkUser(m_ClipUsers);
            else if (object != nullptr && object->Is<RuntimeAnimatorController>())
                BackReferenceList::Link(static_cast<RuntimeAnimatorController*>(object)->GetUsers(), m_ClipUsers);
        }
    }
    // Returning before the free below leaves the existing bindings usable when no new set could be
    // made.
    if (set == nullptr)
        return;

    FreeControllerBindings();
    AnimatorAvatarData& data = m_AvatarData;
    // The result's values were laid out for the old binding set, so they are detached before new
    // ones are attached.
    if (data.avatarResult != nullptr)
        DetachAvatarResultValues(*data.avatarResult, data.allocator);

    AnimatorControllerBindings& bindings = data.controllerBindings;
    // The set and the way to free it are stored before the checks below, so an early return cannot
    // leak a set the animator owns: FreeControllerBindings will find it.
    bindings.animationSetLabel = destroy != nullptr ? m_Allocator.GetLabel() : kMemAnimation;
    bindings.destroyAnimationSet = destroy;
    bindings.animationSet = set;
    Transform* root = GetAvatarRoot();
    if (root == nullptr || data.avatarConstant == nullptr || data.avatarResult == nullptr)
        return;
    const AvatarConstant& avatar = *data.avatarConstant;
    // The optimized build finds its targets through the skeleton bindings and cannot run without
    // them.
    if (m_HasTransformHierarchy)
        bindings.bindingSet = BuildBindingSet(*set, *root, avatar, m_AllowConstantClipSamplingOptimization, bindings.allocator);
    else if (data.skeletonBindings != nullptr)
        bindings.bindingSet =
            BuildBindingSetOptimized(*set, *root, avatar, *data.skeletonBindings, m_AllowConstantClipSamplingOptimization, bindings.allocator);
    AnimatorBindingSet* bindingSet = bindings.bindingSet;
    if (bindingSet == nullptr || bindingSet->valueArrays == nullptr)
        return;
    RegisterBindingSetTargets(*bindingSet);

    // Any one of these is enough. An avatar with motion node 3 gets motion data even when root
    // motion is not applied and no clip carries any.
    const bool needsMotion = m_ApplyRootMotion || HasHuman(avatar) || avatar.m_MotionNodeIndex != -1 ||
                             (set->m_ClipBindings != nullptr && set->m_ClipBindings->m_HasRootMotion);
    AttachAvatarResultValues(*data.avatarResult, needsMotion, bindingSet->valueArrays->trimmedConstant, data.allocator);
    // Starts the result from the defaults, so a value read before the first evaluation is defined.
    if (data.avatarResult->m_Values != nullptr && bindingSet->valueArrays->defaultValues != nullptr)
        CopyValueArray(*bindingSet->valueArrays->defaultValues, *data.avatarResult->m_Values);
    // Comes last because the context also looks at the motion data of the avatar result attached
    // above.
    CacheEvaluationContext();
}

void Animator::CacheEvaluationContext()
{
    EvaluationContext& context = m_EvaluationContext;
    const AnimatorControllerBindings& bindings = m_AvatarData.controllerBindings;
    const AnimatorBindingSet* bindingSet = bindings.bindingSet;
    // All three parts are needed. If one is missing the whole context is reset, so no pointer of
    // an earlier set stays behind.
    if (bindingSet == nullptr || bindingSet->valueArrays == nullptr || bindings.animationSet == nullptr)
    {
        context = EvaluationContext();
        return;
    }
    // The context owns nothing: its pointers stay valid only as long as the binding set and the
    // animation set do.
    const BoundValueArrays& values = *bindingSet->valueArrays;
    const AnimationSet& set = *bindings.animationSet;
    const AvatarConstant* avatar = m_AvatarData.avatarConstant;
    context.m_ValueConstant = values.trimmedConstant;
    context.m_DefaultValues = values.defaultValues;
    context.m_BindingRecord = &values;
    context.m_SkeletonValueIndices = values.skeletonValueIndexMap;
    context.m_Avatar = avatar;
    context.m_ControllerTables[0] = &set;
    context.m_ControllerTables[1] = set.m_ClipBindings;
    context.m_FloatBindings = set.m_FloatBindings;
    context.m_FloatBindingCount = set.m_FloatBindingCount;
    if (const ClipBindingRecord* clips = set.m_ClipBindings)
    {
        context.m_ClipBindings = clips->m_Entries;
        context.m_ClipBindingCount = clips->m_ClipCount;
        context.m_GravityFloatIndex = clips->m_GravityFloatIndex;
        // A stride of 0 or less leaves the value the context already holds.
        if (clips->m_ReferenceStride > 0)
            context.m_ReferenceStride = clips->m_ReferenceStride;
    }
    else
    {
        // The context is filled in place, so clip data of an earlier set must be cleared
        // explicitly.
        context.m_ClipBindings = nullptr;
        context.m_ClipBindingCount = 0;
        context.m_GravityFloatIndex = -1;
    }
    context.m_RootPositionIndex = bindingSet->rootPositionIndex;
    context.m_RootRotationIndex = bindingSet->rootRotationIndex;
    context.m_RootScaleIndex = bindingSet->rootScaleIndex;
    // An index of -1 means the value is not bound. Indices -1, 4, -1 still count as having root
    // values, because the rotation is there.
    context.m_HasRootValues = context.m_RootPositionIndex != -1 || context.m_RootRotationIndex != -1 || context.m_RootScaleIndex != -1;
    context.m_CountsFromEntries = bindingSet->allConstantsRemoved;
    context.m_IsHuman = avatar != nullptr && HasHuman(*avatar);
    // Human avatars are excluded even when they have motion data, so this flag and m_IsHuman are
    // never both true.
    context.m_HasRootMotion = !context.m_IsHuman && m_AvatarData.avatarResult != nullptr && m_AvatarData.avatarResult->m_Motion != nullptr;
    context.m_OneHumanPose = m_AvatarData.avatarInput != nullptr && m_AvatarData.avatarInput->m_OneHumanPose;
    // Outputs with weight 0 or without a source do not count. With weights 0 and 1 only the second
    // tree decides, and with no countable output the result stays true.
    bool ready = true;
    for (const AnimatorOutputBinding& binding : m_BoundOutputs)
    {
        PlayableOutput* output = binding.output.Resolve();
        AnimationPlayable* source = EffectiveSource(binding);
        if (output != nullptr && source != nullptr && output->GetWeight() > 0.0f)
            ready = ready && TreeHasInputFlag(*source);
    }
    context.m_OutputsReady = ready;
    context.m_Animator = this;
}

void Animator::BindPlayables()
{
    // The nodes allocate from this context, so it must describe the current set before the loop
    // starts.
    CacheEvaluationContext();
    const EvaluationContext& context = m_EvaluationContext;
    for (const AnimatorOutputBinding& binding : m_BoundOutputs)
    {
        AnimationPlayable* source = EffectiveSource(binding);
        if (source == nullptr)
            continue;
        // Old bindings are released first because a node may still hold arrays sized for an
        // earlier set. Clearing the changed flag marks the subtree as bound in its present shape.
        auto bind = [&context](AnimationPlayable& node) {
            node.DeallocateBindings();
            node.AllocateBindings(context);
            node.SetSubtreeChanged(false);
        };
        ForEachAnimationNode(*source, bind);
        // Poses are captured after the whole tree has its bindings.
        source->CapturePoses(context, nullptr);
    }
    // One playable with behaviours is enough. While this is false, SendStateMachineMessages
    // returns at once.
    bool behaviours = false;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        behaviours = behaviours || playable->HasStateMachineBehaviours();
    m_HasStateMachineBehaviours = behaviours;
}

void Animator::WriteDefaultValues()
{
    if (!IsInitialized())
        return;
    DefaultValuesWrite write;
    write.avatar = m_AvatarData.avatarConstant;
    write.animatorTransform = QueryTransform();
    write.changeSystems = AnimationMarkChangeSystems(m_UpdateMode);
    write.applyRootMotion = m_ApplyRootMotion;
    const uint32_t previous = m_Guards;
    // Writing can set off callbacks, and this flag makes CreateObject and ClearObject return
    // instead of freeing the sets being read.
    m_Guards |= kAnimatorGuardWriteBack;
    ::WriteDefaultValues(m_AvatarData.controllerBindings.bindingSet, m_AvatarData.skeletonBindings, write);
    // Puts the former flags back instead of clearing the bit, so an enclosing write-back stays
    // guarded.
    m_Guards = previous;
}

// ---- Teardown -------------------------------------------------------------------------------

void Animator::ClearObject()
{
    // Nothing may be freed while default values are being written from it.
    if ((m_Guards & kAnimatorGuardWriteBack) != 0)
        return;
    // Sent before the teardown, while the runtime data still exists.
    InvokeEvent(kAnimatorEvent);
    // Evaluation jobs use the data freed below, so they have to finish first.
    if (m_EvaluationFence.IsValid())
        WaitForJobCompletion(m_EvaluationFence);
    FreeAvatarData();
    ClearBindings();
    // A managed animator keeps its graph and controller playable through a rebuild, and
    // CreateObject picks them up again. Only one outside the manager loses them here.
    if (!IsAddedToManager() && m_Graph.IsValid())
    {
        if (PlayableGraph* graph = GetPlayableGraph())
            graph->Stop();
        ClearPlayable();
    }
    // SetupAvatarData links again on the next build.
    m_AvatarLink.Clear();
}

void Animator::ClearBindings()
{
    m_CollectedClips.clear();
    FreeControllerBindings();
    // Covers only the animator's own controller tree. Nodes of other bound sources release theirs
    // when BindPlayables runs.
    if (m_ControllerPlayable != nullptr)
    {
        auto deallocate = [](AnimationPlayable& node) { node.DeallocateBindings(); };
        ForEachAnimationNode(*m_ControllerPlayable, deallocate);
    }
    m_ClipUsers.Clear();
}

void Animator::OnOverrideClipsChanged()
{
    // The states take their new clips first, so the collection below sees the overrides and not
    // the former clips.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->BindStateClips();
    ClearBindings();
    SetupControllerBindings();
    // Every node of every bound source binds again, not only the controllers' own trees: with
    // a script graph bound too the set was the animator's own, and its nodes still point into
    // the freed one.
    if (m_AvatarData.controllerBindings.bindingSet != nullptr)
        BindPlayables();
}

// ---- Bound outputs --------------------------------------------------------------------------

void Animator::AddBoundOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    // Compared by resolved pointer, so adding the same output twice keeps one entry and does not
    // drop the bindings.
    for (const AnimatorOutputBinding& binding : m_BoundOutputs)
        if (binding.output.Resolve() == output)
            return;
    m_BoundOutputs.push_back(MakeOutputBinding(*output));
    // Another output changes the clips and may change which animation set applies. The bindings
    // are only dropped here; Prepare rebuilds them.
    ClearBindings();
    UpdateOutputsPlayState();
    CollectControllerPlayables();
}

void Animator::RemoveBoundOutput(AnimationPlayableOutput* output)
{
    size_t index = 0;
    while (index < m_BoundOutputs.size() && m_BoundOutputs[index].output.Resolve() != output)
        ++index;
    if (index == m_BoundOutputs.size())
        return;
    // When the output fed the animator's own controller playable, the pointer and the user link
    // are forgotten. The playable itself is not destroyed here.
    if (m_ControllerPlayable != nullptr && output->ResolveSourceHandle() == m_ControllerPlayable)
    {
        m_ControllerPlayable = nullptr;
        m_ControllerUsers.Clear();
    }
    m_BoundOutputs.erase(m_BoundOutputs.begin() + index);
    // Runs after the erase, so controllers reached only through this output leave the list.
    CollectControllerPlayables();
}

void Animator::AddTargetingOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    // Handles are stored instead of pointers, so an entry can outlive its output without dangling.
    const PlayableOutputHandle handle = output->Handle();
    if (std::find(m_TargetingOutputs.begin(), m_TargetingOutputs.end(), handle) == m_TargetingOutputs.end())
        m_TargetingOutputs.push_back(handle);
}

void Animator::RemoveTargetingOutput(AnimationPlayableOutput* output)
{
    if (output == nullptr)
        return;
    // An output that was never added is ignored.
    auto it = std::find(m_TargetingOutputs.begin(), m_TargetingOutputs.end(), output->Handle());
    if (it != m_TargetingOutputs.end())
        m_TargetingOutputs.erase(it);
}

void Animator::OnSourcePlayableChanged(Playable* playable, int32_t port)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    Playable* found = FollowToAnimationPlayable(playable, port);
    AnimationPlayable* source = found != nullptr ? found->GetAnimationPlayable() : nullptr;
    // Rebuilding is costly, so it happens only when the tree's connections changed and there is
    // something to replace.
    if (source != nullptr && source->HasConnectionChanges() && IsInitialized())
    {
        // Must run before ClearBindings, since it reads the binding set. Properties that the new
        // set no longer animates are thus left at their defaults and not at the last animated
        // value.
        WriteDefaultValues();
        ClearBindings();
        SetupControllerBindings();
        if (m_AvatarData.controllerBindings.bindingSet != nullptr)
            BindPlayables();
    }
    // Asked again because the rebuild may have failed. Without a rebuild the refresh is still
    // needed, as the readiness of the outputs depends on their sources.
    if (IsInitialized())
        CacheEvaluationContext();
    CollectControllerPlayables();
}

void Animator::CollectControllerPlayables()
{
    m_ControllerPlayables.clear();
    dynamic_array<AnimationPlayable*> found(kMemTempAlloc);
    for (const AnimatorOutputBinding& binding : m_BoundOutputs)
        if (AnimationPlayable* source = EffectiveSource(binding))
            source->CollectControllerPlayables(found);
    // The cast relies on CollectControllerPlayables adding nothing but controller playables.
    for (AnimationPlayable* playable : found)
    {
        AnimatorControllerPlayable* controller = static_cast<AnimatorControllerPlayable*>(playable);
        m_ControllerPlayables.push_back(controller);
        // The maximum only grows: with playables of 2 and 4 layers it becomes 4, and it stays 4
        // after the larger one is gone.
        if (controller->GetLayerCount() > m_MaxLayerCount)
            m_MaxLayerCount = controller->GetLayerCount();
    }
}

void Animator::CollectBoundRenderers()
{
    const AnimatorBindingSet* set = m_AvatarData.controllerBindings.bindingSet;
    if (set == nullptr)
        return;
    constexpr int32_t kRendererMaterialKind = 22;
    const Object* previous = nullptr;
    bool any = false;
    for (uint64_t i = 0; i < set->floatCount; ++i)
    {
        const BoundCurve& curve = set->floats[i];
        if (int32_t(curve.kind) != kRendererMaterialKind)
            continue;
        // Skips runs of curves on one object without searching the list. For targets A, A, B, A
        // the second A stops here and the last one at the search below. The any flag lets a first
        // curve with a null target through, which is listed as ID 0.
        if (any && curve.targetObject == previous)
            continue;
        previous = curve.targetObject;
        any = true;
        // Every rebuild collects again; a renderer already listed stays one entry.
        const int32_t id = previous != nullptr ? previous->GetInstanceID() : 0;
        if (std::find(m_BoundRenderers.begin(), m_BoundRenderers.end(), id) == m_BoundRenderers.end())
            m_BoundRenderers.push_back(id);
    }
}

// ---- The outputs' and the state machines' hooks ----------------------------------------------

namespace
{
// Plain functions that turn the hook table's calls into member calls. They use the animator
// without a null test, so the caller must pass a valid one.
void AddBoundOutputHook(Animator* animator, AnimationPlayableOutput* output) { animator->AddBoundOutput(output); }
void RemoveBoundOutputHook(Animator* animator, AnimationPlayableOutput* output) { animator->RemoveBoundOutput(output); }
void AddTargetingOutputHook(Animator* animator, AnimationPlayableOutput* output) { animator->AddTargetingOutput(output); }
void RemoveTargetingOutputHook(Animator* animator, AnimationPlayableOutput* output) { animator->RemoveTargetingOutput(output); }
void SourceChangedHook(Animator* animator, Playable* source, int32_t port) { animator->OnSourcePlayableChanged(source, port); }
int32_t UpdateModeHook(const Animator* animator) { return animator->GetUpdateMode(); }
// Unlike the output hooks this one accepts a null animator and answers false, meaning that no
// behaviour was called.
bool StateMachineMessageHook(Animator* animator, IStateMachineBehaviourSender& sender, int32_t a, int32_t b, uint32_t bits)
{
    return animator != nullptr && animator->SendStateMachineMessage(sender, a, b, bits);
}

// Filled once during static initialization and constant afterwards. The phase updates need no
// wrapper, because their addresses are stored directly.
const AnimatorOutputHooks kAnimatorHooks = [] {
    AnimatorOutputHooks hooks;
    hooks.addBoundOutput = &AddBoundOutputHook;
    hooks.removeBoundOutput = &RemoveBoundOutputHook;
    hooks.addTargetingOutput = &AddTargetingOutputHook;
    hooks.removeTargetingOutput = &RemoveTargetingOutputHook;
    hooks.sourcePlayableChanged = &SourceChangedHook;
    hooks.getUpdateMode = &UpdateModeHook;
    hooks.updateFirstPhase = &Animator::UpdateFirstPhase;
    hooks.updateSecondPhase = &Animator::UpdateSecondPhase;
    return hooks;
}();
} // namespace

void InstallAnimatorHooks()
{
    // Only the address is handed over; the table has static storage, so the pointer stays valid
    // after this function returns.
    SetAnimatorOutputHooks(&kAnimatorHooks);
    SetStateMachineMessageFunction(&StateMachineMessageHook);
    SetAnimatorPoseToSkinMatrices(&Animator::ComputeSkinMatrices);
    SetHumanAvatarSteps(&HumanAvatarEvaluationSteps());
}
