/*
 * Gives every node of an animation tree its default behaviour: evaluation passes, queries and
 * collecting walks go on to the inputs, so a derived class overrides just the part it does itself.
 * A node with one directly connected animation input reaches it through a cache tied to the
 * version of its ports. Flags on the nodes record edits, and RebindAnimationPlayables reads them
 * on its way down to decide which nodes to bind again. The free functions climb to the root,
 * connect nodes and bind whole trees.
 */
#include "animation/playables/AnimationPlayable.h"

#include <atomic>

#include "core/memory/MemLabel.h"

namespace
{
// Set input flags of every live animation playable; set and cleared on the main thread, read
// by the evaluation jobs too.
std::atomic<int32_t> gSetInputFlags{0};
} // namespace

// Relaxed order keeps the number itself exact but orders no other memory, so a reader can't
// conclude from a new count that it also sees other writes made before it.
int32_t CountAnimationInputFlags() { return gSetInputFlags.load(std::memory_order_relaxed); }

// The count covers all trees, so it can only rule a flag out. With one flagged node in another
// tree the count is 1, this tree is walked, and the answer is still false.
bool TreeHasInputFlag(const AnimationPlayable& root) { return CountAnimationInputFlags() != 0 && root.AnyInputFlag(); }

PlayableScriptClass GetAnimationPlayableWrapperClass(AnimationPlayableClass which)
{
    // A kind without a wrapper is answered before the script bridge is asked at all.
    return which == kNoAnimationPlayableClass ? nullptr : GetPlayableScriptBridge().GetAnimationPlayableClass(which);
}

PlayableScriptClass AnimationPlayable::GetManagedType() const
{
    const PlayableScriptClass wrapper = GetAnimationPlayableWrapperClass(GetWrapperClassKind());
    return wrapper != nullptr ? wrapper : Playable::GetManagedType();
}

bool AnimationPlayable::IsManagedType(PlayableScriptClass klass) const
{
    const PlayableScriptClass wrapper = GetAnimationPlayableWrapperClass(GetWrapperClassKind());
    return (wrapper != nullptr && klass == wrapper) || klass == Playable::GetManagedType();
}

AnimationPlayable::AnimationPlayable(PlayableScriptClass managedClass)
    : Playable(managedClass, kAnimationPlayableType)
    , m_Allocator(kMemAnimation)
{
}

AnimationPlayable::~AnimationPlayable()
{
    // Takes this node's share out of the process-wide count. If a flagged node died without this,
    // the count would stay above zero and TreeHasInputFlag would walk every tree from then on.
    SetInputFlag(false);
    SetAssetReference(0);
}

void AnimationPlayable::SetInputFlag(bool flag)
{
    // Keeps each node's share of the count at 0 or 1: setting true twice adds one, and a later
    // false takes that one away.
    if (flag == m_InputFlag)
        return;
    m_InputFlag = flag;
    gSetInputFlags.fetch_add(flag ? 1 : -1, std::memory_order_relaxed);
}

void AnimationPlayable::SetAssetReference(int32_t instanceID)
{
    m_AssetReference.Set(instanceID);
}

void AnimationPlayable::ReleaseResources()
{
    // A virtual call, so a derived node frees its own buffers here, before the core's release
    // runs.
    DeallocateBindings();
    Playable::ReleaseResources();
}

bool AnimationPlayable::ConnectInput(Playable* playable, int32_t index)
{
    const bool connected = Playable::ConnectInput(playable, index);
    m_InputsChanged = true;
    return connected;
}

void AnimationPlayable::PrepareBindings(const EvaluationContext& context) { AllocateBindings(context); }

void AnimationPlayable::KnowInputPorts()
{
    const uint32_t version = GetInputsVersion();
    // The known flag is needed beside the version: the stored version starts at 0, which could
    // equal the current one before the ports were ever read.
    if (m_SoleInputKnown && m_SoleInputVersion == version)
        return;
    const int32_t count = GetInputCount();
    Playable* peer = count == 1 ? GetInput(0).peer : nullptr;
    AnimationPlayable* input = AsAnimationPlayable(peer);
    // Kept only when the animation playable is the very object in the port. The cast to Playable
    // makes the two pointers comparable. Anything else, such as two ports or a peer of another
    // kind, leaves null.
    m_SoleInput = input != nullptr && static_cast<Playable*>(input) == peer ? input : nullptr;
    m_NoInputPorts = count == 0;
    m_SoleInputVersion = version;
    m_SoleInputKnown = true;
}

