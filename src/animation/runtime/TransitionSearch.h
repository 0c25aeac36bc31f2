#pragma once
// Which transitions of a list fire in a frame: exit times, conditions on parameters, the
// self-transition rule, the start of a fired transition in the state machine memory, entry
// and exit selectors, and the triggers a fired transition consumes. Free functions over
// the read-only constant and one state machine's memory.
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/GotoStateInfo.h"

namespace kinetor
{
namespace animation
{
// State machine behaviour message bits of the selector messages.
inline constexpr uint32_t kOnStateMachineEnter = 32;
inline constexpr uint32_t kOnStateMachineExit = 64;
// State event code of a state entered this frame.
inline constexpr int32_t kStateEventEntered = 25;

// What the search asks of the state machine's owner: whether evaluation may go on (a
// behaviour called back may have destroyed the animator), and the selector messages.
class StateMachineTransitionHooks
{
public:
    virtual bool IsAlive() = 0;
    // Behaviours are attached and their messages are not suppressed.
    virtual bool SendsStateMachineMessages() = 0;
    virtual void SendStateMachineMessage(uint32_t messageBit, uint32_t fullPathID, int32_t layerIndex) = 0;

protected:
    ~StateMachineTransitionHooks() = default;
};

// What one state machine's search reads and writes besides its memory.
struct TransitionContext
{
    const StateMachineConstant* m_Constant = nullptr;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    const ValueArray* m_Values = nullptr;
    GotoStateInfo* m_GotoState = nullptr;
    int32_t m_LayerIndex = 0;
    StateMachineTransitionHooks* m_Hooks = nullptr;
    int32_t* m_NextStateEvent = nullptr;
    // One flag per bool value of the controller: the triggers fired transitions consumed.
    bool* m_TriggerResetFlags = nullptr;
    uint32_t m_TriggerResetCount = 0;
};

struct TransitionTimeWindow
{
    const ValueArray* m_Values = nullptr;
    float m_Time = 0;         // normalized time now
    float m_PreviousTime = 0; // normalized time at the previous frame
};

struct TransitionResult
{
    bool m_Fired = false;
    float m_Offset = 0; // how far past the exit time, in normalized time of the source
};

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant, const ValueArray* values);
void EvaluateTransition(const TransitionConstant& transition, const TransitionTimeWindow& window, TransitionResult& result,
                        const ValueArrayConstant* valuesConstant);
bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* valuesConstant,
                                const ValueArray* values);
// Follows selectors until a state: its index, or 0 when none is reached.
uint32_t ResolveDestination(const TransitionContext& context, uint32_t destination, StateMachineMemory& memory);
void MarkTriggersToReset(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count, const TransitionContext& context);
const TransitionConstant* GetActiveTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory);
// The pass in which the running transition's own source list is tested; sourceKind 0 for
// the any-state list, 1 when the source is the current state, 2 otherwise; -1 for none.
int32_t InterruptionPassOrder(int32_t interruptionSource, int32_t sourceKind);
// Tests the list in order; true when a transition started (the memory then holds it).
bool TestTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count, const TransitionTimeWindow& window,
                     TransitionResult& result, const TransitionContext& context, StateMachineMemory& memory, int32_t sourceStateIndex);
} // namespace animation
} // namespace kinetor
