// What scripts ask of an animator (playing a state, parameters by ID, the state of a layer,
// speed, the name hash) and the messages it sends to state machine behaviours.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/animator/Animator.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/runtime/StateMachine.h"
#include "core/hash/CRC32.h"
#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"

using namespace kinetor::animation;

namespace
{
// Forwards script requests to the controller playables bound to an animator and carries state
// events back to behaviour objects. Parameter writes go to every collected playable and merge the
// returned status bits, while reads of a float or a state ask the first one alone. Events travel
// the other way: SendStateMachineMessages reads them from the state machine outputs, masks them
// and sends them through DispatchBehaviourMessage to the registered call interface. A callback may
// destroy the animator or rebuild the controller, so the sending loops test for life again before
// they go on.
IStateMachineBehaviourCalls* gBehaviourCalls = nullptr;
} // namespace

void SetStateMachineBehaviourCalls(IStateMachineBehaviourCalls* calls) { gBehaviourCalls = calls; }
IStateMachineBehaviourCalls* GetStateMachineBehaviourCalls() { return gBehaviourCalls; }

// The switch compares the whole value instead of testing bits, so callers pass one message at a
// time. The result -1 makes DispatchBehaviourMessage log the value and skip the call.
int32_t StateMachineMessageSlot(uint32_t messageBit)
{
    switch (messageBit)
    {
        case kOnStateEnter: return 22;
        case kOnStateExit: return 23;
        case kOnStateUpdate: return 24;
        case kOnStateMove: return 25;
        case kOnStateIK: return 26;
        case ::kOnStateMachineEnter: return 27;
        case ::kOnStateMachineExit: return 28;
        default: return -1;
    }
}

// A CRC that starts from all ones and is inverted at the end. Null gives 0, and so does an empty
// name, because 0xFFFFFFFF ^ 0xFFFFFFFF is 0.
int32_t Animator::StringToHash(const char* utf8, size_t length)
{
    if (utf8 == nullptr)
        return 0;
    // The name ends at its first zero character.
    const void* zero = std::memchr(utf8, 0, length);
    // The search stays within length, so the text needs no terminator. Five bytes holding "Run", a
    // zero and "x" are hashed as the three bytes of "Run".
    if (zero != nullptr)
        length = size_t(static_cast<const char*>(zero) - utf8);
    uint32_t hash = 0xFFFFFFFFu;
    // The cast keeps UTF-8 bytes above 127 in the range 128 to 255 on platforms where char is
    // signed.
    for (size_t i = 0; i < length; ++i)
        hash = RuntimeCRC32Step(hash, uint8_t(utf8[i]));
    return int32_t(hash ^ 0xFFFFFFFFu);
}

void Animator::Play(int32_t layer, int32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime)
{
    // Without an assigned controller and its own playable the request is dropped silently, even
    // when other graphs are bound. Otherwise every collected playable gets it, not only the
    // animator's own.
    if (m_Controller.GetInstanceID() == 0 || m_ControllerPlayable == nullptr || m_ControllerPlayables.empty())
        return;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        playable->Play(layer, uint32_t(stateHash), normalizedTime, transitionDuration, transitionTime);
}

namespace
{
// Calls f on each playable and ORs the results, so one failing playable is still seen when the
// others return 0. The early return keeps "nothing bound" apart from a status that a playable
// gave.
template<typename F>
int32_t ForEachControllerPlayable(const Animator& animator, F f)
{
    if (!animator.HasBoundPlayables())
        return kAnimatorParameterNoBoundPlayables;
    int32_t status = 0;
    for (AnimatorControllerPlayable* playable : animator.GetControllerPlayables())
        status |= f(*playable);
    return status;
}
} // namespace

int32_t Animator::SetFloatID(int32_t id, float value)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetFloat(uint32_t(id), value); });
}

int32_t Animator::SetBoolID(int32_t id, bool value)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetBool(uint32_t(id), value); });
}

int32_t Animator::SetIntegerID(int32_t id, int32_t value)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetInteger(uint32_t(id), value); });
}

int32_t Animator::SetTriggerID(int32_t id)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.SetTrigger(uint32_t(id)); });
}

int32_t Animator::ResetTriggerID(int32_t id)
{
    return ForEachControllerPlayable(*this, [&](AnimatorControllerPlayable& p) { return p.ResetTrigger(uint32_t(id)); });
}

int32_t Animator::GetFloatID(int32_t id, float& value)
{
    // Cleared first, so a caller that ignores the status reads 0 when nothing is bound.
    value = 0;
    if (!HasBoundPlayables() || m_ControllerPlayables.empty())
        return kAnimatorParameterNoBoundPlayables;
    return m_ControllerPlayables[0]->GetFloat(uint32_t(id), value);
}