AnimationPlayable* AnimationPlayable::SoleAnimationInput()
{
    KnowInputPorts();
    return m_SoleInput;
}

bool AnimationPlayable::HasNoInputPorts()
{
    KnowInputPorts();
    return m_NoInputPorts;
}

void AnimationPlayable::ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    // Null doesn't mean there are no inputs: there may be several, or one behind a playable of
    // another kind, so the full walk follows. It runs the inputs in port order on the same output
    // and applies no weights.
    if (AnimationPlayable* input = SoleAnimationInput())
        input->ProcessRootMotion(context, params, output);
    else
        ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { input.ProcessRootMotion(context, params, output); });
}

void AnimationPlayable::ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output)
{
    if (AnimationPlayable* input = SoleAnimationInput())
        input->ProcessAnimation(context, params, output);
    else
        ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { input.ProcessAnimation(context, params, output); });
}

void AnimationPlayable::AccumulateAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& scratch,
                                            EvaluationBuffers& sum, kinetor::ValueArrayWeight& weights, float w)
{
    ProcessAnimation(context, params, scratch);
    // Without buffers from the pass nothing is added, and both the sum and the weights stay as
    // they were.
    if (scratch.m_Buffers == nullptr)
        return;
    const EvaluationBuffers& input = *scratch.m_Buffers;
    kinetor::ValueArrayWeightedAdd(*input.m_Values, *input.m_ValueMask, *sum.m_Values, *sum.m_ValueMask, weights, w);
}

void AnimationPlayable::CollectAnimationClips(dynamic_array<AnimationClip*>& clips)
{
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { input.CollectAnimationClips(clips); });
}

void AnimationPlayable::CapturePoses(const EvaluationContext& context, EvaluationOutput* output)
{
    m_InputsChanged = false;
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { input.CapturePoses(context, output); });
}

void AnimationPlayable::CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight)
{
    // A clip, the usual end of the walk, has no ports: they are not read then.
    if (HasNoInputPorts())
        return;
    // Weights multiply on the way down: 1 at the root, then ports of 0.5 and 0.4, reach the second
    // node as 0.2. The weight read is this node's own port i, even when the input lies behind a
    // playable of another kind, whose port weights are not counted.
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t i) { input.CollectClipEventInfos(infos, weight * GetInput(i).weight); });
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { input.CollectControllerPlayables(playables); });
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationPlayable*>& playables)
{
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { input.CollectClipPlayables(playables); });
}

void AnimationPlayable::AddObjectUsers(dynamic_array<int32_t>& users)
{
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { input.AddObjectUsers(users); });
}

void AnimationPlayable::AllocateBindings(const EvaluationContext&)
{
    m_BindingsAllocated = true;
    // Lowering layout-changed along with setting the allocated flag is what stops
    // RebindAnimationPlayables from binding this node again on its next walk.
    m_LayoutChanged = false;
}

void AnimationPlayable::DeallocateBindings() { m_BindingsAllocated = false; }

bool AnimationPlayable::HasConnectionChanges() const
{
    bool changed = m_InputsChanged;
    // The call stands left of the ||, so each input is asked even after one has answered true.
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { changed = input.HasConnectionChanges() || changed; });
    return changed;
}

bool AnimationPlayable::AnyInputFlag() const
{
    bool any = m_InputFlag;
    ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { any = input.AnyInputFlag() || any; });
    return any;
}

AnimationPlayable* AnimationPlayable::ForwardedInput(int32_t&, int32_t&) const { return nullptr; }

void RunAnimationPass(AnimationPass pass, AnimationPlayable& playable, const EvaluationContext& context, const EvaluationParams& params,
                      EvaluationOutput& output)
{
    if (pass == AnimationPass::kRootMotion)
        playable.ProcessRootMotion(context, params, output);
    else
        playable.ProcessAnimation(context, params, output);
}

