#pragma once
// The base of every playable that produces animation (clips, mixers, layer mixers, poses,
// state machine mixers, controllers). It adds to the core playable the operations through
// which an animator binds, evaluates and queries a tree of them, a walk of the tree that
// passes through playables of other kinds, and the flags that say when a subtree must be
// bound again.
#include <cstdint>

#include "animation/controller/KinetorMemory.h"
#include "animation/playables/ClipEventInfo.h"
#include "animation/playables/EvaluationBuffers.h"
#include "animation/playables/Playable.h"
#include "core/assetrefs/AssetReference.h"
#include "core/containers/dynamic_array.h"

class AnimationClip;
class Object;

// The two evaluation passes of a tree: root motion first, then the animation itself.
enum class AnimationPass
{
    kRootMotion,
    kAnimation,
};

// The tags animation playables carry (Playable::GetTag).
inline constexpr int32_t kAnimationClipPlayableTag = 1;
inline constexpr int32_t kAnimatorControllerPlayableTag = 3;
inline constexpr int32_t kControllerNodeTag = 7;

// The managed wrapper class of the kind, from the script bridge; null for a kind without one
// (pose and offset playables) and while no scripting is installed, where animation playables
// answer the core's playable class.
PlayableScriptClass GetAnimationPlayableWrapperClass(AnimationPlayableClass which);

class AnimationPlayable : public Playable
{
public:
    explicit AnimationPlayable(PlayableScriptClass managedClass = nullptr);
    ~AnimationPlayable() override;

    AnimationPlayable* GetAnimationPlayable() override { return this; }
    // The class's wrapper when installed, else the core's answer; a playable is of its
    // wrapper class and of what the core accepts.
    PlayableScriptClass GetManagedType() const override;
    bool IsManagedType(PlayableScriptClass klass) const override;
    virtual AnimationPlayableClass GetWrapperClassKind() const { return kNoAnimationPlayableClass; }
    void ReleaseResources() override;
    // The core's connect, then inputs-changed, whether or not the connect succeeded.
    bool ConnectInput(Playable* playable, int32_t index) override;

    virtual void PrepareBindings(const EvaluationContext& context);
    virtual void ProcessRootMotion(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output);
    virtual void ProcessAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& output);
    virtual void CollectAnimationClips(dynamic_array<AnimationClip*>& clips);
    // Clears inputs-changed first; output is null when the animator binds.
    virtual void CapturePoses(const EvaluationContext& context, EvaluationOutput* output);
    // Input i gets weight × this node's port weight i.
    virtual void CollectClipEventInfos(dynamic_array<ClipEventInfo>& infos, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationPlayable*>& playables);
    // The instance IDs of the assets this tree uses.
    virtual void AddObjectUsers(dynamic_array<int32_t>& users);
    virtual void AllocateBindings(const EvaluationContext& context);
    virtual void DeallocateBindings();
    virtual bool HasConnectionChanges() const;
    // This node's input flag or any of its inputs' answer (the walk over the tree).
    virtual bool AnyInputFlag() const;
    // The input every pass of this node hands on unchanged while its ports are those it was
    // found for (a mixer's forwarded input), with its port and the port count: every other
    // port then has weight 0 or holds no peer, and the input's port has weight one. Null when
    // the node has none, so that a walk over the ports must read them.
    virtual AnimationPlayable* ForwardedInput(int32_t& port, int32_t& count) const;
    virtual Object* GetAsset() const { return nullptr; }
    virtual void SetEventFlags(int32_t) {}
    // A mixer's step for this input in the animation pass: the pass into the scratch
    // buffers, then the weighted add of their masked values into the mixer's accumulation
    // (sum, weights) with weight w. A node that can do both in one walk over its values may,
    // leaving the scratch buffers as the pass does.
    virtual void AccumulateAnimation(const EvaluationContext& context, const EvaluationParams& params, EvaluationOutput& scratch,
                                     EvaluationBuffers& sum, kinetor::ValueArrayWeight& weights, float w);

    bool InputsChanged() const { return m_InputsChanged; }
    void SetInputsChanged(bool changed) { m_InputsChanged = changed; }
    bool StateChanged() const { return m_StateChanged; }
    void SetStateChanged(bool changed) { m_StateChanged = changed; }
    bool LayoutChanged() const { return m_LayoutChanged; }
    void SetLayoutChanged(bool changed) { m_LayoutChanged = changed; }
    bool SubtreeChanged() const { return m_SubtreeChanged; }
    void SetSubtreeChanged(bool changed) { m_SubtreeChanged = changed; }
    bool BindingsAllocated() const { return m_BindingsAllocated; }
    // A node's own input flag, counted process-wide while set so that the answer for a tree
    // where no node has one is known without walking it (see TreeHasInputFlag).
    void SetInputFlag(bool flag);
    bool InputFlag() const { return m_InputFlag; }

    // Holds one count on the asset in the asset reference storage (0 holds nothing); the
    // previous one is released.
    void SetAssetReference(int32_t instanceID);
    int32_t GetAssetReference() const { return m_AssetReference.GetInstanceID(); }

    kinetor::memory::KinetorAllocator& GetAllocator() { return m_Allocator; }

    // Runs f(input, i) on the animation playable reached through each input i, passing
    // through playables of other kinds on the same port index.
    template<typename F>
    void ForEachAnimationInput(F f) const;

