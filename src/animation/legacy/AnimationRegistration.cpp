// Animation: construction of the class (registration, class set-up and clean-up), the
// serialized form, the event dispatch to the scripts of the animated object and the network
// state provider.
#include <cstdio>
#include <string>

#include "animation/legacy/Animation.h"
#include "animation/legacy/LegacyAnimationScriptCalls.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSlots.h"
#include "serialize/transfer/TransferConversions.h"

namespace
{
// Stands in while no script layer is installed: gLegacyCalls points here at start and again after
// a null is set, so the dispatch below can call through the pointer without testing it.
ILegacyAnimationScriptCalls gNullLegacyCalls;
ILegacyAnimationScriptCalls* gLegacyCalls = &gNullLegacyCalls;

// Installed in both the fixed and the frame slot. It passes no hint of which one it runs in, since
// the manager's update picks the list itself.
void LegacyAnimationStep()
{
    if (IsPlayerLoopWorldRunning())
        UpdateAnimationManager();
}

constexpr const char* kBadEventSignature =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can only "
    "be: string, float, int, enum, Object and AnimationEvent.";

// The text is formatted twice: a first pass without a buffer measures it and a second writes it,
// so a long function or class name is not cut.
void LogBadSignature(const AnimationEvent& event, const core::string& className, int32_t instanceID)
{
    const int size = std::snprintf(nullptr, 0, kBadEventSignature, event.functionName.c_str(), className.c_str());
    // A negative size reports a formatting error and leaves the text empty. Otherwise the string
    // holds size characters, and the second call is given one more for the terminating zero that
    // std::string keeps after them.
    std::string text(size_t(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, kBadEventSignature, event.functionName.c_str(), className.c_str());
    LogMessage(text.c_str(), 0, "", __LINE__, kLogError, instanceID);
}

void LogNoReceiver(const AnimationEvent& event, GameObject& go)
{
    const std::string text = std::string("AnimationEvent '") + event.functionName.c_str() + "' on '" + go.GetName() +
                             "' has no receiver: no script of the object has that method";
    LogMessage(text.c_str(), 0, "", __LINE__, kLogError, go.GetInstanceID());
}

// The clips' event firing of animators reaches the same dispatch.
void DispatchClipEvent(AnimationEvent& event, Object* target, AnimationState* state, const AnimatorStateInfo* stateInfo,
                       const AnimatorClipInfo* clipInfo)
{
    // The callback hands over a plain Object, so its type is tested before the static cast; a null
    // or non-component target drops the event without a message.
    if (target != nullptr && target->Is<Tolva::Component>())
        DispatchAnimationEvent(event, *static_cast<Tolva::Component*>(target), state, stateInfo, clipInfo);
}

void InitializeAnimationClass()
{
    AnimationClip::SetUsersChangedCallback(&AnimationState::OnClipUsersChanged);
    SetAnimationEventDispatchFunction(&DispatchClipEvent);
    CreateAnimationManager();
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    slots.steps[kPlayerLoopSlotLegacyAnimationFixed] = &LegacyAnimationStep;
    slots.steps[kPlayerLoopSlotLegacyAnimationFrame] = &LegacyAnimationStep;
    // A provider that is already set is kept; this one only fills a gap.
    if (GetIAnimationStateNetworkProvider() == nullptr)
        SetIAnimationStateNetworkProvider(TOLVA_NEW(AnimationStateNetworkProvider, kMemPhysics)());
    // Lets data saved under another field name load into the present one. The second pair maps to
    // the name that Transfer reads for version 2, so both spellings reach that conversion.
    RegisterFieldNameConversion("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldNameConversion("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
}

void CleanupAnimationClass()
{
    // The hooks and loop steps are withdrawn before the manager is destroyed, so no player-loop
    // step of this file can reach it afterwards.
    AnimationClip::SetUsersChangedCallback(nullptr);
    SetAnimationEventDispatchFunction(nullptr);
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    // A slot is emptied only while it still holds this step; a function that replaced it stays.
    for (int slot : {kPlayerLoopSlotLegacyAnimationFixed, kPlayerLoopSlotLegacyAnimationFrame})
        if (slots.steps[slot] == &LegacyAnimationStep)
            slots.steps[slot] = nullptr;
    DestroyAnimationManager();
}
} // namespace

ILegacyAnimationScriptCalls& GetLegacyAnimationScriptCalls() { return *gLegacyCalls; }
void SetLegacyAnimationScriptCalls(ILegacyAnimationScriptCalls* calls) { gLegacyCalls = calls != nullptr ? calls : &gNullLegacyCalls; }

void Animation::RegisterClass()
{
    ObjectClassDescription description{"Animation", "", kAnimationClassID, false, false, &InitializeAnimationClass, nullptr,
                                       &CleanupAnimationClass};
    description.module = "Core";
    RegisterObjectClass<Animation>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(Animation)

template<class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsRemapping)
    {
        // Remapping is about object references, so the two clip members suffice and the plain
        // values are passed over.
        transfer.Transfer(m_Animation, "m_Animation");
        TransferAlignedArray(transfer, m_Animations, "m_Animations");
        return;
    }
    transfer.SetVersion(kSerializeVersion);
    transfer.Transfer(m_Animation, "m_Animation");
    TransferAlignedArray(transfer, m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    // The two bools before this leave the stream off its boundary. The alignment is part of the
    // stored layout, so it has to stay between them and the culling type.
    transfer.Align();
    if constexpr (TransferFunction::kIsConverting)
    {
        // Version 2 stored a flag; a later culling type field, when present, replaces it.
        if (transfer.IsOldVersion(2))
        {
            // Starts as false and counts only if the field was really read, so a version 2 object
            // without it ends up with kCullingAlwaysAnimate.
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = transfer.DidReadLastTransfer() && onlyIfVisible ? kCullingBasedOnRenderers : kCullingAlwaysAnimate;
        }
    }
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::kIsReading)
    {
        // The stored values 2 and 3 have no enumerator here. They are folded into
        // kCullingBasedOnRenderers (1), so a freshly loaded component holds neither.
        if (m_CullingType == 2 || m_CullingType == 3)
            m_CullingType = kCullingBasedOnRenderers;
    }
}
// Tests and the reference remapper call the routine directly, not only through the object's
// redirects, so every back end is instantiated here.
TOLVA_INSTANTIATE_OBJECT_TRANSFER(Animation)

// ---- Event dispatch

bool DispatchAnimationEvent(AnimationEvent& event, Tolva::Component& target, AnimationState* state, const AnimatorStateInfo* stateInfo,
                            const AnimatorClipInfo* clipInfo)
{
    GameObject* go = target.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return false;
    // Taken before any script runs: once a method has destroyed the GameObject, go may dangle, and
    // the saved ID is what reveals it.
    const int32_t goID = go->GetInstanceID();
    ILegacyAnimationScriptCalls& calls = GetLegacyAnimationScriptCalls();
    bool received = false;
    // By index, re-reading the count: a method may add or remove components, or destroy the
    // whole GameObject.
    for (int i = 0; i < go->GetComponentCount();)
    {
        Tolva::Component& component = go->GetComponentAtIndex(i);
        const int32_t componentID = component.GetInstanceID();
        // The sender pointers are lent for one call and cleared right after it, so the event,
        // which outlives the call, keeps no pointer to a state or info that may be gone.
        event.m_StateSender = state;
        event.m_AnimatorStateInfo = stateInfo;
        event.m_AnimatorClipInfo = clipInfo;
        core::string className(kMemTempAlloc);
        const AnimationEventCallResult result = calls.CallEventMethod(component, event, className);
        event.m_StateSender = nullptr;
        event.m_AnimatorStateInfo = nullptr;
        event.m_AnimatorClipInfo = nullptr;
        // If go died in the call, nothing of it may be touched any more, not even for the log. The
        // result is still true, because the GameObject was active when the event was sent.
        if (!IsObjectAlive(goID, go))
            return true;
        // An unsupported signature counts as received: the method was found, so the signature
        // message is logged without the no-receiver one.
        received = received || result != AnimationEventCallResult::kSkipped;
        if (result == AnimationEventCallResult::kUnsupportedSignature)
            LogBadSignature(event, className, componentID);
        // When the called component went away the next one has moved into its place.
        if (i < go->GetComponentCount() && go->GetComponentAtIndex(i).GetInstanceID() != componentID && !IsObjectAlive(componentID, &component))
            continue;
        // Skipped when the called component is gone and another holds its index. Example: of A, B
        // and C, A at index 0 destroys itself; B moves to index 0, and stepping to 1 would make B
        // miss the event.
        ++i;
    }
    // A clip calling a method no script of its object has is a fault of the data: it would
    // otherwise do nothing without a word.
    if (!received)
        LogNoReceiver(event, *go);
    return true;
}

bool DispatchLegacyAnimationEvent(AnimationEvent& event, Animation& component, AnimationState& state)
{
    // The legacy state goes along as the sender, while both animator infos stay null.
    return DispatchAnimationEvent(event, component, &state, nullptr, nullptr);
}

// ---- Network state provider

namespace
{
Animation* AsAnimation(Tolva::Component& component)
{
    return component.Is<Animation>() ? static_cast<Animation*>(&component) : nullptr;
}
} // namespace

int32_t AnimationStateNetworkProvider::GetStateCount(Tolva::Component& component)
{
    Animation* animation = AsAnimation(component);
    if (animation == nullptr)
        return 0;
    // The states are built before counting, so the count fits the list that GetStates and
    // SetStates walk.
    animation->BuildAnimationStates();
    return int32_t(animation->GetStates().size());
}

void AnimationStateNetworkProvider::GetStates(Tolva::Component& component, AnimationStateNetworkData* entries, int32_t count)
{
    Animation* animation = AsAnimation(component);
    if (animation == nullptr)
        return;
    animation->BuildAnimationStates();
    const Animation::States& states = animation->GetStates();
    // Entries and states pair up by index alone, so both ends need the same state order. Entries
    // beyond the last state are left as they were.
    for (int32_t i = 0; i < count && size_t(i) < states.size(); ++i)
    {
        entries[i].enabled = states[size_t(i)]->GetEnabled();
        entries[i].weight = states[size_t(i)]->GetWeight();
        entries[i].time = float(states[size_t(i)]->GetTime());
    }
}

void AnimationStateNetworkProvider::SetStates(Tolva::Component& component, const AnimationStateNetworkData* entries, int32_t count)
{
    Animation* animation = AsAnimation(component);
    if (animation == nullptr)
        return;
    animation->BuildAnimationStates();
    const Animation::States& states = animation->GetStates();
    // Surplus entries are ignored, and states beyond count keep their values.
    for (int32_t i = 0; i < count && size_t(i) < states.size(); ++i)
    {
        AnimationState& state = *states[size_t(i)];
        state.SetEnabled(entries[i].enabled);
        state.SetWeight(entries[i].weight);
        state.SetTimeFromNetwork(entries[i].time);
    }
}