const kinetor::animation::HumanPoseMask& GetHumanMask(const EvaluationParams& params)
{
    // Built once, on the first call; the language guards that initialisation when threads arrive
    // together. A mask from the params is returned by reference and lives only as long as its
    // owner keeps it.
    static const kinetor::animation::HumanPoseMask kFull = kinetor::human::FullHumanPoseMask();
    return params.m_HumanMask != nullptr ? *params.m_HumanMask : kFull;
}

AnimationPlayable* AsAnimationPlayable(Playable* playable)
{
    if (!IsPlayablePeer(playable) || playable->GetPlayableType() != kAnimationPlayableType)
        return nullptr;
    // Another kind of playable may report type 0 too; only the animation classes take part.
    return playable->GetAnimationPlayable();
}

AnimationPlayable* GetAnimationInput(const Playable* playable, int32_t index)
{
    const Playable* node = playable;
    while (node != nullptr)
    {
        // The same index is checked again on each node passed through. For index 2, a node of
        // another kind in port 2 is searched at its own port 2, and if it has just two inputs the
        // answer is null.
        if (index < 0 || index >= node->GetInputCount())
            return nullptr;
        Playable* input = node->GetInput(index).peer;
        if (!IsPlayablePeer(input))
            return nullptr;
        // AsAnimationPlayable's checks, made here already.
        if (input->GetPlayableType() == kAnimationPlayableType)
            return input->GetAnimationPlayable();
        node = input;
    }
    return nullptr;
}

// Climbs through single outputs. Unlike GetAnimationInput, it doesn't pass through other kinds:
// for a clip under a mixer under a node of another type, the mixer is the answer.
AnimationPlayable* FindRootAnimationPlayable(Playable* playable, int32_t type)
{
    Playable* node = playable;
    while (node != nullptr)
    {
        if (node->GetOutputCount() > 1)
            return nullptr;
        Playable* parent = node->GetOutputCount() == 1 ? node->GetOutput(0).peer : nullptr;
        if (parent == nullptr)
            return node->GetPlayableType() == type ? AsAnimationPlayable(node) : nullptr;
        // Tested before the parent's type is read, because this value is a marker and not a
        // playable to look into.
        if (parent == kReservedPlayablePeer)
            return nullptr;
        if (parent->GetPlayableType() != type)
            return AsAnimationPlayable(node);
        node = parent;
    }
    return nullptr;
}

void MarkNeedsRebinding(AnimationPlayable& playable)
{
    playable.SetLayoutChanged(true);
    AnimationPlayable* root = FindRootAnimationPlayable(&playable);
    // The root is null when the way up branches or ends at an output object; then only the
    // playable's own flag is raised.
    if (root != nullptr && root != &playable)
        root->SetSubtreeChanged(true);
}

bool ConnectAnimationPlayables(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationPort)
{
    const bool connected = ConnectPlayables(source, destination, sourcePort, destinationPort);
    // Lowered after the connect, so a flag raised during it, or earlier, does not survive on
    // either node.
    if (AnimationPlayable* animation = AsAnimationPlayable(source))
        animation->SetInputsChanged(false);
    if (AnimationPlayable* animation = AsAnimationPlayable(destination))
        animation->SetInputsChanged(false);
    return connected;
}

void DisconnectAnimationInput(Playable* playable, int32_t port)
{
    if (playable == nullptr)
        return;
    playable->Disconnect(port);
    if (AnimationPlayable* animation = AsAnimationPlayable(playable))
        animation->SetInputsChanged(false);
}

void RebindAnimationPlayables(AnimationPlayable& node, const EvaluationContext& context)
{
    // Inputs are visited whether or not this node was bound again, since a change in one node
    // doesn't spread to others. A node never bound also gets DeallocateBindings first, so
    // overrides must accept being called with nothing allocated.
    if (node.LayoutChanged() || !node.BindingsAllocated())
    {
        node.DeallocateBindings();
        node.AllocateBindings(context);
    }
    node.SetSubtreeChanged(false);
    node.ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { RebindAnimationPlayables(input, context); });
}

void AllocateAnimationBindings(AnimationPlayable& node, const EvaluationContext& context)
{
    // Parents are bound before their inputs. Unlike the rebinding walk, nothing is released and no
    // flag is consulted first.
    node.AllocateBindings(context);
    node.ForEachAnimationInput([&](AnimationPlayable& input, int32_t) { AllocateAnimationBindings(input, context); });
}