protected:
    // The node's only input when it has one port, holding an animation playable connected
    // straight to it: found from the ports once and kept while they are unchanged (their
    // version), so that a pass that visits every input reaches it without reading them. Null
    // otherwise.
    AnimationPlayable* SoleAnimationInput();
    // Whether the node has no input ports, known and kept the same way.
    bool HasNoInputPorts();

    bool m_BindingsAllocated = false;
    // The derived classes' own integer (the state machine mixer's interruption index).
    int32_t m_DerivedIndex = 0;

private:
    // Finds the sole input and whether there are no ports when the ports changed since.
    void KnowInputPorts();

    kinetor::memory::KinetorAllocator m_Allocator;
    bool m_InputsChanged = false;
    bool m_StateChanged = false;
    bool m_LayoutChanged = false;
    bool m_SubtreeChanged = false;
    bool m_InputFlag = false;
    bool m_SoleInputKnown = false;
    bool m_NoInputPorts = false;
    uint32_t m_SoleInputVersion = 0;
    AnimationPlayable* m_SoleInput = nullptr;
    AssetReference m_AssetReference;
};

// How many animation playables have their own input flag set now.
int32_t CountAnimationInputFlags();
// The tree's AnyInputFlag, answered false without the walk while no node has its input flag
// set: the engine's classes answer only through SetInputFlag, so the walk would find nothing.
bool TreeHasInputFlag(const AnimationPlayable& root);

// The input's ProcessRootMotion or ProcessAnimation.
void RunAnimationPass(AnimationPass pass, AnimationPlayable& playable, const EvaluationContext& context, const EvaluationParams& params,
                      EvaluationOutput& output);
// The human mask of the params, or the full mask when they carry none.
const kinetor::animation::HumanPoseMask& GetHumanMask(const EvaluationParams& params);

// The playable as an animation playable when it is one (of type 0), else null.
AnimationPlayable* AsAnimationPlayable(Playable* playable);
// The first animation playable through input index, passing through other kinds on the same
// index; null when a port is missing or empty.
AnimationPlayable* GetAnimationInput(const Playable* playable, int32_t index);
// The top of the playable's animation subtree: null when a node on the way has several
// output ports or is bound to an output object.
AnimationPlayable* FindRootAnimationPlayable(Playable* playable, int32_t type = kAnimationPlayableType);
// Layout-changed on the playable, subtree-changed on its root (when that is another node).
void MarkNeedsRebinding(AnimationPlayable& playable);
// The graph builder's own edits: the core's connect and disconnect without inputs-changed.
bool ConnectAnimationPlayables(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationPort);
void DisconnectAnimationInput(Playable* playable, int32_t port);
// The rebinding walk before an evaluation: every node of the tree whose layout changed or
// whose bindings are not allocated is deallocated and allocated again; every visited node's
// subtree-changed is cleared.
void RebindAnimationPlayables(AnimationPlayable& root, const EvaluationContext& context);
// The first binding: AllocateBindings on every node of the tree.
void AllocateAnimationBindings(AnimationPlayable& root, const EvaluationContext& context);

template<typename F>
void AnimationPlayable::ForEachAnimationInput(F f) const
{
    const int32_t count = GetInputCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (AnimationPlayable* input = GetAnimationInput(this, i))
            f(*input, i);
    }
}