AnimatorStateInfo Animator::GetAnimatorStateInfo(int32_t layer, int32_t which)
{
    AnimatorStateInfo info;
    // A failed read resets the record, so callers never get one that was filled only in part.
    if (HasBoundPlayables() && !m_ControllerPlayables.empty())
        if (!m_ControllerPlayables[0]->GetStateInfo(layer, which, info))
            info = AnimatorStateInfo();
    return info;
}

void Animator::SetSpeed(float speed)
{
    // Not greater than 0 (NaN too) stops the animator.
    m_Speed = speed > 0.0f ? speed : 0.0f;
    // Written straight into the evaluation input, so the new speed is there before Prepare next
    // copies it.
    if (m_Controller.GetInstanceID() != 0 && m_ControllerPlayable != nullptr)
        if (ControllerEvaluationInput* input = m_ControllerPlayable->GetMemory().m_EvaluationInput)
            input->m_Speed = m_Speed;
}

void Animator::StopPlayback()
{
    // Recording and playback never start in this system; only the speed rule holds.
    if (!(m_Speed >= 0.0f))
        m_Speed = 0.0f;
}

void Animator::ReportParameterStatus(int32_t status, const char* name) const
{
    // The format is one of three literals and the name is only an argument, so a percent sign in a
    // name prints as it is. Statuses other than these three return without a message.
    const char* format = nullptr;
    switch (status)
    {
        case kParameterWrongType: format = "Parameter type '%s' does not match."; break;
        case kParameterMissing: format = "Parameter '%s' does not exist."; break;
        case kParameterDrivenByCurve: format = "Parameter '%s' is controlled by a curve."; break;
        default: return;
    }
    // Long names are cut: snprintf writes at most 511 characters and the terminator.
    char text[512];
    std::snprintf(text, sizeof(text), format, name != nullptr ? name : "");
    LogMessage(text, 0, "", 0, kLogWarning, GetInstanceID(), 0, this);
}

// ---- State machine behaviour messages ----------------------------------------------------------

