/*
 * Decides which transition of a state machine fires and records it in the state machine memory.
 * TestTransitions walks a list in order; EvaluateTransition checks each entry's exit time against
 * the frame's time window and then its conditions against the parameter values. For the first that
 * fires, the triggers it used are flagged for reset, ResolveDestination follows selector states
 * down to a real state, and the memory is filled in. Messages sent on the way can end the owner's
 * life, so liveness is checked again after them. GetActiveTransitionConstant later finds the
 * running transition from the indices stored here.
 */
#include "animation/runtime/TransitionSearch.h"

#include <cmath>

namespace kinetor
{
namespace animation
{
namespace
{
// The values are compared with the stored m_ConditionMode, so they must not be renumbered. A mode
// not listed, such as 5, makes a condition fail.
enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

// Without hooks there is nothing to ask, and the owner counts as alive.
bool IsAlive(const TransitionContext& context)
{
    return context.m_Hooks == nullptr || context.m_Hooks->IsAlive();
}

template<typename T>
bool ValueAt(const OffsetPtr<T>& values, uint32_t count, uint32_t index, T& out)
{
    // On failure out is left untouched, so callers must test the result before using it.
    if (values.IsNull() || index >= count)
        return false;
    out = values.Get()[index];
    return true;
}
} // namespace

// Gives the rank of a kind under an interruption source, or -1 when that source leaves the kind
// out. Kind 0 ranks 0 whatever the source. Sources 3 and 4 admit both other kinds in opposite
// order: kind 1 ranks 1 under source 3 but 2 under source 4.
int32_t InterruptionPassOrder(int32_t source, int32_t kind)
{
    if (kind == 0)
        return 0;
    switch (source)
    {
        case 1: return kind == 1 ? 1 : -1;
        case 2: return kind == 2 ? 1 : -1;
        case 3: return kind == 1 ? 1 : kind == 2 ? 2 : -1;
        case 4: return kind == 2 ? 1 : kind == 1 ? 2 : -1;
        default: return -1;
    }
}

// The memory holds indices, not a pointer, so the transition is looked up on each call. The result
// is null when no transition is recorded or an index does not fit the constant, and callers must
// allow for that.
const TransitionConstant* GetActiveTransitionConstant(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = uint32_t(memory.m_TransitionIndex);
    // A negative source state means the index counts into the any-state list rather than a state's
    // own list.
    if (memory.m_TransitionSourceStateIndex < 0)
    {
        if (constant.m_AnyStateTransitionConstantArray.IsNull() || index >= constant.m_AnyStateTransitionConstantCount)
            return nullptr;
        return constant.m_AnyStateTransitionConstantArray.Get()[index].Get();
    }
    const uint32_t source = uint32_t(memory.m_TransitionSourceStateIndex);
    if (constant.m_StateConstantArray.IsNull() || source >= constant.m_StateConstantCount)
        return nullptr;
    const StateConstant* state = constant.m_StateConstantArray.Get()[source].Get();
    if (state == nullptr || state->m_TransitionConstantArray.IsNull() || index >= state->m_TransitionConstantCount)
        return nullptr;
    return state->m_TransitionConstantArray.Get()[index].Get();
}

// Anything that cannot be evaluated is false: an unknown mode, a missing parameter or value, or a
// mode that does not suit the type. So kConditionIfNot on a missing parameter is false too, not
// true.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valuesConstant, const ValueArray* values)
{
    const uint32_t mode = condition.m_ConditionMode;
    if (mode != kConditionIf && mode != kConditionIfNot && mode != kConditionGreater && mode != kConditionLess && mode != kConditionEquals &&
        mode != kConditionNotEqual)
        return false;
    const int32_t found = FindValueIndex(valuesConstant, condition.m_EventID);
    if (found < 0 || values == nullptr)
        return false;
    const ValueConstant& parameter = valuesConstant->m_ValueArray.Get()[found];
    const float threshold = condition.m_EventThreshold;
    switch (parameter.m_Type)
    {
        case kInt32Type:
        {
            int32_t value = 0;
            if (!ValueAt(values->m_IntValues, values->m_IntCount, parameter.m_Index, value))
                return false;
            // Integers are compared as floats, which are exact only up to 16777216: a value of
            // 16777217 rounds to that number and equals a threshold of 16777216.
            const float v = float(value);
            switch (mode)
            {
                case kConditionGreater: return v > threshold;
                case kConditionLess: return v < threshold;
                case kConditionEquals: return v == threshold;
                // A NaN threshold would differ from every number, so it is excluded explicitly;
                // the other comparisons are already false for NaN.
                case kConditionNotEqual: return v != threshold && !std::isnan(v) && !std::isnan(threshold);
                default: return false;
            }
        }
        case kFloatType:
        {
            float value = 0;
            if (!ValueAt(values->m_FloatValues, values->m_FloatCount, parameter.m_Index, value))
                return false;
            if (mode == kConditionGreater)
                return value > threshold;
            if (mode == kConditionLess)
                return value < threshold;
            // Floats support only greater and less; the two equality modes fail for them.
            return false;
        }
        case kBoolType:
        // Triggers are stored among the bools and read the same way. What sets them apart is the
        // reset flag raised in MarkTriggersToReset.
        case kTriggerType:
        {
            bool value = false;
            if (!ValueAt(values->m_BoolValues, values->m_BoolCount, parameter.m_Index, value))
                return false;
            if (mode == kConditionIf)
                return value;
            if (mode == kConditionIfNot)
                return !value;
            return false;
        }
        default:
            return false;
    }
}

// The exit time, if there is one, is tested first, then every condition must hold. m_Offset is how
// far the frame ran past the exit point, in normalized time. It can stay nonzero when a condition
// then fails, so it means something only together with m_Fired.
void EvaluateTransition(const TransitionConstant& transition, const TransitionTimeWindow& window, TransitionResult& result,
                        const ValueArrayConstant* valuesConstant)
{
    const uint32_t conditionCount = transition.m_ConditionConstantArray.IsNull() ? 0 : transition.m_ConditionConstantCount;
    result.m_Fired = conditionCount > 0;
    result.m_Offset = 0;
    if (transition.m_HasExitTime)
    {
        result.m_Fired = false;
        const float exit = transition.m_ExitTime;
        const float previous = window.m_PreviousTime, time = window.m_Time;
        if (exit > 1.0f)
        {
            // Past one cycle the exit point comes once.
            if (previous < exit && exit <= time)
            {
                result.m_Fired = true;
                result.m_Offset = time - exit;
            }
        }
        else
        {
            // Within a cycle it comes back every cycle.
            const float previousCycle = std::trunc(previous);
            const float currentCycle = std::trunc(time);
            // Times are taken relative to the cycle the frame began in. With exit 0.75, previous
            // 1.6 and time 1.8, 0.6 is before the exit and 0.8 past it, so it fires with offset
            // 0.05.
            if (previous - previousCycle < exit && exit <= time - previousCycle)
            {
                result.m_Fired = true;
                result.m_Offset = time - previousCycle - exit;
            }
            else if (previousCycle != currentCycle && previous - currentCycle < exit && exit <= time - currentCycle)
            {
                result.m_Fired = true;
                result.m_Offset = time - currentCycle - exit;
            }
        }
        if (!result.m_Fired)
            return;
    }
    else if (conditionCount == 0)
    {
        // With neither exit time nor conditions a transition never fires by itself.
        return;
    }
    for (uint32_t c = 0; c < conditionCount; ++c)
    {
        const ConditionConstant* condition = transition.m_ConditionConstantArray.Get()[c].Get();
        // A null condition counts as failed, so a damaged entry blocks the transition instead of
        // letting it through.
        result.m_Fired = condition != nullptr && EvaluateCondition(*condition, valuesConstant, window.m_Values);
        if (!result.m_Fired)
            return;
    }
}

bool EvaluateSelectorTransition(const SelectorTransitionConstant& transition, const ValueArrayConstant* valuesConstant,
                                const ValueArray* values)
{
    // Unlike EvaluateTransition, an empty condition list passes here, so such an entry works as
    // the fallback of its selector, and entries after it are not reached.
    const uint32_t count = transition.m_ConditionConstantArray.IsNull() ? 0 : transition.m_ConditionConstantCount;
    for (uint32_t c = 0; c < count; ++c)
    {
        const ConditionConstant* condition = transition.m_ConditionConstantArray.Get()[c].Get();
        if (condition == nullptr || !EvaluateCondition(*condition, valuesConstant, values))
            return false;
    }
    return true;
}

// Only raises flags; the parameter values stay as they are, so later conditions in the same search
// still see the trigger set. Flags are never lowered here.
void MarkTriggersToReset(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count, const TransitionContext& context)
{
    if (conditions.IsNull() || context.m_TriggerResetFlags == nullptr)
        return;
    for (uint32_t c = 0; c < count; ++c)
    {
        const ConditionConstant* condition = conditions.Get()[c].Get();
        // Only a condition that needs the trigger set consumes it; one that needs it clear has
        // nothing to reset.
        if (condition == nullptr || condition->m_ConditionMode != kConditionIf)
            continue;
        const int32_t found = FindValueIndex(context.m_ValuesConstant, condition->m_EventID);
        if (found < 0)
            continue;
        const ValueConstant& parameter = context.m_ValuesConstant->m_ValueArray.Get()[found];
        if (parameter.m_Type == kTriggerType && parameter.m_Index < context.m_TriggerResetCount)
            context.m_TriggerResetFlags[parameter.m_Index] = true;
    }
}

// Follows selectors until a plain state index comes out. State 0 is the fallback for a missing
// destination, a bad selector or a selector with no passing transition. It is also returned when
// the owner is gone, so callers must check liveness and not rely on the 0.
uint32_t ResolveDestination(const TransitionContext& context, uint32_t destination, StateMachineMemory& memory)
{
    const StateMachineConstant& constant = *context.m_Constant;
    for (;;)
    {
        if (destination == kNoIndex || !IsAlive(context))
            return 0;
        if (destination < kSelectorStateEncoder)
            return destination;
        // Selector destinations are stored as kSelectorStateEncoder plus the selector's index;
        // smaller numbers are state indices.
        const uint32_t selectorIndex = destination - kSelectorStateEncoder;
        if (constant.m_SelectorStateConstantArray.IsNull() || selectorIndex >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant* selector = constant.m_SelectorStateConstantArray.Get()[selectorIndex].Get();
        if (selector == nullptr)
            return 0;
        // Bits add up along the path: from the starting 1, passing an exit selector and then an
        // entry selector gives 1 | 4 | 2 = 7.
        memory.m_TransitionType |= selector->m_IsEntry ? 2u : 4u;
        if (context.m_Hooks != nullptr && context.m_Hooks->SendsStateMachineMessages())
        {
            context.m_Hooks->SendStateMachineMessage(selector->m_IsEntry ? kOnStateMachineEnter : kOnStateMachineExit, selector->m_FullPathID,
                                                     context.m_LayerIndex);
            if (!IsAlive(context))
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        const uint32_t count = selector->m_TransitionConstantArray.IsNull() ? 0 : selector->m_TransitionConstantCount;
        // The first passing transition wins, so their order in the selector is their priority.
        for (uint32_t t = 0; t < count && taken == nullptr; ++t)
        {
            const SelectorTransitionConstant* candidate = selector->m_TransitionConstantArray.Get()[t].Get();
            if (candidate != nullptr && EvaluateSelectorTransition(*candidate, context.m_ValuesConstant, context.m_Values))
                taken = candidate;
        }
        if (taken == nullptr)
            return 0;
        // Triggers used inside selectors are consumed as well, not just those of the transition
        // that led here.
        MarkTriggersToReset(taken->m_ConditionConstantArray, taken->m_ConditionConstantCount, context);
        destination = taken->m_Destination;
    }
}

// Returns true once a transition has started, with the memory describing it; later entries are
// then not looked at. Result is left unchanged if the list is null or empty.
bool TestTransitions(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count, const TransitionTimeWindow& window,
                     TransitionResult& result, const TransitionContext& context, StateMachineMemory& memory, int32_t sourceStateIndex)
{
    if (list.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = list.Get()[i].Get();
        if (transition == nullptr)
            continue;
        EvaluateTransition(*transition, window, result, context.m_ValuesConstant);
        if (!result.m_Fired)
            continue;
        // Applies only outside a running transition, and compares the destination as stored,
        // before selectors are resolved. Clearing m_Fired keeps a rejected entry from looking
        // fired if the list ends here.
        if (!transition->m_CanTransitionToSelf && !memory.m_InTransition && transition->m_DestinationState == memory.m_CurrentStateIndex)
        {
            result.m_Fired = false;
            continue;
        }
        MarkTriggersToReset(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, context);
        memory.m_InTransition = true;
        // Must be set before ResolveDestination, which adds its selector bits to it.
        memory.m_TransitionType = 1;
        memory.m_NextStateIndex = ResolveDestination(context, transition->m_DestinationState, memory);
        // False here means the search was cut short, not that nothing fired: m_InTransition and
        // m_TransitionType are already set.
        if (!IsAlive(context))
            return false;
        memory.m_TransitionIndex = int32_t(i);
        memory.m_TransitionSourceStateIndex = sourceStateIndex;
        memory.m_TransitionTime = 0;
        memory.m_TransitionDuration = transition->m_TransitionDuration;
        memory.m_TransitionOffset = transition->m_TransitionOffset;
        memory.m_TransitionStartTime = transition->m_HasExitTime ? transition->m_ExitTime : window.m_Time;
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_HasFixedDuration;
        if (context.m_GotoState != nullptr)
        {
            GotoStateInfo& carry = *context.m_GotoState;
            carry.m_StateID = 0;
            carry.m_NormalizedTime = memory.m_TransitionOffset;
            // Turns the normalized overshoot into time for the next state: offset 0.05 of a state
            // lasting 2 gives 0.1. An infinite duration is replaced by 0, since the product would
            // be infinite, or NaN for offset 0.
            carry.m_FixedTime = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : result.m_Offset * memory.m_CurrentStateDuration;
        }
        if (context.m_NextStateEvent != nullptr)
            *context.m_NextStateEvent = kStateEventEntered;
        return true;
    }
    return false;
}
} // namespace animation
} // namespace kinetor