bool Animator::DispatchBehaviourMessage(IStateMachineBehaviourSender& sender, int32_t a, int32_t b, bool stateMessage,
                                        const AnimatorStateInfo* info, int32_t layer, uint32_t bits)
{
    // The lookup has three steps: the pair (a, b) finds a range of positions, a position finds an
    // index, and the index picks a behaviour's instance ID. A range with start 4 and count 2
    // covers positions 4 and 5.
    const StateMachineBehaviourVectorDescription* description = sender.GetBehaviourDescription();
    if (description == nullptr)
        return false;
    const StateRange* range = description->FindRange(uint32_t(a), b);
    if (range == nullptr)
        return false;
    // The list and the index are the controller's; a callback may rebuild them, so every
    // position is read anew.
    bool result = false;
    // Taken before the first callback, because the ID cannot be read from this once a callback has
    // destroyed the animator.
    const int32_t selfID = GetInstanceID();
    for (uint32_t k = 0; k < range->m_Count; ++k)
    {
        // Has to come before anything else in the pass touches a member. The result of the calls
        // already made is kept.
        if (!sender.IsValid() || !IsObjectAlive(selfID, this))
            return result;
        const StateRange* current = description->FindRange(uint32_t(a), b);
        if (current == nullptr || k >= current->m_Count)
            return result;
        const uint32_t position = current->m_StartIndex + k;
        if (position >= description->m_StateMachineBehaviourIndices.size())
            continue;
        const uint32_t index = description->m_StateMachineBehaviourIndices[position];
        const dynamic_array<int32_t>& behaviours = sender.GetStateMachineBehaviours();
        if (index >= behaviours.size())
            continue;
        // A shared behaviour is the controller's own asset: one not in memory is loaded.
        Object* behaviour = PPtrToObject(behaviours[index]);
        if (behaviour == nullptr || gBehaviourCalls == nullptr || !gBehaviourCalls->IsReceiving(*behaviour))
            continue;
        const int32_t slot = StateMachineMessageSlot(bits);
        if (slot < 0)
        {
            char text[64];
            std::snprintf(text, sizeof(text), "Unknow Message ID: %x", bits);
            LogMessage(text, 0, "", 0, kLogWarning, selfID, 0, this);
            continue;
        }
        // A negative count skips this behaviour, and the loop goes on with the next one.
        const int32_t parameters = gBehaviourCalls->GetMethodParameterCount(*behaviour, slot);
        if (parameters < 0)
            continue;
        AnimatorControllerPlayable* playable = nullptr;
        // The playable is passed only to methods with the longer parameter list: four for state
        // messages, three for state machine messages. The cast requires the sender to be an
        // AnimatorControllerPlayable.
        if ((stateMessage && parameters == 4) || (!stateMessage && parameters == 3))
            playable = static_cast<AnimatorControllerPlayable*>(&sender);
        // The bit is ORed into the restrictions already in force, so those of an outer call still
        // hold during the callback. The guard object lives for one pass of the loop.
        RestoreExecutionRestrictions restriction(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
        if (gBehaviourCalls->Invoke(*behaviour, slot, *this, info, stateMessage ? layer : a, playable))
            result = true;
    }
    return result;
}

// Behaviours are found by the state's full path together with the layer, so the same path on
// another layer is a different key.
bool Animator::SendStateMessage(IStateMachineBehaviourSender& sender, const AnimatorStateInfo& info, int32_t layer, uint32_t bits)
{
    return DispatchBehaviourMessage(sender, info.m_FullPath, layer, true, &info, layer, bits);
}

// There is no state record here: info is null, and a takes the layer's place in the call.
bool Animator::SendStateMachineMessage(IStateMachineBehaviourSender& sender, int32_t a, int32_t b, uint32_t bits)
{
    return DispatchBehaviourMessage(sender, a, b, false, nullptr, a, bits);
}

bool Animator::SendStateMachineMessages(uint32_t mask)
{
    if (!m_HasStateMachineBehaviours)
        return false;
    const int32_t selfID = GetInstanceID();
    auto alive = [&] { return IsObjectAlive(selfID, this) && IsInitialized(); };
    bool result = false;
    // A callback can change m_ControllerPlayables, so the loop walks a copy. The handles share its
    // indices and reveal a destroyed playable, which a raw pointer cannot.
    dynamic_array<AnimatorControllerPlayable*> playables(m_ControllerPlayables);
    dynamic_array<PlayableHandle> handles(kMemTempAlloc);
    for (AnimatorControllerPlayable* playable : playables)
        handles.push_back(playable->Handle());
    for (size_t p = 0; p < playables.size(); ++p)
    {
        if (!alive() || handles[p].Resolve() == nullptr)
            break;
        AnimatorControllerPlayable& playable = *playables[p];
        const AnimatorControllerPlayable::Memory& memory = playable.GetMemory();
        // A playable with incomplete memory, or with m_FirstEval still 0, is passed over without
        // reading its outputs.
        if (memory.m_Constant == nullptr || memory.m_Workspace == nullptr || !playable.IsValid() || memory.m_ControllerMemory == nullptr ||
            memory.m_ControllerMemory->m_FirstEval == 0)
            continue;
        const ControllerConstant& constant = *memory.m_Constant;
        // Order goes by state machine first, then by layer. If layers 0 and 2 use machine 0 and
        // layer 1 uses machine 1, the messages go out for layers 0, 2, 1.
        for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
        {
            for (uint32_t j = 0; j < constant.m_LayerCount; ++j)
            {
                if (!alive() || handles[p].Resolve() == nullptr)
                    return result;
                const LayerConstant* layer = GetLayer(constant, j);
                if (layer == nullptr || layer->m_StateMachineIndex != i || i >= memory.m_Workspace->m_StateMachineCount)
                    continue;
                const StateMachineOutput* output = memory.m_Workspace->m_StateMachineOutputs[i];
                if (output == nullptr)
                    continue;
                // Read once, so all three sends below agree. Without a completed transition the
                // current state is read as 0 and the next as 1; after one they are read as 2 and
                // 0. The interrupted state is 3 either way.
                const bool completed = output->m_TransitionCompleted;
                auto send = [&](uint32_t event, int32_t which) {
                    const uint32_t bits = event & mask;
                    if (bits == 0 || !alive() || handles[p].Resolve() == nullptr)
                        return;
                    AnimatorStateInfo info;
                    // The send stands left of the || on purpose: with the operands swapped, a
                    // first success would suppress all later messages.
                    if (playable.GetStateInfo(int32_t(j), which, info))
                        result = SendStateMessage(playable, info, int32_t(j), bits) || result;
                };
                send(output->m_CurrentStateEvent, completed ? 2 : 0);
                send(output->m_InterruptedStateEvent, 3);
                send(output->m_NextStateEvent, completed ? 0 : 1);
            }
        }
    }
    return result;
}

void Animator::SendAnimatorIK(int32_t layer)
{
    const int32_t selfID = GetInstanceID();
    // The old flags are saved whole, so a nested call leaves the outer guard set when it returns.
    const uint32_t previous = m_Guards;
    m_Guards |= kAnimatorGuardIKCallback;
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->WillHandleMessage(kOnAnimatorIK))
    {
        MessageData data;
        data.SetInt(TypeOf<int>(), layer);
        SendMessageAny(kOnAnimatorIK, data);
    }
    // The message above may have destroyed the animator, and the behaviours must not be called
    // then.
    if (!IsObjectAlive(selfID, this))
        return;
    {
        RestoreExecutionRestrictions restriction(SetExecutionRestrictions(GetExecutionRestrictions() | kDisableImmediateDestruction));
        SendStateMachineMessages(kOnStateIK);
    }
    // Restoring the flags writes to the animator, so it happens only while the object still
    // exists.
    if (IsObjectAlive(selfID, this))
        m_Guards = previous;
}
